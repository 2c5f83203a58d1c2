#pragma once

#include "command/NParameterList.h"
#include "prefs/StatisticSettings.h"
#include "reports/PlotReport.h"

#include <memory>
#include <vector>

class ClassDatas;
class GroupHistogramsPane;
class QTableControl;
class ReportGroupModificationListener;

/// The number of "Set Histogram Display mode".
constexpr int kSetHistogramDisplayModeCommand = 39115;

/// The parameters of "Set Histogram Display mode": the histogram report's "Window", its
/// "Displayed value", "Is Sorted" and "Use Adaptive Gradations".
class HistogramDisplayParam : public NParameterList::Def
{
public:
    HistogramDisplayParam();

    static const HistogramDisplayParam& Instance();
};

/// A report of one bar plot per match of the sheet's match set, page after page: the values of
/// the match over the MS-Runs (MS-Run analysis) or over the classes (class analysis), with an
/// optional table under the plots that names the lettered bars.
class HistogramsReport : public PlotReport
{
public:
    using RuntimeClass = TRuntimeClass<HistogramsReport, PlotReport>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The window's resource: the plots' placeholder 1200 over the label table 1082.
    static constexpr int kResourceId = 10188;
    static constexpr int kLabelTableId = 1082;
    static constexpr int kSettingsCommand = 39008;
    static constexpr int kDisplayedValueCommand = 39108;
    static constexpr int kSortedCommand = 39121;
    static constexpr int kAdaptiveCommand = 39125;
    static constexpr int kShowLabelsCommand = 39126;
    /// Colour-table entry of the background.
    static constexpr int kBackgroundEntry = 64;
    /// The share of the window's height the plots keep over the label table.
    static constexpr int kPlotsPercent = 80;

    /// msRunKind: bars per MS-Run; else per class. The "Current" statistics of the kind, else
    /// the defaults; the tool bar, an empty pane and the hidden label table; 300 x 600.
    HistogramsReport(Sheet* sheet, const NBaseString& title, bool msRunKind);
    ~HistogramsReport() override;

    /// The current sheet's report of the kind, else a new one: empty, with the displayed value
    /// of the running script (else 0, recorded) and the current sorted and adaptive defaults;
    /// docked and shown. Null without a current sheet.
    static HistogramsReport* Open(bool msRunKind);
    /// A new report of sheet as Open makes it, not yet docked.
    static HistogramsReport* Create(Sheet* sheet, bool msRunKind);
    /// The defaults of new reports, kept until the program ends: unsorted and adaptive at
    /// start.
    static bool& SortedDefault();
    static bool& AdaptiveDefault();

    /// 39108, 39121, 39125, 39126 and 39009 here; others to the plot report.
    bool DoCommand(QMessage& message) override;
    void UpdateCommand(QMenuBar& menuBar) override;
    /// The grid shows data; the label table is filled again.
    void SetData(std::unique_ptr<ClassDatas> data);
    /// The tool bar shows the mode, the grid applies it, and with record it is recorded as 39115.
    void SetDisplayMode(int kind, bool sorted, bool adaptive, bool record = true);
    /// The grid's current mode recorded as 39115, as the opening of the report leaves it.
    void RecordCurrentDisplayMode();
    /// The list shows kind and the grid applies it.
    void SetValueKind(int kind);
    /// The label table under the plots (80 % / 20 % of the height) or hidden.
    void ShowLabels(bool show);
    void FillLabelTable();

    [[nodiscard]] bool IsMSRunKind() const { return m_msRunKind; }
    [[nodiscard]] bool AreLabelsShown() const { return m_showLabels; }
    [[nodiscard]] QTableControl* GetLabelTable() const { return m_labelTable; }
    [[nodiscard]] GroupHistogramsPane& GetHistogramsPane() const { return *m_pane; }
    /// The displayed value the tool bar's list names; 0 when none.
    [[nodiscard]] int GetChosenValueKind() const;

    // The report's side.
    [[nodiscard]] PaneWithGrid* GetPane() const override;
    [[nodiscard]] int GetAnalysisKind() const override { return m_msRunKind ? 0 : 1; }
    void GetStatisticSettings(StatisticSettings& out) override;
    void SetStatisticSettings(const StatisticSettings& settings) override;
    /// Cells and value set go at once when no refresh is queued yet.
    void RequestRefresh() override;
    /// A new value set of a match-set sheet with the report's settings and kind.
    void Rebuild() override;
    void ShowUpdating() override;
    void UpdateTitle(bool updating) override;
    void SelectItems(const NDynamicArray<int>& items) override;
    /// The rows that hold any of objects become the selection.
    bool FollowSheetSelection(GelObjects& objects) override;
    void GetReportObjects(bool selectedOnly, GelObjects& out) override;
    void GetObjectsOfItems(const NDynamicArray<int>& items, GelObjects& out) override;
    void GetItems(bool selectedOnly, NDynamicArray<int>& out) override;
    void GoToSelection(bool previous) override;
    /// The split follows the new size.
    void SetSize(const QPoint& size) override;

private:
    void BuildToolBar();
    void ShowValueKind(int kind);
    /// The pane and the table share area, 80 % over 20 %.
    void PlaceSplit(const QRect& area);
    [[nodiscard]] QRect GetSplitArea() const;
    void RecordDisplayMode(int kind, bool sorted, bool adaptive);

    GroupHistogramsPane* m_pane = nullptr; // a root pane of the window
    bool m_msRunKind;
    StatisticSettings m_settings;
    std::unique_ptr<ReportGroupModificationListener> m_listener;
    bool m_showLabels = false;
    QTableControl* m_labelTable = nullptr; // a control of the window
    bool m_split = false;                  // the label table has its row under the plots
};

/// "MS-Run Analysis Histograms".
class GroupHistogramsReport : public HistogramsReport
{
public:
    using RuntimeClass = TRuntimeClass<GroupHistogramsReport, HistogramsReport>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr char kName[] = "MS-Run Analysis Histograms";

    explicit GroupHistogramsReport(Sheet* sheet);
};

/// "Class Analysis Histograms".
class ClassHistogramsReport : public HistogramsReport
{
public:
    using RuntimeClass = TRuntimeClass<ClassHistogramsReport, HistogramsReport>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr char kName[] = "Class Analysis Histograms";

    explicit ClassHistogramsReport(Sheet* sheet);
};

/// The histogram value set of sheet: for the MS-Run kind one class of the sheet's MS-Runs,
/// else the sheet's classes.
[[nodiscard]] std::unique_ptr<ClassDatas>
BuildHistogramData(Sheet* sheet, const StatisticSettings& settings, bool msRunKind);
/// While a script replays "Set Histogram Display mode": the named histogram report takes the
/// mode. False outside a script or for another window.
bool SetHistogramDisplayModeFromScript();
