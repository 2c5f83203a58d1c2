/*
 * Keeps a range bar in step with a 1D plot in both directions. From the plot, SetPane turns the
 * visible pixels into fractions of the image and the image's corner values into a full range. From
 * the user, a drag or a commit ends in RangeChanged, which reads the bar's values back and hands
 * the interval to the report's pane. The shown interval is stored in data units beside the bar's
 * fractions, and m_set tells whether there is a range; while it is false, SetShown, UpdateRange
 * and RangeChanged do nothing.
 */
#include "plots1d/ScrollData1dPlotWithTextRootView.h"

#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "plots1d/Data1dPlotPane.h"
#include "plots1d/Data1dPlotReport.h"
#include "ui/QResource.h"
#include "view/QViewServices.h"

#include <algorithm>
#include <cmath>

const NRuntimeInfo ScrollData1dPlotWithTextRootView::s_runtimeInfo(
    "ScrollData1dPlotWithTextRootView");

int ScrollData1dPlotWithTextRootView::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* ScrollData1dPlotWithTextRootView::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& ScrollData1dPlotWithTextRootView::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

ScrollData1dPlotWithTextRootView::Listener::Listener(ScrollData1dPlotWithTextRootView& view,
                                                     GelPane& pane)
    : NModificationNotifier::Listener(&pane.GetViewNotifier()), m_view(view)
{
}

void ScrollData1dPlotWithTextRootView::Listener::OnNotify()
{
    // The full range and the shown interval stay. Without a pane, OnResized restores the bar from
    // its fractions alone until SetPane is called again.
    m_view.ForgetPane();
}

// The bar runs along the plot's data axis. A window made while "AxisInverted" is on keeps that
// rule too: its bar turns with the plot when the preference changes.
ScrollData1dPlotWithTextRootView::ScrollData1dPlotWithTextRootView(Data1dPlotReport& report,
                                                                   int placeholder,
                                                                   bool horizontalLayout,
                                                                   int option)
    : RangeControlRootView(report, QResource(placeholder), horizontalLayout), m_report(report),
      m_horizontalLayout(horizontalLayout), m_invertedAtCreation(AreMassSpectraVertical())
{
    SetListenerOption(option);
    Clear();
}

ScrollData1dPlotWithTextRootView::~ScrollData1dPlotWithTextRootView()
{
    m_paneListener.reset();
}

bool ScrollData1dPlotWithTextRootView::IsBarHorizontal() const
{
    // With the preference as it was at creation the bar follows the layout; once it differs, the
    // result flips. A horizontal layout created with false gives true, and gives false after the
    // preference turns true.
    return (AreMassSpectraVertical() != m_invertedAtCreation) != m_horizontalLayout;
}

bool ScrollData1dPlotWithTextRootView::ComputeFractions(const Gel& run, const QRect& visible,
                                                        bool alongX, double& first, double& last,
                                                        double& start, double& end)
{
    const QRect image = run.GetImageRect();
    if (image.IsEmpty())
        return false;
    double a[2];
    double b[2];
    run.PixelToValue(QPoint(image.left, image.top), a);
    run.PixelToValue(QPoint(image.right, image.bottom), b);
    const int which = alongX ? 0 : 1;
    first = a[which];
    last = b[which];
    const int imageLow = alongX ? image.left : image.top;
    const int imageHigh = alongX ? image.right : image.bottom;
    const int low = alongX ? visible.left : visible.top;
    const int high = alongX ? visible.right : visible.bottom;
    // An image one pixel long has no extent to divide by: all of it shows.
    const int n = imageHigh - imageLow;
    start = 0.0;
    end = 1.0;
    if (n > 0)
    {
        // The cast comes before the division, which would otherwise drop the fraction. Image edges
        // 0 and 200 with a visible part from 50 to 150 give 0.25 and 0.75.
        start = double(low - imageLow) / n;
        end = double(high - imageLow) / n;
    }
    // A visible part that sticks out on either side, say from -10, counts as the whole image
    // rather than being cut at the edge.
    if (start < 0.0 || end > 1.0 || !std::isfinite(start) || !std::isfinite(end))
    {
        start = 0.0;
        end = 1.0;
    }
    return true;
}

void ScrollData1dPlotWithTextRootView::SetPane(GelPane* pane)
{
    if (pane == nullptr || pane->GetDisplayImage() == nullptr)
        return;
    // The old listener goes before the pointer changes, so a notice from the former pane cannot
    // clear the new one.
    m_paneListener.reset();
    m_pane = pane;
    m_paneListener = std::make_unique<Listener>(*this, *pane);
    const QRect visible = pane->PaneToGelRect(pane->GetLocalBounds());
    const Data1dManager* curves = m_report.GetCurves();
    const bool alongX = curves == nullptr || !m_report.IsChromatogram();
    double first = 0.0;
    double last = 0.0;
    double start = 0.0;
    double end = 1.0;
    if (!ComputeFractions(pane->GetGel(), visible, alongX, first, last, start, end))
        return;
    SetFullRange(first, last);
    // SetFullRange has already placed the bar from the earlier interval, so the pane's fractions
    // must come after it to win; the interval is then derived from them. With a full range of 100
    // to 1100, fractions 0.25 and 0.5 give 350 to 600.
    SetRange(start, end, false);
    m_low = m_fullLow + (m_fullHigh - m_fullLow) * start;
    m_high = m_fullLow + (m_fullHigh - m_fullLow) * end;
}

void ScrollData1dPlotWithTextRootView::SetFullRange(double low, double high)
{
    GetControl().ChangeState(kSetVisible);
    ChangeState(kSetVisible);
    Activate();
    // Taken before m_set changes, because SetShown returns at once while m_set is false.
    const bool first = !m_set;
    m_set = true;
    m_fullLow = std::min(low, high);
    m_fullHigh = std::max(low, high);
    SetLimits(m_fullLow, m_fullHigh);
    // A kept interval is clamped into the new limits: 20 to 40 becomes 30 to 40 when the full
    // range turns into 30 to 100, and collapses to 50 to 50 for 50 to 100.
    if (first)
        SetShown(m_fullLow, m_fullHigh);
    else
        SetShown(m_low, m_high);
}

void ScrollData1dPlotWithTextRootView::SetShown(double low, double high)
{
    if (!m_set)
        return;
    m_low = std::clamp(std::min(low, high), m_fullLow, m_fullHigh);
    m_high = std::clamp(std::max(low, high), m_fullLow, m_fullHigh);
    UpdateRange(m_low, m_high);
}

void ScrollData1dPlotWithTextRootView::UpdateRange(double from, double to)
{
    if (!m_set)
        return;
    const double width = m_fullHigh - m_fullLow;
    double start = 0.0;
    double end = 1.0;
    // A range without width puts the bar over all of the track.
    if (width > 0.0 && std::isfinite(width))
    {
        start = (from - m_fullLow) / width;
        end = (to - m_fullLow) / width;
    }
    SetRange(start, end, false);
}

void ScrollData1dPlotWithTextRootView::GetInterval(double& low, double& high) const
{
    low = m_set ? m_low : 0.0;
    high = m_set ? m_high : 0.0;
}

void ScrollData1dPlotWithTextRootView::GetFullRange(double& low, double& high) const
{
    low = m_set ? m_fullLow : 0.0;
    high = m_set ? m_fullHigh : 0.0;
}

void ScrollData1dPlotWithTextRootView::Clear()
{
    GetControl().ChangeState(kClearVisible);
    ChangeState(kClearVisible);
    Deactivate();
    // With m_set false the next SetFullRange counts as a first one and shows its whole range.
    m_set = false;
    m_fullLow = 0.0;
    m_fullHigh = 1.0;
    m_low = m_high = 0.0;
}

void ScrollData1dPlotWithTextRootView::RangeChanged()
{
    if (!m_set)
        return;
    double first = 0.0;
    double second = 0.0;
    GetValues(first, second);
    m_low = std::clamp(std::min(first, second), m_fullLow, m_fullHigh);
    m_high = std::clamp(std::max(first, second), m_fullLow, m_fullHigh);
    if (auto* pane = dynamic_cast<Data1dPlotPane*>(m_report.GetPane()))
        pane->SetInterval(m_low, m_high);
}

void ScrollData1dPlotWithTextRootView::OnRangeChanged(int phase, int keys)
{
    RangeControlRootView::OnRangeChanged(phase, keys);
    if (phase == RangeControlListener::kDragging && IsActive())
        RangeChanged();
}

void ScrollData1dPlotWithTextRootView::OnRangeCommitted()
{
    RangeChanged();
}

void ScrollData1dPlotWithTextRootView::OnResized()
{
    RangeControlRootView::OnResized();
    double start = 0.0;
    double end = 1.0;
    // Fractions and visibility are read before RebuildControl replaces the control that holds
    // them.
    const bool hadRange = GetControl().IsRangeSet();
    if (hadRange)
        GetRange(start, end);
    const int state = GetControl().GetState();
    RebuildControl(IsBarHorizontal());
    GetControl().ChangeState((state & kVisible) != 0 ? kSetVisible : kClearVisible);
    if (IsVisible())
    {
        // SetPane moves the bar to the pane's visible part, so the saved fractions are put back
        // after it.
        if (m_pane != nullptr)
            SetPane(m_pane);
        if (m_set)
            SetRange(start, end, false);
    }
}
