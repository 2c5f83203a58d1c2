#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <vector>

/// The entries of one cell of a pair table: a vector of int32 that keeps up to two entries in
/// place (most cells hold none or one), so that a table's cells need no allocation each and sit
/// with their row.
class PairCell
{
public:
    using value_type = std::int32_t;
    using iterator = std::int32_t*;
    using const_iterator = const std::int32_t*;

    PairCell() = default;
    PairCell(std::initializer_list<std::int32_t> entries)
    {
        Assign(entries.begin(), std::uint32_t(entries.size()));
    }
    PairCell(const PairCell& other) { Assign(other.data(), other.m_size); }
    PairCell(PairCell&& other) noexcept { Take(other); }
    PairCell& operator=(const PairCell& other)
    {
        if (this != &other)
        {
            clear();
            Assign(other.data(), other.m_size);
        }
        return *this;
    }
    PairCell& operator=(PairCell&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            Take(other);
        }
        return *this;
    }
    ~PairCell() { Release(); }

    [[nodiscard]] std::size_t size() const { return m_size; }
    [[nodiscard]] bool empty() const { return m_size == 0; }
    [[nodiscard]] std::int32_t* data() { return IsInPlace() ? m_place : m_heap; }
    [[nodiscard]] const std::int32_t* data() const { return IsInPlace() ? m_place : m_heap; }
    [[nodiscard]] iterator begin() { return data(); }
    [[nodiscard]] iterator end() { return data() + m_size; }
    [[nodiscard]] const_iterator begin() const { return data(); }
    [[nodiscard]] const_iterator end() const { return data() + m_size; }
    std::int32_t& operator[](std::size_t i) { return data()[i]; }
    std::int32_t operator[](std::size_t i) const { return data()[i]; }
    friend bool operator==(const PairCell& a, const PairCell& b)
    {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

    void push_back(std::int32_t value)
    {
        if (m_size == Capacity())
            Grow(m_size * 2);
        data()[m_size++] = value;
    }
    void clear() { m_size = 0; }
    /// Shrinks to count entries, or grows with zeros.
    void resize(std::size_t count)
    {
        if (count > Capacity())
            Grow(std::uint32_t(count));
        if (count > m_size)
            std::fill(data() + m_size, data() + count, 0);
        m_size = std::uint32_t(count);
    }
    /// Drops every entry equal to value; how many went.
    std::size_t Erase(std::int32_t value)
    {
        return EraseIf([value](std::int32_t v) { return v == value; });
    }
    template <typename Pred>
    std::size_t EraseIf(Pred pred)
    {
        std::int32_t* kept = std::remove_if(begin(), end(), pred);
        const std::size_t erased = std::size_t(end() - kept);
        m_size -= std::uint32_t(erased);
        return erased;
    }

private:
    static constexpr std::uint32_t kInPlace = 2;

    [[nodiscard]] bool IsInPlace() const { return m_capacity == 0; }
    [[nodiscard]] std::uint32_t Capacity() const { return IsInPlace() ? kInPlace : m_capacity; }

    void Grow(std::uint32_t wanted)
    {
        const std::uint32_t capacity = std::max(wanted, kInPlace * 2);
        auto* entries = new std::int32_t[capacity];
        if (m_size > 0)
            std::memcpy(entries, data(), m_size * sizeof(std::int32_t));
        Release();
        m_heap = entries;
        m_capacity = capacity;
    }
    void Assign(const std::int32_t* entries, std::uint32_t count)
    {
        if (count > Capacity())
            Grow(count);
        if (count > 0)
            std::memcpy(data(), entries, count * sizeof(std::int32_t));
        m_size = count;
    }
    void Take(PairCell& other)
    {
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        if (other.IsInPlace())
            std::memcpy(m_place, other.m_place, sizeof(m_place));
        else
            m_heap = other.m_heap;
        other.m_size = 0;
        other.m_capacity = 0;
    }
    /// Frees the heap entries; the cell is in place afterwards, its size left.
    void Release()
    {
        if (!IsInPlace())
            delete[] m_heap;
        m_capacity = 0;
    }

    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = 0; // 0: the entries are in place
    union
    {
        std::int32_t m_place[kInPlace] = {0, 0};
        std::int32_t* m_heap;
    };
};

/// The cells of one pair-table row: reads as a vector of size() cells, but keeps only the cells
/// written to, by rising column (most rows fill few of many columns). Writing through operator[]
/// keeps the cell; a reference to a kept cell lasts until another cell of the row is added or
/// the columns change.
class PairCells
{
public:
    /// One kept cell.
    struct Entry
    {
        std::int32_t column;
        PairCell cell;
    };

    /// Reads every column's cell in order, the empty ones too.
    class const_iterator
    {
    public:
        using value_type = PairCell;
        using reference = const PairCell&;
        using pointer = const PairCell*;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::forward_iterator_tag;

        const_iterator() = default;
        const_iterator(const PairCells* cells, std::size_t kept, std::size_t column)
            : m_cells(cells), m_kept(kept), m_column(column)
        {
        }
        reference operator*() const { return AtKept() ? m_cells->m_entries[m_kept].cell : EmptyCell(); }
        pointer operator->() const { return &**this; }
        const_iterator& operator++()
        {
            if (AtKept())
                ++m_kept;
            ++m_column;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b)
        {
            return a.m_column == b.m_column;
        }

    private:
        [[nodiscard]] bool AtKept() const
        {
            return m_kept < m_cells->m_entries.size() &&
                   std::size_t(m_cells->m_entries[m_kept].column) == m_column;
        }

        const PairCells* m_cells = nullptr;
        std::size_t m_kept = 0; // the first kept cell not passed
        std::size_t m_column = 0;
    };
    using iterator = const_iterator;
    using value_type = PairCell;
    using size_type = std::size_t;

    PairCells() = default;
    explicit PairCells(std::size_t count) : m_count(count) {}

    [[nodiscard]] std::size_t size() const { return m_count; }
    [[nodiscard]] bool empty() const { return m_count == 0; }

    /// The cell of column c (an empty one when none is kept).
    const PairCell& operator[](std::size_t c) const
    {
        const PairCell* cell = Find(c);
        return cell != nullptr ? *cell : EmptyCell();
    }
    /// The cell of column c, kept from now on.
    PairCell& operator[](std::size_t c) { return Keep(c); }
    [[nodiscard]] const PairCell& front() const { return (*this)[0]; }
    PairCell& front() { return Keep(0); }

    /// The kept cell of column c; null when none is kept.
    [[nodiscard]] const PairCell* Find(std::size_t c) const
    {
        const Entry* entry = FindEntry(c);
        return entry != nullptr ? &entry->cell : nullptr;
    }
    [[nodiscard]] PairCell* Find(std::size_t c)
    {
        const Entry* entry = FindEntry(c);
        return entry != nullptr ? &const_cast<Entry*>(entry)->cell : nullptr;
    }
    /// The kept cells by rising column; some may be empty.
    [[nodiscard]] std::span<const Entry> Entries() const { return {m_entries.data(), m_entries.size()}; }
    [[nodiscard]] std::span<Entry> Entries() { return {m_entries.data(), m_entries.size()}; }

    [[nodiscard]] const_iterator begin() const { return {this, 0, 0}; }
    [[nodiscard]] const_iterator end() const { return {this, m_entries.size(), m_count}; }

    /// count columns: the cells of columns beyond go, new columns are empty.
    void resize(std::size_t count)
    {
        while (!m_entries.empty() && std::size_t(m_entries.back().column) >= count)
            m_entries.pop_back();
        m_count = count;
    }
    /// Drops column c; the columns after it move down one.
    void EraseColumn(std::size_t c)
    {
        if (c >= m_count)
            return;
        auto it = std::lower_bound(m_entries.begin(), m_entries.end(), c, ColumnBefore);
        if (it != m_entries.end() && std::size_t(it->column) == c)
            it = m_entries.erase(it);
        for (; it != m_entries.end(); ++it)
            --it->column;
        --m_count;
    }
    /// Room for count kept cells.
    void Reserve(std::size_t count) { m_entries.reserve(count); }
    /// Every cell empty; the columns stay.
    void ClearCells() { m_entries.clear(); }
    /// As many columns as cells, holding them.
    void assign(std::initializer_list<PairCell> cells)
    {
        m_entries.clear();
        m_count = cells.size();
        std::int32_t c = 0;
        for (const PairCell& cell : cells)
        {
            if (!cell.empty())
                m_entries.push_back({c, cell});
            ++c;
        }
    }
    /// The same columns holding the same entries in the same order.
    friend bool operator==(const PairCells& a, const PairCells& b)
    {
        if (a.m_count != b.m_count)
            return false;
        auto i = a.m_entries.begin();
        auto j = b.m_entries.begin();
        while (true)
        {
            while (i != a.m_entries.end() && i->cell.empty())
                ++i;
            while (j != b.m_entries.end() && j->cell.empty())
                ++j;
            if (i == a.m_entries.end() || j == b.m_entries.end())
                return i == a.m_entries.end() && j == b.m_entries.end();
            if (i->column != j->column || !(i->cell == j->cell))
                return false;
            ++i;
            ++j;
        }
    }

private:
    static bool ColumnBefore(const Entry& entry, std::size_t c)
    {
        return std::size_t(entry.column) < c;
    }
    static const PairCell& EmptyCell()
    {
        static const PairCell empty;
        return empty;
    }
    [[nodiscard]] const Entry* FindEntry(std::size_t c) const
    {
        if (m_entries.empty())
            return nullptr;
        // Cells are mostly written and read by rising column: the last one first.
        const Entry& last = m_entries.back();
        if (std::size_t(last.column) <= c)
            return std::size_t(last.column) == c ? &last : nullptr;
        const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), c, ColumnBefore);
        return std::size_t(it->column) == c ? &*it : nullptr;
    }
    PairCell& Keep(std::size_t c)
    {
        if (m_entries.empty() || std::size_t(m_entries.back().column) < c)
        {
            m_entries.push_back({std::int32_t(c), {}});
            return m_entries.back().cell;
        }
        const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), c, ColumnBefore);
        if (std::size_t(it->column) == c)
            return it->cell;
        return m_entries.insert(it, {std::int32_t(c), {}})->cell;
    }

    std::vector<Entry> m_entries; // by rising column
    std::size_t m_count = 0;
};
