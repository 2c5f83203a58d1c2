#pragma once

#include "ui/QControl.h"
#include "ui/QTableControlPeer.h"
#include "ui/QTableRowModel.h"

#include <vector>

class NView;
class QBaseWindow;

/// What a table asks of the report window that holds it; report windows implement it.
class QTableReportHost
{
public:
    virtual ~QTableReportHost() = default;
    /// A table report: its numeric columns offer the cumulative histogram.
    [[nodiscard]] virtual bool IsTableReport() const = 0;
    /// Whether the window's tables draw the frame of the focused row.
    [[nodiscard]] virtual bool ShowsFocusFrame() const = 0;
};

/// The table control: a multi-column list of records with sortable, groupable columns, a
/// selection and a focused record, in the place of a placeholder control of the dialog. The
/// peer holds the rows; the control holds the callbacks and runs the selection and focus
/// logic. Records are counted in the order of adding; display order shows only where an
/// operation says so. User-interface thread only.
class QTableControl : public QControl
{
public:
    using RuntimeClass = TRuntimeClass<QTableControl, QControl>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    using FocusCallback = void (*)(QTableControl* table, int record);
    using TableCallback = void (*)(QTableControl* table);
    using ColumnCallback = void (*)(QTableControl* table, QTableColumn* column);
    /// The report framework's handler of "Show Cumulative Histogram".
    using HistogramHandler = void (*)(QTableControl& table, QTableColumn& column);

    /// Seconds between the last change and the focus and selection callbacks.
    static constexpr double kCallbackDelay = 0.3;

    /// The flags the peer reads.
    struct Options
    {
        bool editCells = false;     // in-place editing of ordinary records' cells
        bool sortByHeader = false;  // a click on a header sorts
        bool groupByMenu = true;    // the header menu offers the group-by commands
        bool hideUnfocusedSelection = false;
        bool stripedRows = true;
        bool stretchLastColumn = false;
        bool dragRows = false;      // rows move inside the table by dragging
        bool header = true;         // the column header shows
        bool gridLines = true;      // lines between the cells
    };

    /// Kind 16 in the place of the supervisor's control of identifier, which goes (with its
    /// native window); the native table takes its rectangle, with a border when asked.
    QTableControl(QControlsSupervisor* supervisor, int identifier, bool border);
    /// The peer goes first.
    ~QTableControl() override;

    /// Installs the native tables' factory (null: none); answers the one it replaces.
    static QTableControlPeer::Factory* InstallPeerFactory(QTableControlPeer::Factory* factory);
    static HistogramHandler SetHistogramHandler(HistogramHandler handler);
    [[nodiscard]] static HistogramHandler GetHistogramHandler();

    [[nodiscard]] QTableControlPeer* GetTablePeer() const;
    /// The peer's rows (an empty set when the table has no peer).
    [[nodiscard]] QTableRowModel& GetRows() const;
    /// The window that holds the table; null when the supervisor is no window.
    [[nodiscard]] QBaseWindow* GetParentWindow() const;
    /// The report window interface of the parent window; null when it has none.
    [[nodiscard]] QTableReportHost* GetReportHost() const;

    /// Selection changed: returns the focused record; report tables move the focus.
    virtual int OnSelectionChanged();
    /// A new view for a view cell of the model column; the caller owns it. Null in the base.
    [[nodiscard]] virtual NView* CreateCellView(int column);

    // Columns.
    /// One column per title, item 0, 1, 2 ...; with internalNames each gets its title as its
    /// internal name, with tooltips its title as the tooltip of its header. Clears the
    /// user-sized flag.
    void SetColumns(const std::vector<NString>& titles, bool internalNames, bool tooltips = false);
    /// Removes every column; the next SetColumns starts again at item 0.
    void RemoveAllColumns();
    [[nodiscard]] QTableColumn* GetColumn(int index) const;
    /// Inserts the row-number column at the front (item 0; the others move up one item).
    QTableColumn& AddRowNumberColumn();

    // Records and rows.
    void Populate();
    void ResetContent();
    void RemoveRecord(int record);
    /// 0 without rows, else rows × the first row's height + 1.
    [[nodiscard]] int GetContentHeight() const;

    // Focus.
    [[nodiscard]] int GetFocusedRecord() const;
    void FocusRecord(int record);
    /// One row up or down; with several rows selected, to the next selected row that way.
    void MoveFocus(bool up);

    // Selection.
    [[nodiscard]] bool HasSelection() const;
    /// Record indexes of the selected rows (no group rows): in selection order, or with
    /// rowOrder in display order.
    void GetSelectedRecords(std::vector<int>& out, bool rowOrder) const;
    void GetAllRecords(std::vector<int>& out) const;
    [[nodiscard]] bool IsRecordSelected(int record) const;
    /// Exactly these records become the selection; no callback runs.
    void SelectRecords(const std::vector<int>& records, bool focus);
    void SelectRecord(int record);
    void SelectAll(bool select);
    /// The record of the selected row nearest to the record's row; a tie goes to the row below.
    [[nodiscard]] int GetNearestSelectedRecord(int record) const;

    // Fitting.
    void BestFitAllColumns();
    void BestFitLastColumn();
    /// Widens every column whose title the header would cut.
    void FitColumnsToTitles();
    /// The peer's answer: the table width that shows every column whole; 0 without a peer.
    [[nodiscard]] int GetWidthForColumns() const;

    // Options.
    void SetControlSwitch(bool on);
    void SetColumnSortAllowed(bool on);
    void SetPaintSwitch(bool on);
    void SetLayoutSwitch(bool on);
    void SetStripedRows(bool on);
    void SetControlValue(bool on);
    void SetRowDragging(bool on);
    void SetHeaderShown(bool on);
    void SetGridLines(bool on);
    [[nodiscard]] const Options& GetOptions() const { return m_options; }

    // Callbacks.
    void SetFocusCallback(FocusCallback callback) { m_focusCallback = callback; }
    void SetSelectionCallback(TableCallback callback) { m_selectionCallback = callback; }
    void SetColumnCallback(ColumnCallback callback) { m_columnCallback = callback; }
    [[nodiscard]] ColumnCallback GetColumnCallback() const { return m_columnCallback; }
    void SetDropCallback(TableCallback callback) { m_dropCallback = callback; }
    void SetDelayFocusCallback(bool delay) { m_delayFocus = delay; }
    void SetDelaySelectionCallback(bool delay) { m_delaySelection = delay; }
    void FireFocusCallback();
    void FireSelectionCallback();

    // What the peer reports.
    /// The user changed the selection: OnSelectionChanged, a new undo batch, then the
    /// selection and focus callbacks (each 0.3 s after the last change when delayed).
    void NotifySelectionChanged();
    /// The user moved the focus: the focus callback 0.3 s later unless the row is a group row.
    void NotifyFocusChanged();
    /// The user changed the columns through the header.
    void NotifyColumnsChanged(QTableColumn* column);
    /// The user dropped (moved) records onto the table.
    void NotifyDropped();
    /// The user pressed the copy key (Ctrl+C): the supervisor's notification with code 0.
    void NotifyCopyKey();

    // The header's context menu.
    struct MenuEntry
    {
        int id; // 0: a separator
        const char* text;
    };
    enum MenuCommand
    {
        kBestFit = 1,
        kBestFitAll = 2,
        kShowHistogram = 3,
        kHideGroupBy = 5,
        kAddToGroupBy = 6,
        kRemoveFromGroupBy = 7,
    };
    /// The entries of the menu for a right click on a column header (column, null when none) or,
    /// with onGroupBy, in the group-by strip (column: the grouped column under the point).
    [[nodiscard]] std::vector<MenuEntry> GetHeaderMenu(const QTableColumn* column,
                                                       bool onGroupBy) const;
    /// Runs a command of the menu for column, then redraws.
    void RunHeaderCommand(int id, QTableColumn* column);
    /// Shows the header menu (GetHeaderMenu) as a pop-up menu with its corner at the screen
    /// point and runs the chosen command; the group-by commands then call the column callback.
    void TrackHeaderMenu(QTableColumn* column, bool onGroupBy, const QPoint& screenPoint);

private:
    static void OnFocusDelayPassed(void* data);
    static void OnSelectionDelayPassed(void* data);
    void HideGroupBy();
    void SetOption(bool Options::*option, bool on);

    Options m_options;
    FocusCallback m_focusCallback = nullptr;
    TableCallback m_selectionCallback = nullptr;
    ColumnCallback m_columnCallback = nullptr;
    TableCallback m_dropCallback = nullptr;
    bool m_delayFocus = true;
    bool m_delaySelection = true;
};
