/*
 * Keeps an ordered list of cells, divides it into pages of columns times rows and shows one page
 * at a time. m_cells holds the whole list and m_shown the cells on display, which are the ones
 * handed out for drawing. Adding or removing a single cell queues a relayout: Relayout settles
 * columns and rows, Layout computes cell size, page count and rectangles, and ShowPage switches
 * visibility. SelectView applies the selection modes. The last move and the selection anchor are
 * shared by the grids of the process.
 */
#include "view/NGridPane.h"

#include "base/QBusyState.h"
#include "ui/QApplication.h"
#include "view/GlobalColorTable.h"
#include "view/NGridCell.h"
#include "view/QDrawContext.h"
#include "view/QViewServices.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace
{
/// The process-wide last move of cells.
struct LastMove
{
    NGridPane* grid = nullptr; // not owned; cleared when the grid goes
    int from = 0;
    int to = 0;
    bool rotate = false;
};

LastMove s_lastMove;
/// The last view selected by the selection rules; only compared, never dereferenced.
NBaseView* s_anchor = nullptr;

int DivideRoundingUp(int n, int d)
{
    // Seven cells in rows of three give (7 + 2) / 3 = 3 rows; a divisor of 0 or less gives 0
    // instead of a division by zero.
    return d <= 0 ? 0 : (n + d - 1) / d;
}

/// The views of a list of visual objects that are cells.
NGridCell* AsCell(NVisualObject* object)
{
    // The cast is unchecked. It relies on m_cells being filled by AddCell alone, which accepts
    // only cells; AddChild deliberately stores nothing.
    return static_cast<NGridCell*>(object);
}
} // namespace

/// Runs the grid's re-layout (with or without deletion) at the next idle pass.
class NGridPane::RelayoutCallback : public DelayedCallback
{
public:
    RelayoutCallback(NGridPane& grid, bool deleteEmpty) : m_grid(grid), m_deleteEmpty(deleteEmpty)
    {
    }
    void Run() override { m_grid.Relayout(m_deleteEmpty); }

private:
    // The grid owns its callbacks and releases them in its destructor, so the reference is valid
    // for as long as the callback exists.
    NGridPane& m_grid;
    bool m_deleteEmpty;
};

const NRuntimeInfo NGridPane::s_runtimeInfo("NGridPane");

int NGridPane::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NGridPane::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NGridPane::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NGridPane::NGridPane(NBaseView* parent, NGridPageControl* pageControl)
    : NView(parent), m_relayoutWithDelete(std::make_unique<RelayoutCallback>(*this, true)),
      m_relayoutWithoutDelete(std::make_unique<RelayoutCallback>(*this, false)),
      m_pageControl(pageControl)
{
    if (m_pageControl != nullptr)
        m_pageControl->SetGrid(this);
}

NGridPane::~NGridPane()
{
    NGridPane::DeleteAllCells();
    m_relayoutWithDelete.reset();
    m_relayoutWithoutDelete.reset();
    // The record is process-wide and SwitchLastMove dereferences its grid, so it must not keep a
    // pointer to a grid that is gone.
    ClearLastMove(this);
    if (m_pageControl != nullptr)
        m_pageControl->SetGrid(nullptr);
}

NGridCell* NGridPane::GetCell(int index) const
{
    return index >= 0 && index < m_cells.GetCount() ? AsCell(m_cells[index]) : nullptr;
}

int NGridPane::IndexOf(const NVisualObject* cell) const
{
    for (int i = m_cells.GetCount() - 1; i >= 0; --i)
        if (m_cells[i] == cell)
            return i;
    return -1;
}

void* NGridPane::GetCellItem(int index) const
{
    NGridCell* cell = GetCell(index);
    return cell != nullptr ? cell->GetItem() : nullptr;
}

void NGridPane::AddCell(NGridCell* cell)
{
    if (cell == nullptr || IndexOf(cell) >= 0)
        return;
    (void)m_cells.Add(cell);
    // The cell is entered in the list by hand before it is attached, because AddChild does nothing
    // in a grid: setting the parent alone would not make it a cell.
    cell->SetParent(this);
    cell->ChangeState(kClearBoth); // hidden and unselected until a page shows it
    // The variant without deletion is queued, so a cell that is still empty when the idle pass
    // comes is not deleted by this request.
    DelayedCallback::Post(m_relayoutWithoutDelete.get());
}

bool NGridPane::DeleteCell(int index)
{
    NGridCell* cell = GetCell(index);
    if (cell == nullptr)
        return false;
    delete cell; // leaves the grid through RemoveChild
    ClearLastMove(this);
    return true;
}

void NGridPane::DeleteAllCells()
{
    NDynamicArray<NVisualObject*> cells;
    // The list is emptied before the cells are deleted. Each leaving cell then gets index -1 in
    // RemoveChild, which returns without searching further or queueing a relayout.
    cells.Swap(m_cells);
    m_shown.SetCount(0);
    for (int i = cells.GetCount() - 1; i >= 0; --i)
        delete AsCell(cells[i]);
    ClearLastMove(this);
}

void NGridPane::DeleteEmptyCells()
{
    // Runs backwards because a deletion shifts only the cells behind it, which have been visited
    // already. A cell goes only when both of its answers are true; the base cell is never empty
    // and so stays.
    for (int i = m_cells.GetCount() - 1; i >= 0; --i)
    {
        NGridCell* cell = GetCell(i);
        if (cell != nullptr && cell->CanDeleteWhenEmpty() && cell->IsEmpty())
            (void)DeleteCell(i);
    }
}

void NGridPane::OnCellsActivated(const NDynamicArray<int>& /*indices*/) {}

void NGridPane::ActOnSelectedCells(const NDynamicArray<int>& /*indices*/) {}

void NGridPane::OnCellDoubleClicked(NGridCell* cell)
{
    const int index = IndexOf(cell);
    if (index < 0)
        return;
    NDynamicArray<int> indices;
    (void)indices.Add(index);
    OnCellsActivated(indices);
}

bool NGridPane::MoveCellRaw(int from, int to, bool rotate)
{
    const int count = m_cells.GetCount();
    if (from < 0 || from >= count || to < 0 || to >= count)
        return false;
    if (!rotate)
    {
        // The target index counts after the removal, so the cell ends exactly at that index:
        // moving 0 to 2 in A B C D gives B C A D.
        NVisualObject* cell = m_cells[from];
        (void)m_cells.RemoveAt(from);
        (void)m_cells.InsertAt(to, cell);
        return true;
    }
    NDynamicArray<NVisualObject*> rotated;
    (void)rotated.CopyFrom(m_cells);
    // Rotation turns the whole list by the distance: 0 to 1 in A B C D gives D A B C. Both indices
    // are in range, so the shift is smaller than the count and one correction by count is enough.
    const int shift = to - from;
    for (int i = 0; i < count; ++i)
    {
        int j = i + shift;
        if (j < 0)
            j += count;
        else if (j >= count)
            j -= count;
        rotated[j] = m_cells[i];
    }
    m_cells.Swap(rotated);
    return true;
}

int NGridPane::MoveCell(int from, int to, bool rotate)
{
    // The answer is the new index, or 0 when an index was out of range, so 0 alone does not tell a
    // refused move from a move to the front.
    if (!MoveCellRaw(from, to, rotate))
        return 0;
    Layout();
    s_lastMove = LastMove{this, from, to, rotate};
    return to;
}

void NGridPane::SwitchLastMove()
{
    NGridPane* grid = s_lastMove.grid;
    if (grid == nullptr || !grid->IsVisible() || grid->GetCount() == 0)
        return;
    if (QViewServices* services = QViewServices::Get())
        if (!services->MaySwitchLastMove(*grid))
            return;
    // The move is repeated with its ends exchanged, and MoveCell records that as the new last
    // move. After a move from 1 to 3 this moves 3 to 1, and a second call moves 1 to 3 again.
    const LastMove move = s_lastMove;
    (void)grid->MoveCell(move.to, move.from, move.rotate);
    const QApplication* application = QApplication::Get();
    if (application != nullptr && application->GetState() == QApplication::State::MouseTask)
        grid->RedrawNow();
    else
        grid->Invalidate();
}

void NGridPane::BringLastIntoPage()
{
    const int count = GetCount();
    if (count < 2)
        return;
    // Brings the cells per page and the first shown index up to date before the last shown index
    // is computed from them.
    Relayout(false);
    const int last = GetLastShownIndex();
    // With 10 cells, 6 per page and the first page shown, cell 9 moves to index 5 and the former
    // cells 5 to 8 move back by one.
    if (last < count - 1)
        (void)MoveCell(count - 1, last, false);
}

void NGridPane::ClearLastMove(const NGridPane* grid)
{
    if (s_lastMove.grid == grid)
        s_lastMove = LastMove{};
}

NGridPane* NGridPane::GetLastMoveGrid()
{
    return s_lastMove.grid;
}

void NGridPane::SetGridSize(int columns, int rows)
{
    // A count of 0 or less means automatic. The 1 stored for it is a placeholder that
    // ComputeAutoGrid replaces below.
    m_autoColumns = columns <= 0;
    m_columns = m_autoColumns ? 1 : columns;
    m_autoRows = rows <= 0;
    m_rows = m_autoRows ? 1 : rows;
    m_fixedCellSize = false;
    // Columns and rows come from here now, no longer from a former fixed cell size.
    m_fitToCells = false;
    if (m_autoColumns || m_autoRows)
        ComputeAutoGrid(0);
    RelayoutNow();
}

QPoint NGridPane::GetGridSize() const
{
    // Automatic directions are reported as 0, the form in which SetGridSize accepts them back.
    return QPoint(m_autoColumns ? 0 : m_columns, m_autoRows ? 0 : m_rows);
}

void NGridPane::SetCellSize(const QPoint& size, int scrollMode)
{
    m_cellSize = size;
    m_autoColumns = false;
    m_autoRows = false;
    m_scrollMode = scrollMode;
    FitToParent();
    // The two flags steer Layout: m_fixedCellSize stops it from deriving the cell size from the
    // grid's size, and m_fitToCells makes it derive columns and rows from the parent's size
    // instead.
    m_fitToCells = true;
    m_fixedCellSize = true;
    Layout();
}

void NGridPane::SetCellSizeForArea(const QPoint& area, const QPoint& cellSize)
{
    // The lower limit of 1 prevents a division by zero. An area of 640 by 480 with cells of 100 by
    // 80 gives the hints 6 and 6.
    SetCellSizeAndHints(area.x / std::max(1, cellSize.x), area.y / std::max(1, cellSize.y),
                        cellSize);
}

void NGridPane::SetCellSizeAndHints(int columnHint, int rowHint, const QPoint& cellSize)
{
    columnHint = std::max(1, columnHint);
    m_cellSize = cellSize;
    m_autoColumns = false;
    m_autoRows = false;
    const int n = GetCount();
    // Ten cells with a column hint of 6 need 10 / 6 + 1 = 2 rows of 6 columns. Five cells give one
    // row, which is then narrowed to 5 columns.
    m_rows = std::min(n / columnHint + 1, rowHint);
    m_columns = std::max(1, m_rows == 1 ? n : columnHint);
    SetSize(QPoint(m_columns * cellSize.x, m_rows * cellSize.y));
    m_fixedCellSize = true;
    Layout();
}

QPoint NGridPane::GetPreferredCellSize() const
{
    QPoint size;
    for (int i = 0; i < GetCount(); ++i)
    {
        ExtentTriple widths;
        ExtentTriple heights;
        GetCell(i)->GetPreferredExtents(widths, heights);
        // The maxima are independent, so the result may join one cell's width with another's
        // height: (30, 10) and (20, 40) give (30, 40).
        size.x = std::max(size.x, widths.values[0]);
        size.y = std::max(size.y, heights.values[0]);
    }
    return size;
}

void NGridPane::ComputeAutoGrid(int extra)
{
    // Empty cells take no part in the count; extra reserves room for cells beyond the counted
    // ones.
    int n = extra;
    for (int i = 0; i < GetCount(); ++i)
        if (!GetCell(i)->IsEmpty())
            ++n;
    // With nothing to count, one column and no rows remain, and Layout answers 0 rows with a cell
    // size of (0, 0). The return also keeps n above 0 for the square root case, whose column count
    // is a divisor.
    if (n <= 0 && m_autoColumns)
    {
        m_columns = 1;
        m_rows = 0;
        return;
    }
    if (m_autoColumns && !m_autoRows)
        m_columns = DivideRoundingUp(n, m_rows);
    else if (m_autoRows && !m_autoColumns)
        m_rows = DivideRoundingUp(n, m_columns);
    else if (m_autoColumns && m_autoRows)
    {
        // Aims at a nearly square grid: 7 cells give 3 columns and 3 rows, 10 cells give 4 columns
        // and 3 rows.
        m_columns = int(std::ceil(std::sqrt(double(n))));
        m_rows = n / m_columns + (n % m_columns != 0 ? 1 : 0);
    }
    // A cell is never narrower or lower than 4 pixels.
    const QPoint size = GetSize();
    if (size.x > 0)
        m_columns = std::min(m_columns, size.x / 4);
    if (size.y > 0)
        m_rows = std::min(m_rows, size.y / 4);
    // A width of 1 to 3 pixels has just produced 0 columns, so one is restored. Rows may stay at
    // 0, which Layout handles.
    m_columns = std::max(1, m_columns);
}

void NGridPane::FitToParent()
{
    const NBaseView* parent = GetParentView();
    if (parent == nullptr)
        return;
    const QPoint area = parent->GetSize();
    const int width = std::max(1, m_cellSize.x);
    const int height = std::max(1, m_cellSize.y);
    int columns = std::max(1, area.x / width);
    int rows = std::max(1, area.y / height);
    const int count = GetCount();
    // When the cells do not fit, mode 1 fixes the rows and lets the grid grow in width, and mode 2
    // fixes the columns and lets it grow in height. Both first set aside room for the scroll bar.
    // In another mode the size stays and the surplus cells go to further pages.
    if (columns * rows < count)
    {
        if (m_scrollMode == 1)
        {
            rows = std::max(1, (area.y - kScrollBarRoom) / height);
            columns = DivideRoundingUp(count, rows);
        }
        else if (m_scrollMode == 2)
        {
            columns = std::max(1, (area.x - kScrollBarRoom) / width);
            rows = DivideRoundingUp(count, columns);
        }
    }
    m_columns = columns;
    m_rows = rows;
    SetSize(QPoint(columns * m_cellSize.x, rows * m_cellSize.y));
}

void NGridPane::Layout()
{
    // Clamps the first shown index again, since cells may have gone since it was set. Showing
    // waits until the end, when sizes and rectangles are known.
    SetFirstShown(m_firstShown, false);
    if (!m_fixedCellSize)
    {
        const QPoint size = GetSize();
        // The division drops the remainder: 100 pixels in 3 columns give cells of 33, and Draw
        // fills the pixel left over.
        m_cellSize = m_rows <= 0 ? QPoint(0, 0)
                                 : QPoint(size.x / std::max(1, m_columns), size.y / m_rows);
    }
    if (m_fitToCells)
        FitToParent();
    // Never below 1, because the page and position calculations divide by it; it must be set
    // before the page count and the cell origins that follow.
    m_cellsPerPage = std::max(1, m_columns * m_rows);
    const int pages = DivideRoundingUp(GetCount(), m_cellsPerPage);
    if (pages != m_pages)
    {
        m_pages = pages;
        UpdatePageControl(pages);
    }
    for (int i = GetCount() - 1; i >= 0; --i)
    {
        NGridCell* cell = GetCell(i);
        const QPoint origin = GetCellOrigin(i);
        // Right and bottom edges are inclusive, hence the -1: a cell 33 wide at 33 covers 33 to
        // 65. Cells of hidden pages get rectangles too, at the same places as those of the shown
        // page.
        cell->SetRect(QRect(origin.x, origin.y, origin.x + m_cellSize.x - 1,
                            origin.y + m_cellSize.y - 1));
        cell->OnPlaced();
    }
    ShowPage();
}

void NGridPane::UpdatePageControl(int pageCount)
{
    if (m_pageControl == nullptr)
        return;
    // The control counts pages from 1 while the grid counts from 0: first shown index 6 with 6
    // cells per page is page 2.
    m_pageControl->SetPage(m_firstShown / m_cellsPerPage + 1, pageCount);
    m_pageControl->Enable(pageCount > 1);
}

void NGridPane::RelayoutNow()
{
    // Clearing the flag makes Layout derive the cell size from the grid's size. Relayout and
    // OnResized test the flag beforehand, so that a fixed cell size is not lost there.
    m_fixedCellSize = false;
    Layout();
}

void NGridPane::Relayout(bool deleteEmpty)
{
    if (m_fixedCellSize)
        Layout();
    else
    {
        // ComputeAutoGrid does not count empty cells, so it may run before they are deleted.
        if (m_autoColumns || m_autoRows)
            ComputeAutoGrid(0);
        if (deleteEmpty)
            DeleteEmptyCells();
        RelayoutNow();
    }
    if (QViewServices* services = QViewServices::Get())
        services->OnGridRelaidOut(*this);
}

void NGridPane::ShowPage()
{
    NDynamicArray<NVisualObject*> old;
    // The former page is set aside so that only the cells that left it are hidden below.
    old.Swap(m_shown);
    const int count = GetCount();
    int k = 0;
    for (int i = m_firstShown; i <= GetLastShownIndex(); ++i, ++k)
    {
        NGridCell* cell = GetCell(i);
        (void)m_shown.Add(cell);
        // The place k counts from the first shown cell, whereas Layout placed cells by their index
        // within a page. The two differ when the first shown cell does not start a page: with 6
        // per page and first shown 4, cell 4 belongs at place 0.
        cell->MoveTo(GetCellOrigin(k));
        cell->UpdateFromParentState(3);
    }
    if (m_wrap)
    {
        // Wrapping fills the free places from the start of the list: with 8 cells, 6 per page and
        // first shown 6, the page shows 6, 7, 0, 1, 2, 3. It stops at a cell that is already
        // shown.
        const int wanted = std::min(m_cellsPerPage, count);
        for (int i = 0; k < wanted && i < count; ++i, ++k)
        {
            NGridCell* cell = GetCell(i);
            if (m_shown.IndexOf(cell) >= 0)
                break;
            (void)m_shown.Add(cell);
            cell->MoveTo(GetCellOrigin(k));
            cell->UpdateFromParentState(3);
        }
    }
    // The membership tests compare addresses only and come before the cell is used. Cells that
    // remain on the page are not hidden in between.
    for (NVisualObject* cell : old)
        if (m_shown.IndexOf(cell) < 0 && IndexOf(cell) >= 0)
            cell->SetOwnVisible(false);
    for (NVisualObject* cell : m_shown)
        cell->SetOwnVisible(true);
    Invalidate();
    m_notifier.Changed();
}

void NGridPane::OnResized()
{
    const QBusyState busy;
    if (!m_fixedCellSize)
        RelayoutNow();
    else if (m_fitToCells)
        SetCellSize(m_cellSize, m_scrollMode);
}

void NGridPane::SetFirstShown(int index, bool show)
{
    // The inner maximum keeps the upper limit at 0 for an empty grid, since a clamp needs a lower
    // limit that is not above the upper one.
    m_firstShown = std::clamp(index, 0, std::max(0, GetCount() - 1));
    if (show)
        ShowPage();
}

bool NGridPane::GoToPage(int page)
{
    bool changed = false;
    // The second test catches a first shown cell in the middle of the requested page, as
    // SetFirstShown can leave it, and aligns it to the page start.
    if (page != m_firstShown / m_cellsPerPage || m_firstShown != GetPageStart(page))
    {
        page = std::clamp(page, 0, std::max(0, m_pages - 1));
        m_firstShown = GetPageStart(page);
        Layout();
        changed = true;
    }
    // Layout informs the control only when the number of pages changes, so the page number is
    // passed on here.
    if (m_pageControl != nullptr)
        m_pageControl->SetPage(m_firstShown / m_cellsPerPage + 1, -1);
    return changed;
}

void NGridPane::GetShownCells(NDynamicArray<NGridCell*>& cells) const
{
    // The answer covers the index range alone; cells that ShowPage wraps around from the start are
    // in m_shown but not here.
    cells.SetCount(0);
    for (int i = m_firstShown; i <= GetLastShownIndex(); ++i)
        (void)cells.Add(GetCell(i));
}

void NGridPane::ShowFirstOf(const NDynamicArray<NGridCell*>& cells)
{
    if (cells.GetCount() == 0)
        return;
    // The order of the given list decides, not the grid's. The index is only stored, so the page
    // changes on display with the next Layout or ShowPage.
    for (NGridCell* cell : cells)
    {
        const int index = IndexOf(cell);
        if (index >= 0)
        {
            SetFirstShown(index, false);
            return;
        }
    }
    (void)GoToPage(0);
}

int NGridPane::GetLastShownIndex() const
{
    // With first shown 6, 6 per page and 8 cells this is min(12, 8) - 1 = 7. An empty grid gives
    // -1, so loops up to this index do not run.
    return std::min(m_firstShown + m_cellsPerPage, GetCount()) - 1;
}

int NGridPane::GetDistanceToShown(int index) const
{
    if (index < 0)
        return kFarAway;
    const int count = GetCount();
    const int first = m_firstShown;
    // Positive answers mean the cell lies before the shown ones, negative ones behind them, and 0
    // that it is shown. Counted from m_shown, last runs past the end of the list when the page
    // wraps.
    const int last = first + m_shown.GetCount() - 1;
    if (index < first)
    {
        if (m_wrap && last >= count)
        {
            // Measures the way through the wrapped end. With 8 cells, first 6 and last 11, index 0
            // gives -3 and is shown, index 4 gives 1 and is one step behind, and index 5 is nearer
            // from the front.
            const int d = index + count - last;
            if (d < 0)
                return 0;
            if (d < first - index)
                return -d;
        }
        return first - index;
    }
    if (index > last)
    {
        // Going backwards around the start can be shorter: with 10 cells and 0 to 2 shown, index 9
        // is 1 step before, not 7 behind.
        if (m_wrap && first + count - index < index - last)
            return first + count - index;
        return last - index;
    }
    return 0;
}

void NGridPane::ScrollCellIntoView(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    // The page is changed first, since the parent can only scroll to a cell that is on display.
    if (GetPageOf(index) != GetPageOf(m_firstShown))
        (void)GoToPage(GetPageOf(index));
    QRect visible = GetLocalBounds();
    visible.right -= kScrollBarRoom;
    visible.bottom -= kScrollBarRoom;
    const QPoint area = visible.GetSize();
    const QPoint origin = GetCellOrigin(index);
    // The rectangle is cut to the visible area's size, so that a cell larger than the area can
    // still pass the corner test.
    const QRect cell(origin.x, origin.y, origin.x + std::min(m_cellSize.x, area.x) - 1,
                     origin.y + std::min(m_cellSize.y, area.y) - 1);
    if (visible.Contains(QPoint(cell.left, cell.top)) &&
        visible.Contains(QPoint(cell.right, cell.bottom)))
        return;
    if (NBaseView* parent = GetParentView())
        parent->ScrollChild(*this, cell.OffsetInto(visible));
}

QPoint NGridPane::GetCellPosition(int index) const
{
    // Index 10 with 6 cells per page and 3 columns is place 4, which is column 1 in row 1.
    const int place = index % m_cellsPerPage;
    const int columns = std::max(1, m_columns);
    return QPoint(place % columns, place / columns);
}

QPoint NGridPane::GetCellOrigin(int index) const
{
    const QPoint position = GetCellPosition(index);
    return QPoint(position.x * m_cellSize.x, position.y * m_cellSize.y);
}

void NGridPane::ClearScope()
{
    NGridPane* grid = this;
    // Climbs through nested grids and clears the outermost one below a selection root, so a
    // selection in one inner grid also drops those in its neighbours. A selection root itself is
    // not cleared.
    while (!grid->m_selectionRoot)
    {
        auto* outer = static_cast<NGridPane*>(grid->FindAncestorOfClass(s_runtimeInfo));
        if (outer == nullptr || outer->m_selectionRoot)
        {
            grid->DeselectAll(nullptr);
            return;
        }
        grid = outer;
    }
}

bool NGridPane::SelectView(NBaseView* view, int keys)
{
    if (view == nullptr)
        return false;
    constexpr int kShift = 1;
    constexpr int kCtrl = 2;
    // Without selection the press still counts as handled. A page of exactly one cell is exempt
    // and goes on to the last branch.
    if (m_selectionMode == kSelectNone && m_cellsPerPage != 1)
        return true;
    const bool shift = (keys & kShift) != 0 && m_selectionMode != kSelectNone;
    if (shift && (m_selectionMode == kSelectMultiple || m_selectionMode == kSelectExtended))
    {
        NDynamicArray<NBaseView*> views;
        CollectSelectableViews(false, 0, views);
        const int at = views.IndexOf(view);
        if (at < 0)
            return true;
        // The anchor may belong to another grid or be gone; it is only looked up by address. When
        // it is not among these views, the range shrinks to the pressed view. Otherwise it stays,
        // so repeated Shift presses pivot on it.
        if (views.IndexOf(s_anchor) < 0)
            s_anchor = view;
        const int anchorAt = views.IndexOf(s_anchor);
        const int low = std::min(at, anchorAt);
        const int high = std::max(at, anchorAt);
        if (m_selectionMode == kSelectMultiple)
        {
            // The whole range takes the opposite of the pressed view's state, and only views that
            // really change alter the count.
            const bool target = !view->IsSelected();
            for (int i = low; i <= high; ++i)
                if (views[i]->IsSelected() != target)
                {
                    views[i]->SetSelected(target);
                    m_selectedCount += target ? 1 : -1;
                }
        }
        else
        {
            // Here the range replaces the selection, so the count is set outright: positions 2 to
            // 5 give 4.
            for (int i = 0; i < views.GetCount(); ++i)
                views[i]->SetSelected(i >= low && i <= high);
            m_selectedCount = high - low + 1;
        }
    }
    else if (m_selectionMode == kSelectMultiple)
    {
        bool target = !view->IsSelected();
        if ((keys & kCtrl) == 0)
        {
            ClearScope();
            target = true;
        }
        view->SetSelected(target);
        m_selectedCount += target ? 1 : -1;
        s_anchor = view;
    }
    else
    {
        bool select = true;
        // Ctrl toggles the view and keeps the rest of the selection; in single mode it is ignored
        // and the scope is cleared first.
        if (m_selectionMode != kSelectSingle && (keys & kCtrl) != 0)
            select = !view->IsSelected();
        else
            ClearScope();
        view->SetSelected(select);
        if (select)
        {
            ++m_selectedCount;
            s_anchor = view;
        }
        else
            --m_selectedCount;
    }
    if (m_selectionCallback != nullptr)
        m_selectionCallback(m_selectionUserData);
    return true;
}

void NGridPane::DeselectAll(const NGridCell* except)
{
    for (int i = GetCount() - 1; i >= 0; --i)
    {
        NGridCell* cell = GetCell(i);
        const bool ownSelected = (cell->GetOwnState() & kSelected) != 0;
        // A cell that is not linked has its subtree cleared even when it is not selected itself,
        // but only cells with their own selected bit lower the count.
        if ((ownSelected || !cell->IsSelectionLinked()) && cell != except)
        {
            cell->DeselectSubtree();
            if (ownSelected)
                --m_selectedCount;
        }
    }
}

void NGridPane::GetSelectedIndices(NDynamicArray<int>& indices) const
{
    indices.SetCount(0);
    for (int i = 0; i < GetCount(); ++i)
        if ((GetCell(i)->GetOwnState() & kSelected) != 0)
            (void)indices.Add(i);
}

void NGridPane::GetSelectedCells(NDynamicArray<NGridCell*>& cells) const
{
    cells.SetCount(0);
    // Lists the last cell first, the reverse of GetSelectedIndices.
    for (int i = GetCount() - 1; i >= 0; --i)
        if ((GetCell(i)->GetOwnState() & kSelected) != 0)
            (void)cells.Add(GetCell(i));
}

void NGridPane::SelectIndices(const NDynamicArray<int>& indices)
{
    DeselectAll(nullptr);
    for (int i = indices.GetCount() - 1; i >= 0; --i)
        if (NGridCell* cell = GetCell(indices[i]))
            cell->ChangeState(kSetBoth);
    m_selectedCount = indices.GetCount();
}

void NGridPane::FindIndicesForKeys(const NDynamicArray<int>& keys, NDynamicArray<int>& out) const
{
    // The answer follows the grid's order, not that of the keys; keys without a cell are skipped,
    // and cells sharing a wanted key are all listed.
    const std::unordered_set<int> wanted(keys.begin(), keys.end());
    out.SetCount(0);
    for (int i = 0; i < GetCount(); ++i)
        if (wanted.count(GetCell(i)->GetKey()) != 0)
            (void)out.Add(i);
}

void NGridPane::SetSelectionCallback(SelectionCallback callback, void* userData)
{
    m_selectionCallback = callback;
    m_selectionUserData = userData;
}

NBaseView* NGridPane::GetSelectionAnchor()
{
    return s_anchor;
}

void NGridPane::GetChildren(RBaseArray& children) const
{
    children.Init(m_cells.GetItems(), m_cells.GetCount());
}

void NGridPane::GetDrawChildren(RBaseArray& children) const
{
    children.Init(m_shown.GetItems(), m_shown.GetCount());
}

void NGridPane::AddChild(NVisualObject* /*child*/) {}

void NGridPane::RemoveChild(NVisualObject* child)
{
    const int index = IndexOf(child);
    if (index < 0)
        return;
    (void)m_cells.RemoveAt(index);
    (void)m_shown.Remove(child);
    // When the last cell leaves, the cell of an enclosing grid that holds this one may count as
    // empty, so that grid is asked for a relayout with deletion too.
    if (m_cells.GetCount() == 0)
        if (auto* outer = static_cast<NGridPane*>(FindAncestorOfClass(s_runtimeInfo)))
            DelayedCallback::Post(outer->m_relayoutWithDelete.get());
    DelayedCallback::Post(m_relayoutWithDelete.get());
    // The recorded indices no longer match the shortened list, so the last move is forgotten.
    ClearLastMove(this);
}

void NGridPane::Draw(QDrawContext& context, const QRect& rect)
{
    const QColor background = GetBackgroundColor();
    const auto fill = [&](const QRect& area)
    {
        const QRect part = area.Intersected(rect);
        if (!part.IsEmpty())
            context.FillRectRGB(part, background);
    };
    const int count = GetCount();
    if (count == 0)
    {
        fill(rect);
        return;
    }
    const QPoint size = GetSize();
    const int width = m_cellSize.x;
    const int height = m_cellSize.y;
    const int gridWidth = m_columns * width;
    const int gridHeight = m_rows * height;
    const int shown = m_shown.GetCount();
    if (shown > 0 && shown < m_cellsPerPage)
    {
        // On a page that is not full, the free places of the last row and the rows below it are
        // filled. Four cells in 3 columns and 2 rows end at column 0 of row 1, so columns 1 and 2
        // of that row are painted and the second rectangle is empty.
        const QPoint last = GetCellPosition(shown - 1);
        fill(QRect((last.x + 1) * width, last.y * height, gridWidth - 1,
                   (last.y + 1) * height - 1));
        fill(QRect(0, (last.y + 1) * height, gridWidth - 1, gridHeight - 1));
    }
    // These two strips cover what lies right of and below the grid, such as the pixels left over
    // when the size is not a multiple of the cell size.
    fill(QRect(gridWidth, 0, size.x - 1, size.y - 1));
    fill(QRect(0, gridHeight, size.x - 1, size.y - 1));
}

bool NGridPane::IsRelayoutPosted(bool withDeletion) const
{
    return (withDeletion ? m_relayoutWithDelete : m_relayoutWithoutDelete)->IsQueued();
}
