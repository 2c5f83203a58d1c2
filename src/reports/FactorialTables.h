#pragma once

#include "command/NParameterList.h"
#include "reports/NTableReport.h"
#include "ui/NTable.h"

#include <memory>

class FactorialProjectionSplitterWindow;
class FactorialStatisticals;
class GroupDatas;
class ReportGroupModificationListener;

/// One row per kept axis of a factorial analysis: "Axe", "%Variance", then the loading of
/// every analysed MS-Run. Owns one reference to its analysis.
class FactorialAnalysisTable : public NTable
{
public:
    static constexpr char kName[] = "Factor Analysis Table";
    static constexpr int kAxisProperty = 61;
    static constexpr int kVarianceProperty = 62;
    static constexpr int kLoadingProperty = 59;

    FactorialAnalysisTable() = default;
    ~FactorialAnalysisTable() override;

    /// Takes one reference of stats (null: none) in place of the previous analysis; the
    /// columns become the fixed ones and one per MS-Run of the analysis.
    void SetStatistics(FactorialStatisticals* stats);
    [[nodiscard]] FactorialStatisticals* GetStatistics() const { return m_stats; }

    [[nodiscard]] NString GetName() const override;
    /// An axis row has no MS-Run objects.
    void GetObjects(const std::vector<int>& records, GelObjects& out) override;
    void AddDescription(NDescription& description) override;
    [[nodiscard]] int GetRowCount() const override;
    void GetItemValue(int row, int column, ItemValue& out) override;

    /// The fixed columns, in order.
    [[nodiscard]] static const NColumnArray& GetFixedColumns();

private:
    FactorialStatisticals* m_stats = nullptr; // one reference
};

/// One row per match projected on two axes of an analysis: "Match ID", "Max Contrib.", the
/// contributions to each axis and the quality of representation on both. Owns its own copy of
/// the analysis.
class FactorialProjectionTable : public NTable
{
public:
    static constexpr char kName[] = "Factor Projection Table";
    static constexpr int kMatchProperty = 50;
    static constexpr int kMaxContributionProperty = 106;
    static constexpr int kContributionXProperty = 63;
    static constexpr int kContributionYProperty = 64;
    static constexpr int kQualityProperty = 65;

    FactorialProjectionTable() = default;
    ~FactorialProjectionTable() override;

    /// A copy of source on the 0-based axes; its items are kept.
    void SetAnalysis(const FactorialStatisticals& source, int axisX, int axisY);
    /// The columns named after the axes; with source, its matches projected on the stored axes
    /// (none when its MS-Runs are not the analysed ones).
    void SetItems(const GroupDatas* source);
    [[nodiscard]] FactorialStatisticals* GetStatistics() const { return m_stats; }
    [[nodiscard]] int GetAxisX() const { return m_axisX; }
    [[nodiscard]] int GetAxisY() const { return m_axisY; }

    [[nodiscard]] NString GetName() const override;
    /// The peaks of the rows' matches in every analysed MS-Run.
    void GetObjects(const std::vector<int>& records, GelObjects& out) override;
    void AddDescription(NDescription& description) override;
    [[nodiscard]] int GetRowCount() const override;
    void GetItemValue(int row, int column, ItemValue& out) override;

private:
    FactorialStatisticals* m_stats = nullptr; // one reference
    int m_axisX = 0;
    int m_axisY = 1;
};

/// The "Factor Analysis Table" report: the analysis as computed, never rebuilt; "Factor
/// Projection Report" opens the projection of the two selected axes.
class FactorialAnalysisReport : public NTableReport
{
public:
    using RuntimeClass = TRuntimeClass<FactorialAnalysisReport, NTableReport>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr char kGuid[] = "a0c6f6d0-9eb9-11d4-86c6-000102097038";
    static constexpr char kName[] = "Factor Analysis Table";
    static constexpr int kProjectionCommand = 39129;

    FactorialAnalysisReport(Sheet* sheet, const NBaseString& title,
                            std::unique_ptr<FactorialAnalysisTable> table);

    bool DoCommand(QMessage& message) override;
    bool HandleCommand(QMessage& message);
    [[nodiscard]] int GetAnalysisKind() const override { return -1; }
    void RequestRefresh() override {}
    void Rebuild() override {}
    void UpdateTitle(bool updating) override;
    [[nodiscard]] NString GetReportGuid() const override;
    [[nodiscard]] NString GetReportName() const override;

    /// The projection of the two selected axes (in selection order), recorded; an error box
    /// and false unless exactly two rows are selected.
    bool OpenProjection();
    /// The projection windows of the 0-based axes, recorded; null, nothing opened, for an axis
    /// outside the kept ones.
    FactorialProjectionSplitterWindow* OpenProjectionOfAxes(int axisX, int axisY);
    [[nodiscard]] FactorialAnalysisTable& GetAnalysisTable() const;
};

/// The "Factor Projection Table" report: the sheet's current matches re-projected on the
/// analysis axes at each rebuild; empty, its title saying so, when the sheet's MS-Runs are no
/// longer the analysed ones.
class FactorialProjectionReport : public NTableReport
{
public:
    using RuntimeClass = TRuntimeClass<FactorialProjectionReport, NTableReport>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr char kGuid[] = "a0c6f6d1-9eb9-11d4-86c6-000102097038";
    static constexpr char kName[] = "Factor Projection Table";
    static constexpr int kPlotCommand = 39104;
    static constexpr int kAnalysisCommand = 39114;

    FactorialProjectionReport(Sheet* sheet, const NBaseString& title,
                              std::unique_ptr<FactorialProjectionTable> table);
    ~FactorialProjectionReport() override;

    bool DoCommand(QMessage& message) override;
    bool HandleCommand(QMessage& message);
    [[nodiscard]] int GetAnalysisKind() const override { return 0; }
    /// Re-projects the sheet's matches; sorts by "Max Contrib." the first time only.
    void Rebuild() override;
    void UpdateTitle(bool updating) override;
    [[nodiscard]] NString GetReportGuid() const override;
    [[nodiscard]] NString GetReportName() const override;

    void SetSplitter(FactorialProjectionSplitterWindow* splitter) { m_splitter = splitter; }
    [[nodiscard]] FactorialProjectionTable& GetProjectionTable() const;

private:
    std::unique_ptr<ReportGroupModificationListener> m_listener;
    FactorialProjectionSplitterWindow* m_splitter = nullptr; // not owned
    bool m_sortPending = true;
};

/// The parameters of "Factor Analysis Table": "From Window" (the analysis table), "Factor X"
/// and "Factor Y" (1-based axes).
class SetProjectionParam : public NParameterList::Def
{
public:
    SetProjectionParam();
    static const SetProjectionParam& Instance();
};

/// The title's mark of a projection whose sheet no longer has the analysed MS-Runs.
constexpr char kOutOfDateText[] = " (out of date: the MS-Runs changed)";

/// A new factor analysis table of sheet over stats (one reference passed), docked and shown;
/// rows 0 and 1 selected when it has two rows or more.
FactorialAnalysisReport* OpenFactorAnalysisTable(Sheet* sheet, FactorialStatisticals* stats);
/// A new projection table of a copy of stats on the 0-based axes, docked and shown.
FactorialProjectionReport*
OpenFactorProjectionTable(Sheet* sheet, const FactorialStatisticals& stats, int axisX, int axisY);
/// The same, neither docked nor shown; its first refresh queued.
FactorialProjectionReport*
CreateFactorProjectionTable(Sheet* sheet, const FactorialStatisticals& stats, int axisX, int axisY);
/// Records "Factor Analysis Table" for the projection window opened from report on the
/// 0-based axes (written 1-based); nothing when the command is not registered.
void RecordFactorProjectionCommand(const QWindow& splitter, const FactorialAnalysisReport& report,
                                   int axisX, int axisY);
/// The replay of "Factor Analysis Table": the projection windows of the named factor analysis
/// table on the script's axes. False, nothing opened, outside a script, for a window that is not
/// an open factor analysis table, or for an axis of 0 or beyond the analysis's kept axes.
bool ExecuteFactorProjectionFromScript();
