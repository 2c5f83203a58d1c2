/*
 * Places the origin, marker and distance labels on one band, trying to keep them apart and inside
 * the plot. Span describes a box along and across the data axis, so both orientations share the
 * same arithmetic and ToRect swaps the axes only at the end. Place centres and clamps the origin
 * and marker, puts the distance between them, then pushes aside first the origin and after it the
 * marker. The order matters, because a clamp of the origin also moves the distance box that the
 * marker is then tested against.
 */
#include "plots1d/PositionLabelLayout.h"

#include <algorithm>

namespace
{
/// A box along the data axis (start, end) and across it (low, high).
struct Span
{
    // Both ends are inclusive, so the default 0 to -1 has length 0 and stands for a missing label.
    int start = 0;
    int end = -1;
    int low = 0;
    int high = -1;

    [[nodiscard]] bool Exists() const { return end >= start; }
    [[nodiscard]] bool Overlaps(const Span& other) const
    {
        // Only the data axis counts, since the labels share one line. 10..20 overlaps 20..30 but
        // not 21..30.
        return Exists() && other.Exists() && start <= other.end && other.start <= end;
    }
    void Shift(int offset)
    {
        start += offset;
        end += offset;
    }
};

/// A box of length along centred on centre, across [low, high].
Span Centred(int centre, int length, int low, int high)
{
    if (length <= 0)
        return Span{};
    // Length 5 at 100 gives 98..102; length 4 gives 98..101, the odd pixel falling before the
    // centre.
    const int start = centre - length / 2;
    return Span{start, start + length - 1, low, high};
}

/// The offset along that keeps the box inside [first, last] (the start wins for a longer box).
int ClampOffset(const Span& box, int first, int last)
{
    if (!box.Exists())
        return 0;
    // In 0..99, a box 90..109 moves by -10 to 80..99, while 10..129 moves only by -10 to 0..119,
    // as the larger offset keeps its start inside.
    if (box.end > last)
        return std::max(first - box.start, last - box.end);
    if (box.start < first)
        return first - box.start;
    return 0;
}

QRect ToRect(const Span& box, bool horizontal)
{
    if (!box.Exists())
        return kEmptyRect;
    return horizontal ? QRect(box.start, box.low, box.end, box.high)
                      : QRect(box.low, box.start, box.high, box.end);
}
} // namespace

void PositionLabelLayout::Place(bool horizontal, const QRect& local, int a, int b,
                                const QPoint& originSize, const QPoint& markerSize,
                                const QPoint& distanceSize)
{
    const int first = horizontal ? local.left : local.top;
    const int last = horizontal ? local.right : local.bottom;
    const int line = horizontal ? local.top + kHorizontalLine : local.right - kVerticalLine;
    // Across the band: written labels stand on the line, turned ones start on it.
    const auto across = [&](const QPoint& size, int& low, int& high)
    {
        low = horizontal ? line - size.y + 1 : line;
        high = horizontal ? line : line + size.y - 1;
    };
    int low = 0;
    int high = 0;
    across(originSize, low, high);
    Span o = Centred(a, originSize.x, low, high);
    o.Shift(ClampOffset(o, first, last));
    across(markerSize, low, high);
    Span m = Centred(b, markerSize.x, low, high);
    m.Shift(ClampOffset(m, first, last));
    origin = ToRect(o, horizontal);
    marker = ToRect(m, horizontal);
    distance = kEmptyRect;
    if (distanceSize.x <= 0 || !o.Exists() || !m.Exists())
    {
        area = o.Exists() ? origin : marker;
        return;
    }
    across(distanceSize, low, high);
    // Taken from the clamped boxes, not from a and b: boxes 0..39 and 100..139 have centres 19 and
    // 119, which gives 69.
    const int middle = ((o.start + o.end) / 2 + (m.start + m.end) / 2) / 2;
    Span d = Centred(middle, distanceSize.x, low, high);
    d.Shift(ClampOffset(d, first, last));
    // g is the distance box with its margins, used for testing and pushing; d is what gets
    // returned. Both must shift together.
    Span g = d;
    g.start -= kDistanceMargin;
    g.end += kDistanceMargin;

    bool originMoved = false;
    int originClamp = 0;
    // With a = 100, b = 110, widths 40, 40 and 30 and ample room, d is 89..118 and g 84..123; the
    // origin moves to 44..83 and the marker to 123..162.
    if (g.Overlaps(o) || o.Overlaps(m))
    {
        const int length = o.end - o.start + 1;
        o.start = a < b ? g.start - length : g.end;
        o.end = o.start + length - 1;
        originClamp = ClampOffset(o, first, last);
        o.Shift(originClamp);
        // The distance box follows the origin's clamp, or the origin would slide back over it.
        d.Shift(originClamp);
        g.Shift(originClamp);
        originMoved = true;
    }
    // The marker is tested against the origin too. With a = 10 and b = 20 in a band from 0 and the
    // same widths, the origin ends at 0..39 and g at 40..79; the marker at 0..39 misses g but
    // covers the origin, so it goes to 79..118.
    if (g.Overlaps(m) || m.Overlaps(o))
    {
        const int length = m.end - m.start + 1;
        m.start = b < a ? g.start - length : g.end;
        m.end = m.start + length - 1;
        int offset = ClampOffset(m, first, last);
        // Only a written label's clamp shares the way with the origin's.
        if (originMoved && originClamp != 0 && horizontal)
        {
            // The excess is split between both ends: an offset of -20 moves all three by -10,
            // leaving 10 pixels outside at each end.
            offset /= 2;
            o.Shift(offset);
        }
        m.Shift(offset);
        d.Shift(offset);
        g.Shift(offset);
    }
    origin = ToRect(o, horizontal);
    marker = ToRect(m, horizontal);
    distance = ToRect(d, horizontal);
    // All three boxes exist here, so no empty rectangle distorts the union; the margins of g are
    // not counted.
    area = QRect(std::min({origin.left, marker.left, distance.left}),
                 std::min({origin.top, marker.top, distance.top}),
                 std::max({origin.right, marker.right, distance.right}),
                 std::max({origin.bottom, marker.bottom, distance.bottom}));
}
