/*
 * Draws one scatter diagram as a grid cell: the plot with its points, lines and formula box, and
 * the axis titles around it. A ScatterCell creates its ScatterPlot as its content and reaches it
 * again through GetPlot. The plot holds no data of its own but looks up its ScatterData by index
 * in the shared ScatterDatas on each use. Resizing the cell moves and resizes the plot and lays it
 * out again, which places the points anew from the data and the axes.
 */
#include "reports/ScatterPlot.h"

#include "base/NStr.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "msrun/SpotsManager.h"
#include "statistics/ScatterData.h"
#include "statistics/ScatterDatas.h"
#include "view/NPlotterAxe.h"
#include "view/NSelectableObjectsContainer.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr int kLineColor = 9;
constexpr int kTextColor = 1;
constexpr int kTextBackground = 44;
constexpr int kTickMinor = 4;
constexpr int kTickSpacing = 50;
// The margins belong together: 2 pixels on the left and 2 on the right make the extra width of 4,
// and 17 above and 17 below make the extra height of 34. The titles are drawn in the strips above
// and below, so change these values as pairs.
constexpr int kCellLeft = 2;
constexpr int kCellTop = 17;
constexpr int kExtraWidth = 4;
constexpr int kExtraHeight = 34;
} // namespace

const NRuntimeInfo ScatterPlot::s_runtimeInfo("ScatterPlot");

int ScatterPlot::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* ScatterPlot::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& ScatterPlot::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

ScatterPlot::ScatterPlot(NGridCell* cell, ScatterDatas& datas, int index)
    : PointsPlotterPane(cell, &NPlotterPane::NewHorizontalAxis, &NPlotterPane::NewVerticalAxis,
                        true, NSelectableObjectsContainer::kSquare, 1),
      m_datas(datas), m_index(index)
{
    SetLeftRoom(kLeftRoom);
    const ScatterData& data = GetData();
    GetFirstAxis()->SetTickSpacing(kTickMinor, kTickSpacing);
    GetFirstAxis()->SetRange(data.GetXMin(), data.GetXMax(), 0);
    GetSecondAxis()->SetTickSpacing(kTickMinor, kTickSpacing);
    // The maximum is passed first, the reverse of the horizontal axis; swapping the two would turn
    // the plot upside down.
    GetSecondAxis()->SetRange(data.GetYMax(), data.GetYMin(), 0);
    SetSize(QPoint(kSize, kSize));
    // Comes last because placing the points needs the ranges and the size set above.
    Layout();
}

ScatterPlot::~ScatterPlot() = default;

ScatterData& ScatterPlot::GetData() const
{
    return m_datas.GetCell(m_index);
}

void ScatterPlot::Layout()
{
    NPlotterPane::Layout();
    PlacePoints();
}

int ScatterPlot::GetPointCount() const
{
    return GetData().GetCount();
}

QPoint ScatterPlot::GetPointAt(int i) const
{
    float x = 0;
    float y = 0;
    GetData().GetPoint(i, x, y);
    return ValueToPoint(x, y);
}

void ScatterPlot::GetPointObjects(const NDynamicArray<int>& keys, GelObjects& out) const
{
    GetData().SelectObjects(std::vector<int>(keys.begin(), keys.end()), out);
}

NString ScatterPlot::GetFormulaBox() const
{
    const ScatterData& data = GetData();
    NString text;
    // Only value source 1 shows the normalisation, and the x MS-Run may be missing, so each
    // pointer is tested before use. If one test fails, the box holds the data's formula alone,
    // without a leading line break.
    if (m_datas.GetValueSource() == 1 && data.GetXRun() != nullptr)
        if (const SpotsManager* spots = data.GetXRun()->GetSpotsManager();
            spots != nullptr && spots->IsNormalized())
        {
            NString formula;
            spots->GetNormalizationText(formula);
            text = NString("Norm.:", formula);
        }
    if (text.GetLength() != 0)
        text.Append(NStr("\n"));
    data.AppendFormula(true, true, true, text);
    return text;
}

bool ScatterPlot::IsEmpty() const
{
    return GetData().GetCount() == 0;
}

void ScatterPlot::Draw(QDrawContext& context, const QRect& rect)
{
    NPlotterPane::Draw(context, rect);
    GetPoints().DrawTo(context, rect);
    const ScatterData& data = GetData();
    const NPlotterAxe* horizontal = GetFirstAxis();
    const double first = horizontal->GetScaleMin();
    const double last = horizontal->GetScaleMax();
    if (m_datas.GetDisplayMode() == ScatterDatas::kValues)
    {
        context.SetPen(kLineColor, 1);
        // The line is straight, so its values at both ends of the horizontal scale are enough.
        // With slope 2, intercept 1 and a scale from 0 to 10, it runs from (0, 1) to (10, 21).
        const double a = data.GetSlope();
        const double b = data.GetIntercept();
        context.DrawLine(ValueToPoint(first, b + a * first), ValueToPoint(last, b + a * last));
    }
    else
    {
        // In the other display mode no fit is drawn: a thicker line marks 0, and dotted ones mark
        // 1 and 2 on either side of it.
        context.SetPen(kLineColor, 2);
        context.DrawLine(ValueToPoint(first, 0), ValueToPoint(last, 0));
        context.SetStyledPen(kLineColor, kTextBackground, QDrawContext::kPenDot);
        for (const double y : {1.0, 2.0, -1.0, -2.0})
            context.DrawLine(ValueToPoint(first, y), ValueToPoint(last, y));
    }
    const NString box = GetFormulaBox();
    context.SetFont(NPlotterAxe::GetLabelFont());
    const QPoint size = context.GetTextSize(box);
    const QRect area = GetPlotArea();
    // The box sits in the lower right corner of the plot area, 5 pixels in from both edges. For a
    // right edge of 300 and a text 80 wide, it starts at 300 - 5 - 80 + 1 = 216 and its last
    // column is 295.
    context.DrawText(QPoint(area.right - 5 - size.x + 1, area.bottom - 5 - size.y + 1), box,
                     kLineColor, kTextBackground, 0);
    context.ReleaseFont();
    // Drawn last, so that the lines and the formula box don't cover the selection.
    GetPoints().DrawSelection(context);
}

// ---- ScatterCell

const NRuntimeInfo ScatterCell::s_runtimeInfo("ScatterCell");

int ScatterCell::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* ScatterCell::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& ScatterCell::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

ScatterCell::ScatterCell(ScatterDatas& datas, int index) : NGridCell(index, true)
{
    (void)new ScatterPlot(this, datas, index);
}

ScatterPlot* ScatterCell::GetPlot() const
{
    NView* content = GetContent();
    // The checked cast gives null for content of another kind, so callers have to test for null
    // even when the cell has content.
    return content != nullptr
               ? static_cast<ScatterPlot*>(content->RuntimeCast(ScatterPlot::s_runtimeInfo))
               : nullptr;
}

bool ScatterCell::IsEmpty() const
{
    const ScatterPlot* plot = GetPlot();
    return plot == nullptr || plot->IsEmpty();
}

void ScatterCell::PlaceContent(bool /*framed*/)
{
    if (NView* content = GetContent())
        content->MoveTo(QPoint(kCellLeft, kCellTop));
}

void ScatterCell::GetPreferredExtents(ExtentTriple& widths, ExtentTriple& heights)
{
    const ScatterPlot* plot = GetPlot();
    const QPoint size = plot != nullptr ? plot->GetSize() : QPoint(0, 0);
    // Built from the plot's present size: the initial 256 by 256 asks for a cell of 260 by 290.
    // OnResized takes the same amounts off again, so a cell of that size leaves the plot as it
    // was.
    widths.SetAll(size.x + kExtraWidth);
    heights.SetAll(size.y + kExtraHeight);
}

void ScatterCell::OnResized()
{
    PlaceContent(IsFramed());
    ScatterPlot* plot = GetPlot();
    if (plot == nullptr)
        return;
    const QPoint size = GetSize();
    // A cell smaller than the margins would give a size of zero or less, so each side is kept at 1
    // at least: a width of 3 gives max(1, -1) = 1.
    plot->SetSize(QPoint(std::max(1, size.x - kExtraWidth), std::max(1, size.y - kExtraHeight)));
    plot->Layout();
}

void ScatterCell::Draw(QDrawContext& context, const QRect& rect)
{
    // The background has to be filled before the base class draws, or it would paint over what
    // that draws.
    context.FillRectRGB(rect, GetBackgroundColor());
    NGridCell::Draw(context, rect);
    const ScatterPlot* plot = GetPlot();
    if (plot == nullptr)
        return;
    const ScatterData& data = plot->GetData();
    const QPoint size = GetSize();
    context.SetFont(NPlotterAxe::GetLabelFont());
    const QPoint xSize = context.GetTextSize(data.GetXTitle());
    // The x title is aligned to the right at the bottom of the cell, so its measured size is
    // subtracted; the y title starts at the top left and needs no measuring.
    context.DrawText(QPoint(size.x - 3 - xSize.x, size.y - 2 - xSize.y), data.GetXTitle(),
                     kTextColor, kTextBackground, 0);
    context.DrawText(QPoint(3, 2), data.GetYTitle(), kTextColor, kTextBackground, 0);
    context.ReleaseFont();
}
