/*
 * Draws a log-ratio histogram with one circle per pair, and the grid cell that frames it with
 * captions. The plotter reads its data by reference and caches one measure value per pair;
 * SetMeasure refills that cache and rescales the third axis. Layout settles the axes before the
 * points are placed, since each point is computed from the axis scales. The cell creates its
 * plotter, sizes it by subtracting fixed margins, and writes the captions around the plot area.
 */
#include "reports/RatioHistoPlotter.h"

#include "base/NStr.h"
#include "base/QBusyState.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "statistics/RatioHistogramData.h"
#include "view/NPlotterAxe.h"
#include "view/NSelectableObjectsContainer.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
constexpr int kPointRadius = 2;
constexpr int kOutlineColor = 9;
constexpr int kTickMinor = 4;
constexpr int kTickSpacing = 50;
constexpr int kCellLeft = 2;
constexpr int kCellTop = 17;
constexpr int kExtraWidth = 9;
constexpr int kExtraHeight = 34;
constexpr unsigned kTextFormat = 44;

/// The pairs that have a log ratio: the first ones of the data.
int PlottedPairs(const RatioHistogramData& data)
{
    // Every index below this bound is valid in the value array, which GetPairPoint reads without a
    // check of its own. With 120 pairs and 100 values, pairs 0 to 99 are plotted.
    return std::min(data.GetPairCount(), data.GetValues().GetCount());
}
} // namespace

const NRuntimeInfo RatioHistoPlotter::s_runtimeInfo("RatioHistoPlotter");

int RatioHistoPlotter::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* RatioHistoPlotter::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& RatioHistoPlotter::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

RatioHistoPlotter::RatioHistoPlotter(NGridCell* cell, RatioHistogramData& data, int measure,
                                     const NBaseString& measureName)
    : PointsPlotterPane(cell, &NPlotterPane::NewHorizontalAxis, &NPlotterPane::NewVerticalAxis,
                        &NPlotterPane::NewFarVerticalAxis, NSelectableObjectsContainer::kCircle,
                        kPointRadius),
      m_data(data)
{
    SetLeftRoom(kLeftRoom);
    // No redraw yet: the axes have no final size or range here, and the Layout call at the end of
    // the constructor places the points.
    SetMeasure(measure, measureName, false);
    SetSize(QPoint(kSize, kSize));
    const NDynamicArray<float>& values = data.GetValues();
    const NDynamicArray<float>& centres = data.GetBinCentres();
    const NDynamicArray<int>& counts = data.GetBinCounts();
    if (values.GetCount() > 0 && centres.GetCount() > 0 && m_measureValues.GetCount() > 0)
    {
        // The range covers the data as well as the outer bin centres, which relies on the centres
        // being in ascending order. With values from -1.3 to 0.8 and centres from -1 to 1, the
        // axis is asked for -1.3 to 1.
        const double xMin = std::min<double>(data.GetMinValue(), centres[0]);
        const double xMax = std::max<double>(data.GetMaxValue(), centres[centres.GetCount() - 1]);
        // The result is dereferenced at once, so counts must have entries whenever there are bin
        // centres.
        const int maxCount = *std::max_element(counts.begin(), counts.end());
        GetFirstAxis()->SetTickSpacing(kTickMinor, kTickSpacing);
        GetFirstAxis()->SetRange(xMin, xMax, 0);
        GetSecondAxis()->SetTickSpacing(kTickMinor, kTickSpacing);
        // The vertical axes get their largest value first, which puts it at the top. That is why
        // GetPairPoint reads the top values with GetScaleMin.
        GetSecondAxis()->SetRange(maxCount, 0, 0);
    }
    GetThirdAxis()->shown = true;
    Layout();
}

RatioHistoPlotter::~RatioHistoPlotter() = default;

void RatioHistoPlotter::SetMeasure(int measure, const NBaseString& name, bool redraw)
{
    const QBusyState busy;
    (void)m_measureValues.SetCount(0, false);
    // A pair that lacks data on either side still gets an entry, 0, so index i in the cache
    // remains pair i in the data.
    for (int i = 0; i < PlottedPairs(m_data); ++i)
    {
        const HistoSpotData* reference = m_data.GetReferenceData(i);
        const HistoSpotData* gel = m_data.GetGelData(i);
        (void)m_measureValues.Add(reference != nullptr && gel != nullptr
                                      ? reference->GetValue(*gel, measure)
                                      : 0.0f);
    }
    m_measureName = NString(name);
    // Starting from the opposite extremes lets the first ordinary value replace both. A NaN
    // compares false and changes neither. With no values the pair stays inverted, so the range is
    // then not set.
    float low = FLT_MAX;
    float high = -FLT_MAX;
    for (const float value : m_measureValues)
    {
        low = std::min(low, value);
        high = std::max(high, value);
    }
    NPlotterAxe* third = GetThirdAxis();
    third->SetTickSpacing(kTickMinor, kTickSpacing);
    if (m_measureValues.GetCount() > 0)
        third->SetRange(high, low, 0);
    // GetPairPoint takes its divisor from this axis, so the axis must be laid out before
    // PlacePoints runs.
    third->Layout();
    if (redraw)
    {
        PlacePoints();
        Invalidate();
    }
}

// Circles share the count axis with the outline, so a measure value is first converted to a height
// in counts. With a count top of 40 and a measure top of 2000, a value of 500 gives 40 * 500 /
// 2000 = 10 counts.
QPoint RatioHistoPlotter::GetPairPoint(int i) const
{
    const double countTop = GetSecondAxis()->GetScaleMin();
    const double measureTop = GetThirdAxis()->GetScaleMin();
    const double value = i < m_measureValues.GetCount() ? m_measureValues[i] : 0.0;
    // A third axis topped at 0 has no height to share: such points lie on the base line.
    const double height =
        measureTop != 0 && std::isfinite(measureTop) ? float(countTop * value / measureTop) : 0.0;
    // The second finiteness test catches a NaN measure value or a quotient that left the float
    // range; such a point also goes to the base line.
    return ValueToPoint(m_data.GetValues()[i], std::isfinite(height) ? height : 0.0);
}

// Placing points replaces the container, so a reference obtained from GetPoints must not be kept
// across a Layout call.
void RatioHistoPlotter::Layout()
{
    NPlotterPane::Layout();
    PlacePoints();
}

bool RatioHistoPlotter::IsEmpty() const
{
    return m_data.GetValues().GetCount() == 0;
}

int RatioHistoPlotter::GetPointCount() const
{
    return PlottedPairs(m_data);
}

QPoint RatioHistoPlotter::GetPointAt(int i) const
{
    return GetPairPoint(i);
}

void RatioHistoPlotter::GetPointObjects(const NDynamicArray<int>& keys, GelObjects& out) const
{
    m_data.GetPairObjects(keys, out);
}

void RatioHistoPlotter::Draw(QDrawContext& context, const QRect& rect)
{
    NPlotterPane::Draw(context, rect);
    // Circles are painted first, the outline over them and the selection last, so the outline
    // cannot cover selection marks.
    GetPoints().DrawTo(context, rect);
    const NDynamicArray<float>& centres = m_data.GetBinCentres();
    const NDynamicArray<int>& counts = m_data.GetBinCounts();
    if (centres.GetCount() >= 2)
    {
        context.SetPen(kOutlineColor, 1);
        // Half a bin width, taken from the first two centres and used for every bin, so the bins
        // must be evenly spaced. Centres 0 and 0.5 give 0.25, and the first step runs from -0.25
        // to 0.25.
        const double d = (centres[1] - centres[0]) * 0.5;
        QPoint end = ValueToPoint(centres[0] + d, counts[0]);
        context.DrawLine(ValueToPoint(centres[0] - d, counts[0]), end);
        for (int i = 1; i < centres.GetCount(); ++i)
        {
            const QPoint start = ValueToPoint(centres[i] - d, counts[i]);
            // Neighbouring bins meet at the same x, so this line is the vertical riser between two
            // counts.
            context.DrawLine(end, start);
            const QPoint next = ValueToPoint(centres[i] + d, counts[i]);
            context.DrawLine(start, next);
            end = next;
        }
    }
    GetPoints().DrawSelection(context);
}

// ---- RatioHistoCell

const NRuntimeInfo RatioHistoCell::s_runtimeInfo("RatioHistoCell");

int RatioHistoCell::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* RatioHistoCell::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& RatioHistoCell::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

RatioHistoCell::RatioHistoCell(RatioHistogramData& data, int index, int measure,
                               const NBaseString& measureName)
    : NGridCell(index, true)
{
    (void)new RatioHistoPlotter(this, data, measure, measureName);
}

// The cell keeps no pointer of its own to the plotter: it asks for its content each time and gets
// null if there is none or it is of another class. Callers must check.
RatioHistoPlotter* RatioHistoCell::GetPlotter() const
{
    NView* content = GetContent();
    return content != nullptr ? static_cast<RatioHistoPlotter*>(
                                    content->RuntimeCast(RatioHistoPlotter::s_runtimeInfo))
                              : nullptr;
}

bool RatioHistoCell::IsEmpty() const
{
    const RatioHistoPlotter* plotter = GetPlotter();
    return plotter == nullptr || plotter->IsEmpty();
}

void RatioHistoCell::PlaceContent(bool /*framed*/)
{
    if (NView* content = GetContent())
        content->MoveTo(QPoint(kCellLeft, kCellTop));
}

// Mirrors the subtraction in OnResized, so the two must change together. A 256 by 256 plotter asks
// for 256 + 9 + 34 = 299 by 256 + 34 = 290.
void RatioHistoCell::GetPreferredExtents(ExtentTriple& widths, ExtentTriple& heights)
{
    const RatioHistoPlotter* plotter = GetPlotter();
    const QPoint size = plotter != nullptr ? plotter->GetSize() : QPoint(0, 0);
    widths.SetAll(size.x + kExtraWidth + kExtraHeight);
    heights.SetAll(size.y + kExtraHeight);
}

void RatioHistoCell::OnResized()
{
    PlaceContent(IsFramed());
    RatioHistoPlotter* plotter = GetPlotter();
    if (plotter == nullptr)
        return;
    const QPoint size = GetSize();
    // Room on the right for the measure axis's labels.
    plotter->SetSize(QPoint(std::max(1, size.x - kExtraWidth - kExtraHeight),
                            std::max(1, size.y - kExtraHeight)));
    plotter->Layout();
}

void RatioHistoCell::Draw(QDrawContext& context, const QRect& rect)
{
    context.FillRectRGB(rect, GetBackgroundColor());
    NGridCell::Draw(context, rect);
    const RatioHistoPlotter* plotter = GetPlotter();
    if (plotter == nullptr)
        return;
    const RatioHistogramData& data = plotter->GetData();
    // The plot area is in the plotter's coordinates; the difference of the origins moves it into
    // those of the cell, where the captions are drawn.
    const QRect r = QRect::Translated(plotter->GetPlotArea(), plotter->GetOrigin() - GetOrigin());
    const auto put = [&](const NBaseString& text, int x, int y, int color)
    { context.DrawText(QPoint(x, y), text, color, 44, kTextFormat); };
    const auto width = [&](const NBaseString& text) { return context.GetTextSize(text).x; };
    // Measuring a capital and a descender gives one height for all the captions above the plot,
    // whatever letters they contain.
    const int above = r.top - context.GetTextSize(NStr("Ag")).y;
    // Caption colours act as the legend: 9 is the colour of the bin outline and 18 that of the
    // circles.
    put(NStr("Number of Peaks"), r.left, above, 9);
    put(plotter->GetMeasureName(), r.right - width(plotter->GetMeasureName()), above, 18);
    const NStr logRatio("Log Ratio");
    put(logRatio, (r.left + r.right - width(logRatio)) / 2, r.bottom + 1, 1);
    // The names are known once the data was filled.
    if (const Gel* gel = data.GetGel())
    {
        const NString& name = gel->GetName();
        put(name, (r.left + r.right - width(name)) / 2, above, 1);
    }
    if (const Gel* reference = data.GetReference())
    {
        const NString& name = reference->GetName();
        put(name, r.right - width(name), r.bottom + 1, 1);
    }
}
