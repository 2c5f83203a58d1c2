/*
 * Shows a table of analysis values per match and lets the user change which value is displayed,
 * run a factor analysis and alter the statistic settings. Rebuild computes a new GroupDatas from
 * the sheet and m_settings and hands it to the NGroupTable, while SetDisplayedValue only switches
 * the existing data to another value type and fills the control again. The displayed type is not a
 * member of the report: the tool bar list is read for it, so the list has to be filled before an
 * entry is selected and read before it is refilled. Commands that took effect are passed on for
 * recording.
 */
#include "reports/NGroupReport.h"

#include "base/NStr.h"
#include "prefs/NUserPreferences.h"
#include "reports/CreateReportFromReportParam.h"
#include "reports/DrawSpotPane.h"
#include "reports/FactorialTables.h"
#include "reports/GroupHistogramsPane.h"
#include "reports/NGroupTable.h"
#include "reports/OpenTableReport.h"
#include "reports/ReportGroupModificationListener.h"
#include "sheets/Sheet.h"
#include "statistics/DisplayedValueParam.h"
#include "statistics/DisplayedValueTypes.h"
#include "statistics/FactorialStatisticals.h"
#include "statistics/GroupData.h"
#include "statistics/GroupDatas.h"
#include "statistics/StatisticTexts.h"
#include "ui/NTable.h"
#include "ui/QMessage.h"
#include "ui/QToolBar.h"
#include "ui/ToolBarButton.h"

#include <unordered_map>
#include <vector>

const NRuntimeInfo NGroupReport::s_runtimeInfo("NGroupReport");

int NGroupReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NGroupReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NGroupReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

bool SelectNamedChoice(QToolBar& bar, int command, const char* name)
{
    NString text;
    // GetComboItemText answers false past the last entry, which ends the loop without a separate
    // count.
    for (int i = 0; bar.GetComboItemText(command, i, text); ++i)
        if (text.IsEqual(NStr(name)))
        {
            bar.SetComboSelection(command, i);
            return true;
        }
    // The first entry is selected even though the search failed, so the list does not stay on an
    // entry that no longer fits.
    bar.SetComboSelection(command, 0);
    return false;
}

// Without a tool bar, or when the list has no current entry, the text stays empty, and
// GetChosenDisplayedValue then ends up with type 0.
NString GetChoiceText(const QToolBar* bar, int command)
{
    NString text;
    if (bar != nullptr)
        (void)bar->GetComboItemText(command, bar->GetComboSelection(command), text);
    return text;
}

NGroupReport::NGroupReport(Sheet* sheet, const NBaseString& title, std::unique_ptr<NTable> table)
    : NTableReport(sheet, title, std::move(table))
{
    // This title still carries the default settings; it is set again at the end of the
    // constructor, once the stored ones are loaded.
    UpdateTitle(false);
    // If any link of this chain is missing, m_settings keeps its defaults. Otherwise the settings
    // are copied, so later changes in the report do not touch the preferences.
    if (NUserPreferences* preferences = Sheet::GetUserPreferences())
        if (const StatisticsPreferencesForType* kind = preferences->GetStatisticsForType(0))
            if (const StatisticSettings* current = kind->Get(NStr(kCurrentTemplate)))
                m_settings = *current;
    AddSynchronizationCommands();
    if (QToolBar* bar = GetReportToolBar())
    {
        bar->AddStandardButtons(false, true, false, true);
        AddSelectionHistoryCommands(true);
        bar->AddButton(ToolBarButton(kSelectByValueCommand, NStr("Select by Value..."), 617), true);
        bar->AddButton(ToolBarButton(kCreatePeakSetCommand, NStr("Create Spot Set..."), 616),
                       false);
        bar->AddButton(ToolBarButton(kFactorAnalysisCommand, NStr("Factor Analysis Table"), 619),
                       false);
        bar->AddButton(ToolBarButton(kStatisticsCommand, NStr("Statistics..."), 618), true);
        bar->AddButton(ToolBarButton(kSettingsCommand, NStr("Settings..."), 613), false);
        // The entries must be in the list before ShowDisplayedValue below can find one by name.
        SetGroupValueTypeChoice(*bar, kDisplayedValueCommand, false);
        const GroupDatas* data = GetGroupTable().GetData();
        (void)ShowDisplayedValue(data != nullptr ? data->GetValueType() : 0);
    }
    UpdateTitle(IsRefreshQueued());
    // The window opens at its own size, where it is.
    SetSize(QPoint(kWidth, kHeight));
}

NGroupReport::~NGroupReport()
{
    // Members are destroyed in reverse order of declaration, which would take m_settings before
    // the listener. Dropping the listener here lets it go while the report it refers to is still
    // whole.
    m_listener.reset();
}

NGroupTable& NGroupReport::GetGroupTable() const
{
    // The cast is unchecked, so the table given to the constructor has to be an NGroupTable, as
    // CreateMSRunAnalysisTable ensures.
    return *static_cast<NGroupTable*>(GetTable());
}

bool NGroupReport::DoCommand(QMessage& message)
{
    return HandleCommand(message);
}

bool NGroupReport::HandleCommand(QMessage& message)
{
    if (message.number == kFactorAnalysisCommand)
    {
        // An empty table ends the command here; it counts as handled and is not passed to the base
        // class.
        if (WarnIfEmpty())
            return true;
        // A replay analyses the recorded matches, without asking.
        const auto* replay = dynamic_cast<const ReplayedItemsMessage*>(&message);
        std::vector<int> matches;
        if (replay != nullptr)
            matches = replay->items;
        // With an empty list the call asks for rows and writes their matches into it, so what is
        // recorded below is the actual choice. A null answer, as after a cancelled choice, records
        // nothing.
        if (const FactorialAnalysisReport* analysis = RunFactorAnalysis(matches))
            CreateReportFromReportParam::Record(*this, kFactorAnalysisCommand, *analysis,
                                                matches);
        return true;
    }
    if (message.number != kDisplayedValueCommand)
        return NTableReport::HandleCommand(message);
    const int type = GetChosenDisplayedValue();
    // Only a change that reached the data is recorded, so a choice that SetValueType turns down
    // leaves no entry.
    if (SetDisplayedValue(type))
        RecordSetDisplayedValue(*this, type);
    return true;
}

void NGroupReport::GetStatisticSettings(StatisticSettings& out)
{
    out = m_settings;
}

// Only stores the settings. The values follow at the next Rebuild and the title at the next
// UpdateTitle.
void NGroupReport::SetStatisticSettings(const StatisticSettings& settings)
{
    m_settings = settings;
}

void NGroupReport::Rebuild()
{
    // Dropped before the test below, so a report whose sheet has no match set is left without a
    // listener.
    m_listener.reset();
    Sheet* sheet = GetSheet();
    if (sheet == nullptr || sheet->GetMatchSet() == nullptr)
    {
        // The model keeps what it showed; the control, emptied for the refresh, shows it again.
        UpdateControl();
        return;
    }
    m_listener = std::make_unique<ReportGroupModificationListener>(*this, *sheet, true);
    auto data = std::make_unique<GroupDatas>();
    // The values are built and their type is set while the data is still local, so the table never
    // holds a half-prepared set.
    data->Build(sheet, m_settings);
    (void)data->SetValueType(GetChosenDisplayedValue());
    // Both facts about the data are read now because the move into SetData leaves the local
    // pointer null.
    const bool ratio = IsRatioKind(data->GetManager());
    const int type = data->GetValueType();
    GetGroupTable().SetData(std::move(data));
    if (QToolBar* bar = GetReportToolBar())
    {
        // Refilling the list loses its selection as a source for the type, so the entry is chosen
        // again from the type read above. If the new list has no entry of that name, the first one
        // becomes current.
        SetGroupValueTypeChoice(*bar, kDisplayedValueCommand, ratio);
        (void)ShowDisplayedValue(type);
    }
    UpdateControl();
}

// Composes the whole title from the report name each time, so repeated calls do not add the
// suffixes twice.
void NGroupReport::UpdateTitle(bool updating)
{
    NString title(GetReportName());
    AppendStatisticsTitleSuffix(m_settings, title);
    if (updating)
        title.Append(NStr(kUpdatingText));
    SetTitle(title);
}

NString NGroupReport::GetReportGuid() const
{
    return NString(kGuid);
}

NString NGroupReport::GetReportName() const
{
    return NString(kName);
}

int NGroupReport::GetReportType() const
{
    return NGroupTable::kReportType;
}

void NGroupReport::FoldColumns(NColumnArray& columns)
{
    NGroupTable::FoldColumns(columns, NString());
}

// While the table has no data, the placeholders for the value and image columns vanish from the
// list instead of being expanded.
void NGroupReport::ExpandColumns(NColumnArray& columns)
{
    NGroupTable::ExpandColumns(GetGroupTable().GetData(), columns);
}

// The view is chosen by the column's property and not by its position, since positions shift with
// the number of spot sets and Gels. NGroupTable recognises the views by their class, so a further
// kind of view needs a branch in its cell view methods too.
NView* NGroupReport::CreateCellView(int column)
{
    const NColumnArray& columns = GetTable()->GetColumns();
    if (column < 0 || column >= int(columns.size()))
        return nullptr;
    const int property = columns[std::size_t(column)].propertyId;
    if (property == NGroupTable::kImageProperty)
        return new DrawSpotPane();
    if (property == NGroupTable::kHistogramProperty)
        return new OneCellGroupHistogramsPane();
    return nullptr;
}

bool NGroupReport::ShowDisplayedValue(int type)
{
    QToolBar* bar = GetReportToolBar();
    return bar != nullptr && SelectNamedChoice(*bar, kDisplayedValueCommand,
                                               GetGroupValueTypeName(type));
}

bool NGroupReport::SetDisplayedValue(int type)
{
    // A type outside the range is treated as 0 and not refused: 7 selects the first type, just as
    // -1 does.
    if (type < 0 || type >= kGroupValueTypeCount)
        type = 0;
    (void)ShowDisplayedValue(type);
    GroupDatas* data = GetGroupTable().GetData();
    if (data == nullptr || !data->SetValueType(type))
        return false;
    // Created before the refill and alive until the method returns, so it spans Repopulate; as an
    // unnamed temporary it would be gone too early to keep the selection.
    const NSelectionTableReport keep(*this);
    Repopulate();
    return true;
}

FactorialAnalysisReport* NGroupReport::RunFactorAnalysis()
{
    // The empty list makes the other overload ask for rows; the matches it writes back are not
    // needed here.
    std::vector<int> matches;
    return RunFactorAnalysis(matches);
}

FactorialAnalysisReport* NGroupReport::RunFactorAnalysis(std::vector<int>& matches)
{
    const GroupDatas* data = GetGroupTable().GetData();
    if (data == nullptr)
        return nullptr;
    NDynamicArray<int> rows;
    if (!matches.empty())
    {
        // Matches no longer in the table are left out.
        std::unordered_map<int, int> rowOfMatch;
        // Match identifiers are translated to row numbers through this map because rows can have
        // moved since the recording. If a match occurred twice, emplace would keep its first row.
        for (int row = 0; row < data->GetRowCount(); ++row)
            (void)rowOfMatch.emplace(data->GetRow(row).GetRowMatch(), row);
        // The order of matches decides the order of rows: with match 4 in row 0 and match 7 in row
        // 2, the list 7, 9, 4 gives rows 2, 0 when 9 is absent.
        for (const int match : matches)
            if (const auto found = rowOfMatch.find(match); found != rowOfMatch.end())
                (void)rows.Add(found->second);
    }
    else
    {
        std::vector<int> records;
        // Asked before anything is allocated, so a cancelled choice can return at once.
        if (!ChooseRows(NStr("Factor Analysis"), records))
            return nullptr;
        for (const int record : records)
        {
            (void)rows.Add(record);
            // Matches are reported back instead of row numbers, because a later replay may meet a
            // table with other rows.
            matches.push_back(data->GetRow(record).GetRowMatch());
        }
    }
    auto* stats = new FactorialStatisticals();
    stats->Compute(kFactorAxes, *data, rows);
    return OpenFactorAnalysisTable(GetSheet(), stats);
}

int NGroupReport::GetChosenDisplayedValue() const
{
    return ParseGroupValueType(GetChoiceText(GetReportToolBar(), kDisplayedValueCommand));
}

// The cast relies on OpenReportInSheet answering a report of the runtime class passed to it; the
// lambda is used to make one.
NGroupReport* OpenMSRunAnalysisTable(Sheet* sheet)
{
    return static_cast<NGroupReport*>(OpenReportInSheet(
        sheet, NGroupReport::s_runtimeInfo,
        [](Sheet* s) -> NBaseReport* { return CreateMSRunAnalysisTable(s); }));
}

NGroupReport* CreateMSRunAnalysisTable(Sheet* sheet)
{
    auto table = std::make_unique<NGroupTable>();
    // An empty value set instead of none, so that SetDisplayedValue below has data on which to set
    // the type.
    table->SetData(std::make_unique<GroupDatas>());
    auto* report = new NGroupReport(sheet, NStr(NGroupReport::kName), std::move(table));
    int type = 0;
    if (!GetScriptDisplayedValue(type))
    {
        // Set again so that exactly 0 is recorded and applied, whatever the failed call left in
        // type.
        type = 0;
        RecordDisplayedValue(type);
    }
    (void)report->SetDisplayedValue(type);
    return report;
}
