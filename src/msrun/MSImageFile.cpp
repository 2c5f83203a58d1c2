#include "msrun/MSImageFile.h"

#include "msrun/DecodedRowCache.h"
#include "msrun/MSImageRowIndex.h"

#include "base/NException.h"
#include "base/NExceptionManager.h"
#include "base/NStr.h"
#include "msrun/WrappingInt.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sched.h>
#endif

namespace
{
constexpr std::uint16_t kSpectraMagic = 27994;
constexpr int kSpectraHeaderSize = 24;
/// Coded rows are written once the buffer holds this many bytes.
constexpr std::size_t kFlushBytes = std::size_t(1) << 20;
/// Largest single write handed to the file.
constexpr std::size_t kMaxWrite = std::size_t(1) << 30;
/// Top rows cached when the pyramid leaves at most this many, of at most kMaxCacheValues values.
constexpr int kMaxCachedRows = 64;
constexpr std::int64_t kMaxCacheValues = std::int64_t(1) << 24;
/// The decoded-row cache keeps at least this much of a run larger than it.
constexpr std::size_t kRowCacheFloor = std::size_t(8) << 20;
/// Rows at least this wide are coded on worker threads: below it the hand-over costs more than
/// it saves.
constexpr int kMinThreadedWidth = 4096;
/// Most worker threads of one writer.
constexpr unsigned kMaxEncoderThreads = 3;
/// Bytes of row copies a writer keeps waiting for its workers, at most.
constexpr std::int64_t kMaxQueuedBytes = std::int64_t(64) << 20;

/// The processors this process may run on: a process held to fewer than the machine has (by
/// taskset or a container) gains nothing from more workers than those.
unsigned UsableProcessors()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return unsigned(CPU_COUNT(&set));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

std::uint16_t GetU16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

std::uint32_t GetU32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::uint64_t GetU64(const std::uint8_t* p)
{
    return std::uint64_t(GetU32(p)) | std::uint64_t(GetU32(p + 4)) << 32;
}

std::int32_t GetI32(const std::uint8_t* p)
{
    return std::int32_t(GetU32(p));
}

double GetF64(const std::uint8_t* p)
{
    return std::bit_cast<double>(GetU64(p));
}

void PutU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void PutU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

void PutI32(std::uint8_t* p, std::int32_t v)
{
    PutU32(p, std::uint32_t(v));
}

void PutF64(std::uint8_t* p, double v)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    PutU32(p, std::uint32_t(bits));
    PutU32(p + 4, std::uint32_t(bits >> 32));
}

/// Widens low .. high to the values of row.
void TakeBounds(std::span<const std::int32_t> row, std::int32_t& low, std::int32_t& high)
{
    std::size_t x = 0;
#if defined(__SSE2__)
    // Four lanes at a time; SSE2 has no 32-bit minimum, so a comparison picks.
    __m128i lows = _mm_set1_epi32(low);
    __m128i highs = _mm_set1_epi32(high);
    for (; x + 4 <= row.size(); x += 4)
    {
        const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.data() + x));
        const __m128i below = _mm_cmpgt_epi32(lows, values);
        lows = _mm_or_si128(_mm_and_si128(below, values), _mm_andnot_si128(below, lows));
        const __m128i above = _mm_cmpgt_epi32(values, highs);
        highs = _mm_or_si128(_mm_and_si128(above, values), _mm_andnot_si128(above, highs));
    }
    alignas(16) std::int32_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), lows);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 4), highs);
    low = std::min({lanes[0], lanes[1], lanes[2], lanes[3]});
    high = std::max({lanes[4], lanes[5], lanes[6], lanes[7]});
#endif
    for (; x < row.size(); ++x)
    {
        low = std::min(low, row[x]);
        high = std::max(high, row[x]);
    }
}

MSImageFile::Header ParseHeader(const std::uint8_t* p)
{
    MSImageFile::Header header;
    header.magic = GetU16(p);
    header.version = GetU16(p + 2);
    header.reserved = GetU16(p + 4);
    header.infoOffset = GetU32(p + 8);
    header.endOffset = GetU32(p + 12);
    return header;
}

/// Levels the row coder can make over width: halvings until one element is left.
int MaxCoderLevels(int width)
{
    int levels = 0;
    for (int n = width; n > 1; n -= n >> 1)
        ++levels;
    return levels;
}

/// Values of the coarse band of a row width wide coded on levels: the width halved, rounding up,
/// once per level while more than one is left.
std::int64_t CoarseLength(int width, int levels)
{
    int n = width;
    for (int level = 0; level < levels && n > 1; ++level)
        n -= n >> 1;
    return n;
}

/// Bits of a coded row's code parameter.
constexpr int kParameterBits = 5;

[[noreturn]] void ThrowDamaged(const NFilePath& path, const std::string& fault)
{
    throw NIOException(NStr("Damaged MS image file"), path.GetString(), NStr(fault.c_str()));
}

/// A file that must be readable in full at its current size.
bool ReadAt(NFile& file, std::int64_t offset, void* buffer, int size)
{
    return file.Seek(0, offset) && file.ReadExact(buffer, size);
}
} // namespace

// ---- MSImageFile ----

MSImageFile::MSImageFile() = default;

MSImageFile::~MSImageFile() = default;

bool MSImageFile::IsMSImageFile(const NFilePath& path, Header& header)
{
    NFile file(path);
    std::uint8_t bytes[kHeaderSize];
    if (!file.OpenExisting(NFile::kRead, false) || !file.ReadExact(bytes, kHeaderSize))
        return false;
    header = ParseHeader(bytes);
    return header.magic == kMagic;
}

bool MSImageFile::IsMSImageFile(const NFilePath& path, int& version)
{
    Header header;
    if (!IsMSImageFile(path, header))
        return false;
    version = header.version;
    return true;
}

bool MSImageFile::GetTagDirectoryOffset(NFile& file, std::int64_t& offset)
{
    offset = 0;
    std::uint8_t bytes[kSpectraHeaderSize];
    int count = 0;
    if (!file.Seek(0, 0) || !file.Read(bytes, kSpectraHeaderSize, count))
        return false;
    // Read may stop short of what is there: take the rest before deciding.
    while (count < kSpectraHeaderSize)
    {
        int more = 0;
        if (!file.Read(bytes + count, kSpectraHeaderSize - count, more) || more == 0)
            break;
        count += more;
    }
    if (count >= kHeaderSize && GetU16(bytes) == kMagic)
    {
        offset = ParseHeader(bytes).endOffset;
        return true;
    }
    if (count >= kSpectraHeaderSize && GetU16(bytes) == kSpectraMagic)
    {
        const std::uint64_t directory = GetU64(bytes + 16);
        if (directory > std::uint64_t(INT64_MAX))
            return false;
        offset = std::int64_t(directory);
        return true;
    }
    return false;
}

int MSImageFile::VerticalLevelsFor(int height)
{
    int levels = 0;
    for (int h = height; h > 32; h /= 2)
        ++levels;
    return levels;
}

int MSImageFile::HorizontalLevelsFor(int width)
{
    int levels = 0;
    for (int w = width; w > 128; w /= 2)
        ++levels;
    return levels;
}

// ---- Writer ----

class MSImageFile::Writer::RowEncoders
{
public:
    /// Workers coding rows of width values; slots bounds the rows queued.
    RowEncoders(int width, unsigned threads, int slots) : m_width(width)
    {
        for (int i = 0; i < slots; ++i)
            m_jobs.push_back(std::make_unique<Job>());
        for (unsigned i = 0; i < threads; ++i)
            m_coders.push_back(std::make_unique<VectorCoder::Writer>());
    }

    RowEncoders(const RowEncoders&) = delete;
    RowEncoders& operator=(const RowEncoders&) = delete;

    /// Stops the workers; rows not yet handed back are dropped.
    ~RowEncoders()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    /// False when a coder cannot be set up or a thread cannot be started.
    [[nodiscard]] bool Start()
    {
        for (const auto& job : m_jobs)
            if (!job->row.SetCount(m_width))
                return false;
        for (const auto& coder : m_coders)
            if (!coder->SetUp(HorizontalLevelsFor(m_width), m_width))
                return false;
        try
        {
            for (const auto& coder : m_coders)
                m_threads.emplace_back([this, coder = coder.get()] { Work(*coder); });
        }
        catch (const std::system_error&)
        {
            return false;
        }
        return true;
    }

    /// Queues a copy of row; store receives each coded row, in order, as soon as it and the
    /// rows before it are done.
    template <class Store>
    void Submit(const std::int32_t* row, int level, Store&& store)
    {
        if (m_submitted - m_collected == m_jobs.size())
            CollectNext(store);
        Job& job = *m_jobs[m_submitted % m_jobs.size()];
        std::copy(row, row + m_width, job.row.GetElements());
        job.level = level;
        job.done = false;
        job.error = nullptr;
        // The workers are woken once half the ring waits for them, so that each wake-up takes
        // several rows; the writer wakes them too before it waits.
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            ++m_submitted;
            wake = 2 * (m_submitted - m_taken) >= m_jobs.size();
        }
        if (wake)
            m_wake.notify_all();
        for (;;)
        {
            {
                std::lock_guard lock(m_mutex);
                if (m_collected == m_submitted || !m_jobs[m_collected % m_jobs.size()]->done)
                    return;
            }
            CollectNext(store);
        }
    }

    /// Hands every queued row to store.
    template <class Store>
    void Drain(Store&& store)
    {
        while (m_collected < m_submitted)
            CollectNext(store);
    }

private:
    struct Job
    {
        NVector<std::int32_t> row;
        int level = 0;
        NDynamicArray<std::uint32_t> words;
        std::exception_ptr error;
        bool done = false;
    };

    /// Waits for the oldest queued row and hands it to store; a worker's exception is thrown
    /// here.
    template <class Store>
    void CollectNext(Store&& store)
    {
        Job& job = *m_jobs[m_collected % m_jobs.size()];
        {
            std::unique_lock lock(m_mutex);
            if (!job.done)
            {
                if (m_taken < m_submitted)
                    m_wake.notify_all();
                m_awaited = &job;
                m_done.wait(lock, [&] { return job.done; });
                m_awaited = nullptr;
            }
        }
        ++m_collected;
        if (job.error != nullptr)
            std::rethrow_exception(job.error);
        store(job.words, job.level);
    }

    void Work(VectorCoder::Writer& coder)
    {
        for (;;)
        {
            std::size_t index = 0;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stop || m_taken < m_submitted; });
                if (m_stop)
                    return;
                index = m_taken++ % m_jobs.size();
            }
            Job& job = *m_jobs[index];
            try
            {
                coder.Encode({job.row.GetElements(), std::size_t(m_width)}, job.words);
            }
            catch (...)
            {
                job.error = std::current_exception();
            }
            // Only the row the writer waits for wakes it: any other would wake it for nothing.
            bool awaited = false;
            {
                std::lock_guard lock(m_mutex);
                job.done = true;
                awaited = m_awaited == &job;
            }
            if (awaited)
                m_done.notify_one();
        }
    }

    const int m_width;
    std::vector<std::unique_ptr<Job>> m_jobs; // a ring: row n in m_jobs[n % size]
    std::vector<std::unique_ptr<VectorCoder::Writer>> m_coders; // one per worker
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake; // workers: a row is queued, or stop
    std::condition_variable m_done; // the writer: a row is coded
    std::uint64_t m_submitted = 0;  // rows queued
    std::uint64_t m_taken = 0;      // rows taken by a worker
    std::uint64_t m_collected = 0;  // rows handed back (the writer's thread only)
    const Job* m_awaited = nullptr; // the row the writer waits for, if it waits
    bool m_stop = false;
};

MSImageFile::Writer::Writer() = default;

MSImageFile::Writer::~Writer()
{
    // A destructor cannot report: file errors answer false here instead of throwing.
    NExceptionManager quiet(false);
    (void)Close();
}

bool MSImageFile::Writer::Open(const NFilePath& path, const QPoint& size, double xOrigin,
                               double xStep, double yOrigin, double yStep)
{
    (void)Close();
    m_failed = false;
    m_error = 0;
    m_levels.clear();
    m_coded.clear();
    m_topRows = 0;
    m_offset = 0;
    m_buffer.clear();
    if (size.x < 1 || size.y < 1 || size.x > kMaxWidth ||
        std::int64_t(size.x) * size.y > kMaxPixels)
        return false;
    if (!m_difference.SetCount(size.x) ||
        !m_coder.SetUp(HorizontalLevelsFor(size.x), size.x))
        return false;
    // Rows go to a part file beside the target: an existing file is only replaced by a complete
    // one, and a failed write leaves nothing that looks like an MS image.
    m_targetPath = NString(path.GetText());
    m_file = std::make_unique<NFile>(
        m_direct ? path : NFilePath(NFilePath::Empty(), NString(m_targetPath, NStr(".part"))));
    const std::uint8_t placeholder[kHeaderSize] = {};
    if (!m_file->OpenWrite(false) || !m_file->Write(placeholder, kHeaderSize))
    {
        (void)m_file->Close();
        if (!m_direct)
            (void)std::remove(m_file->GetPath().GetText());
        m_file.reset();
        return false;
    }
    m_offset = kHeaderSize;
    m_buffer.reserve(kFlushBytes + (std::size_t(64) << 10));
    m_encoders.reset();
    const unsigned threads =
        std::min(kMaxEncoderThreads, UsableProcessors() - 1);
    if (size.x >= kMinThreadedWidth && size.y > 1 && threads > 0)
    {
        // Room for a few rows per worker, and less for very wide rows.
        const std::int64_t rowBytes = 4 * std::int64_t(size.x);
        const int slots = int(std::clamp<std::int64_t>(kMaxQueuedBytes / rowBytes, 2, 4 * threads));
        m_encoders = std::make_unique<RowEncoders>(size.x, threads, slots);
        // Without workers the rows are coded in place.
        if (!m_encoders->Start())
            m_encoders.reset();
    }
    m_topLevel = VerticalLevelsFor(size.y);
    m_coded.reserve(std::size_t(size.y));

    m_width = size.x;
    m_height = size.y;
    m_xOrigin = xOrigin;
    m_xStep = xStep;
    m_yOrigin = yOrigin;
    m_yStep = yStep;
    m_horizontalLevels = m_coder.GetLevelCount();
    m_verticalLevels = 0;
    m_minimum = INT32_MAX;
    m_maximum = INT32_MIN;
    m_endOffset = 0;
    m_rows.clear();
    return true;
}

bool MSImageFile::Writer::AddRow(std::span<const std::int32_t> row)
{
    if (m_file == nullptr || m_failed)
        return false;
    assert(std::int64_t(row.size()) == m_width);
    if (std::int64_t(row.size()) != m_width)
        return false;
    TakeBounds(row, m_minimum, m_maximum);
    PassRow(0, row.data());
    return !m_failed;
}

void MSImageFile::Writer::PassRow(int level, const std::int32_t* row)
{
    if (level == m_topLevel)
    {
        CodeRow(row, level);
        ++m_topRows;
        return;
    }
    if (level == int(m_levels.size()))
    {
        auto created = std::make_unique<Level>();
        if (!created->saved.SetCount(m_width))
            throw QMemoryException();
        m_levels.push_back(std::move(created));
    }
    Level& current = *m_levels[std::size_t(level)];
    std::int32_t* saved = current.saved.GetElements();
    if ((++current.counter & 1) == 0)
    {
        std::copy(row, row + m_width, saved);
        return;
    }
    std::int32_t* difference = m_difference.GetElements();
    for (int x = 0; x < m_width; ++x)
    {
        const std::int32_t d = WrapSub(row[x], saved[x]);
        difference[x] = d;
        saved[x] = WrapAdd(saved[x], d >> 1);
    }
    CodeRow(difference, level);
    ++current.differenceRows;
    PassRow(level + 1, saved);
}

void MSImageFile::Writer::CodeRow(const std::int32_t* row, int level)
{
    if (m_failed)
        return;
    if (m_encoders != nullptr)
    {
        m_encoders->Submit(row, level, [this](const NDynamicArray<std::uint32_t>& words,
                                              int rowLevel) { StoreCodedRow(words, rowLevel); });
        return;
    }
    m_coder.Encode({row, std::size_t(m_width)}, m_words);
    StoreCodedRow(m_words, level);
}

void MSImageFile::Writer::StoreCodedRow(const NDynamicArray<std::uint32_t>& words, int level)
{
    if (m_failed)
        return;
    const std::uint64_t bytes = 4 * std::uint64_t(words.GetCount());
    // The file must end, row table included, within the limit of its 32-bit offsets.
    const std::uint64_t end =
        m_offset + bytes + kInfoSize + kRowEntrySize * (std::uint64_t(m_coded.size()) + 1);
    if (end > m_sizeLimit)
    {
        m_failed = true;
        m_error = EFBIG;
        return;
    }
    // The buffer is written out before it would have to move: fresh memory is dear.
    if (m_buffer.size() + bytes > m_buffer.capacity())
    {
        if (!WriteBuffer())
            return;
        m_buffer.reserve(std::size_t(bytes));
    }
    m_coded.push_back({std::uint32_t(m_offset), std::uint32_t(bytes), level});
    m_offset += bytes;
    const std::size_t start = m_buffer.size();
    m_buffer.resize(start + std::size_t(bytes));
    std::uint8_t* out = m_buffer.data() + start;
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(out, words.GetItems(), std::size_t(bytes));
    else
        for (const std::uint32_t word : words)
        {
            PutU32(out, word);
            out += 4;
        }
    if (m_buffer.size() >= kFlushBytes)
        (void)WriteBuffer();
}

bool MSImageFile::Writer::WriteBuffer()
{
    // Failed until the write is through, so that an exception leaves the file without a header.
    const bool failed = m_failed;
    m_failed = true;
    for (std::size_t done = 0; done < m_buffer.size();)
    {
        const std::size_t n = std::min(kMaxWrite, m_buffer.size() - done);
        if (!m_file->Write(m_buffer.data() + done, int(n)))
        {
            if (m_error == 0)
                m_error = errno;
            return false;
        }
        done += n;
    }
    m_buffer.clear();
    m_failed = failed;
    return !m_failed;
}

bool MSImageFile::Writer::Close()
{
    if (m_file == nullptr)
        return true;
    struct Release
    {
        Writer& writer;
        ~Release()
        {
            writer.m_encoders.reset();
            writer.m_file.reset();
            writer.m_levels.clear();
            writer.m_buffer.clear();
        }
    } release{*this};
    bool done = Finish();
    if (!done && m_error == 0)
        m_error = errno != 0 ? errno : EIO;
    done = m_file->Close() && done;
    if (done && !m_direct && std::rename(m_file->GetPath().GetText(), m_targetPath.GetText()) != 0)
        done = false;
    if (done)
        return true;
    if (m_error == 0)
        m_error = errno != 0 ? errno : EIO;
    if (!m_direct)
        (void)std::remove(m_file->GetPath().GetText());
    errno = m_error;
    return false;
}

void MSImageFile::Writer::Abandon()
{
    if (m_file == nullptr)
        return;
    m_encoders.reset();
    (void)m_file->Close();
    if (!m_direct)
        (void)std::remove(m_file->GetPath().GetText());
    m_file.reset();
    m_levels.clear();
    m_buffer.clear();
}

bool MSImageFile::Writer::Finish()
{
    if (m_failed)
        return false;
    // Fewer rows than the height foresaw: the pyramid stops at the last level that got a row.
    if (int(m_levels.size()) < m_topLevel)
    {
        m_topLevel = int(m_levels.size()) - 1;
        if (m_topLevel >= 0)
        {
            CodeRow(m_levels[std::size_t(m_topLevel)]->saved.GetElements(), m_topLevel);
            ++m_topRows;
        }
    }
    // Unpaired last rows go up unchanged; one may complete a pair of the level above.
    for (int level = 0; level < m_topLevel; ++level)
    {
        const Level& current = *m_levels[std::size_t(level)];
        if (current.counter >= 0 && (current.counter & 1) == 0)
            PassRow(level + 1, current.saved.GetElements());
    }
    if (m_encoders != nullptr)
        m_encoders->Drain([this](const NDynamicArray<std::uint32_t>& words, int level) {
            StoreCodedRow(words, level);
        });
    if (m_failed || !WriteBuffer())
        return false;

    const int topLevel = std::max(m_topLevel, 0);
    const std::size_t height = m_coded.size();
    const std::uint64_t infoOffset = m_offset;
    const std::uint64_t endOffset = infoOffset + kInfoSize + kRowEntrySize * height;
    if (endOffset > m_sizeLimit)
    {
        m_failed = true;
        m_error = EFBIG;
        return false;
    }
    m_height = std::int32_t(height);
    m_verticalLevels = topLevel;
    m_horizontalLevels = m_coder.GetLevelCount();

    // Table entries by level: the top rows first, then each level's difference rows from the
    // top level down to level 0.
    std::vector<std::size_t> next(std::size_t(topLevel) + 2, 0);
    for (const RowInfo2& row : m_coded)
        ++next[std::size_t(row.level)];
    std::size_t start = 0;
    for (int level = topLevel; level >= 0; --level)
    {
        const std::size_t count = next[std::size_t(level)];
        next[std::size_t(level)] = start;
        start += count;
    }
    m_rows.assign(height, RowInfo());
    for (const RowInfo2& row : m_coded)
        m_rows[next[std::size_t(row.level)]++] = {row.offset, row.size};

    std::vector<std::uint8_t> tail(kInfoSize + kRowEntrySize * height);
    std::uint8_t* info = tail.data();
    PutI32(info, m_width);
    PutI32(info + 4, m_height);
    PutI32(info + 8, m_horizontalLevels);
    PutI32(info + 12, m_verticalLevels);
    PutF64(info + 16, m_xOrigin);
    PutF64(info + 24, m_xStep);
    PutF64(info + 32, m_yOrigin);
    PutF64(info + 40, m_yStep);
    PutI32(info + 48, m_minimum);
    PutI32(info + 52, m_maximum);
    std::uint8_t* entry = tail.data() + kInfoSize;
    for (const RowInfo& row : m_rows)
    {
        PutU32(entry, row.offset);
        PutU32(entry + 4, row.size);
        entry += kRowEntrySize;
    }
    m_buffer.swap(tail);
    if (!WriteBuffer())
        return false;

    m_endOffset = std::uint32_t(endOffset);
    std::uint8_t header[kHeaderSize] = {};
    PutU16(header, kMagic);
    PutU16(header + 2, kVersion);
    PutU32(header + 8, std::uint32_t(infoOffset));
    PutU32(header + 12, m_endOffset);
    return m_file->Seek(0, 0) && m_file->Write(header, kHeaderSize);
}

// ---- ReaderInfo ----

MSImageFile::ReaderInfo::ReaderInfo() = default;

MSImageFile::ReaderInfo::~ReaderInfo()
{
    // The worker reads the file's description: it stops first.
    m_rowIndex.reset();
    DecodedRowCache::Get().Forget(m_rowCacheId);
}

bool MSImageFile::ReaderInfo::Open(const NFilePath& path)
{
    {
        // The kept readers were set up for the file read before.
        std::scoped_lock lock(m_readersLock);
        m_idleReaders.clear();
    }
    m_rowIndex.reset();
    DecodedRowCache::Get().Forget(m_rowCacheId);
    m_rowCacheId = DecodedRowCache::NewFileId();
    m_path = path;
    m_width = m_height = m_horizontalLevels = m_verticalLevels = 0;
    m_rows.clear();
    m_levelRows.clear();
    {
        std::scoped_lock lock(m_cacheLock);
        m_cache.clear();
        m_cacheFilled = false;
        m_rowsToCache = 0;
    }

    NFile file(path);
    if (!file.OpenExisting(NFile::kRead, false) || !file.Seek(2, 0))
        return false;
    const std::int64_t fileSize = file.Tell();
    std::uint8_t bytes[kHeaderSize];
    if (fileSize < kHeaderSize || !ReadAt(file, 0, bytes, kHeaderSize))
        return false;
    const Header header = ParseHeader(bytes);
    if (header.magic != kMagic)
        return false;
    if (header.version != kVersion)
        ThrowDamaged(path, "it has the unknown version " + std::to_string(header.version));

    const std::int64_t infoOffset = header.infoOffset;
    if (infoOffset < kHeaderSize)
        ThrowDamaged(path, "its info block at byte " + std::to_string(infoOffset) +
                               " lies in the header");
    if (infoOffset > fileSize - kInfoSize)
        ThrowDamaged(path, "its info block at byte " + std::to_string(infoOffset) +
                               " runs past the end of the file (" + std::to_string(fileSize) +
                               " bytes)");
    std::uint8_t info[kInfoSize];
    if (!ReadAt(file, infoOffset, info, kInfoSize))
        return false;
    const std::int32_t width = GetI32(info);
    const std::int32_t height = GetI32(info + 4);
    const std::int32_t horizontalLevels = GetI32(info + 8);
    const std::int32_t verticalLevels = GetI32(info + 12);
    if (width < 1 || width > kMaxWidth)
        ThrowDamaged(path, "its width " + std::to_string(width) + " is out of range");
    const std::int64_t tableBytes = fileSize - infoOffset - kInfoSize;
    if (height < 1 || height > tableBytes / kRowEntrySize)
        ThrowDamaged(path, "its height " + std::to_string(height) +
                               " does not fit the row table at the end of the file");
    if (horizontalLevels < 0 || horizontalLevels > std::min(kMaxLevels, MaxCoderLevels(width)))
        ThrowDamaged(path, "its horizontal level count " + std::to_string(horizontalLevels) +
                               " is out of range for a width of " + std::to_string(width));
    if (verticalLevels < 0 || verticalLevels > kMaxLevels)
        ThrowDamaged(path, "its vertical level count " + std::to_string(verticalLevels) +
                               " is out of range");
    if (std::int64_t(width) * height > kMaxPixels)
        ThrowDamaged(path, "its size " + std::to_string(width) + " x " + std::to_string(height) +
                               " has more than " + std::to_string(kMaxPixels) + " pixels");
    const std::int64_t endOffset = infoOffset + kInfoSize + std::int64_t(kRowEntrySize) * height;
    if (header.endOffset != endOffset)
        ThrowDamaged(path, "its end offset " + std::to_string(header.endOffset) +
                               " is not the end of the row table (" + std::to_string(endOffset) +
                               ")");

    // Every stored row holds at least its code parameter and one bit for each value of the
    // coarse band: a width that no row could hold is not trusted with any buffer.
    const std::int64_t minRowBits = kParameterBits + CoarseLength(width, horizontalLevels);
    std::vector<std::uint8_t> table(std::size_t(height) * kRowEntrySize);
    if (!ReadAt(file, infoOffset + kInfoSize, table.data(), int(table.size())))
        return false;
    std::vector<RowInfo> rows(static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        RowInfo& row = rows[i];
        row.offset = GetU32(table.data() + kRowEntrySize * i);
        row.size = GetU32(table.data() + kRowEntrySize * i + 4);
        // An entry of size 0 holds no row; it reads as zeros.
        if (row.size == 0)
            continue;
        const std::int64_t offset = row.offset;
        if (row.size % 4 != 0 || offset < kHeaderSize || offset > infoOffset ||
            row.size > infoOffset - offset)
            ThrowDamaged(path, "row entry " + std::to_string(i) + " (" + std::to_string(row.size) +
                                   " bytes at byte " + std::to_string(row.offset) +
                                   ") is not a whole number of words between the header and "
                                   "the info block");
        if (8 * std::int64_t(row.size) < minRowBits)
            ThrowDamaged(path, "row entry " + std::to_string(i) + " (" + std::to_string(row.size) +
                                   " bytes) cannot hold a row " + std::to_string(width) +
                                   " wide at " + std::to_string(horizontalLevels) +
                                   " horizontal levels (at least " +
                                   std::to_string((minRowBits + 31) / 32 * 4) + " bytes)");
    }

    m_width = width;
    m_height = height;
    // The cache keeps a part of the run: what a view or a band of rows reads again, never
    // the whole run beside the reader's own copy of it.
    const std::size_t decodedBytes =
        std::size_t(width) * std::size_t(height) * sizeof(std::int32_t);
    DecodedRowCache::Get().SetFileLimit(
        m_rowCacheId, std::min(decodedBytes, std::max(decodedBytes / 4, kRowCacheFloor)));
    m_horizontalLevels = horizontalLevels;
    m_verticalLevels = verticalLevels;
    m_xOrigin = GetF64(info + 16);
    m_xStep = GetF64(info + 24);
    m_yOrigin = GetF64(info + 32);
    m_yStep = GetF64(info + 40);
    m_minimum = GetI32(info + 48);
    m_maximum = GetI32(info + 52);
    m_endOffset = std::uint32_t(endOffset);
    m_rows = std::move(rows);
    m_levelRows.assign(std::size_t(verticalLevels) + 1, height);
    for (int i = 1; i <= verticalLevels; ++i)
        m_levelRows[std::size_t(i)] =
            m_levelRows[std::size_t(i) - 1] - (m_levelRows[std::size_t(i) - 1] >> 1);
    const int topRows = m_levelRows.back();
    // Only a small top is worth keeping decoded; a larger one is read like any other row.
    if (topRows <= kMaxCachedRows && std::int64_t(topRows) * width <= kMaxCacheValues)
        m_rowsToCache = topRows;
    StartRowIndex();
    return true;
}

void MSImageFile::ReaderInfo::FillCache(NFile& file, VectorCoder::Reader& coder)
{
    std::scoped_lock lock(m_cacheLock);
    if (m_cacheFilled)
        return;
    std::vector<VectorMultiResolution::Data> cache(static_cast<std::size_t>(m_rowsToCache));
    NVector<std::int32_t> row;
    for (int entry = 0; entry < m_rowsToCache; ++entry)
    {
        std::vector<std::int32_t>& coefficients = cache[std::size_t(entry)].coefficients;
        const RowInfo& info = m_rows[std::size_t(entry)];
        if (info.size == 0)
        {
            coefficients.assign(std::size_t(m_width), 0);
            continue;
        }
        if (!file.Seek(0, info.offset))
            ThrowDamaged(m_path, "row entry " + std::to_string(entry) + " cannot be reached");
        coder.DecodeRow(row, 0, file, info.size);
        const std::span<const std::int32_t> decoded = coder.GetCoefficients();
        coefficients.assign(decoded.begin(), decoded.end());
    }
    m_cache = std::move(cache);
    m_cacheFilled = true;
}

bool MSImageFile::ReaderInfo::ExportRegion(const QRect& rect, const NFilePath& destination,
                                           bool direct)
{
    const QRect whole(0, 0, m_width - 1, m_height - 1);
    const QRect region = QRect::Intersected(rect, whole);
    if (whole.IsEmpty() || region.IsEmpty())
        return false;
    if (region == whole)
    {
        if (destination.IsEqual(m_path))
            return true;
        NFile source(m_path);
        return source.Copy(destination);
    }
    const bool overThis = destination.IsEqual(m_path);
    NFilePath target(destination);
    if (overThis)
        target.SetExtension(NStr("tmp"));
    const double xOrigin = m_xStep > 0 ? m_xOrigin + m_xStep * region.left : m_xOrigin;
    const double yOrigin = m_yStep > 0 ? m_yOrigin + m_yStep * region.top : m_yOrigin;
    const QPoint size = region.GetSize();
    bool done = false;
    {
        Writer writer;
        writer.SetDirect(direct && !overThis);
        if (!writer.Open(target, size, xOrigin, m_xStep, yOrigin, m_yStep))
            return false;
        try
        {
            Reader reader(*this);
            NImage<std::int32_t> band;
            constexpr int kBandRows = 64;
            done = true;
            for (int y = region.top; done && y <= region.bottom; y += kBandRows)
            {
                const int last = std::min(region.bottom, y + kBandRows - 1);
                int h = 0;
                int v = 0;
                done = reader.ReadRegion(QRect(region.left, y, region.right, last),
                                         QPoint(size.x, last - y + 1), band, h, v);
                for (int j = 0; done && j < band.GetHeight(); ++j)
                    done = writer.AddRow({band[j], std::size_t(size.x)});
            }
            done = writer.Close() && done;
        }
        catch (const NException&)
        {
            (void)writer.Close();
            (void)NFile::Delete(target);
            throw;
        }
    }
    if (done && (!overThis || std::rename(target.GetText(), m_path.GetText()) == 0))
        return true;
    // The caller tells why from errno.
    const int error = errno;
    (void)NFile::Delete(target);
    errno = error;
    return false;
}
