#pragma once

#include "base/NString.h"
#include "base/QColor.h"
#include "base/QPoint.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class NTable;
class NView;
class QTableRecord;
class QTableRowModel;

/// One choice of a combo column: the caption shown and the value stored.
struct QTableConstraint
{
    NString caption;
    int data = 0;
};

/// A column of a table: its title and what the user may do with it. item is the index of the
/// column's cells in every record, whatever the column's place in the header.
class QTableColumn
{
public:
    QTableColumn(int item, const NBaseString& title) : item(item), title(title) {}

    /// The caption of the constraint with that data value; empty when none.
    [[nodiscard]] NString GetConstraintCaption(int data) const;
    /// The data value of the constraint with that caption; -1 when none.
    [[nodiscard]] int FindConstraintData(const NBaseString& caption) const;

    int item;
    NString title;
    NString internalName;
    NString tooltip; // shown over the column's header; empty: none
    int width = 30;
    bool autoSize = true;
    bool sortable = true;
    bool visible = true;
    bool groupable = true;
    bool draggable = true;
    bool removable = false;
    bool editable = false;
    int alignment = 1; // header and cells: 0 left, 1 centred, 2 right
    std::vector<QTableConstraint> constraints;
    bool comboButton = false;
    // What a report column adds: its header text colour, the apply-to-selection flag of its
    // combo cells and whether its property is numeric.
    bool hasHeaderColor = false;
    QColor headerColor;
    bool applyToSelection = false;
    bool numeric = false;
};

/// A cell of a record (a text cell, or one of the other kinds). A bound cell keeps no value of
/// its own: it reads and writes the model cell (its record's index, its column identifier).
class QTableCell
{
public:
    enum class Kind : std::uint8_t
    {
        Text,
        Check,
        CheckWithDefault,
        Combo,
        Color,
        DateTime,
        Progress,
        View,
    };

    /// Bits of the check-with-default state word.
    static constexpr int kDefaultValue = 1;
    static constexpr int kNo = 2;
    static constexpr int kYes = 4;
    static constexpr int kDefault = 8;

    /// The automatic colour of the colour picker.
    static constexpr std::uint32_t kAutomaticColor = 0xFF000000u;

    /// Called instead of the table's own click, double-click or edit handling of the cell.
    using Callback = void (*)(QTableRowModel& rows, int record, int item);

    QTableCell(QTableRecord& record, int item, Kind kind) : m_record(&record), m_item(item), m_kind(kind) {}

    [[nodiscard]] Kind GetKind() const { return m_kind; }
    [[nodiscard]] int GetItem() const { return m_item; }
    [[nodiscard]] QTableRecord& GetRecord() const { return *m_record; }
    [[nodiscard]] bool IsBound() const { return m_table != nullptr; }
    [[nodiscard]] NTable* GetBoundTable() const { return m_table; }
    [[nodiscard]] int GetBoundColumn() const { return m_column; }
    void Bind(NTable* table, int column);

    /// The text shown: the caption (a bound text cell: the model value as text; a combo cell:
    /// its constraint's caption; a date-time cell without caption: the stored time's text).
    [[nodiscard]] NString GetText() const;
    /// The text the group row of this cell shows after the column title and ": ".
    [[nodiscard]] NString GetGroupCaption() const;

    void SetCaption(const NBaseString& caption);
    [[nodiscard]] const NString& GetCaption() const { return m_caption; }
    /// An in-place edit of a text cell: a bound cell passes the text to the model.
    void SetEditedText(const NBaseString& text);

    /// Check state (check cells), state word (check with default), data value (combo),
    /// percentage (progress); a bound cell reads and writes the model.
    [[nodiscard]] int GetValue() const;
    void SetValue(int value);

    /// Check with default: 0 default yes, 1 yes, 2 no, 3 default no.
    [[nodiscard]] int GetDisplayState() const;
    /// The default when the default applies, else the yes bit.
    [[nodiscard]] bool GetEffectiveValue() const;
    /// Default, then yes, then no, then default again; the default bit stays.
    void CycleState();

    /// Combo: data value of the constraint that the user chose.
    void ChooseConstraint(const QTableConstraint& constraint);

    [[nodiscard]] QColor GetColor() const { return m_color; }
    void SetColor(const QColor& color);
    /// The picker's value: 0x00BBGGRR, or kAutomaticColor.
    [[nodiscard]] std::uint32_t GetColorValue() const;
    void SetColorValue(std::uint32_t value);

    [[nodiscard]] std::uint64_t GetTime() const { return m_time; }
    void SetTime(std::uint64_t time);

    /// Progress colours: colour table numbers.
    int barColor = 9;
    int backgroundColor = 0;

    [[nodiscard]] NView* GetView() const { return m_view.get(); }
    /// The cell owns view.
    void SetView(std::shared_ptr<NView> view) { m_view = std::move(view); }
    /// The size the view of a bound view cell asks for at record (its model's answer, with
    /// the record's content set into the view); (0, 0) when it asks nothing.
    [[nodiscard]] QPoint AskViewSize(int record) const;

    /// Whether the cell allows in-place editing (text and combo cells; its column and the
    /// table must allow it too).
    [[nodiscard]] bool AcceptsInPlaceEdit() const;
    bool editable = true;
    int icon = -1;
    Callback clickCallback = nullptr;
    Callback doubleClickCallback = nullptr;
    Callback editCallback = nullptr;

private:
    /// The model key caches of this cell's column are stale.
    void Changed();
    [[nodiscard]] NString GetBoundText() const;

    QTableRecord* m_record; // not owned; the record owns the cell
    int m_item;
    Kind m_kind;
    NTable* m_table = nullptr; // not owned
    int m_column = -1;
    NString m_caption;
    int m_value = 0;
    QColor m_color;
    std::uint64_t m_time = 0;
    std::shared_ptr<NView> m_view;
};

/// The closing state of a combo cell's list: a click on the cell while its list closes (the
/// flag lasts 0.2 s after the list closed) must not open it again. User-interface thread only.
class QComboCloseGuard
{
public:
    static constexpr double kClosingSeconds = 0.2;

    QComboCloseGuard() = default;
    QComboCloseGuard(const QComboCloseGuard&) = delete;
    QComboCloseGuard& operator=(const QComboCloseGuard&) = delete;
    ~QComboCloseGuard();

    /// The list closed: clicks are ignored until the reset 0.2 s later.
    void OnListClosed();
    [[nodiscard]] bool IsClosing() const { return m_closing; }

private:
    static void Reset(void* data);

    bool m_closing = false;
};

/// A record of a table: its cells in column-item order. Its index is its place in the order
/// of adding.
class QTableRecord
{
public:
    QTableRecord(QTableRowModel& rows, int index) : m_rows(&rows), m_index(index) {}

    [[nodiscard]] int GetIndex() const { return m_index; }
    [[nodiscard]] int GetCellCount() const { return int(m_cells.size()); }
    /// Null for an item the record has no cell for.
    [[nodiscard]] QTableCell* GetCell(int item) const;
    [[nodiscard]] QTableRowModel& GetRows() const { return *m_rows; }

    QTableCell& AddItem(const NBaseString& text);
    QTableCell& AddBoundItem(NTable* table, int column);
    QTableCell& AddCheckItem(bool ticked);
    QTableCell& AddBoundCheckItem(NTable* table, int column);
    /// State word 8 (default applies) over the model's default bit.
    QTableCell& AddCheckWithDefaultItem(NTable* table, int column);
    QTableCell& AddComboItem(int value);
    QTableCell& AddBoundComboItem(NTable* table, int column);
    QTableCell& AddColorItem(const QColor& color);
    QTableCell& AddDateTimeItem(std::uint64_t time);
    QTableCell& AddProgressItem(int percentage);
    QTableCell& AddViewItem(std::shared_ptr<NView> view);

private:
    friend class QTableRowModel;
    QTableCell& Add(QTableCell::Kind kind);

    QTableRowModel* m_rows; // not owned
    int m_index;
    std::vector<std::unique_ptr<QTableCell>> m_cells;
};

/// The rows of a table over its records: the columns, the records (indexed in the order of
/// adding), the displayed rows (records sorted by the sort columns under group rows of the group
/// order, each group collapsed or expanded), the selection and the focused row. Sorting works
/// on an index vector over keys made once per column and dropped when a cell of the column
/// changes. Free of any toolkit. User-interface thread only.
class QTableRowModel
{
public:
    /// No row.
    static constexpr int kNoRow = -1;

    QTableRowModel();
    QTableRowModel(const QTableRowModel&) = delete;
    QTableRowModel& operator=(const QTableRowModel&) = delete;
    ~QTableRowModel();

    // Columns, in header order.
    QTableColumn& AddColumn(const NBaseString& title);
    [[nodiscard]] int GetColumnCount() const { return int(m_columns.size()); }
    /// Null outside the range.
    [[nodiscard]] QTableColumn* GetColumn(int position) const;
    /// The column of that cell item; null when none.
    [[nodiscard]] QTableColumn* FindColumnOfItem(int item) const;
    [[nodiscard]] int GetColumnPosition(const QTableColumn& column) const;
    /// Removes the column at position; it leaves the sort and group orders.
    void RemoveColumn(int position);
    /// Removes every column, the row-number column too, with the sort and group orders.
    void RemoveAllColumns();
    /// Moves the column at from to position to (the user dragged its header).
    void MoveColumn(int from, int to);
    /// A column at the front for item 0 that shows the row number (display position + 1); the
    /// other columns move up one item, so every record's first cell is the row number's.
    QTableColumn& InsertRowNumberColumn();
    [[nodiscard]] int GetRowNumberColumns() const { return m_rowNumberColumns; }

    // Sorting and grouping (by cell item); both take effect at the next Populate.
    /// Clears the sort order, then item alone sorts, increasing or not.
    void SortBy(int item, bool increasing);
    void ClearSort() { m_sortItems.clear(); }
    [[nodiscard]] bool IsSortItem(int item) const;
    [[nodiscard]] int GetSortItem() const;
    [[nodiscard]] bool IsSortIncreasing() const { return m_sortIncreasing; }
    [[nodiscard]] const std::vector<int>& GetGroupOrder() const { return m_groupOrder; }
    void AddToGroupOrder(int item);
    void RemoveFromGroupOrder(int item);
    void ClearGroupOrder() { m_groupOrder.clear(); }
    [[nodiscard]] bool IsGroupByShown() const { return m_groupByShown; }
    void ShowGroupBy(bool shown) { m_groupByShown = shown; }

    // Records.
    QTableRecord& AddRecord();
    [[nodiscard]] int GetRecordCount() const
    {
        return m_virtualCount >= 0 ? m_virtualCount : int(m_records.size());
    }
    /// Null for an index that names no record. In virtual mode every index gives the one
    /// record, set to that index: use it before asking for another.
    [[nodiscard]] QTableRecord* GetRecord(int index) const;
    /// Virtual mode: the one record added stands for count records 0 ... count - 1, whose cells
    /// are bound to a model (nothing is stored per record). Records are then neither added,
    /// removed nor moved until ResetContent.
    void SetVirtualRecords(int count);
    [[nodiscard]] bool IsVirtual() const { return m_virtualCount >= 0; }
    /// Removes the record and its row; the later records move down by one index.
    void RemoveRecord(int index);
    /// The record at from moves to index to (the records between shift by one); the rows follow
    /// at the next Populate. Selection and focus stay with their records.
    void MoveRecord(int from, int to);
    /// Every record, row and the selection go.
    void ResetContent();

    /// Rebuilds the rows from the records: sorted by the sort columns under group rows for the
    /// group order. Selected records stay selected; groups keep their collapse state by caption.
    void Populate();

    // Displayed rows: position 0 ... GetRowCount() - 1, top to bottom. A row is a record's
    // row or a group row.
    [[nodiscard]] int GetRowCount() const { return int(m_visible.size()); }
    [[nodiscard]] bool IsGroupRow(int position) const;
    /// The record index of the row; -1 for a group row or a position outside.
    [[nodiscard]] int GetRecordAt(int position) const;
    /// The record's display position; -1 when it has no row or its row is inside a collapsed
    /// group.
    [[nodiscard]] int GetPositionOfRecord(int record) const;
    /// Whether the record has a row (shown or inside a collapsed group).
    [[nodiscard]] bool HasRow(int record) const;
    /// Group rows: "title: caption", depth (0 for the outermost), collapse state.
    [[nodiscard]] NString GetGroupRowText(int position) const;
    [[nodiscard]] int GetGroupRowLevel(int position) const;
    [[nodiscard]] bool IsGroupRowCollapsed(int position) const;
    /// Depth of any row: group rows their level, records the group count.
    [[nodiscard]] int GetRowLevel(int position) const;
    void SetGroupRowCollapsed(int position, bool collapsed);
    void SetAllGroupsCollapsed(bool collapsed);
    /// Expands the collapsed groups that hold the record; true when one was.
    bool ExpandGroupsOf(int record);
    [[nodiscard]] int GetGroupCount() const { return int(m_groups.size()); }

    // Selection: a set of rows (records and group rows) kept in the order they were selected.
    [[nodiscard]] bool IsRowSelected(int position) const;
    [[nodiscard]] bool IsRecordSelected(int record) const;
    /// Selects or deselects the row; a change sets the selection's change flag.
    void SelectRow(int position, bool select);
    void SelectRecord(int record, bool select);
    void ClearSelection();
    [[nodiscard]] int GetSelectedCount() const { return int(m_selection.size()); }
    /// The selected rows' record indexes in selection order; -1 stands for a group row.
    [[nodiscard]] std::vector<int> GetSelectionOrder() const;
    /// Set by every change of the selection; the table clears it.
    [[nodiscard]] bool IsSelectionChanged() const { return m_selectionChanged; }
    void ResetSelectionChanged() { m_selectionChanged = false; }
    void SetMultipleSelection(bool on) { m_multipleSelection = on; }
    [[nodiscard]] bool IsMultipleSelection() const { return m_multipleSelection; }

    // Focus.
    /// The focused row's display position; kNoRow when none or hidden.
    [[nodiscard]] int GetFocusedPosition() const;
    /// The focused row's record index; -1 for none or a group row.
    [[nodiscard]] int GetFocusedRecord() const;
    /// Focuses the row at position (kNoRow: none); the selection stays.
    void SetFocusedPosition(int position);

    /// The colour table number of a cell's background: sorted columns 47, or 48 on odd rows
    /// with stripes; other columns 45, or 46 on odd rows with stripes.
    [[nodiscard]] static int GetCellColorNumber(int position, bool sortedColumn, bool striped);

    /// Order of two records by item, as a sort by that column orders them (increasing).
    [[nodiscard]] int CompareRecords(int item, int a, int b);
    /// Key caches built since the last change; tests and benchmarks read it.
    [[nodiscard]] int GetKeyBuildCount() const { return m_keyBuilds; }
    /// The byte-ordered key that orders texts as CompareNatural with digits first does.
    [[nodiscard]] static std::string MakeNaturalKey(const NBaseString& text);

    /// The widest sampled cell of item: every step-th row from the last (step = rows / 100,
    /// rounded, at least 1), min(text width, 180) + 10 each; textWidth measures a text.
    /// rowsRead counts the rows sampled.
    /// A view cell counts the width its view asks for (QTableCell::AskViewSize) as its text's.
    [[nodiscard]] int MeasureBestFit(int item, const std::function<int(const NBaseString&)>& textWidth,
                                     int* rowsRead = nullptr) const;
    /// The height of each displayed row, top to bottom: textHeight, or the largest height that
    /// a view cell of a visible column asks for when larger. Group rows keep textHeight.
    [[nodiscard]] std::vector<int> MeasureRowHeights(int textHeight) const;
    /// The items of the visible columns that hold view cells (whose rows may ask for their own
    /// height), in header order.
    [[nodiscard]] std::vector<int> GetVisibleViewItems() const;

    /// The user chose constraint in the combo cell of record and item: with the column's
    /// apply-to-selection flag every selected record's cell of the item takes it, else that cell.
    void ChooseComboValue(int record, int item, const QTableConstraint& constraint);

    /// A cell of the item changed: its sort keys go.
    void DropKeys(int item);

private:
    struct Group
    {
        int parent = -1;
        int level = 0;
        NString text;     // "title: caption"
        std::string path; // the texts of it and its outer groups
        bool collapsed = false;
        bool selected = false;
        int begin = 0; // its own place in m_ordered; its rows follow up to end (exclusive)
        int end = 0;
    };
    struct ColumnKeys;

    // A row code: >= 0 a record index, < 0 the group -(code + 1).
    [[nodiscard]] static int GroupCode(int group) { return -group - 1; }
    [[nodiscard]] static int GroupOfCode(int code) { return -code - 1; }
    [[nodiscard]] int CodeAt(int position) const;
    [[nodiscard]] int PositionOfCode(int code) const;
    ColumnKeys& KeysOf(int item);
    void RebuildVisible();
    void Renumber(int from);

    std::vector<std::unique_ptr<QTableColumn>> m_columns;
    std::vector<std::unique_ptr<QTableRecord>> m_records;
    int m_virtualCount = -1; // -1: every record is stored
    int m_rowNumberColumns = 0;
    std::vector<int> m_sortItems;
    bool m_sortIncreasing = true;
    std::vector<int> m_groupOrder;
    bool m_groupByShown = false;

    std::vector<Group> m_groups;
    std::vector<int> m_ordered;          // every row code in display order, collapsed or not
    std::vector<int> m_visible;          // the row codes shown
    std::vector<int> m_recordPosition;   // record -> visible position, -1 hidden
    std::vector<int> m_recordOrdered;    // record -> place in m_ordered, -1 no row
    std::vector<int> m_groupPosition;    // group -> visible position, -1 hidden

    std::vector<int> m_selection;        // row codes in selection order
    std::vector<char> m_recordSelected;  // by record index
    bool m_selectionChanged = false;
    bool m_multipleSelection = true;
    int m_focusedCode = 0;
    bool m_hasFocus = false;

    std::vector<std::unique_ptr<ColumnKeys>> m_keys; // by item; null until a sort needs it
    int m_keyBuilds = 0;
};
