#include "msrun/MSImageRowIndex.h"

#include "base/NException.h"
#include "base/NFile.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
/// Bit positions are kept in 32 bits.
constexpr std::uint32_t kMaxIndexedRowBytes = std::uint32_t(1) << 29;

/// The holds of the workers (Hold) and the workers waiting for them to end.
std::mutex s_holdLock;
std::condition_variable s_holdEnded;
int s_holds = 0;

/// The calling thread runs behind the program's other work (Linux: a nice value per thread).
void LowerThreadPriority()
{
    (void)setpriority(PRIO_PROCESS, id_t(gettid()), 19);
}
} // namespace

MSImageRowIndex::MSImageRowIndex(const NFilePath& path, int width, int levels,
                                 const std::vector<MSImageFile::RowInfo>& rows, int skipRows,
                                 std::function<void()> onComplete)
    : m_path(path), m_width(width), m_levels(levels), m_rows(rows),
      m_onComplete(std::move(onComplete))
{
    m_slots = VectorCoder::Reader::CountIndexSlots(levels, width);
    const std::size_t count = m_rows.size();
    m_states = std::make_unique<std::atomic<std::uint8_t>[]>(count);
    m_firstPlaced = std::clamp(skipRows, 0, int(count));
    int left = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const MSImageFile::RowInfo& row = m_rows[i];
        const bool indexed = m_slots > 0 && int(i) >= skipRows && row.size > 0 &&
                             row.size < kMaxIndexedRowBytes;
        m_states[i].store(indexed ? kEmpty : kUnindexed, std::memory_order_relaxed);
        if (indexed)
            ++left;
        else if (m_slots > 0 && int(i) >= m_firstPlaced && m_places == nullptr)
        {
            // A gap among the rows to index: each row's part is looked up.
            m_places = std::make_unique<std::uint32_t[]>(count);
            for (std::size_t j = std::size_t(m_firstPlaced); j < i; ++j)
                m_places[j] = std::uint32_t(j - std::size_t(m_firstPlaced));
        }
        if (m_places != nullptr)
            m_places[i] = std::uint32_t(indexed ? left - 1 : 0);
    }
    m_placeCount = std::size_t(left);
    // One block for the rows present (those stored and not kept decoded), written only where
    // rows are indexed: the pages are taken as the rows come.
    if (m_placeCount > 0)
        m_entries.reset(new std::uint32_t[m_placeCount * std::size_t(m_slots)]);
    m_left.store(left);
    m_complete.store(left == 0);
}

MSImageRowIndex::~MSImageRowIndex()
{
    Stop();
}

void MSImageRowIndex::Start()
{
    if (m_worker.joinable() || IsComplete())
        return;
    m_stop.store(false);
    m_worker = std::thread([this] { Run(); });
}

void MSImageRowIndex::Stop()
{
    if (!m_worker.joinable())
        return;
    {
        // A worker held back sees the stop under the lock it waits with.
        std::scoped_lock lock(s_holdLock);
        m_stop.store(true);
    }
    s_holdEnded.notify_all();
    m_worker.join();
}

void MSImageRowIndex::Build(int rowLimit)
{
    Stop();
    NFile file(m_path);
    if (!file.OpenExisting(NFile::kRead, false))
        return;
    VectorCoder::Reader coder;
    if (!coder.SetUp(m_levels, m_width))
        throw QMemoryException();
    NVector<std::int32_t> row;
    for (int done = 0; rowLimit < 0 || done < rowLimit; ++done)
    {
        const int entry = TakeNext();
        if (entry < 0)
            break;
        IndexRow(file, coder, row, entry);
    }
}

void MSImageRowIndex::Hold()
{
    std::scoped_lock lock(s_holdLock);
    ++s_holds;
}

void MSImageRowIndex::Release()
{
    {
        std::scoped_lock lock(s_holdLock);
        if (--s_holds > 0)
            return;
    }
    s_holdEnded.notify_all();
}

void MSImageRowIndex::Prioritize(std::vector<std::pair<int, int>> ranges)
{
    std::scoped_lock lock(m_lock);
    m_priority = std::move(ranges);
}

std::uint32_t* MSImageRowIndex::Claim(int entry)
{
    std::uint8_t expected = kEmpty;
    if (m_slots == 0 || !m_states[std::size_t(entry)].compare_exchange_strong(expected, kTaken))
        return nullptr;
    return EntryOf(entry);
}

void MSImageRowIndex::Publish(int entry, bool complete)
{
    m_states[std::size_t(entry)].store(complete ? kIndexed : kUnindexed,
                                       std::memory_order_release);
    Done();
}

std::size_t MSImageRowIndex::GetBytes() const
{
    const std::size_t entries = m_placeCount * std::size_t(m_slots) * 4;
    return entries + m_rows.size() * (1 + (m_places ? sizeof(std::uint32_t) : 0));
}

int MSImageRowIndex::GetDamagedRows() const
{
    std::scoped_lock lock(m_lock);
    return m_damagedRows;
}

std::string MSImageRowIndex::GetDamage() const
{
    std::scoped_lock lock(m_lock);
    return m_damage;
}

void MSImageRowIndex::Run()
{
    {
        std::unique_lock lock(s_holdLock);
        s_holdEnded.wait(lock, [this] { return s_holds == 0 || m_stop.load(); });
    }
    if (m_stop.load())
        return;
    LowerThreadPriority();
    NFile file(m_path);
    if (!file.OpenExisting(NFile::kRead, false))
        return;
    // The coder of a wide row takes long to set up and a row long to decode: Stop ends either
    // rather than wait for it.
    VectorCoder::Reader coder;
    coder.SetStopFlag(&m_stop);
    try
    {
        if (!coder.SetUp(m_levels, m_width))
            return;
    }
    catch (const QAbortException&)
    {
        return;
    }
    NVector<std::int32_t> row;
    while (!m_stop.load(std::memory_order_relaxed))
    {
        const int entry = TakeNext();
        if (entry < 0 || !IndexRow(file, coder, row, entry))
            break;
    }
}

int MSImageRowIndex::TakeNext()
{
    std::scoped_lock lock(m_lock);
    const auto take = [this](int entry) {
        std::uint8_t expected = kEmpty;
        return m_states[std::size_t(entry)].compare_exchange_strong(expected, kTaken);
    };
    const int count = int(m_rows.size());
    while (!m_priority.empty())
    {
        std::pair<int, int>& range = m_priority.back();
        const int last = std::min(range.second, count - 1);
        while (range.first <= last && !take(range.first))
            ++range.first;
        if (range.first <= last)
            return range.first++;
        m_priority.pop_back();
    }
    for (; m_next < count; ++m_next)
    {
        if (take(m_next))
            return m_next++;
    }
    return -1;
}

bool MSImageRowIndex::IndexRow(NFile& file, VectorCoder::Reader& coder, NVector<std::int32_t>& row,
                               int entry)
{
    const MSImageFile::RowInfo& info = m_rows[std::size_t(entry)];
    std::uint32_t* slots = EntryOf(entry);
    bool indexed = false;
    try
    {
        coder.IndexRow(row, file, info.offset, info.size, slots);
        indexed = true;
    }
    catch (const QAbortException&)
    {
        // Stopped part way: the row is taken again by the next worker or Build.
        std::scoped_lock lock(m_lock);
        m_states[std::size_t(entry)].store(kEmpty, std::memory_order_release);
        m_next = std::min(m_next, entry);
        return false;
    }
    catch (const NIOException& error)
    {
        // Reported once for the file; a read that needs the row decodes it as without the
        // index and meets the damage itself.
        std::scoped_lock lock(m_lock);
        if (m_damagedRows++ == 0)
            m_damage = "row entry " + std::to_string(entry) + ": " + error.what();
    }
    catch (const NException&)
    {
        // Out of memory: the row is read without the index.
    }
    Publish(entry, indexed);
    return true;
}

void MSImageRowIndex::Done()
{
    if (m_left.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    m_complete.store(true, std::memory_order_release);
    if (m_onComplete)
        m_onComplete();
}
