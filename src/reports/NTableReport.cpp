/*
 * Shows a table model in a report window, keeps its selection and focus in step with the sheet,
 * and puts its rows out as text, workbook, XML, print or clipboard. Changes in the grid reach the
 * report through static callbacks and go on to the sheet; objects coming from the sheet are turned
 * into record numbers by MatchObjects and then selected or focused. A refresh has two halves:
 * RequestRefresh remembers the focused record and empties the grid, and Rebuild binds the model
 * again. The report owns the model while the grid only points to it, so the grid must go first.
 * The output methods first settle the rows, then take the columns in screen order, and hand both
 * to common writers.
 */
#include "reports/NTableReport.h"

#include "base/MessageBox.h"
#include "base/NBigString.h"
#include "base/NFile.h"
#include "base/NFilePath.h"
#include "base/NFolder.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "base/NPopUpDialogManager.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "base/NExceptionManager.h"
#include "base/SystemHelpers.h"
#include "base/QBusyState.h"
#include "base/QuestionKey.h"
#include "command/CommandContext.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "display/DocumentKinds.h"
#include "display/GelPaneHost.h"
#include "reports/CumulativeHistogramReport.h"
#include "msrun/GelObjects.h"
#include "msrun/GlobalID.h"
#include "prefs/ApplicationPreferences.h"
#include "reports/ExcelExporter.h"
#include "reports/ReportSettings.h"
#include "prefs/NUserPreferences.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "tables/NDescription.h"
#include "tables/TableExport.h"
#include "ui/NDlgChangeSelectionByValue.h"
#include "ui/NTable.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/PrintWithXSL.h"
#include "ui/QOutputServices.h"
#include "ui/QMessage.h"
#include "ui/QResource.h"
#include "ui/QTableRowModel.h"
#include "ui/QSaveFileDialog.h"
#include "ui/QWindowContainer.h"
#include "ui/ShowProgress.h"
#include "ui/WindowCommand.h"

#include <cfloat>
#include <cmath>
#include <utility>

namespace
{
const QPoint kMinimumSize(25, 50);
const QPoint kDefaultSize(450, 250);

std::vector<int> ToVector(const NDynamicArray<int>& items)
{
    return std::vector<int>(items.begin(), items.end());
}

/// The file information's entries go into a description.
class DescriptionEntries : public DescriptionTexts
{
public:
    explicit DescriptionEntries(NDescription& description) : m_description(description) {}
    void SetText(const NTagName& group, const NTagName& key, const NBaseString& text) override
    {
        m_description.SetText(group, key, text);
    }

private:
    NDescription& m_description;
};

/// The file chosen by the last save of any table report in this run.
NFilePath& KeptSavePath()
{
    // Handed out by reference: WriteTable offers this path in its dialog and writes the chosen one
    // back into it, so the next report starts from there.
    static NFilePath path;
    return path;
}

void ToArray(const std::vector<int>& records, NDynamicArray<int>& out)
{
    (void)out.SetCount(int(records.size()), false);
    for (int i = 0; i < int(records.size()); ++i)
        out[i] = records[std::size_t(i)];
}

/// True when folder holds a print template (a file whose name ends with "xsl").
bool HoldsTemplates(const NFilePath& folder)
{
    NFolder templates;
    // The cast assigns through the path base class, since the argument can be a plain path while
    // listing needs a folder.
    static_cast<NFilePath&>(templates) = folder;
    NStringArray names;
    return templates.Exists() && templates.List(NStr("xsl"), nullptr, &names) &&
           names.GetCount() > 0;
}

/// The user's report templates, "Template/Report" in the data folder. Until it holds one, the
/// templates installed with the program are copied into it, so that printing works at once and
/// the user has copies to change.
NFilePath PrepareReportTemplates(const ApplicationPreferences& application)
{
    NFolder data;
    application.GetDataFolder(data);
    NFolder templates(NFolder(data, NStr("Template")), NStr("Report"));
    // One template is enough to stop the copying, so templates the user has changed are not
    // overwritten, and one the user deleted does not come back while another is left.
    if (HoldsTemplates(templates))
        return templates;
    NFilePath installed;
    application.GetTemplateFolder(NTableReport::kXmlFileType, installed);
    NFolder shipped;
    static_cast<NFilePath&>(shipped) = installed;
    NStringArray names;
    if (!shipped.Exists() || !shipped.List(NStr("xsl"), nullptr, &names))
        return templates;
    const NExceptionManager quiet(false);
    // The folder is created only when there is something to put into it.
    if (names.GetCount() == 0 || !templates.Create())
        return templates;
    for (int i = 0; i < names.GetCount(); ++i)
    {
        NFilePath copy;
        // A file that cannot be copied leaves the folder as it was: the print reports it.
        (void)CopyFileIntoFolder(NFilePath(installed, *names[i]), templates, copy);
    }
    return templates;
}
} // namespace

// Identifies table reports among a sheet's windows: RedrawTableReportsCB casts each window with it
// and gets null for the other kinds.
const NRuntimeInfo NTableReport::s_runtimeInfo("NTableReport");

int NTableReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NTableReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NTableReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NTableReport::TableCtrl::TableCtrl(NTableReport& report, int placeholder)
    : NTableControl(&report, placeholder), m_report(report)
{
    // The callbacks are static and receive the base control. They cast it back to TableCtrl, which
    // holds because they are registered here, on the object itself.
    SetFocusCallback(&OnFocus);
    SetSelectionCallback(&OnSelection);
    SetColumnCallback(&OnHeader);
    SetControlSwitch(true);
}

// NTableControl puts the returned view into a shared_ptr that will delete it, so each call must
// give a view that nothing else owns.
NView* NTableReport::TableCtrl::CreateCellView(int column)
{
    return m_report.CreateCellView(column);
}

void NTableReport::TableCtrl::OnFocus(QTableControl* table, int record)
{
    auto* control = static_cast<TableCtrl*>(table);
    // Only a record that is also selected is shown in the sheet; focus passing over an unselected
    // one leaves the sheet as it is. The linked histogram gets an empty item list in either case.
    if (record >= 0 && control->IsRecordSelected(record))
        control->m_report.ShowRecordInSheet(record);
    if (CumulativeHistogramReport* histogram = control->m_report.GetLinkedHistogram())
        histogram->FocusItems(NDynamicArray<int>());
}

void NTableReport::TableCtrl::OnSelection(QTableControl* table)
{
    NTableReport& report = static_cast<TableCtrl*>(table)->m_report;
    report.SynchronizeSheetSelection();
    if (CumulativeHistogramReport* histogram = report.GetLinkedHistogram())
        histogram->SelectItems(NDynamicArray<int>());
}

// The layout is stored as soon as the header changes. NTableControl::ApplyColumns removes this
// callback while it works, so applying a stored layout does not store it again.
void NTableReport::TableCtrl::OnHeader(QTableControl* table, QTableColumn* column)
{
    static_cast<TableCtrl*>(table)->m_report.StoreColumnsTemplate(column);
}

NTableReport::NTableReport(Sheet* sheet, const NBaseString& title, std::unique_ptr<NTable> table)
    : NBaseReport(sheet, QWindowResource(kResourceId), title), m_table(std::move(table))
{
    // The grid must exist before LayOut, which sizes it, and before UpdateControl, which fills it.
    // Virtual methods reached from here run in this class's version, as a derived report is not
    // constructed yet.
    m_control = new TableCtrl(*this, kTablePlaceholderId);
    LayOut();
    UpdateControl();
    SetMinSize(kMinimumSize);
    RestorePlacement(kDefaultSize);
}

NTableReport::~NTableReport()
{
    // The member is cleared before the histogram is unlinked and closed, so a call that comes back
    // to this report meanwhile finds no histogram.
    if (CumulativeHistogramReport* histogram = std::exchange(m_histogram, nullptr))
    {
        histogram->Unlink(*this);
        (void)histogram->Close(false);
    }
    const QBusyState busy;
    // The grid goes before the table, because it keeps a plain pointer to the model it does not
    // own.
    delete m_control;
    m_control = nullptr;
    m_table.reset();
}

void NTableReport::LayOut()
{
    NString message;
    GetMessageText(message);
    if (message.GetLength() == 0)
    {
        if (QControl* line = FindControl(kMessageLineId))
            line->SetState(1);
        // Without a message the table takes over the space of its line. Only the top edge moves: a
        // tool bar 24 high gives top 24, no tool bar gives 0, and the bottom stays.
        QRect rect = m_control->GetRect();
        rect.top = GetToolBar() != nullptr ? GetToolBar()->GetHeight() : 0;
        m_control->SetRect(rect);
    }
    m_control->SetAnchors({true, true, true, true});
}

int NTableReport::GetDockingKind() const
{
    return kDockingKind;
}

bool NTableReport::DoCommand(QMessage& message)
{
    return HandleCommand(message);
}

// True means that the command was dealt with here, not that it succeeded: a cancelled dialog or a
// command missing from the manager also answers true. Unknown numbers go to the base class.
bool NTableReport::HandleCommand(QMessage& message)
{
    switch (message.number)
    {
    case kSettingsCommand:
        (void)RunColumnsSettings(*this, true);
        return true;
    case kSelectByValueCommand:
        (void)NDlgChangeSelectionByValue::SelectByValue(*this);
        return true;
    case kCreatePeakSetCommand:
    {
        // The command works on the current sheet, which need not be the one this report was opened
        // for.
        CommandContext context;
        context.Update(::GetCurrentSheet());
        if (NCmd* command = NCommandManager::Instance().FindCommand(kCreatePeakSetTarget))
            (void)command->Execute(context);
        return true;
    }
    default:
        return NBaseReport::HandleCommand(message);
    }
}

// A linked histogram is given the same items as the table, unlike a selection made in the grid
// itself, which sends it an empty list.
void NTableReport::SelectItems(const NDynamicArray<int>& items)
{
    m_control->SelectRecords(ToVector(items), false);
    if (m_histogram != nullptr)
        m_histogram->SelectItems(items);
}

void NTableReport::MatchObjects(GelObjects& objects, NDynamicArray<int>& out)
{
    // The sheet's objects are hashed per MS-Run; one pass over the records' objects.
    GelObjects all;
    GetReportObjects(false, all);
    NDynamicArray<int> common;
    all.CollectCommonIndices(objects, common);
    const int count = GetItemCount();
    // A record can turn up more than once among the common indices, so each is marked when first
    // taken: 4, 2, 4, 9 with five records gives 4, 2. The order of first appearance is kept.
    std::vector<bool> taken(std::size_t(count > 0 ? count : 0), false);
    (void)out.SetCount(0);
    (void)out.SetCapacity(common.GetCount(), false);
    for (const int record : common)
        if (record >= 0 && record < count && !taken[std::size_t(record)])
        {
            taken[std::size_t(record)] = true;
            (void)out.Add(record);
        }
}

bool NTableReport::FollowSheetSelection(GelObjects& objects)
{
    // With a refresh queued the grid has been emptied and there is nothing to select; the call
    // still counts as handled.
    if (IsRefreshQueued())
        return true;
    const QBusyState busy;
    NDynamicArray<int> records;
    MatchObjects(objects, records);
    SelectItems(records);
    return true;
}

void NTableReport::FocusItems(const NDynamicArray<int>& items)
{
    // One record at most can have the focus, so the first item gets it. An empty list leaves the
    // table's focus alone but is still passed on to the histogram.
    if (items.GetCount() > 0)
        m_control->FocusRecord(items[0]);
    if (m_histogram != nullptr)
        m_histogram->FocusItems(items);
}

bool NTableReport::FollowCurrentObjects(GelObjects& objects)
{
    if (IsRefreshQueued())
        return true;
    const QBusyState busy;
    NDynamicArray<int> records;
    MatchObjects(objects, records);
    FocusItems(records);
    // Objects without a row in this table clear the mark, and the focus stays on the record that
    // had it.
    SetShowsCurrentObjects(records.GetCount() > 0);
    if (records.GetCount() > 0)
        ShowSelection(true);
    Redraw();
    return true;
}

bool NTableReport::IsEmpty()
{
    return m_table == nullptr || m_table->GetRowCount() <= 0;
}

int NTableReport::GetItemCount()
{
    return m_table != nullptr ? m_table->GetRowCount() : 0;
}

// A second request before the rebuild returns at once, so the record remembered by the first is
// not overwritten.
void NTableReport::RequestRefresh()
{
    if (IsRefreshQueued())
        return;
    {
        const QBusyState busy;
        QTableRowModel& rows = m_control->GetRows();
        // An emptied control (a request in the background) keeps the record already taken.
        if (rows.GetRecordCount() > 0)
        {
            // Remembered as a record number and not as a position, because positions shift with
            // sorting and grouping. A focused group row has no record and counts as none.
            const int position = rows.GetFocusedPosition();
            m_focusedRecord =
                position < 0 || rows.IsGroupRow(position) ? -1 : rows.GetRecordAt(position);
        }
        // The grid asks the model for each cell it draws, so it is emptied before the rebuild is
        // queued and asks for nothing until it is bound again.
        m_control->ResetContent();
    }
    NBaseReport::RequestRefresh();
}

// Answers true without a focused record as well; out is then left as it came.
bool NTableReport::GetCurrentObjects(GelObjects& out)
{
    const int record = m_control->GetFocusedRecord();
    if (record >= 0 && m_table != nullptr)
        m_table->GetObjects({record}, out);
    return true;
}

// Second half of a refresh: binds the model again, then brings back the record kept by
// RequestRefresh and the stored column layout.
void NTableReport::Rebuild()
{
    UpdateControl();
}

void NTableReport::ShowUpdating()
{
    Redraw();
    PaintNow();
}

void NTableReport::GoToSelection(bool previous)
{
    m_control->MoveFocus(previous);
}

void NTableReport::GetObjectsOfItems(const NDynamicArray<int>& items, GelObjects& out)
{
    if (m_table != nullptr)
        m_table->GetObjects(ToVector(items), out);
}

// Selected records come in the order of selection. Otherwise the numbers run from 0 upwards in
// model order, whatever the sorting on screen.
void NTableReport::GetItems(bool selectedOnly, NDynamicArray<int>& out)
{
    std::vector<int> records;
    if (selectedOnly)
        m_control->GetSelectedRecords(records, false);
    else
    {
        records.resize(std::size_t(GetItemCount()));
        for (int i = 0; i < int(records.size()); ++i)
            records[std::size_t(i)] = i;
    }
    ToArray(records, out);
}

void NTableReport::ShowSelection(bool) {}

NString NTableReport::GetReportGuid() const
{
    return NString(kReportGuid);
}

NString NTableReport::GetReportName() const
{
    return NString("Table");
}

void NTableReport::ApplyColumns()
{
    if (m_table == nullptr)
        return;
    NColumnArray columns;
    const int type = GetReportType();
    NUserPreferences* preferences = Sheet::GetUserPreferences();
    // A negative type, missing preferences or a template that cannot be applied all lead to the
    // model's own columns, with their own order and visibility.
    if (type >= 0 && preferences != nullptr &&
        preferences->templates.ApplyReportColumnsTemplate(type, NStr(kCurrentTemplate), columns))
    {
        // The stored template holds folded columns.
        ExpandColumns(columns);
        SetColumns(columns);
    }
    else
        SetColumns(m_table->GetColumns());
}

// A negative type switches off both the loading and the storing of a column layout.
int NTableReport::GetReportType() const
{
    return -1;
}

// Folding happens just before a layout is stored and ExpandColumns just after it is loaded, so the
// two must undo each other; here neither changes anything.
void NTableReport::FoldColumns(NColumnArray&) {}

void NTableReport::ExpandColumns(NColumnArray&) {}

NView* NTableReport::CreateCellView(int)
{
    return nullptr;
}

void NTableReport::UpdateControl()
{
    if (m_table == nullptr)
        return;
    // Binding comes first, since focusing a record needs the rows and placing the columns needs
    // the grid columns it makes.
    m_control->SetTable(*m_table);
    // A kept record is focused only if it still exists: 12 is taken up when there are 20 records,
    // but not when there are 10. In that case the number stays for a later binding.
    if (m_focusedRecord >= 0 && m_focusedRecord < m_control->GetRows().GetRecordCount())
    {
        m_control->FocusRecord(m_focusedRecord);
        m_focusedRecord = -1;
    }
    ApplyColumns();
}

void NTableReport::SetColumns(const NColumnArray& columns)
{
    m_control->ApplyColumns(columns);
}

void NTableReport::SortByColumn(const NColumn& column, bool ascending)
{
    // A column that the grid does not have leaves the present sorting unchanged.
    if (NTableControl::Column* found = m_control->FindColumn(column))
    {
        m_control->SetSortColumn(*found->peer, ascending);
        Repopulate();
    }
}

void NTableReport::Repopulate()
{
    m_control->Populate();
}

void NTableReport::GetColumns(NColumnArray& out)
{
    m_control->GetColumns(out, true);
}

// Returns a reference to a member that the next call fills anew, so a caller that keeps or changes
// the list has to copy it.
const NColumnArray& NTableReport::GetAllColumns()
{
    m_control->GetColumns(m_currentColumns, false);
    return m_currentColumns;
}

int NTableReport::FindColumn(const NBaseString& caption) const
{
    return m_table != nullptr ? m_table->FindColumn(caption) : -1;
}

void NTableReport::UpdateColumnCaption(const NColumn& column)
{
    m_control->UpdateColumnCaption(column);
}

void NTableReport::GetColumnRange(const NBaseString& caption, double& minimum,
                                  double& maximum) const
{
    // The limits start the wrong way round so that the first defined number replaces both: 3, 8, 5
    // end as 3 to 8.
    minimum = DBL_MAX;
    maximum = -DBL_MAX;
    const int column = FindColumn(caption);
    // An unknown caption leaves the minimum above the maximum, which tells it apart from a column
    // without numbers.
    if (column < 0)
        return;
    for (int record = m_table->GetRowCount() - 1; record >= 0; --record)
    {
        NTable::ItemValue value;
        m_table->GetItemValue(record, column, value);
        if (!value.IsNumeric() || value.IsUndefined())
            continue;
        minimum = std::min(minimum, value.GetValue());
        maximum = std::max(maximum, value.GetValue());
    }
    // Reached with an untouched limit when no cell held a defined number. The range is then turned
    // into the widest one, from -DBL_MAX to DBL_MAX.
    if (std::fabs(maximum) == DBL_MAX)
        maximum = DBL_MAX;
    if (std::fabs(minimum) == DBL_MAX)
        minimum = -DBL_MAX;
}

void NTableReport::SelectRowsByValue(const NBaseString& caption, double low, double high,
                                     bool useLow, bool useHigh)
{
    const int column = FindColumn(caption);
    if (column < 0)
        return;
    const int count = m_table->GetRowCount();
    std::vector<int> records;
    // Without any bound every row is taken, including those whose cell is undefined, which a bound
    // would leave out.
    if (!useLow && !useHigh)
    {
        records.resize(std::size_t(count));
        for (int i = 0; i < count; ++i)
            records[std::size_t(i)] = i;
    }
    else
    {
        // Outward by the bounds' magnitude, as the dialog shows them.
        const double lower = WidenLower(low);
        const double upper = WidenUpper(high);
        // An upper bound below the lower one selects the outside of the gap: with low 10 and high
        // 2, the values 12 and 1 are taken and 6 is not. This needs both bounds in use.
        const bool wraps = useLow && useHigh && upper < lower;
        for (int record = 0; record < count; ++record)
        {
            NTable::ItemValue value;
            m_table->GetItemValue(record, column, value);
            // An undefined cell has no value to compare.
            if (!value.IsNumeric() || value.IsUndefined())
                continue;
            const double v = value.GetValue();
            const bool inside = wraps ? v >= lower || v <= upper
                                      : (!useLow || v >= lower) && (!useHigh || v <= upper);
            if (inside)
                records.push_back(record);
        }
    }
    m_control->SelectRecords(records, false);
    // The sheet follows explicitly here, after the whole set of records has been selected in the
    // grid.
    SynchronizeSheetSelection();
    if (IsSynchronizationSuspended())
        ShowSelection(true);
}

bool NTableReport::ChooseRows(const NBaseString& title, std::vector<int>& records)
{
    GetRowsForAction(records, true, true);
    // The question is asked only if the answer matters: when the selection already covers every
    // row, the records are used as they are.
    if (int(records.size()) == GetItemCount())
        return true;
    if (!m_control->HasSelection())
    {
        m_control->GetAllRecords(records);
        return true;
    }
    // A yes means the selected rows, which records already holds, so nothing more is to be done.
    if (AskQuestion(this, QuestionKey::NoKey, title, NStr("Which rows do you want to use?"),
                    NStr(""), NStr(""), true, NStr("Selected rows"), NStr("All rows"), false, true))
        return true;
    // A no stands for "All rows" or for a cancelled question, and only the dialog manager can tell
    // the two apart. False from this method means cancelled, and the caller must stop.
    if (NPopUpDialogManager::Get().IsQuestionCancelled())
        return false;
    m_control->GetAllRecords(records);
    return true;
}

void NTableReport::GetRowsForAction(std::vector<int>& records, bool allWhenNone, bool inRowOrder)
{
    records.clear();
    m_control->GetSelectedRecords(records, inRowOrder);
    // The list can still be empty afterwards, if the table has no rows or the caller did not ask
    // for all of them.
    if (records.empty() && allWhenNone)
        m_control->GetAllRecords(records);
}

// Enough when only cell values have changed, since the grid fetches what it draws from the model.
// A changed number of rows needs a new binding.
void NTableReport::Redraw()
{
    if (QTableControlPeer* peer = m_control->GetTablePeer())
        peer->Redraw();
}

void NTableReport::ShowRecordInSheet(int record)
{
    // Works on the current sheet and not on the report's own; without one nothing happens.
    Sheet* sheet = ::GetCurrentSheet();
    if (sheet == nullptr || m_table == nullptr || record < 0 || record >= GetItemCount())
        return;
    GelObjects objects;
    m_table->GetObjects({record}, objects);
    sheet->UpdateCurrentObjects(objects);
    objects.ShowInSheet(*sheet);
}

void NTableReport::StoreColumnsTemplate(QTableColumn*)
{
    const int type = GetReportType();
    NUserPreferences* preferences = Sheet::GetUserPreferences();
    if (type < 0 || preferences == nullptr)
        return;
    // A copy, because folding changes the list and must not reach the member behind GetAllColumns.
    // The whole layout is stored, whichever column the change came from.
    NColumnArray columns = GetAllColumns();
    FoldColumns(columns);
    preferences->templates.StoreReportColumnsTemplate(type, NStr(kCurrentTemplate), columns);
}

void NTableReport::RedrawTableReportsCB(void* container)
{
    if (container == nullptr)
        return;
    // The pointer arrives untyped, so whoever schedules this callback must pass a QWindowContainer
    // and nothing else.
    for (QBaseWindow* window : static_cast<QWindowContainer*>(container)->GetWindows())
        if (auto* report = static_cast<NTableReport*>(window->RuntimeCast(s_runtimeInfo)))
            report->Redraw();
}

void NTableReport::RedrawTablesOfPaneSheet(GelPane& pane)
{
    // The callback receives the bare address of the sheet's windows, so these must still exist
    // when it runs. A pane without a sheet schedules nothing.
    if (Sheet* sheet = GelPaneHost::Get().GetSheetState(pane).sheet)
        QDelayedCallbackManager::Get().Schedule(0.0, &RedrawTableReportsCB, &sheet->GetWindows());
}

void NTableReport::GetColumns(std::vector<QTableReportValues::Column>& out) const
{
    out.clear();
    if (m_table == nullptr)
        return;
    NColumnArray shown;
    m_control->GetColumns(shown, true);
    // Only the columns shown are listed, each under its caption, which is also how SelectByValue
    // is told the column.
    for (const NColumn& column : shown)
        out.push_back({column.caption, column.kind});
}

void NTableReport::SelectByValue(const NBaseString& column, double lower, double upper,
                                 bool useLower, bool useUpper)
{
    SelectRowsByValue(column, lower, upper, useLower, useUpper);
}

// Keeps the selection for the length of a scope: saved here, put back by the destructor. It holds
// record numbers, so the table must not be refilled in between, and the report must outlive this
// object.
NSelectionTableReport::NSelectionTableReport(NTableReport& report) : m_report(report)
{
    report.GetTableCtrl().GetSelectedRecords(m_records, false);
}

NSelectionTableReport::~NSelectionTableReport()
{
    const QBusyState busy;
    m_report.GetTableCtrl().SelectRecords(m_records, false);
    m_records.clear();
}

bool NTableReport::Save(bool)
{
    return SaveTable();
}

bool NTableReport::Copy()
{
    return CopyToClipboard();
}

bool NTableReport::SaveTable()
{
    int type = -1;
    return WriteTable(NStr("Save Table"), KeptSavePath(), type);
}

bool NTableReport::WriteTable(const NBaseString& title, NFilePath& path, int& type)
{
    if (m_table == nullptr)
        return false;
    NDynamicArray<NFileType::Type> types;
    (void)types.Add(kTextFileType);
    (void)types.Add(kWorkbookFileType);
    (void)types.Add(kXmlFileType);
    QSaveFileDialog dialog(title, path, this, types, true);
    std::vector<int> records;
    // The rows are settled before the file is asked for. Cancelling either leaves path and type as
    // the caller passed them.
    if (!ChooseRows(title, records))
        return false;
    if (!dialog.Run())
        return false;
    type = dialog.GetChosenType();
    // Passed back as soon as the dialog is confirmed, so the choice is remembered even if the
    // writing fails afterwards.
    path = dialog.GetPath();
    const QBusyState busy;
    ShowProgress progress(title, NStr("Saving Table. Please wait..."), 2, false, 0.1, true,
                          false, -1, ShowProgress::kStatusBar);
    // The workbook exporter writes the file itself. The other two formats are first built
    // completely in memory, so a failure while building them leaves the file untouched.
    if (type == kWorkbookFileType)
        return ExcelExporter().Export(*this, records, path);
    NBigString text;
    if (type == kXmlFileType)
    {
        // Every XML export gets a new identifier, which goes into the file information.
        GlobalID exportId;
        exportId.Generate();
        if (!WriteXmlToString(text, records, exportId.GetText()))
            return false;
    }
    else
    {
        // Room for a typical record; the text doubles its buffer when it needs more.
        (void)text.Reserve(250 * int(records.size()) + 1, false);
        if (!TableToText(text, records))
            return false;
    }
    progress.Step();
    return NFile::WriteAll(path, text, title, NString::Empty());
}

// The indexes follow the screen, so output keeps the user's arrangement. Columns 0, 1, 2 dragged
// to 2, 0, 1 with 0 hidden give 2, 1 for the visible ones and 2, 0, 1 for all.
std::vector<int> NTableReport::GetColumnIndexes(bool visibleOnly)
{
    NColumnArray columns;
    std::vector<int> indexes;
    m_control->GetColumns(columns, visibleOnly, &indexes);
    return indexes;
}

bool NTableReport::TableToText(NBigString& out, const std::vector<int>& records)
{
    if (m_table == nullptr)
        return false;
    return ::TableToText(*m_table, GetColumnIndexes(true), records, out);
}

bool NTableReport::WriteXmlToString(NBigString& out, const std::vector<int>& records,
                                    const NBaseString& exportId)
{
    if (m_table == nullptr)
        return false;
    const QBusyState busy;
    (void)GetAllColumns();
    NDescription description;
    BuildDescription(description, &exportId);
    // XML takes the hidden columns too, while text takes the visible ones only. The GetAllColumns
    // call above has no use for its result: it brings the visible flags in the model up to date
    // before they are written.
    return ::WriteXmlToString(*m_table, GetColumnIndexes(false), records, description,
                              GetReportName(), out);
}

void NTableReport::BuildDescription(NDescription& description, const NBaseString* exportId)
{
    // The table must exist here; the caller checks for it. A null exportId leaves that entry out.
    m_table->AddDescription(description);
    DescribeReport(description);
    DescriptionEntries entries(description);
    WriteFileInfo(entries, int(DocumentKind::Report));
    if (exportId != nullptr)
        description.SetText(NTagName(NStr("Fileinfo")), NTagName(NStr("Export Id")), *exportId);
}

void NTableReport::DescribeReport(NDescription& description)
{
    const NTagName group(NStr("Properties"));
    NString text;
    GetTitle(text);
    description.SetText(group, NTagName(NStr("Title")), text);
    GetMessageText(text);
    description.SetText(group, NTagName(NStr("Message")), text);
    description.SetText(group, NTagName(NStr("Report Id")), GetReportGuid());
}

bool NTableReport::Print()
{
    if (m_table == nullptr)
        return false;
    std::vector<int> records;
    // Printing asks no question, unlike saving: the selected rows are printed, or all of them when
    // none is selected.
    GetRowsForAction(records, true, true);
    NDescription description;
    m_table->AddDescription(description);
    DescribeReport(description);
    NOutputXML writer(NTagName(NStr("Report")));
    if (!BuildPrintTable(*m_table, GetColumnIndexes(true), records, description, writer))
        return false;
    // Stays empty without user preferences, and the print is then tried with an empty path.
    NFilePath templates;
    if (NUserPreferences* preferences = Sheet::GetUserPreferences())
        templates = PrepareReportTemplates(preferences->GetApplicationPreferences());
    // A failed print is reported to the user here and the method still answers true. False is left
    // for a missing table or a print table that could not be built.
    if (!PrintXMLWithXSL(templates, writer))
    {
        NString title;
        GetTitle(title);
        ShowMessage(this, NMessageKind::Error, title, NStr("Print failed"),
                    NStr("An error has occured during printing operation."), -1);
    }
    return true;
}

bool NTableReport::CopyToClipboard()
{
    if (m_table == nullptr)
        return true;
    std::vector<int> records;
    GetRowsForAction(records, true, true);
    const QBusyState busy;
    NBigString text;
    (void)text.Reserve(1024, false);
    // The clipboard is touched only once the text is complete, and the command is recorded only
    // when both steps succeed. A failure shows a message, and the answer is true all the same.
    if (TableToText(text, records) && PutTextOnClipboard(text))
        WindowCommand::Record(*this, kCopyCommand, NStr("Copy to clipboard"));
    else
        ShowMessage(this, NMessageKind::Error, NStr("Copy selection"),
                    NStr("Error while copying data to clipboard."), NStr(""), -1);
    return true;
}

void NTableReport::OnControlNotify(QControl*, int code)
{
    // Only code 0 is acted on. It is turned into the copy command and sent through DoCommand, so
    // it takes the same route as the other commands of the report.
    if (code != 0)
        return;
    QMessage copy(kCopyCommand);
    (void)DoCommand(copy);
}
