/*
 * Shows rows of texts in a table and reports which of them the user selected. Both public
 * constructors delegate to the private one, which creates and registers the table, then add
 * columns and rows and call Finish to lay the dialog out. The Select methods run the dialog and
 * read the selection from the table afterwards. Cell callbacks are static and receive only the row
 * model, so they find their dialog through the list in Selectors, which all selectors share
 * without locking.
 */
#include "ui/NDialogSelector.h"

#include "base/NStringArray.h"
#include "ui/QApplication.h"
#include "ui/QPushText.h"
#include "ui/QResource.h"
#include "ui/QTableControl.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{
/// The selectors that run, by the rows of their tables: the cells' callbacks know only the rows.
std::vector<std::pair<QTableRowModel*, NDialogSelector*>>& Selectors()
{
    static std::vector<std::pair<QTableRowModel*, NDialogSelector*>> selectors;
    return selectors;
}
} // namespace

NDialogSelector::NDialogSelector(const NBaseString& title, bool multiple,
                                 QControl::ActionCallback browse)
    : QDialog(QWindowResource(kResourceId), nullptr, QApplication::Get(), false, nullptr)
{
    m_table = new QTableControl(this, kTableId, true);
    m_table->SetAnchors({true, true, true, true});
    m_table->GetRows().SetMultipleSelection(multiple);
    m_table->SetHeaderShown(false);
    m_table->SetGridLines(false);
    m_table->SetColumnSortAllowed(false);
    m_table->SetPaintSwitch(false);
    // Registered before any row exists, so no cell callback can come from a table that Of does not
    // know. If a public constructor throws after this one has finished, the destructor still runs
    // and removes the entry.
    Selectors().emplace_back(&m_table->GetRows(), this);
    if (QPushText* button = GetPushText(kBrowseId))
    {
        button->SetAnchors({false, false, false, true});
        if (browse != nullptr)
        {
            button->SetActionCallback(browse);
            button->SetState(4);
        }
        else
            button->SetState(1);
    }
    SetTitle(title);
}

NDialogSelector::NDialogSelector(const NBaseString& title, const NBaseString& message,
                                 const NDynamicArray<NStringArray*>& rows, bool multiple,
                                 QControl::ActionCallback browse)
    : NDialogSelector(title, multiple, browse)
{
    // Row 0 alone sets the number of columns; AddRow still makes a cell for each text of a longer
    // row.
    MakeColumns(rows.GetCount() > 0 ? rows[0]->GetCount() : 1);
    for (int i = 0; i < rows.GetCount(); ++i)
        AddRow(*rows[i], false);
    Finish(title, message);
}

NDialogSelector::NDialogSelector(const NBaseString& title, const NBaseString& message,
                                 const NStringArray& texts, bool multiple,
                                 QControl::ActionCallback browse)
    : NDialogSelector(title, multiple, browse)
{
    MakeColumns(1);
    for (int i = 0; i < texts.GetCount(); ++i)
    {
        NStringArray row;
        (void)row.Add(*texts[i]);
        AddRow(row, false);
    }
    Finish(title, message);
}

NDialogSelector::~NDialogSelector()
{
    auto& selectors = Selectors();
    // The entry has to go while the table still exists, since the base class destroys the controls
    // later. A stale entry could match another table's row model created at the same address.
    selectors.erase(std::remove_if(selectors.begin(), selectors.end(),
                                   [this](const auto& entry) { return entry.second == this; }),
                    selectors.end());
}

void NDialogSelector::MakeColumns(int count)
{
    std::vector<NString> titles;
    // A count of 0 still gives one column, "Col0"; a count of 3 gives "Col0" to "Col2". The header
    // is hidden, so these titles are not shown.
    for (int i = 0; i < std::max(count, 1); ++i)
        titles.emplace_back(("Col" + std::to_string(i)).c_str());
    m_table->SetColumns(titles, false);
}

void NDialogSelector::Finish(const NBaseString& title, const NBaseString& message)
{
    Populate();
    if (QControlPeer* peer = m_table->GetPeer())
        peer->SetFocus();
    SetMessageText(message);
    SetTitle(title);
    // The dialog changes by the difference between the wanted and the present table height. With
    // content 620 high and a table of 200, needed is clamped to 500 and the dialog grows by 300;
    // content of 30 still gets 80. The rows must be populated before this, and centring comes last
    // because it depends on the final size.
    const int needed =
        std::clamp(m_table->GetContentHeight(), kMinTableHeight, kMaxTableHeight);
    const int delta = needed - m_table->GetSize().y;
    if (delta != 0)
        SetSize(GetSize() + QPoint(0, delta));
    Center(true, true, nullptr);
}

void NDialogSelector::AddRow(const NStringArray& row, bool populate)
{
    QTableRecord& record = m_table->GetRows().AddRecord();
    for (int i = 0; i < row.GetCount(); ++i)
    {
        QTableCell& cell = record.AddItem(*row[i]);
        // Editable cells are what let a begin-edit reach OnBeginEdit, which accepts the row and
        // ends the dialog instead of changing the text.
        cell.editable = true;
        cell.editCallback = &NDialogSelector::OnBeginEdit;
        cell.doubleClickCallback = &NDialogSelector::OnDoubleClick;
    }
    if (populate)
        Populate();
}

void NDialogSelector::Populate()
{
    m_table->Populate();
    // The best fit covers all columns, so the last one is fitted after it.
    m_table->BestFitAllColumns();
    if (QTableControlPeer* peer = m_table->GetTablePeer())
        peer->FitLastColumn(false);
}

int NDialogSelector::GetRowCount() const
{
    return m_table->GetRows().GetRecordCount();
}

NString NDialogSelector::GetCellText(int row, int column) const
{
    // A missing record or cell gives an empty text, so callers need not check either index.
    const QTableRecord* record = m_table->GetRows().GetRecord(row);
    const QTableCell* cell = record != nullptr ? record->GetCell(column) : nullptr;
    return cell != nullptr ? cell->GetText() : NString();
}

bool NDialogSelector::SelectOne(int& index, NString* text)
{
    // Set before the run so that each failing return leaves -1; text is left untouched in those
    // cases.
    index = -1;
    if (!RunModal())
        return false;
    NDynamicArray<int> rows;
    GetSelectedRows(rows);
    if (rows.GetCount() == 0)
        return false;
    index = rows[0];
    if (text != nullptr)
        *text = GetCellText(index, 0);
    return true;
}

bool NDialogSelector::SelectMany(NDynamicArray<int>& out)
{
    (void)out.SetCount(0);
    if (!RunModal())
        return false;
    GetSelectedRows(out);
    return out.GetCount() > 0;
}

bool NDialogSelector::SelectManyTexts(NStringArray* out)
{
    if (out != nullptr)
        out->DeleteAll();
    if (!RunModal())
        return false;
    // Collected locally because out may be null, and the result must still tell whether anything
    // was selected.
    NStringArray texts;
    GetSelectedTexts(texts);
    if (out != nullptr)
        (void)out->Assign(texts);
    return texts.GetCount() > 0;
}

void NDialogSelector::GetSelectedRows(NDynamicArray<int>& out) const
{
    (void)out.SetCount(0);
    std::vector<int> records;
    m_table->GetSelectedRecords(records, true);
    for (int record : records)
        (void)out.Add(record);
}

void NDialogSelector::GetSelectedTexts(NStringArray& out) const
{
    out.DeleteAll();
    NDynamicArray<int> rows;
    GetSelectedRows(rows);
    for (int i = 0; i < rows.GetCount(); ++i)
        (void)out.Add(GetCellText(rows[i], 0));
}

int NDialogSelector::FindRow(const NStringArray& values) const
{
    for (int row = 0; row < GetRowCount(); ++row)
    {
        // Only as many columns as values holds are compared, so "A", "b" finds a row "a", "B",
        // "c". With no values at all, the first row matches.
        bool equal = true;
        for (int column = 0; column < values.GetCount() && equal; ++column)
            equal = GetCellText(row, column).Matches(*values[column], false);
        if (equal)
            return row;
    }
    return -1;
}

int NDialogSelector::FindRow(const NBaseString& text) const
{
    for (int row = 0; row < GetRowCount(); ++row)
        if (GetCellText(row, 0).Matches(text, false))
            return row;
    return -1;
}

void NDialogSelector::SetRowSelected(int row, bool select)
{
    QTableRowModel& rows = m_table->GetRows();
    if (row < 0 || row >= rows.GetRecordCount())
        return;
    // A single-selection table must drop the old row first; with multiple selection the other rows
    // stay selected.
    if (select && !rows.IsMultipleSelection())
        rows.ClearSelection();
    rows.SelectRecord(row, select);
    if (QTableControlPeer* peer = m_table->GetTablePeer())
    {
        // The record index is fixed by the order of adding, while scrolling needs the row's place
        // in the display. This also happens when a row is deselected.
        const int position = rows.GetPositionOfRecord(row);
        if (position >= 0)
            peer->EnsureVisible(position);
        peer->Redraw();
    }
}

void NDialogSelector::SelectRowByText(const NBaseString& text)
{
    const int row = FindRow(text);
    if (row >= 0)
        SetRowSelected(row, true);
}

void NDialogSelector::ClearSelection()
{
    // Runs backwards so that row 0 is the last one SetRowSelected brings into view, which leaves
    // the table at its top.
    for (int row = GetRowCount() - 1; row >= 0; --row)
        SetRowSelected(row, false);
}

void NDialogSelector::SetSize(const QPoint& size)
{
    QDialog::SetSize(size);
    // The table is null until the private constructor has created it.
    if (QTableControlPeer* peer = m_table != nullptr ? m_table->GetTablePeer() : nullptr)
        peer->FitLastColumn(false);
}

NDialogSelector* NDialogSelector::Of(QTableRowModel& rows)
{
    for (const auto& [model, selector] : Selectors())
        if (model == &rows)
            return selector;
    return nullptr;
}

void NDialogSelector::OnBeginEdit(QTableRowModel& rows, int record, int /*item*/)
{
    NDialogSelector* selector = Of(rows);
    if (selector == nullptr || record < 0)
        return;
    // The row the user acted on is the answer, whatever else was selected.
    if (!rows.IsRecordSelected(record))
        selector->SetRowSelected(record, true);
    // Rows selected earlier in a multiple selection stay part of the answer; the row acted on is
    // only added to them.
    selector->m_table->FocusRecord(record);
    selector->EndDialog(kAccepted);
}

void NDialogSelector::OnDoubleClick(QTableRowModel& rows, int record, int /*item*/)
{
    NDialogSelector* selector = Of(rows);
    if (selector == nullptr || record < 0)
        return;
    // Unlike OnBeginEdit, this does not select the row itself: the answer is whatever the table
    // has selected when the default button is clicked.
    selector->m_table->FocusRecord(record);
    selector->ClickDefaultButton();
}
