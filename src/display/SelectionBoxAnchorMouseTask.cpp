/*
 * Turns one drag into an edit of the pane's selection box. Begin takes the box off the pane and
 * picks the operation from the press, and its result code then steers Track. Track works out the
 * box from the pointer's image point and draws it in XOR; Erase draws the same box again to remove
 * it. End puts the box back on the pane, which has been without one since Begin.
 */
#include "display/SelectionBoxAnchorMouseTask.h"

#include "display/GelPane.h"
#include "msrun/Gel.h"

#include <cstdlib>

// Both copies are taken here, since Begin clears the pane's own box.
SelectionBoxAnchorMouseTask::SelectionBoxAnchorMouseTask(GelPane& pane, bool anchorMode,
                                                         int tolerance)
    : QMouseTrack(&pane, true, kHoldPeriod), m_pane(pane), m_anchorMode(anchorMode),
      m_tolerance(tolerance), m_initial(pane.GetSelectionBox()), m_box(pane.GetSelectionBox())
{
}

bool SelectionBoxAnchorMouseTask::IsNear(const QPoint& point, const QPoint& target) const
{
    return std::abs(point.x - target.x) <= m_tolerance &&
           std::abs(point.y - target.y) <= m_tolerance;
}

void SelectionBoxAnchorMouseTask::Begin(const QPoint& pressPoint)
{
    // The normally drawn box has to leave the screen before the XOR feedback starts, or both would
    // show.
    m_pane.ClearSelectionBox(false);
    m_pane.RedrawNow();
    m_pane.SetSelectionBoxEditing(true);

    m_result = kNothing;
    m_press = m_pane.ViewToModelPoint(pressPoint);
    SetPressPoint(m_pane.ModelToViewPoint(m_press));
    m_newRect = m_initial.GetRect();
    m_newAnchor = m_initial.GetAnchor();
    if (m_anchorMode)
    {
        m_result = kAnchorSet;
        m_newAnchor = m_press;
        m_box.SetAnchor(m_press);
        return;
    }
    const QRect& initial = m_initial.GetRect();
    const QRect visible = m_pane.ViewToModelRect(m_pane.GetLocalBounds());
    // A box scrolled wholly out of view cannot be grabbed; the press then starts a new one.
    if (!initial.IsEmpty() && !initial.Intersected(visible).IsEmpty())
    {
        m_newRect = initial;
        // Edges win over the inside: the move is considered when no edge was hit.
        m_result = m_box.HitTest(pressPoint);
        if (m_result == kNothing &&
            (m_box.Contains(pressPoint) || m_box.IsOnAnchor(pressPoint)))
            m_result = kMoved;
        m_moveOffset = QPoint(m_press.x - initial.left, m_press.y - initial.top);
    }
    if (m_result == kNothing)
    {
        m_result = kNewBox;
        m_newRect = QRect(m_press.x, m_press.y, m_press.x, m_press.y);
        m_newAnchor = kUnsetPoint;
    }
}

void SelectionBoxAnchorMouseTask::Track(const QPoint& point)
{
    const QPoint i = m_pane.ViewToModelPoint(point);
    const QRect& initial = m_initial.GetRect();
    QRect rect = m_box.GetRect();
    QPoint anchor = m_box.GetAnchor();
    switch (m_result)
    {
    case kNewBox:
        if (IsNear(point, GetPressPoint()))
        {
            // A click near an existing point box keeps that pixel instead of jumping to the
            // pressed one.
            const bool onPoint = m_initial.IsPoint() && !initial.IsEmpty() &&
                                 IsNear(point, m_pane.ModelToViewPoint(
                                                   QPoint(initial.left, initial.top)));
            rect = onPoint ? initial : QRect(m_press.x, m_press.y, m_press.x, m_press.y);
        }
        else
        {
            rect.SetFromPoints(m_press, i);
        }
        m_pane.ShowDelta(rect);
        break;
    case kMoved:
    {
        const QPoint size = initial.GetSize();
        // With an initial span of 100 to 149, offset 20 and pointer at 130, the new span is 110 to
        // 159.
        rect = QRect(i.x - m_moveOffset.x, i.y - m_moveOffset.y, i.x - m_moveOffset.x + size.x - 1,
                     i.y - m_moveOffset.y + size.y - 1);
        rect.MoveInto(m_pane.GetGel().GetImageRect());
        if (m_box.HasAnchor())
        {
            // The anchor moves by the step since the last Track, because both it and this
            // rectangle come from the working box.
            const QRect& last = m_box.GetRect();
            anchor = QPoint(anchor.x + rect.left - last.left, anchor.y + rect.top - last.top);
        }
        break;
    }
    case kAnchorSet:
        rect = initial;
        anchor = i;
        break;
    default:
    {
        // Starting from the initial box each time keeps steps from adding up; code 9 moves the top
        // and right edges.
        QRect edges = initial;
        if ((m_result & 1) != 0)
            edges.top = i.y;
        else if ((m_result & 2) != 0)
            edges.bottom = i.y;
        if ((m_result & 4) != 0)
            edges.left = i.x;
        else if ((m_result & 8) != 0)
            edges.right = i.x;
        QRect normal;
        // Dragging an edge past its opposite is allowed: the left edge of 100 to 149 pulled to 170
        // gives 149 to 170.
        normal.SetFromPoints(QPoint(edges.left, edges.top), QPoint(edges.right, edges.bottom));
        const QRect view = m_pane.ModelToViewRect(normal);
        const QPoint extent = view.GetSize();
        if (extent.x > m_tolerance || extent.y > m_tolerance)
        {
            rect = normal;
        }
        else
        {
            // Collapses onto the fixed corner; a one-edge drag keeps the initial box's
            // top-left on the axis it does not move.
            const int x = (m_result & 4) != 0 ? initial.right : initial.left;
            const int y = (m_result & 1) != 0 ? initial.bottom : initial.top;
            rect = QRect(x, y, x, y);
        }
        m_pane.ShowDelta(rect);
        break;
    }
    }
    // A rectangle wholly off the image leaves the working box as it was last.
    const QRect clipped = m_pane.ClipToImage(rect);
    if (!clipped.IsEmpty())
        m_box.Set(clipped, anchor);
    DrawBox();
}

void SelectionBoxAnchorMouseTask::Erase()
{
    DrawBox();
}

void SelectionBoxAnchorMouseTask::End()
{
    m_pane.SetSelectionBoxEditing(false);
    GelPane::ClearDeltaStatus();
    if (m_box.GetRect() == m_initial.GetRect() && m_box.GetAnchor() == m_initial.GetAnchor())
    {
        m_pane.SetSelectionBox(m_initial.GetRect(), m_initial.GetAnchor());
        m_result = kNothing;
        return;
    }
    m_pane.SetSelectionBox(m_box.GetRect(), m_box.GetAnchor());
    // Track stores no empty rectangle, so an empty one here was empty at the press and just the
    // anchor changed.
    if (m_box.GetRect().IsEmpty())
        m_result = kEmptied;
}

void SelectionBoxAnchorMouseTask::DrawBox()
{
    if (QDrawContext* context = GetDrawContext())
        m_box.Draw(*context, true);
}
