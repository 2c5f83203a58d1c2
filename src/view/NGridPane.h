#pragma once

#include "base/NDynamicArray.h"
#include "base/NModificationNotifier.h"
#include "ui/DelayedCallback.h"
#include "view/NView.h"

#include <memory>

class NGridCell;
class NGridPane;

/// The page control of a report grid: the grid sets its page number (from 1), page count and
/// whether it is enabled; the report decides what it shows.
class NGridPageControl
{
public:
    virtual ~NGridPageControl() = default;
    /// The grid the control pages; set by the grid at its construction.
    virtual void SetGrid(NGridPane* grid) = 0;
    /// pageCount < 0 leaves the count.
    virtual void SetPage(int page, int pageCount) = 0;
    virtual void Enable(bool enabled) = 0;
};

/// Lays out NGridCell views in columns and rows, shows one page of them at a time (or lets its
/// parent scroll it when it is larger), keeps the cell selection of the click-selection rules,
/// lets the user reorder cells by dragging, and re-lays itself out through two delayed
/// callbacks, so that any number of changes before an idle pass cost one layout.
/// The cells are owned. User-interface thread only.
class NGridPane : public NView
{
public:
    using RuntimeClass = TRuntimeClass<NGridPane, NView>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Selection modes.
    static constexpr int kSelectNone = 0;
    static constexpr int kSelectSingle = 1;
    static constexpr int kSelectExtended = 2;
    static constexpr int kSelectMultiple = 3;
    /// Room left for a scroll bar by the scroll modes 1 and 2.
    static constexpr int kScrollBarRoom = 16;
    /// GetDistanceToShown of a negative index.
    static constexpr int kFarAway = 1000000;

    using SelectionCallback = void (*)(void* userData);

    /// A grid of one column, no rows, fixed cell size (0, 0): nothing is visible until a size
    /// is set. pageControl (not owned) is linked to this grid.
    NGridPane(NBaseView* parent, NGridPageControl* pageControl);
    /// Deletes the cells and forgets the callbacks and the last move naming this grid.
    ~NGridPane() override;

    // The cell list.
    /// Appends a cell not in the grid yet (owned from now on), hidden and unselected until a
    /// page shows it, and posts the re-layout without deletion.
    void AddCell(NGridCell* cell);
    /// False for an invalid index.
    bool DeleteCell(int index);
    virtual void DeleteAllCells();
    /// Deletes every cell, the last first, that is empty and may be deleted so.
    void DeleteEmptyCells();
    [[nodiscard]] int GetCount() const { return m_cells.GetCount(); }
    [[nodiscard]] NGridCell* GetCell(int index) const;
    /// Searching from the last; -1 when absent.
    [[nodiscard]] int IndexOf(const NVisualObject* cell) const;
    /// The cell's GetItem; null for an invalid index.
    [[nodiscard]] void* GetCellItem(int index) const;

    // Activation.
    /// Nothing; report grids open their cells here.
    virtual void OnCellsActivated(const NDynamicArray<int>& indices);
    /// OnCellsActivated with the cell's index when it is in the grid.
    virtual void OnCellDoubleClicked(NGridCell* cell);
    /// What a report grid does with its selected cells (ascending indices); nothing here.
    virtual void ActOnSelectedCells(const NDynamicArray<int>& indices);

    // Moves.
    /// Takes the cell at from out and inserts it at to, or with rotate turns the whole list by
    /// to - from; false unless both indices are valid.
    bool MoveCellRaw(int from, int to, bool rotate);
    /// MoveCellRaw, Layout, and the move becomes the last move; answers to, 0 on failure.
    int MoveCell(int from, int to, bool rotate);
    /// Moves the last move's cells back (recording the reverse move), when the grid it names is
    /// visible, has cells, and the application agrees.
    static void SwitchLastMove();
    /// The cell added last moves into the last place of the shown page.
    void BringLastIntoPage();
    /// Forgets the last move when it names grid.
    static void ClearLastMove(const NGridPane* grid);
    /// The grid of the last move; null when none.
    [[nodiscard]] static NGridPane* GetLastMoveGrid();

    // Sizing.
    /// A value of 0 or less makes that dimension automatic; the cells then follow the size.
    void SetGridSize(int columns, int rows);
    /// (columns, rows), 0 for an automatic dimension.
    [[nodiscard]] QPoint GetGridSize() const;
    /// Fixed cells of size, columns and rows fitting the parent in scrollMode (0 paging; 1
    /// rows kept, columns added; 2 columns kept, rows added).
    void SetCellSize(const QPoint& size, int scrollMode);
    void SetCellSizeForArea(const QPoint& area, const QPoint& cellSize);
    /// columnHint must be 1 or more.
    void SetCellSizeAndHints(int columnHint, int rowHint, const QPoint& cellSize);
    /// The largest first extents over the cells; (0, 0) without cells.
    [[nodiscard]] QPoint GetPreferredCellSize() const;
    /// Columns and rows for the non-empty cells plus extra, for the automatic dimensions.
    void ComputeAutoGrid(int extra);
    [[nodiscard]] const QPoint& GetCellSize() const { return m_cellSize; }
    [[nodiscard]] int GetColumns() const { return m_columns; }
    [[nodiscard]] int GetRows() const { return m_rows; }
    [[nodiscard]] int GetCellsPerPage() const { return m_cellsPerPage; }
    /// Whether the cells take their size from the grid's (a grid of columns and rows).
    [[nodiscard]] bool TakesCellSizeFromGrid() const { return !m_fixedCellSize; }
    /// Whether the grid arranges its columns and rows from a fixed cell size (SetCellSize).
    [[nodiscard]] bool ArrangesFromCellSize() const { return m_fitToCells; }
    [[nodiscard]] int GetPageCount() const { return m_pages; }

    // Layout.
    void Layout() override;
    /// Fixed cell size cleared, then Layout.
    void RelayoutNow();
    /// What the delayed callbacks run.
    void Relayout(bool deleteEmpty);
    void ShowPage();
    void OnResized() override;

    // Pages.
    void SetFirstShown(int index, bool show);
    [[nodiscard]] int GetFirstShown() const { return m_firstShown; }
    bool GoToPage(int page);
    void GetShownCells(NDynamicArray<NGridCell*>& cells) const;
    /// The cells of the shown page in page order (with wrap, the first cells after the last).
    [[nodiscard]] const NDynamicArray<NVisualObject*>& GetShownList() const { return m_shown; }
    void ShowFirstOf(const NDynamicArray<NGridCell*>& cells);
    [[nodiscard]] int GetLastShownIndex() const;
    [[nodiscard]] int GetPageOf(int index) const { return index / m_cellsPerPage; }
    [[nodiscard]] int GetPageStart(int page) const { return page * m_cellsPerPage; }
    [[nodiscard]] int GetDistanceToShown(int index) const;
    void ScrollCellIntoView(int index);
    /// (column, row) of the index.
    [[nodiscard]] QPoint GetCellPosition(int index) const;
    /// The cell's origin in the grid's own coordinates.
    [[nodiscard]] QPoint GetCellOrigin(int index) const;
    void SetWrap(bool wrap) { m_wrap = wrap; }
    [[nodiscard]] bool GetWrap() const { return m_wrap; }

    // Selection.
    bool SelectView(NBaseView* view, int keys) override;
    /// Deselects every cell but except (null: none).
    void DeselectAll(const NGridCell* except);
    /// Ascending.
    void GetSelectedIndices(NDynamicArray<int>& indices) const;
    /// From the highest index to the lowest.
    void GetSelectedCells(NDynamicArray<NGridCell*>& cells) const;
    void SelectIndices(const NDynamicArray<int>& indices);
    /// The indices of the cells whose key is among keys, in cell order.
    void FindIndicesForKeys(const NDynamicArray<int>& keys, NDynamicArray<int>& out) const;
    void SetSelectionMode(int mode) { m_selectionMode = mode; }
    [[nodiscard]] int GetSelectionMode() const { return m_selectionMode; }
    void SetSelectionRoot(bool root) { m_selectionRoot = root; }
    [[nodiscard]] bool IsSelectionRoot() const { return m_selectionRoot; }
    [[nodiscard]] int GetSelectedCount() const { return m_selectedCount; }
    void SetSelectionCallback(SelectionCallback callback, void* userData);
    void SetDragEnabled(bool enabled) { m_dragEnabled = enabled; }
    [[nodiscard]] bool IsDragEnabled() const { return m_dragEnabled; }
    /// The process-wide anchor of Shift ranges; null when none.
    [[nodiscard]] static NBaseView* GetSelectionAnchor();

    /// Null when the grid was made without one.
    [[nodiscard]] NGridPageControl* GetPageControl() const { return m_pageControl; }
    /// A page control going away before the grid is no longer called.
    void ForgetPageControl(const NGridPageControl* control)
    {
        if (m_pageControl == control)
            m_pageControl = nullptr;
    }

    /// Listeners learn at idle time that the shown page changed.
    [[nodiscard]] NModificationNotifier::Object& GetNotifier() { return m_notifier; }

    // The view tree.
    void GetChildren(RBaseArray& children) const override;
    void GetDrawChildren(RBaseArray& children) const override;
    /// Nothing: cells come through AddCell.
    void AddChild(NVisualObject* child) override;
    /// The cell leaves the lists; an emptied grid lets the enclosing grid drop its cell.
    void RemoveChild(NVisualObject* child) override;
    /// The background where no cell is.
    void Draw(QDrawContext& context, const QRect& rect) override;

    /// Whether the re-layout with (or without) deletion waits for the next idle pass.
    [[nodiscard]] bool IsRelayoutPosted(bool withDeletion) const;

private:
    class RelayoutCallback;

    void FitToParent();
    void ClearScope();
    void UpdatePageControl(int pageCount);

    std::unique_ptr<RelayoutCallback> m_relayoutWithDelete;
    std::unique_ptr<RelayoutCallback> m_relayoutWithoutDelete;
    bool m_selectionRoot = false;
    bool m_autoColumns = false;
    bool m_autoRows = false;
    int m_columns = 1;
    int m_rows = 0;
    int m_cellsPerPage = 1;
    int m_pages = 1;
    NGridPageControl* m_pageControl; // not owned
    int m_firstShown = 0;
    bool m_wrap = false;
    QPoint m_cellSize;
    bool m_fixedCellSize = true;
    bool m_fitToCells = false;
    int m_scrollMode = 0;
    int m_selectionMode = kSelectExtended;
    NDynamicArray<NVisualObject*> m_shown; // the cells of the shown page; drawing children
    NDynamicArray<NVisualObject*> m_cells; // NGridCell, owned
    int m_selectedCount = 0;
    NModificationNotifier::Object m_notifier;
    SelectionCallback m_selectionCallback = nullptr;
    void* m_selectionUserData = nullptr;
    bool m_dragEnabled = false;
};
