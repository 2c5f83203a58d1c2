#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

/// The decoded rows of the open MS image files, kept so that a repaint or a pan reads no row
/// twice: one process-wide cache of at most a byte budget, the rows used least recently leaving
/// first. A row is kept at one horizontal resolution over a span of its columns. Safe to use
/// from several threads at once.
class DecodedRowCache
{
public:
    /// What the cache holds of one row: values[i] is column first + i. The values stay while
    /// the row is held, even once the cache has dropped it; null values: no row.
    struct Row
    {
        int first = 0;
        int count = 0;
        std::shared_ptr<const std::int32_t[]> values;
        [[nodiscard]] int GetLast() const { return first + count - 1; }
    };

    /// Budget of a new cache: 128 MB.
    static constexpr std::size_t kDefaultBudget = std::size_t(128) << 20;

    /// The process's cache.
    static DecodedRowCache& Get();

    /// A new identifier for a file opened for reading, never given before.
    [[nodiscard]] static std::uint64_t NewFileId();

    /// Row entry of the file at resolution level when it holds columns first .. last; else
    /// no row.
    [[nodiscard]] Row Find(std::uint64_t file, int level, int entry, int first, int last);
    /// Row entry of the file at resolution level over whatever columns it holds; else no row.
    [[nodiscard]] Row FindAny(std::uint64_t file, int level, int entry);
    /// Keeps values (column first on) as row entry of the file at resolution level, replacing
    /// what was kept of it. With stream, the copy goes around the processor's cache: for the
    /// rows of a read too large for the cache to hold them until they are read again.
    void Insert(std::uint64_t file, int level, int entry, int first, const std::int32_t* values,
                std::size_t count, bool stream = false);
    /// Caps what the cache keeps of the file at bytes (its rows used least recently leave
    /// first); without a cap, a file may take the whole budget.
    void SetFileLimit(std::uint64_t file, std::size_t bytes);
    /// Drops every row of the file, and its cap.
    void Forget(std::uint64_t file);
    /// Drops every row; a budget of 0 keeps nothing.
    void SetBudget(std::size_t bytes);
    [[nodiscard]] std::size_t GetBudget() const;
    [[nodiscard]] std::size_t GetBytes() const;

private:
    struct Key
    {
        std::uint64_t file = 0;
        std::uint64_t levelAndEntry = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash
    {
        std::size_t operator()(const Key& key) const
        {
            return std::size_t(key.file * 0x9E3779B97F4A7C15ull ^ key.levelAndEntry);
        }
    };
    struct Entry
    {
        Key key;
        Row row;
        std::size_t bytes = 0;
    };
    using Order = std::list<Entry>; // most recently used first

    static Key MakeKey(std::uint64_t file, int level, int entry)
    {
        return Key{file, std::uint64_t(std::uint32_t(level)) << 32 | std::uint32_t(entry)};
    }
    void EraseLocked(Order::iterator at);
    void TrimLocked();
    void TrimFileLocked(std::uint64_t file);

    struct FileUse
    {
        std::size_t limit = 0;
        std::size_t bytes = 0;
    };

    mutable std::mutex m_lock;
    std::size_t m_budget = kDefaultBudget;
    std::size_t m_bytes = 0;
    Order m_order;
    std::unordered_map<Key, Order::iterator, KeyHash> m_index;
    std::unordered_map<std::uint64_t, FileUse> m_files; // the files with a cap
};
