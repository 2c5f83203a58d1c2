/*
 * Shows modal tables of category names and hands back what the user picks. The free functions
 * gather the names, build a dialog on the stack, preselect the row of the last choice and run it;
 * an accepted answer goes to the caller and into one remembered name that they share. The
 * constructor sorts its own copy of the names before it fills the table, so record i and
 * m_names[i] stand for the same category from then on. Cell callbacks get just a row model, and a
 * static registry leads them back to the running dialog.
 */
#include "annotation/CategoryChoiceDialogs.h"

#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "prefs/SharedCategoryData.h"
#include "ui/QApplication.h"
#include "ui/QEditField.h"
#include "ui/QPushText.h"
#include "ui/QResource.h"
#include "ui/QTableControl.h"

#include <algorithm>
#include <utility>

namespace
{
constexpr int kMinFirstColumnWidth = 80;

/// The dialogs that run, by the rows of their tables: the cells' callbacks know only the rows.
std::vector<std::pair<QTableRowModel*, NSelectCategoryDlg*>>& Dialogs()
{
    // The pointers are not owned. The constructor adds a pair and the destructor removes it, so an
    // entry does not outlast its dialog.
    static std::vector<std::pair<QTableRowModel*, NSelectCategoryDlg*>> dialogs;
    return dialogs;
}

NSelectCategoryDlg* Of(QTableRowModel& rows)
{
    for (const auto& [model, dialog] : Dialogs())
        if (model == &rows)
            return dialog;
    return nullptr;
}

// With a name field, the clicked name must be in that field before the default button ends the
// dialog, because that Run returns the field's text and not the table's selection. The plain
// dialog reads the selection itself, so the button is enough.
void OnDoubleClick(QTableRowModel& rows, int record, int)
{
    NSelectCategoryDlg* dialog = Of(rows);
    if (dialog == nullptr || record < 0)
        return;
    if (auto* create = dynamic_cast<NSelectCreateCategoryDlg*>(dialog))
    {
        create->TakeSelection(true);
        return;
    }
    dialog->ClickDefaultButton();
}

void OnSelectionChanged(QTableControl* table)
{
    if (auto* create = dynamic_cast<NSelectCreateCategoryDlg*>(table->GetSupervisor()))
        create->TakeSelection(false);
}

/// The row of the remembered category among names searched from the last; -1 when absent.
int RememberedRow(const NStringArray& sortedNames, const std::vector<CategoryData*>& definitions)
{
    // Definitions and sorted rows differ in order, so the definition is found by HasName first and
    // its row by text afterwards. With definitions {"B", "A"} and rows {"A", "B"}, a remembered
    // "B" gives row 1.
    const NString& remembered = RememberedCategory();
    for (auto it = definitions.rbegin(); it != definitions.rend(); ++it)
        if ((*it)->HasName(remembered))
            for (int i = 0; i < sortedNames.GetCount(); ++i)
                if (sortedNames[i]->IsEqual((*it)->GetName()))
                    return i;
    return -1;
}

void NamesOf(const std::vector<CategoryData*>& definitions, NStringArray& names)
{
    for (const CategoryData* definition : definitions)
        (void)names.Add(definition->GetName());
}
} // namespace

NString& RememberedCategory()
{
    // Handed out by mutable reference: the routines below both read it to preselect a row and
    // assign it after an accepted choice.
    static NString remembered;
    return remembered;
}

NSelectCategoryDlg::NSelectCategoryDlg(const NBaseString& title, const NBaseString& message,
                                       const NStringArray& names, bool multiple)
    : NSelectCategoryDlg(kResourceId, title, message, names, multiple, true)
{
}

NSelectCategoryDlg::NSelectCategoryDlg(int resource, const NBaseString& title,
                                       const NBaseString& message, const NStringArray& names,
                                       bool multiple, bool focusTable)
    : QDialog(QWindowResource(resource), nullptr, QApplication::Get(), false, nullptr)
{
    SetTitle(title);
    SetMessageText(message);
    // The buttons' resource texts carry their anchor codes.
    if (QPushText* ok = GetPushText(OkId()))
        ok->SetText(NStr("OK"));
    if (QPushText* cancel = GetPushText(CancelId()))
        cancel->SetText(NStr("Cancel"));
    for (int i = 0; i < names.GetCount(); ++i)
        (void)m_names.Add(*names[i]);
    // The names are sorted as values in a vector and then written back, so m_names takes the
    // table's order. Given {"B", "A"} it becomes {"A", "B"}, and record 1 is "B" rather than the
    // caller's names[1].
    std::vector<NString> sorted;
    for (int i = 0; i < m_names.GetCount(); ++i)
        sorted.emplace_back(*m_names[i]);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const NString& a, const NString& b) { return a.CompareNatural(b) < 0; });
    m_names.DeleteAll();
    for (const NString& name : sorted)
        (void)m_names.Add(name);

    m_table = new QTableControl(this, kTableId, true);
    m_table->SetAnchors({true, true, true, true});
    m_table->GetRows().SetMultipleSelection(multiple);
    // Sorting by a column would move the records away from their m_names indexes, which Run and
    // TakeSelection rely on.
    m_table->SetColumnSortAllowed(false);
    Dialogs().emplace_back(&m_table->GetRows(), this);
    m_table->SetColumns({NString("Name"), NString("Type"), NString("Permanent")}, false);
    for (int i = 0; i < m_names.GetCount(); ++i)
    {
        // A name without a shared definition still gets a row, with an empty type and "No" for
        // permanent.
        const CategoryData* definition = SharedCategoryData::Find(*m_names[i]);
        QTableRecord& record = m_table->GetRows().AddRecord();
        const NString cells[3] = {
            *m_names[i],
            definition != nullptr ? GetCategoryTypeName(definition->GetType()) : NString(),
            NString(definition != nullptr && definition->IsPersistent() ? "Yes" : "No")};
        // The callback is set per cell, so a double click works in whichever column it lands.
        for (const NString& text : cells)
            record.AddItem(text).doubleClickCallback = &OnDoubleClick;
    }
    m_table->Populate();
    m_table->BestFitAllColumns();
    // A best fit of 50 is raised to 80, while one of 120 stays. This comes before the last column
    // is fitted, so that step sees the final width.
    if (QTableColumn* first = m_table->GetRows().GetColumn(0))
        first->width = std::max(first->width, kMinFirstColumnWidth);
    m_table->BestFitLastColumn();
    if (focusTable)
        if (QControlPeer* peer = m_table->GetPeer())
            peer->SetFocus();
}

NSelectCategoryDlg::~NSelectCategoryDlg()
{
    // A later dialog's row model could get the same address, and Of returns the first match, so a
    // leftover entry would lead to a destroyed dialog.
    auto& dialogs = Dialogs();
    dialogs.erase(std::remove_if(dialogs.begin(), dialogs.end(),
                                 [this](const auto& entry) { return entry.second == this; }),
                  dialogs.end());
}

void NSelectCategoryDlg::SelectRow(int index)
{
    // An index such as the -1 of RememberedRow returns before ClearSelection, leaving the present
    // selection alone.
    QTableRowModel& rows = m_table->GetRows();
    if (index < 0 || index >= rows.GetRecordCount())
        return;
    rows.ClearSelection();
    rows.SelectRecord(index, true);
    if (QTableControlPeer* peer = m_table->GetTablePeer())
        peer->Redraw();
}

bool NSelectCategoryDlg::Run(NStringArray& out)
{
    // Accepting with no row selected shows a message and runs the dialog again; cancelling is the
    // way out without a choice, and it leaves out untouched.
    for (;;)
    {
        if (!RunModal())
            return false;
        std::vector<int> records;
        m_table->GetSelectedRecords(records, false);
        if (records.empty())
        {
            NString title;
            GetTitle(title);
            ShowMessage(this, NMessageKind::Information, title, NStr("No category selected"),
                        NStr("Please select one category."), -1);
            continue;
        }
        out.DeleteAll();
        for (const int record : records)
            if (record >= 0 && record < m_names.GetCount())
                (void)out.Add(*m_names[record]);
        return true;
    }
}

NSelectCreateCategoryDlg::NSelectCreateCategoryDlg(const NBaseString& title,
                                                   const NBaseString& message,
                                                   const NStringArray& names)
    : NSelectCategoryDlg(kResourceId, title, message, names, false, false)
{
    // Set after the base constructor has filled the table, so the callback is not yet in place
    // while rows are added.
    m_table->SetSelectionCallback(&OnSelectionChanged);
}

void NSelectCreateCategoryDlg::TakeSelection(bool accept)
{
    std::vector<int> records;
    m_table->GetSelectedRecords(records, false);
    if (!records.empty() && records.front() >= 0 && records.front() < m_names.GetCount())
        if (QEditField* field = GetEditField(kNameId))
            field->SetText(*m_names[records.front()]);
    if (accept)
        ClickDefaultButton();
}

bool NSelectCreateCategoryDlg::Run(NString& out)
{
    if (QEditField* field = GetEditField(kNameId))
        field->SetText(NString());
    // The row was preselected before Run, so its name is copied here, after the field was emptied.
    // With no row selected the field stays empty.
    TakeSelection(false);
    if (!RunModal())
        return false;
    out = NString();
    if (QEditField* field = GetEditField(kNameId))
        field->GetText(out);
    return true;
}

bool SelectOneCategory(const NBaseString& title, const NBaseString& message,
                       const std::vector<CategoryData*>& definitions, NString& out)
{
    NStringArray names;
    NamesOf(definitions, names);
    NSelectCategoryDlg dialog(
        title, message.IsEmpty() ? NStr("Please select a category.") : message, names, false);
    // GetNames gives the sorted names, so the row found fits the table and not the order of
    // definitions.
    dialog.SelectRow(RememberedRow(dialog.GetNames(), definitions));
    NStringArray chosen;
    if (!dialog.Run(chosen) || chosen.GetCount() == 0)
        return false;
    out = *chosen[0];
    RememberedCategory() = out;
    return true;
}

bool SelectOrTypeCategory(const NBaseString& title, const NBaseString& message,
                          const std::vector<CategoryData*>& definitions, NString& out)
{
    NStringArray names;
    NamesOf(definitions, names);
    NSelectCreateCategoryDlg dialog(title, message, names);
    dialog.SelectRow(RememberedRow(dialog.GetNames(), definitions));
    NString typed;
    if (!dialog.Run(typed))
        return false;
    // The text is not compared with the definitions: a new name is as good as a listed one, and an
    // empty field also returns true, with an empty name.
    typed.Trim(true);
    typed.Trim(false);
    out = typed;
    RememberedCategory() = out;
    return true;
}

bool SelectCategories(const NBaseString& title, const NBaseString& message,
                      const NStringArray& names, NStringArray& out)
{
    NSelectCategoryDlg dialog(
        title, message.IsEmpty() ? NStr("Please select one or more categories.") : message, names,
        true);
    const NStringArray& rows = dialog.GetNames();
    // The last matching name decides. SelectRow replaces the selection, so at most one row starts
    // selected even though several may be chosen.
    for (int i = names.GetCount() - 1; i >= 0; --i)
        if (names[i]->Matches(RememberedCategory()))
        {
            for (int row = 0; row < rows.GetCount(); ++row)
                if (rows[row]->IsEqual(*names[i]))
                    dialog.SelectRow(row);
            break;
        }
    if (!dialog.Run(out))
        return false;
    if (out.GetCount() > 0)
        RememberedCategory() = *out[0];
    return true;
}
