/*
 * Supplies the device-independent half of drawing: it holds the view, origin and clip for one pass
 * and reduces the convenience calls to a few virtual operations. Colour-number overloads look the
 * number up in GlobalColorTable and pass the result to the RGB form, while model-coordinate
 * overloads map points through a view first. Operations with empty bodies do nothing until a
 * derived class overrides them. The chain-code methods share m_points as scratch space, so its
 * contents last only until the next such call.
 */
#include "view/QDrawContext.h"

#include "numeric/NChainCode.h"
#include "view/GlobalColorTable.h"
#include "view/NBaseView.h"
#include "view/NDrawable.h"

#include <bit>

namespace
{
QDrawContext::Factory* s_factory = nullptr; // not owned
} // namespace

QDrawContext::QDrawContext(NBaseView* view)
{
    m_points.reserve(1024);
    if (view != nullptr)
        ClipToView(*view);
}

std::unique_ptr<QDrawContext> QDrawContext::Create(NBaseView& view)
{
    // With no factory the caller gets null and has to test for it before drawing.
    return s_factory != nullptr ? s_factory->Create(view) : nullptr;
}

QDrawContext::Factory* QDrawContext::Install(Factory* factory)
{
    // The former factory goes back to the caller, who can install it again later to undo a
    // temporary replacement.
    Factory* previous = s_factory;
    s_factory = factory;
    return previous;
}

void QDrawContext::ClipToView(NBaseView& view)
{
    SetView(view, view.GetBounds());
}

void QDrawContext::SetView(NBaseView& view, const QRect& clip)
{
    m_view = &view;
    // The mapping view is reset along with the view, so a differing one must be set with
    // SetMappingView after this call, not before.
    m_mappingView = &view;
    SetOrigin(view.GetOrigin());
    SetClip(clip);
}

void QDrawContext::DrawDrawable(const QRect& area, NDrawable& drawable)
{
    QDrawArea drawArea;
    drawArea.view =
        m_mappingView != nullptr ? drawable.GetBoundsIn(*m_mappingView).Intersected(area) : area;
    // A drawable wholly outside the area ends here, so its Draw is not called with an empty area.
    if (drawArea.view.IsEmpty())
        return;
    // The model area comes from the already clipped view area, so both halves of drawArea describe
    // the same part.
    drawArea.model =
        m_mappingView != nullptr ? m_mappingView->ViewToModelArea(drawArea.view) : drawArea.view;
    drawable.Draw(*this, drawArea);
}

void QDrawContext::SetRasterMode(int /*mode*/) {}

void QDrawContext::SetStyledPenRGB(const QColor& /*pen*/, const QColor& /*background*/,
                                   int /*style*/)
{
}

void QDrawContext::ReleasePen() {}

void QDrawContext::DrawPolyline(const QPoint* /*points*/, int /*count*/) {}

void QDrawContext::DrawPixelRuns(const PixelRun* runs, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const QPoint& a = runs[i].a;
        const QPoint& b = runs[i].b;
        // A line from a to a would paint nothing, since DrawLine leaves out its end pixel; ending
        // one pixel to the right paints exactly a.
        if (a == b)
        {
            DrawLine(a, QPoint(a.x + 1, a.y));
            continue;
        }
        // One pixel past b in the run's direction.
        DrawLine(a, QPoint(b.x + (b.x > a.x) - (b.x < a.x), b.y + (b.y > a.y) - (b.y < a.y)));
    }
}

void QDrawContext::DrawPixelMask(const QPoint& topLeft, const std::uint64_t* rows, int count)
{
    // Runs are collected on the stack and handed over 64 at a time, which saves a virtual call per
    // pixel without allocating memory.
    constexpr int kBatch = 64;
    PixelRun runs[kBatch];
    int batched = 0;
    for (int y = 0; y < count; ++y)
        for (std::uint64_t bits = rows[y]; bits != 0; bits &= bits - 1)
        {
            const QPoint p(topLeft.x + std::countr_zero(bits), topLeft.y + y);
            runs[batched++] = {p, p};
            if (batched == kBatch)
            {
                DrawPixelRuns(runs, batched);
                batched = 0;
            }
        }
    // Passes on the last, partly filled batch; after an exact multiple of 64 pixels there is
    // nothing left.
    if (batched > 0)
        DrawPixelRuns(runs, batched);
}

void QDrawContext::DrawRectangle(const QRect& /*rect*/) {}

void QDrawContext::DrawEllipse(const QRect& /*rect*/) {}

void QDrawContext::DrawFrame(const QRect& /*rect*/, int /*color*/, int /*width*/) {}

void QDrawContext::DrawEllipseFrame(const QRect& /*rect*/, int /*color*/, int /*width*/) {}

void QDrawContext::FillRectRop(const QPoint& /*topLeft*/, const QPoint& /*bottomRight*/,
                               const QColor& /*color*/, int /*mode*/)
{
}

void QDrawContext::FillPolygonRGB(const QPoint* /*points*/, int /*count*/, const QColor& /*fill*/,
                                  const QColor& /*pen*/, int /*width*/)
{
}

void QDrawContext::Flush(const QRect& /*rect*/) {}

void QDrawContext::XorFillPolygon(const QPoint* /*points*/, int /*count*/, int /*color*/) {}

void QDrawContext::DrawPixmap(const QPixmap& /*pixmap*/, const QRect& /*source*/, double /*zoomX*/,
                              double /*zoomY*/, const QPoint& /*position*/, QRect* /*out*/)
{
}

void QDrawContext::SaveArea(const QRect& /*rect*/, QPixmap& /*store*/) {}

void QDrawContext::RestoreArea(const QRect& /*rect*/, const QPixmap& /*store*/) {}

void QDrawContext::SetFont(const QFont& /*font*/) {}

void QDrawContext::ReleaseFont() {}

QPoint QDrawContext::GetTextSize(const NBaseString& /*text*/)
{
    // The base has no font to measure with, so DrawText and DrawTextRGBAtPoint pass on a
    // zero-sized box unless this is overridden.
    return QPoint(0, 0);
}

void QDrawContext::DrawTextRGB(const QPoint& /*point*/, const QPoint& /*size*/,
                               const NBaseString& /*text*/, const QColor& /*textColor*/,
                               const QColor& /*background*/, unsigned /*format*/)
{
}

void QDrawContext::DrawRotatedText(const QPoint& /*point*/, int /*angle*/,
                                   const NBaseString& /*text*/, int /*color*/)
{
}

void QDrawContext::DrawText(const QPoint& point, const NBaseString& text, int textColor,
                            int background, unsigned format)
{
    DrawTextInBox(point, GetTextSize(text), text, textColor, background, format);
}

void QDrawContext::DrawTextInBox(const QPoint& point, const QPoint& size, const NBaseString& text,
                                 int textColor, int background, unsigned format)
{
    DrawTextRGB(point, size, text, GlobalColorTable::Get(textColor),
                GlobalColorTable::Get(background), format);
}

void QDrawContext::DrawTextRGBAtPoint(const QPoint& point, const NBaseString& text,
                                      const QColor& textColor, const QColor& background,
                                      unsigned format)
{
    DrawTextRGB(point, GetTextSize(text), text, textColor, background, format);
}

void QDrawContext::SetPen(int color, int width)
{
    SetPenRGB(GlobalColorTable::Get(color), width);
}

void QDrawContext::SetXorPen(int color, int width)
{
    SetXorPenRGB(GlobalColorTable::Get(color), width);
}

void QDrawContext::SetXorPenRGB(const QColor& color, int width)
{
    SetPenRGB(color, width);
    // The mode must follow the pen, because SetPenRGB puts the context into copy mode and would
    // undo an earlier XOR.
    SetRasterMode(kModeXor);
}

void QDrawContext::SetStyledPen(int pen, int background, int style)
{
    SetStyledPenRGB(GlobalColorTable::Get(pen), GlobalColorTable::Get(background), style);
}

void QDrawContext::SetStyledXorPen(int pen, int background, int style)
{
    SetStyledPen(pen, background, style);
    // Set last for the same reason: choosing a styled pen also returns to copy mode.
    SetRasterMode(kModeXor);
}

void QDrawContext::SetDefaultXorPen()
{
    SetXorPen(kColorDefaultXor, 1);
}

void QDrawContext::DrawModelLine(const QPoint& from, const QPoint& to, const NBaseView& view)
{
    DrawLine(view.ModelToViewPoint(from), view.ModelToViewPoint(to));
}

// DrawLine omits the end pixel, so a halfSize of 3 reaches 2 pixels from the centre on each side,
// and 0 draws nothing. All four lines start at the centre and paint it four times.
void QDrawContext::DrawCross(const QPoint& center, int halfSize)
{
    DrawLine(center, QPoint(center.x - halfSize, center.y));
    DrawLine(center, QPoint(center.x + halfSize, center.y));
    DrawLine(center, QPoint(center.x, center.y - halfSize));
    DrawLine(center, QPoint(center.x, center.y + halfSize));
}

void QDrawContext::DrawModelCross(const QPoint& center, int halfSize, const NBaseView& view)
{
    // Only the centre is mapped; halfSize stays in view pixels, so the cross keeps its size at any
    // zoom.
    DrawCross(view.ModelToViewPoint(center), halfSize);
}

void QDrawContext::FillRect(const QRect& rect, int color)
{
    FillRectRGB(rect, GlobalColorTable::Get(color));
}

void QDrawContext::FillPolygon(const QPoint* points, int count, int color)
{
    FillPolygon(points, count, color, color, 1);
}

void QDrawContext::FillPolygon(const QPoint* points, int count, int fill, int pen, int width)
{
    FillPolygonRGB(points, count, GlobalColorTable::Get(fill), GlobalColorTable::Get(pen), width);
}

void QDrawContext::FillPolygonRGB(const QPoint* points, int count, const QColor& color)
{
    FillPolygonRGB(points, count, color, color, 1);
}

void QDrawContext::DrawChainCode(const NChainCode& chain, const NBaseView& view)
{
    // Clearing keeps the capacity, so repeated outlines reuse the buffer.
    m_points.clear();
    QPoint model = chain.start;
    m_points.push_back(view.ModelToViewPoint(model));
    for (int i = chain.codes.GetCount() - 1; i >= 0; --i)
    {
        // Going from the last code to the first, each step is subtracted. With codes c0 and c1 the
        // points are start, start - step(c1), then start - step(c1) - step(c0).
        model -= NChainCode::GetStep(chain.codes[i]);
        const QPoint mapped = view.ModelToViewPoint(model);
        // When the view is zoomed out, neighbouring model points can share one pixel; only
        // consecutive repeats are dropped, so a later return to a pixel is kept.
        if (!(mapped == m_points.back()))
            m_points.push_back(mapped);
    }
    // An empty chain, or one that collapses to a single view point, draws nothing.
    if (m_points.size() > 1)
        DrawPolyline(m_points.data(), static_cast<int>(m_points.size()));
}

void QDrawContext::FillChainCode(const NChainCode& chain, int color, const NBaseView& view)
{
    m_points.clear();
    QPoint model = chain.start;
    m_points.push_back(view.ModelToViewPoint(model));
    for (int i = chain.codes.GetCount() - 1; i >= 0; --i)
    {
        model -= NChainCode::GetStep(chain.codes[i]);
        // Repeats stay in here, as a zero-length edge does not change an even-odd fill.
        m_points.push_back(view.ModelToViewPoint(model));
    }
    const QColor c = GlobalColorTable::Get(color);
    FillPolygonRGB(m_points.data(), static_cast<int>(m_points.size()), c, c, 1);
}

std::uint32_t QDrawContext::ColourOf(int color)
{
    return GlobalColorTable::Get(color).ToRGB();
}
