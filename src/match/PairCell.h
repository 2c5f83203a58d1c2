#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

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
