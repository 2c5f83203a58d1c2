/*
 * Shows names with check boxes in a two-column table and reads them back in displayed order. The
 * table is the only store: the check cell holds the state, and the name cell holds both the text
 * and the entry's number, so a dragged row takes its number along. New records go in through
 * AddRecord and need a Populate afterwards; reading goes from display position to record to cells.
 */
#include "ui/CtrlCheckSelector.h"

#include "base/NStringArray.h"
#include "ui/QBaseWindow.h"
#include "ui/QTableControl.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr int kCheckItem = 0;
constexpr int kNameItem = 1;
constexpr int kMinHeight = 80;
constexpr int kMaxHeight = 500;
} // namespace

// The destructor does not delete the table, and the selector must not be used once the dialog's
// controls are gone.
CtrlCheckSelector::CtrlCheckSelector(QBaseWindow& dialog, int placeholder, bool allowReordering,
                                     bool anchorBottom)
    : m_table(new QTableControl(&dialog, placeholder, true))
{
    m_table->SetAnchors({true, true, true, anchorBottom});
    m_table->SetColumns({NString("     "), NString("Name")}, false);
    QTableRowModel& rows = m_table->GetRows();
    // Sorting is off for both columns and for the table as a whole, because the displayed order is
    // itself part of the answer and only adding and dragging may set it.
    rows.GetColumn(0)->sortable = false;
    rows.GetColumn(1)->sortable = false;
    rows.SetMultipleSelection(false);
    m_table->SetColumnSortAllowed(false);
    m_table->SetPaintSwitch(false);
    m_table->SetRowDragging(allowReordering);
    m_table->SetHeaderShown(false);
    m_table->SetGridLines(false);
    m_table->BestFitAllColumns();
    if (QControlPeer* peer = m_table->GetPeer())
        peer->SetFocus();
}

CtrlCheckSelector::~CtrlCheckSelector() = default;

void CtrlCheckSelector::AddRecord(int index, const NBaseString& name, bool checked)
{
    QTableRecord& record = m_table->GetRows().AddRecord();
    // The order of these two calls fixes the cell positions, 0 for the check and 1 for the name,
    // that GetRow reads by.
    record.AddCheckItem(checked);
    // The name cell keeps the number the entry was added with; it moves with the row.
    record.AddItem(name).SetValue(index);
}

void CtrlCheckSelector::AddRows(const NStringArray& names, const NDynamicArray<bool>& checks)
{
    // GetCount grows with each record, so numbering continues after the entries already there:
    // three names added to a list of two get 2, 3 and 4. The bounds test must come before
    // checks[i], as checks may be shorter.
    for (int i = 0; i < names.GetCount(); ++i)
        AddRecord(GetCount(), *names[i], i < checks.GetCount() && checks[i]);
    m_table->Populate();
    m_table->BestFitAllColumns();
}

void CtrlCheckSelector::AddRow(int index, const NBaseString& name, bool checked)
{
    AddRecord(index, name, checked);
    m_table->Populate();
}

bool CtrlCheckSelector::GetRow(int position, bool* checked, int* index, NString* name) const
{
    const QTableRowModel& rows = m_table->GetRows();
    // A display position is first turned into a record index, since the two can differ once rows
    // have been dragged.
    const QTableRecord* record = rows.GetRecord(rows.GetRecordAt(position));
    if (record == nullptr)
        return false;
    const QTableCell* check = record->GetCell(kCheckItem);
    const QTableCell* text = record->GetCell(kNameItem);
    if (checked != nullptr)
        *checked = check != nullptr && check->GetValue() != 0;
    // A row without a name cell still counts as found, with number -1 and an empty name.
    if (index != nullptr)
        *index = text != nullptr ? text->GetValue() : -1;
    if (name != nullptr)
        *name = text != nullptr ? text->GetText() : NString();
    return true;
}

void CtrlCheckSelector::GetRows(NStringArray& names, NDynamicArray<bool>& checks) const
{
    names.DeleteAll();
    (void)checks.SetCount(0);
    // Runs over displayed rows, whereas GetCount counts records. A position without a record adds
    // to neither array, so names and checks stay in step.
    for (int position = 0; position < m_table->GetRows().GetRowCount(); ++position)
    {
        bool checked = false;
        NString name;
        if (!GetRow(position, &checked, nullptr, &name))
            continue;
        (void)names.Add(name);
        (void)checks.Add(checked);
    }
}

int CtrlCheckSelector::GetCount() const
{
    return m_table->GetRows().GetRecordCount();
}

void CtrlCheckSelector::ResetContent()
{
    m_table->ResetContent();
}

void CtrlCheckSelector::FitLastColumn()
{
    if (QTableControlPeer* peer = m_table->GetTablePeer())
        peer->FitLastColumn(false);
}

void CtrlCheckSelector::FitHeight(QBaseWindow& dialog)
{
    // A content height of 620 is cut to 500 and one of 30 raised to 80. With the table at 200 and
    // 500 needed, the dialog grows by 300; the table gets that height through its bottom anchor,
    // so this relies on anchorBottom.
    const int needed = std::clamp(m_table->GetContentHeight(), kMinHeight, kMaxHeight);
    const int delta = needed - m_table->GetSize().y;
    if (delta != 0)
        dialog.SetSize(dialog.GetSize() + QPoint(0, delta));
    // The last column is stretched after the best fit, which would otherwise set its width again.
    m_table->BestFitAllColumns();
    FitLastColumn();
}
