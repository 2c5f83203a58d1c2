#include "msrun/MSImageFile.h"

#include "base/NException.h"
#include "base/NStr.h"
#include "msrun/DecodedRowCache.h"
#include "msrun/MSImageRowIndex.h"
#include "msrun/WrappingInt.h"
#include "numeric/StreamingStores.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr int kMaxReadThreads = 8;
/// Fewest rows a band of a region read is given.
constexpr int kMinBandRows = 32;
/// Scratch rows of a band read for its visitor alone: two pairs, used in turn, so that the row
/// before stays while a row is visited.
constexpr int kScratchRows = 4;
constinit std::atomic<int> s_readThreads{0};
constinit std::atomic<bool> s_rowIndexEnabled{true};
constinit std::atomic<int> s_rowIndexPauses{0};
/// Bytes of the file a region read reads at once for its rows, and how many of them lie before
/// the row that needs them (the rows a read needs lie in the file roughly in their order).
constexpr std::int64_t kFileBytes = std::int64_t(1) << 20;
constexpr std::int64_t kFileBytesBefore = std::int64_t(128) << 10;
/// Reads of this pyramid level or above need too few of the rows in their part of the file to
/// read them together; so do reads of fewer than kFileBytesFewestRows rows. A read of fewer
/// than kFileBytesRows rows takes them together only where their part of the file holds at
/// most kFileBytesPerRow bytes a row: one read of the file costs about as much as copying 4 KB
/// (measured), and the bytes of short rows lie close together.
constexpr int kFileBytesLevels = 2;
constexpr int kFileBytesRows = 64;
constexpr int kFileBytesFewestRows = 8;
constexpr std::int64_t kFileBytesPerRow = 4096;
/// A read of fewer rows at those levels reads, for a row not in the bytes it read last, this
/// many bytes of the file up to the row's end: the rows of the coarser levels that its rows
/// are rebuilt from lie in the file after those, and the next small read of the file often
/// needs the same rows again. The bytes are kept for the next read.
constexpr std::int64_t kNearBytes = std::int64_t(16) << 10;

std::mutex& RowIndexListenerLock()
{
    static std::mutex lock;
    return lock;
}

std::function<void(const NFilePath&)>& RowIndexListener()
{
    static std::function<void(const NFilePath&)> listener;
    return listener;
}

void AllocateOrThrow(NImage<std::int32_t>& image, const QPoint& size, int margin)
{
    if (!image.Allocate(size, margin, false))
        throw QMemoryException();
}

#if defined(__x86_64__)
/// UndoPair eight columns at a time, for processors with AVX2 (measured: half the instructions,
/// about 4 % of a 1:1 read's).
__attribute__((target("avx2"))) void UndoPairWide(const std::int32_t* mean,
                                                  const std::int32_t* difference,
                                                  std::int32_t* even, std::int32_t* odd, int width)
{
    using Int8 = std::int32_t __attribute__((vector_size(32)));
    using Unsigned8 = std::uint32_t __attribute__((vector_size(32)));
    int x = 0;
    for (; x + 8 <= width; x += 8)
    {
        Int8 m;
        Int8 d;
        std::memcpy(&m, mean + x, sizeof m);
        std::memcpy(&d, difference + x, sizeof d);
        const Unsigned8 e = Unsigned8(m) - Unsigned8(d >> 1);
        const Unsigned8 o = e + Unsigned8(d);
        std::memcpy(even + x, &e, sizeof e);
        std::memcpy(odd + x, &o, sizeof o);
    }
    for (; x < width; ++x)
    {
        const std::int32_t e = WrapSub(mean[x], difference[x] >> 1);
        even[x] = e;
        odd[x] = WrapAdd(e, difference[x]);
    }
}

const bool s_hasAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

/// Undoes one vertical pair: even and odd receive the pair's rows from the mean and the
/// difference. Four columns at a time (the rows are separate buffers, which the compiler
/// cannot know).
void UndoPair(const std::int32_t* mean, const std::int32_t* difference, std::int32_t* even,
              std::int32_t* odd, int width)
{
#if defined(__x86_64__)
    if (s_hasAvx2)
    {
        UndoPairWide(mean, difference, even, odd, width);
        return;
    }
#endif
    using Int4 = std::int32_t __attribute__((vector_size(16)));
    using Unsigned4 = std::uint32_t __attribute__((vector_size(16)));
    int x = 0;
    for (; x + 4 <= width; x += 4)
    {
        Int4 m;
        Int4 d;
        std::memcpy(&m, mean + x, sizeof m);
        std::memcpy(&d, difference + x, sizeof d);
        // Modulo 2^32, as WrapSub and WrapAdd.
        const Unsigned4 e = Unsigned4(m) - Unsigned4(d >> 1);
        const Unsigned4 o = e + Unsigned4(d);
        std::memcpy(even + x, &e, sizeof e);
        std::memcpy(odd + x, &o, sizeof o);
    }
    for (; x < width; ++x)
    {
        const std::int32_t e = WrapSub(mean[x], difference[x] >> 1);
        even[x] = e;
        odd[x] = WrapAdd(e, difference[x]);
    }
}
} // namespace

void MSImageFile::SetRowIndexEnabled(bool enabled)
{
    s_rowIndexEnabled.store(enabled);
}

bool MSImageFile::IsRowIndexEnabled()
{
    return s_rowIndexEnabled.load();
}

void MSImageFile::SetRowIndexCompleteListener(std::function<void(const NFilePath&)> listener)
{
    std::scoped_lock lock(RowIndexListenerLock());
    RowIndexListener() = std::move(listener);
}

void MSImageFile::ReaderInfo::StartRowIndex()
{
    const NFilePath path = m_path;
    m_rowIndex = std::make_unique<MSImageRowIndex>(
        m_path, m_width, m_horizontalLevels, m_rows, m_rowsToCache, [path] {
            std::function<void(const NFilePath&)> listener;
            {
                std::scoped_lock lock(RowIndexListenerLock());
                listener = RowIndexListener();
            }
            if (listener)
                listener(path);
        });
    if (!IsRowIndexEnabled())
        return;
    if (s_rowIndexPauses.load() > 0)
        m_rowIndexDeferred.store(true);
    else
        m_rowIndex->Start();
}

MSImageFile::RowIndexPause::RowIndexPause()
{
    ++s_rowIndexPauses;
}

MSImageFile::RowIndexPause::~RowIndexPause()
{
    --s_rowIndexPauses;
}

MSImageFile::RowIndexHold::RowIndexHold()
{
    MSImageRowIndex::Hold();
}

MSImageFile::RowIndexHold::~RowIndexHold()
{
    MSImageRowIndex::Release();
}

MSImageRowIndex* MSImageFile::ReaderInfo::GetRowIndex() const
{
    return IsRowIndexEnabled() ? m_rowIndex.get() : nullptr;
}

bool MSImageFile::ReaderInfo::IsRowIndexComplete() const
{
    const MSImageRowIndex* index = GetRowIndex();
    return index != nullptr && index->IsComplete();
}

void MSImageFile::ReaderInfo::BuildRowIndex()
{
    BuildRowIndex(-1);
}

void MSImageFile::ReaderInfo::BuildRowIndex(int rowLimit)
{
    if (MSImageRowIndex* index = GetRowIndex())
        index->Build(rowLimit);
}

void MSImageFile::ReaderInfo::StopRowIndex()
{
    if (m_rowIndex)
        m_rowIndex->Stop();
}

std::size_t MSImageFile::ReaderInfo::GetRowIndexBytes() const
{
    return m_rowIndex ? m_rowIndex->GetBytes() : 0;
}

int MSImageFile::ReaderInfo::GetRowIndexDamagedRows() const
{
    return m_rowIndex ? m_rowIndex->GetDamagedRows() : 0;
}

std::string MSImageFile::ReaderInfo::GetRowIndexDamage() const
{
    return m_rowIndex ? m_rowIndex->GetDamage() : std::string();
}

void MSImageFile::ReaderInfo::PrioritizeRowIndex(int v, int yFirst, int yLast)
{
    MSImageRowIndex* index = GetRowIndex();
    // One reader starts the worker that a pause held back.
    if (index != nullptr && m_rowIndexDeferred.load(std::memory_order_relaxed) &&
        s_rowIndexPauses.load() == 0 && m_rowIndexDeferred.exchange(false))
        index->Start();
    const int top = GetVerticalLevelCount();
    if (index == nullptr || index->IsComplete() || v > top)
        return;
    // The worker takes the last range first: the finest level, which has the most rows.
    std::vector<std::pair<int, int>> ranges;
    ranges.emplace_back(yFirst >> (top - v), yLast >> (top - v));
    for (int level = top - 1; level >= v; --level)
    {
        const int first = yFirst >> (level - v);
        const int last = yLast >> (level - v);
        const int base = m_levelRows[std::size_t(level) + 1];
        const int pairs = m_levelRows[std::size_t(level)] >> 1;
        if (pairs > 0)
            ranges.emplace_back(base + std::min(first >> 1, pairs - 1),
                                base + std::min(last >> 1, pairs - 1));
    }
    index->Prioritize(std::move(ranges));
}

MSImageFile::Reader::Reader(ReaderInfo& info) : m_info(info), m_file(info.GetPath())
{
    if (!m_coder.SetUp(info.GetHorizontalLevelCount(), info.GetWidth()))
        throw QMemoryException();
}

MSImageFile::Reader::~Reader() = default;

int MSImageFile::Reader::CountHalvings(int& first, int& last, int target)
{
    int count = 0;
    // A range that already fits the target stays whole: halving a pair of columns that straddle
    // a pair boundary would keep two columns yet average them with their neighbours.
    if (last - first + 1 <= target)
        return 0;
    while ((last >> 1) - (first >> 1) + 1 >= target && first != last)
    {
        first >>= 1;
        last >>= 1;
        ++count;
    }
    return count;
}

bool MSImageFile::Reader::Plan(const QRect& rect, const QPoint& target, Region& region) const
{
    const int width = m_info.GetWidth();
    const int height = m_info.GetHeight();
    if (width < 1 || height < 1 || target.x <= 0 || target.y <= 0)
        return false;
    region.xFirst = std::clamp(rect.left, 0, width - 1);
    region.xLast = std::clamp(rect.right, 0, width - 1);
    region.yFirst = std::clamp(rect.top, 0, height - 1);
    region.yLast = std::clamp(rect.bottom, 0, height - 1);
    if (region.xLast < region.xFirst || region.yLast < region.yFirst)
        return false;
    region.h = CountHalvings(region.xFirst, region.xLast, target.x);
    region.v = CountHalvings(region.yFirst, region.yLast, target.y);
    return true;
}

bool MSImageFile::Reader::Prepare()
{
    if (!m_fileOpen)
    {
        if (!m_file.OpenExisting(NFile::kRead, false))
            return false;
        m_fileOpen = true;
    }
    m_info.FillCache(m_file, m_coder);
    return true;
}

bool MSImageFile::Reader::ReadRegion(const QRect& rect, const QPoint& target,
                                     NImage<std::int32_t>& out, int& horizontalLevel,
                                     int& verticalLevel, const RowVisitor* visitor,
                                     bool rowsOnly)
{
    horizontalLevel = verticalLevel = 0;
    Region region;
    if (!Plan(rect, target, region))
    {
        AllocateOrThrow(out, QPoint(0, 0), 0);
        return false;
    }
    horizontalLevel = region.h;
    verticalLevel = region.v;
    if (!Prepare())
        return false;
    const int columns = region.xLast - region.xFirst + 1;
    const int rows = region.yLast - region.yFirst + 1;
    const int top = m_info.GetVerticalLevelCount();
    if (region.v > top)
    {
        // More reduction than the pyramid holds: average the top rows that cover the range.
        m_level = region.h;
        m_xFirst = region.xFirst;
        m_xLast = region.xLast;
        PlanFileBytes(kFileBytesLevels, 0, 0);
        m_streamRows = false;
        const int extra = region.v - top;
        const std::int64_t first = std::int64_t(region.yFirst) << extra;
        const std::int64_t end = std::min<std::int64_t>(
            (std::int64_t(region.yLast) + 1) << extra, m_info.m_levelRows.back());
        const int count = int(end - first);
        AllocateOrThrow(m_topImage, QPoint(columns, count), 0);
        for (int j = 0; j < count; ++j)
            ReadRow(int(first) + j, m_topImage[j]);
        int n = count;
        for (int e = 0; e < extra && n > 1; ++e)
        {
            const int pairs = n >> 1;
            for (int j = 0; j < pairs; ++j)
            {
                std::int32_t* target0 = m_topImage[j];
                const std::int32_t* a = m_topImage[2 * j];
                const std::int32_t* b = m_topImage[2 * j + 1];
                for (int x = 0; x < columns; ++x)
                    target0[x] = FloorMean(a[x], b[x]);
            }
            if (n & 1)
                std::copy(m_topImage[n - 1], m_topImage[n - 1] + columns, m_topImage[pairs]);
            n -= pairs;
        }
        AllocateOrThrow(out, QPoint(columns, rows), 1);
        for (int j = 0; j < rows && j < n; ++j)
            std::copy(m_topImage[j], m_topImage[j] + columns, out[j]);
        if (visitor != nullptr)
            for (int j = 0; j < rows; ++j)
                (*visitor)(j, out[j], columns);
        return true;
    }
    if (visitor != nullptr && rowsOnly)
    {
        AllocateOrThrow(out, QPoint(columns, kScratchRows), 1);
        ReadRows(region, region.yFirst, region.yLast, out, visitor, 0);
        return true;
    }
    AllocateOrThrow(out, QPoint(columns, rows), 1);
    ReadRows(region, region.yFirst, region.yLast, out, visitor);
    return true;
}

void MSImageFile::Reader::ReadRows(const Region& region, int from, int to,
                                   NImage<std::int32_t>& out, const RowVisitor* visitor,
                                   int scratch)
{
    // Row by row, top to bottom: each level keeps the pair it rebuilt last, so every stored row
    // is read and undone once and the rows of all levels stay in the cache.
    m_level = region.h;
    m_xFirst = region.xFirst;
    m_xLast = region.xLast;
    const int columns = region.xLast - region.xFirst + 1;
    const int top = m_info.GetVerticalLevelCount();
    m_pairs.resize(std::size_t(top));
    for (LevelPair& pair : m_pairs)
    {
        pair.pair = -1;
        pair.even.resize(std::size_t(columns));
        pair.odd.resize(std::size_t(columns));
    }
    if (!m_topRow.SetCount(columns))
        throw QMemoryException();
    m_topIndex = -1;
    if (!m_spare.SetCount(columns))
        throw QMemoryException();
    PlanFileBytes(region.v, from, to);
    // The rows of a read far larger than the processor's cache are kept around it: they would
    // only push out what the read still works on.
    m_streamRows = streaming::Pays(std::size_t(to - from + 1) * std::size_t(columns) *
                                   sizeof(std::int32_t));
    // The rows of level v go straight into out; a row of a pair that lies outside the rows is
    // rebuilt aside.
    const int v = region.v;
    const std::vector<int>& levelRows = m_info.m_levelRows;
    // Row y of the region in out, or in the scratch rows.
    const auto rowOf = [&](int y)
    { return scratch >= 0 ? out[scratch + (y & (kScratchRows - 1))] : out[y - region.yFirst]; };
    for (int y = from; y <= to;)
    {
        if (v == top)
        {
            std::int32_t* row = rowOf(y);
            SetFileFloor(y);
            ReadRow(y, row);
            if (visitor != nullptr)
                (*visitor)(y - region.yFirst, row, columns);
            ++y;
            continue;
        }
        const int pair = y >> 1;
        SetFileFloor(2 * pair + 1 < levelRows[std::size_t(v)]
                         ? levelRows[std::size_t(v) + 1] + pair
                         : -1);
        std::int32_t* even = 2 * pair >= from ? rowOf(2 * pair) : m_spare.GetElements();
        std::int32_t* odd = 2 * pair + 1 <= to ? rowOf(2 * pair + 1) : m_spare.GetElements();
        RebuildPair(v, pair, even, odd);
        if (visitor != nullptr)
        {
            if (2 * pair >= from)
                (*visitor)(2 * pair - region.yFirst, even, columns);
            if (2 * pair + 1 <= to)
                (*visitor)(2 * pair + 1 - region.yFirst, odd, columns);
        }
        y = 2 * pair + 2;
    }
}

std::unique_ptr<MSImageFile::Reader> MSImageFile::ReaderInfo::TakeReader()
{
    {
        std::scoped_lock lock(m_readersLock);
        if (!m_idleReaders.empty())
        {
            std::unique_ptr<Reader> reader = std::move(m_idleReaders.back());
            m_idleReaders.pop_back();
            return reader;
        }
    }
    return std::make_unique<Reader>(*this);
}

void MSImageFile::ReaderInfo::GiveBack(std::unique_ptr<Reader> reader)
{
    std::scoped_lock lock(m_readersLock);
    if (m_idleReaders.size() < std::size_t(kMaxReadThreads) * 2)
        m_idleReaders.push_back(std::move(reader));
}

void MSImageFile::ReaderInfo::SetReadThreads(int threads)
{
    s_readThreads.store(std::max(threads, 0));
}

int MSImageFile::ReaderInfo::GetReadThreads()
{
    return s_readThreads.load();
}

bool MSImageFile::ReaderInfo::ReadRegion(const QRect& rect, const QPoint& target,
                                         NImage<std::int32_t>& out, int& horizontalLevel,
                                         int& verticalLevel, const RowVisitor* visitor,
                                         bool rowsOnly)
{
    horizontalLevel = verticalLevel = 0;
    // Readers go back to the idle list however the read ends.
    struct Held
    {
        ReaderInfo& info;
        std::vector<std::unique_ptr<Reader>> readers;
        ~Held()
        {
            for (std::unique_ptr<Reader>& reader : readers)
                info.GiveBack(std::move(reader));
        }
    } held{*this, {}};
    held.readers.push_back(TakeReader());
    Reader& first = *held.readers.front();
    Reader::Region region;
    const bool planned = first.Plan(rect, target, region);
    if (planned)
        PrioritizeRowIndex(region.v, region.yFirst, region.yLast);
    const int rows = region.yLast - region.yFirst + 1;
    int threads = s_readThreads.load();
    if (threads == 0)
    {
        // Asked once: the library reads it from system files on every call.
        static const int processors = int(std::thread::hardware_concurrency());
        threads = std::clamp(processors, 1, kMaxReadThreads);
    }
    const int bands = std::min(threads, rows / kMinBandRows);
    if (!planned || bands <= 1 || region.v > GetVerticalLevelCount())
        return first.ReadRegion(rect, target, out, horizontalLevel, verticalLevel, visitor,
                                rowsOnly);
    horizontalLevel = region.h;
    verticalLevel = region.v;
    const bool scratchOnly = visitor != nullptr && rowsOnly;
    AllocateOrThrow(out,
                    QPoint(region.xLast - region.xFirst + 1,
                           scratchOnly ? kScratchRows * bands : rows),
                    1);
    // Bands start on even rows, so that no pair of the read's level is rebuilt twice.
    std::vector<int> starts(std::size_t(bands) + 1);
    starts[0] = region.yFirst;
    for (int b = 1; b < bands; ++b)
        starts[std::size_t(b)] =
            (region.yFirst + int(std::int64_t(rows) * b / bands)) & ~1;
    starts[std::size_t(bands)] = region.yLast + 1;
    for (int b = 1; b < bands; ++b)
        held.readers.push_back(TakeReader());
    for (std::unique_ptr<Reader>& reader : held.readers)
        if (!reader->Prepare())
            return false;
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(bands));
    const auto readBand = [&](int b)
    {
        try
        {
            Reader& reader = *held.readers[std::size_t(b)];
            const int from = starts[std::size_t(b)];
            const int to = starts[std::size_t(b) + 1] - 1;
            if (from <= to)
                reader.ReadRows(region, from, to, out, visitor,
                                scratchOnly ? kScratchRows * b : -1);
        }
        catch (...)
        {
            errors[std::size_t(b)] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(std::size_t(bands) - 1);
    for (int b = 1; b < bands; ++b)
        workers.emplace_back(readBand, b);
    readBand(0);
    for (std::thread& worker : workers)
        worker.join();
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
    return true;
}

void MSImageFile::Reader::RebuildPair(int level, int pair, std::int32_t* even, std::int32_t* odd)
{
    const std::int32_t* mean = RowOfLevel(level + 1, pair);
    const int columns = m_xLast - m_xFirst + 1;
    const std::vector<int>& levelRows = m_info.m_levelRows;
    if (2 * pair + 1 < levelRows[std::size_t(level)])
    {
        UndoPair(mean, ReadRowValues(levelRows[std::size_t(level) + 1] + pair), even, odd,
                 columns);
    }
    else
    {
        // A last row without a pair goes down unchanged.
        std::copy(mean, mean + columns, even);
    }
}

const std::int32_t* MSImageFile::Reader::RowOfLevel(int level, int row)
{
    if (level == m_info.GetVerticalLevelCount())
    {
        if (m_topIndex != row)
        {
            ReadRow(row, m_topRow.GetElements());
            m_topIndex = row;
        }
        return m_topRow.GetElements();
    }
    LevelPair& kept = m_pairs[std::size_t(level)];
    const int pair = row >> 1;
    if (kept.pair != pair)
    {
        RebuildPair(level, pair, kept.even.data(), kept.odd.data());
        kept.pair = pair;
    }
    return (row & 1) != 0 ? kept.odd.data() : kept.even.data();
}

void MSImageFile::Reader::PlanFileBytes(int v, int from, int to)
{
    m_plannedStart = m_plannedEnd = 0;
    m_fileFloor = -1;
    m_nearBytes = v < kFileBytesLevels && to - from + 1 < kFileBytesFewestRows;
    // The bytes read last stay for a small read: they are the file's, which does not change
    // while it is open.
    if (m_nearBytes)
        return;
    m_coder.SetFileBytes(nullptr, 0, 0);
    m_fileStart = m_fileEnd = 0;
    const int top = m_info.GetVerticalLevelCount();
    if (v >= kFileBytesLevels)
        return;
    const std::vector<int>& levelRows = m_info.m_levelRows;
    // Within a level the rows lie in the file in their order: its first and last row bound
    // them. The rows of a coarser level lie among those of the finer ones, the last of them up
    // to 2^levels rows further: a level is left to be read row by row when it would widen the
    // bytes read more than twice.
    std::int64_t start = INT64_MAX;
    std::int64_t end = 0;
    std::int64_t limit = INT64_MAX;
    for (int level = v; level <= top; ++level)
    {
        int first = 0;
        int last = -1;
        int base = 0;
        if (level < top)
        {
            const int shift = level - v + 1;
            first = from >> shift;
            last = std::min(to >> shift, (levelRows[std::size_t(level)] >> 1) - 1);
            base = levelRows[std::size_t(level) + 1];
        }
        else
        {
            first = from >> (top - v);
            last = std::min(to >> (top - v), levelRows.back() - 1);
        }
        if (first > last)
            continue;
        std::int64_t levelStart = start;
        std::int64_t levelEnd = end;
        for (const int entry : {base + first, base + last})
        {
            const RowInfo& row = m_info.m_rows[std::size_t(entry)];
            if (entry < int(m_info.m_cache.size()) || row.size == 0)
                continue;
            levelStart = std::min<std::int64_t>(levelStart, row.offset);
            levelEnd = std::max<std::int64_t>(levelEnd, std::int64_t(row.offset) + row.size);
        }
        if (levelStart >= levelEnd)
            continue;
        if (limit == INT64_MAX)
            limit = std::max<std::int64_t>(2 * (levelEnd - levelStart), 64 << 10);
        else if (levelEnd - levelStart > limit)
            break;
        start = levelStart;
        end = levelEnd;
    }
    if (start < end && (to - from + 1 >= kFileBytesRows ||
                        end - start <= kFileBytesPerRow * (to - from + 1)))
    {
        m_plannedStart = start;
        m_plannedEnd = end;
    }
}

void MSImageFile::Reader::ReserveFileBytes(std::size_t size)
{
    if (m_fileBytesSize >= size)
        return;
    m_coder.SetFileBytes(nullptr, 0, 0);
    m_fileStart = m_fileEnd = 0;
    m_fileBytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
    m_fileBytesSize = size;
}

void MSImageFile::Reader::LoadFileBytes(std::int64_t offset, std::uint32_t size)
{
    const std::int64_t end = offset + size;
    if (m_nearBytes)
    {
        if ((offset >= m_fileStart && end <= m_fileEnd) || size > kNearBytes / 2)
            return;
        ReserveFileBytes(std::size_t(kNearBytes));
        m_fileStart = std::max<std::int64_t>(0, end - kNearBytes);
        int count = 0;
        if (!m_file.ReadAt(m_fileStart, m_fileBytes.get(), int(end - m_fileStart), count))
            count = 0;
        m_fileEnd = m_fileStart + count;
        m_coder.SetFileBytes(m_fileBytes.get(), m_fileStart, m_fileEnd);
        return;
    }
    if (offset < m_plannedStart || end > m_plannedEnd || size > kFileBytes / 2 ||
        (offset >= m_fileStart && end <= m_fileEnd))
        return;
    if (m_plannedEnd - m_plannedStart <= kFileBytes)
    {
        m_fileStart = m_plannedStart;
    }
    else if (m_fileFloor >= 0)
    {
        // The piece starts at the floor, below which no row is needed again. A row in its
        // second half or beyond (a coarse level's, far ahead) is read alone: each piece then
        // starts at least half a piece after the one before, and no byte is read many times.
        const std::int64_t floor = std::clamp(m_fileFloor, m_plannedStart, offset);
        if (end > floor + kFileBytes / 2)
            return;
        m_fileStart = floor;
    }
    else
    {
        m_fileStart = std::max(m_plannedStart, offset - kFileBytesBefore);
    }
    m_fileEnd = std::min(m_plannedEnd, m_fileStart + kFileBytes);
    ReserveFileBytes(std::size_t(kFileBytes));
    int count = 0;
    // A failed or short read leaves the rows it did not bring to be read alone, failing as
    // they would.
    if (!m_file.ReadAt(m_fileStart, m_fileBytes.get(), int(m_fileEnd - m_fileStart), count))
        count = 0;
    m_fileEnd = m_fileStart + count;
    m_coder.SetFileBytes(m_fileBytes.get(), m_fileStart, m_fileEnd);
}

void MSImageFile::Reader::SetFileFloor(int entry)
{
    m_fileFloor = -1;
    if (entry < 0 || entry < int(m_info.m_cache.size()) || entry >= int(m_info.m_rows.size()))
        return;
    const RowInfo& row = m_info.m_rows[std::size_t(entry)];
    if (row.size != 0)
        m_fileFloor = std::int64_t(row.offset);
}

void MSImageFile::Reader::ReadRow(int entry, std::int32_t* destination)
{
    const std::int32_t* values = ReadRowValues(entry);
    std::copy(values, values + (m_xLast - m_xFirst + 1), destination);
}

const std::int32_t* MSImageFile::Reader::ReadRowValues(int entry)
{
    const int count = m_xLast - m_xFirst + 1;
    m_keptRow.reset();
    if (entry < int(m_info.m_cache.size()))
    {
        m_coder.RebuildRange(m_info.m_cache[std::size_t(entry)], m_row, m_level, m_xFirst, m_xLast);
    }
    else
    {
        const RowInfo& row = m_info.m_rows[std::size_t(entry)];
        if (row.size == 0)
        {
            if (!m_row.SetCount(m_xLast + 1, 1))
                throw QMemoryException();
            std::fill(m_row.GetElements() + m_xFirst, m_row.GetElements() + m_xLast + 1, 0);
            return m_row.GetElements() + m_xFirst;
        }
        DecodedRowCache& cache = DecodedRowCache::Get();
        const std::uint64_t file = m_info.m_rowCacheId;
        DecodedRowCache::Row kept = cache.FindAny(file, m_level, entry);
        if (kept.values != nullptr && kept.first <= m_xFirst && kept.GetLast() >= m_xLast)
        {
            const std::int32_t* source = kept.values.get() + (m_xFirst - kept.first);
            m_keptRow = std::move(kept.values);
            return source;
        }
        LoadFileBytes(row.offset, row.size);
        MSImageRowIndex* index = m_info.GetRowIndex();
        const std::uint32_t* found = index != nullptr ? index->Find(entry) : nullptr;
        const bool keep = cache.GetBudget() > 0;
        if (found != nullptr)
        {
            // An indexed row costs in proportion to its columns: only the columns asked for
            // are decoded, and of a row kept over part of them, only those it lacks on one
            // side. What was kept stays beside them, up to the read's width on either side,
            // so that a pan decodes only the strip it uncovers.
            int first = m_xFirst;
            int last = m_xLast;
            if (kept.values != nullptr && kept.first > m_xFirst && kept.first <= m_xLast + 1 &&
                kept.GetLast() >= m_xLast)
                last = kept.first - 1;
            else if (kept.values != nullptr && kept.GetLast() < m_xLast &&
                     kept.GetLast() >= m_xFirst - 1 && kept.first <= m_xFirst)
                first = kept.GetLast() + 1;
            else
                kept.values.reset();
            m_coder.DecodeRangeIndexed(m_row, m_level, m_file, row.offset, row.size, first,
                                       last, found);
            int keptFirst = first;
            int keptLast = std::min(last, m_row.GetCount() - 1);
            if (kept.values != nullptr)
            {
                keptFirst = std::max(std::min(first, kept.first), m_xFirst - count);
                keptLast = std::min({std::max(last, kept.GetLast()), m_xLast + count,
                                     m_row.GetCount() - 1});
                const int from = std::max(kept.first, keptFirst);
                const int to = std::min(kept.GetLast(), keptLast);
                std::copy(kept.values.get() + (from - kept.first),
                          kept.values.get() + (to - kept.first + 1),
                          m_row.GetElements() + from);
            }
            if (keep)
                cache.Insert(file, m_level, entry, keptFirst, m_row.GetElements() + keptFirst,
                             std::size_t(keptLast - keptFirst + 1), m_streamRows);
            return m_row.GetElements() + m_xFirst;
        }
        // Kept with the region's width on either side: a pan by less than a screen, or a
        // narrower view, reads it again from the cache.
        const int margin = keep ? count : 0;
        const int first = std::max(m_xFirst - margin, 0);
        const int last = std::min(m_xLast + margin, m_info.GetWidth() - 1);
        std::uint32_t* claimed = nullptr;
        if (index != nullptr && m_level == 0 && first == 0 && last == m_info.GetWidth() - 1 &&
            (claimed = index->Claim(entry)) != nullptr)
        {
            // The whole row is decoded anyway: its index entry comes with it.
            try
            {
                m_coder.IndexRow(m_row, m_file, row.offset, row.size, claimed);
            }
            catch (...)
            {
                index->Publish(entry, false);
                throw;
            }
            index->Publish(entry, true);
        }
        else
        {
            m_coder.DecodeRange(m_row, m_level, m_file, row.offset, row.size, first, last);
        }
        if (keep)
        {
            const int end = std::min(last, m_row.GetCount() - 1);
            cache.Insert(file, m_level, entry, first, m_row.GetElements() + first,
                         std::size_t(end - first + 1), m_streamRows);
        }
    }
    return m_row.GetElements() + m_xFirst;
}
