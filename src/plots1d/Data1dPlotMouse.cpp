// The mouse over a 1D plot: the five tools of the report, the wheel zoom and the cursor.
#include "plots1d/Data1dPlotPlotter.h"

#include "base/NNumberStr.h"
#include "base/NStr.h"
#include "msrun/ImageAxes.h"
#include "plots1d/Data1d.h"
#include "plots1d/Data1dManager.h"
#include "plots1d/Data1dOverlay.h"
#include "plots1d/DrawingPointInfoContainer.h"
#include "plots1d/Data1dOverlayManager.h"
#include "plots1d/Data1dPlotReport.h"
#include "plots1d/ScrollData1dPlotWithTextRootView.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QMessage.h"
#include "view/NGridCell.h"
#include "view/NMouseEvent.h"
#include "view/NPlotterAxe.h"
#include "view/QDrawContext.h"
#include "view/QMouseTrack.h"
#include "view/QRootPane.h"
#include "view/QViewServices.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
constexpr double kHoverDelay = 0.1;
constexpr double kDragPause = 0.06;
constexpr int kBandColor = 7;
constexpr int kGiveIntervalCommand = 39328;
// Cursor-table entries of the tools.
constexpr int kMoveCursor = 5;
constexpr int kZoomCursor = 4;
constexpr int kSelectionCursor = 2;

// Runs after the delay, so it uses the pointer's latest position instead of the one at scheduling
// time. The plotter must still exist then; one that is no longer visible shows nothing.
void ShowHoverLater(void* plotter)
{
    auto& self = *static_cast<Data1dPlotPlotter*>(plotter);
    if (self.IsVisible())
        self.ShowHoverInfo(self.GetLastMouse());
}

/// The drag of a tool: each pointer move, and every 60 ms while the pointer rests, is one step.
class PlotDragTask : public QMouseTrack
{
public:
    PlotDragTask(Data1dPlotPlotter& plotter, std::function<void(const QPoint&, bool)> step,
                 std::function<void()> erase)
        : QMouseTrack(&plotter, false, kDragPause), m_step(std::move(step)),
          m_erase(std::move(erase))
    {
    }
    [[nodiscard]] QDrawContext* Context() const { return GetDrawContext(); }
    [[nodiscard]] int Keys() const { return GetKeys(); }

protected:
    // The flag tells the step whether the pointer moved or only rests; a resting pointer can still
    // scroll the plot.
    void Track(const QPoint& point) override { m_step(point, true); }
    void Hold(const QPoint& point) override { m_step(point, false); }
    // Nothing to do here, because the step removes the old band itself before it draws the next
    // one.
    void Erase() override {}
    void End() override { m_erase(); }

private:
    std::function<void(const QPoint&, bool)> m_step;
    std::function<void()> m_erase;
};
} // namespace

// The range stays 0 to 1 unless the report has a range bar to supply the limits.
void Data1dPlotPlotter::GetFullRange(double& low, double& high) const
{
    low = 0.0;
    high = 1.0;
    if (const ScrollData1dPlotWithTextRootView* bar =
            m_report != nullptr ? m_report->GetRangeBar() : nullptr)
        (void)bar->GetLimits(low, high);
}

// Shifts the interval back into the range without changing its width, unless the range is
// narrower. In 0 to 100, the interval -10 to 20 becomes 0 to 30, 90 to 120 becomes 70 to 100, and
// -10 to 120 is cut to 0 to 100.
void Data1dPlotPlotter::ClampKeepingWidth(double& from, double& to, double low, double high)
{
    const double width = to - from;
    if (from < low)
    {
        from = low;
        to = std::min(high, low + width);
    }
    else if (to > high)
    {
        to = high;
        from = std::max(low, high - width);
    }
}

// Takes the pixel along the data axis, x or y by its direction; IntensityAt takes the other one.
// Points are in the plotter's coordinates.
double Data1dPlotPlotter::DataValueAt(const QPoint& point) const
{
    return GetDataAxis()->PixelToValue(IsDataHorizontal() ? point.x : point.y);
}

double Data1dPlotPlotter::IntensityAt(const QPoint& point) const
{
    return GetIntensityAxis()->PixelToValue(IsDataHorizontal() ? point.y : point.x);
}

void Data1dPlotPlotter::ApplyInterval(double from, double to)
{
    const NPlotterAxe& axis = *GetDataAxis();
    // Copied before SetDataRange, because axis refers to the live axis and would show the new
    // scale afterwards.
    const double scaleMin = axis.GetScaleMin();
    const double scaleMax = axis.GetScaleMax();
    SetDataRange(from, to);
    UpdateRangeBar(from, to);
    // A changed scale also changes the axes drawn outside the plotter, so the whole cell is
    // refreshed; otherwise redrawing the plotter is enough.
    if (axis.GetScaleMin() != scaleMin || axis.GetScaleMax() != scaleMax)
        RefreshCell();
    else
        Invalidate();
}

int Data1dPlotPlotter::CursorEntryAt(const QPoint& point) const
{
    const int tool = m_report != nullptr ? m_report->GetTool() : Data1dPlotReport::kMoveTool;
    switch (tool)
    {
    case Data1dPlotReport::kMoveTool:
        return kMoveCursor;
    case Data1dPlotReport::kZoomTool:
        return kZoomCursor;
    case Data1dPlotReport::kSelectionTool:
        return kSelectionCursor;
    default:
        break;
    }
    // Only the Origin and Marker tools get here. The report cannot be null any more, since without
    // one the tool counts as Move and has returned above.
    const double position = tool == Data1dPlotReport::kOriginTool ? m_origin : m_marker;
    // Five pixels expressed in data units: with 100 units over 200 pixels this is 2.5. The
    // absolute value covers an axis whose values fall as the pixels rise.
    const double tolerance =
        std::abs(GetDataAxis()->PixelToValue(5) - GetDataAxis()->PixelToValue(0));
    const double value = DataValueAt(point);
    const Data1dOverlayManager* layers = m_report->GetLayers();
    // Near means within the tolerance, or that the value under the pointer snaps exactly to the
    // position. An unset position is never near.
    const bool near = position != kNoValue &&
                      (std::abs(value - position) <= tolerance ||
                       (layers != nullptr && layers->SnapValue(value) == position));
    if (near)
        return IsDataHorizontal() ? 11 : 12;
    return IsDataHorizontal() ? 50 : 51;
}

void Data1dPlotPlotter::UpdateCursorShape(const QPoint& point)
{
    (void)SetViewCursor(CursorEntryAt(point));
}

void Data1dPlotPlotter::HideHoverInfo()
{
    m_hover->ShowOnImages(false);
    if (QRootPane* root = GetRootPane())
        root->HideTitleTip();
}

// The point comes from the nearest drawn point of the curves within 5 pixels.
void Data1dPlotPlotter::ShowHoverInfo(const QPoint& where)
{
    // Hidden before the tests below, so a pointer that is near no curve leaves no old tip behind.
    HideHoverInfo();
    const Data1dOverlayManager* layers = m_report != nullptr ? m_report->GetLayers() : nullptr;
    const Data1dManager* curves = m_report != nullptr ? m_report->GetCurves() : nullptr;
    if (layers == nullptr || curves == nullptr)
        return;
    const QPoint size = GetSize();
    // The pointer can be outside the plotter. The inner max keeps the upper bound from dropping
    // below 0, which std::clamp does not allow.
    const QPoint point(std::clamp(where.x, 0, std::max(size.x - 1, 0)),
                       std::clamp(where.y, 0, std::max(size.y - 1, 0)));
    const NPlotterAxe& data = *GetDataAxis();
    const NPlotterAxe& intensity = *GetIntensityAxis();
    QPoint pixel;
    const int index = layers->NearestCurvePoint(point, data, intensity, true,
                                                m_report->sameScale || m_report->fixedScale, pixel);
    if (index < 0)
        return;
    const Data1d& curve = layers->GetOverlay(index).GetCurve();
    if (!curve.IsVisible() || curve.GetMSRun() == nullptr)
        return;
    const double x = data.PixelToValue(pixel.x);
    const double y = intensity.PixelToValue(pixel.y);
    const double first = data.PixelToValue(0);
    const double last = data.PixelToValue(std::max(data.GetLength() - 1, 0));
    const bool horizontal = IsDataHorizontal();
    auto info = std::make_unique<DrawingPointInfoContainer::DrawingPointInfo>();
    info->run = curve.GetMSRun();
    // Stores a data value and an intensity bound as horizontal, then vertical coordinate, so the
    // calls below need not care about the data axis's direction.
    const auto pair = [&](double* out, double value, double bound)
    {
        out[0] = horizontal ? value : bound;
        out[1] = horizontal ? bound : value;
    };
    pair(info->lineStart, x, curve.GetObjectLow());
    pair(info->lineEnd, x, curve.GetObjectHigh());
    // Values may fall along the pixels, so the smaller end is picked for the start and the larger
    // for the end.
    pair(info->bandStart, std::min(first, last), curve.GetObjectLow());
    pair(info->bandEnd, std::max(first, last), curve.GetObjectHigh());
    info->verticalData = horizontal ? 0 : 1;
    info->colour = curve.GetColor();
    NString name;
    curve.GetObjectName(name);
    NString range;
    curve.GetRangeText(range);
    // Three lines: the object's name; the function's name, when there is one, with the range; then
    // the data value with both units and the intensity.
    NString text(NStr("Annotation "));
    text.Append(name, NStr("\n"));
    if (curve.GetFunction() >= 0)
    {
        NString function;
        curve.GetFunctionName(function);
        text.Append(function, NStr(" "));
    }
    text.Append(range, NStr("\n"), NNumberStr(x, 6, 3), NStr(" "));
    text.Append(GetAxisUnitName(curves->GetAbscissaUnit()), NStr(", "),
                GetAxisUnitName(curves->GetOrdinateUnit()), NStr(" "));
    text.Append(NNumberStr(y, 6, 3));
    info->label = NString(NNumberStr(x, 6, 3));
    info->tipText = text;
    // Copied because info is moved into the container on the next line, while the tip needs the
    // colour's address after that.
    const QColor colour = info->colour;
    m_hover->Add(std::move(info));
    m_hover->ShowOnImages(true);
    // A tint of one tenth colour and nine tenths white: pure red (255, 0, 0) gives (255, 230,
    // 230).
    const QColor background(255 - (255 - colour.red) / 10, 255 - (255 - colour.green) / 10,
                            255 - (255 - colour.blue) / 10);
    if (QRootPane* root = GetRootPane())
        root->ShowTitleTip(where + NBaseView::GetOrigin(), QPoint(0, 0), m_hover->Get(0).tipText,
                           QRect(where.x, where.y, where.x, where.y), &colour, &background);
}

void Data1dPlotPlotter::SelectAt(const QPoint& point)
{
    Data1dOverlayManager* layers = m_report != nullptr ? m_report->GetLayers() : nullptr;
    if (layers == nullptr)
        return;
    // Edges are inclusive, so equal corners make a rectangle of one pixel.
    const QRect rect(point.x, point.y, point.x, point.y);
    const bool common = m_report->sameScale || m_report->fixedScale;
    // Annotations win: peaks are tried only when no annotation was hit. SelectInRect, by contrast,
    // takes both.
    if (!layers->SelectAnnotationsInRect(rect, *GetDataAxis(), *GetIntensityAxis(), common, true))
        (void)layers->SelectPeaksInRect(rect, *GetDataAxis(), *GetIntensityAxis(), common,
                                        m_report->GetPeakShape(), true);
}

void Data1dPlotPlotter::SelectInRect(const QRect& rect)
{
    Data1dOverlayManager* layers = m_report != nullptr ? m_report->GetLayers() : nullptr;
    if (layers == nullptr)
        return;
    const bool common = m_report->sameScale || m_report->fixedScale;
    (void)layers->SelectAnnotationsInRect(rect, *GetDataAxis(), *GetIntensityAxis(), common, false);
    (void)layers->SelectPeaksInRect(rect, *GetDataAxis(), *GetIntensityAxis(), common,
                                    m_report->GetPeakShape(), false);
}

void Data1dPlotPlotter::ClearSelection()
{
    if (Data1dManager* curves = m_report != nullptr ? m_report->GetCurves() : nullptr)
    {
        curves->SelectAllAnnotations(false);
        curves->SelectAllPeaks(false);
    }
}

void Data1dPlotPlotter::OnMouseMove(const NMouseEvent& event, bool& handled)
{
    // Stored first, because the delayed hover callback reads it.
    m_lastMouse = event.GetPositionIn(*this);
    const QPoint size = GetSize();
    // The top kRoom rows do not count as plot here, so the cursor values are cleared over them.
    if (m_lastMouse.x >= 0 && m_lastMouse.y >= kRoom && m_lastMouse.x < size.x &&
        m_lastMouse.y < size.y)
        ShowCursorValues(DataValueAt(m_lastMouse), IntensityAt(m_lastMouse));
    else
        ClearCursorValues();
    HideHoverInfo();
    QDelayedCallbackManager::Get().Schedule(kHoverDelay, &ShowHoverLater, this);
    UpdateCursorShape(m_lastMouse);
    handled = true;
}

void Data1dPlotPlotter::OnMouseLeave()
{
    HideHoverInfo();
    ClearCursorValues();
}

bool Data1dPlotPlotter::OnMouseWheel(const NMouseEvent& event)
{
    const double v = DataValueAt(event.GetPositionIn(*this));
    double from = m_from;
    double to = m_to;
    // Both cases keep the value v under the pointer in place. With 20 to 40 shown and v at 25,
    // zooming out gives 15 to 55 and zooming in 22.5 to 32.5; v lies a quarter of the way along
    // each time.
    if (event.GetNotches() < 0)
    {
        from = 2 * m_from - v;
        to = 2 * m_to - v;
    }
    else
    {
        from = (v + m_from) / 2;
        to = (v + m_to) / 2;
    }
    double low = 0;
    double high = 0;
    GetFullRange(low, high);
    ClampKeepingWidth(from, to, low, high);
    // An interval below the minimum width is dropped, and so is an unchanged one, as when the
    // whole range is already shown.
    if (to - from >= m_minWidth && (from != m_from || to != m_to))
    {
        SetDataRange(from, to);
        UpdateRangeBar(from, to);
        RefreshCell();
    }
    HideHoverInfo();
    QDelayedCallbackManager::Get().Schedule(kHoverDelay, &ShowHoverLater, this);
    return true;
}

// The whole drag runs inside this call: the press is handled first, task.Run then feeds the
// pointer to the step, and the switch at the end acts on the release. The lambdas share this
// method's local variables by reference, which holds only because the task ends before the method
// does.
bool Data1dPlotPlotter::OnMouseDown(const NMouseEvent& event)
{
    if (m_report == nullptr)
        return true;
    const int tool = m_report->GetTool();
    // Relies on the tools' values running without a gap from Move to Marker.
    if (tool < Data1dPlotReport::kMoveTool || tool > Data1dPlotReport::kMarkerTool)
        return true;
    double low = 0;
    double high = 0;
    GetFullRange(low, high);
    const QPoint press = event.GetPositionIn(*this);
    if (event.button == NMouseEvent::kMiddle)
        return true;
    if (event.button == NMouseEvent::kRight)
    {
        switch (tool)
        {
        case Data1dPlotReport::kZoomTool:
        {
            const double v = DataValueAt(press);
            const double width = m_to - m_from;
            // Doubles the width around the value pressed, as the wheel does when zooming out. In a
            // range of 0 to 100 with 10 to 30 shown, a press at 25 gives -5 to 35, which the test
            // below shifts to 0 to 40.
            double from = 2 * m_from - v;
            double to = 2 * m_to - v;
            if (from < low)
            {
                from = low;
                to = std::min(high, low + 2 * width);
            }
            else if (to > high)
            {
                to = high;
                from = std::max(low, high - 2 * width);
            }
            ApplyInterval(from, to);
            break;
        }
        case Data1dPlotReport::kSelectionTool:
            ApplyInterval(GetDataAxis()->GetScaleMin(), GetDataAxis()->GetScaleMax());
            break;
        case Data1dPlotReport::kOriginTool:
            ClearOrigin();
            Invalidate();
            break;
        case Data1dPlotReport::kMarkerTool:
            ClearMarker();
            Invalidate();
            break;
        default:
            break;
        }
        return true;
    }

    // A double click: Move gives the interval to the other plots of the same kind.
    NMouseEvent press2 = event;
    // Works on a copy because the event is const; detection runs only when the event is not
    // already marked as a double click.
    if (!press2.doubleClick)
        press2.DetectDoubleClick();
    // With the other tools a double click goes on below as an ordinary press.
    if (press2.doubleClick)
    {
        if (tool == Data1dPlotReport::kMoveTool)
        {
            QMessage give(kGiveIntervalCommand);
            (void)m_report->DoCommand(give);
            return true;
        }
        if (tool == Data1dPlotReport::kSelectionTool)
        {
            if (Data1dOverlayManager* layers = m_report->GetLayers())
                layers->DoubleClickAt(press, *GetDataAxis(), *GetIntensityAxis(),
                                      m_report->sameScale || m_report->fixedScale);
            RefreshCell();
            return true;
        }
    }

    const double tolerance =
        std::abs(GetDataAxis()->PixelToValue(5) - GetDataAxis()->PixelToValue(0));
    // Kept as a data value instead of a pixel, so the start of the drag stays right when the plot
    // scrolls under it.
    double grabbed = std::clamp(DataValueAt(press), low, high);
    const double startIntensity = IntensityAt(press);
    // A press at least 5 pixels away from the line moves it there at once; a closer press takes
    // hold of it without a jump.
    if (tool == Data1dPlotReport::kOriginTool && std::abs(grabbed - m_origin) >= tolerance)
    {
        SetOrigin(grabbed, false);
        Invalidate();
    }
    else if (tool == Data1dPlotReport::kMarkerTool && std::abs(grabbed - m_marker) >= tolerance)
    {
        SetMarker(grabbed);
        Invalidate();
    }
    ShowCursorValues(grabbed, startIntensity);

    const QPoint size = GetSize();
    const bool horizontal = IsDataHorizontal();
    // The plot zone leaves out kRoom pixels: at the top with a horizontal data axis, at the right
    // with a vertical one.
    const QRect zone = horizontal ? QRect(0, kRoom, size.x - 1, size.y - 1)
                                  : QRect(0, 0, size.x - 1 - kRoom, size.y - 1);
    double current = grabbed;
    QPoint previous = press;
    QPoint release = press; // kept inside the plot zone
    int keys = event.keys;
    bool moved = false;
    QRect band = kEmptyRect;
    // Null outside the task's lifetime, which makes drawBand do nothing.
    PlotDragTask* running = nullptr;
    // Drawn in XOR mode, so drawing the same rectangle a second time removes it. An empty
    // rectangle is skipped, which makes the first erase harmless.
    const auto drawBand = [&](const QRect& rect)
    {
        QDrawContext* context = running != nullptr ? running->Context() : nullptr;
        if (context == nullptr || rect.IsEmpty())
            return;
        context->SetXorPen(kBandColor, 1);
        context->DrawLine(QPoint(rect.left, rect.top), QPoint(rect.right, rect.top));
        context->DrawLine(QPoint(rect.right, rect.top), QPoint(rect.right, rect.bottom));
        context->DrawLine(QPoint(rect.right, rect.bottom), QPoint(rect.left, rect.bottom));
        context->DrawLine(QPoint(rect.left, rect.bottom), QPoint(rect.left, rect.top));
    };
    // Handles one pointer move or one pause: scroll if needed, redraw the band, and, for a real
    // move only, let the tool act.
    const auto step = [&](const QPoint& raw, bool pointerMoved)
    {
        UpdateCursorShape(raw);
        const QPoint point(std::clamp(raw.x, zone.left, zone.right),
                           std::clamp(raw.y, zone.top, zone.bottom));
        release = point;
        current = std::clamp(DataValueAt(point), low, high);
        bool scrolled = false;
        const double lower = GetDataAxis()->GetScaleMin();
        const double upper = GetDataAxis()->GetScaleMax();
        const double width = m_to - m_from;
        // When the value lies outside the axis's scale, the interval shifts by m_minWidth at each
        // step. Pauses count as steps too, so scrolling goes on while the pointer rests.
        if (current > upper || current < lower)
        {
            double from = m_from;
            double to = m_to;
            if (tool == Data1dPlotReport::kMoveTool)
            {
                // The content follows the pointer out of the plot.
                if (current > upper)
                {
                    from = std::max(low, lower - m_minWidth);
                    to = from + width;
                    // The grabbed value becomes the end of the interval on the pointer's side, so
                    // later moves drag from there.
                    grabbed = to;
                }
                else
                {
                    to = std::min(high, upper + m_minWidth);
                    from = to - width;
                    grabbed = from;
                }
                scrolled = true;
            }
            else if (current > upper)
            {
                // The other tools shift the interval towards the pointer and put the current value
                // on its new edge.
                to = upper + m_minWidth;
                from = to - width;
                current = to;
            }
            else
            {
                from = lower - m_minWidth;
                to = from + width;
                current = from;
            }
            ApplyInterval(from, to);
        }
        if (tool == Data1dPlotReport::kZoomTool || tool == Data1dPlotReport::kSelectionTool)
        {
            drawBand(band);
            // Both ends are converted from data values at each step, because scrolling changes
            // their pixels.
            const int a = GetDataAxis()->ValueToPixel(grabbed);
            const int b = GetDataAxis()->ValueToPixel(current);
            QRect next;
            // The zoom band spans the zone across the data axis, as only the data interval
            // matters; the selection band also follows the intensity.
            if (tool == Data1dPlotReport::kZoomTool)
                next = horizontal ? QRect(std::min(a, b), zone.top, std::max(a, b), zone.bottom)
                                  : QRect(zone.left, std::min(a, b), zone.right, std::max(a, b));
            else
            {
                const int c = GetIntensityAxis()->ValueToPixel(startIntensity);
                const int d = horizontal ? point.y : point.x;
                next = horizontal ? QRect(std::min(a, b), std::min(c, d), std::max(a, b),
                                          std::max(c, d))
                                  : QRect(std::min(c, d), std::min(a, b), std::max(c, d),
                                          std::max(a, b));
            }
            band = next;
            drawBand(band);
        }
        // Pauses end here, so moved becomes true only when the pointer has really changed its
        // place.
        if (!pointerMoved || raw == previous)
            return;
        // Must be computed before previous is overwritten on the next line.
        const bool alongChanged = horizontal ? raw.x != previous.x : raw.y != previous.y;
        previous = raw;
        moved = true;
        bool handled = false;
        OnMouseMove(NMouseEvent(raw, 0, this), handled);
        // Replaces the values that OnMouseMove has just shown for the raw position with those of
        // the clamped one.
        ShowCursorValues(current, IntensityAt(point));
        switch (tool)
        {
        case Data1dPlotReport::kMoveTool:
            // Skipped after a scroll, which has already moved the interval in this step.
            if (alongChanged && !scrolled)
            {
                // The grabbed value stays under the pointer.
                double from = grabbed - (DataValueAt(point) - m_from);
                // With 20 to 40 shown, 30 grabbed and the pointer now over 33, from is 30 - (33 -
                // 20) = 17 and to is 37, which puts 30 back under the pointer.
                double to = from + width;
                ClampKeepingWidth(from, to, low, high);
                ApplyInterval(from, to);
            }
            break;
        case Data1dPlotReport::kOriginTool:
            // The second argument is false while the drag lasts and true once, at the release.
            SetOrigin(current, false);
            Invalidate();
            break;
        case Data1dPlotReport::kMarkerTool:
            SetMarker(current);
            Invalidate();
            break;
        default:
            break;
        }
    };
    {
        PlotDragTask task(*this, step, [&] { drawBand(band); });
        // Set before Run, since the steps draw through the task's context, and cleared before the
        // task is destroyed.
        running = &task;
        task.Run(press);
        // From here on the modifier keys are those the task reports, not those of the press.
        keys = task.Keys();
        running = nullptr;
    }

    switch (tool)
    {
    case Data1dPlotReport::kOriginTool:
        SetOrigin(current, true);
        break;
    case Data1dPlotReport::kSelectionTool:
    {
        // Without Control or Alt the old selection goes first; with either key the new hits are
        // added to it.
        if ((keys & (NMouseEvent::kControl | NMouseEvent::kAlt)) == 0)
            ClearSelection();
        // A drag selects everything in its rectangle; a press without movement selects at that one
        // pixel.
        if (moved)
        {
            // The start's data coordinate follows any scrolling of the drag.
            const int along = GetDataAxis()->ValueToPixel(grabbed);
            // Only the data coordinate is recomputed, because scrolling shifts the plot along that
            // axis alone.
            const QPoint start = horizontal ? QPoint(along, press.y) : QPoint(press.x, along);
            QRect rect;
            rect.SetFromPoints(start, release);
            SelectInRect(rect);
        }
        else
            SelectAt(press);
        ApplyInterval(GetDataAxis()->GetScaleMin(), GetDataAxis()->GetScaleMax());
        break;
    }
    case Data1dPlotReport::kZoomTool:
    {
        const double span = std::abs(current - grabbed);
        double from = m_from;
        double to = m_to;
        // A span below a ten-thousandth of the interval counts as a click and halves the interval
        // around the value: with 20 to 40 shown, a click at 25 gives 22.5 to 32.5.
        if (span < std::abs(m_to - m_from) / 10000.0)
        {
            from = (grabbed + m_from) / 2;
            to = (grabbed + m_to) / 2;
        }
        else if (span >= m_minWidth)
        {
            // A span between the click limit and the minimum width changes neither end, so the
            // present interval is applied again.
            from = std::max(low, std::min(grabbed, current));
            to = std::min(high, std::max(grabbed, current));
        }
        // Stops a click from zooming in below the minimum width.
        if (to - from >= m_minWidth)
            ApplyInterval(from, to);
        break;
    }
    default:
        break;
    }
    // The Marker tool has already invalidated the plotter after each SetMarker above.
    if (tool != Data1dPlotReport::kMarkerTool)
        RefreshCell();
    UpdateCursorShape(previous);
    return true;
}
