/*
 * Fits points to rectangles with inclusive edges and combines points, treating x and y
 * independently.
 */
#include "base/QPoint.h"

#include "base/QRect.h"

#include <algorithm>

void QPoint::ClampTo(const QRect& rect)
{
    if (x < rect.left)
        x = rect.left;
    else if (x > rect.right)
        x = rect.right;
    if (y < rect.top)
        y = rect.top;
    else if (y > rect.bottom)
        y = rect.bottom;
}

QPoint QPoint::OffsetInto(const QRect& rect) const
{
    // An axis already inside keeps 0; x = 12 against right = 9 gives -3, so adding the result
    // lands on the edge.
    QPoint offset;
    if (x < rect.left)
        offset.x = rect.left - x;
    else if (x > rect.right)
        offset.x = rect.right - x;
    if (y < rect.top)
        offset.y = rect.top - y;
    else if (y > rect.bottom)
        offset.y = rect.bottom - y;
    return offset;
}

void QPoint::Min(const QPoint& other)
{
    x = std::min(x, other.x);
    y = std::min(y, other.y);
}

void QPoint::Max(const QPoint& other)
{
    x = std::max(x, other.x);
    y = std::max(y, other.y);
}

bool QPoint::IsNearBorderOf(const QRect& rect, int tolerance) const
{
    QRect outer = rect;
    // A negative inset enlarges: with tolerance 2, (0, 0, 9, 9) gives outer (-2, -2, 11, 11) and
    // inner (2, 2, 7, 7); points in the first but not the second are near.
    outer.Inset(-tolerance, -tolerance);
    if (!outer.Contains(*this))
        return false;
    QRect inner = rect;
    inner.Inset(tolerance, tolerance);
    // A rectangle thinner than twice the tolerance is all border.
    return inner.IsEmpty() || !inner.Contains(*this);
}
