/*
 * Begin passes the press on to Track, so the magnifier square shows before the pointer first
 * moves; auto-scrolling is set up once, in the constructor.
 */
#include "display/MagnifyMouseTask.h"

#include "display/GelPane.h"

MagnifyMouseTask::MagnifyMouseTask(GelPane& pane)
    : QMouseTrack(&pane, true, kHoldPeriod), m_pane(pane)
{
    const Margins margins{kScrollMargin, kScrollMargin, kScrollMargin, kScrollMargin};
    SetProportionalAutoScroll(QPoint(kScrollStep, kScrollStep), kScrollPeriod, margins);
}

void MagnifyMouseTask::Begin(const QPoint& pressPoint)
{
    Track(pressPoint);
}

void MagnifyMouseTask::Track(const QPoint& point)
{
    if (QDrawContext* context = GetDrawContext())
        m_pane.DrawMagnifier(*context, point);
}
