#pragma once

#include "prefs/StatisticSettings.h"
#include "reports/NTableReport.h"

#include <memory>
#include <vector>

class FactorialAnalysisReport;
class GroupDatas;
class NGroupTable;
class ReportGroupModificationListener;

/// The "MS-Run Analysis Table": the analysis values of the matches of a match-set sheet, one
/// value column per MS-Run, with the report's own statistic settings and a "Displayed value"
/// choice on its tool bar.
class NGroupReport : public NTableReport
{
public:
    using RuntimeClass = TRuntimeClass<NGroupReport, NTableReport>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr char kGuid[] = "2f4df978-9eb7-11d4-86c6-000102097038";
    static constexpr char kName[] = "MS-Run Analysis Table";
    static constexpr int kFactorAnalysisCommand = 39114;
    static constexpr int kDisplayedValueCommand = 39108;
    static constexpr int kFactorAxes = 10;
    /// The outer size the window takes when it opens.
    static constexpr int kWidth = 550;
    static constexpr int kHeight = 300;

    /// Over table (an NGroupTable), with the "Current" statistics of kind 0 when there are
    /// any, else the defaults, and the report's tool bar.
    NGroupReport(Sheet* sheet, const NBaseString& title, std::unique_ptr<NTable> table);
    ~NGroupReport() override;

    bool DoCommand(QMessage& message) override;
    /// 39108 applies the list's choice (recorded when it changed the table); others go to the
    /// table report.
    bool HandleCommand(QMessage& message);
    [[nodiscard]] int GetAnalysisKind() const override { return 0; }
    void GetStatisticSettings(StatisticSettings& out) override;
    void SetStatisticSettings(const StatisticSettings& settings) override;
    /// Without a sheet or a match set nothing changes; else a new value set of the sheet with
    /// the report's settings and the list's displayed value, the list refilled for it.
    void Rebuild() override;
    /// The report name, the statistics text, then " Updating..." while updating.
    void UpdateTitle(bool updating) override;
    [[nodiscard]] NString GetReportGuid() const override;
    [[nodiscard]] NString GetReportName() const override;
    [[nodiscard]] int GetReportType() const override;
    void FoldColumns(NColumnArray& columns) override;
    void ExpandColumns(NColumnArray& columns) override;
    /// A peak picture for a "Gel Images" column, a histogram for "Histogram"; none for others.
    [[nodiscard]] NView* CreateCellView(int column) override;

    /// The list shows type (its first entry when it has none of that name); the value set
    /// takes it (0 for a type outside 0 to 3). When that changed the values, the table is
    /// filled again with the same rows selected, and true is answered.
    bool SetDisplayedValue(int type);
    /// The type named by the list's current entry; 0 when it names none.
    [[nodiscard]] int GetChosenDisplayedValue() const;
    [[nodiscard]] NGroupTable& GetGroupTable() const;
    /// The factorial analysis of the rows chosen under "Factor Analysis" with at most
    /// kFactorAxes axes, in a new factor analysis table; null when the choice was cancelled.
    FactorialAnalysisReport* RunFactorAnalysis();
    /// The same over the rows of the listed match identifiers, in their order, when there are
    /// some (those no longer in the table are left out); else over the chosen rows, whose
    /// matches are listed in matches.
    FactorialAnalysisReport* RunFactorAnalysis(std::vector<int>& matches);

private:
    /// The list's entry named after type becomes current; false, the first one, when none is.
    bool ShowDisplayedValue(int type);

    std::unique_ptr<ReportGroupModificationListener> m_listener;
    StatisticSettings m_settings;
};

/// Open-or-activate of the MS-Run Analysis Table of sheet; null without one.
NGroupReport* OpenMSRunAnalysisTable(Sheet* sheet);
/// A new MS-Run Analysis Table of sheet over an empty value set, with the initial displayed
/// value: the running script's, else 0 (handed to the active recording).
NGroupReport* CreateMSRunAnalysisTable(Sheet* sheet);

/// Into the choice of a report tool bar: the entry named name becomes current; false, the first
/// entry current, when none is named so.
bool SelectNamedChoice(QToolBar& bar, int command, const char* name);
/// The text of the tool bar choice's current entry; empty without one.
[[nodiscard]] NString GetChoiceText(const QToolBar* bar, int command);
