#pragma once

#include <climits>

/// Inclusive range (first, last); first > last is empty.
template <class T>
struct TRange
{
    T first{};
    T last{};

    constexpr TRange() = default;
    constexpr TRange(T f, T l) : first(f), last(l) {}

    [[nodiscard]] constexpr T GetCount() const { return last - first + 1; }
    [[nodiscard]] constexpr bool IsEmpty() const { return first > last; }
    constexpr bool operator==(const TRange&) const = default;

    /// The whole range (INT_MIN, INT_MAX): the default range argument of strings and arrays.
    static const TRange& All()
        requires(sizeof(T) == sizeof(int))
    {
        static const TRange all(INT_MIN, INT_MAX);
        return all;
    }
    /// The empty range (0, -1).
    static const TRange& Empty()
    {
        static const TRange empty(0, -1);
        return empty;
    }
};
