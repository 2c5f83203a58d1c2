#pragma once

#include "native/XWidgetPeer.h"
#include "ui/QTableControl.h"
#include "ui/QTableControlPeer.h"
#include "ui/QTableRowModel.h"

#include <wx/panel.h>

#include <vector>

class XTableGridTable;
class wxGrid;
class wxGridEvent;
class wxGridSizeEvent;
class wxStaticText;

/// The native table: a wxGrid over a virtual grid table over the table's own rows (records with
/// typed cells, sorting, grouping, selection, focus), with a strip above the grid that lists the
/// grouped columns. The grid asks only for the cells it shows. Cells are drawn by one renderer
/// per kind of cell; selection, stripes and sorted columns take their colours from the colour
/// table. User-interface thread only.
class XTableControl : public XWidgetPeer<QTableControlPeer, wxPanel>
{
public:
    using Record = QTableRecord;
    using Record_Item = QTableCell;
    using Column = QTableColumn;

    /// Makes the tables of the windows built from our resources.
    class Factory : public QTableControlPeer::Factory
    {
    public:
        QTableControlPeer* Create(QBaseWindow* window, const QRect& rect, bool border) override;
    };

    /// Focus-frame modes.
    static constexpr int kNoFocusFrame = 0;
    static constexpr int kFocusFrameAlways = 1;
    static constexpr int kFocusFrameUnlessHidden = 2;
    /// Width of a combo cell's drop-down strip.
    static constexpr int kComboButtonWidth = 18;

    /// In parent at rect (right and bottom inclusive), with a border when asked.
    XTableControl(wxWindow* parent, const QRect& rect, bool border);
    /// Removes the table's scheduled callbacks, then destroys the window.
    ~XTableControl() override;

    QTableRowModel& GetRows() override { return m_rows; }
    void Populate() override;
    void Redraw() override;
    int GetRowHeight() override;
    void SetFocusedRowKeepSelection(int position) override;
    void EnsureVisible(int position) override;
    void BestFitColumn(int item) override;
    void BestFitAllColumns() override;
    void FitLastColumn(bool bestFit) override;
    void FitColumnsToTitles() override;
    int GetWidthForColumns() override;
    /// The width that shows the column's header text whole; 0 without a title.
    [[nodiscard]] int TitleWidth(const QTableColumn& column) const;
    bool IsUserSized() override { return m_userSized; }
    void SetUserSized(bool userSized) override { m_userSized = userSized; }
    void ApplyOptions() override;

    [[nodiscard]] QTableControl* GetOwner() const;
    [[nodiscard]] wxGrid* GetGrid() const { return m_grid; }
    [[nodiscard]] XTableGridTable& GetGridTable() const { return *m_table; }
    [[nodiscard]] wxWindow* GetGroupByStrip() const { return m_strip; }
    /// Whether the table, a child of it or a window it owns has the keyboard focus.
    [[nodiscard]] bool HasFocusWithin() const;

    void SetFocusFrameMode(int mode) { m_focusFrameMode = mode; }
    [[nodiscard]] int GetFocusFrameMode() const { return m_focusFrameMode; }
    /// Whether the focused row gets its frame now.
    [[nodiscard]] bool ShowsFocusFrame() const;
    /// Shows text over the rows area in place of the rows; an empty text shows the rows again.
    void DrawMessage(const NBaseString& text);

    // What the user's actions do; the grid's events call them, tests may too.
    /// A left click on grid cell (row, col), x pixels from the cell's left edge.
    void ClickCell(int row, int col, int x, bool control, bool shift);
    void DoubleClickCell(int row, int col);
    /// The header menu of column (null: none) or, with onGroupBy, of the group-by strip
    /// (column: the grouped column under the point, null for none), at the screen point.
    void ShowHeaderMenu(const QTableColumn* column, bool onGroupBy, const wxPoint& screenPoint);
    /// The combo list of the cell closed.
    void OnComboClosed();
    /// The header shows the tooltip of the column under x (the header window's pixels), or none.
    void UpdateHeaderToolTip(int x);
    [[nodiscard]] bool IsComboClosing() const { return m_comboGuard.IsClosing(); }

private:
    void BindGridEvents();
    void OnCellLeftClick(wxGridEvent& event);
    void OnCellLeftDoubleClick(wxGridEvent& event);
    void OnLabelLeftClick(wxGridEvent& event);
    void OnLabelRightClick(wxGridEvent& event);
    void OnColumnAutoSize(wxGridSizeEvent& event);
    void OnColumnSized(wxGridSizeEvent& event);
    void OnColumnMoved(wxGridEvent& event);
    void OnRowMoved(wxGridEvent& event);
    void OnEditorShown(wxGridEvent& event);
    void OnEditorHidden(wxGridEvent& event);
    void OnCellChanged(wxGridEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    /// Runs the edit callback of the first cell of the row that has one; false when none.
    bool RunEditCallback(int row);
    void OnFocus(wxFocusEvent& event);

    /// Makes the row the focused and only selected one; tells the owner when that changed.
    void SelectOnly(int row);
    /// The user's selection and focus change: the owner is told.
    void AfterUserChange(bool selectionChanged, bool focusChanged);
    /// Starts the in-place edit of the cell (its editor, or the combo list).
    void StartEdit(int row, int col, bool openList);
    void EditColor(int row, int col);
    void UpdateGroupStrip();
    void UpdateColumns();
    void UpdateFrozenColumns();
    /// Rows take the heights their view cells ask for; the others the text-row height.
    void UpdateRowHeights();
    [[nodiscard]] QTableCell* CellAt(int row, int col) const;

    QTableRowModel m_rows;
    wxGrid* m_grid;              // a child of the panel
    XTableGridTable* m_table;    // owned by the grid
    wxPanel* m_strip;            // the group-by strip, a child of the panel
    wxPanel* m_messagePanel;     // over the grid while a message shows
    QComboCloseGuard m_comboGuard;
    NString m_message;
    bool m_userSized = false;
    bool m_startingEdit = false;
    int m_focusFrameMode = kNoFocusFrame;
    int m_frozenColumns = 0;
    int m_textRowHeight = 0;
    bool m_ownRowHeights = false; // some row is not of the text-row height
    std::vector<int> m_viewItems; // the visible view columns the heights were measured with
};
