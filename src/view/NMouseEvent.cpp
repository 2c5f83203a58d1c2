/*
 * Builds the mouse events of the views, converts their point to a view's coordinates, and asks the
 * one waiter shared by the whole program whether a press becomes a double click.
 */
#include "view/NMouseEvent.h"

#include "view/NBaseView.h"

namespace
{
NMouseEvent::DoubleClickWaiter* s_waiter = nullptr; // not owned
} // namespace

NMouseEvent::NMouseEvent(const QPoint& point, int keys, NBaseView* view)
    : point(point), keys(keys), view(view)
{
}

NMouseEvent::NMouseEvent(const QPoint& point, int keys, NBaseView* view, int button,
                         bool doubleClick)
    : point(point), keys(keys), view(view), button(button), doubleClick(doubleClick)
{
}

NMouseEvent NMouseEvent::Wheel(const QPoint& point, int keys, NBaseView* view, int notches)
{
    return NMouseEvent(point, keys, view, notches, false);
}

QPoint NMouseEvent::GetPositionIn(const NBaseView& view) const
{
    return point - view.GetOrigin();
}

void NMouseEvent::DetectDoubleClick()
{
    // The null test must come first, and the answer replaces whatever flag the constructor was
    // given.
    doubleClick = s_waiter != nullptr && s_waiter->WaitForDoubleClick(*this, button);
}

NMouseEvent::DoubleClickWaiter* NMouseEvent::InstallDoubleClickWaiter(DoubleClickWaiter* waiter)
{
    DoubleClickWaiter* previous = s_waiter;
    s_waiter = waiter;
    // A caller can install this pointer again later to restore the earlier waiter.
    return previous;
}
