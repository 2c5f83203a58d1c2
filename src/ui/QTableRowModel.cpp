/*
 * Turns records of cells into the ordered rows a table displays, with sorting, nested grouping,
 * selection and focus. A record finds its cells by item number, which a column keeps when it is
 * moved. Populate sorts record indices by cached column keys and weaves group rows between them
 * into m_ordered; RebuildVisible then leaves out what collapsed groups hide and fills m_visible,
 * indexed by display position. Both lists hold codes: a record's index, or a negative number for a
 * group. Selection and focus hold codes too, so those of records survive a new sort. Changed
 * cells, sorting or grouping affect the row order at the next Populate.
 */
#include "ui/QTableRowModel.h"

#include "base/NBaseString.h"
#include "base/NTime.h"
#include "ui/NTable.h"
#include "ui/QDelayedCallbackManager.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace
{
// Natural-order key bytes: 0x01 opens a digit run; other characters map to one byte each,
// non-letters by their signed value, then the letters without case, all above 0x01.
constexpr std::uint8_t kDigitRun = 0x01;

const std::array<std::uint8_t, 256>& CharRanks()
{
    static const std::array<std::uint8_t, 256> ranks = []
    {
        // Digits keep 0 here, because MakeNaturalKey encodes digit runs separately and never looks
        // them up.
        std::array<std::uint8_t, 256> table{};
        int rank = 2;
        for (int value = -128; value <= 127; ++value)
        {
            const char c = static_cast<char>(value);
            if (!CharIsAlpha(c) && !CharIsDigit(c))
                table[static_cast<std::uint8_t>(c)] = std::uint8_t(rank++);
        }
        for (char c = 'a'; c <= 'z'; ++c)
        {
            table[static_cast<std::uint8_t>(c)] = std::uint8_t(rank);
            // Both cases of a letter share one rank, so "Ab" and "aB" get equal keys and stay in
            // record order.
            table[static_cast<std::uint8_t>(c - 'a' + 'A')] = std::uint8_t(rank++);
        }
        return table;
    }();
    return ranks;
}

// Appends the high byte first, because std::string compares byte by byte as unsigned values: 258
// becomes 01 02 and sorts after 255, which becomes 00 FF.
void AppendU16(std::string& key, int value)
{
    key.push_back(char((value >> 8) & 0xFF));
    key.push_back(char(value & 0xFF));
}

// Eight bytes, most significant first, so that comparing two keys as strings gives the order of
// the unsigned numbers.
std::string NumberKey(std::uint64_t value)
{
    std::string key(8, '\0');
    for (int i = 7; i >= 0; --i, value >>= 8)
        key[std::size_t(i)] = char(value & 0xFF);
    return key;
}

NString ColorCaption(const QColor& color)
{
    char buffer[32];
    (void)std::snprintf(buffer, sizeof buffer, "RGB %d %d %d", color.red, color.green, color.blue);
    return NString(buffer);
}
} // namespace

NString QTableColumn::GetConstraintCaption(int data) const
{
    for (const QTableConstraint& constraint : constraints)
        if (constraint.data == data)
            return constraint.caption;
    return NString();
}

// The reverse of GetConstraintCaption; -1 when no constraint has the caption. With duplicate
// captions the first constraint wins.
int QTableColumn::FindConstraintData(const NBaseString& caption) const
{
    for (const QTableConstraint& constraint : constraints)
        if (constraint.caption.IsEqual(caption))
            return constraint.data;
    return -1;
}

// ---------------------------------------------------------------------------------------------

void QTableCell::Bind(NTable* table, int column)
{
    m_table = table;
    m_column = column;
    Changed();
}

// Drops the cached sort keys of the whole column, since one changed cell makes them stale. The
// rows keep their order until the next Populate.
void QTableCell::Changed()
{
    m_record->GetRows().DropKeys(m_item);
}

// Reads the table at the record's current index, so with virtual records the result depends on
// which index GetRecord was last asked for.
NString QTableCell::GetBoundText() const
{
    NTable::ItemValue value;
    m_table->GetItemValue(m_record->GetIndex(), m_column, value);
    NString text;
    value.ToString(text);
    return text;
}

NString QTableCell::GetText() const
{
    switch (m_kind)
    {
    case Kind::Text:
        return IsBound() ? GetBoundText() : m_caption;
    case Kind::Combo:
    {
        // The cell holds just the constraint's data number; the words to show come from the
        // column, and without a column or a matching constraint the text is empty.
        const QTableColumn* column = m_record->GetRows().FindColumnOfItem(m_item);
        return column != nullptr ? column->GetConstraintCaption(GetValue()) : NString();
    }
    case Kind::DateTime:
    {
        // A caption set on the cell takes precedence over the formatted time.
        if (!m_caption.IsEmpty())
            return m_caption;
        NTime time = NTime::MakeNull();
        time.SetFileTime(m_time);
        NString text;
        time.Format(text, true, NStr(" "));
        return text;
    }
    default:
        return m_caption;
    }
}

// Check cells have no text of their own, so they are put into words here. KeysOf also sorts color
// cells by this caption.
NString QTableCell::GetGroupCaption() const
{
    switch (m_kind)
    {
    case Kind::Check:
        return NString(GetValue() != 0 ? "yes" : "no");
    case Kind::CheckWithDefault:
        return NString(GetEffectiveValue() ? "yes" : "no");
    case Kind::Color:
        return ColorCaption(m_color);
    default:
        return GetText();
    }
}

void QTableCell::SetCaption(const NBaseString& caption)
{
    m_caption = caption;
    Changed();
}

// A bound cell writes through to its table, passing the old text along with the new one, and
// leaves m_caption alone; an unbound cell just stores the text.
void QTableCell::SetEditedText(const NBaseString& text)
{
    if (IsBound())
        (void)m_table->SetItemText(m_record->GetIndex(), m_column, GetBoundText(), text);
    else
        m_caption = text;
    Changed();
}

// The number behind the cell: the stored one when the cell is unbound or a text, else one derived
// from the table. A bound combo gives -1 when its text is empty or matches no constraint; other
// bound kinds give 0 when the table's value is not numeric or too large for an int.
int QTableCell::GetValue() const
{
    if (!IsBound() || m_kind == Kind::Text)
        return m_value;
    if (m_kind == Kind::Combo)
    {
        // The model keeps the constraint's caption.
        const NString text = GetBoundText();
        const QTableColumn* column = m_record->GetRows().FindColumnOfItem(m_item);
        return text.IsEmpty() || column == nullptr ? -1 : column->FindConstraintData(text);
    }
    NTable::ItemValue value;
    m_table->GetItemValue(m_record->GetIndex(), m_column, value);
    const double number = value.GetValue();
    // The range is checked before the cast, as converting an out-of-range double to int is
    // undefined. NaN fails the comparison and gives 0 as well.
    return value.IsNumeric() && std::fabs(number) < 2147483647.0 ? static_cast<int>(number) : 0;
}

// Writes to where GetValue reads from: a bound check stores a boolean, a bound check with default
// the raw state bits, and a bound combo the constraint's caption. In the remaining cases the
// number stays in the cell.
void QTableCell::SetValue(int value)
{
    if (IsBound() && m_kind == Kind::Check)
        (void)m_table->SetItemValue(m_record->GetIndex(), m_column,
                                    NTable::ItemValue::Boolean(value != 0));
    else if (IsBound() && m_kind == Kind::CheckWithDefault)
        (void)m_table->SetItemValue(m_record->GetIndex(), m_column, NTable::ItemValue::Integer(value));
    else if (IsBound() && m_kind == Kind::Combo)
    {
        const QTableColumn* column = m_record->GetRows().FindColumnOfItem(m_item);
        (void)m_table->SetItemValue(
            m_record->GetIndex(), m_column,
            NTable::ItemValue::Text(column != nullptr ? column->GetConstraintCaption(value)
                                                      : NString()));
    }
    else
        m_value = value;
    Changed();
}

// Folds the state bits into 0 for a default that is yes, 1 for an own yes, 2 for an own no and 3
// for a default that is no. KeysOf sorts by this number, so increasing order runs from default yes
// to default no.
int QTableCell::GetDisplayState() const
{
    const int state = GetValue();
    if ((state & kDefault) != 0)
        return (state & kDefaultValue) != 0 ? 0 : 3;
    return (state & kYes) != 0 ? 1 : 2;
}

// The yes or no that applies in the end: the default's value while the cell follows the default,
// its own otherwise.
bool QTableCell::GetEffectiveValue() const
{
    const int state = GetValue();
    return (state & kDefault) != 0 ? (state & kDefaultValue) != 0 : (state & kYes) != 0;
}

// Steps from yes to no to default and back to yes. The bit with the default's value is masked out
// for the comparison and put back afterwards, so clicking through the states never changes what
// the default is.
void QTableCell::CycleState()
{
    const int state = GetValue();
    const int defaultBit = state & kDefaultValue;
    const int own = state & ~kDefaultValue;
    const int next = own == kYes ? kNo : own == kDefault ? kYes : kDefault;
    SetValue(next | defaultBit);
}

void QTableCell::ChooseConstraint(const QTableConstraint& constraint)
{
    SetValue(constraint.data);
}

void QTableCell::SetColor(const QColor& color)
{
    m_color = color;
    Changed();
}

// Packs red into the lowest byte, then green, then blue: 255, 128, 0 gives 255 + 128 * 256 =
// 33023. A color with flags set has no components to report and gives kAutomaticColor.
std::uint32_t QTableCell::GetColorValue() const
{
    if (m_color.flags != 0)
        return kAutomaticColor;
    return std::uint32_t(m_color.red) | std::uint32_t(m_color.green) << 8 |
           std::uint32_t(m_color.blue) << 16;
}

void QTableCell::SetColorValue(std::uint32_t value)
{
    // Must be tested before unpacking, since kAutomaticColor is a marker and not a packed color.
    if (value == kAutomaticColor)
        SetColor(QColor(0, 0, 0, 1));
    else
        SetColor(QColor(std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16)));
}

void QTableCell::SetTime(std::uint64_t time)
{
    m_time = time;
    Changed();
}

bool QTableCell::AcceptsInPlaceEdit() const
{
    return editable && (m_kind == Kind::Text || m_kind == Kind::Combo);
}

// ---------------------------------------------------------------------------------------------

QTableCell* QTableRecord::GetCell(int item) const
{
    return item >= 0 && item < GetCellCount() ? m_cells[std::size_t(item)].get() : nullptr;
}

// The new cell's item number is the count of cells before it, so cells must be added in the order
// of the columns' item numbers. Keys already cached for that item are dropped because they were
// built without this cell.
QTableCell& QTableRecord::Add(QTableCell::Kind kind)
{
    m_cells.push_back(std::make_unique<QTableCell>(*this, GetCellCount(), kind));
    m_rows->DropKeys(GetCellCount() - 1);
    return *m_cells.back();
}

QTableCell& QTableRecord::AddItem(const NBaseString& text)
{
    QTableCell& cell = Add(QTableCell::Kind::Text);
    cell.SetCaption(text);
    return cell;
}

QTableCell& QTableRecord::AddBoundItem(NTable* table, int column)
{
    QTableCell& cell = Add(QTableCell::Kind::Text);
    cell.Bind(table, column);
    return cell;
}

QTableCell& QTableRecord::AddCheckItem(bool ticked)
{
    QTableCell& cell = Add(QTableCell::Kind::Check);
    cell.SetValue(ticked ? 1 : 0);
    cell.editable = false;
    return cell;
}

QTableCell& QTableRecord::AddBoundCheckItem(NTable* table, int column)
{
    QTableCell& cell = Add(QTableCell::Kind::Check);
    cell.Bind(table, column);
    cell.editable = false;
    return cell;
}

// Without a table the cell is unbound and starts out following the default, with the default's
// value bit as kDefault leaves it; with a table the state comes from there.
QTableCell& QTableRecord::AddCheckWithDefaultItem(NTable* table, int column)
{
    QTableCell& cell = Add(QTableCell::Kind::CheckWithDefault);
    cell.editable = false;
    if (table == nullptr)
    {
        cell.SetValue(QTableCell::kDefault);
        return cell;
    }
    cell.Bind(table, column);
    return cell;
}

QTableCell& QTableRecord::AddComboItem(int value)
{
    QTableCell& cell = Add(QTableCell::Kind::Combo);
    cell.SetValue(value);
    return cell;
}

QTableCell& QTableRecord::AddBoundComboItem(NTable* table, int column)
{
    QTableCell& cell = Add(QTableCell::Kind::Combo);
    cell.Bind(table, column);
    return cell;
}

QTableCell& QTableRecord::AddColorItem(const QColor& color)
{
    QTableCell& cell = Add(QTableCell::Kind::Color);
    cell.SetColor(color);
    return cell;
}

QTableCell& QTableRecord::AddDateTimeItem(std::uint64_t time)
{
    QTableCell& cell = Add(QTableCell::Kind::DateTime);
    cell.SetTime(time);
    cell.editable = false;
    return cell;
}

QTableCell& QTableRecord::AddProgressItem(int percentage)
{
    QTableCell& cell = Add(QTableCell::Kind::Progress);
    cell.SetValue(percentage);
    cell.editable = false;
    return cell;
}

// Takes the record index as an argument because one cell object can stand for many records when
// the records are virtual. Cells of other kinds, without a view or unbound, report a size of 0 by
// 0.
QPoint QTableCell::AskViewSize(int record) const
{
    if (m_kind != Kind::View || m_view == nullptr || m_table == nullptr)
        return QPoint(0, 0);
    return m_table->GetViewCellSize(record, m_column, *m_view);
}

QTableCell& QTableRecord::AddViewItem(std::shared_ptr<NView> view)
{
    QTableCell& cell = Add(QTableCell::Kind::View);
    cell.SetView(std::move(view));
    cell.editable = false;
    return cell;
}

// ---------------------------------------------------------------------------------------------

struct QTableRowModel::ColumnKeys
{
    // Set as soon as one cell of the column is bound, other than a check with default;
    // CompareRecords then asks the table first and uses the keys for unbound cells.
    bool bound = false;       // compared by the model, not by keys
    std::vector<std::string> keys; // by record index
};

// The constructor and destructor are defined here, after ColumnKeys, because destroying the
// unique_ptrs in m_keys needs the complete type.
QTableRowModel::QTableRowModel() = default;
QTableRowModel::~QTableRowModel() = default;

QTableColumn& QTableRowModel::AddColumn(const NBaseString& title)
{
    // One above the highest item in use, not the column count: with items 0 and 2 left after a
    // removal, the next column gets 3 and cannot collide with 2.
    int item = 0;
    for (const auto& column : m_columns)
        item = std::max(item, column->item + 1);
    m_columns.push_back(std::make_unique<QTableColumn>(item, title));
    return *m_columns.back();
}

// Puts the new column at item 0 and moves the other columns up by one. Cells already in records
// are not moved, so the records must keep a cell at item 0 for this column.
QTableColumn& QTableRowModel::InsertRowNumberColumn()
{
    for (const auto& column : m_columns)
        ++column->item;
    auto column = std::make_unique<QTableColumn>(0, NString());
    column->width = 10;
    column->alignment = 2;
    column->sortable = false;
    column->groupable = false;
    column->draggable = false;
    column->removable = false;
    column->editable = false;
    m_columns.insert(m_columns.begin(), std::move(column));
    m_rowNumberColumns = 1;
    // The keys are indexed by item, and all items have just shifted; the sort and group lists are
    // shifted below to keep naming the same columns.
    m_keys.clear();
    for (int& item : m_sortItems)
        ++item;
    for (int& item : m_groupOrder)
        ++item;
    return *m_columns.front();
}

QTableColumn* QTableRowModel::GetColumn(int position) const
{
    return position >= 0 && position < GetColumnCount() ? m_columns[std::size_t(position)].get()
                                                        : nullptr;
}

QTableColumn* QTableRowModel::FindColumnOfItem(int item) const
{
    for (const auto& column : m_columns)
        if (column->item == item)
            return column.get();
    return nullptr;
}

int QTableRowModel::GetColumnPosition(const QTableColumn& column) const
{
    for (int i = 0; i < GetColumnCount(); ++i)
        if (m_columns[std::size_t(i)].get() == &column)
            return i;
    return -1;
}

// Leaves a gap in the item numbers instead of closing it, so the remaining columns still match
// their cells. The item must leave the sort and group lists too, or Populate would go on ordering
// by it.
void QTableRowModel::RemoveColumn(int position)
{
    if (position < 0 || position >= GetColumnCount())
        return;
    const int item = m_columns[std::size_t(position)]->item;
    m_columns.erase(m_columns.begin() + position);
    m_sortItems.erase(std::remove(m_sortItems.begin(), m_sortItems.end(), item), m_sortItems.end());
    RemoveFromGroupOrder(item);
}

void QTableRowModel::RemoveAllColumns()
{
    m_columns.clear();
    m_rowNumberColumns = 0;
    m_sortItems.clear();
    m_groupOrder.clear();
    m_keys.clear();
}

// Changes the display order alone; the item number travels with the column, so cells, keys,
// sorting and grouping are unaffected. The target counts after the removal: moving A in A B C D
// from 0 to 2 gives B C A D.
void QTableRowModel::MoveColumn(int from, int to)
{
    if (from < 0 || from >= GetColumnCount() || to < 0 || to >= GetColumnCount() || from == to)
        return;
    std::unique_ptr<QTableColumn> column = std::move(m_columns[std::size_t(from)]);
    m_columns.erase(m_columns.begin() + from);
    m_columns.insert(m_columns.begin() + to, std::move(column));
}

// Replaces the whole sort list with one item. The rows are reordered by the next Populate.
void QTableRowModel::SortBy(int item, bool increasing)
{
    m_sortItems.assign(1, item);
    m_sortIncreasing = increasing;
}

bool QTableRowModel::IsSortItem(int item) const
{
    return std::find(m_sortItems.begin(), m_sortItems.end(), item) != m_sortItems.end();
}

int QTableRowModel::GetSortItem() const
{
    return m_sortItems.empty() ? -1 : m_sortItems.front();
}

// The order of the calls is the nesting, with the first item outermost. An item already present
// keeps its level.
void QTableRowModel::AddToGroupOrder(int item)
{
    if (std::find(m_groupOrder.begin(), m_groupOrder.end(), item) == m_groupOrder.end())
        m_groupOrder.push_back(item);
}

void QTableRowModel::RemoveFromGroupOrder(int item)
{
    m_groupOrder.erase(std::remove(m_groupOrder.begin(), m_groupOrder.end(), item),
                       m_groupOrder.end());
}

// The per-record arrays grow in step with m_records. The -1 entries mean that the record has no
// row until Populate runs.
QTableRecord& QTableRowModel::AddRecord()
{
    assert(m_virtualCount < 0);
    m_records.push_back(std::make_unique<QTableRecord>(*this, GetRecordCount()));
    m_recordSelected.push_back(0);
    m_recordPosition.push_back(-1);
    m_recordOrdered.push_back(-1);
    // Each column's key list has one entry per record, so a new record invalidates all of them.
    m_keys.clear();
    return *m_records.back();
}

// Null when the index is out of range. With virtual records a single record object stands for all
// of them and is given the requested index here, so use the result before the next call: a second
// call changes the index of the first result as well.
QTableRecord* QTableRowModel::GetRecord(int index) const
{
    if (index < 0 || index >= GetRecordCount())
        return nullptr;
    if (m_virtualCount < 0)
        return m_records[std::size_t(index)].get();
    m_records.front()->m_index = index;
    return m_records.front().get();
}

// Needs exactly one record, whose cells serve as the pattern for count virtual ones. Rows appear
// with the next Populate.
void QTableRowModel::SetVirtualRecords(int count)
{
    assert(m_records.size() == 1 && count >= 0);
    m_virtualCount = count;
    m_recordSelected.assign(std::size_t(count), 0);
    m_recordPosition.assign(std::size_t(count), -1);
    m_recordOrdered.assign(std::size_t(count), -1);
    m_keys.clear();
}

void QTableRowModel::Renumber(int from)
{
    for (int i = from; i < GetRecordCount(); ++i)
        m_records[std::size_t(i)]->m_index = i;
}

// Does nothing for virtual records or an unknown index. Codes above the index move down by one:
// with records 1 and 4 selected, removing 2 leaves 1 and 3. Group codes are negative and therefore
// not touched.
void QTableRowModel::RemoveRecord(int index)
{
    if (m_virtualCount >= 0 || GetRecord(index) == nullptr)
        return;
    // Must be read before the arrays shrink; it decides whether the displayed rows need
    // rebuilding.
    const bool hadRow = HasRow(index);
    // Deselecting first takes the code out of m_selection, so that after the shift it cannot stand
    // for the next record.
    if (m_recordSelected[std::size_t(index)] != 0)
        SelectRecord(index, false);
    if (m_hasFocus && m_focusedCode == index)
        m_hasFocus = false;
    for (int& code : m_selection)
        if (code > index)
            --code;
    if (m_hasFocus && m_focusedCode > index)
        --m_focusedCode;
    m_records.erase(m_records.begin() + index);
    m_recordSelected.erase(m_recordSelected.begin() + index);
    m_recordPosition.erase(m_recordPosition.begin() + index);
    m_recordOrdered.erase(m_recordOrdered.begin() + index);
    Renumber(index);
    m_keys.clear();
    if (hadRow)
        Populate();
}

// Does not rebuild the rows, so call Populate before display positions are used again. Virtual
// records cannot be moved.
void QTableRowModel::MoveRecord(int from, int to)
{
    if (m_virtualCount >= 0 || GetRecord(from) == nullptr || GetRecord(to) == nullptr || from == to)
        return;
    // Old index -> new index, for the selection and the focus.
    std::vector<int> moved(m_records.size());
    for (int i = 0; i < GetRecordCount(); ++i)
        moved[std::size_t(i)] = i;
    // Moves one element to its new place and shifts those between by one, for either direction.
    const auto rotate = [from, to](auto& items)
    {
        if (from < to)
            std::rotate(items.begin() + from, items.begin() + from + 1, items.begin() + to + 1);
        else
            std::rotate(items.begin() + to, items.begin() + from, items.begin() + from + 1);
    };
    rotate(m_records);
    rotate(m_recordSelected);
    rotate(moved);
    // Inverts the list of old indices. Moving 1 to 3 among four records makes moved 0 2 3 1, so
    // newIndex is 0 3 1 2: old record 1 is now 3, and old record 2 is now 1.
    std::vector<int> newIndex(moved.size());
    for (std::size_t i = 0; i < moved.size(); ++i)
        newIndex[std::size_t(moved[i])] = int(i);
    for (int& code : m_selection)
        if (code >= 0)
            code = newIndex[std::size_t(code)];
    if (m_hasFocus && m_focusedCode >= 0)
        m_focusedCode = newIndex[std::size_t(m_focusedCode)];
    Renumber(std::min(from, to));
    m_keys.clear();
}

// Empties records, rows, selection and focus and ends virtual mode; columns, sorting and grouping
// stay. Collapse states are lost with the groups, as Populate takes them from m_groups.
void QTableRowModel::ResetContent()
{
    if (!m_selection.empty())
        m_selectionChanged = true;
    m_records.clear();
    m_virtualCount = -1;
    m_groups.clear();
    m_ordered.clear();
    m_visible.clear();
    m_recordPosition.clear();
    m_recordOrdered.clear();
    m_groupPosition.clear();
    m_selection.clear();
    m_recordSelected.clear();
    m_hasFocus = false;
    m_keys.clear();
}

void QTableRowModel::DropKeys(int item)
{
    // m_keys reaches only as far as the highest item used so far, so an item beyond it has nothing
    // to drop.
    if (item >= 0 && item < int(m_keys.size()))
        m_keys[std::size_t(item)].reset();
}

// Builds a byte string whose plain comparison sorts texts the way people read them, without regard
// to case and with numbers by value. Thus "a9" comes before "a12", as its run has one significant
// digit against two. An empty text gives an empty key, which sorts before the others.
std::string QTableRowModel::MakeNaturalKey(const NBaseString& text)
{
    const char* s = text.GetText();
    const int n = text.GetLength();
    std::string key;
    if (n <= 0 || s[0] == 0)
        return key;
    key.reserve(std::size_t(n) + 8);
    // Texts beginning with a letter or digit come after the others.
    key.push_back(CharIsAlnum(s[0]) ? 1 : 0);
    const std::array<std::uint8_t, 256>& ranks = CharRanks();
    int i = 0;
    while (i < n && s[i] != 0)
    {
        if (!CharIsDigit(s[i]))
        {
            key.push_back(char(ranks[static_cast<std::uint8_t>(s[i])]));
            ++i;
            continue;
        }
        int end = i;
        while (end < n && CharIsDigit(s[end]))
            ++end;
        int significant = i;
        // For a run of zeros alone this reaches the end, so zero has no significant digits and
        // sorts before 1.
        while (significant < end && s[significant] == '0')
            ++significant;
        // By the count of significant digits, then the digits, then more leading zeros first.
        key.push_back(char(kDigitRun));
        AppendU16(key, std::min(end - significant, 0xFFFF));
        key.append(s + significant, std::size_t(end - significant));
        // Breaks ties between equal numbers: "007" adds 0xFFFF - 3 and "7" adds 0xFFFF - 1, so
        // "007" comes first.
        AppendU16(key, 0xFFFF - std::min(end - i, 0xFFFF));
        i = end;
    }
    return key;
}

// Builds a column's keys on first use and keeps them until DropKeys or a change to the records
// discards them. A reference stays valid when m_keys grows, because each slot points to its own
// heap object.
QTableRowModel::ColumnKeys& QTableRowModel::KeysOf(int item)
{
    if (item >= int(m_keys.size()))
        m_keys.resize(std::size_t(item) + 1);
    std::unique_ptr<ColumnKeys>& slot = m_keys[std::size_t(item)];
    if (slot != nullptr)
        return *slot;
    slot = std::make_unique<ColumnKeys>();
    ++m_keyBuilds;
    slot->keys.resize(std::size_t(GetRecordCount()));
    for (std::size_t r = 0; r < slot->keys.size(); ++r)
    {
        const QTableCell* cell = GetRecord(int(r))->GetCell(item);
        // A record without this cell keeps an empty key and sorts before the records with one.
        if (cell == nullptr)
            continue;
        if (cell->IsBound() && cell->GetKind() != QTableCell::Kind::CheckWithDefault)
        {
            slot->bound = true;
            continue;
        }
        std::string& key = slot->keys[r];
        switch (cell->GetKind())
        {
        case QTableCell::Kind::Check:
            key = NumberKey(cell->GetValue() != 0 ? 1 : 0);
            break;
        case QTableCell::Kind::CheckWithDefault:
            key = NumberKey(std::uint64_t(cell->GetDisplayState()));
            break;
        case QTableCell::Kind::DateTime:
            key = NumberKey(cell->GetTime());
            break;
        case QTableCell::Kind::Progress:
            // Flipping the sign bit maps signed order to unsigned order: -1 becomes
            // 0x7FFFFFFFFFFFFFFF, just below 0, which becomes 0x8000000000000000.
            key = NumberKey(std::uint64_t(std::int64_t(cell->GetValue())) ^ (1ull << 63));
            break;
        case QTableCell::Kind::Color:
            // As the caption's numbers compare by value, "RGB 9 0 0" comes before "RGB 10 0 0".
            key = MakeNaturalKey(cell->GetGroupCaption());
            break;
        default:
            key = MakeNaturalKey(cell->GetText());
            break;
        }
    }
    return *slot;
}

// Negative, zero or positive as record a sorts before, with or after b. Populate uses it both for
// sorting and for finding where groups begin, so the two agree on which values are equal.
int QTableRowModel::CompareRecords(int item, int a, int b)
{
    ColumnKeys& keys = KeysOf(item);
    if (keys.bound)
    {
        const QTableCell* cell = GetRecord(a)->GetCell(item);
        if (cell == nullptr)
            cell = GetRecord(b)->GetCell(item);
        // Record indices are passed as the table's row numbers, so a bound record must have the
        // index of its table row.
        if (cell != nullptr && cell->IsBound())
            return cell->GetBoundTable()->CompareRows(cell->GetBoundColumn(), a, b);
    }
    const int r = keys.keys[std::size_t(a)].compare(keys.keys[std::size_t(b)]);
    return (r > 0) - (r < 0);
}

// Rebuilds the row order from scratch in four steps: save what should survive, sort the record
// indices, insert group rows, and derive the visible rows.
void QTableRowModel::Populate()
{
    // Collapse states by group path, and the focus, survive the rebuild.
    std::map<std::string, bool> collapsed;
    for (const Group& group : m_groups)
        if (group.collapsed)
            collapsed[group.path] = true;
    // Group numbers are given out anew below, so a focus or selection on a group row would point
    // at some other group.
    if (m_hasFocus && m_focusedCode < 0)
        m_hasFocus = false;
    std::erase_if(m_selection, [](int code) { return code < 0; });

    const int count = GetRecordCount();
    std::vector<int> order(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        order[std::size_t(i)] = i;

    struct SortKey
    {
        int item;
        bool increasing;
    };
    std::vector<SortKey> sortKeys;
    // Group columns come first in the sort, which puts the records of one group next to each
    // other. They sort in increasing order unless the column is also a sort column and the
    // direction is decreasing.
    for (int item : m_groupOrder)
        sortKeys.push_back({item, !IsSortItem(item) || m_sortIncreasing});
    for (int item : m_sortItems)
        if (std::find(m_groupOrder.begin(), m_groupOrder.end(), item) == m_groupOrder.end())
            sortKeys.push_back({item, m_sortIncreasing});
    // Builds all keys up front, so that the comparisons during the sort find them ready.
    for (const SortKey& key : sortKeys)
        (void)KeysOf(key.item);

    if (sortKeys.size() == 1 && !KeysOf(sortKeys[0].item).bound)
    {
        // The usual case: one column of ready keys.
        const std::vector<std::string>& keys = KeysOf(sortKeys[0].item).keys;
        if (sortKeys[0].increasing)
            std::stable_sort(order.begin(), order.end(),
                             [&keys](int a, int b) { return keys[std::size_t(a)] < keys[std::size_t(b)]; });
        else
            std::stable_sort(order.begin(), order.end(),
                             [&keys](int a, int b) { return keys[std::size_t(b)] < keys[std::size_t(a)]; });
    }
    else if (!sortKeys.empty())
    {
        // The first column in which the two records differ decides.
        std::stable_sort(order.begin(), order.end(),
                         [this, &sortKeys](int a, int b)
                         {
                             for (const SortKey& key : sortKeys)
                             {
                                 const int r = CompareRecords(key.item, a, b);
                                 if (r != 0)
                                     return key.increasing ? r < 0 : r > 0;
                             }
                             return false;
                         });
    }

    // Group rows wherever a group column's value changes.
    m_groups.clear();
    m_ordered.clear();
    m_ordered.reserve(order.size() + 16);
    const int levels = int(m_groupOrder.size());
    std::vector<int> open(std::size_t(levels), -1);
    // Grouped by two columns, the records (x,1), (x,2), (y,2) give x, 1, r0, 2, r1, y, 2, r2 in
    // m_ordered. At the third record the outer value changes, so the inner group opens anew
    // although its value is still 2.
    for (std::size_t k = 0; k < order.size(); ++k)
    {
        const int record = order[k];
        int firstChanged = levels;
        for (int level = 0; level < levels; ++level)
            if (k == 0 || CompareRecords(m_groupOrder[std::size_t(level)], order[k - 1], record) != 0)
            {
                firstChanged = level;
                break;
            }
        for (int level = firstChanged; level < levels; ++level)
        {
            const int item = m_groupOrder[std::size_t(level)];
            // Opening a group at a level closes the one before it there. The end is the first
            // index past the group's rows.
            if (open[std::size_t(level)] >= 0)
                m_groups[std::size_t(open[std::size_t(level)])].end = int(m_ordered.size());
            Group group;
            group.parent = level > 0 ? open[std::size_t(level - 1)] : -1;
            group.level = level;
            const QTableColumn* column = FindColumnOfItem(item);
            const QTableCell* cell = GetRecord(record)->GetCell(item);
            group.text = NString(column != nullptr ? column->title : NString(), NStr(": "),
                                 cell != nullptr ? cell->GetGroupCaption() : NString());
            // The path joins the texts of the outer groups and this one, so equal captions under
            // different parents keep separate collapse states. It is built from text because group
            // indices change with each rebuild.
            group.path = (group.parent >= 0 ? m_groups[std::size_t(group.parent)].path : std::string()) +
                         '\x1f' + group.text.GetText();
            group.collapsed = collapsed.contains(group.path);
            group.begin = int(m_ordered.size());
            open[std::size_t(level)] = int(m_groups.size());
            m_groups.push_back(std::move(group));
            m_ordered.push_back(GroupCode(open[std::size_t(level)]));
        }
        m_ordered.push_back(record);
    }
    for (int level = 0; level < levels; ++level)
        if (open[std::size_t(level)] >= 0)
            m_groups[std::size_t(open[std::size_t(level)])].end = int(m_ordered.size());
    // An inner group ends where its outer one does.
    for (Group& group : m_groups)
        if (group.parent >= 0)
            group.end = std::min(group.end, m_groups[std::size_t(group.parent)].end);
    RebuildVisible();
}

// Derives the visible rows from m_ordered without sorting again, which is all that collapsing
// needs. A record gets its place in m_ordered even when hidden, but a display position only when
// shown, else -1.
void QTableRowModel::RebuildVisible()
{
    m_visible.clear();
    m_visible.reserve(m_ordered.size());
    std::fill(m_recordPosition.begin(), m_recordPosition.end(), -1);
    std::fill(m_recordOrdered.begin(), m_recordOrdered.end(), -1);
    m_groupPosition.assign(m_groups.size(), -1);
    for (int i = 0; i < int(m_ordered.size()); ++i)
        if (m_ordered[std::size_t(i)] >= 0)
            m_recordOrdered[std::size_t(m_ordered[std::size_t(i)])] = i;
    for (int i = 0; i < int(m_ordered.size());)
    {
        const int code = m_ordered[std::size_t(i)];
        const int position = int(m_visible.size());
        m_visible.push_back(code);
        if (code >= 0)
        {
            m_recordPosition[std::size_t(code)] = position;
            ++i;
            continue;
        }
        const Group& group = m_groups[std::size_t(GroupOfCode(code))];
        m_groupPosition[std::size_t(GroupOfCode(code))] = position;
        // Jumps over everything in a collapsed group, inner groups included. With x collapsed in
        // the example in Populate, the visible rows are x, y, 2 and r2.
        i = group.collapsed ? group.end : i + 1;
    }
}

// The position must be in range; callers check it first.
int QTableRowModel::CodeAt(int position) const
{
    return m_visible[std::size_t(position)];
}

int QTableRowModel::PositionOfCode(int code) const
{
    return code >= 0 ? m_recordPosition[std::size_t(code)]
                     : m_groupPosition[std::size_t(GroupOfCode(code))];
}

bool QTableRowModel::IsGroupRow(int position) const
{
    return position >= 0 && position < GetRowCount() && CodeAt(position) < 0;
}

int QTableRowModel::GetRecordAt(int position) const
{
    if (position < 0 || position >= GetRowCount())
        return -1;
    const int code = CodeAt(position);
    return code >= 0 ? code : -1;
}

int QTableRowModel::GetPositionOfRecord(int record) const
{
    return record >= 0 && record < GetRecordCount() ? m_recordPosition[std::size_t(record)] : -1;
}

// Also true for a record hidden in a collapsed group, unlike GetPositionOfRecord, which gives -1
// for it.
bool QTableRowModel::HasRow(int record) const
{
    return record >= 0 && record < GetRecordCount() && m_recordOrdered[std::size_t(record)] >= 0;
}

NString QTableRowModel::GetGroupRowText(int position) const
{
    return IsGroupRow(position) ? m_groups[std::size_t(GroupOfCode(CodeAt(position)))].text
                                : NString();
}

int QTableRowModel::GetGroupRowLevel(int position) const
{
    return IsGroupRow(position) ? m_groups[std::size_t(GroupOfCode(CodeAt(position)))].level : -1;
}

int QTableRowModel::GetRowLevel(int position) const
{
    // A record is indented one step further than the innermost group level.
    return IsGroupRow(position) ? GetGroupRowLevel(position) : int(m_groupOrder.size());
}

bool QTableRowModel::IsGroupRowCollapsed(int position) const
{
    return IsGroupRow(position) && m_groups[std::size_t(GroupOfCode(CodeAt(position)))].collapsed;
}

void QTableRowModel::SetGroupRowCollapsed(int position, bool collapsed)
{
    if (!IsGroupRow(position))
        return;
    Group& group = m_groups[std::size_t(GroupOfCode(CodeAt(position)))];
    if (group.collapsed == collapsed)
        return;
    group.collapsed = collapsed;
    RebuildVisible();
}

void QTableRowModel::SetAllGroupsCollapsed(bool collapsed)
{
    for (Group& group : m_groups)
        group.collapsed = collapsed;
    RebuildVisible();
}

// Opens the groups around a record so that it gets a display position; returns whether anything
// changed. Selection and focus are left alone.
bool QTableRowModel::ExpandGroupsOf(int record)
{
    if (!HasRow(record) || m_groups.empty())
        return false;
    // The innermost group is the last one that begins before the record's place.
    const int place = m_recordOrdered[std::size_t(record)];
    int group = -1;
    // Groups begin in increasing order, so the last one that spans the place is the innermost.
    // Groups already closed before the place are passed over by the test of end.
    for (int g = 0; g < int(m_groups.size()) && m_groups[std::size_t(g)].begin < place; ++g)
        if (m_groups[std::size_t(g)].end > place)
            group = g;
    bool expanded = false;
    for (; group >= 0; group = m_groups[std::size_t(group)].parent)
        if (m_groups[std::size_t(group)].collapsed)
        {
            m_groups[std::size_t(group)].collapsed = false;
            expanded = true;
        }
    if (expanded)
        RebuildVisible();
    return expanded;
}

bool QTableRowModel::IsRowSelected(int position) const
{
    if (position < 0 || position >= GetRowCount())
        return false;
    const int code = CodeAt(position);
    return code >= 0 ? m_recordSelected[std::size_t(code)] != 0
                     : m_groups[std::size_t(GroupOfCode(code))].selected;
}

bool QTableRowModel::IsRecordSelected(int record) const
{
    return record >= 0 && record < GetRecordCount() && m_recordSelected[std::size_t(record)] != 0;
}

void QTableRowModel::SelectRow(int position, bool select)
{
    // Stopping when the state already matches keeps codes unique in m_selection and ensures that
    // the erase below finds its code.
    if (position < 0 || position >= GetRowCount() || IsRowSelected(position) == select)
        return;
    const int code = CodeAt(position);
    if (select && !m_multipleSelection)
        ClearSelection();
    if (code >= 0)
        m_recordSelected[std::size_t(code)] = select ? 1 : 0;
    else
        m_groups[std::size_t(GroupOfCode(code))].selected = select;
    if (select)
        m_selection.push_back(code);
    else
        m_selection.erase(std::find(m_selection.begin(), m_selection.end(), code));
    m_selectionChanged = true;
}

// Works by record index, so it also reaches records that have no visible row.
void QTableRowModel::SelectRecord(int record, bool select)
{
    if (record < 0 || record >= GetRecordCount() || IsRecordSelected(record) == select)
        return;
    if (select && !m_multipleSelection)
        ClearSelection();
    m_recordSelected[std::size_t(record)] = select ? 1 : 0;
    if (select)
        m_selection.push_back(record);
    else
        m_selection.erase(std::find(m_selection.begin(), m_selection.end(), record));
    m_selectionChanged = true;
}

void QTableRowModel::ClearSelection()
{
    if (m_selection.empty())
        return;
    // Resets the flags through the selection list, so the cost depends on the number of selected
    // rows and not on the table's size.
    for (int code : m_selection)
        if (code >= 0)
            m_recordSelected[std::size_t(code)] = 0;
        else
            m_groups[std::size_t(GroupOfCode(code))].selected = false;
    m_selection.clear();
    m_selectionChanged = true;
}

std::vector<int> QTableRowModel::GetSelectionOrder() const
{
    std::vector<int> records;
    records.reserve(m_selection.size());
    // A selected group row is returned as -1, so the list keeps the length and order of the
    // selection; callers must expect such entries.
    for (int code : m_selection)
        records.push_back(code >= 0 ? code : -1);
    return records;
}

// Gives kNoRow without a focus, and -1 when the focused row is hidden by a collapsed group.
int QTableRowModel::GetFocusedPosition() const
{
    return m_hasFocus ? PositionOfCode(m_focusedCode) : kNoRow;
}

int QTableRowModel::GetFocusedRecord() const
{
    return m_hasFocus && m_focusedCode >= 0 ? m_focusedCode : -1;
}

// Remembers the code and not the position, so the focus stays with its row when others are
// collapsed. A position out of range removes the focus.
void QTableRowModel::SetFocusedPosition(int position)
{
    m_hasFocus = position >= 0 && position < GetRowCount();
    if (m_hasFocus)
        m_focusedCode = CodeAt(position);
}

int QTableRowModel::GetCellColorNumber(int position, bool sortedColumn, bool striped)
{
    const bool odd = striped && position % 2 != 0;
    if (sortedColumn)
        return odd ? 48 : 47;
    return odd ? 46 : 45;
}

int QTableRowModel::MeasureBestFit(int item,
                                   const std::function<int(const NBaseString&)>& textWidth,
                                   int* rowsRead) const
{
    const int rows = GetRowCount();
    int read = 0;
    int width = 0;
    const QTableColumn* column = FindColumnOfItem(item);
    // The row number column is measured by its highest number, rows - 1, plus a margin of 10.
    if (column != nullptr && GetColumnPosition(*column) < m_rowNumberColumns)
    {
        width = textWidth(NString(std::to_string(rows - 1).c_str())) + 10;
    }
    else
    {
        // Samples about a hundred rows of a long table: 1000 rows give a step of 10, while up to
        // 149 give a step of 1. Counting down from the end makes sure that the last row is
        // included.
        const int step = std::max(1, int(std::lround(rows / 100.0)));
        for (int position = rows - 1; position >= 0; position -= step)
        {
            // Group rows count as read too, although they have no cell to measure.
            ++read;
            const QTableRecord* record = GetRecord(GetRecordAt(position));
            const QTableCell* cell = record != nullptr ? record->GetCell(item) : nullptr;
            if (cell == nullptr)
                continue;
            // Text is capped at 180 before the margin, so one long entry widens the column to 190
            // at most; views count at their full width.
            const int text = cell->GetKind() == QTableCell::Kind::View
                                 ? cell->AskViewSize(record->GetIndex()).x
                                 : std::min(textWidth(cell->GetText()), 180);
            width = std::max(width, text + 10);
        }
    }
    if (rowsRead != nullptr)
        *rowsRead = read;
    return width;
}

std::vector<int> QTableRowModel::GetVisibleViewItems() const
{
    std::vector<int> items;
    if (m_records.empty())
        return items;
    // The first record stands for all, so a column counts as a view column by the kind of its cell
    // there.
    const QTableRecord& first = *m_records.front();
    for (const auto& column : m_columns)
        if (const QTableCell* cell = column->visible ? first.GetCell(column->item) : nullptr;
            cell != nullptr && cell->GetKind() == QTableCell::Kind::View)
            items.push_back(column->item);
    return items;
}

std::vector<int> QTableRowModel::MeasureRowHeights(int textHeight) const
{
    // The text height is the minimum, and group rows keep it; a taller view raises its own row.
    std::vector<int> heights(std::size_t(GetRowCount()), textHeight);
    const std::vector<int> items = GetVisibleViewItems();
    if (items.empty())
        return heights;
    for (int position = 0; position < GetRowCount(); ++position)
    {
        const int index = GetRecordAt(position);
        const QTableRecord* record = GetRecord(index);
        if (record == nullptr)
            continue;
        int& height = heights[std::size_t(position)];
        for (int item : items)
            if (const QTableCell* cell = record->GetCell(item))
                height = std::max(height, cell->AskViewSize(index).y);
    }
    return heights;
}

void QTableRowModel::ChooseComboValue(int record, int item, const QTableConstraint& constraint)
{
    const QTableColumn* column = FindColumnOfItem(item);
    if (column != nullptr && column->applyToSelection)
    {
        // The choice goes to the selected records instead of the edited one, which changes only if
        // it is selected itself. Group rows appear as -1, for which GetRecord gives null.
        for (int selected : GetSelectionOrder())
            if (const QTableRecord* other = GetRecord(selected))
                if (QTableCell* cell = other->GetCell(item))
                    cell->ChooseConstraint(constraint);
        return;
    }
    if (const QTableRecord* own = GetRecord(record))
        if (QTableCell* cell = own->GetCell(item))
            cell->ChooseConstraint(constraint);
}

// Cancels a pending Reset, which would otherwise write to the destroyed object.
QComboCloseGuard::~QComboCloseGuard()
{
    QDelayedCallbackManager::Get().RemoveAll(this);
}

// Marks the list as closing for kClosingSeconds, after which the scheduled Reset clears the mark.
void QComboCloseGuard::OnListClosed()
{
    m_closing = true;
    QDelayedCallbackManager::Get().Schedule(kClosingSeconds, &Reset, this);
}

void QComboCloseGuard::Reset(void* data)
{
    static_cast<QComboCloseGuard*>(data)->m_closing = false;
}
