/*
 * Draws grid lines and edge labels at values of the current coordinate unit, so that they stay
 * with the image as it scrolls and zooms. Draw first reconfigures both axes for the shown part of
 * the pane, then lets DrawAxis run over them twice, for lines and then for labels. Line values go
 * back to image pixels and from there through the pane to view points, which is where a warp bends
 * them. Configure must have set the pane, rectangle and unit before values are formatted or
 * mapped.
 */
#include "display/AdaptiveGelPaneGridRuler.h"

#include "base/NNumberStr.h"
#include "base/NString.h"
#include "display/GelPane.h"
#include "display/GelPaneHost.h"
#include "display/PaneStatusHost.h"
#include "msrun/Gel.h"
#include "msrun/GelID.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <cmath>
#include <vector>

AdaptiveGelPaneGridRuler::AdaptiveGelPaneGridRuler()
    : BaseGelPaneGridRuler(kAdaptive), m_horizontal(*this, 0), m_vertical(*this, 1)
{
}

bool AdaptiveGelPaneGridRuler::IsInverted() const
{
    return m_pane != nullptr && m_pane->IsAxisInverted();
}

void AdaptiveGelPaneGridRuler::GetSubdivisions(int& horizontal, int& vertical) const
{
    horizontal = m_horizontal.GetRequestedCount();
    vertical = m_vertical.GetRequestedCount();
}

void AdaptiveGelPaneGridRuler::Configure(GelPane& pane, const QRect& rect, int horizontal,
                                         int vertical)
{
    // Must be set before IsInverted is asked below, which answers false without a pane.
    m_pane = &pane;
    m_rect = rect;
    m_zoom = pane.GetZoom();
    m_unit = PaneStatusHost::Get().GetCoordinateUnit();
    // Cut to the image, so the axes get no values from the empty margin around it. With no
    // overlap, the value ranges stay at 0 to 0.
    const QRect image =
        QRect::Intersected(GetVisibleImageRect(pane), pane.GetGel().GetImageRect());
    double x0 = 0.0;
    double x1 = 0.0;
    double y0 = 0.0;
    double y1 = 0.0;
    if (!image.IsEmpty())
    {
        x0 = PixelToUnit(pane, m_unit, true, image.left);
        x1 = PixelToUnit(pane, m_unit, true, image.right);
        y0 = PixelToUnit(pane, m_unit, false, image.top);
        y1 = PixelToUnit(pane, m_unit, false, image.bottom);
    }
    m_xMid = (x0 + x1) / 2.0;
    m_yMid = (y0 + y1) / 2.0;
    const QPoint size = image.GetSize();
    // On an inverted pane the horizontal view axis carries the image's y quantity, so ranges and
    // pixel sizes swap together. The requested counts stay with the view direction.
    if (IsInverted())
    {
        m_horizontal.Setup(y0, y1, size.y, horizontal);
        m_vertical.Setup(x0, x1, size.x, vertical);
    }
    else
    {
        m_horizontal.Setup(x0, x1, size.x, horizontal);
        m_vertical.Setup(y0, y1, size.y, vertical);
    }
}

void AdaptiveGelPaneGridRuler::FormatLabel(bool x, double v, int digits, NString& text) const
{
    switch (m_unit)
    {
    case 0:
        text = NNumberStr(v, digits, 0);
        break;
    case 1:
        // In pixels the label shows the rounded pixel on which the line is really drawn: a value
        // of 2.6 is labelled 3. The digits argument plays no part here.
        text = NNumberStr(UnitToPixel(*m_pane, m_unit, x, v), 2);
        break;
    case 2:
        if (x)
            text = NNumberStr(v, digits, 0);
        else
            text.Empty(); // the MS-Runs keep no spectrum identifiers yet
        break;
    default:
        text.Empty();
        break;
    }
}

QPoint AdaptiveGelPaneGridRuler::MapValues(const GridRulerAxis& axis, double value,
                                           double otherValue) const
{
    // The axis may show either image quantity, so its own value goes into x or y accordingly and
    // the other value fills the remaining coordinate. Both are rounded to whole image pixels
    // before the pane maps them.
    const bool x = axis.ShowsImageX();
    const int own = UnitToPixel(*m_pane, m_unit, x, value);
    const int other = UnitToPixel(*m_pane, m_unit, !x, otherValue);
    return m_pane->ModelToViewPoint(x ? QPoint(own, other) : QPoint(other, own));
}

void AdaptiveGelPaneGridRuler::Draw(GelPane& pane, QDrawContext& context, const QRect& area)
{
    // Comes before the early return, so a grid that is not drawn leaves no label bands from an
    // earlier drawing.
    ClearLabelBands();
    const QRect shown = GetShownArea(pane, area);
    if (!CanShowGrid(pane) || shown.IsEmpty())
        return;
    // Lines and labels are laid out over the whole shown area, so that a part drawn again
    // matches the whole; area only clips.
    Refresh(pane, pane.ViewToModelRect(shown));
    const GelPaneHost::SheetState sheet = GelPaneHost::Get().GetSheetState(pane);
    // Lines bend only in an aligned sheet, on a pane other than the reference, and for an MS-Run
    // of kind 0. Elsewhere straight lines are enough.
    const bool followWarp = sheet.sheet != nullptr && sheet.aligned &&
                            sheet.reference != &pane && pane.GetGel().GetId().GetKind() == 0;
    const ClipScope clip(context, area);
    SetPenAndFont(context);
    // Lines of both axes come before labels of either, so no line is drawn across a label's
    // background.
    DrawAxis(context, shown, m_horizontal, false, followWarp);
    DrawAxis(context, shown, m_vertical, false, followWarp);
    DrawAxis(context, shown, m_horizontal, true, followWarp);
    DrawAxis(context, shown, m_vertical, true, followWarp);
}

void AdaptiveGelPaneGridRuler::DrawAxis(QDrawContext& context, const QRect& area,
                                        const GridRulerAxis& axis, bool labels, bool followWarp)
{
    const bool x = axis.ShowsImageX();
    const QRect visible = QRect::Intersected(m_rect, m_pane->GetGel().GetImageRect());
    if (visible.IsEmpty())
        return;
    const double a = PixelToUnit(*m_pane, m_unit, x, x ? visible.left : visible.top);
    const double b = PixelToUnit(*m_pane, m_unit, x, x ? visible.right : visible.bottom);
    // A unit's values may fall as pixel coordinates grow, so the ends are sorted before lines are
    // tested against them.
    const double low = std::min(a, b);
    const double high = std::max(a, b);
    const GridRulerAxis& other = GetAxis(1 - axis.GetIndex());
    // A straight line fixes one quantity only; the middle of the visible range stands in for the
    // other when a point is mapped.
    const double otherMid = x ? m_yMid : m_xMid;
    // A bent line takes its points where it crosses the other axis's lines, and needs at least two
    // of them. With fewer it falls back to a straight line.
    const bool polyline = followWarp && other.GetLineCount() >= 2;
    const int advance = labels ? axis.GetLabelMask() + 1 : 1;
    std::vector<QPoint> points;
    std::vector<int> otherPixels; // the other axis's lines as image coordinates
    NString text;
    for (int i = 0; i < axis.GetLineCount(); i += advance)
    {
        const double v = axis.GetLineValue(i);
        if (v < low || v > high)
            continue;
        if (!labels)
        {
            if (polyline)
            {
                // Filled at the first visible line and reused for the rest, since the crossing
                // positions do not depend on the line being drawn.
                if (otherPixels.empty())
                    for (int j = 0; j < other.GetLineCount(); ++j)
                        otherPixels.push_back(
                            UnitToPixel(*m_pane, m_unit, !x, other.GetLineValue(j)));
                const int own = UnitToPixel(*m_pane, m_unit, x, v);
                points.clear();
                for (const int c : otherPixels)
                    points.push_back(m_pane->ModelToViewPoint(x ? QPoint(own, c) : QPoint(c, own)));
                context.DrawPolyline(points.data(), int(points.size()));
            }
            else if (axis.GetIndex() == 0)
            {
                const int at = MapValues(axis, v, otherMid).x;
                // The line spans the drawn area from edge to edge, so just the x of the mapped
                // point matters. The area's bottom is inclusive, hence the end one beyond it.
                context.DrawLine(QPoint(at, area.top), QPoint(at, area.bottom + 1));
            }
            else
            {
                const int at = MapValues(axis, v, otherMid).y;
                context.DrawLine(QPoint(area.left, at), QPoint(area.right + 1, at));
            }
            continue;
        }
        FormatLabel(x, v, axis.GetLabelDigits(), text);
        if (!polyline)
        {
            const QPoint at = MapValues(axis, v, otherMid);
            DrawLabel(context, axis.GetIndex() == 0 ? QPoint(at.x, area.top)
                                                    : QPoint(area.left, at.y),
                      text, axis.GetIndex() == 0);
            continue;
        }
        // Along the warped line: the first mapped point inside the drawing edge.
        const int own = UnitToPixel(*m_pane, m_unit, x, v);
        // Walks along the line one image pixel at a time, over the quantity that the line does not
        // fix. With the area's top at 0 and mapped y values of -3, 0 and 2, the third point is
        // taken: its x places the label, whose y is the edge itself. A line that never gets inside
        // the edge has no label.
        const int from = x ? visible.top : visible.left;
        const int to = x ? visible.bottom : visible.right;
        for (int c = from; c <= to; ++c)
        {
            const QPoint p = m_pane->ModelToViewPoint(x ? QPoint(own, c) : QPoint(c, own));
            if (axis.GetIndex() == 0 ? p.y > area.top : p.x > area.left)
            {
                DrawLabel(context, axis.GetIndex() == 0 ? QPoint(p.x, area.top)
                                                        : QPoint(area.left, p.y),
                          text, axis.GetIndex() == 0);
                break;
            }
        }
    }
}
