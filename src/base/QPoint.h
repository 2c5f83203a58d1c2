#pragma once

#include <cstdint>

class QRect;

/// Integer point; also used as an offset or as a size (width, height).
class QPoint
{
public:
    constexpr QPoint() = default;
    constexpr QPoint(std::int32_t px, std::int32_t py) : x(px), y(py) {}

    constexpr bool operator==(const QPoint&) const = default;
    constexpr QPoint operator+(const QPoint& o) const { return QPoint(x + o.x, y + o.y); }
    constexpr QPoint operator-(const QPoint& o) const { return QPoint(x - o.x, y - o.y); }
    constexpr QPoint& operator+=(const QPoint& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr QPoint& operator-=(const QPoint& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }

    /// Moves the point to the nearest point of the rectangle (left and top tested first).
    void ClampTo(const QRect& rect);
    /// The offset that brings the point inside the rectangle.
    [[nodiscard]] QPoint OffsetInto(const QRect& rect) const;
    /// Component-wise minimum, in place.
    void Min(const QPoint& other);
    /// Component-wise maximum, in place.
    void Max(const QPoint& other);
    /// Whether the point lies within tolerance pixels of the rectangle's border.
    [[nodiscard]] bool IsNearBorderOf(const QRect& rect, int tolerance) const;

    std::int32_t x = 0;
    std::int32_t y = 0;
};

/// The point that marks a position not yet set.
inline constexpr QPoint kUnsetPoint(-32000, -32000);
