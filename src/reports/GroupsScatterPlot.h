#pragma once

#include "base/NModificationNotifier.h"
#include "reports/NScatterReport.h"
#include "reports/PaneWithGrid.h"
#include "reports/PlotReport.h"
#include "ui/SplitterWindow.h"
#include "view/NGridPane.h"

#include <memory>
#include <vector>

class GroupsScatterPlot;
class NormalisationSplitterWindow;
class ReportGroupModificationListener;
class ScatterData;
class ScatterDatas;
class ScatterPlot;
class SpotsManager;
template <class T> class ReportModificationListener;

/// The grid of a scatter plot report: one cell per compared MS-Run; it owns the data shown.
class ScatterGrid : public NGridPane
{
public:
    using RuntimeClass = TRuntimeClass<ScatterGrid, NGridPane>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    ScatterGrid(NBaseView* parent, NGridPageControl* pageControl);
    ~ScatterGrid() override;

    /// The cells, then the data they show.
    void DeleteAllCells() override;
    /// Takes datas (owned) and makes one cell per ScatterData.
    void SetDatas(std::unique_ptr<ScatterDatas> datas);
    [[nodiscard]] ScatterDatas* GetDatas() const { return m_datas.get(); }

private:
    std::unique_ptr<ScatterDatas> m_datas;
};

/// The root pane of a scatter plot report: one cell per page; Up and Down step the current
/// point; "Nothing to draw" where the current cell has no point.
class GroupsScatterPane : public PaneWithGrid
{
public:
    using RuntimeClass = TRuntimeClass<GroupsScatterPane, PaneWithGrid>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    explicit GroupsScatterPane(GroupsScatterPlot& report);

    [[nodiscard]] ScatterGrid* GetScatterGrid() const;
    /// The report's table forgets its data; the grid takes datas with one cell each, one per
    /// page.
    void SetData(std::unique_ptr<ScatterDatas> datas);
    /// The plot of the shown cell; null without one.
    [[nodiscard]] ScatterPlot* GetCurrentPlot() const;
    /// "Nothing to draw" and what follows it when the shown cell has no point; empty otherwise.
    [[nodiscard]] NString GetEmptyText() const;

    bool OnKeyDown(int key) override;
    void Draw(QDrawContext& context, const QRect& rect) override;

private:
    GroupsScatterPlot& m_report;
};

/// A scatter plot report above its scatter table (the table row starts hidden).
class ScatterSplitterWindow : public SplitterWindow
{
public:
    using RuntimeClass = TRuntimeClass<ScatterSplitterWindow, SplitterWindow>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    ScatterSplitterWindow(const NBaseString& title, GroupsScatterPlot* report,
                          NScatterReport* table, QWindowContainer* container);
    ~ScatterSplitterWindow() override;

    /// 39009 shows the table row (and refreshes the table) or hides it.
    void ToggleTable();
    [[nodiscard]] bool IsTableShown() const { return m_tableShown; }
    [[nodiscard]] GroupsScatterPlot* GetReport() const { return m_report; }
    [[nodiscard]] NScatterReport* GetTable() const { return m_table; }
    [[nodiscard]] NormalisationSplitterWindow* GetOuter() const { return m_outer; }
    void SetOuter(NormalisationSplitterWindow* outer) { m_outer = outer; }

private:
    GroupsScatterPlot* m_report;                 // owned through the splitter
    NScatterReport* m_table;                     // the same
    NormalisationSplitterWindow* m_outer = nullptr; // not owned; holds this window
    bool m_tableShown = false;
};

/// The scatter plots of the matched peaks (left) and of the analysis values (right) side by
/// side on the same page; the right column shows only while the page's MS-Run has an active
/// peak normalisation. At most one column is hidden at a time.
class NormalisationSplitterWindow : public SplitterWindow
{
public:
    using RuntimeClass = TRuntimeClass<NormalisationSplitterWindow, SplitterWindow>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    NormalisationSplitterWindow(const NBaseString& title, ScatterSplitterWindow* left,
                                ScatterSplitterWindow* right, QWindowContainer* container);
    ~NormalisationSplitterWindow() override;

    /// Which columns show, from the first report's current data.
    void UpdatePanes();
    /// Hides column (0 left, 1 right), showing the other first when it was hidden.
    void HideColumn(int column);
    /// Both columns, equal widths.
    void ShowBothColumns();
    /// -1 while both show.
    [[nodiscard]] int GetHiddenColumn() const { return m_hidden; }
    [[nodiscard]] ScatterSplitterWindow* GetLeft() const { return m_left; }
    [[nodiscard]] ScatterSplitterWindow* GetRight() const { return m_right; }

    void SetSize(const QPoint& size) override;

private:
    ScatterSplitterWindow* m_left;  // owned through the splitter
    ScatterSplitterWindow* m_right; // the same
    int m_hidden = -1;
};

/// The "Scatter Plots" report: each MS-Run of the sheet against the reference MS-Run, one per
/// page, with the fitted line and its formula, feeding its scatter table. User-interface thread
/// only.
class GroupsScatterPlot : public PlotReport, public ScatterTableSource
{
public:
    using RuntimeClass = TRuntimeClass<GroupsScatterPlot, PlotReport>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kResourceId = 10040;
    static constexpr char kTitle[] = "Scatter Plots";
    static constexpr int kScatterTableCommand = 39009;
    static constexpr int kSettingsCommand = 39008;
    static constexpr int kCopyFormulaCommand = 39015;
    /// 39122 "Values", 39123 "Log Ratios", 39124 "MA".
    static constexpr int kFirstModeCommand = 39122;
    static constexpr int kBackgroundEntry = 64;

    GroupsScatterPlot(Sheet* sheet, const NBaseString& title);
    /// The table forgets this report; then the page and sheet listeners go.
    ~GroupsScatterPlot() override;

    bool DoCommand(QMessage& message) override;
    void GetReportObjects(bool selectedOnly, GelObjects& out) override;
    /// The points of all cells.
    [[nodiscard]] int GetItemCount() override;
    /// The table forgets its data and the cells go at once; then the base request.
    void RequestRefresh() override;
    bool GetCurrentObjects(GelObjects& out) override;
    /// New listeners and data for the sheet's match set.
    void Rebuild() override;
    /// The base, then the enclosing splitter takes the title.
    void UpdateTitle(bool updating) override;
    /// The shown cell's current point steps through the selection (or all points).
    void GoToSelection(bool previous) override;
    [[nodiscard]] PaneWithGrid* GetPane() const override;

    /// Checks the mode's entry, stores it and asks for a refresh.
    void SetDisplayMode(int mode);
    /// 0: the matched peaks' normalised values; 1: the analysis values.
    void SetValueSource(int source);
    /// table's source becomes this report.
    void SetScatterTable(NScatterReport* table);
    void SetSplitter(ScatterSplitterWindow* splitter) { m_splitter = splitter; }
    [[nodiscard]] ScatterSplitterWindow* GetSplitter() const { return m_splitter; }
    [[nodiscard]] NScatterReport* GetScatterTable() const { return m_table; }
    [[nodiscard]] int GetDisplayMode() const { return m_displayMode; }
    [[nodiscard]] int GetValueSource() const { return m_valueSource; }
    [[nodiscard]] GroupsScatterPane& GetScatterPane() const { return *m_pane; }
    /// The formula of the shown cell with correlation and count on one line; empty without.
    [[nodiscard]] NString GetFormulaText();

    // ScatterTableSource.
    [[nodiscard]] ScatterData* GetCurrentScatterData() override;
    void RebuildScatterData() override;
    void GetValueKind(int& kind, NString& text) override;
    void ForgetScatterTable() override { m_table = nullptr; }

    /// The page changed: the splitter's columns and the visible table follow.
    void OnPageChanged();

private:
    /// Follows the sheet's reference MS-Run.
    class ReferenceListener : public NModificationNotifier::Listener
    {
    public:
        ReferenceListener(Sheet& sheet, GroupsScatterPlot& report);
        void OnNotifyKind(int kind) override;

    private:
        GroupsScatterPlot& m_report;
    };
    /// Follows the page changes of the grid.
    class PageListener : public NModificationNotifier::Listener
    {
    public:
        PageListener(NGridPane& grid, GroupsScatterPlot& report);
        void OnNotifyKind(int kind) override;

    private:
        GroupsScatterPlot& m_report;
    };

    /// The table when it is shown and not minimised.
    void RefreshVisibleTable();
    void DeleteSheetListeners();

    GroupsScatterPane* m_pane = nullptr; // owned by the window as its root pane
    int m_displayMode = 0;
    int m_valueSource = 0;
    NScatterReport* m_table = nullptr;          // not owned
    ScatterSplitterWindow* m_splitter = nullptr; // not owned
    std::unique_ptr<ReportGroupModificationListener> m_groupListener;
    std::vector<std::unique_ptr<ReportModificationListener<SpotsManager>>> m_gelListeners;
    std::unique_ptr<ReferenceListener> m_referenceListener;
    std::unique_ptr<PageListener> m_pageListener;
};

/// Command 5956: the current sheet's most recent scatter plots window, or a new one, docked
/// and shown; null without a current sheet.
NormalisationSplitterWindow* OpenScatterPlots();
/// The two scatter plot columns of sheet with linked pages, the right one on value source 1.
NormalisationSplitterWindow* CreateNormalisationSplitterWindow(Sheet* sheet);
/// A scatter plot report over its scatter table.
ScatterSplitterWindow* CreateScatterSplitterWindow(Sheet* sheet);
/// A "Scatter Plots" report of sheet with empty data.
GroupsScatterPlot* CreateScatterPlot(Sheet* sheet);
