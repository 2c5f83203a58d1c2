#pragma once

#include <cstdint>

/// A colour value of the colour table: red, green, blue and a flag byte that, when not 0, marks
/// the colour transparent (text and pen-gap backgrounds of that colour are not painted).
struct QColor
{
    constexpr QColor() = default;
    constexpr QColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t f = 0)
        : red(r), green(g), blue(b), flags(f)
    {
    }

    constexpr bool operator==(const QColor&) const = default;
    [[nodiscard]] constexpr bool IsTransparent() const { return flags != 0; }
    /// The drawing calls' colour value: red in bits 0 to 7, green in 8 to 15, blue in 16 to 23,
    /// the rest 0; the flag byte is not carried.
    [[nodiscard]] constexpr std::uint32_t ToRGB() const
    {
        return std::uint32_t(red) | std::uint32_t(green) << 8 | std::uint32_t(blue) << 16;
    }

    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
};
