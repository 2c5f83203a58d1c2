/*
 * Binds a table model to a grid whose single record stands for every row: its cells are tied to
 * model columns, and the row count and all values come from the model on demand. SetTable builds
 * that record, reuses the grid columns that fit the new model and numbers them afresh, then
 * carries sort and grouping over to the new numbers. The list m_columns runs parallel to the
 * model's columns, and the other methods go through it to turn grid columns, items and screen
 * positions into model indexes. Nearly all of them therefore depend on a preceding SetTable and do
 * nothing, or answer with the no-value number, without one.
 */
#include "reports/NTableControl.h"

#include "ui/NTable.h"
#include "ui/PropertyCatalogue.h"
#include "ui/QTableRowModel.h"
#include "view/NView.h"

#include <algorithm>
#include <memory>
#include <strings.h>

namespace
{
constexpr int kLeadingItem = 0;
constexpr int kLeadingWidth = 10;
constexpr int kNewColumnWidth = 30;

// The lengths are compared first, so a caption that merely begins like a longer one is not equal:
// "Mass" and "Mass error" fail on 4 against 10 before any letter is looked at.
bool EqualIgnoringCase(const NBaseString& a, const NBaseString& b)
{
    return a.GetLength() == b.GetLength() &&
           strncasecmp(a.GetText(), b.GetText(), std::size_t(a.GetLength())) == 0;
}

// A grouped column is kept out of the header, so its visible flag alone does not tell whether it
// is in use; callers ask here as well.
bool IsGrouped(const QTableRowModel& rows, int item)
{
    const std::vector<int>& order = rows.GetGroupOrder();
    return std::find(order.begin(), order.end(), item) != order.end();
}

// Runs at every binding, for reused grid columns too, because two columns can be the same by
// IsSame and still differ in these flags. Width, place and visibility are left out on purpose:
// they belong to the user's layout.
void TakeFlags(QTableColumn& peer, const NColumn& column)
{
    peer.editable = column.editable;
    peer.sortable = column.sortable;
    peer.groupable = column.groupable;
    peer.internalName = column.name;
    peer.numeric = IsNumericProperty(column.propertyId);
}

/// The record's cell of model column index, of the cell kind the value kind asks for.
void AddCell(QTableRecord& record, NTable& table, int index, const NColumn& column,
             QTableColumn& peer, QTableControl& control)
{
    switch (column.kind)
    {
    case kKindBoolean:
        (void)record.AddBoundCheckItem(&table, index);
        break;
    case kKindView:
        // One drawing view for the whole column; the model tells it what to draw per row.
        record.AddViewItem(std::shared_ptr<NView>(control.CreateCellView(index)))
            .Bind(&table, index);
        break;
    case kKindBoolWithDefault:
        (void)record.AddCheckWithDefaultItem(&table, index);
        break;
    case kKindCombo:
        (void)record.AddBoundComboItem(&table, index);
        // Each text is paired with its index, so a list of three texts gives the numbers 0, 1 and
        // 2. The clearing matters for a reused grid column, which would otherwise gather the
        // entries of every binding.
        if (column.valueList)
        {
            peer.constraints.clear();
            for (std::size_t i = 0; i < column.valueList->size(); ++i)
                peer.constraints.push_back({(*column.valueList)[i], int(i)});
        }
        break;
    default:
        (void)record.AddBoundItem(&table, index);
        break;
    }
}
} // namespace

NTableControl::NTableControl(QControlsSupervisor* window, int placeholder)
    : QTableControl(window, placeholder, true)
{
    // Every report table sorts by a click on its header.
    SetColumnSortAllowed(true);
    GetRows().ClearSelection();
}

void NTableControl::SetTable(NTable& table)
{
    QTableRowModel& rows = GetRows();
    // Read before the content is reset, since it decides at the end whether all columns are fitted
    // or only the new ones.
    const bool hadRows = rows.GetRowCount() > 0;
    // The old pairs are set aside and taken out one by one as model columns claim them; those left
    // over at the end have no counterpart in the new table and are removed.
    std::vector<Column> remembered = std::move(m_columns);
    m_columns.clear();
    m_table = &table;

    // Sort and grouping name items; items are renumbered below, so they are kept by column.
    const QTableColumn* sortColumn = rows.FindColumnOfItem(rows.GetSortItem());
    const bool increasing = rows.IsSortIncreasing();
    std::vector<const QTableColumn*> grouped;
    for (const int item : rows.GetGroupOrder())
        grouped.push_back(rows.FindColumnOfItem(item));

    rows.ResetContent();
    QTableRecord& record = rows.AddRecord();
    // True at the first binding only: resetting the content drops the records but keeps the
    // columns, so the leading column is made once.
    if (rows.GetColumnCount() == 0)
    {
        QTableColumn& leading = rows.AddColumn(NStr("")); // item 0
        leading.width = kLeadingWidth;
        leading.autoSize = false;
        leading.sortable = false;
        leading.groupable = false;
        leading.draggable = false;
        leading.editable = false;
    }
    // Must be the record's first cell. It takes item 0 and so shifts the cell of model column i to
    // item i + 1, the number given to the grid columns below.
    QTableCell& empty = record.AddItem(NStr(""));
    empty.editable = false;

    const NColumnArray& columns = table.GetColumns();
    std::vector<QTableColumn*> added;
    for (int i = 0; i < int(columns.size()); ++i)
    {
        const NColumn& column = columns[std::size_t(i)];
        const NString caption = column.GetFullCaption();
        const auto found = std::find_if(remembered.begin(), remembered.end(),
                                        [&](const Column& c) { return c.column.IsSame(column); });
        QTableColumn* peer = nullptr;
        if (found != remembered.end())
        {
            peer = found->peer;
            // A title that differs in letter case alone stays as it is shown.
            if (!EqualIgnoringCase(peer->title, caption))
                peer->title = caption;
            // Erased so that a second model column that IsSame as this one cannot claim the same
            // grid column.
            remembered.erase(found);
        }
        else
        {
            peer = &rows.AddColumn(caption);
            added.push_back(peer);
            peer->width = kNewColumnWidth;
            peer->autoSize = true;
            peer->alignment = column.alignment;
        }
        // Reused columns are renumbered as well: one that was item 4 becomes item 1 when its
        // column is now the model's first.
        peer->item = i + 1;
        TakeFlags(*peer, column);
        m_columns.push_back({peer, column});
        AddCell(record, table, i, column, *peer, *this);
    }
    for (const Column& gone : remembered)
        rows.RemoveColumn(rows.GetColumnPosition(*gone.peer));

    const auto stillThere = [&](const QTableColumn* peer)
    {
        return peer != nullptr && (peer->item == kLeadingItem ||
                                   std::any_of(m_columns.begin(), m_columns.end(),
                                               [peer](const Column& c) { return c.peer == peer; }));
    };
    // The old sort refers to an item number of the previous binding, so it is dropped and set
    // again under the column's present number. This and the grouping come before Populate, which
    // lays the rows out by them.
    rows.ClearSort();
    if (stillThere(sortColumn) && sortColumn->item != kLeadingItem)
        rows.SortBy(sortColumn->item, increasing);
    rows.ClearGroupOrder();
    for (const QTableColumn* peer : grouped)
        if (stillThere(peer) && peer->item != kLeadingItem)
            rows.AddToGroupOrder(peer->item);

    // The one record built above now counts as many times as the model has rows.
    rows.SetVirtualRecords(table.GetRowCount());
    Populate();
    if (!hadRows)
    {
        // Only a control that had no rows is fitted as a whole; otherwise the widths the user has
        // set are left alone.
        BestFitAllColumns();
        // A report's header names each column whole.
        FitColumnsToTitles();
    }
    else if (QTableControlPeer* peer = GetTablePeer())
    {
        // Columns that appear later fit their header and content as the first ones did.
        for (const QTableColumn* column : added)
            if (column->visible)
                peer->BestFitColumn(column->item);
    }
}

void NTableControl::ApplyColumns(const NColumnArray& columns)
{
    if (m_table == nullptr)
        return;
    // The callback is taken off while columns are hidden and moved, so that none of these steps
    // can be reported as a change made by the user. It has to be put back on the way out.
    const ColumnCallback callback = GetColumnCallback();
    SetColumnCallback(nullptr);
    QTableRowModel& rows = GetRows();
    // Everything is hidden first, so a model column that the list does not name stays hidden.
    for (const Column& c : m_columns)
        c.peer->visible = false;
    const int leading = rows.GetColumnPosition(*rows.FindColumnOfItem(kLeadingItem));
    // Places are dealt out from just behind the leading column. With that at 0 and a list of B, A,
    // column B moves to 1 and A to 2; an entry unknown to the model takes no place.
    int next = leading + 1;
    bool ungrouped = false;
    for (const NColumn& column : columns)
    {
        const int index = FindSameColumn(m_table->GetColumns(), column);
        if (index < 0 || index >= int(m_columns.size()))
            continue;
        QTableColumn& peer = *m_columns[std::size_t(index)].peer;
        rows.MoveColumn(rows.GetColumnPosition(peer), next++);
        if (column.visible)
            peer.visible = !IsGrouped(rows, peer.item);
        else
        {
            peer.visible = false;
            if (IsGrouped(rows, peer.item))
            {
                rows.RemoveFromGroupOrder(peer.item);
                ungrouped = true;
            }
        }
    }
    // Moving and hiding leave the rows as they are, but a column that left the grouping changes
    // the group rows, so the rows are laid out again. The group-by area closes when its last
    // column is gone.
    if (ungrouped)
    {
        if (rows.IsGroupByShown() && rows.GetGroupOrder().empty())
        {
            rows.ShowGroupBy(false);
            if (QTableControlPeer* peer = GetTablePeer())
                peer->ApplyOptions();
        }
        Populate();
    }
    SetColumnCallback(callback);
}

void NTableControl::GetColumns(NColumnArray& out, bool visibleOnly,
                               std::vector<int>* modelIndexes)
{
    out.clear();
    if (modelIndexes != nullptr)
        modelIndexes->clear();
    if (m_table == nullptr)
        return;
    QTableRowModel& rows = GetRows();
    NColumnArray& model = m_table->GetColumns();
    for (int position = 0; position < rows.GetColumnCount(); ++position)
    {
        const QTableColumn& peer = *rows.GetColumn(position);
        const int index = ModelIndexOf(peer);
        // Skips the leading column, for which ModelIndexOf answers -1.
        if (index < 0 || index >= int(model.size()))
            continue;
        NColumn& column = model[std::size_t(index)];
        // Written into the model before the visibleOnly test, so the hidden columns have their
        // flag brought up to date as well, even when they are not listed.
        column.visible = peer.visible || IsGrouped(rows, peer.item);
        if (column.visible || !visibleOnly)
        {
            out.push_back(column);
            if (modelIndexes != nullptr)
                modelIndexes->push_back(index);
        }
    }
}

// Searches the copies taken at the binding rather than the model. The pointer returned is good
// until the next SetTable, which rebuilds the list.
NTableControl::Column* NTableControl::FindColumn(const NColumn& column)
{
    for (Column& c : m_columns)
        if (c.column.IsSame(column))
            return &c;
    return nullptr;
}

void NTableControl::UpdateColumnCaption(const NColumn& column)
{
    if (m_table == nullptr)
        return;
    const int index = FindSameColumn(m_table->GetColumns(), column);
    if (index < 0 || index >= int(m_columns.size()))
        return;
    Column& c = m_columns[std::size_t(index)];
    c.column.caption = column.caption;
    // The stored copy has no suffix: the model's column keeps it.
    c.peer->title =
        NString(column.caption, m_table->GetColumns()[std::size_t(index)].captionSuffix);
}

void NTableControl::SetSortColumn(const QTableColumn& column, bool ascending)
{
    GetRows().SortBy(column.item, ascending);
    Populate();
}

int NTableControl::GetCurrentRow()
{
    QTableRowModel& rows = GetRows();
    const int focused = rows.GetFocusedPosition();
    if (focused < 0)
        return focused;
    int row = focused;
    // With group rows at 0 and 1, a data row at 2 and the focus on 0, distance 1 finds a group row
    // after and nothing before, and distance 2 answers 2. If there are only group rows, the
    // focused one remains the answer.
    if (rows.IsGroupRow(focused))
    {
        // Outwards from the focused row, the later side first on a tie.
        for (int distance = 1; distance < rows.GetRowCount(); ++distance)
        {
            const int after = focused + distance;
            const int before = focused - distance;
            if (after < rows.GetRowCount() && !rows.IsGroupRow(after))
            {
                row = after;
                break;
            }
            if (before >= 0 && !rows.IsGroupRow(before))
            {
                row = before;
                break;
            }
            if (after >= rows.GetRowCount() && before < 0)
                break;
        }
    }
    // The focus moves without touching the selection, so asking for the current row does not
    // change what the user has selected.
    if (QTableControlPeer* peer = GetTablePeer())
        peer->SetFocusedRowKeepSelection(row);
    return row;
}

double NTableControl::GetFocusedValue(const QTableColumn& column)
{
    const int index = ModelIndexOf(column);
    if (m_table == nullptr || index < 0 || !HasSelection())
        return kNoValue;
    const int record = GetFocusedRecord();
    return record >= 0 ? NumberAt(record, index) : kNoValue;
}

void NTableControl::GetColumnValues(const QTableColumn& column, std::vector<double>& out,
                                    bool selectedOnly)
{
    out.clear();
    const int index = ModelIndexOf(column);
    if (m_table == nullptr || index < 0)
        return;
    // Undefined cells are left out and not marked, so the list can be shorter than the records
    // asked for and its indexes are not record numbers.
    const auto take = [&](int record)
    {
        const double value = NumberAt(record, index);
        if (value != kNoValue)
            out.push_back(value);
    };
    if (selectedOnly)
    {
        std::vector<int> records;
        GetSelectedRecords(records, false);
        for (const int record : records)
            take(record);
        return;
    }
    for (int record = 0; record < m_table->GetRowCount(); ++record)
        take(record);
}

// Compares addresses, not column contents, so the argument must be the grid's own column object
// and not a copy.
int NTableControl::ModelIndexOf(const QTableColumn& column) const
{
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].peer == &column)
            return int(i);
    return -1;
}

double NTableControl::NumberAt(int record, int modelColumn) const
{
    NTable::ItemValue value;
    // Preset to undefined text, so a cell that the model leaves untouched counts as no number.
    value.SetUndefined(NTable::ItemValue::kText);
    m_table->GetItemValue(record, modelColumn, value);
    if (!value.IsNumeric() || value.GetValue() == NTable::ItemValue::kUndefinedValue)
        return kNoValue;
    return value.GetValue();
}
