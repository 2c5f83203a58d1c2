/*
 * Tracks a selection rectangle from the press point to the pointer, with both corners clamped to
 * the bounds.
 */
#include "view/SelectObjectTask.h"

#include "view/QDrawContext.h"

SelectObjectTask::SelectObjectTask(NView* view, const QRect& bounds)
    : QMouseTrack(view, false, kRepeatPeriod), m_bounds(bounds)
{
}

void SelectObjectTask::Begin(const QPoint& pressPoint)
{
    QPoint point = pressPoint;
    point.ClampTo(m_bounds);
    SetPressPoint(point);
    m_rectangle = QRect(point.x, point.y, point.x, point.y);
}

void SelectObjectTask::Track(const QPoint& point)
{
    QPoint p = point;
    p.ClampTo(m_bounds);
    m_rectangle.SetFromPoints(GetPressPoint(), p);
    if (QDrawContext* context = GetDrawContext())
    {
        // The clip is the bounds shifted by the context's origin.
        context->SetClip(QRect::Translated(m_bounds, context->GetOrigin()));
        context->SetDefaultXorPen();
        context->DrawRectangle(m_rectangle);
    }
}

void SelectObjectTask::Erase()
{
    // Drawing the same rectangle again with an XOR pen restores the pixels beneath.
    Track(GetLastPoint());
}
