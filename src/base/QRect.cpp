/*
 * Does the arithmetic of rectangles whose right and bottom pixels belong to them, which is why
 * sizes add 1 and adjoining pieces start one pixel further on. The in-place methods hold the
 * calculations; the variants that return a rectangle copy one and call them. Crossed edges are a
 * legal empty state: Intersect and Inset may produce it, GetSize reports 0 for the crossed axis,
 * and Unite and Include test for it first.
 */
#include "base/QRect.h"

#include <algorithm>
#include <climits>

namespace
{
// right - left + 1 without overflow, 0 when negative.
std::int32_t Extent(std::int32_t first, std::int32_t last)
{
    // The 64-bit difference matters for far-apart edges: a span wider than INT_MAX is cut to
    // INT_MAX instead of wrapping to a negative size.
    const std::int64_t n = std::int64_t(last) - first + 1;
    return std::int32_t(std::clamp<std::int64_t>(n, 0, INT_MAX));
}

int Sign(float v)
{
    return (v > 0.0f) - (v < 0.0f);
}
} // namespace

void QRect::SetFromPoints(const QPoint& p1, const QPoint& p2)
{
    left = std::min(p1.x, p2.x);
    right = std::max(p1.x, p2.x);
    top = std::min(p1.y, p2.y);
    bottom = std::max(p1.y, p2.y);
}

QPoint QRect::GetSize() const
{
    return QPoint(Extent(left, right), Extent(top, bottom));
}

QPoint QRect::GetCenter() const
{
    const QPoint size = GetSize();
    // An even size has no middle pixel, so the one right of and below the middle is taken: (0, 0,
    // 9, 9) gives (5, 5).
    return QPoint(left + size.x / 2, top + size.y / 2);
}

void QRect::Translate(const QPoint& offset)
{
    left += offset.x;
    right += offset.x;
    top += offset.y;
    bottom += offset.y;
}

QRect QRect::Translated(const QRect& rect, const QPoint& offset)
{
    QRect moved = rect;
    moved.Translate(offset);
    return moved;
}

void QRect::MoveTo(const QPoint& topLeft)
{
    Translate(QPoint(topLeft.x - left, topLeft.y - top));
}

void QRect::Inset(int dx, int dy)
{
    // Edges may cross: (0, 0, 9, 9) inset by 5 becomes (5, 5, 4, 4), which is empty.
    left += dx;
    right -= dx;
    top += dy;
    bottom -= dy;
}

void QRect::Outset(const QRect& margins)
{
    left -= margins.left;
    top -= margins.top;
    right += margins.right;
    bottom += margins.bottom;
}

QRect& QRect::Intersect(const QRect& other)
{
    left = std::max(left, other.left);
    top = std::max(top, other.top);
    right = std::min(right, other.right);
    bottom = std::min(bottom, other.bottom);
    return *this;
}

QRect QRect::Intersected(const QRect& other) const
{
    return Intersected(*this, other);
}

QRect QRect::Intersected(const QRect& a, const QRect& b)
{
    QRect result = a;
    result.Intersect(b);
    return result;
}

QRect& QRect::Unite(const QRect& other)
{
    // Taking minima and maxima with an empty rectangle would stretch the result towards its
    // meaningless edges, such as the (0, 0) corner of kEmptyRect.
    if (other.IsEmpty())
        return *this;
    if (IsEmpty())
    {
        *this = other;
        return *this;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
    return *this;
}

QRect QRect::United(const QRect& a, const QRect& b)
{
    QRect result = a;
    result.Unite(b);
    return result;
}

void QRect::Include(const QPoint& p)
{
    if (IsEmpty())
    {
        *this = QRect(p.x, p.y, p.x, p.y);
        return;
    }
    if (p.x < left)
        left = p.x;
    else if (p.x > right)
        right = p.x;
    if (p.y < top)
        top = p.y;
    else if (p.y > bottom)
        bottom = p.y;
}

QPoint QRect::OffsetInto(const QRect& other) const
{
    QPoint offset;
    if (left < other.left)
        offset.x = other.left - left;
    else if (right > other.right)
        offset.x = other.right - right;
    if (top < other.top)
        offset.y = other.top - top;
    else if (bottom > other.bottom)
        offset.y = other.bottom - bottom;
    return offset;
}

void QRect::MoveInto(const QRect& other)
{
    Translate(OffsetInto(other));
}

void QRect::Subtract(const QRect& other, std::array<QRect, 4>& out, int& count) const
{
    count = 0;
    // The rows left for the side pieces; each band cut off below narrows them, so no pixel is
    // given out twice. (0, 0, 9, 9) minus (3, 3, 6, 6) gives (0, 0, 9, 2), (0, 7, 9, 9), (0, 3, 2,
    // 6) and (7, 3, 9, 6).
    std::int32_t middleTop = top;
    std::int32_t middleBottom = bottom;
    if (top < other.top)
    {
        out[count++] = QRect(left, top, right, std::min(bottom, other.top - 1));
        middleTop = other.top;
    }
    if (other.bottom < bottom)
    {
        out[count++] = QRect(left, std::max(top, other.bottom + 1), right, bottom);
        middleBottom = other.bottom;
    }
    // No rows remain when the other lies wholly above or below; the one band already covers this
    // whole rectangle.
    if (middleBottom < middleTop)
        return;
    if (left < other.left)
        out[count++] = QRect(left, middleTop, std::min(right, other.left - 1), middleBottom);
    if (other.right < right)
        out[count++] = QRect(std::max(left, other.right + 1), middleTop, right, middleBottom);
}

bool QRect::SegmentIntersects(const QPoint& p1, const QPoint& p2) const
{
    // Rejects segments lying beyond one edge, so that testing the endless line against the corners
    // is enough afterwards.
    if ((p1.x < left && p2.x < left) || (p1.x > right && p2.x > right))
        return false;
    if ((p1.y < top && p2.y < top) || (p1.y > bottom && p2.y > bottom))
        return false;
    // A vertical segment has no slope; settling it here keeps the division below from dividing by
    // zero.
    if (p1.x == p2.x)
        return left <= p1.x && p1.x <= right;
    const float m = float(p2.y - p1.y) / float(p2.x - p1.x);
    const float c = float(p1.y) - float(p1.x) * m;
    const auto side = [&](std::int32_t x, std::int32_t y)
    {
        const float onLine = c + m * float(x);
        return Sign(onLine - float(y));
    };
    // A corner exactly on the line adds 0, so merely touching one counts as a hit.
    const int sum = side(left, top) + side(right, top) + side(left, bottom) + side(right, bottom);
    // Only all four corners strictly on one side keep the line off the rectangle.
    return sum != 4 && sum != -4;
}
