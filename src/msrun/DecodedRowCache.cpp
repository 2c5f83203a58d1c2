/*
 * Caches decoded rows of 32-bit values by file, level and entry, dropping the least recently used
 * when memory runs over. A list holds the rows with the latest used in front, and an index maps
 * keys to list positions; both must change together. One budget covers the whole cache, and files
 * given a limit are also counted on their own. A single lock guards this state, and the methods
 * ending in Locked expect the caller to hold it. Readers share ownership of the values, so a row
 * they found outlives its eviction.
 */
#include "msrun/DecodedRowCache.h"

#include "numeric/StreamingStores.h"

#include <algorithm>
#include <atomic>
#include <climits>

namespace
{
/// Bytes an entry costs besides its values.
constexpr std::size_t kEntryOverhead = 128;
} // namespace

DecodedRowCache& DecodedRowCache::Get()
{
    static DecodedRowCache cache;
    return cache;
}

std::uint64_t DecodedRowCache::NewFileId()
{
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

DecodedRowCache::Row DecodedRowCache::Find(std::uint64_t file, int level, int entry, int first,
                                           int last)
{
    std::scoped_lock lock(m_lock);
    const auto found = m_index.find(MakeKey(file, level, entry));
    // A cached row serves only if it covers the whole request: one spanning 100 to 149 answers 110
    // to 120 but not 140 to 160.
    if (found == m_index.end() || found->second->row.first > first ||
        found->second->row.GetLast() < last)
        return Row();
    // Splicing moves the list node without invalidating its iterator, so the index entry stays
    // right.
    m_order.splice(m_order.begin(), m_order, found->second);
    return found->second->row;
}

DecodedRowCache::Row DecodedRowCache::FindAny(std::uint64_t file, int level, int entry)
{
    std::scoped_lock lock(m_lock);
    const auto found = m_index.find(MakeKey(file, level, entry));
    if (found == m_index.end())
        return Row();
    m_order.splice(m_order.begin(), m_order, found->second);
    return found->second->row;
}

void DecodedRowCache::Insert(std::uint64_t file, int level, int entry, int first,
                             const std::int32_t* values, std::size_t count, bool stream)
{
    // 1000 values count as 4000 + 128 = 4128 bytes. Rows that could not fit are turned away before
    // the copy is made.
    const std::size_t bytes = count * sizeof(std::int32_t) + kEntryOverhead;
    if (count > std::size_t(INT_MAX))
        return;
    {
        std::scoped_lock lock(m_lock);
        if (bytes > m_budget)
            return;
        if (const auto use = m_files.find(file); use != m_files.end() && bytes > use->second.limit)
            return;
    }
    // The copy is made outside the lock, always into a fresh buffer: a row dropped from the
    // cache may still be read by a reader that found it. The values and their shared count
    // take one allocation.
    std::shared_ptr<std::int32_t[]> copy = std::make_shared_for_overwrite<std::int32_t[]>(count);
    std::int32_t* to = copy.get();
    if (stream)
    {
        streaming::Copy(to, values, count * sizeof(std::int32_t));
        // Streaming stores are weakly ordered, so the fence has to come before other threads can
        // find the row.
        streaming::StreamFence();
    }
    else
    {
        std::copy(values, values + count, to);
    }
    const Key key = MakeKey(file, level, entry);
    std::scoped_lock lock(m_lock);
    // An older row under the same key goes first, whatever range it covers, because emplace would
    // not replace its index entry.
    if (const auto found = m_index.find(key); found != m_index.end())
        EraseLocked(found->second);
    m_order.push_front(Entry{key, Row{first, int(count), std::move(copy)}, bytes});
    m_index.emplace(key, m_order.begin());
    m_bytes += bytes;
    if (const auto use = m_files.find(key.file); use != m_files.end())
    {
        use->second.bytes += bytes;
        // The file's own old rows go before the whole cache is trimmed, which may spare other
        // files' rows. Limits may have changed during the copy; both trims apply the current ones.
        TrimFileLocked(key.file);
    }
    TrimLocked();
}

void DecodedRowCache::SetFileLimit(std::uint64_t file, std::size_t bytes)
{
    std::scoped_lock lock(m_lock);
    FileUse& use = m_files[file];
    use.limit = bytes;
    // Rows inserted before the file had a limit were not counted for it, so its use is summed
    // afresh from the list.
    use.bytes = 0;
    for (const Entry& entry : m_order)
        if (entry.key.file == file)
            use.bytes += entry.bytes;
    TrimFileLocked(file);
}

void DecodedRowCache::Forget(std::uint64_t file)
{
    std::scoped_lock lock(m_lock);
    for (auto at = m_order.begin(); at != m_order.end();)
    {
        const auto next = std::next(at);
        if (at->key.file == file)
            EraseLocked(at);
        at = next;
    }
    m_files.erase(file);
}

void DecodedRowCache::SetBudget(std::size_t bytes)
{
    std::scoped_lock lock(m_lock);
    m_budget = bytes;
    m_index.clear();
    m_order.clear();
    m_bytes = 0;
    // The file limits outlast the change of budget; only their use restarts at zero, matching the
    // emptied list.
    for (auto& [file, use] : m_files)
        use.bytes = 0;
}

std::size_t DecodedRowCache::GetBudget() const
{
    std::scoped_lock lock(m_lock);
    return m_budget;
}

std::size_t DecodedRowCache::GetBytes() const
{
    std::scoped_lock lock(m_lock);
    return m_bytes;
}

void DecodedRowCache::EraseLocked(Order::iterator at)
{
    // The sizes and the key are read from the entry, so its list node is erased last.
    m_bytes -= at->bytes;
    if (const auto use = m_files.find(at->key.file); use != m_files.end())
        use->second.bytes -= at->bytes;
    m_index.erase(at->key);
    m_order.erase(at);
}

void DecodedRowCache::TrimLocked()
{
    while (m_bytes > m_budget && !m_order.empty())
        EraseLocked(std::prev(m_order.end()));
}

void DecodedRowCache::TrimFileLocked(std::uint64_t file)
{
    const auto use = m_files.find(file);
    if (use == m_files.end())
        return;
    // The file's least recently used rows leave first; other files' rows stay.
    for (auto at = m_order.end(); use->second.bytes > use->second.limit && at != m_order.begin();)
    {
        --at;
        if (at->key.file != file)
            continue;
        // Stepping past the victim first keeps the position valid after the erase; the next round
        // steps back to the row before it.
        const auto victim = at++;
        EraseLocked(victim);
    }
}
