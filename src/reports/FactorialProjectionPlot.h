#pragma once

#include "base/NDynamicArray.h"
#include "base/NStringArray.h"
#include "base/QPoint.h"
#include "reports/PaneWithGrid.h"
#include "reports/PlotReport.h"
#include "ui/SplitterWindow.h"
#include "view/NGridCell.h"
#include "view/NPlotterPane.h"

#include <memory>
#include <vector>

class FactorialProjectionReport;
class FactorialStatisticals;
class NSelectableObjectsContainer;
class ReportGroupModificationListener;

/// Where a projection plot puts its points, MS-Run vectors, origin and ellipse in a pane of a
/// given size: with matches the loadings are scaled to the cloud of points, then points and
/// vector ends share one scale that fits them all; without, loadings fill [-1, 1] in both
/// directions. A zero largest loading on an axis leaves the loadings unscaled on that axis.
struct FactorProjectionLayout
{
    // In: pane size and margins, the points' coordinates and the MS-Runs' loadings.
    int width = 0;
    int height = 0;
    int marginX = 0;
    int marginY = 0;
    bool showMatches = true;
    bool showRuns = true;
    std::vector<double> pointX, pointY;
    std::vector<double> loadingX, loadingY;

    // Out, in pixels.
    std::vector<QPoint> points;
    std::vector<int> vectorX, vectorY; // vector ends relative to the origin
    int originX = 0;
    int originY = 0;
    int radiusX = 0;
    int radiusY = 0;

    void Compute();
};

/// The plot of one projection: match points labelled with their identifiers, MS-Run loading
/// vectors inside the ellipse of loading 1, and the two axes.
class FactorialProjectionCellPane : public NPlotterPane
{
public:
    using RuntimeClass = TRuntimeClass<FactorialProjectionCellPane, NPlotterPane>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kPointColor = 18;
    static constexpr int kRunColor = 9;
    static constexpr int kAxisColor = 1;

    /// The stats' items as points, 256 x 256; stats and order stay the caller's.
    FactorialProjectionCellPane(NGridCell* host, FactorialStatisticals& stats,
                                const NDynamicArray<int>& order, int axisX, int axisY);
    ~FactorialProjectionCellPane() override;

    /// Places the points, vectors, origin and ellipse for the pane's size and the switches.
    void Layout(bool showMatches, bool showRuns);
    /// The first n matches of the contribution order stay visible, the others are hidden.
    void SetVisibleCount(int n);
    [[nodiscard]] int GetVisibleCount() const { return m_visibleCount; }
    [[nodiscard]] bool ShowsMatches() const { return m_layout.showMatches; }
    [[nodiscard]] bool ShowsRuns() const { return m_layout.showRuns; }
    [[nodiscard]] const FactorProjectionLayout& GetLayout() const { return m_layout; }
    [[nodiscard]] NSelectableObjectsContainer& GetPoints() const { return *m_points; }

    void Draw(QDrawContext& context, const QRect& rect) override;
    void OnResized() override;
    void OnMouseMove(const NMouseEvent& event, bool& handled) override;
    bool OnMouseDown(const NMouseEvent& event) override;
    [[nodiscard]] bool IsEmpty() const override;
    bool SelectFromRequest(NSelectionRequest& request) override;
    bool FillRequestFromSelection(NSelectionRequest& request) override;

private:
    static void OnCurrentChanged(NPlotterPane* pane, NSelectableObjectsContainer* container);
    static void OnSelectionChanged(NPlotterPane* pane);

    FactorialStatisticals& m_stats;    // the report's
    const NDynamicArray<int>& m_order; // the report's
    int m_axisX;
    int m_axisY;
    NStringArray m_runNames;
    NString m_labelX;
    NString m_labelY;
    int m_visibleCount;
    FactorProjectionLayout m_layout;
    std::unique_ptr<NSelectableObjectsContainer> m_points;
};

/// The single cell of a projection plot: its content at (2, 2).
class FactorialProjectionCell : public NGridCell
{
public:
    FactorialProjectionCell();
    void OnResized() override;
    void GetPreferredExtents(ExtentTriple& widths, ExtentTriple& heights) override;
    void PlaceContent(bool framed) override;
};

class FactorialProjectionSplitterWindow;

/// "Factor Projection Plot": the sheet's matches on two axes of an analysis (its own copy), with
/// the MS-Runs' loadings. Empty, its title saying so, when the sheet's MS-Runs are no longer the
/// analysed ones.
class FactorialProjectionPlotReport : public PlotReport
{
public:
    using RuntimeClass = TRuntimeClass<FactorialProjectionPlotReport, PlotReport>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kResourceId = 10040;
    static constexpr char kName[] = "Factor Projection Plot";
    static constexpr int kAnalysisCommand = 39114;
    static constexpr int kTableCommand = 39129;
    static constexpr int kVisibleCommand = 39008;
    static constexpr int kDisplayCommand = 39108;
    static constexpr int kVisibleDialogId = 10047;

    FactorialProjectionPlotReport(Sheet* sheet, const NBaseString& title,
                                  const FactorialStatisticals& source, int axisX, int axisY);
    ~FactorialProjectionPlotReport() override;

    bool DoCommand(QMessage& message) override;
    void GetReportObjects(bool selectedOnly, GelObjects& out) override;
    [[nodiscard]] int GetAnalysisKind() const override { return 0; }
    bool GetCurrentObjects(GelObjects& out) override;
    void Rebuild() override;
    void UpdateTitle(bool updating) override;
    void GoToSelection(bool previous) override;
    [[nodiscard]] PaneWithGrid* GetPane() const override { return m_pane; }

    /// The "Display" entry: 0 matches, 1 MS-Runs, 2 both.
    void SetDisplay(int entry);
    /// "Matches Displayed" without its dialog.
    void SetVisibleCount(int n);
    void SetSplitter(FactorialProjectionSplitterWindow* splitter) { m_splitter = splitter; }
    /// Null before the first rebuild.
    [[nodiscard]] FactorialProjectionCellPane* GetCellPane() const { return m_cellPane; }
    [[nodiscard]] FactorialStatisticals& GetStatistics() const { return *m_stats; }
    [[nodiscard]] int GetAxisX() const { return m_axisX; }
    [[nodiscard]] int GetAxisY() const { return m_axisY; }

private:
    bool HandleCommand(QMessage& message);
    void AskVisibleCount();

    std::unique_ptr<ReportGroupModificationListener> m_listener;
    FactorialProjectionSplitterWindow* m_splitter = nullptr; // not owned
    PaneWithGrid* m_pane = nullptr;                          // owned by the window
    FactorialProjectionCellPane* m_cellPane = nullptr;       // owned by its cell
    FactorialStatisticals* m_stats;                          // one reference
    int m_axisX;
    int m_axisY;
    NDynamicArray<int> m_contributionOrder;
};

/// "Factor Projection Report": the projection plot above its projection table; each pane
/// toggles with its button.
class FactorialProjectionSplitterWindow : public SplitterWindow
{
public:
    using RuntimeClass = TRuntimeClass<FactorialProjectionSplitterWindow, SplitterWindow>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr char kTitle[] = "Factor Projection Report";

    FactorialProjectionSplitterWindow(FactorialProjectionPlotReport* plot,
                                      FactorialProjectionReport* table,
                                      QWindowContainer* container);

    bool DoCommand(QMessage& message) override;
    /// Hides pane (0 plot, 1 table) while both show; shows both when one is hidden.
    bool TogglePane(int pane);
    [[nodiscard]] bool IsPaneHidden() const { return m_hidden; }
    [[nodiscard]] FactorialProjectionPlotReport* GetPlot() const { return m_plot; }
    [[nodiscard]] FactorialProjectionReport* GetTable() const { return m_table; }

private:
    FactorialProjectionPlotReport* m_plot;
    FactorialProjectionReport* m_table;
    bool m_hidden = false;
};

/// A new projection plot of a copy of stats on the 0-based axes, docked and shown.
FactorialProjectionPlotReport*
OpenFactorProjectionPlot(Sheet* sheet, const FactorialStatisticals& stats, int axisX, int axisY);
/// The plot and the table of the projection in a new split window, shown.
FactorialProjectionSplitterWindow*
OpenFactorProjectionWindows(Sheet* sheet, const FactorialStatisticals& stats, int axisX, int axisY);
