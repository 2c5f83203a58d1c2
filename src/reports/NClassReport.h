#pragma once

#include "prefs/StatisticSettings.h"
#include "reports/NTableReport.h"

#include <memory>

class ClassDatas;
class NClassTable;
class ReportGroupModificationListener;

/// The "Class Analysis Table": the analysis values of the matches of a match-set sheet, one
/// value column per MS-Run, with the report's own statistic settings and a "Displayed value"
/// choice on its tool bar.
class NClassReport : public NTableReport
{
public:
    using RuntimeClass = TRuntimeClass<NClassReport, NTableReport>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr char kGuid[] = "2f4df97a-9eb7-11d4-86c6-000102097038";
    static constexpr char kName[] = "Class Analysis Table";
    static constexpr int kDisplayedValueCommand = 39108;

    /// Over table (an NClassTable), with the "Current" statistics of kind 1 when there are
    /// any, else the defaults, and the report's tool bar.
    NClassReport(Sheet* sheet, const NBaseString& title, std::unique_ptr<NTable> table);
    ~NClassReport() override;

    bool DoCommand(QMessage& message) override;
    /// 39108 applies the list's choice (recorded when it changed the table); others go to the
    /// table report.
    bool HandleCommand(QMessage& message);
    [[nodiscard]] int GetAnalysisKind() const override { return 1; }
    void GetStatisticSettings(StatisticSettings& out) override;
    void SetStatisticSettings(const StatisticSettings& settings) override;
    /// Without an analysis-set sheet nothing changes; else a new value set of the sheet with
    /// the report's settings and the list's displayed value, the list refilled for it.
    void Rebuild() override;
    /// The report name, the statistics text, then " Updating..." while updating.
    void UpdateTitle(bool updating) override;
    [[nodiscard]] NString GetReportGuid() const override;
    [[nodiscard]] NString GetReportName() const override;
    [[nodiscard]] int GetReportType() const override;
    void FoldColumns(NColumnArray& columns) override;
    void ExpandColumns(NColumnArray& columns) override;
    /// A histogram for a "Histogram" column; none for the others.
    [[nodiscard]] NView* CreateCellView(int column) override;

    /// The list shows type (its first entry when it has none of that name); the value set
    /// takes it (0 for a type outside 0 to 4). When that changed the values, the table is
    /// filled again with the same rows selected, and true is answered.
    bool SetDisplayedValue(int type);
    /// The type named by the list's current entry; 0 when it names none.
    [[nodiscard]] int GetChosenDisplayedValue() const;
    [[nodiscard]] NClassTable& GetClassTable() const;

private:
    /// The list's entry named after type becomes current; false, the first one, when none is.
    bool ShowDisplayedValue(int type);

    std::unique_ptr<ReportGroupModificationListener> m_listener;
    StatisticSettings m_settings;
};

/// Open-or-activate of the Class Analysis Table of sheet; null without one.
NClassReport* OpenClassAnalysisTable(Sheet* sheet);
/// A new Class Analysis Table of sheet over an empty value set, with the initial displayed
/// value: the running script's, else 0 (handed to the active recording).
NClassReport* CreateClassAnalysisTable(Sheet* sheet);

