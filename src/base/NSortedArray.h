#pragma once

#include "base/NDynamicArray.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

/// The ascending order of an element type: Compare gives a negative number, 0 or a positive one.
/// Specialised once per element type kept in an NSortedArray.
template <class T>
struct TSortOrder;

template <>
struct TSortOrder<int>
{
    static int Compare(const int& a, const int& b) { return a < b ? -1 : (a > b ? 1 : 0); }
};

/// A fresh value of the process-wide change counter; never 0, always larger than the last.
inline std::uint64_t NextSortGeneration()
{
    static std::atomic<std::uint64_t> s_generation{0};
    return s_generation.fetch_add(1, std::memory_order_relaxed) + 1;
}

/// Array that is sorted on demand: it remembers whether it changed since its last sort.
/// Sortedness is kept as generations of one counter, not clock readings, so a clock that steps
/// back cannot make a changed array look sorted.
template <class T, class Order = TSortOrder<T>>
class NSortedArray : public NDynamicArray<T>
{
    static_assert(std::is_trivially_copyable_v<T>, "elements are sorted as raw bytes");

public:
    explicit NSortedArray(int initialCapacity = 0) : NDynamicArray<T>(initialCapacity)
    {
        Sort();
    }

    /// True when nothing changed since the last sort.
    [[nodiscard]] bool IsSorted() const { return m_changeGeneration < m_sortGeneration; }

    /// Sorts ascending unless already sorted; the order of equal elements is not kept.
    void Sort()
    {
        if (IsSorted())
            return;
        m_sortGeneration = NextSortGeneration();
        if (this->m_count > 0)
            std::qsort(this->m_items, std::size_t(this->m_count), sizeof(T), &CompareItems);
    }

    /// Appends; an element below the last one marks the array changed. False when it cannot grow.
    bool Add(const T& element)
    {
        if (this->m_count > 0 && Order::Compare(element, this->GetLast()) < 0)
            MarkChanged();
        return NDynamicArray<T>::Add(element);
    }

    /// For owners that changed elements in any other way than Add.
    void MarkChanged() { m_changeGeneration = NextSortGeneration(); }

private:
    static int CompareItems(const void* a, const void* b)
    {
        return Order::Compare(*static_cast<const T*>(a), *static_cast<const T*>(b));
    }

    std::uint64_t m_changeGeneration = NextSortGeneration();
    std::uint64_t m_sortGeneration = 0; // 0: never sorted
};
