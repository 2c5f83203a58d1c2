/*
 * Draws a grid that stays fixed to the screen: the shown area is split into equal parts and each
 * line is labelled with the image value now under it. Draw refreshes the ruler's settings, places
 * the lines through LinePositions, draws them all and then adds the labels. Moving or zooming the
 * image therefore changes the labels' values rather than the subdivision of the area.
 */
#include "display/FixedGelPaneGridRuler.h"

#include "base/NNumberStr.h"
#include "base/NString.h"
#include "display/GelPane.h"
#include "display/PaneStatusHost.h"
#include "msrun/Gel.h"
#include "view/QDrawContext.h"

#include <algorithm>

FixedGelPaneGridRuler::FixedGelPaneGridRuler() : BaseGelPaneGridRuler(kFixed) {}

void FixedGelPaneGridRuler::GetSubdivisions(int& horizontal, int& vertical) const
{
    horizontal = m_horizontalSubdivisions;
    vertical = m_verticalSubdivisions;
}

void FixedGelPaneGridRuler::Configure(GelPane& pane, const QRect& rect, int horizontal,
                                      int vertical)
{
    m_pane = &pane;
    m_rect = rect;
    m_horizontalSubdivisions = horizontal;
    m_verticalSubdivisions = vertical;
}

std::vector<int> FixedGelPaneGridRuler::LinePositions(int start, int length, int extent,
                                                      int subdivisions)
{
    // Leaves each label about twice its own extent. For length 101, extent 10 and 10 subdivisions,
    // 101 / 20 gives 5 lines, at 16, 33, 50, 66 and 83 from the start. An extent of 0 sets no
    // limit.
    const int n = extent > 0 ? std::min(subdivisions, length / (2 * extent)) : subdivisions;
    std::vector<int> out;
    for (int j = 0; j < n; ++j)
        out.push_back(start + int((std::int64_t(j) + 1) * (length - 1) / (n + 1)));
    return out;
}

void FixedGelPaneGridRuler::Draw(GelPane& pane, QDrawContext& context, const QRect& area)
{
    ClearLabelBands();
    const QRect shown = GetShownArea(pane, area);
    if (!CanShowGrid(pane) || shown.IsEmpty())
        return;
    // The shown area is divided, whatever part of it is drawn; area only clips.
    Refresh(pane, pane.ViewToModelRect(shown));
    const ClipScope clip(context, area);
    SetPenAndFont(context);
    const QPoint size = shown.GetSize();
    // The labels are measured by the right and bottom edges' coordinates, which stand in for the
    // longest texts of each direction.
    const int labelWidth = context.GetTextSize(NNumberStr(m_rect.right, 0)).x;
    const int labelHeight = context.GetTextSize(NNumberStr(m_rect.bottom, 0)).y;
    const std::vector<int> columns =
        LinePositions(shown.left, size.x, labelWidth, m_horizontalSubdivisions);
    const std::vector<int> rows = LinePositions(shown.top, size.y, labelHeight, m_verticalSubdivisions);
    for (const int x : columns)
        context.DrawLine(QPoint(x, shown.top), QPoint(x, shown.bottom + 1));
    for (const int y : rows)
        context.DrawLine(QPoint(shown.left, y), QPoint(shown.right + 1, y));

    const int unit = PaneStatusHost::Get().GetCoordinateUnit();
    const bool inverted = pane.IsAxisInverted();
    NString text;
    const auto label = [&](const QPoint& at, bool vertical) {
        const QPoint image = pane.ViewToModelPoint(at);
        // Vertical lines stand for the image's x, unless the axes are inverted.
        const bool x = vertical != inverted;
        // The line's screen place is mapped back to the image, and the coordinate that the line
        // stands for is picked from the result.
        const int c = x ? image.x : image.y;
        switch (unit)
        {
        case 1:
            text = NNumberStr(double(c), 2, 3);
            break;
        case 0:
            text = NNumberStr(PixelToUnit(pane, unit, x, c), -2, 0);
            break;
        // In this unit only the x axis has values to show; the other axis gets an empty label.
        case 2:
            if (x)
                text = NNumberStr(PixelToUnit(pane, unit, x, c), -2, 0);
            else
                text.Empty(); // the MS-Runs keep no spectrum identifiers yet
            break;
        default:
            text.Empty();
            break;
        }
        DrawLabel(context, at, text, vertical);
    };
    // The labels come after all the lines, so no grid line crosses a finished label. Vertical
    // lines are labelled at the top edge, horizontal ones at the left.
    for (const int x : columns)
        label(QPoint(x, shown.top), true);
    for (const int y : rows)
        label(QPoint(shown.left, y), false);
}
