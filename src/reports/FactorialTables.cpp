/*
 * Turns a factor analysis into two table reports, one with a row for each axis and one with a row
 * for each match, and opens the projection of two chosen axes. Each table holds one reference to
 * its FactorialStatisticals and releases it when destroyed; the projection table makes its own
 * copy, because a rebuild replaces the items in it. Selecting two axis rows leads through
 * OpenProjection and OpenProjectionOfAxes to the split window, and the opening is then recorded as
 * a command. A script reaches the same OpenProjectionOfAxes by reading those parameters back. Axis
 * arguments are 0-based throughout; column titles and script parameters show them 1-based.
 */
#include "reports/FactorialTables.h"

#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "command/BaseWindowParam.h"
#include "command/EmptyUndo.h"
#include "command/NCommandManager.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "prefs/NUserPreferences.h"
#include "reports/FactorialProjectionPlot.h"
#include "reports/NGroupTable.h"
#include "reports/ReportGroupModificationListener.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "statistics/DisplayedValueTypes.h"
#include "statistics/FactorialStatisticals.h"
#include "statistics/GroupData.h"
#include "statistics/GroupDatas.h"
#include "statistics/StatisticTexts.h"
#include "tables/NDescription.h"
#include "ui/QDockingManager.h"
#include "ui/QMessage.h"
#include "ui/QTableControlPeer.h"
#include "ui/QToolBar.h"
#include "ui/ToolBarButton.h"

#include <algorithm>
#include <string>

namespace
{
constexpr int kFactorAnalysisCommand = 39114;

// The two contribution titles carry the axis numbers, so the columns have to be made anew whenever
// the axes change. Axes 0 and 2 give "Contrib. Axe1" and "Contrib. Axe3".
NColumnArray MakeProjectionColumns(int axisX, int axisY)
{
    NColumnArray columns;
    columns.emplace_back(FactorialProjectionTable::kMatchProperty, true);
    columns.emplace_back(FactorialProjectionTable::kMaxContributionProperty, true);
    columns.emplace_back(FactorialProjectionTable::kContributionXProperty, true,
                         NString(("Contrib. Axe" + std::to_string(axisX + 1)).c_str()));
    columns.emplace_back(FactorialProjectionTable::kContributionYProperty, true,
                         NString(("Contrib. Axe" + std::to_string(axisY + 1)).c_str()));
    columns.emplace_back(FactorialProjectionTable::kQualityProperty, true);
    return columns;
}

// Shared by both tables, so that their descriptions give the value name, settings and value type
// in the same form.
void DescribeDatas(NDescription& description, const GroupDatas& datas)
{
    DescribeAnalysisParameters(description, datas.GetManager().GetValueName(), datas.GetSettings(),
                               NStr(GetGroupValueTypeName(datas.GetValueType())));
}

const NTagName& ParametersGroup()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    static const NTagName group(NStr("Parameters"));
    return group;
}

/// The statistics of the analysis as the reports' titles show them.
void AppendAnalysisSuffix(const FactorialStatisticals* stats, NString& title)
{
    // Without statistics the title stays as it was passed in.
    if (stats != nullptr)
        AppendStatisticsTitleSuffix(stats->GetDatas().GetSettings(), title);
}
} // namespace

// FactorialAnalysisTable

FactorialAnalysisTable::~FactorialAnalysisTable()
{
    if (m_stats != nullptr)
        m_stats->Release();
}

const NColumnArray& FactorialAnalysisTable::GetFixedColumns()
{
    // The fixed columns stand before the MS-Run columns. GetItemValue uses their count as the
    // offset of the first run, so a column added here shifts the runs without further changes.
    static const NColumnArray columns{NColumn(kAxisProperty, true),
                                      NColumn(kVarianceProperty, true)};
    return columns;
}

// Takes over the caller's reference instead of adding one: the destructor or the next call
// releases it. Null is allowed and leaves a table with the fixed columns and no rows.
void FactorialAnalysisTable::SetStatistics(FactorialStatisticals* stats)
{
    if (m_stats != nullptr)
        m_stats->Release();
    m_stats = stats;
    m_columns = GetFixedColumns();
    if (m_stats != nullptr)
        for (const Gel* gel : m_stats->GetGels())
            if (gel != nullptr)
                m_columns.push_back(NGroupTable::MakeValueColumn(*gel));
}

NString FactorialAnalysisTable::GetName() const
{
    return NString(kName);
}

// The rows are axes, not matches, so whatever is selected, the result is emptied and stays empty.
void FactorialAnalysisTable::GetObjects(const std::vector<int>&, GelObjects& out)
{
    out.RemoveAll();
}

void FactorialAnalysisTable::AddDescription(NDescription& description)
{
    if (m_stats == nullptr)
        return;
    DescribeDatas(description, m_stats->GetDatas());
    description.SetInt(ParametersGroup(), NTagName(NStr("Factor Cnt")), m_stats->GetAxisCount());
}

// One row for each axis kept by the analysis, which makes a row index usable as an axis index;
// OpenProjection relies on this.
int FactorialAnalysisTable::GetRowCount() const
{
    return m_stats != nullptr ? m_stats->GetAxisCount() : 0;
}

// A row or column out of range, or a table without statistics, leaves the passed value untouched.
void FactorialAnalysisTable::GetItemValue(int row, int column, ItemValue& out)
{
    if (m_stats == nullptr || row < 0 || row >= m_stats->GetAxisCount() || column < 0 ||
        column >= int(m_columns.size()))
        return;
    const int fixed = int(GetFixedColumns().size());
    if (column >= fixed)
    {
        // With two fixed columns, column 3 is run 1, and its cell in row 0 is that run's entry in
        // the eigenvector of axis 0.
        const int run = column - fixed;
        if (run < m_stats->GetGels().GetCount())
            out.SetNumber(m_stats->GetEigenvector(run, row), ItemValue::kReal);
        return;
    }
    switch (m_columns[std::size_t(column)].propertyId)
    {
    case kAxisProperty:
        out.SetInt(row + 1);
        break;
    case kVarianceProperty:
        // The axis's share of the total inertia in percent: an eigenvalue of 1.5 with a total of 6
        // shows as 25.
        out.SetNumber(m_stats->GetEigenvalue(row) / m_stats->GetTotalInertia() * 100.0,
                      ItemValue::kReal);
        break;
    default:
        break;
    }
}

// FactorialProjectionTable

FactorialProjectionTable::~FactorialProjectionTable()
{
    if (m_stats != nullptr)
        m_stats->Release();
}

void FactorialProjectionTable::SetAnalysis(const FactorialStatisticals& source, int axisX,
                                           int axisY)
{
    if (m_stats != nullptr)
        m_stats->Release();
    // A copy of its own lets SetItems exchange the items later without touching the analysis the
    // caller still shows.
    m_stats = new FactorialStatisticals();
    (void)m_stats->CopyFrom(source);
    m_axisX = axisX;
    m_axisY = axisY;
    // Has to follow the two axis assignments, because the column titles are made from them. Null
    // keeps the items that came with the copy.
    SetItems(nullptr);
}

// Always remakes the columns, but replaces the items only when a source is given and an analysis
// is set. The axes themselves are not changed here.
void FactorialProjectionTable::SetItems(const GroupDatas* source)
{
    m_columns = MakeProjectionColumns(m_axisX, m_axisY);
    if (source != nullptr && m_stats != nullptr)
        (void)m_stats->SetItems(*source);
}

NString FactorialProjectionTable::GetName() const
{
    return NString(kName);
}

void FactorialProjectionTable::GetObjects(const std::vector<int>& records, GelObjects& out)
{
    out.RemoveAll();
    if (m_stats == nullptr)
        return;
    // Records outside the current items are dropped before the lookup, so a selection holding a
    // larger index than the table has rows is passed on without it.
    std::vector<int> rows;
    for (int record : records)
        if (record >= 0 && record < m_stats->GetItemCount())
            rows.push_back(record);
    m_stats->GetDatas().SelectObjects(rows, out);
}

void FactorialProjectionTable::AddDescription(NDescription& description)
{
    if (m_stats == nullptr)
        return;
    description.SetInt(ParametersGroup(), NTagName(NStr("Factor Cnt")), m_stats->GetAxisCount());
    description.SetInt(ParametersGroup(), NTagName(NStr("Factor1")), m_axisX);
    description.SetInt(ParametersGroup(), NTagName(NStr("Factor2")), m_axisY);
    DescribeDatas(description, m_stats->GetDatas());
}

// Follows the items held by the statistics, so the count can change with each SetItems.
int FactorialProjectionTable::GetRowCount() const
{
    return m_stats != nullptr ? m_stats->GetItemCount() : 0;
}

void FactorialProjectionTable::GetItemValue(int row, int column, ItemValue& out)
{
    if (m_stats == nullptr || row < 0 || row >= m_stats->GetItemCount() || column < 0 ||
        column >= int(m_columns.size()))
        return;
    switch (m_columns[std::size_t(column)].propertyId)
    {
    case kMatchProperty:
        // The item index also serves as the row index in the group data, so the two have to stay
        // in the same order.
        out.SetInt(m_stats->GetDatas().GetRow(row).GetRowMatch());
        break;
    case kContributionXProperty:
        out.SetNumber(m_stats->GetContribution(row, m_axisX), ItemValue::kReal);
        break;
    case kContributionYProperty:
        out.SetNumber(m_stats->GetContribution(row, m_axisY), ItemValue::kReal);
        break;
    case kQualityProperty:
        out.SetNumber(m_stats->GetQuality(row, m_axisX, m_axisY), ItemValue::kReal);
        break;
    case kMaxContributionProperty:
        // The larger contribution of the two axes: 12 on X and 30 on Y give 30. The report sorts
        // by this column first, which brings up matches that matter to at least one of the axes.
        out.SetNumber(std::max(m_stats->GetContribution(row, m_axisY),
                               m_stats->GetContribution(row, m_axisX)),
                      ItemValue::kReal);
        break;
    default:
        break;
    }
}

// FactorialAnalysisReport

const NRuntimeInfo FactorialAnalysisReport::s_runtimeInfo("FactorialAnalysisReport");

int FactorialAnalysisReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* FactorialAnalysisReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& FactorialAnalysisReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

FactorialAnalysisReport::FactorialAnalysisReport(Sheet* sheet, const NBaseString& title,
                                                 std::unique_ptr<FactorialAnalysisTable> table)
    : NTableReport(sheet, title, std::move(table))
{
    // The title passed to the base class is replaced at once by one built from the report name and
    // the statistics. This needs the table, which the base class has received by now.
    UpdateTitle(false);
    if (QToolBar* bar = GetReportToolBar())
    {
        bar->AddStandardButtons(false, true, false, true);
        bar->AddButton(ToolBarButton(kProjectionCommand, NStr("Factor Projection Report"), 620),
                       true);
    }
}

FactorialAnalysisTable& FactorialAnalysisReport::GetAnalysisTable() const
{
    // The cast holds because the constructor accepts no other table type.
    return *static_cast<FactorialAnalysisTable*>(GetTable());
}

bool FactorialAnalysisReport::DoCommand(QMessage& message)
{
    return HandleCommand(message);
}

// The projection command counts as handled even when the table is empty or the selection is wrong,
// so it is not passed on to the base class. Other commands go there.
bool FactorialAnalysisReport::HandleCommand(QMessage& message)
{
    if (message.number != kProjectionCommand)
        return NTableReport::HandleCommand(message);
    if (!WarnIfEmpty())
        (void)OpenProjection();
    return true;
}

void FactorialAnalysisReport::UpdateTitle(bool updating)
{
    NString title(GetReportName());
    AppendAnalysisSuffix(GetAnalysisTable().GetStatistics(), title);
    if (updating)
        title.Append(NStr(kUpdatingText));
    SetTitle(title);
}

NString FactorialAnalysisReport::GetReportGuid() const
{
    return NString(kGuid);
}

NString FactorialAnalysisReport::GetReportName() const
{
    return NString(kName);
}

// Needs exactly two selected rows; one or three bring up the message and return false. The first
// record becomes the X axis and the second the Y axis. True means that the selection was accepted;
// the window itself is not checked here.
bool FactorialAnalysisReport::OpenProjection()
{
    std::vector<int> rows;
    GetTableCtrl().GetSelectedRecords(rows, false);
    if (rows.size() != 2)
    {
        ShowMessage(nullptr, NMessageKind::Error, NStr("Factor Projection Report"),
                    NStr("Wrong number of axes"), NStr("You need to select two axes."), -1);
        return false;
    }
    (void)OpenProjectionOfAxes(rows[0], rows[1]);
    return true;
}

// Common end of the toolbar button and the script. The range check matters most for the script,
// whose numbers do not come from table rows. Null means that no window was opened.
FactorialProjectionSplitterWindow* FactorialAnalysisReport::OpenProjectionOfAxes(int axisX,
                                                                                 int axisY)
{
    const FactorialStatisticals* stats = GetAnalysisTable().GetStatistics();
    if (stats == nullptr || axisX < 0 || axisY < 0 || axisX >= stats->GetAxisCount() ||
        axisY >= stats->GetAxisCount())
        return nullptr;
    FactorialProjectionSplitterWindow* splitter =
        OpenFactorProjectionWindows(GetSheet(), *stats, axisX, axisY);
    // Recorded only after the window exists, so a refused pair of axes leaves no command behind,
    // and because the window itself is one of the recorded parameters.
    if (splitter != nullptr)
        RecordFactorProjectionCommand(*splitter, *this, axisX, axisY);
    return splitter;
}

// FactorialProjectionReport

const NRuntimeInfo FactorialProjectionReport::s_runtimeInfo("FactorialProjectionReport");

int FactorialProjectionReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* FactorialProjectionReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& FactorialProjectionReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

FactorialProjectionReport::FactorialProjectionReport(
    Sheet* sheet, const NBaseString& title, std::unique_ptr<FactorialProjectionTable> table)
    : NTableReport(sheet, title, std::move(table))
{
    UpdateTitle(false);
    AddSynchronizationCommands();
    if (QToolBar* bar = GetReportToolBar())
    {
        bar->AddStandardButtons(false, true, false, true);
        AddSelectionHistoryCommands(false);
        bar->AddButton(ToolBarButton(kAnalysisCommand, NStr("Factor Analysis Table"), 619), true);
        bar->AddButton(ToolBarButton(kPlotCommand, NStr("Factor Projection Plot"), 620), false);
    }
}

FactorialProjectionReport::~FactorialProjectionReport()
{
    // The listener was made with a reference to this report, so it goes first, while the report's
    // members and base class are still whole.
    m_listener.reset();
}

FactorialProjectionTable& FactorialProjectionReport::GetProjectionTable() const
{
    return *static_cast<FactorialProjectionTable*>(GetTable());
}

bool FactorialProjectionReport::DoCommand(QMessage& message)
{
    return HandleCommand(message);
}

// Handles the two buttons of this report and leaves other commands to the base class. Inside a
// split window the plot button toggles pane 0, the plot; a report on its own opens a new plot with
// the same axes.
bool FactorialProjectionReport::HandleCommand(QMessage& message)
{
    if (message.number != kPlotCommand && message.number != kAnalysisCommand)
        return NTableReport::HandleCommand(message);
    if (WarnIfEmpty())
        return true;
    FactorialProjectionTable& table = GetProjectionTable();
    const FactorialStatisticals* stats = table.GetStatistics();
    if (stats == nullptr)
        return true;
    if (message.number == kAnalysisCommand)
    {
        // OpenFactorAnalysisTable takes over a reference, so it gets a new copy and this table
        // keeps its own statistics.
        auto* copy = new FactorialStatisticals();
        (void)copy->CopyFrom(*stats);
        (void)OpenFactorAnalysisTable(GetSheet(), copy);
    }
    else if (m_splitter != nullptr)
        (void)m_splitter->TogglePane(0);
    else
        (void)OpenFactorProjectionPlot(GetSheet(), *stats, table.GetAxisX(), table.GetAxisY());
    return true;
}

// Replaces the items with the sheet's current matches, then refreshes the control and the title in
// that order, since both read the statistics. The axes stay the same.
void FactorialProjectionReport::Rebuild()
{
    m_listener.reset();
    // Without a sheet the analysed matches stay.
    if (Sheet* sheet = GetSheet())
    {
        // Default settings remain in force if the preferences, the entry for type 0 or the current
        // template is missing.
        StatisticSettings settings;
        if (NUserPreferences* preferences = Sheet::GetUserPreferences())
            if (const StatisticsPreferencesForType* kind = preferences->GetStatisticsForType(0))
                if (const StatisticSettings* current = kind->Get(NStr(kCurrentTemplate)))
                    settings = *current;
        m_listener = std::make_unique<ReportGroupModificationListener>(*this, *sheet, false);
        GroupDatas datas;
        datas.Build(sheet, settings);
        GetProjectionTable().SetItems(&datas);
    }
    UpdateControl();
    UpdateTitle(false);
    // The sort is applied once and the flag cleared below, so later rebuilds do not impose this
    // order again on a user who has sorted differently.
    if (m_sortPending)
    {
        SortByColumn(NColumn(FactorialProjectionTable::kMaxContributionProperty, true), false);
        // The largest contributions show first.
        if (QTableControlPeer* peer = GetTableCtrl().GetTablePeer();
            peer != nullptr && GetTableCtrl().GetRows().GetRowCount() > 0)
            peer->EnsureVisible(0);
        m_sortPending = false;
    }
}

void FactorialProjectionReport::UpdateTitle(bool updating)
{
    NString title(GetReportName());
    const FactorialStatisticals* stats = GetProjectionTable().GetStatistics();
    AppendAnalysisSuffix(stats, title);
    // The out-of-date text comes before the updating text, so a stale report that is being
    // refreshed shows both.
    if (stats != nullptr && stats->IsStale())
        title.Append(NStr(kOutOfDateText));
    if (updating)
        title.Append(NStr(kUpdatingText));
    SetTitle(title);
}

NString FactorialProjectionReport::GetReportGuid() const
{
    return NString(kGuid);
}

NString FactorialProjectionReport::GetReportName() const
{
    return NString(kName);
}

// Opening and the command

SetProjectionParam::SetProjectionParam()
{
    // The script form: a window without a title still reads back.
    AddNamedDef(NStr("From Window"), BaseWindowParam::CreateScript);
    // Positions count here: the window is entry 0, X is entry 1 and Y is entry 2, and both
    // recording and replay fetch them by index. A new parameter belongs at the end.
    AddInt(NStr("Factor X"), 0, 0, 2147483647);
    AddInt(NStr("Factor Y"), 0, 0, 2147483647);
}

const SetProjectionParam& SetProjectionParam::Instance()
{
    static const SetProjectionParam instance;
    return instance;
}

// Takes over the caller's reference to the statistics and hands it to the table. When there are at
// least two axes, the first two are preselected, so the projection button works straight away.
FactorialAnalysisReport* OpenFactorAnalysisTable(Sheet* sheet, FactorialStatisticals* stats)
{
    auto table = std::make_unique<FactorialAnalysisTable>();
    table->SetStatistics(stats);
    // Read before the table is moved into the report, after which this pointer is null.
    const bool twoRows = table->GetRowCount() > 1;
    auto* report =
        new FactorialAnalysisReport(sheet, NStr(FactorialAnalysisReport::kName), std::move(table));
    report->UpdateControl();
    // Row 0 first, then row 1: the projection takes the axes in the order they were selected.
    if (twoRows)
    {
        report->GetTableCtrl().SelectRecords({0}, false);
        report->GetTableCtrl().SelectRecords({0, 1}, false);
    }
    QDockingManager::GetDockingManager().DockWindow(*report, sheet == GetCurrentSheet(), false);
    report->Show();
    return report;
}

FactorialProjectionReport*
OpenFactorProjectionTable(Sheet* sheet, const FactorialStatisticals& stats, int axisX, int axisY)
{
    FactorialProjectionReport* report = CreateFactorProjectionTable(sheet, stats, axisX, axisY);
    QDockingManager::GetDockingManager().DockWindow(*report, sheet == GetCurrentSheet(), false);
    report->Show();
    return report;
}

// Stops before docking and showing, for a caller that places the report itself;
// OpenFactorProjectionTable adds those two steps. The statistics are copied, so the caller keeps
// its own.
FactorialProjectionReport*
CreateFactorProjectionTable(Sheet* sheet, const FactorialStatisticals& stats, int axisX, int axisY)
{
    auto table = std::make_unique<FactorialProjectionTable>();
    table->SetAnalysis(stats, axisX, axisY);
    auto* report = new FactorialProjectionReport(sheet, NStr(FactorialProjectionReport::kName),
                                                 std::move(table));
    report->RequestRefresh();
    return report;
}

// Writes two parameter lists in a fixed order: first the opened split window, then the analysis
// report with its two axes. Does nothing while a script runs or when the command is not
// registered.
void RecordFactorProjectionCommand(const QWindow& splitter, const FactorialAnalysisReport& report,
                                   int axisX, int axisY)
{
    NCommandManager& manager = NCommandManager::Instance();
    // A replay records the parameters it read itself.
    if (manager.IsScriptRunning())
        return;
    NCmd* command = manager.FindCommand(kFactorAnalysisCommand);
    if (command == nullptr)
        return;
    // Lives until the function returns, so both parameter lists and the undo entry fall within its
    // lifetime.
    const NCommandManager::Record record(command);
    const std::unique_ptr<NParameterList> window = BaseWindowParam::Instance().NewList();
    StoreWindowInParameters(splitter, *window);
    manager.RecordParameters(*window);
    const std::unique_ptr<NParameterList> parameters = SetProjectionParam::Instance().NewList();
    StoreWindowInParameters(report, static_cast<NParameterList&>(*parameters->GetAt(0)));
    // Stored 1-based: axes 0 and 1 are written as 1 and 2, and ExecuteFactorProjectionFromScript
    // subtracts the 1 again. Change both places together.
    parameters->GetAt(1)->SetInt(axisX + 1);
    parameters->GetAt(2)->SetInt(axisY + 1);
    manager.RecordParameters(*parameters);
    (void)EmptyUndo::Create(command);
}

// Returns false outside a running script, when the parameters cannot be read, when the named
// window is not a factor analysis report, or when no projection opens.
bool ExecuteFactorProjectionFromScript()
{
    NCommandManager& manager = NCommandManager::Instance();
    if (!manager.IsScriptRunning())
        return false;
    const std::unique_ptr<NParameterList> parameters = SetProjectionParam::Instance().NewList();
    if (!manager.GetScriptParameters(*parameters))
        return false;
    // The script may name a window of another kind; the dynamic cast turns that, like a window not
    // found, into null.
    auto* report = dynamic_cast<FactorialAnalysisReport*>(
        GetWindowFromParameters(static_cast<NParameterList&>(*parameters->GetAt(0))));
    if (report == nullptr)
        return false;
    // 1-based in the script: 0, or an axis the analysis did not keep, is refused.
    return report->OpenProjectionOfAxes(parameters->GetAt(1)->GetInt() - 1,
                                        parameters->GetAt(2)->GetInt() - 1) != nullptr;
}
