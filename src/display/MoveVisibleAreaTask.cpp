/*
 * Drags the inset's frame and, at the release, fits the pane to the image area under it. Begin
 * keeps the pointer's distance from the frame centre, so the frame does not jump to the pointer.
 */
#include "display/MoveVisibleAreaTask.h"

#include "display/GelPane.h"
#include "display/OverviewInset.h"

MoveVisibleAreaTask::MoveVisibleAreaTask(OverviewInset& inset, NView* view)
    : QMouseTrack(view, true, kHoldPeriod), m_inset(inset)
{
}

void MoveVisibleAreaTask::Begin(const QPoint& pressPoint)
{
    m_grabOffset = pressPoint - m_inset.GetFrameCenter();
    m_inset.SetDragging(true);
}

void MoveVisibleAreaTask::Track(const QPoint& point)
{
    // Once the frame has moved, coming back to the press point must still move it back.
    if (point == GetPressPoint() && !m_moved)
        return;
    const QPoint centre = point - m_grabOffset;
    m_inset.MoveFrame(centre - m_inset.GetFrameCenter());
    m_moved = true;
    m_inset.Draw();
}

void MoveVisibleAreaTask::End()
{
    m_inset.SetDragging(false);
    if (!m_moved)
        return;
    const QRect& frame = m_inset.GetFrame();
    QRect area;
    area.SetFromPoints(m_inset.InsetToImage(QPoint(frame.left, frame.top)),
                       m_inset.InsetToImage(QPoint(frame.right, frame.bottom)));
    // The press recorded the pane's view already.
    m_inset.GetPane().FitRect(area, false);
}
