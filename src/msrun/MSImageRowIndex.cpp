#include "msrun/MSImageRowIndex.h"

#include "base/NException.h"
#include "base/NFile.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
/// Bit positions are kept in 32 bits.
constexpr std::uint32_t kMaxIndexedRowBytes = std::uint32_t(1) << 29;

/// The 32-bit slots of a row's index entry for rows of width values coded on levels. They
/// depend on the layout alone, and setting a coder up is long: each layout is set up once.
int IndexSlotsOf(int levels, int width)
{
    static std::mutex lock;
    static std::map<std::pair<int, int>, int> known;
    {
        const std::scoped_lock hold(lock);
        const auto found = known.find({levels, width});
        if (found != known.end())
            return found->second;
    }
    VectorCoder::Reader coder;
    if (!coder.SetUp(levels, width))
        throw QMemoryException();
    const int slots = coder.GetIndexSlots();
    const std::scoped_lock hold(lock);
    if (known.size() < 256)
        known.emplace(std::make_pair(levels, width), slots);
    return slots;
}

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
    m_slots = IndexSlotsOf(levels, width);
    const std::size_t count = m_rows.size();
    m_states = std::make_unique<std::atomic<std::uint8_t>[]>(count);
    int left = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const MSImageFile::RowInfo& row = m_rows[i];
        const bool indexed = m_slots > 0 && int(i) >= skipRows && row.size > 0 &&
                             row.size < kMaxIndexedRowBytes;
        m_states[i].store(indexed ? kEmpty : kUnindexed, std::memory_order_relaxed);
        left += indexed ? 1 : 0;
    }
    // One block for every row, written only where rows are indexed: the pages are taken as
    // the rows come.
    if (m_slots > 0 && left > 0)
        m_entries.reset(new std::uint32_t[count * std::size_t(m_slots)]);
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
    m_stop.store(true);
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
    return m_entries.get() + std::size_t(entry) * std::size_t(m_slots);
}

void MSImageRowIndex::Publish(int entry, bool complete)
{
    m_states[std::size_t(entry)].store(complete ? kIndexed : kUnindexed,
                                       std::memory_order_release);
    Done();
}

std::size_t MSImageRowIndex::GetBytes() const
{
    const std::size_t entries = m_entries ? m_rows.size() * std::size_t(m_slots) * 4 : 0;
    return entries + m_rows.size();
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
    LowerThreadPriority();
    NFile file(m_path);
    if (!file.OpenExisting(NFile::kRead, false))
        return;
    VectorCoder::Reader coder;
    if (!coder.SetUp(m_levels, m_width))
        return;
    NVector<std::int32_t> row;
    while (!m_stop.load(std::memory_order_relaxed))
    {
        const int entry = TakeNext();
        if (entry < 0)
            break;
        IndexRow(file, coder, row, entry);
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

void MSImageRowIndex::IndexRow(NFile& file, VectorCoder::Reader& coder,
                               NVector<std::int32_t>& row, int entry)
{
    const MSImageFile::RowInfo& info = m_rows[std::size_t(entry)];
    std::uint32_t* slots = m_entries.get() + std::size_t(entry) * std::size_t(m_slots);
    bool indexed = false;
    try
    {
        coder.IndexRow(row, file, info.offset, info.size, slots);
        indexed = true;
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
}

void MSImageRowIndex::Done()
{
    if (m_left.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    m_complete.store(true, std::memory_order_release);
    if (m_onComplete)
        m_onComplete();
}
