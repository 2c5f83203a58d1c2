/*
 * Feeds a wxGrid from a QTableRowModel. Update takes a snapshot of the visible columns and of the
 * row and column counts, and reports the difference to an attached grid; the cell methods turn a
 * grid column into a QTableColumn through that snapshot. Row contents are read live from the
 * model. Update therefore has to run after the model's columns or rows change, since until then
 * the grid works with the old counts and column pointers.
 */
#include "native/XTableGridTable.h"

#include "native/XText.h"
#include "ui/QTableRowModel.h"

#include <algorithm>

XTableGridTable::XTableGridTable(QTableRowModel& rows) : m_rows(rows)
{
    // No grid is attached yet, so this call only fills the snapshot and sends no messages.
    Update();
}

int XTableGridTable::GetNumberRows()
{
    return m_gridRows;
}

int XTableGridTable::GetNumberCols()
{
    return m_gridCols;
}

bool XTableGridTable::IsEmptyCell(int row, int col)
{
    // Text never flows into a neighbour: every cell counts as filled.
    return row < 0 || col < 0 || row >= m_gridRows || col >= m_gridCols;
}

QTableColumn* XTableGridTable::GetShownColumn(int col) const
{
    return col >= 0 && col < int(m_shown.size()) ? m_shown[std::size_t(col)] : nullptr;
}

int XTableGridTable::GetGridColumn(int item) const
{
    for (int col = 0; col < int(m_shown.size()); ++col)
        if (m_shown[std::size_t(col)]->item == item)
            return col;
    return -1;
}

int XTableGridTable::GetFirstSpannedColumn() const
{
    // Kept inside the grid: 1 row-number column among 4 shown gives min(1, 3) = 1, 1 among 1 gives
    // 0, and no columns at all also gives 0.
    return std::min(m_rows.GetRowNumberColumns(), std::max(int(m_shown.size()) - 1, 0));
}

wxString XTableGridTable::GetValue(int row, int col)
{
    const QTableColumn* column = GetShownColumn(col);
    // The row is checked against the model's present count, not m_gridRows, because the model may
    // have shrunk since the last Update.
    if (column == nullptr || row < 0 || row >= m_rows.GetRowCount())
        return wxString();
    ++m_valueCount;
    // -1 means no row yet, so the first row is taken as it is; asking for rows 7 and then 3 leaves
    // 3 and 7.
    m_lowestRow = m_lowestRow < 0 ? row : std::min(m_lowestRow, row);
    m_highestRow = std::max(m_highestRow, row);
    // Numbers count displayed rows, group rows included: row 4 shows 5 even when a group row
    // stands above it.
    if (col < m_rows.GetRowNumberColumns())
        return m_rows.IsGroupRow(row) ? wxString() : wxString::Format("%i", row + 1);
    if (m_rows.IsGroupRow(row))
        return col == GetFirstSpannedColumn() ? ToWxString(m_rows.GetGroupRowText(row))
                                              : wxString();
    const QTableRecord* record = m_rows.GetRecord(m_rows.GetRecordAt(row));
    const QTableCell* cell = record != nullptr ? record->GetCell(column->item) : nullptr;
    if (cell == nullptr)
        return wxString();
    switch (cell->GetKind())
    {
    case QTableCell::Kind::Check:
        return cell->GetValue() != 0 ? "1" : "";
    case QTableCell::Kind::CheckWithDefault:
    case QTableCell::Kind::Color:
    case QTableCell::Kind::Progress:
    case QTableCell::Kind::View:
        return wxString();
    default:
        return ToWxString(cell->GetText());
    }
}

void XTableGridTable::SetValue(int row, int col, const wxString& value)
{
    const QTableColumn* column = GetShownColumn(col);
    const int record = m_rows.GetRecordAt(row);
    const QTableRecord* owner = m_rows.GetRecord(record);
    QTableCell* cell = owner != nullptr && column != nullptr ? owner->GetCell(column->item) : nullptr;
    if (cell == nullptr)
        return;
    const NString text = FromWxString(value);
    if (cell->GetKind() == QTableCell::Kind::Combo)
    {
        // The first constraint with an equal caption wins; text that matches none leaves the cell
        // as it was.
        for (const QTableConstraint& constraint : column->constraints)
            if (constraint.caption.IsEqual(text))
            {
                m_rows.ChooseComboValue(record, column->item, constraint);
                return;
            }
        return;
    }
    if (cell->GetKind() == QTableCell::Kind::Text)
        cell->SetEditedText(text);
}

wxString XTableGridTable::GetColLabelValue(int col)
{
    const QTableColumn* column = GetShownColumn(col);
    return column != nullptr ? ToWxString(column->title) : wxString();
}

void XTableGridTable::ResetCounts()
{
    m_valueCount = 0;
    m_lowestRow = -1;
    m_highestRow = -1;
}

void XTableGridTable::Update()
{
    m_shown.clear();
    for (int position = 0; position < m_rows.GetColumnCount(); ++position)
        if (QTableColumn* column = m_rows.GetColumn(position); column->visible)
            m_shown.push_back(column);
    const int rows = m_rows.GetRowCount();
    const int cols = int(m_shown.size());
    wxGrid* grid = GetView();
    // The old counts are kept aside and the new ones stored first, so a grid that calls back
    // during a message already gets the new values.
    const int oldRows = m_gridRows;
    const int oldCols = m_gridCols;
    m_gridRows = rows;
    m_gridCols = cols;
    if (grid == nullptr)
        return;
    // The grid learns the new counts only through these messages.
    if (cols < oldCols)
    {
        // Only the counts are compared, so the change is reported at the end: going from 5 columns
        // to 3 deletes 2 at position 3, whichever columns were hidden.
        wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_COLS_DELETED, cols, oldCols - cols);
        grid->ProcessTableMessage(message);
    }
    else if (cols > oldCols)
    {
        wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_COLS_APPENDED, cols - oldCols);
        grid->ProcessTableMessage(message);
    }
    if (rows < oldRows)
    {
        wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, rows, oldRows - rows);
        grid->ProcessTableMessage(message);
    }
    else if (rows > oldRows)
    {
        wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, rows - oldRows);
        grid->ProcessTableMessage(message);
    }
}
