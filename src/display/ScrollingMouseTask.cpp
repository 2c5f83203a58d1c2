/*
 * Moves a group of panes with the pointer and, while the pointer rests, can flip the pressed
 * pane's cell with a neighbour. Begin notes where each pane stands, Track places the panes
 * relative to those notes, and End invalidates their parents if anything moved. m_positions runs
 * parallel to m_panes, so the pane list must stay unchanged between Begin and the last Track.
 */
#include "display/ScrollingMouseTask.h"

#include "base/NException.h"
#include "display/GelPane.h"
#include "display/GelPaneHost.h"
#include "view/NGridPane.h"
#include "view/NMouseEvent.h"
#include "view/QInputDevice.h"

#include <utility>

namespace
{
QPoint PositionInParent(const GelPane& pane)
{
    return pane.MapPointTo(QPoint(0, 0), pane.GetParentView());
}
} // namespace

ScrollingMouseTask::ScrollingMouseTask(GelPane& pane, NView* stack)
    : QMouseTrack(stack, false, kHoldPeriod), m_pane(pane)
{
    pane.GetFollowers(m_panes, GetKeys(), false);
    if (!m_panes.Add(&pane))
        throw QMemoryException();
}

void ScrollingMouseTask::Begin(const QPoint& /*pressPoint*/)
{
    // Cleared first, because entries left from an earlier drag would shift the indexes that Track
    // uses.
    m_positions.clear();
    for (const GelPane* pane : m_panes)
        m_positions.push_back(PositionInParent(*pane));
}

void ScrollingMouseTask::Track(const QPoint& point)
{
    // The offset counts from the press point, not from the last Track, so steps do not add up. A
    // pane that began at x 40, pressed at 10, goes to 55 for pointer 25 and back to 48 for pointer
    // 18.
    const QPoint offset = point - GetPressPoint();
    // Once the panes have moved, a zero offset still has to be applied, or returning to the press
    // point would not bring them back.
    if (offset == QPoint(0, 0) && !m_moved)
        return;
    for (int i = m_panes.GetCount() - 1; i >= 0; --i)
        m_panes[i]->MoveTo(m_positions[std::size_t(i)] + offset);
    m_moved = true;

    // Drawn now from the pixmaps the panes hold; the frames follow the release.
    const GelPaneHost::SheetState state = GelPaneHost::Get().GetSheetState(m_pane);
    // If the pressed pane is the reference of a sheet in dual colour or blink mode, the parents of
    // the sheet's panes are redrawn instead of those of the moved panes.
    if (state.sheet != nullptr && state.reference == &m_pane && (state.dualColor || state.blink))
    {
        NDynamicArray<GelPane*> sheetPanes;
        GelPaneHost::Get().GetSheetPanes(*state.sheet, sheetPanes);
        for (GelPane* pane : sheetPanes)
            if (NBaseView* parent = pane->GetParentView())
                parent->RedrawNow();
        return;
    }
    for (GelPane* pane : m_panes)
        if (NBaseView* parent = pane->GetParentView())
            parent->RedrawNow();
}

void ScrollingMouseTask::End()
{
    if (!m_moved)
        return;
    for (GelPane* pane : m_panes)
        if (NBaseView* parent = pane->GetParentView())
            parent->Invalidate();
}

void ScrollingMouseTask::Hold(const QPoint& /*point*/)
{
    // The key's state is read, not taken from the input: other keys typed meanwhile still
    // reach their windows after the release.
    if ((GetKeys() & NMouseEvent::kControl) == 0 || !IsKeyDown(kFlipKey))
        return;
    NGridPane* grid = nullptr;
    int index = 0;
    if (!FindCell(grid, index) || NGridPane::GetLastMoveGrid() != grid)
        return;
    if (!m_flipped)
    {
        // The last cell takes the first as its neighbour: index 2 of 3 gives 0. The first flip
        // moves next to index; each later one swaps the two numbers and so reverses the move
        // before it.
        const int next = index + 1 < grid->GetCount() ? index + 1 : 0;
        m_flipFrom = next;
        m_flipTo = index;
        m_flipped = true;
    }
    else
    {
        std::swap(m_flipFrom, m_flipTo);
    }
    (void)grid->MoveCell(m_flipFrom, m_flipTo, false);
    if (NView* view = GetView())
        view->RedrawNow();
}

bool ScrollingMouseTask::FindCell(NGridPane*& grid, int& index) const
{
    for (NBaseView* view = &m_pane; view != nullptr; view = view->GetParentView())
    {
        NBaseView* parent = view->GetParentView();
        if (parent == nullptr)
            break;
        // IndexOf needs the grid's direct child, so view trails one step behind the parent being
        // tested.
        if (auto* cells = static_cast<NGridPane*>(parent->RuntimeCast(NGridPane::s_runtimeInfo)))
        {
            index = cells->IndexOf(view);
            if (index < 0)
                return false;
            grid = cells;
            return true;
        }
    }
    return false;
}
