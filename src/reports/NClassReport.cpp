/*
 * Presents the class analysis of a sheet as a table whose figures depend on statistic settings and
 * on a value type picked from the tool bar. Rebuild computes a new ClassDatas from the sheet and
 * hands it to the NClassTable, which owns it from then on. A pick in the list reaches
 * HandleCommand and goes on to SetDisplayedValue, which switches the type on the existing value
 * set and fills the table again. The list itself holds the chosen type between rebuilds, so
 * Rebuild reads it before filling the list anew.
 */
#include "reports/NClassReport.h"

#include "base/NStr.h"
#include "prefs/NUserPreferences.h"
#include "reports/GroupHistogramsPane.h"
#include "reports/NClassTable.h"
#include "reports/NGroupReport.h"
#include "reports/OpenTableReport.h"
#include "reports/ReportGroupModificationListener.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/Sheet.h"
#include "statistics/ClassDatas.h"
#include "statistics/DisplayedValueParam.h"
#include "statistics/DisplayedValueTypes.h"
#include "statistics/GroupDatas.h"
#include "statistics/StatisticTexts.h"
#include "ui/NTable.h"
#include "ui/QMessage.h"
#include "ui/QToolBar.h"
#include "ui/ToolBarButton.h"

const NRuntimeInfo NClassReport::s_runtimeInfo("NClassReport");

int NClassReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NClassReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NClassReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NClassReport::NClassReport(Sheet* sheet, const NBaseString& title, std::unique_ptr<NTable> table)
    : NTableReport(sheet, title, std::move(table))
{
    UpdateTitle(false);
    // The template is copied into m_settings, so a later SetStatisticSettings changes this report
    // and leaves the preferences alone.
    if (NUserPreferences* preferences = Sheet::GetUserPreferences())
        if (const StatisticsPreferencesForType* kind = preferences->GetStatisticsForType(1))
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
        bar->AddButton(ToolBarButton(kStatisticsCommand, NStr("Statistics..."), 618), true);
        bar->AddButton(ToolBarButton(kSettingsCommand, NStr("Settings..."), 613), false);
        // Filled as for values that are not ratios; Rebuild fills the list again once the manager
        // of the computed values tells which kind they are.
        SetClassValueTypeChoice(*bar, kDisplayedValueCommand, false);
        const ClassDatas* data = GetClassTable().GetData();
        (void)ShowDisplayedValue(data != nullptr ? data->GetValueType() : 0);
    }
    // The title is set a second time because its suffix comes from m_settings, which were loaded
    // after the first call.
    UpdateTitle(IsRefreshQueued());
}

NClassReport::~NClassReport()
{
    // The destructor is defined here because the header only forward-declares the listener, and
    // unique_ptr needs the full type to delete it.
    m_listener.reset();
}

NClassTable& NClassReport::GetClassTable() const
{
    // The cast is unchecked: the constructor must have been given an NClassTable, and never null.
    return *static_cast<NClassTable*>(GetTable());
}

bool NClassReport::DoCommand(QMessage& message)
{
    return HandleCommand(message);
}

bool NClassReport::HandleCommand(QMessage& message)
{
    if (message.number != kDisplayedValueCommand)
        return NTableReport::HandleCommand(message);
    const int type = GetChosenDisplayedValue();
    // False means that the values did not change, for instance when the current type is picked
    // again, so nothing is recorded. The command still counts as handled.
    if (SetDisplayedValue(type))
        RecordSetDisplayedValue(*this, type);
    return true;
}

void NClassReport::GetStatisticSettings(StatisticSettings& out)
{
    out = m_settings;
}

void NClassReport::SetStatisticSettings(const StatisticSettings& settings)
{
    m_settings = settings;
}

void NClassReport::Rebuild()
{
    m_listener.reset();
    Sheet* sheet = GetSheet();
    if (sheet == nullptr || sheet->RuntimeCast(AnalysisSetSheet::s_runtimeInfo) == nullptr)
    {
        // The model keeps what it showed; the control, emptied for the refresh, shows it again.
        UpdateControl();
        return;
    }
    if (sheet->GetMatchSet() != nullptr)
        m_listener = std::make_unique<ReportGroupModificationListener>(*this, *sheet, true);
    auto data = std::make_unique<ClassDatas>();
    data->Build(sheet, m_settings, false);
    (void)data->SetValueType(GetChosenDisplayedValue());
    // The ratio flag and the type are read before the move below, which leaves data null.
    const bool ratio = IsRatioKind(data->GetManager());
    const int type = data->GetValueType();
    GetClassTable().SetData(std::move(data));
    if (QToolBar* bar = GetReportToolBar())
    {
        SetClassValueTypeChoice(*bar, kDisplayedValueCommand, ratio);
        (void)ShowDisplayedValue(type);
    }
    UpdateControl();
}

void NClassReport::UpdateTitle(bool updating)
{
    NString title(GetReportName());
    AppendStatisticsTitleSuffix(m_settings, title);
    if (updating)
        title.Append(NStr(kUpdatingText));
    SetTitle(title);
}

NString NClassReport::GetReportGuid() const
{
    return NString(kGuid);
}

NString NClassReport::GetReportName() const
{
    return NString(kName);
}

int NClassReport::GetReportType() const
{
    return NClassTable::kReportType;
}

void NClassReport::FoldColumns(NColumnArray& columns)
{
    NClassTable::FoldColumns(columns, NString());
}

void NClassReport::ExpandColumns(NColumnArray& columns)
{
    NClassTable::ExpandColumns(GetClassTable().GetData(), columns);
}

bool NClassReport::ShowDisplayedValue(int type)
{
    QToolBar* bar = GetReportToolBar();
    return bar != nullptr && SelectNamedChoice(*bar, kDisplayedValueCommand,
                                               GetClassValueTypeName(type));
}

bool NClassReport::SetDisplayedValue(int type)
{
    // With five types, both 5 and -1 become 0.
    if (type < 0 || type >= kClassValueTypeCount)
        type = 0;
    (void)ShowDisplayedValue(type);
    ClassDatas* data = GetClassTable().GetData();
    // The list was already switched above, so without a value set the choice still stands and the
    // next Rebuild picks it up.
    if (data == nullptr || !data->SetValueType(type))
        return false;
    // Must be constructed before Repopulate and outlive it, since it carries the row selection
    // across the refill.
    const NSelectionTableReport keep(*this);
    Repopulate();
    return true;
}

int NClassReport::GetChosenDisplayedValue() const
{
    return ParseClassValueType(GetChoiceText(GetReportToolBar(), kDisplayedValueCommand));
}

NClassReport* OpenClassAnalysisTable(Sheet* sheet)
{
    // The downcast relies on the runtime info passed here, which asks for a report of this class.
    return static_cast<NClassReport*>(OpenReportInSheet(
        sheet, NClassReport::s_runtimeInfo,
        [](Sheet* s) -> NBaseReport* { return CreateClassAnalysisTable(s); }));
}

NClassReport* CreateClassAnalysisTable(Sheet* sheet)
{
    auto table = std::make_unique<NClassTable>();
    // An empty value set instead of none gives SetDisplayedValue below something to store the type
    // in before the first Rebuild.
    table->SetData(std::make_unique<ClassDatas>());
    auto* report = new NClassReport(sheet, NStr(NClassReport::kName), std::move(table));
    int type = 0;
    if (!GetScriptDisplayedValue(type))
    {
        type = 0;
        RecordDisplayedValue(type);
    }
    (void)report->SetDisplayedValue(type);
    return report;
}

NView* NClassReport::CreateCellView(int column)
{
    const NColumnArray& columns = GetTable()->GetColumns();
    // The pane is returned without values; NClassTable::GetViewCellSize supplies those of the row.
    if (column >= 0 && column < int(columns.size()) &&
        columns[std::size_t(column)].propertyId == NClassTable::kHistogramProperty)
        return new OneCellGroupHistogramsPane();
    return nullptr;
}
