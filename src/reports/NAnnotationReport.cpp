/*
 * Presents the annotations of a sheet's gels as a table report with toolbar buttons of its own.
 * Opening goes through OpenReportInSheet, whose factory makes a report over a table without rows;
 * the rows come with Rebuild, which the base report calls at idle time. Rebuild gathers the
 * annotations, hands them to the table and places a listener on each peak and annotation manager
 * it meets, so that later changes lead to another refresh.
 */
#include "reports/NAnnotationReport.h"

#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationManager.h"
#include "base/NStr.h"
#include "command/CommandContext.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "msrun/Gel.h"
#include "prefs/NUserPreferences.h"
#include "reports/ColumnSync.h"
#include "reports/NAnnotationTable.h"
#include "reports/OpenTableReport.h"
#include "reports/ReportModificationListener.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QMessage.h"
#include "ui/QToolBar.h"
#include "ui/ToolBarButton.h"

const NRuntimeInfo NAnnotationReport::s_runtimeInfo("NAnnotationReport");

int NAnnotationReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NAnnotationReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NAnnotationReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NAnnotationReport::NAnnotationReport(Sheet* sheet, const NBaseString& title,
                                     std::unique_ptr<NTable> table)
    : NTableReport(sheet, title, std::move(table))
{
    // Resuming the synchronisation in here also asks for the first refresh, which fills the empty
    // table.
    AddSynchronizationCommands();
    if (QToolBar* bar = GetReportToolBar())
    {
        bar->AddStandardButtons(false, true, false, true);
        AddSelectionHistoryCommands(true);
        bar->AddButton(ToolBarButton(kAddLabelCommand, NStr("Add Label..."), 615), true);
        bar->AddButton(ToolBarButton(kSettingsCommand, NStr("Settings..."), 613), true);
    }
}

NAnnotationReport::~NAnnotationReport()
{
    // The listeners hold a reference to this report, so they go before anything else of it is torn
    // down.
    m_listeners.clear();
}

// HandleCommand is not virtual: without this override the base DoCommand would call its own
// version and 39137 would not be handled here.
bool NAnnotationReport::DoCommand(QMessage& message)
{
    return HandleCommand(message);
}

bool NAnnotationReport::HandleCommand(QMessage& message)
{
    if (message.number != kAddLabelCommand)
        return NTableReport::HandleCommand(message);
    CommandContext context;
    context.Update(::GetCurrentSheet());
    if (NCmd* command = NCommandManager::Instance().FindCommand(kAddLabelTarget))
        (void)command->Execute(context);
    // Counts as handled even when the command is not found or its result is a failure.
    return true;
}

void NAnnotationReport::Rebuild()
{
    // Dropped before the sheet is tested, so a report without a sheet keeps none and a repeated
    // rebuild does not register twice.
    m_listeners.clear();
    Sheet* sheet = GetSheet();
    if (sheet == nullptr)
        return;
    NDynamicArray<Gel*> gels;
    sheet->GetAllGels(gels);
    std::vector<Annotation*> annotations;
    // With gels A and B holding 2 and 3 annotations, B's take rows 0 to 2 and A's rows 3 and 4.
    for (int i = gels.GetCount() - 1; i >= 0; --i)
    {
        Gel& gel = *gels[i];
        if (SpotsManager* peaks = gel.GetSpotsManager())
            m_listeners.push_back(
                std::make_unique<ReportModificationListener<SpotsManager>>(*peaks, *this));
        AnnotationManager* manager = gel.GetAnnotationManager();
        if (manager == nullptr)
            continue;
        m_listeners.push_back(
            std::make_unique<ReportModificationListener<AnnotationManager>>(*manager, *this));
        const AnnotationContainer& container = manager->GetContainer();
        for (int k = 0; k < container.GetCount(); ++k)
            annotations.push_back(container[k]);
    }
    // The cast relies on the constructor having been given an NAnnotationTable, as
    // CreateAnnotationTable does; another kind of table would make it undefined behaviour.
    static_cast<NAnnotationTable*>(GetTable())->SetAnnotations(annotations);
    UpdateControl();
}

NString NAnnotationReport::GetReportGuid() const
{
    return NString(kGuid);
}

NString NAnnotationReport::GetReportName() const
{
    return NString(kName);
}

void NAnnotationReport::ApplyColumns()
{
    if (GetTable() == nullptr)
        return;
    NColumnArray columns;
    NUserPreferences* preferences = Sheet::GetUserPreferences();
    if (preferences != nullptr && preferences->templates.ApplyReportColumnsTemplate(
                                      kReportType, NStr(kCurrentTemplate), columns))
    {
        SyncCategoryColumns(columns);
        SetColumns(columns);
    }
    else
        SetColumns(GetTable()->GetColumns());
}

int NAnnotationReport::GetReportType() const
{
    return kReportType;
}

NAnnotationReport* OpenAnnotationTable()
{
    return OpenAnnotationTable(::GetCurrentSheet());
}

NAnnotationReport* OpenAnnotationTable(Sheet* sheet)
{
    return static_cast<NAnnotationReport*>(
        OpenReportInSheet(sheet, NAnnotationReport::s_runtimeInfo,
                          [](Sheet* s) -> NBaseReport* { return CreateAnnotationTable(s); }));
}

NAnnotationReport* CreateAnnotationTable(Sheet* sheet)
{
    auto table = std::make_unique<NAnnotationTable>();
    // Adds the category columns, which the table's constructor leaves out, with no rows yet.
    table->SetAnnotations({});
    return new NAnnotationReport(sheet, NStr(NAnnotationReport::kName), std::move(table));
}
