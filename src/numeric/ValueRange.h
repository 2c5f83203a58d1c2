#pragma once

#include "base/TRange.h"

#include <climits>
#include <cstdint>
#include <type_traits>

/// (minimum, maximum) of an element type's values, as ints.
template <class T>
constexpr TRange<int> ValueRange()
    requires std::is_same_v<T, int> || std::is_same_v<T, std::uint16_t>
{
    if constexpr (std::is_same_v<T, int>)
        return TRange<int>(INT_MIN, INT_MAX);
    else
        return TRange<int>(0, 65535);
}
