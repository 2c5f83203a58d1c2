/*
 * Marks plot points on the image panes of their MS-Run and takes the marks away again.
 * ShowOnImages walks the points and hands each to DrawOnPane, which converts axis values to image
 * pixels, clamps them to the visible part, and converts them to pane coordinates. The same
 * geometry serves both directions: showing draws the marks, hiding repaints the rectangle they
 * cover. The points must therefore stay in the container until they are hidden, which also empties
 * it.
 */
#include "plots1d/DrawingPointInfoContainer.h"

#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "view/GlobalColorTable.h"
#include "view/QDrawContext.h"

#include <algorithm>

namespace
{
constexpr int kFrameColor = 1;
constexpr int kLabelBackground = 44;
constexpr int kArrowLength = 14;
constexpr int kBarb = 4;

// The corners may come in either order; the result has left <= right and top <= bottom.
QRect Span(const QPoint& a, const QPoint& b)
{
    return QRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

// An empty rectangle is skipped, otherwise its coordinates would stretch the result towards a
// place where nothing is drawn.
QRect Union(const QRect& a, const QRect& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return QRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
}

// Only compares addresses and never reads through run, so it can be asked about an MS-Run that has
// since been closed.
bool IsOpen(const Gel* run)
{
    for (const Gel* open : GetOpenGels())
        if (open == run)
            return true;
    return false;
}
} // namespace

void DrawingPointInfoContainer::ShowOnImages(bool show)
{
    for (int i = GetCount() - 1; i >= 0; --i)
    {
        const DrawingPointInfo& info = Get(i);
        if (!IsOpen(info.run))
            continue;
        for (GelPane* pane : info.run->GetPanes())
            if (pane != nullptr && pane->IsVisible())
                (void)DrawOnPane(*pane, info, show);
    }
    // Emptied only after the loop, because repainting needs each point's geometry to find what it
    // covered.
    if (!show)
        Clear();
}

QRect DrawingPointInfoContainer::DrawOnPane(GelPane& pane, const DrawingPointInfo& info, bool show)
{
    const Gel& run = pane.GetGel();
    const QPoint b0 = run.ValueToPixel(info.bandStart);
    const QPoint b1 = run.ValueToPixel(info.bandEnd);
    const bool dataAlongY = info.verticalData != 0;
    // Along the data direction the plot's ends may lie beyond the image (its scale is widened
    // to whole ticks): they stand for the image's edges. Across it, a band wholly outside the
    // image marks nothing.
    if (dataAlongY ? b0.x == kNoPixel && b1.x == kNoPixel : b0.y == kNoPixel && b1.y == kNoPixel)
        return kEmptyRect;
    const QRect& visible = pane.GetVisibleRect();
    // Across the data direction: x for a chromatogram (data along y), y for a mass spectrum.
    const auto across = [&](const QPoint& p) { return dataAlongY ? p.x : p.y; };
    // The rest of the method works in (across, along) pairs, so one code path serves both
    // directions; make turns such a pair back into an image point.
    const auto along = [&](const QPoint& p) { return dataAlongY ? p.y : p.x; };
    const auto make = [&](int a, int d) { return dataAlongY ? QPoint(a, d) : QPoint(d, a); };
    const int visLowAcross = dataAlongY ? visible.left : visible.top;
    const int visHighAcross = dataAlongY ? visible.right : visible.bottom;
    const int visLowAlong = dataAlongY ? visible.top : visible.left;
    const int visHighAlong = dataAlongY ? visible.bottom : visible.right;
    int a0 = across(b0);
    int a1 = across(b1);
    // Sorted only when both ends are known, as kNoPixel has no place in the order.
    if (a0 != kNoPixel && a1 != kNoPixel && a0 > a1)
        std::swap(a0, a1);
    if ((a1 != kNoPixel && a1 < visLowAcross) || (a0 != kNoPixel && a0 > visHighAcross))
        return kEmptyRect;
    int d0 = along(b0);
    int d1 = along(b1);
    // Tells whether this end of the interval is really in view. With 100 to 500 visible, an end at
    // 40 is drawn from 100 but counts as not inside, so no closing edge is drawn there.
    const bool startInside = d0 != kNoPixel && d0 >= visLowAlong && d0 <= visHighAlong;
    const bool endInside = d1 != kNoPixel && d1 >= visLowAlong && d1 <= visHighAlong;
    const QPoint l0 = run.ValueToPixel(info.lineStart);
    const QPoint l1 = run.ValueToPixel(info.lineEnd);
    const int pointAlong = along(l0);
    const bool pointBefore = pointAlong != kNoPixel && pointAlong < visLowAlong;
    // A point without a pixel counts as lying after the visible part, so its arrow goes to the
    // high edge.
    const bool pointAfter = pointAlong == kNoPixel || pointAlong > visHighAlong;
    const bool pointVisible = !pointBefore && !pointAfter;

    const auto clampAcross = [&](int v)
    { return v == kNoPixel ? visLowAcross : std::clamp(v, visLowAcross, visHighAcross); };
    const auto clampAlong = [&](int v, bool high)
    {
        if (v == kNoPixel)
            return high ? visHighAlong : visLowAlong;
        return std::clamp(v, visLowAlong, visHighAlong);
    };
    // An unknown low side goes to the low edge and an unknown high side to the high edge;
    // clampAcross alone would send both to the low one and collapse the band.
    const int ca0 = a0 == kNoPixel ? visLowAcross : clampAcross(a0);
    const int ca1 = a1 == kNoPixel ? visHighAcross : clampAcross(a1);
    const QPoint p0 = pane.ModelToViewPoint(make(ca0, clampAlong(d0, false)));
    const QPoint p1 = pane.ModelToViewPoint(make(ca1, clampAlong(d1, true)));
    const QPoint q0 =
        pane.ModelToViewPoint(make(clampAcross(across(l0)), clampAlong(along(l0), false)));
    const QPoint q1 =
        pane.ModelToViewPoint(make(clampAcross(across(l1)), clampAlong(along(l1), false)));
    // Compares image pixels before clamping and zooming, so a wider band that shrinks to one pane
    // pixel is still drawn as a band.
    const bool oneWide = a0 == a1;
    const int pAcross0 = dataAlongY ? p0.x : p0.y;
    const int pAcross1 = dataAlongY ? p1.x : p1.y;
    const int pAlong0 = dataAlongY ? p0.y : p0.x;
    const int pAlong1 = dataAlongY ? p1.y : p1.x;
    const int pointPixel = dataAlongY ? q0.y : q0.x;
    const QPoint size = pane.GetSize();
    const int middleAcross = (pAcross0 + pAcross1) / 2;
    const int edgeLow = 2;
    const int edgeHigh = (dataAlongY ? size.y : size.x) - 3;
    const auto at = [&](int a, int d) { return dataAlongY ? QPoint(a, d) : QPoint(d, a); };

    std::unique_ptr<QDrawContext> context = QDrawContext::Create(pane);
    QRect covered = Union(Span(p0, p1), Span(q0, q1));
    // The margin of 10 holds the arms of the X, which reach 8 pixels plus 1 for the thickening
    // strokes, and the pen widths. Whatever is drawn below must fit into covered, or hiding leaves
    // traces of it.
    covered = Union(covered, QRect(covered.left - 10, covered.top - 10, covered.right + 10,
                                   covered.bottom + 10));
    QPoint labelSize(0, 0);
    if (context != nullptr)
        labelSize = context->GetTextSize(info.label);
    covered = Union(covered, QRect(q0.x, q0.y, q0.x + labelSize.x, q0.y + labelSize.y));
    if (!pointVisible)
    {
        // The arrow sits at the pane's edge, possibly far from the band, so its own area is added:
        // barbs of 4 plus 1 for the outer strokes fit into the 6 pixels on either side.
        const int tip = pointBefore ? edgeLow : edgeHigh;
        covered = Union(covered, Span(at(middleAcross - kBarb - 2, tip),
                                      at(middleAcross + kBarb + 2,
                                         pointBefore ? tip + kArrowLength : tip - kArrowLength)));
    }
    if (context == nullptr)
        return covered;
    if (!show)
    {
        pane.DrawView(*context, covered);
        return covered;
    }

    if (oneWide)
    {
        context->SetPen(kFrameColor, 1);
        if (startInside)
            context->DrawLine(at(pAcross0 - 2, pAlong0), at(pAcross0 + 3, pAlong0));
        if (endInside)
            context->DrawLine(at(pAcross0 - 2, pAlong1), at(pAcross0 + 3, pAlong1));
    }
    if (!pointVisible)
    {
        context->SetPenRGB(info.colour, 1);
        const int tip = pointBefore ? edgeLow : edgeHigh;
        const int inward = pointBefore ? 1 : -1;
        // Three arrows, each shifted by one pixel, make one thick arrow.
        for (int k = -1; k <= 1; ++k)
        {
            const int c = middleAcross + k;
            context->DrawLine(at(c, tip), at(c, tip + inward * kArrowLength));
            context->DrawLine(at(c, tip), at(c - kBarb, tip + inward * kBarb));
            context->DrawLine(at(c, tip), at(c + kBarb, tip + inward * kBarb));
        }
    }
    context->SetPen(kFrameColor, 2);
    if (!oneWide)
    {
        context->DrawLine(at(pAcross0, pAlong0), at(pAcross0, pAlong1));
        context->DrawLine(at(pAcross1, pAlong0), at(pAcross1, pAlong1));
        // A closing edge appears only where the interval ends in view; an open side shows that it
        // continues beyond the pane.
        if (startInside)
            context->DrawLine(at(pAcross0, pAlong0), at(pAcross1, pAlong0));
        if (endInside)
            context->DrawLine(at(pAcross0, pAlong1), at(pAcross1, pAlong1));
    }
    else if (pointVisible)
    {
        // The line leaves a gap of 10 pixels on either side of the point for the X. From 50 to 300
        // with the point at 200 it runs 50 to 190 and 210 to 300; with the point at 55, max(50,
        // 45) leaves no length to the first piece.
        context->DrawLine(at(pAcross0, pAlong0), at(pAcross0, std::max(pAlong0, pointPixel - 10)));
        context->DrawLine(at(pAcross0, std::min(pAlong1, pointPixel + 10)), at(pAcross0, pAlong1));
    }
    else
        context->DrawLine(at(pAcross0, pAlong0), at(pAcross0, pAlong1));
    if (pointVisible && across(l0) != kNoPixel && across(l1) != kNoPixel)
    {
        context->SetPenRGB(info.colour, 1);
        if (!oneWide)
        {
            for (int k = -1; k <= 1; ++k)
                context->DrawLine(at(dataAlongY ? q0.x : q0.y, pointPixel + k),
                                  at(dataAlongY ? q1.x : q1.y, pointPixel + k));
        }
        else
        {
            // The X is the same in both orientations, so it is drawn in plain pane coordinates
            // without the at helper.
            for (int k = -1; k <= 1; ++k)
            {
                context->DrawLine(QPoint(q0.x - 8 + k, q0.y - 8), QPoint(q0.x + 8 + k, q0.y + 8));
                context->DrawLine(QPoint(q0.x - 8 + k, q0.y + 8), QPoint(q0.x + 8 + k, q0.y - 8));
            }
            context->DrawLine(QPoint(q0.x - 2, q0.y - 2), QPoint(q0.x + 2, q0.y + 2));
            context->DrawLine(QPoint(q0.x - 2, q0.y + 2), QPoint(q0.x + 2, q0.y - 2));
            context->DrawCross(q0, 1);
        }
        context->DrawTextRGBAtPoint(q0, info.label, info.colour,
                                    GlobalColorTable::Get(kLabelBackground), 0);
    }
    return covered;
}
