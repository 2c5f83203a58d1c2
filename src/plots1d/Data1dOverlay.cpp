/*
 * Turns one curve into pixels, with its line, peaks and annotations, and finds which of them a
 * click or a rectangle hits. Update comes first, because it fills the samples and the intensity
 * extremes that drawing and hit testing read. PointPixel then places a sample in the plot,
 * stretched when the curve has a scale of its own. Peaks and annotations sit on samples found
 * through IndexAt, and the selection methods compute the same points and label boxes as the
 * drawing, so a change to the geometry affects both. The selected state lives in the overlays, not
 * here.
 */
#include "plots1d/Data1dOverlay.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NNumberStr.h"
#include "base/NStr.h"
#include "display/SpotOverlay.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "numeric/SortedSearch.h"
#include "plots1d/Data1d.h"
#include "plots1d/DataExtractor.h"
#include "plots1d/DrawingPointInfoContainer.h"
#include "prefs/SharedCategoryData.h"
#include "ui/QFont.h"
#include "view/GlobalColorTable.h"
#include "view/NGridCell.h"
#include "view/NPlotterAxe.h"
#include "view/NPlotterPane.h"
#include "view/NVisualObject.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
constexpr int kCrossHalfSize = 3;
constexpr int kMarkerHalfSize = 6;
constexpr double kEndTolerance = 0.0001;
constexpr int kNear = 5;
constexpr int kLabelGap = 5;
constexpr int kMarkerBand = 17;
constexpr int kTopBand = 18;
// Colour-table entries.
constexpr int kSelectedColor = 4;
constexpr int kPeakColor = 7;
constexpr int kAnnotationColor = 10;
constexpr int kLabelFrameColor = 14;
constexpr int kLabelTextColor = 17;
constexpr int kLabelBackground = 1;
constexpr int kPeakPenWidth = 2;

/// (along the data axis, across it) of a plotter point, and back.
QPoint Along(const QPoint& xy, bool horizontalData)
{
    // With a vertical data axis the plotter point (30, 80) becomes (80, 30): 80 along the data and
    // 30 across. At swaps back in the same way.
    return horizontalData ? xy : QPoint(xy.y, xy.x);
}
QPoint At(int along, int across, bool horizontalData)
{
    return horizontalData ? QPoint(along, across) : QPoint(across, along);
}

QRect Ordered(int x1, int y1, int x2, int y2)
{
    return QRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
}

/// An area given along and across the data axis, in plotter coordinates.
QRect AreaAlong(int along1, int along2, int across1, int across2, bool horizontalData)
{
    // The corners may come in any order, for example with the baseline at the left edge as the
    // second bound, so Ordered sorts them for Meets.
    const QPoint a = At(along1, across1, horizontalData);
    const QPoint b = At(along2, across2, horizontalData);
    return Ordered(a.x, a.y, b.x, b.y);
}

bool Meets(const QRect& a, const QRect& b)
{
    // Edges count, so 10 to 20 and 20 to 30 meet at pixel 20. Both rectangles must have their left
    // and top as the smaller values.
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool Contains(const QRect& r, const QPoint& p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

bool Near(const QPoint& a, const QPoint& b)
{
    // A square and not a circle: an offset of (5, 5) is near, one of (6, 0) is not.
    return std::abs(a.x - b.x) <= kNear && std::abs(a.y - b.y) <= kNear;
}

bool IsSinglePixel(const QRect& r)
{
    // The selection methods take such a rectangle as a click, which gets a tolerance around points
    // instead of exact containment.
    return r.left == r.right && r.top == r.bottom;
}

/// The plotter's local rectangle; a wide one for an axis without plot.
QRect PlotRect(const NPlotterAxe& axis)
{
    const NPlotterPane* plot = axis.GetPlotter();
    if (plot == nullptr)
        return QRect(0, 0, 511, 199);
    const QPoint size = plot->GetSize();
    return QRect(0, 0, size.x - 1, size.y - 1);
}

/// The width of the plot's cell (the plot's own without a cell).
int CellWidth(const NPlotterAxe& axis)
{
    const NPlotterPane* plot = axis.GetPlotter();
    if (plot != nullptr && plot->GetHost() != nullptr)
        return plot->GetHost()->GetSize().x;
    return PlotRect(axis).right + 1;
}

/// The baseline edge across the data axis: the bottom with a horizontal data axis, else the
/// left edge; and the direction towards it.
int Baseline(const NPlotterAxe& dataAxis)
{
    const QRect r = PlotRect(dataAxis);
    return dataAxis.IsHorizontal() ? r.bottom : r.left;
}
int TowardsBaseline(bool horizontalData)
{
    // Plotter y grows downwards, so the bottom baseline lies towards larger y, while the baseline
    // at the left edge lies towards smaller x. Multiplying by this sign lets one comparison serve
    // both orientations.
    return horizontalData ? 1 : -1;
}

QPoint TextSize(const NBaseString& text)
{
    int width = 0;
    int height = 0;
    NPlotterAxe::GetLabelFont().GetTextSize(width, height, text);
    return QPoint(width, height);
}

int ProfileComponent(const Data1d& curve)
{
    // The index into the pair that PixelToValue fills: a chromatogram runs over the second value,
    // a mass spectrum over the first.
    return curve.GetKind() == Data1d::kChromatogram ? 1 : 0;
}
} // namespace

Data1dOverlay::Data1dOverlay(Data1d& curve) : m_curve(curve) {}

Data1dOverlay::~Data1dOverlay() = default;

// Does nothing unless the layer is marked dirty, even for a new interval. A dirty layer extracts
// again only when the interval or the pixel count differs from the last one; otherwise it keeps
// its samples and clears the mark. True therefore means that the mark was set, not that the
// samples changed.
bool Data1dOverlay::Update(double from, double to, int pixelCount)
{
    if (!m_dirty)
        return false;
    if (from != m_from || to != m_to || pixelCount != m_pixelCount)
    {
        m_from = from;
        m_to = to;
        m_pixelCount = pixelCount;
        m_x.clear();
        m_y.clear();
        if (DataExtractor* extractor = m_curve.GetExtractor())
            extractor->Extract(from, to, pixelCount, m_x, m_y);
        const int count = int(std::min(m_x.size(), m_y.size()));
        // Starts one sample before the interval, so that the line enters from the plot's edge.
        // With samples at 10, 20, 30 and 40 and an interval from 25 to 35, the insert position is
        // 2 and m_first becomes 1, the sample at 20.
        m_first = std::max(0, FindInsertPosition(m_x.data(), count, from) - 1);
        if (count > 0 && m_first < count && to >= m_x[std::size_t(m_first)])
        {
            // The extremes run from m_first to the last sample inside the interval, so the sample
            // before the interval counts too. In the example above they come from the samples at
            // 20 and 30. Stretch later spreads them over the axis.
            m_low = std::numeric_limits<double>::max();
            m_high = -std::numeric_limits<double>::max();
            for (int i = m_first; i < count && m_x[std::size_t(i)] <= to; ++i)
            {
                m_low = std::min(m_low, m_y[std::size_t(i)]);
                m_high = std::max(m_high, m_y[std::size_t(i)]);
            }
        }
        else
        {
            // No sample lies at or before the interval's end. Equal extremes send Stretch into its
            // branch for a flat curve.
            m_low = 0;
            m_high = 0;
        }
    }
    m_dirty = false;
    return true;
}

// With a common scale the axis's own pixel stands. Otherwise the curve's extremes are spread over
// the whole range of the axis, so that a weak curve fills the plot as a strong one does.
int Data1dOverlay::Stretch(int pixel, const NPlotterAxe& intensityAxis, bool common) const
{
    if (common)
        return pixel;
    // The intensity axis runs along y exactly when the data axis is horizontal.
    const bool horizontalData = !intensityAxis.IsHorizontal();
    const long long e1 = intensityAxis.ValueToPixel(intensityAxis.GetRangeStart());
    const long long e2 = intensityAxis.ValueToPixel(intensityAxis.GetRangeEnd());
    // b is the extreme that lands on the pixel of the range's end, c the one that lands on the
    // pixel of its start. The orientation decides which of them is the low and which the high
    // intensity.
    const long long b = intensityAxis.ValueToPixel(horizontalData ? m_low : m_high);
    const long long c = intensityAxis.ValueToPixel(horizontalData ? m_high : m_low);
    // A flat curve has nothing to spread: it is laid on the pixel of the range's end, and the
    // division by zero below is avoided.
    if (c == b)
        return int(e2);
    // With e1 = 0, e2 = 200, b = 150 and c = 50, pixel 150 goes to 200, pixel 50 to 0 and pixel 75
    // to 200 + (-75 * -200) / -100 = 50. The product is formed in long long, so large pixel values
    // do not overflow an int.
    return int(e2 + (pixel - b) * (e1 - e2) / (c - b));
}

// The result is in plotter coordinates whichever way the data axis runs. The index is not checked
// here: callers must keep it below the shorter of m_x and m_y, as the results of IndexAt are.
QPoint Data1dOverlay::PointPixel(int i, const NPlotterAxe& dataAxis,
                                 const NPlotterAxe& intensityAxis, bool common) const
{
    const int along = dataAxis.ValueToPixel(m_x[std::size_t(i)]);
    const int across =
        Stretch(intensityAxis.ValueToPixel(m_y[std::size_t(i)]), intensityAxis, common);
    return dataAxis.IsHorizontal() ? QPoint(along, across) : QPoint(across, along);
}

void Data1dOverlay::Draw(QDrawContext& context, const QRect& /*updateRect*/,
                         const NPlotterAxe& dataAxis, const NPlotterAxe& intensityAxis, bool common,
                         int peakShape, bool showAnnotations, bool drawPoints) const
{
    if (m_curve.GetObject() == nullptr)
        return;
    // The order is the stacking: peaks are painted over the line, and annotations over both.
    DrawLine(context, dataAxis, intensityAxis, common, drawPoints);
    DrawPeaks(context, dataAxis, intensityAxis, common, peakShape);
    if (showAnnotations)
        DrawAnnotations(context, dataAxis, intensityAxis, common);
}

void Data1dOverlay::DrawLine(QDrawContext& context, const NPlotterAxe& dataAxis,
                             const NPlotterAxe& intensityAxis, bool common, bool drawPoints) const
{
    const int count = int(std::min(m_x.size(), m_y.size()));
    // An empty curve has m_first 0 and count 0, so this also protects the first PointPixel below.
    if (m_first >= count)
        return;
    const bool horizontalData = dataAxis.IsHorizontal();
    const Gel* run = m_curve.GetMSRun();
    // Steps are limited to a horizontal data axis, because the corners below read y as the
    // intensity.
    const bool step = run != nullptr && run->HasSpectraFile() && horizontalData;
    context.SetPenRGB(m_curve.GetColor(), 1);
    QPoint previous = PointPixel(m_first, dataAxis, intensityAxis, common);
    for (int i = m_first + 1; i < count; ++i)
    {
        const QPoint point = PointPixel(i, dataAxis, intensityAxis, common);
        if (step && point.y != previous.y)
        {
            // The flat parts run at the lower intensity (the larger y): a rise goes across at the
            // previous level, a fall goes down first.
            const QPoint corner =
                point.y < previous.y ? QPoint(point.x, previous.y) : QPoint(previous.x, point.y);
            // From (10, 80) a rise to (14, 50) turns at (14, 80); a fall from there to (18, 90)
            // turns at (14, 90).
            context.DrawLine(previous, corner);
            context.DrawLine(corner, point);
        }
        else
            context.DrawLine(previous, point);
        if (drawPoints)
            context.DrawCross(previous, kCrossHalfSize);
        // The first point at or past the interval's end is the last one drawn.
        if (m_x[std::size_t(i)] >= m_to)
            break;
        previous = point;
    }
    if (step)
    {
        const int zero = intensityAxis.ValueToPixel(0.0);
        context.DrawLine(previous, QPoint(previous.x, zero));
    }
    if (drawPoints)
        context.DrawCross(previous, kCrossHalfSize);
}

// Both point and pixel are given as (along the data axis, across it), unlike PointPixel's result,
// hence the swap for a vertical data axis. Samples outside the interval are measured as well. The
// loop runs backwards with a strict comparison, so of two samples at equal distance the later one
// is kept. Without samples pixel stays (kNoPixel, kNoPixel).
void Data1dOverlay::NearestPoint(const QPoint& point, const NPlotterAxe& dataAxis,
                                 const NPlotterAxe& intensityAxis, bool common, QPoint& pixel) const
{
    pixel = QPoint(kNoPixel, kNoPixel);
    long long best = std::numeric_limits<long long>::max();
    const bool horizontalData = dataAxis.IsHorizontal();
    for (int i = int(std::min(m_x.size(), m_y.size())) - 1; i >= 0; --i)
    {
        const QPoint xy = PointPixel(i, dataAxis, intensityAxis, common);
        const QPoint candidate = horizontalData ? xy : QPoint(xy.y, xy.x);
        const long long dx = candidate.x - point.x;
        const long long dy = candidate.y - point.y;
        if (dx * dx + dy * dy < best)
        {
            best = dx * dx + dy * dy;
            pixel = candidate;
        }
    }
}

double Data1dOverlay::SnapValue(double value) const
{
    const int count = int(m_x.size());
    if (count == 0)
        return kNoValue;
    const int index = FindNearestIndex(m_x.data(), count, value);
    if (index >= 0 && index < count)
        return m_x[std::size_t(index)];
    // Reached when the search gives no index inside the array. A value just past an end still
    // snaps to it: with a last sample at 20, 20.00005 gives 20, while 20.1 gives kNoValue.
    if (std::fabs(value - m_x.front()) <= kEndTolerance)
        return m_x.front();
    if (std::fabs(value - m_x.back()) <= kEndTolerance)
        return m_x.back();
    return kNoValue;
}

// Takes the sample at the insert position, which need not be the nearest: with samples at 10, 20
// and 30 the value 21 gives index 2. Values past the last sample are clamped to it, so -1 means
// that there are no samples.
int Data1dOverlay::IndexAt(double value) const
{
    const int count = int(std::min(m_x.size(), m_y.size()));
    if (count == 0)
        return -1;
    return std::min(FindInsertPosition(m_x.data(), count, value), count - 1);
}

// Both arrays hold the peak's position first, then the top left and the bottom right corner of its
// bounds. The values are the real data values, while the indices are clamped to existing samples,
// so only the values can tell whether a peak lies in the interval. When the result is false
// neither array is filled.
bool Data1dOverlay::PeakIndices(const BaseSpot& peak, double values[3], int indices[3]) const
{
    const Gel* run = m_curve.GetMSRun();
    // The 0.0 is arbitrary: IndexAt is negative for one value exactly when it is for all, namely
    // without samples.
    if (run == nullptr || IndexAt(0.0) < 0)
        return false;
    const int which = ProfileComponent(m_curve);
    const QRect& box = peak.GetBounds();
    const QPoint corners[3] = {peak.GetPosition(), QPoint(box.left, box.top),
                               QPoint(box.right, box.bottom)};
    for (int k = 0; k < 3; ++k)
    {
        double v[2];
        run->PixelToValue(corners[k], v);
        values[k] = v[which];
        indices[k] = IndexAt(values[k]);
    }
    return true;
}

void Data1dOverlay::DrawPeaks(QDrawContext& context, const NPlotterAxe& dataAxis,
                              const NPlotterAxe& intensityAxis, bool common, int peakShape) const
{
    const NDynamicArray<BaseSpotOverlay*>& peaks = m_curve.GetPeaks();
    if (peaks.GetCount() == 0 || peakShape == kNoShape)
        return;
    const bool horizontal = dataAxis.IsHorizontal();
    const int base = Baseline(dataAxis);
    const auto inInterval = [this](double v) { return v >= m_from && v <= m_to; };
    // Runs backwards, so the first peak of the list is painted last and lies on top.
    for (int k = peaks.GetCount() - 1; k >= 0; --k)
    {
        const BaseSpotOverlay& overlay = *peaks[k];
        const BaseSpot& peak = overlay.GetSpot();
        double values[3];
        int indices[3];
        // Failure depends on the run and the samples and not on this peak, so the remaining peaks
        // would fail too.
        if (!PeakIndices(peak, values, indices))
            return;
        // One of position, start and end inside the interval is enough, so a peak cut by the
        // plot's border is still drawn.
        if (!inInterval(values[0]) && !inInterval(values[1]) && !inInterval(values[2]))
            continue;
        const QPoint c = PointPixel(indices[0], dataAxis, intensityAxis, common);
        const QPoint s = PointPixel(indices[1], dataAxis, intensityAxis, common);
        const QPoint e = PointPixel(indices[2], dataAxis, intensityAxis, common);
        const int sAlong = Along(s, horizontal).x;
        const int eAlong = Along(e, horizontal).x;
        const int color = overlay.IsSelected() ? kSelectedColor : kPeakColor;
        context.SetPen(color, kPeakPenWidth);
        // The two isotope kinds are drawn on the curve in the chosen shape. A charge group is a
        // bar on the baseline from its start to its end, and other kinds draw nothing.
        const int kind = peak.GetKind();
        if (kind == BaseSpot::kGroupedIsotope || kind == BaseSpot::kLoneIsotope)
        {
            const bool centreShown = inInterval(values[0]);
            // The stem runs from the baseline to the curve. It is left out when the position lies
            // outside the interval, even if the peak's start or end is inside.
            if (peakShape == kCentered && centreShown)
                context.DrawLine(At(Along(c, horizontal).x, base, horizontal), c);
            else if (peakShape == kOutlined)
            {
                context.DrawLine(At(sAlong, base, horizontal), s);
                context.DrawLine(At(sAlong, base, horizontal), At(eAlong, base, horizontal));
                context.DrawLine(e, At(eAlong, base, horizontal));
                // The top of the outline follows the curve sample by sample in a thin pen, over
                // the thicker sides and base. Both indices come from IndexAt, so the loop stays
                // inside the samples.
                context.SetPen(color, 1);
                QPoint previous = s;
                for (int i = indices[1] + 1; i <= indices[2]; ++i)
                {
                    const QPoint point = PointPixel(i, dataAxis, intensityAxis, common);
                    context.DrawLine(previous, point);
                    previous = point;
                }
            }
            context.SetPen(color, 1);
            // Centred and outlined peaks get their cross only when the position is in the
            // interval. The other shapes consist of the cross alone and draw it for each isotope
            // that got this far.
            if ((peakShape != kCentered && peakShape != kOutlined) || centreShown)
                context.DrawCross(c, kCrossHalfSize);
        }
        else if (kind == BaseSpot::kCharge)
            context.DrawLine(At(sAlong, base, horizontal), At(eAlong, base, horizontal));
    }
}

// Places the label boxes around the annotation's point a and sets connector to the corner of the
// block that the line from a leads to. Drawing and hit testing both call it, which keeps clicks on
// the boxes that are seen. The boxes are cleared first, so one vector can serve many calls. In
// each layout the first label ends up lowest and the last one on top.
void Data1dOverlay::LayoutLabels(const Annotation& annotation, const QPoint& a, bool horizontalData,
                                 int cellWidth, std::vector<LabelBox>& boxes, QPoint& connector)
{
    boxes.clear();
    const int count = annotation.GetLabelCount();
    std::vector<QPoint> sizes;
    int widest = 0;
    for (int i = 0; i < count; ++i)
    {
        sizes.push_back(TextSize(annotation.GetLabel(i)->GetValueText()));
        widest = std::max(widest, sizes.back().x);
    }
    const int lineHeight = TextSize(NStr("testSize")).y;
    // Labels stand above and to the right unless there is no room. With a horizontal data axis,
    // three lines of 14 pixels at a.y = 60 would reach 60 - 5 - 42 = 13, which is less than 18, so
    // they go below. With a vertical one in a cell 300 wide, a.x = 200 and a widest label of 80
    // give 285, which is not below 300 - 17 = 283, so they go to the left.
    bool below = false;
    bool left = false;
    if (horizontalData)
        below = a.y - kLabelGap - count * lineHeight < kTopBand;
    else
        left = a.x + kLabelGap + widest >= cellWidth - kMarkerBand;
    if (below)
    {
        int top = a.y + kLabelGap;
        // Filled downwards from the last label, to keep the same reading order as the layout above
        // the point.
        for (int i = count - 1; i >= 0; --i)
        {
            const QPoint& size = sizes[std::size_t(i)];
            boxes.push_back(
                {annotation.GetLabel(i),
                 QRect(a.x + kLabelGap, top, a.x + kLabelGap + size.x - 1, top + size.y - 1)});
            top += lineHeight;
        }
        connector = QPoint(a.x + kLabelGap, a.y + kLabelGap);
        return;
    }
    // On the left the boxes share the start set by the widest label, 200 - 5 - 80 = 115 in the
    // example above, so shorter labels end before the connector.
    const int x = left ? a.x - kLabelGap - widest : a.x + kLabelGap;
    int top = a.y - kLabelGap;
    for (int i = 0; i < count; ++i)
    {
        const QPoint& size = sizes[std::size_t(i)];
        // Neighbouring boxes share one row of pixels, so that their frames coincide: with a.y =
        // 100 and labels 14 high, the first covers 82 to 95 and the next 69 to 82.
        top -= size.y - 1;
        boxes.push_back({annotation.GetLabel(i), QRect(x, top, x + size.x - 1, top + size.y - 1)});
    }
    connector = QPoint(left ? a.x - kLabelGap : a.x + kLabelGap, a.y - kLabelGap);
}

// Puts the annotation on the curve, at the sample that IndexAt gives for the top left corner of
// its rectangle, so its mark moves with the line when the curve is stretched. As in PeakIndices,
// false concerns the whole curve, and the callers stop at it instead of going on to the next
// annotation.
bool Data1dOverlay::AnnotationPoint(const OverlayAnnotation& overlay, const NPlotterAxe& dataAxis,
                                    const NPlotterAxe& intensityAxis, bool common, QPoint& a) const
{
    const Gel* run = m_curve.GetMSRun();
    if (run == nullptr)
        return false;
    const QRect r = overlay.GetAnnotation().GetRect();
    double v[2];
    run->PixelToValue(QPoint(r.left, r.top), v);
    const int index = IndexAt(v[ProfileComponent(m_curve)]);
    if (index < 0)
        return false;
    a = PointPixel(index, dataAxis, intensityAxis, common);
    return true;
}

void Data1dOverlay::DrawAnnotations(QDrawContext& context, const NPlotterAxe& dataAxis,
                                    const NPlotterAxe& intensityAxis, bool common) const
{
    const Gel* run = m_curve.GetMSRun();
    if (run == nullptr)
        return;
    const NDynamicArray<OverlayAnnotation*>& annotations = m_curve.GetAnnotations();
    const bool horizontal = dataAxis.IsHorizontal();
    const int cellWidth = CellWidth(dataAxis);
    const QFont& font = NPlotterAxe::GetLabelFont();
    std::vector<LabelBox> boxes;
    for (int k = annotations.GetCount() - 1; k >= 0; --k)
    {
        const OverlayAnnotation& overlay = *annotations[k];
        const QRect r = overlay.GetAnnotation().GetRect();
        double v[2];
        run->PixelToValue(QPoint(r.left, r.top), v);
        const double value = v[ProfileComponent(m_curve)];
        // Tested on the value itself, because AnnotationPoint clamps: an annotation past the last
        // sample would otherwise be marked at the end of the curve.
        if (value < m_from || value > m_to)
            continue;
        QPoint a;
        if (!AnnotationPoint(overlay, dataAxis, intensityAxis, common, a))
            return;
        // The annotation's own selection colours its cross and connector only. Labels are selected
        // and coloured separately below.
        const int markColor = overlay.IsSelected() ? kSelectedColor : kAnnotationColor;
        context.SetPen(markColor, 1);
        context.DrawCross(a, kMarkerHalfSize);
        QPoint connector;
        LayoutLabels(overlay.GetAnnotation(), a, horizontal, cellWidth, boxes, connector);
        context.SetFont(font);
        for (const LabelBox& placed : boxes)
        {
            // A selected label takes the selection colour, otherwise the colour of its category.
            // The table's text colour remains for a category without a definition.
            QColor text = GlobalColorTable::Get(kLabelTextColor);
            const OverlayAnnotationLabel* layer = overlay.FindLabelOf(*placed.label);
            if (layer != nullptr && layer->IsSelected())
                text = GlobalColorTable::Get(kSelectedColor);
            else if (const CategoryData* definition =
                         SharedCategoryData::Find(placed.label->GetCategory().GetName()))
                text = definition->color;
            // Boxes include their last row and column, hence the + 1.
            const QPoint size(placed.box.right - placed.box.left + 1,
                              placed.box.bottom - placed.box.top + 1);
            context.DrawTextRGB(QPoint(placed.box.left, placed.box.top), size,
                                placed.label->GetValueText(), text,
                                GlobalColorTable::Get(kLabelBackground), 0);
            // The frame follows the text, so that the text's background cannot cover it.
            context.SetPen(kLabelFrameColor, 1);
            context.DrawRectangle(placed.box);
        }
        context.ReleaseFont();
        // The frames have changed the pen, so the mark's colour is set again for the connector.
        context.SetPen(markColor, 1);
        context.DrawLine(a, connector);
    }
}

// Without extend the old selection is cleared and the hits are selected; with it the hits are
// toggled and the rest is kept. When the curve has no peaks or they are not shown, it returns
// before the clearing and leaves the selection as it was.
bool Data1dOverlay::SelectPeaksInRect(const QRect& rect, const NPlotterAxe& dataAxis,
                                      const NPlotterAxe& intensityAxis, bool common, int peakShape,
                                      bool extend)
{
    const NDynamicArray<BaseSpotOverlay*>& peaks = m_curve.GetPeaks();
    if (peaks.GetCount() == 0 || peakShape == kNoShape)
        return false;
    if (!extend)
        m_curve.SelectPeaks(false);
    const bool horizontal = dataAxis.IsHorizontal();
    const int base = Baseline(dataAxis);
    const int towards = TowardsBaseline(horizontal);
    const bool single = IsSinglePixel(rect);
    bool hitAny = false;
    for (int k = 0; k < peaks.GetCount(); ++k)
    {
        BaseSpotOverlay& overlay = *peaks[k];
        const BaseSpot& peak = overlay.GetSpot();
        double values[3];
        int indices[3];
        if (!PeakIndices(peak, values, indices))
            return false;
        const QPoint c = PointPixel(indices[0], dataAxis, intensityAxis, common);
        const QPoint s = PointPixel(indices[1], dataAxis, intensityAxis, common);
        const QPoint e = PointPixel(indices[2], dataAxis, intensityAxis, common);
        const QPoint cc = Along(c, horizontal);
        const int sAlong = Along(s, horizontal).x;
        const int eAlong = Along(e, horizontal).x;
        const int kind = peak.GetKind();
        bool hit = false;
        if (kind == BaseSpot::kGroupedIsotope || kind == BaseSpot::kLoneIsotope)
        {
            // A click may miss the point by up to 5 pixels in each direction, while a drawn
            // rectangle has to contain it.
            hit = single ? Near(c, QPoint(rect.left, rect.top)) : Contains(rect, c);
            // The stem can be hit 5 pixels to either side, starting 5 pixels from the curve
            // towards the baseline. For a point at (50, 100) and a baseline at 199 that is 45 to
            // 55 by 105 to 199.
            if (!hit && peakShape == kCentered)
                hit = Meets(rect, AreaAlong(cc.x - kNear, cc.x + kNear, cc.y + towards * kNear,
                                            base, horizontal));
            else if (!hit && peakShape == kOutlined)
            {
                // From the curve's highest point between start and end down to the baseline.
                int highest = base;
                for (int i = indices[1]; i <= indices[2]; ++i)
                {
                    const int across =
                        Along(PointPixel(i, dataAxis, intensityAxis, common), horizontal).y;
                    // Farther from the baseline means a smaller y with a horizontal data axis and
                    // a larger x with a vertical one. The sign makes the product negative in both
                    // cases.
                    if ((across - highest) * towards < 0)
                        highest = across;
                }
                // The bounding area is tested and not the outline itself, so a click over a low
                // part of the curve hits as long as it is not beyond the highest point.
                hit = Meets(rect, AreaAlong(sAlong, eAlong, highest, base, horizontal));
            }
        }
        else if (kind == BaseSpot::kCharge)
            hit = Meets(rect, AreaAlong(std::min(sAlong, eAlong) - kNear,
                                        std::max(sAlong, eAlong) + kNear, base - kNear,
                                        base + kNear, horizontal));
        if (!hit)
            continue;
        hitAny = true;
        overlay.ChangeState(extend ? NVisualObject::kToggleSelected : NVisualObject::kSetSelected);
        if (kind != BaseSpot::kCharge)
            continue;
        // The group's isotopes on this curve follow the group.
        const bool selected = overlay.IsSelected();
        // The group's state was read after its change, since a toggle can go either way. Members
        // that already agree with it get no event.
        for (BaseSpotOverlay* member : peaks)
            if (member != &overlay && member->GetSpot().GetParent() == &peak &&
                member->IsSelected() != selected)
                member->ChangeState(selected ? NVisualObject::kSetSelected
                                             : NVisualObject::kClearSelected);
    }
    return hitAny;
}

// Works like SelectPeaksInRect, except that without extend the old selection is cleared even when
// nothing can be hit.
bool Data1dOverlay::SelectAnnotationsInRect(const QRect& rect, const NPlotterAxe& dataAxis,
                                            const NPlotterAxe& intensityAxis, bool common,
                                            bool extend)
{
    if (!extend)
        m_curve.SelectAnnotations(false);
    const NDynamicArray<OverlayAnnotation*>& annotations = m_curve.GetAnnotations();
    const bool single = IsSinglePixel(rect);
    const QPoint pixel(rect.left, rect.top);
    const int event = extend ? NVisualObject::kToggleSelected : NVisualObject::kSetSelected;
    bool hitAny = false;
    std::vector<LabelBox> boxes;
    for (int k = annotations.GetCount() - 1; k >= 0; --k)
    {
        OverlayAnnotation& overlay = *annotations[k];
        QPoint a;
        if (!AnnotationPoint(overlay, dataAxis, intensityAxis, common, a))
            return false;
        NVisualObject* target = nullptr;
        // A drawn rectangle takes annotations by their point alone. A click tries the point first
        // and then the label boxes, where it selects the label and not its annotation. The loop
        // goes on after a hit, so one click can select in several overlapping annotations.
        if (!single)
            target = Contains(rect, a) ? &overlay : nullptr;
        else if (Near(a, pixel))
            target = &overlay;
        else
        {
            QPoint connector;
            LayoutLabels(overlay.GetAnnotation(), a, dataAxis.IsHorizontal(), CellWidth(dataAxis),
                         boxes, connector);
            for (const LabelBox& placed : boxes)
                if (Contains(placed.box, pixel))
                {
                    target = overlay.FindLabelOf(*placed.label);
                    break;
                }
        }
        if (target == nullptr)
            continue;
        target->ChangeState(event);
        hitAny = true;
    }
    return hitAny;
}

// Tests the same points and boxes as a click in SelectAnnotationsInRect, but changes no state and
// gives the annotation for a hit label too. It stops at the first match, counted from the end of
// the list.
OverlayAnnotation* Data1dOverlay::AnnotationAt(const QPoint& point, const NPlotterAxe& dataAxis,
                                               const NPlotterAxe& intensityAxis, bool common) const
{
    const NDynamicArray<OverlayAnnotation*>& annotations = m_curve.GetAnnotations();
    std::vector<LabelBox> boxes;
    for (int k = annotations.GetCount() - 1; k >= 0; --k)
    {
        OverlayAnnotation& overlay = *annotations[k];
        QPoint a;
        if (!AnnotationPoint(overlay, dataAxis, intensityAxis, common, a))
            return nullptr;
        if (Near(a, point))
            return &overlay;
        QPoint connector;
        LayoutLabels(overlay.GetAnnotation(), a, dataAxis.IsHorizontal(), CellWidth(dataAxis),
                     boxes, connector);
        for (const LabelBox& placed : boxes)
            if (Contains(placed.box, point))
                return &overlay;
    }
    return nullptr;
}

// Adds at most one entry, describing a sample of this curve under point, which is given in plotter
// coordinates. Hidden curves add nothing, so the container can be offered to several curves in
// turn.
void Data1dOverlay::AddPointInfo(const QPoint& point, const NPlotterAxe& dataAxis,
                                 const NPlotterAxe& intensityAxis, double intervalStart,
                                 double intervalEnd, bool common, int dataUnit, int intensityUnit,
                                 DrawingPointInfoContainer& container) const
{
    if (!m_curve.IsVisible())
        return;
    const int count = int(std::min(m_x.size(), m_y.size()));
    int found = -1;
    // Takes the first sample in data order that is close enough, which need not be the nearest.
    for (int i = 0; i < count && found < 0; ++i)
    {
        const QPoint p = PointPixel(i, dataAxis, intensityAxis, common);
        // The comparison is strict, so 4 pixels is the largest distance here, while Near accepts
        // 5.
        if (std::abs(p.x - point.x) < kNear && std::abs(p.y - point.y) < kNear)
            found = i;
    }
    if (found < 0)
        return;
    const double x = m_x[std::size_t(found)];
    const double y = m_y[std::size_t(found)];
    NString name;
    m_curve.GetObjectName(name);
    // The tip has three lines: the object's name, its merged range with the function in front when
    // it is merged, and the sample's data value and intensity.
    NString tip(NStr("Annotation "), name, NStr("\n"));
    if (m_curve.IsMerged())
    {
        NString function;
        m_curve.GetFunctionName(function);
        tip.Append(function, NStr(" "));
    }
    NString range;
    m_curve.GetRangeText(range);
    tip.Append(range, NStr("\n"));
    tip.Append(NNumberStr(x, 6, 3), NStr(" "), GetAxisUnitName(dataUnit), NStr(", "));
    tip.Append(GetAxisUnitName(intensityUnit), NStr(" "), NNumberStr(y, 6, 3));

    auto info = std::make_unique<DrawingPointInfoContainer::DrawingPointInfo>();
    if (const Gel* run = m_curve.GetMSRun())
        info->run = run;
    const bool horizontal = dataAxis.IsHorizontal();
    // Orders a data value and a bound of the merged range as (horizontal, vertical), so that the
    // entry matches the orientation of the plot.
    const auto pair = [horizontal](double out[2], double data, double bound)
    {
        out[0] = horizontal ? data : bound;
        out[1] = horizontal ? bound : data;
    };
    // The line crosses the object's merged range at the sample's data value, and the band covers
    // the given interval over the same range. For a data value of 500 and an object range of 12 to
    // 15, the line runs from (500, 12) to (500, 15) with a horizontal data axis and from (12, 500)
    // to (15, 500) with a vertical one.
    pair(info->lineStart, x, m_curve.GetObjectLow());
    pair(info->lineEnd, x, m_curve.GetObjectHigh());
    pair(info->bandStart, intervalStart, m_curve.GetObjectLow());
    pair(info->bandEnd, intervalEnd, m_curve.GetObjectHigh());
    info->verticalData = horizontal ? 0 : 1;
    info->colour = m_curve.GetColor();
    info->label = NString(NStr(" "), NNumberStr(y, 6, 3));
    info->tipText = tip;
    container.Add(std::move(info));
}
