/*
 * Holds the parts shared by the adaptive and fixed grids: choosing the ruler for the settings,
 * converting between image pixels and coordinate units, and drawing labels within a clip. MakeFor
 * creates or keeps a ruler and configures it, which gives it the pane that the two-argument Draw
 * needs. Labels drawn through DrawLabel add up in two bands, one per edge, until ClearLabelBands
 * empties them.
 */
#include "display/BaseGelPaneGridRuler.h"

#include "base/NString.h"
#include "display/AdaptiveGelPaneGridRuler.h"
#include "display/FixedGelPaneGridRuler.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "prefs/GridLineSettings.h"
#include "ui/QFont.h"
#include "view/QDrawContext.h"

#include <cmath>

BaseGelPaneGridRuler::~BaseGelPaneGridRuler() = default;

bool BaseGelPaneGridRuler::IsAxisBound() const
{
    return false;
}

void BaseGelPaneGridRuler::Refresh(GelPane& pane, const QRect& rect)
{
    int horizontal = 0;
    int vertical = 0;
    // Reads the counts back from the derived ruler, so a new rectangle does not alter the
    // subdivisions asked for.
    GetSubdivisions(horizontal, vertical);
    Configure(pane, rect, horizontal, vertical);
}

void BaseGelPaneGridRuler::Draw(QDrawContext& context, const QRect& rect)
{
    if (m_pane != nullptr)
        Draw(*m_pane, context, rect);
}

std::unique_ptr<GelPaneGridRuler>
BaseGelPaneGridRuler::MakeFor(GelPane& pane, std::unique_ptr<GelPaneGridRuler> current,
                              const GridLineSettings& settings)
{
    const int kind = settings.gridType == 0 ? kAdaptive : kFixed;
    // Null both for no ruler and for one of a foreign class; either way a new one is made below.
    auto* ruler = dynamic_cast<BaseGelPaneGridRuler*>(current.get());
    if (ruler == nullptr || ruler->GetKind() != kind)
    {
        if (kind == kAdaptive)
            current = std::make_unique<AdaptiveGelPaneGridRuler>();
        else
            current = std::make_unique<FixedGelPaneGridRuler>();
        // Fetched again because the assignment above destroyed the ruler it pointed to.
        ruler = static_cast<BaseGelPaneGridRuler*>(current.get());
    }
    ruler->Configure(pane, GetVisibleImageRect(pane), settings.horizontalSubdivisions,
                     settings.verticalSubdivisions);
    return current;
}

QRect BaseGelPaneGridRuler::GetVisibleImageRect(const GelPane& pane)
{
    return pane.ViewToModelRect(pane.GetLocalBounds());
}

QRect BaseGelPaneGridRuler::GetShownArea(const GelPane& pane, const QRect& area)
{
    const QRect shown = pane.GetLocalBounds();
    const bool inside = !shown.IsEmpty() && area.left >= shown.left && area.top >= shown.top &&
                        area.right <= shown.right && area.bottom <= shown.bottom;
    // Laying out over the full bounds keeps lines and labels in the same places when only a part
    // is repainted. An empty pane, or an area reaching past it, falls back to the area.
    return inside ? shown : area;
}

BaseGelPaneGridRuler::ClipScope::ClipScope(QDrawContext& context, const QRect& area)
    : m_context(context), m_saved(context.GetClip())
{
    // The area is shifted by the context's origin to match the clip's coordinates. Intersecting
    // with the saved clip means a scope can narrow drawing but not widen it.
    context.SetClip(m_saved.Intersected(QRect::Translated(area, context.GetOrigin())));
}

BaseGelPaneGridRuler::ClipScope::~ClipScope()
{
    m_context.SetClip(m_saved);
}

const QFont& BaseGelPaneGridRuler::GetFont()
{
    static const QFont font(QFont::Description{}.face, kFontSize, QFont::kNormal);
    return font;
}

bool BaseGelPaneGridRuler::CanShowGrid(const GelPane& pane)
{
    const QPoint size = pane.GetSize();
    const QPoint image = pane.GetGel().GetImageRect().GetSize();
    return size.x >= 5 && size.y >= 5 && image.x >= 2 && image.y >= 2;
}

double BaseGelPaneGridRuler::PixelToUnit(const GelPane& pane, int unit, bool x, int c)
{
    switch (unit)
    {
    case 1:
        return c;
    case 0:
    case 2:
    {
        double values[2] = {0.0, 0.0};
        // The gel converts whole points, so the coordinate not asked for is passed as 0 and its
        // result ignored.
        pane.GetGel().PixelToValue(x ? QPoint(c, 0) : QPoint(0, c), values);
        return x ? values[0] : values[1];
    }
    default:
        return 0.0;
    }
}

int BaseGelPaneGridRuler::UnitToPixel(const GelPane& pane, int unit, bool x, double v)
{
    switch (unit)
    {
    case 1:
        // Rounds to the nearest pixel, halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
        return int(std::lround(v));
    case 0:
    case 2:
    {
        // The other quantity at pixel 0; the axes are independent.
        double values[2] = {PixelToUnit(pane, unit, true, 0), PixelToUnit(pane, unit, false, 0)};
        values[x ? 0 : 1] = v;
        const QPoint pixel = pane.GetGel().ValueToPixel(values);
        return x ? pixel.x : pixel.y;
    }
    default:
        return 0;
    }
}

void BaseGelPaneGridRuler::SetPenAndFont(QDrawContext& context)
{
    context.SetStyledPen(kLineColor, kGapColor, kDottedPen);
    context.SetFont(GetFont());
}

void BaseGelPaneGridRuler::DrawLabel(QDrawContext& context, const QPoint& point,
                                     const NString& text, bool top)
{
    if (text.IsEmpty())
        return;
    context.DrawText(point, text, kLabelTextColor, kLabelBackground, 0);
    const QPoint size = context.GetTextSize(text);
    // Rectangle edges are inclusive, hence the minus one: text 30 wide and 12 high at (10, 0)
    // covers 10 to 39 and 0 to 11.
    m_labelBands[top ? 0 : 1].Unite(
        QRect(point.x, point.y, point.x + size.x - 1, point.y + size.y - 1));
}

void BaseGelPaneGridRuler::ClearLabelBands()
{
    m_labelBands[0] = kEmptyRect;
    m_labelBands[1] = kEmptyRect;
}
