/*
 * Lists the gels of a sheet in a table report and registers listeners for changes to them. Rebuild
 * is the centre: it drops the old listeners, collects the gels, registers new listeners and passes
 * the gels to the NGelTable. The listeners are built with a reference to the report, so
 * DeleteListeners runs both at the start of a rebuild and on destruction. Columns come from the
 * user's current template when there is one, else from the table itself.
 */
#include "reports/NGelReport.h"

#include "command/CommandContext.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "msrun/Gel.h"
#include "prefs/NUserPreferences.h"
#include "reports/ColumnSync.h"
#include "reports/NGelTable.h"
#include "reports/ReportModificationListener.h"
#include "reports/ReportOpening.h"
#include "sheets/Sheet.h"
#include "ui/QMessage.h"
#include "ui/QToolBar.h"
#include "ui/ToolBarButton.h"

const NRuntimeInfo NGelReport::s_runtimeInfo("NGelReport");

int NGelReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NGelReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NGelReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

void RunTableCommand(int number)
{
    // An unknown number does nothing. The command runs on the current sheet, which is not taken
    // from any report.
    NCmd* command = NCommandManager::Instance().FindCommand(number);
    if (command == nullptr)
        return;
    CommandContext context;
    context.Update(GetCurrentSheet());
    (void)command->Execute(context);
}

NGelReport::NGelReport(Sheet* sheet, const NBaseString& title, std::unique_ptr<NGelTable> table)
    : NTableReport(sheet, title, std::move(table))
{
    AddSynchronizationCommands();
    if (QToolBar* bar = GetReportToolBar())
    {
        bar->AddStandardButtons(false, true, false, true);
        AddSelectionHistoryCommands(true);
        bar->AddButton(ToolBarButton(kAddDescriptionCommand, NStr("Add/Edit Description..."), 615),
                       true);
        bar->AddButton(ToolBarButton(kSettingsCommand, NStr("Settings..."), 613), false);
    }
}

NGelReport::~NGelReport()
{
    DeleteListeners();
}

void NGelReport::DeleteListeners()
{
    m_propertyListeners.clear();
    m_gelListeners.clear();
    m_paneListener.reset();
}

bool NGelReport::DoCommand(QMessage& message)
{
    if (message.number == kAddDescriptionCommand)
    {
        // The button's own number is translated into the number under which the command manager
        // knows the command.
        RunTableCommand(kAddDescriptionTarget);
        return true;
    }
    return NTableReport::DoCommand(message);
}

void NGelReport::Rebuild()
{
    // Comes before the sheet check, so a report that has lost its sheet keeps no listeners on the
    // old gels, although its table stays as it was.
    DeleteListeners();
    Sheet* sheet = GetSheet();
    if (sheet == nullptr)
        return;
    NDynamicArray<Gel*> all;
    sheet->GetAllGels(all);
    std::vector<Gel*> gels;
    for (int i = 0; i < all.GetCount(); ++i)
        gels.push_back(all[i]);
    // Two listeners per gel, one on its properties and one on the gel itself. They are created
    // from the last gel to the first, while the table below gets the gels in the sheet's order.
    for (auto it = gels.rbegin(); it != gels.rend(); ++it)
    {
        m_propertyListeners.push_back(std::make_unique<ReportModificationListener<NProperties>>(
            (*it)->GetProperties(), *this));
        m_gelListeners.push_back(
            std::make_unique<ReportModificationListener<_BaseGel>>(**it, *this));
    }
    if (sheet->GetKind() == Sheet::kMatchSetSheet || sheet->GetKind() == Sheet::kImagePoolSheet)
        m_paneListener = std::make_unique<OpenClosePaneListener>(*sheet, *this);
    // The cast fits because the constructor takes an NGelTable.
    static_cast<NGelTable*>(GetTable())->SetGels(gels);
    UpdateControl();
}

NString NGelReport::GetReportGuid() const
{
    return NString(kGuid);
}

NString NGelReport::GetReportName() const
{
    return NString(kName);
}

void NGelReport::ApplyColumns()
{
    if (GetTable() == nullptr)
        return;
    NColumnArray columns;
    NUserPreferences* preferences = Sheet::GetUserPreferences();
    // Without preferences or an applicable template, the assignment replaces whatever columns
    // holds with the table's present columns.
    if (preferences == nullptr || !preferences->templates.ApplyReportColumnsTemplate(
                                      GetReportType(), NStr(kCurrentTemplate), columns))
        columns = GetTable()->GetColumns();
    // Runs for both sources, so the description columns are brought up to date in a stored
    // template too.
    SyncDescriptionColumns(columns);
    SetColumns(columns);
}

int NGelReport::GetReportType() const
{
    return NGelTable::kReportType;
}

int NGelReport::GetListenerCount() const
{
    // Three gels on a match-set sheet give 3 + 3 + 1 = 7; on a sheet kind without a pane listener
    // they give 6.
    return int(m_propertyListeners.size() + m_gelListeners.size()) +
           (m_paneListener != nullptr ? 1 : 0);
}

NGelReport* CreateMSRunTable(Sheet* sheet)
{
    return new NGelReport(sheet, NStr(NGelReport::kName), std::make_unique<NGelTable>());
}

NGelReport* OpenMSRunTable()
{
    // The creating function is a template argument, so its signature must stay as the template
    // expects.
    return OpenOrActivateReport<NGelReport, &CreateMSRunTable>();
}
