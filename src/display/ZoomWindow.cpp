/*
 * Shows an enlarged or reduced part of a GelPane around a point, in a window with a factor strip
 * above the picture. UpdateZoomWindows hands pane and point to the registered areas; Follow works
 * out the visible part, redraws at once without overlays and schedules a second redraw that may
 * add them. A press on the strip goes through ZoomWindow::SetZoomFactor to both strip and area,
 * and the strip records the change through ZoomParam. The areas hold a plain pointer to their
 * source, so ForgetPaneInZoomWindows has to run before that pane is destroyed.
 */
#include "display/ZoomWindow.h"

#include "base/NStr.h"
#include "command/BaseWindowParam.h"
#include "command/EmptyUndo.h"
#include "command/NCommandManager.h"
#include "display/GelPane.h"
#include "display/ZoomScale.h"
#include "ui/QApplication.h"
#include "ui/QControl.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QFont.h"
#include "ui/QResource.h"
#include "view/GlobalColorTable.h"
#include "view/NMouseEvent.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>

namespace
{
// User-interface thread only.
NDynamicArray<ZoomedAreaPane*>& Registry()
{
    // Holds the areas from construction to destruction, without owning them.
    static NDynamicArray<ZoomedAreaPane*> registry;
    return registry;
}

int RoundAway(double v)
{
    return int(std::lround(v));
}

constexpr int kWhite = 0;
constexpr int kBlack = 1;
constexpr int kTransparent = 44;
} // namespace

// ZoomRules

double ZoomRules::StepFactor(double f, bool plus)
{
    // Steps run through whole factors and their reciprocals: 3, 2, 1, 1/2, 1/3 going down. A
    // factor of 0 or less comes back unchanged, as it has no reciprocal to step through.
    if (f <= 0.0)
        return f;
    if (!plus)
    {
        if (f > 1.0)
            return f - 1.0;
        // Rounding the denominator keeps a small float error in 1 / f from letting one step too
        // many past the limit. From 1/2 the next factor is 1 / (2 + 1).
        if (RoundAway(1.0 / f) < kMaxFactor)
            return 1.0 / (1.0 / f + 1.0);
        return f;
    }
    if (f < 1.0)
    {
        // The denominator less one: from 1/3, d is 2 and the result 1/2; from 1/2, d is 1 and the
        // result 1.
        const double d = 1.0 / f - 1.0;
        // From a factor just below 1, 1 / (1 / f - 1) would pass the largest factor.
        return d <= 1.0 / kMaxFactor ? double(kMaxFactor) : std::min(1.0 / d, double(kMaxFactor));
    }
    if (f < kMaxFactor)
        return f + 1.0;
    return f;
}

NString ZoomRules::FactorText(double f)
{
    const bool magnified = f >= 1.0;
    // Below 1 the reciprocal is shown, so 0.25 reads "/ 4". The text is rounded: 2.4 reads "x 2"
    // though the factor stays 2.4.
    const int n = RoundAway(magnified ? f : 1.0 / f);
    const std::string text = (magnified ? "x " : "/ ") + std::to_string(n);
    return NString(NStr(text.c_str()));
}

QRect ZoomRules::VisibleArea(const QPoint& c, const QPoint& areaSize, double f,
                             const QPoint& imageSize)
{
    // Equal halves on both sides keep c in the middle, so the pixel count is odd. An area 100 wide
    // at factor 4 gives nx 25, hx 12 and the pixels c - 12 to c + 12; an even nx of 24 gives hx 11
    // and only 23 pixels.
    const int nx = RoundAway(areaSize.x / f);
    const int ny = RoundAway(areaSize.y / f);
    const int hx = (nx - 1) / 2;
    const int hy = (ny - 1) / 2;
    QRect area(c.x - hx, c.y - hy, c.x + hx, c.y + hy);
    const QRect image(0, 0, imageSize.x - 1, imageSize.y - 1);
    area.MoveInto(image);
    // Still needed after the move: an area larger than the image fits at no position.
    return area.Intersected(image);
}

// ControlPane

ControlPane::ControlPane(ZoomWindow& owner, const QResource& placeholder)
    : QRootPane(owner, placeholder, false), m_owner(owner)
{
    // Draw has to use this same font, since the button height and the width kept for the text are
    // measured with it.
    const QFont font(QFont::kSansSerif, 14, QFont::kNormal);
    int w = 0;
    int h = 0;
    font.GetTextSize(w, h, NStr("x 99"));
    h = std::max(h, 14);
    // Both buttons take in column 19, so their frames share one line.
    m_minus = QRect(0, 0, 19, h - 1);
    m_plus = QRect(19, 0, 38, h - 1);
    m_textPosition = QPoint(m_plus.right + 5, 0);
    const QRect rect = GetPaneRect();
    PlacePane(QRect(rect.left, rect.top, rect.left + m_textPosition.x + w - 1, rect.top + h));
}

void ControlPane::SetZoomFactor(double f)
{
    m_factor = f;
    InvalidateRect(GetLocalBounds());
    // The factor must be stored by now: Record asks the window for it, and the window asks this
    // strip.
    if (NCommandManager::Instance().GetRecorder() == nullptr)
        ZoomParam::Record(m_owner);
}

void ControlPane::Draw(QDrawContext& context, const QRect& rect)
{
    context.FillRect(rect, kWhite);
    context.SetPen(kBlack, 1);
    for (const QRect* button : {&m_minus, &m_plus})
    {
        const int bw = button->right - button->left + 1;
        const int bh = button->bottom - button->top + 1;
        const int cx = button->left + bw / 2;
        const int cy = button->top + bh / 2;
        context.DrawLine(QPoint(cx - 2, cy), QPoint(cx + 3, cy));
        if (button == &m_plus)
            context.DrawLine(QPoint(cx, cy - 2), QPoint(cx, cy + 3));
        context.DrawRectangle(*button);
    }
    context.SetFont(QFont(QFont::kSansSerif, 14, QFont::kNormal));
    context.DrawText(m_textPosition, ZoomRules::FactorText(m_factor), kBlack, kTransparent, 0);
}

void ControlPane::Press(const QPoint& point)
{
    double f = m_factor;
    if (m_minus.Contains(point))
        f = ZoomRules::StepFactor(f, false);
    else if (m_plus.Contains(point))
        f = ZoomRules::StepFactor(f, true);
    // Goes through the window rather than this pane's own SetZoomFactor, so that the area gets the
    // new factor too.
    m_owner.SetZoomFactor(float(f));
}

bool ControlPane::OnMouseDown(const NMouseEvent& event)
{
    Press(event.GetPositionIn(*this));
    return true;
}

// ZoomedAreaPane

ZoomedAreaPane::ZoomedAreaPane(QBaseWindow& owner, const QResource& placeholder)
    : QRootPane(owner, placeholder, false)
{
    (void)Registry().Add(this);
}

ZoomedAreaPane::~ZoomedAreaPane()
{
    (void)Registry().Remove(this);
    // Follow schedules RedrawLater with this plain pointer; a call left pending would reach a
    // destroyed pane.
    QDelayedCallbackManager::Get().RemoveAll(this);
}

const NDynamicArray<ZoomedAreaPane*>& ZoomedAreaPane::GetRegistry()
{
    return Registry();
}

void ZoomedAreaPane::SetZoomFactor(double f)
{
    m_factor[0] = float(f);
    m_factor[1] = float(f);
    InvalidateRect(GetLocalBounds());
}

void ZoomedAreaPane::ForgetPane(const GelPane* pane)
{
    // Draw and the mappings dereference m_source, so it must be cleared while the pane still
    // exists. An area that follows another pane is left as it is.
    if (pane != nullptr && m_source == pane)
    {
        m_source = nullptr;
        InvalidateRect(GetLocalBounds());
    }
}

void ZoomedAreaPane::RedrawLater(void* pane)
{
    // The pointer is the one Follow gave to Schedule, so the cast must match the type passed
    // there.
    static_cast<ZoomedAreaPane*>(pane)->RedrawNow();
}

void ZoomedAreaPane::Follow(GelPane* pane, const QPoint& point)
{
    // A repeated report must not move m_due on, or a steady stream of them would keep putting off
    // the overlays.
    if (pane == m_source && point == m_cursor)
        return;
    // Set before the redraw below, because Draw leaves out the overlays until this time and so
    // keeps up with a moving point. The redraw scheduled after kSettle adds them once the point
    // rests; a callback left from an earlier point would find m_due moved on and skip them as
    // well.
    m_due = QClock::GetNow() + std::chrono::duration_cast<QClock::TimePoint::duration>(
                                   std::chrono::duration<double>(kSettle));
    m_source = pane;
    m_cursor = point;
    if (pane == nullptr)
    {
        InvalidateRect(GetLocalBounds());
        return;
    }
    // The area size is divided by the factor, so one that is not positive counts as 1 here.
    const double f = m_factor[0] > 0.0f ? m_factor[0] : 1.0;
    // VisibleArea works in the source's image pixels, so the point is converted first.
    const QPoint c = pane->GelToPanePixel(point);
    m_visible = ZoomRules::VisibleArea(c, GetSize(), f, pane->GetPixmapSize());
    RedrawNow();
    QDelayedCallbackManager::Get().Schedule(kSettle, RedrawLater, this);
}

QPoint ZoomedAreaPane::PanePixelToView(const QPoint& p) const
{
    const ZoomScale scale{m_factor[0], m_factor[1]};
    // Gives the middle of the magnified pixel: at factor 4 with m_visible.left 10, pixel 12
    // becomes (2 + 0.49999) x 4 = 9.99996, so 10, within its view pixels 8 to 11.
    return ZoomPixelCenter(QPoint(p.x - m_visible.left, p.y - m_visible.top), scale);
}

QPoint ZoomedAreaPane::ModelToViewPoint(const QPoint& point) const
{
    if (m_source == nullptr)
        return point;
    return PanePixelToView(m_source->GelToPanePixel(point));
}

QRect ZoomedAreaPane::ModelToViewRect(const QRect& rect) const
{
    const QPoint a = ModelToViewPoint(QPoint(rect.left, rect.top));
    const QPoint b = ModelToViewPoint(QPoint(rect.right, rect.bottom));
    // Sorted, in case the source's mapping turns an axis round.
    return QRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

QRect ZoomedAreaPane::ModelToViewArea(const QRect& rect) const
{
    if (m_source == nullptr)
        return rect;
    const ZoomScale scale{m_factor[0], m_factor[1]};
    const QPoint a = m_source->GelToPanePixel(QPoint(rect.left, rect.top));
    // Covers the pixels in full, where ModelToViewRect joins their centres: three pixels at the
    // left edge of the visible part give 0 to 11 at factor 4, against 2 to 10. Only the left-top
    // corner goes through the source; the size comes from the model extent.
    const QPoint origin = ZoomPoint(QPoint(a.x - m_visible.left, a.y - m_visible.top), scale);
    const int w = NearestInt((long double)(rect.right - rect.left + 1) * scale.x);
    const int h = NearestInt((long double)(rect.bottom - rect.top + 1) * scale.y);
    return QRect(origin.x, origin.y, origin.x + w - 1, origin.y + h - 1);
}

QPoint ZoomedAreaPane::ViewToModelPoint(const QPoint& point) const
{
    if (m_source == nullptr)
        return point;
    const ZoomScale scale{m_factor[0], m_factor[1]};
    // Takes the steps of PanePixelToView backwards, unzooming before the shift: at factor 4 with
    // m_visible.left 10, view 10 gives 2 and then pixel 12.
    const QPoint p = UnzoomPoint(point, scale);
    return m_source->PaneToGelPixel(QPoint(p.x + m_visible.left, p.y + m_visible.top));
}

QRect ZoomedAreaPane::ViewToModelRect(const QRect& rect) const
{
    const QPoint a = ViewToModelPoint(QPoint(rect.left, rect.top));
    const QPoint b = ViewToModelPoint(QPoint(rect.right, rect.bottom));
    return QRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

QRect ZoomedAreaPane::ViewToModelArea(const QRect& rect) const
{
    if (m_source == nullptr)
        return rect;
    const ZoomScale scale{m_factor[0], m_factor[1]};
    // The outer form keeps image pixels that the rectangle only partly touches, which a plain
    // unzoom of its corners could drop when reduced.
    const QRect r = UnzoomRectOuter(rect, scale);
    const QPoint a =
        m_source->PaneToGelPixel(QPoint(r.left + m_visible.left, r.top + m_visible.top));
    const QPoint b =
        m_source->PaneToGelPixel(QPoint(r.right + m_visible.left, r.bottom + m_visible.top));
    return QRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

void ZoomedAreaPane::Draw(QDrawContext& context, const QRect& /*rect*/)
{
    // Stays empty without a source or a visible part, and the background then fills the whole
    // pane.
    QRect drawn(0, 0, -1, -1);
    const QRect bounds = GetLocalBounds();
    if (m_source != nullptr && !m_visible.IsEmpty())
    {
        const ZoomScale scale{m_factor[0], m_factor[1]};
        m_source->DrawPixmap(context, m_visible, true, scale, QPoint(0, 0), &drawn);
        // The overlays cost more than the pixels: only at rest, and only magnified.
        if (m_factor[0] >= 1.0f && QClock::GetNow() >= m_due && !drawn.IsEmpty())
        {
            // While the overlays draw, coordinates have to map through this pane and not the
            // source. The previous view goes back afterwards for whatever is drawn next with this
            // context.
            NBaseView* previous = context.GetMappingView();
            context.SetMappingView(this);
            m_source->DrawOverlayLayers(context, drawn, *this);
            context.SetMappingView(previous);
        }
    }
    // The background goes first where no pixel was drawn, so that the cross-hair stays whole.
    const QColor background = GetBackgroundColor();
    if (drawn.IsEmpty())
    {
        context.FillRectRGB(bounds, background);
    }
    else
    {
        // The strips above and below take the full width, those at the sides only the rows of
        // drawn, so the four never overlap. Edges are inclusive, hence the steps of one.
        if (drawn.top > bounds.top)
            context.FillRectRGB(QRect(bounds.left, bounds.top, bounds.right, drawn.top - 1),
                                background);
        if (drawn.bottom < bounds.bottom)
            context.FillRectRGB(QRect(bounds.left, drawn.bottom + 1, bounds.right, bounds.bottom),
                                background);
        if (drawn.left > bounds.left)
            context.FillRectRGB(QRect(bounds.left, drawn.top, drawn.left - 1, drawn.bottom),
                                background);
        if (drawn.right < bounds.right)
            context.FillRectRGB(QRect(drawn.right + 1, drawn.top, bounds.right, drawn.bottom),
                                background);
    }
    if (m_source == nullptr)
        return;
    const QPoint q = ModelToViewPoint(m_cursor);
    context.SetPen(kOuterCrossColor, 1);
    context.DrawCross(q, kOuterCross);
    // The source pane's own visible rectangle, in its image pixels.
    const QRect shown = m_source->ViewToModelRect(m_source->GetLocalBounds());
    // These corners are image pixels already, so only the shift and the factor apply; the cursor
    // above needed GelToPanePixel first.
    const QPoint a = PanePixelToView(QPoint(shown.left, shown.top));
    const QPoint b = PanePixelToView(QPoint(shown.right, shown.bottom));
    context.DrawRectangle(QRect(a.x, a.y, b.x, b.y));
    // Drawn last, so that it lies over the outer cross and the frame.
    context.SetPen(kInnerCrossColor, 1);
    context.DrawCross(q, kInnerCross);
}

// ZoomWindow

const NRuntimeInfo ZoomWindow::s_runtimeInfo("ZoomWindow");

int ZoomWindow::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* ZoomWindow::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& ZoomWindow::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

ZoomWindow::ZoomWindow()
    : QWindow(QWindowResource(kResourceId), QApplication::Get(), nullptr, false)
{
    SetTitle(NStr("Zoom window"));
    // Without the control no strip is made, which is why the code below tests m_strip before using
    // it; the same holds for the area.
    if (FindControl(kStripId) != nullptr)
        m_strip = new ControlPane(*this, QResource(kStripId));
    if (QControl* placeholder = FindControl(kAreaId))
    {
        // The area follows every side of the window.
        placeholder->SetAnchors(QControl::Anchors{true, true, true, true});
        m_area = new ZoomedAreaPane(*this, QResource(kAreaId));
    }
    if (QControl* text = FindControl(kHiddenTextId))
        text->SetState(1);
    if (m_area != nullptr && m_strip != nullptr)
    {
        // Moves the area to just under the strip, whose height depends on the font. The height
        // here is bottom - top, one less than the pixel count, so adding it to the new top gives
        // the inclusive bottom and keeps the size.
        const QRect strip = m_strip->GetPaneRect();
        const QRect area = m_area->GetPaneRect();
        const int height = area.bottom - area.top;
        m_area->PlacePane(
            QRect(area.left, strip.bottom + 2, area.right, strip.bottom + 2 + height));
    }
    SetMinSize(QPoint(kMinimumSize, kMinimumSize));
    SetSize(QPoint(kOuterSize, kOuterSize));
    // Comes after both panes are made, so that they start with the same factor.
    SetZoomFactor(kStartFactor);
    RestorePlacement(QPoint(0, 0));
}

ZoomWindow::~ZoomWindow() = default;

ZoomWindow* ZoomWindow::Open()
{
    auto* window = new ZoomWindow();
    window->Show();
    return window;
}

void ZoomWindow::SetZoomFactor(float f)
{
    // The area's mappings divide by the factor, so 0 and negative values are dropped.
    if (f <= 0.0f)
        return;
    if (m_strip != nullptr)
        m_strip->SetZoomFactor(f);
    if (m_area != nullptr)
        m_area->SetZoomFactor(f);
}

float ZoomWindow::GetZoomFactor() const
{
    // The 0 given without a strip is a value SetZoomFactor refuses.
    return m_strip != nullptr ? float(m_strip->GetZoomFactor()) : 0.0f;
}

// ZoomParam

ZoomParam::ZoomParam()
{
    // The window parameter must be added first: Record and ReadFromScript take it at index 0 and
    // the factor at index 1.
    AddDef(
        []
        { return std::unique_ptr<NParameter::Def>(std::make_unique<WindowParam<ZoomWindow>>()); });
    AddFloat(NStr("Zoom Factor"), 1.0, 0.01f, FLT_MAX);
}

const ZoomParam& ZoomParam::Instance()
{
    static const ZoomParam instance;
    return instance;
}

void ZoomParam::Record(const ZoomWindow& window)
{
    NCommandManager& manager = NCommandManager::Instance();
    NCmd* command = manager.FindCommand(ZoomWindow::kFactorCommand);
    if (command == nullptr)
        return;
    // Lives to the end of the function, so it spans both the parameters and the undo entry.
    const NCommandManager::Record record(command);
    const std::unique_ptr<NParameterList> list = Instance().NewList();
    StoreWindowInParameters(window, static_cast<NParameterList&>(*list->GetAt(0)));
    list->GetAt(1)->SetFloat(window.GetZoomFactor());
    manager.RecordParameters(*list);
    (void)EmptyUndo::Create(command);
}

bool ZoomParam::ReadFromScript(ZoomWindow*& window, float& factor)
{
    const std::unique_ptr<NParameterList> list = Instance().NewList();
    if (!NCommandManager::Instance().GetScriptParameters(*list))
        return false;
    QWindow* found = GetWindowFromParameters(static_cast<NParameterList&>(*list->GetAt(0)));
    // The parameters may lead to a window of another class, so the cast is tested before either
    // output is written; on false both keep their values.
    auto* zoom = found != nullptr
                     ? static_cast<ZoomWindow*>(found->RuntimeCast(ZoomWindow::s_runtimeInfo))
                     : nullptr;
    if (zoom == nullptr)
        return false;
    window = zoom;
    factor = list->GetAt(1)->GetFloat();
    return true;
}

void UpdateZoomWindows(GelPane* pane, const QPoint& point)
{
    const NDynamicArray<ZoomedAreaPane*>& registry = Registry();
    // Runs from the end down, so that an area removed during its own call does not shift those
    // still to be visited.
    for (int i = registry.GetCount() - 1; i >= 0; --i)
        registry[i]->Follow(pane, point);
}

void RedrawZoomWindowsOf(const GelPane& pane)
{
    const NDynamicArray<ZoomedAreaPane*>& registry = Registry();
    // Serves changes in the pane's own content, which Follow would pass over because pane and
    // point are the same.
    for (int i = registry.GetCount() - 1; i >= 0; --i)
        if (registry[i]->GetSourcePane() == &pane)
            registry[i]->RedrawNow();
}

void ForgetPaneInZoomWindows(const GelPane& pane)
{
    const NDynamicArray<ZoomedAreaPane*>& registry = Registry();
    // The areas only compare this address with their source, and those that match drop it.
    for (int i = registry.GetCount() - 1; i >= 0; --i)
        registry[i]->ForgetPane(&pane);
}
