/*
 * Draws a factor analysis projected on two axes: matches as points, MS-Runs as loading vectors
 * from the origin, with an ellipse marking a loading of 1. The report works on its own
 * FactorialStatisticals; Rebuild refills it from the sheet, orders the items by contribution and
 * puts a new cell with its plot pane into the grid. The pane's Layout copies projections and
 * eigenvectors into FactorProjectionLayout, Compute turns them into pixels, and Draw reads the
 * result. A row index of the group data links the parts: it is a point's key and leads back to the
 * peaks. The splitter window joins the plot with its table.
 */
#include "reports/FactorialProjectionPlot.h"

#include "base/MessageBox.h"
#include "base/NStr.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "prefs/NUserPreferences.h"
#include "reports/FactorialTables.h"
#include "reports/NSelectionRequest.h"
#include "reports/ReportGroupModificationListener.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "statistics/FactorialStatisticals.h"
#include "statistics/GroupData.h"
#include "statistics/GroupDatas.h"
#include "statistics/StatisticTexts.h"
#include "ui/ParameterHandler.h"
#include "ui/QDockingManager.h"
#include "ui/QFont.h"
#include "ui/QMessage.h"
#include "ui/QResource.h"
#include "ui/QToolBar.h"
#include "ui/QWindowContainer.h"
#include "ui/ToolBarButton.h"
#include "view/GlobalColorTable.h"
#include "view/NGridPane.h"
#include "view/NMouseEvent.h"
#include "view/NSelectableObject.h"
#include "view/NSelectableObjectsContainer.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

namespace
{
constexpr int kKeyUp = 38;
constexpr int kKeyDown = 40;
constexpr int kPointHalfSize = 3;
constexpr int kCrossShape = 0;
constexpr unsigned kTextFormat = 44;
constexpr int kBackgroundEntry = 64;
constexpr int kTextBackground = 44;

int Round(double value)
{
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int(std::lround(value));
}

/// W / (max - min), or 1 for an empty extent.
double ScaleOf(double extent, double low, double high)
{
    return high > low ? extent / (high - low) : 1.0;
}

/// The factor that brings the largest loading to half the extent at scale: 1 when every
/// loading is 0 (or the scale is), so that the division stays finite.
double LoadingFactor(int halfExtent, double low, double high, double scale)
{
    const double largest = std::max(std::fabs(high), std::fabs(low));
    // Written as a negation so that a largest loading that is not a number answers 1 as well.
    if (!(largest > 0.0) || scale == 0.0)
        return 1.0;
    // With a half extent of 100, a largest loading of 0.5 and 50 pixels per unit this is 100 / 0.5
    // / 50 = 4: the loading is drawn as 2 units, which are 100 pixels. A tiny loading can push the
    // quotient to infinity, hence the check that follows.
    const double factor = halfExtent / largest / scale;
    return std::isfinite(factor) ? factor : 1.0;
}

/// The report that owns a view of its pane; null outside one.
NBaseReport* OwnerOf(const NBaseView& view)
{
    // The cast fails for a root pane without a grid, so a view hosted elsewhere has no owner and
    // callers must expect null.
    auto* pane = dynamic_cast<PaneWithGrid*>(view.GetRootPane());
    return pane != nullptr ? pane->GetOwner() : nullptr;
}

/// The peaks of the rows of datas, each tagged with its row.
void ObjectsOfItems(const GroupDatas& datas, const NDynamicArray<int>& items, GelObjects& out)
{
    // Items outside the rows are dropped silently, so a key kept from before the data shrank
    // selects nothing.
    std::vector<int> rows;
    for (int item : items)
        if (item >= 0 && item < datas.GetRowCount())
            rows.push_back(item);
    datas.SelectObjects(rows, out);
}

void AllItems(const GroupDatas& datas, NDynamicArray<int>& out)
{
    out.SetCount(0);
    for (int i = 0; i < datas.GetRowCount(); ++i)
        (void)out.Add(i);
}

NPlotterAxe* NoAxis(NPlotterPane*)
{
    // Given to NPlotterPane for both axes: the plot has no axis objects, since Draw paints the two
    // lines through the origin itself.
    return nullptr;
}

/// The root pane of the plot: Up and Down step the current point.
class FactorialProjectionPane : public PaneWithGrid
{
public:
    explicit FactorialProjectionPane(FactorialProjectionPlotReport& report)
        : PaneWithGrid(report), m_report(report)
    {
    }
    bool OnKeyDown(int key) override
    {
        if (key == kKeyUp || key == kKeyDown)
            m_report.GoToSelection(key == kKeyUp);
        // Each key counts as handled, also those that do nothing here.
        return true;
    }

private:
    FactorialProjectionPlotReport& m_report;
};
} // namespace

// FactorProjectionLayout

void FactorProjectionLayout::Compute()
{
    // The scale is found twice: first from the points alone, to size the vectors against them,
    // then again from points and vectors together. The later steps must use the second scale, or
    // the vectors could leave the plot.
    const double w = width - 2 * marginX;
    const double h = height - 2 * marginY;
    // Hidden matches give n = 0, so points ends up empty and Layout leaves the point objects where
    // they were.
    const std::size_t n = showMatches ? std::min(pointX.size(), pointY.size()) : 0;
    // Without matches the range is fixed at -1 to 1 on both axes, so that a loading of 1 reaches
    // the edge of the drawing area.
    double xmin = -1.0, xmax = 1.0, ymin = -1.0, ymax = 1.0;
    if (showMatches)
    {
        // The origin is always inside.
        xmin = xmax = ymin = ymax = 0.0;
        for (std::size_t i = 0; i < n; ++i)
        {
            xmin = std::min(xmin, pointX[i]);
            xmax = std::max(xmax, pointX[i]);
            ymin = std::min(ymin, pointY[i]);
            ymax = std::max(ymax, pointY[i]);
        }
    }
    double sx = ScaleOf(w, xmin, xmax);
    double sy = ScaleOf(h, ymin, ymax);
    const std::size_t p = std::min(loadingX.size(), loadingY.size());
    double vxmin = DBL_MAX, vxmax = -DBL_MAX, vymin = DBL_MAX, vymax = -DBL_MAX;
    // Without loadings the DBL_MAX start values must not count as extremes; zeros make
    // LoadingFactor answer 1 and leave the range to the points.
    if (p == 0)
        vxmin = vxmax = vymin = vymax = 0.0;
    for (std::size_t j = 0; j < p; ++j)
    {
        vxmin = std::min(vxmin, loadingX[j]);
        vxmax = std::max(vxmax, loadingX[j]);
        vymin = std::min(vymin, loadingY[j]);
        vymax = std::max(vymax, loadingY[j]);
    }
    const double kx = LoadingFactor(int(w) / 2, vxmin, vxmax, sx);
    const double ky = LoadingFactor(int(h) / 2, vymin, vymax, sy);
    std::vector<double> vx(loadingX.begin(), loadingX.begin() + std::ptrdiff_t(p));
    std::vector<double> vy(loadingY.begin(), loadingY.begin() + std::ptrdiff_t(p));
    // Loadings are stretched only beside matches, whose projections have another magnitude. Alone
    // they keep their true length: at a width of 200 the scale is 100, and a loading of -0.5 is 50
    // pixels long.
    if (showMatches)
    {
        for (double& v : vx)
            v *= kx;
        for (double& v : vy)
            v *= ky;
    }
    // Makes room for vectors reaching beyond the points. With w = 200, points from 0 to 4 and one
    // loading of -0.5, the first scale is 50 and the factor 4; the vector ends at -2, the range
    // becomes -2 to 4 and the scale drops to 33.3. Without matches the stretched loadings stay
    // within -1 to 1, so the range is unchanged.
    xmin = std::min(xmin, vxmin * kx);
    xmax = std::max(xmax, vxmax * kx);
    ymin = std::min(ymin, vymin * ky);
    ymax = std::max(ymax, vymax * ky);
    sx = ScaleOf(w, xmin, xmax);
    sy = ScaleOf(h, ymin, ymax);
    vectorX.assign(p, 0);
    vectorY.assign(p, 0);
    for (std::size_t j = 0; j < p; ++j)
    {
        // Vectors are offsets from the origin, not positions. The vertical one is negated because
        // screen y grows downwards.
        vectorX[j] = Round(vx[j] * sx);
        vectorY[j] = -Round(vy[j] * sy);
    }
    if (showMatches)
    {
        // The radius is a loading of 1 under the same stretch as the vectors: factor 4 at scale
        // 33.3 gives 133 pixels. The two directions scale separately, so the shape is an ellipse
        // in general.
        radiusX = Round(kx * sx);
        radiusY = Round(ky * sy);
    }
    else
    {
        radiusX = int(w) / 2;
        radiusY = int(h) / 2;
    }
    points.assign(n, QPoint());
    for (std::size_t i = 0; i < n; ++i)
        points[i] = QPoint(marginX + Round((pointX[i] - xmin) * sx),
                           (height - marginY) - Round((pointY[i] - ymin) * sy));
    // The origin is the data point (0, 0), placed by the same formula as the points: with xmin =
    // -2 and scale 33.3 it lies 67 pixels right of the margin. It is inside the drawing area
    // because the range always includes 0.
    originX = marginX + Round(-xmin * sx);
    originY = (height - marginY) - Round(-ymin * sy);
}

// FactorialProjectionCellPane

const NRuntimeInfo FactorialProjectionCellPane::s_runtimeInfo("FactorialProjectionCellPane");

int FactorialProjectionCellPane::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* FactorialProjectionCellPane::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& FactorialProjectionCellPane::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// Makes one point per item, with its row as key, all at (0, 0) until Layout places them. The
// visible count starts at the number of items, so SetVisibleCount with that number changes nothing
// and leaves the points in the state they were created in.
FactorialProjectionCellPane::FactorialProjectionCellPane(NGridCell* host,
                                                         FactorialStatisticals& stats,
                                                         const NDynamicArray<int>& order, int axisX,
                                                         int axisY)
    : NPlotterPane(host, &NoAxis, &NoAxis, true), m_stats(stats), m_order(order), m_axisX(axisX),
      m_axisY(axisY), m_labelX(("Axe" + std::to_string(axisX + 1)).c_str()),
      m_labelY(("Axe" + std::to_string(axisY + 1)).c_str()), m_visibleCount(stats.GetItemCount())
{
    m_points = std::make_unique<NSelectableObjectsContainer>(
        this, kCrossShape, kPointColor, kPointHalfSize, &OnSelectionChanged, &OnCurrentChanged);
    const QFont font;
    int maxWidth = 0;
    int maxHeight = 0;
    const GroupDatas& datas = stats.GetDatas();
    for (int i = 0; i < stats.GetItemCount(); ++i)
    {
        const NString text(std::to_string(datas.GetRow(i).GetRowMatch()).c_str());
        auto* point = new NSelectableObjectWithText(i, QPoint(), text);
        maxWidth = std::max(maxWidth, point->GetTextSize().x);
        maxHeight = std::max(maxHeight, point->GetTextSize().y);
        m_points->AddObject(point);
    }
    for (const Gel* gel : stats.GetGels())
    {
        // A missing MS-Run still adds an empty name, because Draw looks names up by the index of
        // the loading.
        const NString name = gel != nullptr ? NString(gel->GetName()) : NString();
        int width = 0;
        int height = 0;
        font.GetTextSize(width, height, name);
        maxWidth = std::max(maxWidth, width);
        maxHeight = std::max(maxHeight, height);
        (void)m_runNames.Add(name);
    }
    // Run names are centred on the vector's end and stand above it, so half the widest text is
    // needed at the sides but the full height at the top. The 10 pixels are spare room.
    m_layout.marginX = maxWidth / 2 + 10;
    m_layout.marginY = maxHeight + 10;
    SetSize(QPoint(256, 256));
}

FactorialProjectionCellPane::~FactorialProjectionCellPane()
{
    // The container was given this pane, so it goes first, while the pane's other members and its
    // base still exist.
    m_points.reset();
}

// Must run after each change of size, data or display choice: Draw uses the stored pixels and
// computes no positions itself.
void FactorialProjectionCellPane::Layout(bool showMatches, bool showRuns)
{
    m_layout.showMatches = showMatches;
    m_layout.showRuns = showRuns;
    const QPoint size = GetSize();
    m_layout.width = size.x;
    m_layout.height = size.y;
    const int n = m_stats.GetItemCount();
    const int axes = m_stats.GetAxisCount();
    // A refill of the statistics may leave fewer axes than the plot was opened with. The
    // coordinates then stay 0, so that no axis out of range is read, and all points fall on the
    // origin.
    const bool axesKept = m_axisX < axes && m_axisY < axes;
    m_layout.pointX.assign(std::size_t(n), 0.0);
    m_layout.pointY.assign(std::size_t(n), 0.0);
    if (axesKept)
        for (int i = 0; i < n; ++i)
        {
            m_layout.pointX[std::size_t(i)] = m_stats.GetProjection(i, m_axisX);
            m_layout.pointY[std::size_t(i)] = m_stats.GetProjection(i, m_axisY);
        }
    const int p = m_stats.GetGels().GetCount();
    m_layout.loadingX.assign(std::size_t(p), 0.0);
    m_layout.loadingY.assign(std::size_t(p), 0.0);
    if (axesKept)
        for (int j = 0; j < p; ++j)
        {
            m_layout.loadingX[std::size_t(j)] = m_stats.GetEigenvector(j, m_axisX);
            m_layout.loadingY[std::size_t(j)] = m_stats.GetEigenvector(j, m_axisY);
        }
    m_layout.Compute();
    // The second bound matters when matches are hidden: the layout then has no points, while the
    // container still holds them all.
    for (int i = 0; i < m_points->GetCount() && i < int(m_layout.points.size()); ++i)
        m_points->GetObject(i)->SetPoint(m_layout.points[std::size_t(i)]);
    Invalidate();
}

// Shows the first n items in order of contribution and hides the rest: n = 3 shows m_order[0] to
// m_order[2]. The number is stored as given and limited only for the loop, so a value above the
// item count shows all and a negative one none.
void FactorialProjectionCellPane::SetVisibleCount(int n)
{
    if (n == m_visibleCount)
        return;
    m_visibleCount = n;
    // All points are hidden first, since the new set may be smaller than the old one.
    for (int i = 0; i < m_points->GetCount(); ++i)
        m_points->GetObject(i)->ChangeState(NVisualObject::kClearVisible);
    const int shown = std::min(std::max(n, 0), m_order.GetCount());
    for (int k = 0; k < shown; ++k)
        if (NSelectableObject* point = m_points->GetObject(m_order[k]))
            point->ChangeState(NVisualObject::kSetVisible);
    Invalidate();
}

// Paints from back to front: background, axes, runs, points and last the selection, so that the
// matches stay readable over the vectors.
void FactorialProjectionCellPane::Draw(QDrawContext& context, const QRect& rect)
{
    const QPoint size = GetSize();
    context.FillRectRGB(QRect(0, 0, size.x, size.y), GetBackgroundColor());
    const QRect area(10, 10, size.x - 10, size.y - 10);
    const int ox = m_layout.originX;
    const int oy = m_layout.originY;
    context.SetPen(kAxisColor, 1);
    context.DrawLine(QPoint(area.left, oy), QPoint(area.right, oy));
    // The same default font the constructor measured with; another one would no longer fit the
    // margins.
    context.SetFont(QFont());
    const QPoint labelX = context.GetTextSize(m_labelX);
    context.DrawText(QPoint(area.right - labelX.x, oy + 3), m_labelX, kAxisColor, kTextBackground,
                     kTextFormat);
    context.DrawLine(QPoint(ox, area.top), QPoint(ox, area.bottom));
    context.DrawText(QPoint(ox + 3, area.top), m_labelY, kAxisColor, kTextBackground, kTextFormat);
    if (m_layout.showRuns)
    {
        context.SetPen(kRunColor, 1);
        const int rx = m_layout.radiusX;
        const int ry = m_layout.radiusY;
        context.DrawEllipseFrame(QRect(ox - rx, oy - ry, ox + rx, oy + ry), kRunColor, 1);
        context.SetPen(kRunColor, 1);
        for (std::size_t j = 0; j < m_layout.vectorX.size(); ++j)
        {
            const QPoint end(ox + m_layout.vectorX[j], oy + m_layout.vectorY[j]);
            context.DrawLine(QPoint(ox, oy), end);
            if (int(j) < m_runNames.GetCount())
            {
                const NBaseString& name = *m_runNames[int(j)];
                const QPoint text = context.GetTextSize(name);
                // Centred above the end: for an end at (100, 80) and a text of 40 x 12 the name
                // starts at (80, 65).
                context.DrawText(QPoint(end.x - text.x / 2, end.y - (text.y + 3)), name, kRunColor,
                                 kTextBackground, kTextFormat);
            }
        }
    }
    if (m_layout.showMatches)
    {
        for (int i = 0; i < m_points->GetCount(); ++i)
        {
            NSelectableObject* point = m_points->GetObject(i);
            if (point->IsVisible())
                context.DrawDrawable(rect, *point);
        }
        m_points->DrawSelection(context);
    }
}

void FactorialProjectionCellPane::OnResized()
{
    // The base class handles the new size first; the layout is then computed anew with the display
    // choices unchanged.
    NPlotterPane::OnResized();
    Layout(m_layout.showMatches, m_layout.showRuns);
}

void FactorialProjectionCellPane::OnMouseMove(const NMouseEvent& event, bool& handled)
{
    // The container stands on the left of the || so that it sees each move, even one already
    // handled, and an earlier true is never lost.
    handled = m_points->OnMouseMove(*this, event) || handled;
}

bool FactorialProjectionCellPane::OnMouseDown(const NMouseEvent& event)
{
    // With matches hidden the click never reaches the container, so points that are not drawn
    // cannot be picked.
    return m_layout.showMatches && m_points->OnMouseDown(*this, event);
}

bool FactorialProjectionCellPane::IsEmpty() const
{
    return m_stats.GetItemCount() == 0;
}

// The peaks of all rows, each tagged with its row, let the container translate the request's
// objects into points. Any mode other than Current and Select goes the opposite way and fills the
// request from the plot's selection.
bool FactorialProjectionCellPane::SelectFromRequest(NSelectionRequest& request)
{
    NDynamicArray<int> all;
    AllItems(m_stats.GetDatas(), all);
    GelObjects plotted;
    ObjectsOfItems(m_stats.GetDatas(), all, plotted);
    if (request.GetMode() == NSelectionRequest::Mode::Current)
        return m_points->SetCurrentFrom(request.GetObjects(), plotted);
    if (request.GetMode() == NSelectionRequest::Mode::Select)
        return m_points->SelectObjectsOf(request.GetObjects(), plotted);
    return FillRequestFromSelection(request);
}

bool FactorialProjectionCellPane::FillRequestFromSelection(NSelectionRequest& request)
{
    NDynamicArray<int> keys;
    m_points->GetSelectedKeys(keys, false);
    ObjectsOfItems(m_stats.GetDatas(), keys, request.GetObjects());
    // True only when at least one point is selected.
    return keys.GetCount() > 0;
}

// Called by the container with the pane it was constructed with, which is why the static cast
// holds. The current point's row is turned into its peaks, which become the current objects of the
// current sheet and are then shown there. A negative index means no current point, and nothing
// happens.
void FactorialProjectionCellPane::OnCurrentChanged(NPlotterPane* pane,
                                                   NSelectableObjectsContainer* container)
{
    auto* self = static_cast<FactorialProjectionCellPane*>(pane);
    Sheet* sheet = GetCurrentSheet();
    const int current = container->GetCurrent();
    if (sheet == nullptr || current < 0)
        return;
    NDynamicArray<int> item;
    (void)item.Add(current);
    GelObjects objects;
    ObjectsOfItems(self->m_stats.GetDatas(), item, objects);
    sheet->UpdateCurrentObjects(objects);
    objects.ShowInSheet(*sheet);
}

void FactorialProjectionCellPane::OnSelectionChanged(NPlotterPane* pane)
{
    // A pane outside a report has no owner, and its selection then stays local.
    if (NBaseReport* report = OwnerOf(*pane))
        NBaseReport::SynchronizeSheetSelectionCB(report);
}

// FactorialProjectionCell

FactorialProjectionCell::FactorialProjectionCell() : NGridCell(-1, true) {}

void FactorialProjectionCell::OnResized()
{
    PlaceContent(true);
    NGridCell::OnResized();
}

void FactorialProjectionCell::GetPreferredExtents(ExtentTriple& widths, ExtentTriple& heights)
{
    const NView* content = GetContent();
    const QPoint size = content != nullptr ? content->GetSize() : QPoint();
    // The 4 pixels are the 2-pixel border on both sides, the reverse of PlaceContent: a plot of
    // 252 asks for a cell of 256, and that cell gives the plot 252 again. Both places must change
    // together.
    widths.SetAll(size.x + 4);
    heights.SetAll(size.y + 4);
}

void FactorialProjectionCell::PlaceContent(bool)
{
    NView* content = GetContent();
    if (content == nullptr)
        return;
    content->SetPosition(QPoint(2, 2));
    // The plot takes the cell less its border.
    const QPoint size = GetSize();
    // A cell of 4 pixels or less would leave the plot no positive size, so the plot keeps its old
    // one. An equal size is not set again.
    if (size.x > 4 && size.y > 4 && content->GetSize() != QPoint(size.x - 4, size.y - 4))
        content->SetSize(QPoint(size.x - 4, size.y - 4));
}

// FactorialProjectionPlotReport

const NRuntimeInfo FactorialProjectionPlotReport::s_runtimeInfo("FactorialProjectionPlotReport");

int FactorialProjectionPlotReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* FactorialProjectionPlotReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& FactorialProjectionPlotReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// Prepares the pane with an empty grid, the commands and the tool bar, but no plot. The cell pane
// is made by Rebuild, so methods using m_cellPane must allow for null.
FactorialProjectionPlotReport::FactorialProjectionPlotReport(Sheet* sheet, const NBaseString& title,
                                                             const FactorialStatisticals& source,
                                                             int axisX, int axisY)
    : PlotReport(sheet, title, false, QWindowResource(kResourceId)),
      m_stats(new FactorialStatisticals()), m_axisX(axisX), m_axisY(axisY)
{
    (void)m_stats->CopyFrom(source);
    m_stats->GetItemsByContribution(m_axisX, m_axisY, m_contributionOrder);
    m_pane = new FactorialProjectionPane(*this);
    m_pane->SetGrid(new NGridPane(m_pane, nullptr));
    UpdateTitle(false);
    AddSynchronizationCommands();
    if (QToolBar* bar = GetReportToolBar())
    {
        bar->AddStandardButtons(false, true, false, true);
        bar->AddButton(ToolBarButton(kAnalysisCommand, NStr("Factor Analysis Table"), 619), true);
        bar->AddButton(ToolBarButton(kTableCommand, NStr("Factor Projection Table"), 640), false);
        bar->AddButton(ToolBarButton(kVisibleCommand, NStr("Matches Displayed"), 617), false);
        // The order is fixed by SetDisplay, which reads the entry's index: 0 matches, 1 MS-Runs, 2
        // both.
        NStringArray entries;
        for (const char* entry : {"Matches", "MS-Runs", "Matches+MS-Runs"})
            (void)entries.Add(NString(entry));
        bar->AddComboBox(kDisplayCommand, entries, NStr("Display"), 2, 100);
        AddSelectionHistoryCommands(false);
    }
    SetBackgroundColor(GlobalColorTable::Get(kBackgroundEntry));
    SetSize(QPoint(400, 400));
}

FactorialProjectionPlotReport::~FactorialProjectionPlotReport()
{
    // The listener goes first so that no group change reaches a report being destroyed. The cells
    // go before m_stats is released, because the cell pane works on it.
    m_listener.reset();
    if (m_pane != nullptr && m_pane->GetGrid() != nullptr)
        m_pane->GetGrid()->DeleteAllCells();
    m_cellPane = nullptr;
    m_stats->Release();
}

bool FactorialProjectionPlotReport::DoCommand(QMessage& message)
{
    return HandleCommand(message);
}

bool FactorialProjectionPlotReport::HandleCommand(QMessage& message)
{
    switch (message.number)
    {
    case kVisibleCommand:
    case kDisplayCommand:
    case kAnalysisCommand:
    case kTableCommand:
        break;
    default:
        // Other commands reach the base class before the empty check, so they also work on a plot
        // without matches.
        return PlotReport::DoCommand(message);
    }
    // An empty plot has warned the user by now, and the command counts as handled.
    if (WarnIfEmpty())
        return true;
    if (message.number == kVisibleCommand)
        AskVisibleCount();
    else if (message.number == kDisplayCommand)
    {
        const QToolBar* bar = GetReportToolBar();
        SetDisplay(bar != nullptr ? bar->GetComboSelection(kDisplayCommand) : 2);
    }
    else if (message.number == kAnalysisCommand)
    {
        // The table gets a copy of its own because Rebuild refills m_stats in place.
        auto* copy = new FactorialStatisticals();
        (void)copy->CopyFrom(*m_stats);
        (void)OpenFactorAnalysisTable(GetSheet(), copy);
    }
    else if (m_splitter != nullptr)
        (void)m_splitter->TogglePane(1);
    else
        (void)OpenFactorProjectionTable(GetSheet(), *m_stats, m_axisX, m_axisY);
    return true;
}

void FactorialProjectionPlotReport::AskVisibleCount()
{
    if (m_cellPane == nullptr)
        return;
    const int count = m_stats->GetItemCount();
    // Limited because the pane may hold a number above the present item count, which the dialog's
    // own check would refuse.
    const std::string initial = std::to_string(std::min(m_cellPane->GetVisibleCount(), count));
    const ParameterHandler::Field field{"Matches:", ParameterHandler::kText, "", initial.c_str(), 0,
                                        count};
    NString title;
    GetTitle(title);
    // The check below captures nothing, so the limit travels through the data pointer. The struct
    // lives in this function, which does not return before the dialog does.
    struct Range
    {
        int count;
    } range{count};
    ParameterHandler dialog(
        QWindowResource(kVisibleDialogId), this, title,
        NStr("Please select permanently visible matches."), &field, 1,
        [](const NStringArray& values, unsigned char* accepted, void* data)
        {
            const int limit = static_cast<Range*>(data)->count;
            char* end = nullptr;
            const std::string text(values[0]->GetText());
            const long value = std::strtol(text.c_str(), &end, 10);
            // The whole text must be a number within the limit. "12a" stops at the letter, "-1" is
            // below 0, and a number too long for strtol becomes the largest long and exceeds the
            // limit. Empty text needs its own test, since strtol answers 0 for it with end at the
            // terminator.
            if (text.empty() || end == nullptr || *end != '\0' || value < 0 || value > limit)
            {
                accepted[0] = 0;
                ShowMessage(
                    nullptr, NMessageKind::Error, NStr("Matches Displayed"),
                    NString(("Enter a number from 0 to " + std::to_string(limit) + ".").c_str()),
                    NString(), -1);
            }
        },
        &range);
    NStringArray values;
    if (!dialog.RunAndGetValues(&values))
        return;
    SetVisibleCount(std::atoi(values[0]->GetText()));
}

void FactorialProjectionPlotReport::SetDisplay(int entry)
{
    // Entry 0 gives matches only, 1 runs only, 2 both. Layout computes the scale anew, so the
    // vectors change length when matches come or go.
    if (m_cellPane != nullptr)
        m_cellPane->Layout(entry != 1, entry != 0);
}

void FactorialProjectionPlotReport::SetVisibleCount(int n)
{
    if (m_cellPane != nullptr)
        m_cellPane->SetVisibleCount(n);
}

void FactorialProjectionPlotReport::GetReportObjects(bool selectedOnly, GelObjects& out)
{
    // Without a plot there is no selection to read, and all rows are given even for selectedOnly.
    out.RemoveAll();
    NDynamicArray<int> items;
    if (selectedOnly && m_cellPane != nullptr)
        m_cellPane->GetPoints().GetSelectedKeys(items, false);
    else
        AllItems(m_stats->GetDatas(), items);
    ObjectsOfItems(m_stats->GetDatas(), items, out);
}

bool FactorialProjectionPlotReport::GetCurrentObjects(GelObjects& out)
{
    // The answer is true in either case; an empty out tells that there is no current point.
    out.RemoveAll();
    if (m_cellPane == nullptr || m_cellPane->GetPoints().GetCurrent() < 0)
        return true;
    NDynamicArray<int> item;
    (void)item.Add(m_cellPane->GetPoints().GetCurrent());
    ObjectsOfItems(m_stats->GetDatas(), item, out);
    return true;
}

void FactorialProjectionPlotReport::Rebuild()
{
    // Removed before the data changes, so that the refill below is not reported to this plot; a
    // new listener is made for the sheet afterwards.
    m_listener.reset();
    // Without a sheet the analysed matches stay, as in the projection table.
    if (Sheet* sheet = GetSheet())
    {
        // The default settings stand unless the preferences hold an entry "Current" for type 0.
        StatisticSettings settings;
        if (NUserPreferences* preferences = Sheet::GetUserPreferences())
            if (const StatisticsPreferencesForType* kind = preferences->GetStatisticsForType(0))
                if (const StatisticSettings* current = kind->Get(NStr("Current")))
                    settings = *current;
        m_listener = std::make_unique<ReportGroupModificationListener>(*this, *sheet, false);
        m_stats->ClearItems();
        GroupDatas datas;
        datas.Build(sheet, settings);
        (void)m_stats->SetItems(datas);
    }
    // The order holds item indexes, which mean other matches once the items are refilled, so it
    // must be renewed before the new pane uses it.
    m_stats->GetItemsByContribution(m_axisX, m_axisY, m_contributionOrder);
    int count = m_stats->GetItemCount();
    bool showMatches = true;
    bool showRuns = true;
    // The user's choices live in the old pane and must be read before it is deleted. On the first
    // call there is none, and all matches and runs are shown.
    if (m_cellPane != nullptr)
    {
        count = m_cellPane->GetVisibleCount();
        showMatches = m_cellPane->ShowsMatches();
        showRuns = m_cellPane->ShowsRuns();
    }
    NGridPane& grid = *m_pane->GetGrid();
    // Cleared before the cells are deleted, so that nothing called during the deletion reaches the
    // old pane through it.
    m_cellPane = nullptr;
    grid.DeleteAllCells();
    auto* cell = new FactorialProjectionCell();
    m_cellPane =
        new FactorialProjectionCellPane(cell, *m_stats, m_contributionOrder, m_axisX, m_axisY);
    grid.AddCell(cell);
    m_pane->SetColumns(1);
    m_cellPane->SetVisibleCount(count);
    // Gives the new points their positions; they were created at (0, 0).
    m_cellPane->Layout(showMatches, showRuns);
    ApplyBackgroundToCells();
    UpdateTitle(false);
}

void FactorialProjectionPlotReport::UpdateTitle(bool updating)
{
    NString suffix;
    AppendStatisticsTitleSuffix(m_stats->GetDatas().GetSettings(), suffix);
    // The parts follow in a fixed order: settings, out of date, updating. Within a splitter both
    // the window and the plot itself get the suffix.
    if (m_stats->IsStale())
        suffix.Append(NStr(kOutOfDateText));
    if (updating)
        suffix.Append(NStr(kUpdatingText));
    if (m_splitter != nullptr)
        m_splitter->SetTitle(NString(NStr(FactorialProjectionSplitterWindow::kTitle), suffix));
    SetTitle(NString(NStr(kName), suffix));
}

void FactorialProjectionPlotReport::GoToSelection(bool previous)
{
    // "Previous" (Up) moves on to the next higher point index.
    if (m_cellPane != nullptr)
        m_cellPane->GetPoints().Step(previous);
}

// FactorialProjectionSplitterWindow

const NRuntimeInfo
    FactorialProjectionSplitterWindow::s_runtimeInfo("FactorialProjectionSplitterWindow");

int FactorialProjectionSplitterWindow::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* FactorialProjectionSplitterWindow::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& FactorialProjectionSplitterWindow::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

FactorialProjectionSplitterWindow::FactorialProjectionSplitterWindow(
    FactorialProjectionPlotReport* plot, FactorialProjectionReport* table,
    QWindowContainer* container)
    : SplitterWindow(NStr(kTitle), plot, table, false, GetSheetsManager(), container), m_plot(plot),
      m_table(table)
{
    // Once the two reports know the splitter, the plot's table command toggles the table's row
    // instead of opening another window. The title is set again because the plot's constructor ran
    // before there was a splitter to name.
    plot->SetSplitter(this);
    table->SetSplitter(this);
    plot->UpdateTitle(false);
}

bool FactorialProjectionSplitterWindow::DoCommand(QMessage& message)
{
    // Row 0 is the plot and row 1 the table, as passed to the base constructor.
    if (message.number == FactorialProjectionReport::kPlotCommand)
        return TogglePane(0);
    if (message.number == FactorialProjectionPlotReport::kTableCommand)
        return TogglePane(1);
    return false;
}

// At most one row is hidden. While one is, the next call shows it again whichever pane is asked
// for: after TogglePane(1), TogglePane(0) brings the table back and does not hide the plot, so the
// window is never empty.
bool FactorialProjectionSplitterWindow::TogglePane(int pane)
{
    Splitter* splitter = GetSplitter();
    if (m_hidden)
    {
        if (splitter != nullptr)
            splitter->ShowRow();
        m_hidden = false;
    }
    else
    {
        if (splitter != nullptr)
            splitter->HideRow(pane);
        m_hidden = true;
    }
    return true;
}

FactorialProjectionPlotReport*
OpenFactorProjectionPlot(Sheet* sheet, const FactorialStatisticals& stats, int axisX, int axisY)
{
    auto* plot = new FactorialProjectionPlotReport(
        sheet, NStr(FactorialProjectionPlotReport::kName), stats, axisX, axisY);
    QDockingManager::GetDockingManager().DockWindow(*plot, sheet == GetCurrentSheet(), false);
    plot->Show();
    // The constructor leaves the grid empty, so the contents must be asked for.
    plot->RequestRefresh();
    return plot;
}

FactorialProjectionSplitterWindow*
OpenFactorProjectionWindows(Sheet* sheet, const FactorialStatisticals& stats, int axisX, int axisY)
{
    // Plot and table start from the same statistics and axes. Only the splitter is shown, in the
    // sheet's window container when there is a sheet, but each report needs its own refresh.
    auto* plot = new FactorialProjectionPlotReport(
        sheet, NStr(FactorialProjectionPlotReport::kName), stats, axisX, axisY);
    FactorialProjectionReport* table = CreateFactorProjectionTable(sheet, stats, axisX, axisY);
    auto* splitter = new FactorialProjectionSplitterWindow(
        plot, table, sheet != nullptr ? &sheet->GetWindows() : nullptr);
    splitter->Show();
    plot->RequestRefresh();
    table->RequestRefresh();
    return splitter;
}
