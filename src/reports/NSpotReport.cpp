/*
 * Connects the peak table model to its report window, once for all peaks and once for grouped
 * isotopes. Rebuild renews the listeners on the sheet's annotation managers and match set, has the
 * NSpotTable refill itself and then refreshes the control. The two derived reports differ in their
 * identity, an extra button or an initial sort, and in the IsIsotopeTable answer that Rebuild
 * passes to the model. The Open functions at the end hand the matching Create function to the
 * shared open-or-activate template.
 */
#include "reports/NSpotReport.h"

#include "msrun/Gel.h"
#include "reports/DrawSpotPane.h"
#include "reports/NSpotTable.h"
#include "reports/ReportGroupModificationListener.h"
#include "reports/ReportModificationListener.h"
#include "reports/ReportOpening.h"
#include "sheets/Sheet.h"
#include "ui/QMessage.h"
#include "ui/QToolBar.h"
#include "ui/ToolBarButton.h"

const NRuntimeInfo NBaseSpotReport::s_runtimeInfo("NBaseSpotReport");
const NRuntimeInfo NSpotReport::s_runtimeInfo("NSpotReport");
const NRuntimeInfo NIsotopeReport::s_runtimeInfo("NIsotopeReport");

// RuntimeClass and s_runtimeInfo are declared anew in each of the three classes, so these
// overrides have to be repeated in each although their bodies read the same.
int NBaseSpotReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NBaseSpotReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NBaseSpotReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

int NSpotReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NSpotReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NSpotReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

int NIsotopeReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NIsotopeReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NIsotopeReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// The table is not filled here: during this constructor a virtual call reaches the base
// IsIsotopeTable, which answers false even when an Isotope Table is being made.
NBaseSpotReport::NBaseSpotReport(Sheet* sheet, const NBaseString& title,
                                 std::unique_ptr<NSpotTable> table)
    : NTableReport(sheet, title, std::move(table))
{
    AddSynchronizationCommands();
    // The buttons are added only when the report has a tool bar; the synchronisation commands
    // above do not depend on it.
    if (QToolBar* bar = GetReportToolBar())
    {
        bar->AddStandardButtons(false, true, false, true);
        AddSelectionHistoryCommands(true);
        bar->AddButton(ToolBarButton(kSelectByValueCommand, NStr("Select by Value..."), 617), true);
        bar->AddButton(ToolBarButton(kCreatePeakSetCommand, NStr("Create Peak Set..."), 616),
                       false);
        bar->AddButton(ToolBarButton(kSettingsCommand, NStr("Settings..."), 613), true);
    }
}

NBaseSpotReport::~NBaseSpotReport()
{
    DeleteListeners();
}

void NBaseSpotReport::DeleteListeners()
{
    m_listeners.clear();
    m_groupListener.reset();
}

NSpotTable& NBaseSpotReport::GetSpotTable() const
{
    // The unchecked cast holds because the constructor accepts nothing but an NSpotTable; a
    // different model set later would break it.
    return *static_cast<NSpotTable*>(GetTable());
}

void NBaseSpotReport::Rebuild()
{
    // The old listeners go before the sheet is tested, so a report that has lost its sheet keeps
    // none, and repeated rebuilds do not pile up listeners.
    DeleteListeners();
    Sheet* sheet = GetSheet();
    if (sheet == nullptr)
        return;
    NDynamicArray<Gel*> gels;
    sheet->GetAllGels(gels);
    for (int i = gels.GetCount() - 1; i >= 0; --i)
        if (AnnotationManager* annotations = gels[i]->GetAnnotationManager())
            m_listeners.push_back(std::make_unique<ReportModificationListener<AnnotationManager>>(
                *annotations, *this));
    // Without a match set the group listener stays null, which HasGroupListener reports.
    if (sheet->GetMatchSet() != nullptr)
        m_groupListener = std::make_unique<ReportGroupModificationListener>(*this, *sheet, true);
    // The model is filled before the control is updated, as the control takes its columns and rows
    // from it.
    GetSpotTable().Fill(IsIsotopeTable());
    UpdateControl();
}

NString NBaseSpotReport::GetReportGuid() const
{
    return NString(kGuid);
}

NString NBaseSpotReport::GetReportName() const
{
    return NString(kName);
}

NView* NBaseSpotReport::CreateCellView(int column)
{
    const NColumnArray& columns = GetTable()->GetColumns();
    // The range test comes first because the column indexes the array. The pane is created without
    // a peak; NSpotTable::PositionViewCell gives it one.
    if (column < 0 || column >= int(columns.size()) ||
        columns[std::size_t(column)].propertyId != NSpotTable::kImageProperty)
        return nullptr;
    return new DrawSpotPane();
}

NSpotReport::NSpotReport(Sheet* sheet, const NBaseString& title, std::unique_ptr<NSpotTable> table)
    : NBaseSpotReport(sheet, title, std::move(table))
{
    // Runs after the base constructor, so this button follows the common ones.
    if (QToolBar* bar = GetReportToolBar())
        bar->AddButton(ToolBarButton(kIsotopeTableCommand, NStr("Isotope Table"), 688), true);
}

bool NSpotReport::DoCommand(QMessage& message)
{
    // The button's own number is translated here into the table command 40883; true marks the
    // message as handled, and other messages go to the base.
    if (message.number == kIsotopeTableCommand)
    {
        RunTableCommand(kIsotopeTableTarget);
        return true;
    }
    return NBaseSpotReport::DoCommand(message);
}

NString NSpotReport::GetReportGuid() const
{
    return NString(kGuid);
}

NString NSpotReport::GetReportName() const
{
    // kName is the inherited "Peak Table", whereas kGuid above is this class's own and hides the
    // base one.
    return NString(kName);
}

int NSpotReport::GetReportType() const
{
    return NSpotTable::kReportType;
}

NIsotopeReport::NIsotopeReport(Sheet* sheet, const NBaseString& title,
                               std::unique_ptr<NSpotTable> table)
    : NBaseSpotReport(sheet, title, std::move(table))
{
    // The fixed columns before the first fill, so that the control has the sort column.
    if (GetTable()->GetColumns().empty())
        GetTable()->SetColumns(NSpotTable::GetDefaultColumns().GetColumns());
    UpdateControl();
    // Empty caption, name and identifier: the catalogue's "Parent ID".
    SortByColumn(NColumn(89, true), true);
}

NString NIsotopeReport::GetReportGuid() const
{
    return NString(kGuid);
}

NString NIsotopeReport::GetReportName() const
{
    return NString(kName);
}

int NIsotopeReport::GetReportType() const
{
    return NSpotTable::kIsotopeReportType;
}

NSpotReport* CreatePeakTable(Sheet* sheet)
{
    if (sheet == nullptr)
        return nullptr;
    return new NSpotReport(sheet, NStr(NBaseSpotReport::kName),
                           std::make_unique<NSpotTable>(false));
}

NSpotReport* OpenPeakTable()
{
    return OpenOrActivateReport<NSpotReport, &CreatePeakTable>();
}

NIsotopeReport* CreateIsotopeTable(Sheet* sheet)
{
    // NSpotTable ignores this false; the restriction to isotopes comes from IsIsotopeTable at each
    // Rebuild.
    return new NIsotopeReport(sheet, NStr(NIsotopeReport::kName),
                              std::make_unique<NSpotTable>(false));
}

NIsotopeReport* OpenIsotopeTable()
{
    return OpenOrActivateReport<NIsotopeReport, &CreateIsotopeTable>();
}
