/*
 * Chooses which rectangle of which pane the 3D view shows. In Region mode a visible pane
 * contributes its own selection box. In Peaks mode the bounds of the selected peaks are united in
 * the reference's coordinates, widened, and carried back into each visible pane, so that the runs
 * show matching areas.
 */
#include "view3d/Gel3DRegions.h"

#include <algorithm>

namespace
{
/// A coordinate without image.
constexpr int kNoCoordinate = -32000;

/// rect carried through map by its two corners; a coordinate that does not map takes the
/// fallback's.
template <class Map> QRect Carry(const QRect& rect, const QRect& fallback, Map map)
{
    // The fallback works per coordinate: a corner can keep its mapped x and still take its y from
    // the fallback.
    QPoint a = map(QPoint(rect.left, rect.top));
    QPoint b = map(QPoint(rect.right, rect.bottom));
    if (a.x == kNoCoordinate)
        a.x = fallback.left;
    if (a.y == kNoCoordinate)
        a.y = fallback.top;
    if (b.x == kNoCoordinate)
        b.x = fallback.right;
    if (b.y == kNoCoordinate)
        b.y = fallback.bottom;
    QRect out;
    out.SetFromPoints(a, b);
    return out;
}

bool HasNoCoordinate(const QRect& rect)
{
    return rect.left == kNoCoordinate || rect.top == kNoCoordinate || rect.right == kNoCoordinate ||
           rect.bottom == kNoCoordinate;
}
} // namespace

bool CollectGel3DRegions(Gel3DRegionSource& source, bool regionMode, std::vector<Gel3DRegion>& out)
{
    out.clear();
    const int count = source.GetPaneCount();
    // Checked for the whole sheet before anything else, so a false result leaves out empty and no
    // pane listened to.
    for (int i = count - 1; i >= 0; --i)
        if (source.IsFramePending(i))
            return false;
    if (regionMode)
    {
        for (int i = 0; i < count; ++i)
        {
            // Comes before the tests, so a pane that is hidden or has no box yet still reports a
            // later change.
            source.ListenToRegion(i);
            QRect box;
            if (source.GetSelectionBox(i, box) && !source.IsHidden(i))
                out.push_back({i, box});
        }
        return true;
    }
    const int reference = source.GetReferenceIndex();
    const QRect referenceImage = source.GetReferenceImageRect();
    // Inclusive rectangles are empty when right lies below left; (0, 0, 0, 0) would already hold
    // one pixel.
    QRect area(0, 0, -1, -1);
    int widest = 0;
    int highest = 0;
    std::vector<QRect> bounds;
    for (int i = 0; i < count; ++i)
    {
        if (source.IsHidden(i))
            continue;
        bounds.clear();
        source.GetSelectedPeakBounds(i, bounds);
        if (bounds.empty())
            continue;
        QRect united(0, 0, -1, -1);
        for (const QRect& peak : bounds)
        {
            (void)united.Unite(peak);
            widest = std::max(widest, peak.right - peak.left + 1);
            highest = std::max(highest, peak.bottom - peak.top + 1);
        }
        if (i != reference)
            united = Carry(united, referenceImage,
                           [&](const QPoint& p) { return source.MapToReference(i, p); });
        (void)area.Unite(united);
    }
    // No selected peaks is a valid result: true with nothing to show.
    if (area.IsEmpty())
        return true;
    // The margin on each side is the largest peak size plus 10: widest 12 and highest 8 add 22 and
    // 18 pixels.
    area.Inset(-(widest + 10), -(highest + 10));
    for (int i = 0; i < count; ++i)
    {
        if (source.IsHidden(i))
            continue;
        QRect rect = area;
        if (i != reference)
            rect = Carry(area, referenceImage,
                         [&](const QPoint& p) { return source.MapFromReference(i, p); });
        // The view rectangle only decides whether the pane takes part; the stored one stays in
        // image coordinates.
        if (!HasNoCoordinate(source.GelToPaneRect(i, rect)))
            out.push_back({i, rect});
    }
    return true;
}
