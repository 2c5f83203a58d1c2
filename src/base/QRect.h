#pragma once

#include "base/QPoint.h"

#include <array>
#include <cstdint>

/// Integer rectangle whose right and bottom edges are inclusive: (0, 0, 9, 9) is 10 x 10 pixels.
/// It is empty when right < left or bottom < top; no operation normalises it unless it says so.
class QRect
{
public:
    constexpr QRect() = default;
    constexpr QRect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b)
        : left(l), top(t), right(r), bottom(b)
    {
    }

    constexpr bool operator==(const QRect&) const = default;

    [[nodiscard]] constexpr bool IsEmpty() const { return right < left || bottom < top; }
    [[nodiscard]] constexpr bool Contains(const QPoint& p) const
    {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }

    /// The normalised rectangle spanned by two corners; never empty.
    void SetFromPoints(const QPoint& p1, const QPoint& p2);
    /// (width, height), each right - left + 1 (bottom - top + 1) and 0 when negative.
    [[nodiscard]] QPoint GetSize() const;
    [[nodiscard]] QPoint GetCenter() const;

    void Translate(const QPoint& offset);
    [[nodiscard]] static QRect Translated(const QRect& rect, const QPoint& offset);
    /// Moves the top-left corner to the point, keeping the size.
    void MoveTo(const QPoint& topLeft);
    /// Shrinks by dx on the left and right and by dy on the top and bottom; negative enlarges.
    void Inset(int dx, int dy);
    /// Grows each side by its own margin (margins.left on the left, ...).
    void Outset(const QRect& margins);

    /// In place; the result may be empty and is not normalised.
    QRect& Intersect(const QRect& other);
    [[nodiscard]] QRect Intersected(const QRect& other) const;
    [[nodiscard]] static QRect Intersected(const QRect& a, const QRect& b);
    /// In place; an empty rectangle on either side does not count.
    QRect& Unite(const QRect& other);
    [[nodiscard]] static QRect United(const QRect& a, const QRect& b);
    /// Extends the rectangle to contain the point; an empty one becomes that single pixel.
    void Include(const QPoint& p);

    /// The offset that moves this rectangle inside the other; the left (top) side wins when
    /// this one is wider (higher).
    [[nodiscard]] QPoint OffsetInto(const QRect& other) const;
    void MoveInto(const QRect& other);
    /// The parts of this rectangle outside the other, as up to four disjoint rectangles:
    /// top band, bottom band, left piece, right piece (those that exist, in that order).
    void Subtract(const QRect& other, std::array<QRect, 4>& out, int& count) const;
    /// Whether the segment from p1 to p2 touches the rectangle.
    [[nodiscard]] bool SegmentIntersects(const QPoint& p1, const QPoint& p2) const;

    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

/// Bounds that hold every coordinate in use: what a view without a parent may draw in.
inline constexpr QRect kMaximalRect(-32000, -32000, 32000, 32000);
/// The rectangle of nothing.
inline constexpr QRect kEmptyRect(0, 0, -1, -1);
