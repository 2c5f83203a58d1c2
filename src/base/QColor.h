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

    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t flags = 0;
};
