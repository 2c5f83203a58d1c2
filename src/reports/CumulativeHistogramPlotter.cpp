/*
 * Turns a list of numbers into a plot with one bin per pixel of the horizontal axis, and lets the
 * mouse read values and select ranges from it. SetValues sorts the numbers and computes the
 * measures, RebuildBins derives the bin arrays from the axis scale, and the selection and the
 * current value are then binned on that same scale; a resize repeats the steps after the sort. The
 * curves, marker lines and crosshair take their heights from CurveValue, which depends on a mode
 * shared by all plotters, so a change of mode also needs SetupVerticalAxes. Crosshair and drag
 * band are exclusive-or drawings, removed by drawing them again.
 */
#include "reports/CumulativeHistogramPlotter.h"

#include "base/NNumberStr.h"
#include "base/NStr.h"
#include "numeric/SortedSearch.h"
#include "reports/CumulativeHistogramReport.h"
#include "reports/NTableControl.h"
#include "reports/NTableReport.h"
#include "ui/NDlgChangeSelectionByValue.h"
#include "view/GlobalColorTable.h"
#include "view/NGridCell.h"
#include "view/NMouseEvent.h"
#include "view/NPlotterAxe.h"
#include "view/QDrawContext.h"
#include "view/QMouseTrack.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace
{
constexpr int kBarColor = 9;
constexpr int kSelectedColor = 8;
constexpr int kMedianColor = 58;
constexpr int kMeanColor = 51;
constexpr int kCurrentColor = 1;
constexpr int kGapColor = 44;
constexpr int kCrossColor = 10;
constexpr int kDragColor = 7;
constexpr int kCrossHalfSize = 15;
constexpr int kTickMinor = 4;
constexpr int kTickSpacing = 50;

NNumberStr Number(double value)
{
    return NNumberStr(value, 6, 3);
}

/// The inverse of a colour, for lines that must show on the background whatever it is.
QColor Inverse(const QColor& color)
{
    return QColor(std::uint8_t(255 - color.red), std::uint8_t(255 - color.green),
                  std::uint8_t(255 - color.blue), 0);
}
} // namespace

/// The drag over the plot: toggled pixel columns between the press and the pointer, then the
/// table's selection of the dragged range.
class CumulativeHistogramPlotter::DragTask : public QMouseTrack
{
public:
    DragTask(CumulativeHistogramPlotter& plotter, bool modifier)
        : QMouseTrack(&plotter, true, 0.1), m_plotter(plotter), m_modifier(modifier)
    {
    }

    [[nodiscard]] int GetStartColumn() const { return m_start; }
    [[nodiscard]] int GetEndColumn() const { return m_end; }

protected:
    void Begin(const QPoint& pressPoint) override
    {
        m_start = Snap(pressPoint);
        m_end = m_start;
        QDrawContext* context = GetDrawContext();
        if (context == nullptr)
            return;
        context->SetXorPen(kDragColor, 1);
        const QRect area = m_plotter.GetPlotArea();
        // With a modifier key the band marks what lies outside the drag. The whole area is toggled
        // on first, and the start column, toggled again below, goes dark; from then on Track works
        // the same way in both cases.
        if (m_modifier)
            for (int x = area.left; x <= area.right; ++x)
                m_plotter.ToggleColumn(*context, x);
        m_plotter.ToggleColumn(*context, m_start);
        context->Flush(kEmptyRect);
    }

    void Track(const QPoint& point) override
    {
        const int column = Snap(point);
        QDrawContext* context = GetDrawContext();
        if (column != m_end && context != nullptr)
        {
            // The start column must keep its state while the end passes over it, hence the shift
            // by one on its far side. With start 100, old end 95 and new column 103, x runs from
            // 96 to 103: it toggles 95 to 99 back, then 101 to 103, and skips 100.
            context->SetXorPen(kDragColor, 1);
            // The columns between the old and the new end change side of the band.
            if (column > m_end)
                for (int x = m_end + 1; x <= column; ++x)
                    m_plotter.ToggleColumn(*context, x <= m_start ? x - 1 : x);
            else
                for (int x = m_end - 1; x >= column; --x)
                    m_plotter.ToggleColumn(*context, x >= m_start ? x + 1 : x);
            context->Flush(kEmptyRect);
        }
        // Updated even when nothing could be drawn, so the range selected afterwards follows the
        // pointer and not the highlight.
        m_end = column;
        m_plotter.MoveCrosshair(point);
    }

    void End() override
    {
        // Removing the crosshair first also clears the remembered point, so the repaint requested
        // next does not put it back. That repaint is what clears the band.
        m_plotter.MoveCrosshair(kUnsetPoint);
        m_plotter.Invalidate();
    }

private:
    /// The snapped pixel column of a point.
    [[nodiscard]] int Snap(const QPoint& point) const
    {
        // The pointer's height matters too: above a cumulative curve SnapToCurve moves sideways to
        // where the curve reaches that height, so the column can differ from the one under the
        // pointer. Without bins the raw column is used.
        QPoint snapped;
        double x = 0;
        double level = 0;
        double h = 0;
        if (!m_plotter.SnapToCurve(point, snapped, x, level, h))
            return point.x;
        return snapped.x;
    }

    CumulativeHistogramPlotter& m_plotter;
    bool m_modifier;
    // Pixel columns in the plotter's coordinates. The end may lie left of the start; DragRange
    // puts the two in order.
    int m_start = 0;
    int m_end = 0;
};

const NRuntimeInfo CumulativeHistogramPlotter::s_runtimeInfo("CumulativeHistogramPlotter");

int CumulativeHistogramPlotter::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* CumulativeHistogramPlotter::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& CumulativeHistogramPlotter::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

CumulativeHistogramPlotter::SharedState& CumulativeHistogramPlotter::Shared()
{
    static SharedState state;
    return state;
}

CumulativeHistogramPlotter::Range CumulativeHistogramPlotter::DragRange(double a, double b,
                                                                        double h, double minimum,
                                                                        double maximum,
                                                                        bool outside)
{
    Range range;
    // Each end is widened by half a pixel to take in the full width of its bin. A drag from 5 to 3
    // with h 0.5 over values 0 to 10 gives 2.5 to 5.5 with both flags set; a drag from 5 to 10
    // gives 4.5 to 10.5, where the upper flag stays off because no value lies beyond it, and the
    // bound is cut to 10.
    range.low = std::min(a, b) - h;
    range.high = std::max(a, b) + h;
    range.lowActive = minimum < range.low;
    range.highActive = range.high < maximum;
    range.low = std::clamp(range.low, minimum, maximum);
    range.high = std::clamp(range.high, minimum, maximum);
    if (outside)
    {
        // After the exchange low is normally greater than high: 2.5 to 5.5 becomes low 5.5 and
        // high 2.5. Code that receives a Range must not assume the bounds ascend.
        std::swap(range.low, range.high);
        std::swap(range.lowActive, range.highActive);
    }
    return range;
}

CumulativeHistogramPlotter::CumulativeHistogramPlotter(NGridCell* cell)
    : NPlotterPane(cell, &NPlotterPane::NewHorizontalAxis, &NPlotterPane::NewVerticalAxis,
                   &NPlotterPane::NewFarVerticalAxis)
{
    SetLeftRoom(kLeftRoom);
    GetThirdAxis()->SetLinkedAxis(GetSecondAxis());
    GetThirdAxis()->labelDigits = 3;
    for (NPlotterAxe* axis : {GetFirstAxis(), GetSecondAxis(), GetThirdAxis()})
        axis->SetTickSpacing(kTickMinor, kTickSpacing);
    SetSize(QPoint(300, 200));
}

CumulativeHistogramPlotter::~CumulativeHistogramPlotter() = default;

NString CumulativeHistogramPlotter::GetCaption() const
{
    return m_hasColumn ? NString(m_column.caption) : NString("Value");
}

void CumulativeHistogramPlotter::SetColumn(NTableControl* table, const NColumn& column)
{
    // Stays empty when there is no table or the table lacks the column; SetValues then resets the
    // plot instead of leaving the former values on show.
    std::vector<double> values;
    if (table != nullptr)
        if (NTableControl::Column* peer = table->FindColumn(column))
            table->GetColumnValues(*peer->peer, values, false);
    SetValues(std::move(values), table, &column);
}

void CumulativeHistogramPlotter::SetValues(std::vector<double> values, NTableControl* table,
                                           const NColumn* column)
{
    m_table = table;
    // Without a column, m_column keeps its former content, so this flag has to be tested before
    // m_column is used.
    m_hasColumn = column != nullptr;
    if (column != nullptr)
        m_column = *column;
    m_values = std::move(values);
    // The minimum, maximum and median below are read by position and depend on this order.
    std::sort(m_values.begin(), m_values.end());
    const std::size_t n = m_values.size();
    if (n == 0)
        m_min = m_max = m_mean = m_median = 0;
    else
    {
        m_min = m_values.front();
        m_max = m_values.back();
        m_mean = std::accumulate(m_values.begin(), m_values.end(), 0.0) / double(n);
        // An even count takes the mean of the two middle values: 1, 2, 4, 9 gives (2 + 4) / 2 = 3,
        // while 1, 2, 4 gives 2.
        m_median = n % 2 == 1 ? m_values[n / 2] : (m_values[n / 2 - 1] + m_values[n / 2]) / 2;
    }
    // The bins come first because the selection and the current value are placed on the scale set
    // here, and because rebuilding zeroes the selected counts.
    RebuildBins();
    Layout();
    UpdateSelection();
    UpdateCurrentValue();
}

void CumulativeHistogramPlotter::UpdateSelection()
{
    std::vector<double> selected;
    // The column is looked up again on each call, so one that has left the table yields an empty
    // selection and not a stale one.
    if (m_table != nullptr && m_hasColumn)
        if (NTableControl::Column* peer = m_table->FindColumn(m_column))
            m_table->GetColumnValues(*peer->peer, selected, true);
    SetSelectedValues(std::move(selected));
}

void CumulativeHistogramPlotter::UpdateCurrentValue()
{
    double current = kNoValue;
    if (m_table != nullptr && m_hasColumn)
        if (NTableControl::Column* peer = m_table->FindColumn(m_column))
            current = m_table->GetFocusedValue(*peer->peer);
    SetCurrentValue(current);
}

void CumulativeHistogramPlotter::SetSelectedValues(std::vector<double> values)
{
    m_selected = std::move(values);
    BinSelected();
}

void CumulativeHistogramPlotter::SetCurrentValue(double value)
{
    m_current = value;
    UpdateCurrentBin();
}

int CumulativeHistogramPlotter::BinOf(double value) const
{
    const int count = GetBinCount();
    if (count == 0 || !std::isfinite(value))
        return kNone;
    // A bin is centred on its position and reaches half a step to either side. With m_lo 0, step
    // 0.5 and 101 bins, 3.3 gives 6.6 and so bin 7; 50.2 rounds to 100, the last bin; 50.3 rounds
    // to 101 and is outside.
    const double position = std::round((value - m_lo) / m_step);
    // Tested while still a double, so a huge quotient is rejected before the conversion to int
    // could overflow. The negated comparison also rejects a quotient that is not a number.
    if (!(position >= 0) || position > count - 1)
        return kNone;
    return int(position);
}

void CumulativeHistogramPlotter::RebuildBins()
{
    NPlotterAxe* axis = GetFirstAxis();
    axis->SetTickSpacing(kTickMinor, kTickSpacing);
    axis->SetRange(m_min, m_max, 0);
    axis->Layout();
    // The ends are read back from the axis after its layout, not taken from the data, so that bins
    // and drawn pixels share one scale.
    m_lo = axis->GetScaleMin();
    m_hi = axis->GetScaleMax();
    const int pixels = axis->GetLength();
    // With no values, or with all values equal, there is no width to divide and no bins are made.
    // Drawing, snapping and dragging test the bin count for this case.
    const int count = m_values.empty() || m_max == m_min ? 0 : std::max(0, pixels);
    // A row of pixels has one step fewer than it has pixels: a scale of 0 to 10 over 101 pixels
    // gives steps of 0.1, with the last bin at 10. A single pixel would divide by zero.
    m_step = pixels == 1 ? 1 : (m_hi - m_lo) / (pixels - 1);
    m_x.resize(std::size_t(count));
    m_counts.assign(std::size_t(count), 0);
    m_cumulative.assign(std::size_t(count), 0);
    m_selectedCounts.assign(std::size_t(count), 0);
    m_meanBin = 0;
    m_medianBin = 0;
    for (int i = 0; i < count; ++i)
        m_x[std::size_t(i)] = m_lo + m_step * i;
    if (count > 0)
    {
        // The values are sorted: their bins only grow.
        for (const double v : m_values)
        {
            const int bin = BinOf(v);
            if (bin != kNone)
                ++m_counts[std::size_t(bin)];
        }
        // Running total, each bin including its own values: counts 2, 0, 3 become 2, 2, 5. The
        // last entry is the total that the falling curves subtract from.
        double sum = 0;
        for (int i = 0; i < count; ++i)
        {
            sum += m_counts[std::size_t(i)];
            m_cumulative[std::size_t(i)] = sum;
        }
        // A negative search result becomes bin 0, so that the marker lines have a usable index.
        m_meanBin = std::max(0, FindNearestIndex(m_x.data(), count, m_mean));
        m_medianBin = std::max(0, FindNearestIndex(m_x.data(), count, m_median));
    }
    SetupVerticalAxes();
}

void CumulativeHistogramPlotter::BinSelected()
{
    // The counts are cleared but m_selected is kept, which lets a resize bin the same selection
    // again without asking the table.
    std::fill(m_selectedCounts.begin(), m_selectedCounts.end(), 0);
    if (!m_selected.empty() && !m_values.empty() && m_max != m_min)
        for (const double v : m_selected)
        {
            // A value taken after the table changed may lie outside the bins.
            const int bin = BinOf(v);
            if (bin != kNone)
                ++m_selectedCounts[std::size_t(bin)];
        }
    Invalidate();
}

void CumulativeHistogramPlotter::UpdateCurrentBin()
{
    m_currentBin = kNone;
    // A current value outside the scale also ends as kNone, and Draw then leaves out its line.
    if (m_current != kNoValue && !m_values.empty() && m_max != m_min)
        m_currentBin = BinOf(m_current);
    Invalidate();
}

double CumulativeHistogramPlotter::CurveValue(int bin) const
{
    const int count = GetBinCount();
    if (bin < 0 || bin >= count)
        return 0;
    // For cumulative counts 2, 2, 5, 10 the inverse curve is 8, 8, 5, 0. With the median in bin 2
    // the symmetric curve is 2, 2, 5, 0: the median's bin already belongs to the falling side.
    const double last = m_cumulative[std::size_t(count - 1)];
    switch (Shared().mode)
    {
    case kHistogram:
        return m_counts[std::size_t(bin)];
    case kCumulative:
        return m_cumulative[std::size_t(bin)];
    case kInverseCumulative:
        return last - m_cumulative[std::size_t(bin)];
    default:
        return bin < m_medianBin ? m_cumulative[std::size_t(bin)]
                                 : last - m_cumulative[std::size_t(bin)];
    }
}

void CumulativeHistogramPlotter::SetupVerticalAxes()
{
    const int count = GetBinCount();
    double top = 0;
    if (count > 0)
    {
        const double last = m_cumulative[std::size_t(count - 1)];
        switch (Shared().mode)
        {
        case kHistogram:
            top = *std::max_element(m_counts.begin(), m_counts.end());
            break;
        case kCumulative:
        case kInverseCumulative:
            top = last;
            break;
        default:
            // The symmetric curve turns around at the median, where about half of the values lie
            // on either side, so half the total is enough height.
            top = last * 0.5;
            break;
        }
    }
    const double n = double(m_values.size());
    NPlotterAxe* left = GetSecondAxis();
    left->SetTickSpacing(kTickMinor, kTickSpacing);
    // Both vertical axes describe the same height in different units: a top of 50 among 200 values
    // is 25 percent on the left and 50 on the right. The larger end is passed first, unlike on the
    // horizontal axis.
    left->SetRange(n > 0 ? 100 * top / n : 0, 0, 0);
    left->Layout();
    NPlotterAxe* right = GetThirdAxis();
    right->labelDigits = 3;
    right->SetTickSpacing(kTickMinor, kTickSpacing);
    right->SetRange(top, 0, 0);
    right->Layout();
    Invalidate();
}

double CumulativeHistogramPlotter::Percent(double f) const
{
    return m_values.empty() ? 0 : 100 * f / double(m_values.size());
}

int CumulativeHistogramPlotter::CurvePixel(int bin) const
{
    // Heights are handed to ValueToPoint in percent, so a count has to pass through Percent first.
    return ValueToPoint(0, Percent(CurveValue(bin))).y;
}

bool CumulativeHistogramPlotter::IsEmpty() const
{
    return false;
}

void CumulativeHistogramPlotter::OnResized()
{
    NPlotterPane::OnResized();
    // The number of bins follows the width in pixels, so the arrays are made anew. This zeroes the
    // selected counts and can leave m_currentBin beyond shorter arrays; the two calls at the end
    // restore both.
    RebuildBins();
    Layout();
    BinSelected();
    UpdateCurrentBin();
}

void CumulativeHistogramPlotter::Draw(QDrawContext& context, const QRect& rect)
{
    NPlotterPane::Draw(context, rect);
    const int count = GetBinCount();
    if (count == 0)
        return;
    const int mode = Shared().mode;
    const int zero = ValueToPoint(0, 0).y;
    if (mode == kHistogram)
    {
        for (int i = 0; i < count; ++i)
        {
            const int c = m_counts[std::size_t(i)];
            const int s = m_selectedCounts[std::size_t(i)];
            if (c <= 0)
                continue;
            const int x = ValueToPoint(m_x[std::size_t(i)], 0).x;
            // The selected part is drawn over the full bar from the same base line. With 5 values
            // of which 2 are selected, the bar reaches 5 and the selected colour covers it up to
            // 2; when all are selected the plain bar would be hidden, so it is skipped.
            if (c != s)
            {
                context.SetPen(kBarColor, 1);
                context.DrawLine(QPoint(x, zero), QPoint(x, ValueToPoint(0, Percent(c)).y));
            }
            if (s > 0)
            {
                context.SetPen(kSelectedColor, 1);
                context.DrawLine(QPoint(x, zero), QPoint(x, ValueToPoint(0, Percent(s)).y));
            }
        }
    }
    else
    {
        // The curve enters at the left end of the scale with no value passed yet: the inverse
        // curve has all values still ahead of it and starts at 100 percent, the others at 0.
        QPoint previous = ValueToPoint(m_lo, mode == kInverseCumulative ? 100.0 : 0.0);
        for (int i = 0; i < count; ++i)
        {
            const QPoint p = ValueToPoint(m_x[std::size_t(i)], Percent(CurveValue(i)));
            // The filled column goes in before the curve segment, so the curve stays visible on
            // top of it.
            if (m_selectedCounts[std::size_t(i)] > 0)
            {
                context.SetPen(kSelectedColor, 1);
                context.DrawLine(QPoint(p.x, zero), p);
            }
            context.SetPen(kBarColor, 1);
            // A change of height is drawn as a step, across at the old height and then vertically
            // at the new column, because the count jumps there and does not slope.
            if (p.y != previous.y)
            {
                context.DrawLine(previous, QPoint(p.x, previous.y));
                context.DrawLine(QPoint(p.x, previous.y), p);
            }
            else
                context.DrawLine(previous, p);
            previous = p;
        }
        if (mode == kSymmetricCumulative)
        {
            context.SetPen(kBarColor, 1);
            // Joins the two halves, which need not meet at the median, by a vertical line from the
            // 50 percent level to the curve.
            const int x = ValueToPoint(m_median, 0).x;
            context.DrawLine(QPoint(x, ValueToPoint(0, 50.0).y), QPoint(x, CurvePixel(m_medianBin)));
        }
    }
    if (Shared().median)
    {
        context.SetPen(kMedianColor, 1);
        // The line stands at the exact median while its height comes from the nearest bin; the
        // mean below is treated the same way.
        const int x = ValueToPoint(m_median, 0).x;
        context.DrawLine(QPoint(x, zero), QPoint(x, CurvePixel(m_medianBin)));
    }
    if (Shared().mean)
    {
        context.SetPen(kMeanColor, 1);
        const int x = ValueToPoint(m_mean, 0).x;
        context.DrawLine(QPoint(x, zero), QPoint(x, CurvePixel(m_meanBin)));
    }
    if (m_currentBin != kNone)
    {
        context.SetStyledPen(kCurrentColor, kGapColor, QDrawContext::kPenDot);
        const int x = ValueToPoint(m_x[std::size_t(m_currentBin)], 0).x;
        context.DrawLine(QPoint(x, zero), QPoint(x, CurvePixel(m_currentBin)));
    }
    // The crosshair lives in the window's buffer: a repaint puts it back where it was, so that
    // the next move erases it.
    if (m_drawnPoint != kUnsetPoint)
        DrawCrosshair(context, m_drawnPoint);
}

bool CumulativeHistogramPlotter::SnapToCurve(const QPoint& mouse, QPoint& snapped, double& x,
                                             double& level, double& h) const
{
    const int count = GetBinCount();
    if (count == 0)
        return false;
    const int mode = Shared().mode;
    const double n = double(m_values.size());
    double y = 0;
    PointToValue(mouse.x, mouse.y, x, y);
    const NPlotterAxe* axis = GetFirstAxis();
    // Half the width of one pixel, expressed in values, from the distance between two neighbouring
    // pixels of the axis.
    h = (axis->PixelToValue(axis->GetOffset() + 1) - axis->PixelToValue(axis->GetOffset())) / 2;
    const double first = m_x.front();
    const double last = m_x.back();
    int bin = kNone;
    if (x < first)
    {
        // The first bin sits exactly at m_lo, so a pointer left of the bins is pulled onto it and
        // reads its level.
        x = std::max(x, m_lo);
        level = x < first - h ? 0 : Percent(CurveValue(0));
        if (x >= first - h)
            bin = 0;
    }
    else if (x > last)
    {
        x = std::min(x, m_hi);
        if (x > last + h)
            level = mode == kCumulative ? Percent(CurveValue(count - 1)) : 0;
        else
        {
            level = Percent(CurveValue(count - 1));
            bin = count - 1;
        }
    }
    else
    {
        bin = FindNearestIndex(m_x.data(), count, x);
        if (bin == kNone)
            bin = 0;
        x = m_x[std::size_t(bin)];
        level = Percent(CurveValue(bin));
    }
    // A pointer above the curve is moved sideways to where the curve reaches its height, instead
    // of straight down. A histogram is left out because its bars do not rise or fall steadily, so
    // a height does not lead to one place.
    if (level < y && mode != kHistogram)
    {
        const bool rising =
            mode == kCumulative || (mode == kSymmetricCumulative && x <= m_median);
        // The search runs on the ascending cumulative counts, so a falling curve needs its height
        // turned round. At 30 percent of 200 values the rising side looks for 60; the falling side
        // looks for 140, after which 60 values, or 30 percent, remain.
        const double target = rising ? y * n / 100 : (100 - y) * n / 100;
        const int found = FindNearestIndex(m_cumulative.data(), count, target);
        if (found != kNone)
        {
            x = m_x[std::size_t(found)];
            level = Percent(CurveValue(found));
        }
    }
    snapped = ValueToPoint(x, level);
    return true;
}

NString CumulativeHistogramPlotter::InformationText(double x, double level, double h) const
{
    const double total = double(m_values.size());
    // Turns the percentage back into a count: 25 percent of 200 values is 50.
    const double n = level * total / 100;
    int mode = Shared().mode;
    if (mode == kSymmetricCumulative)
    {
        // Away from the median the symmetric curve reads like one of the plain ones. With median
        // 10 and h 0.5, x = 9 reads as smaller than and x = 11 as greater than; x = 10.2 has the
        // median within its pixel and gets the sentence that names both sides.
        if (x + h < m_median)
            mode = kCumulative;
        else if (x - h > m_median)
            mode = kInverseCumulative;
    }
    NString text(" ", Number(n), " values (", Number(level), "%) are ");
    switch (mode)
    {
    case kHistogram:
        text.Append(NStr("between to "), Number(x - h), NStr(" and "), Number(x + h));
        break;
    case kCumulative:
        text.Append(NStr("smaller than "), Number(x + h));
        break;
    case kInverseCumulative:
        // The inverse curve leaves out the bin's own values and the cumulative one includes them,
        // so both sentences use the bin's upper edge, x + h, as the limit.
        text.Append(NStr("greater than "), Number(x + h));
        break;
    default:
        text.Append(NStr("greater than "), Number(x + h), NStr(" and "), Number(total - n));
        text.Append(NStr(" values ("), Number(100 - level), NStr("%) are smaller than "),
                    Number(x + h));
        break;
    }
    return text;
}

void CumulativeHistogramPlotter::DrawCrosshair(QDrawContext& context, const QPoint& snapped) const
{
    const QRect area = GetPlotArea();
    // Erasing relies on a second call touching the same pixels with the same colours, so what is
    // drawn may depend only on the point, the plot area and the background.
    context.SetXorPen(kCrossColor, 1);
    context.DrawCross(snapped, kCrossHalfSize);
    context.SetXorPenRGB(Inverse(GetBackgroundColor()), 1);
    // The guide lines start at the ends of the cross's arms, as running through it would cancel
    // its pixels. Each is left out when the arm already reaches that edge of the area.
    if (snapped.y + kCrossHalfSize < area.bottom)
        context.DrawLine(QPoint(snapped.x, snapped.y + kCrossHalfSize),
                         QPoint(snapped.x, area.bottom + 1));
    if (snapped.x - kCrossHalfSize > area.left)
        context.DrawLine(QPoint(snapped.x - kCrossHalfSize, snapped.y),
                         QPoint(area.left - 1, snapped.y));
    if (snapped.x + kCrossHalfSize < area.right)
        context.DrawLine(QPoint(snapped.x + kCrossHalfSize, snapped.y),
                         QPoint(area.right + 1, snapped.y));
}

void CumulativeHistogramPlotter::ToggleColumn(QDrawContext& context, int x) const
{
    const QRect area = GetPlotArea();
    if (x < area.left || x > area.right)
        return;
    int top = area.top;
    // In the histogram the whole height of the column is toggled; in the other modes just the part
    // below the curve. The caller must already have set an exclusive-or pen, since this method
    // sets none.
    if (Shared().mode != kHistogram)
    {
        double value = 0;
        double ignored = 0;
        PointToValue(x, area.top, value, ignored);
        const int bin = FindNearestIndex(m_x.data(), GetBinCount(), value);
        top = bin != kNone ? CurvePixel(bin) : area.bottom;
    }
    context.DrawLine(QPoint(x, std::max(top, area.top)), QPoint(x, area.bottom + 1));
}

void CumulativeHistogramPlotter::ShowInformation(const NBaseString& text)
{
    // With any other kind of host the text is dropped.
    if (auto* cell = dynamic_cast<CumulativeHistogramCell*>(GetHost()))
        cell->ShowInformation(text);
}

void CumulativeHistogramPlotter::MoveCrosshair(const QPoint& point)
{
    m_mousePoint = point;
    QPoint snapped = kUnsetPoint;
    double x = 0;
    double level = 0;
    double h = 0;
    const bool shown = point != kUnsetPoint && SnapToCurve(point, snapped, x, level, h);
    if (!shown)
        snapped = kUnsetPoint;
    // An unchanged point must not go on to the drawing below, and its sentence is already on show.
    if (snapped == m_drawnPoint)
        return;
    std::unique_ptr<QDrawContext> context = QDrawContext::Create(*this);
    if (context != nullptr)
    {
        // Drawing the old crosshair a second time removes it; this has to use the remembered
        // point, not one computed again from the mouse.
        if (m_drawnPoint != kUnsetPoint)
            DrawCrosshair(*context, m_drawnPoint);
        if (snapped != kUnsetPoint)
            DrawCrosshair(*context, snapped);
        context->Flush(kEmptyRect);
    }
    m_drawnPoint = snapped;
    ShowInformation(shown ? InformationText(x, level, h) : NString());
}

void CumulativeHistogramPlotter::OnMouseMove(const NMouseEvent& event, bool& handled)
{
    MoveCrosshair(event.GetPositionIn(*this));
    handled = false;
}

void CumulativeHistogramPlotter::OnMouseLeave()
{
    MoveCrosshair(kUnsetPoint);
}

bool CumulativeHistogramPlotter::OnMouseDown(const NMouseEvent& event)
{
    if (event.button != NMouseEvent::kLeft || m_values.empty())
        return true;
    const bool modifier =
        (event.keys & (NMouseEvent::kShift | NMouseEvent::kControl | NMouseEvent::kAlt)) != 0;
    const QPoint press = event.GetPositionIn(*this);
    // Values that are all equal pass the test above but have no bins, and so nothing to drag over.
    if (GetBinCount() == 0)
        return true;
    DragTask task(*this, modifier);
    task.Run(press);
    const double h = m_step / 2;
    // Converts a pixel column to the position of its nearest bin. Widened by half a step in
    // DragRange, the bounds then fall on bin edges: with step 0.1, a drag from bin 3.0 to bin 4.0
    // covers 2.95 to 4.05.
    const auto valueAt = [&](int column)
    {
        double value = 0;
        double ignored = 0;
        PointToValue(column, 0, value, ignored);
        const int bin = FindNearestIndex(m_x.data(), GetBinCount(), value);
        return bin != kNone ? m_x[std::size_t(bin)] : std::clamp(value, m_lo, m_hi);
    };
    SelectRange(DragRange(valueAt(task.GetStartColumn()), valueAt(task.GetEndColumn()), h, m_min,
                          m_max, modifier));
    return true;
}

void CumulativeHistogramPlotter::SelectRange(const Range& range)
{
    if (m_table == nullptr || !m_hasColumn)
        return;
    // The selection dialog works on a report, which is reached through this control class; for
    // another kind of table the drag ends without selecting.
    auto* control = dynamic_cast<NTableReport::TableCtrl*>(m_table);
    if (control == nullptr)
        return;
    (void)NDlgChangeSelectionByValue::SelectByValue(control->GetReport(), GetCaption(), range.low,
                                                    range.high, range.lowActive, range.highActive);
}
