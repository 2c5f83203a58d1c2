#pragma once

#include <cstdint>

// Sums and differences of 32-bit pixels and coefficients taken modulo 2^32. The transforms of the
// MS image file are integer lifting steps, which invert exactly in this arithmetic, so every
// 32-bit row round-trips and values read from a damaged file never overflow.

[[nodiscard]] inline std::int32_t WrapAdd(std::int32_t a, std::int32_t b)
{
    return std::int32_t(std::uint32_t(a) + std::uint32_t(b));
}

[[nodiscard]] inline std::int32_t WrapSub(std::int32_t a, std::int32_t b)
{
    return std::int32_t(std::uint32_t(a) - std::uint32_t(b));
}

/// floor((a + b) / 2) without overflow: the mean that the reduced levels keep.
[[nodiscard]] inline std::int32_t FloorMean(std::int32_t a, std::int32_t b)
{
    return std::int32_t((std::int64_t(a) + b) >> 1);
}
