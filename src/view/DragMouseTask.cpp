/*
 * Follows the pointer through a mouse-capture loop and tells a subclass which view lies under it.
 * Run records the press point and waits in the loop; each pointer event comes back through
 * OnPointer into Follow, which asks FindDropTarget for the current target. Releasing the buttons
 * ends the loop, and Run then reports the last target.
 */
#include "view/DragMouseTask.h"

#include "ui/QCursor.h"
#include "view/QInputDevice.h"
#include "view/QRootPane.h"
#include "view/QViewServices.h"

#include <cstdlib>

NBaseView* DragMouseTask::Run(NGridCell* cell, NBaseView* view)
{
    const QCursor::State remembered = SetViewCursor(kCursorPressed);
    m_cell = cell;
    m_view = view;
    m_dragging = false;
    m_current = nullptr;
    QPoint pointer;
    const bool down = GetMouseState(pointer);
    m_start = pointer;
    QMouseCapture* capture = QMouseCapture::Get();
    // Without a capture loop no event could end the task: the buttons count as up.
    if (down && capture != nullptr)
    {
        m_running = true;
        // No event arrives while the pointer rests, so the view under the press gets its first
        // Move here.
        Follow(pointer);
        capture->Run(*this);
        m_running = false;
    }
    // Called even when nothing was dragged, so an override must accept null.
    Drop(m_current);
    (void)QCursor::Restore(remembered);
    return m_current;
}

void DragMouseTask::Move(NBaseView* /*view*/, const QPoint& /*point*/) {}

void DragMouseTask::Highlight(NBaseView* /*object*/, bool /*on*/) {}

void DragMouseTask::Drop(NBaseView* /*object*/) {}

void DragMouseTask::OnPointer(const QMouseCapture::PointerState& state)
{
    if (!m_running)
        return;
    if (!state.buttonDown)
    {
        // Cleared before Exit, so that an event still arriving is ignored.
        m_running = false;
        QMouseCapture::Get()->Exit();
        return;
    }
    Follow(state.screen);
}

void DragMouseTask::Follow(const QPoint& screen)
{
    // A shift of 5 does not start the drag, 6 does; m_dragging then stays set even when the
    // pointer returns to the press point.
    if (std::abs(screen.x - m_start.x) > kDragThreshold ||
        std::abs(screen.y - m_start.y) > kDragThreshold)
        m_dragging = true;
    QPoint point;
    NBaseView* view = nullptr;
    NBaseView* object = nullptr;
    FindDropTarget(m_cell, m_view, screen, point, view, object);
    if (m_dragging && object != m_current)
    {
        if (m_current != nullptr)
            Highlight(m_current, false);
        m_current = object;
        if (m_current != nullptr)
        {
            (void)SetViewCursor(kCursorOverTarget);
            Highlight(m_current, true);
        }
        else
            (void)SetViewCursor(kCursorNoTarget);
    }
    if (view != nullptr)
        Move(view, point);
}

void FindDropTarget(NGridCell* /*cell*/, NBaseView* view, const QPoint& screen, QPoint& pointOut,
                    NBaseView*& viewOut, NBaseView*& objectOut)
{
    viewOut = nullptr;
    objectOut = nullptr;
    QRootPane* pane = FindRootPaneAt(screen);
    if (pane == nullptr || (view != nullptr && view != pane))
        return;
    viewOut = pane;
    pointOut = pane->MapFromScreen(screen);
    objectOut = pane->FindViewAt(pane->MapPointTo(pointOut, nullptr), 1);
}
