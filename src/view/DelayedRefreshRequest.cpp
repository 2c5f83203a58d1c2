/*
 * Collects repaint requests in a ring whose head is a node of its own, so an empty ring is a head
 * pointing at itself. Link appends, TakeAll empties the ring into one rectangle for a redraw, and
 * ReleaseInside drops the requests whose area has been drawn. Requests marked as owned by the ring
 * are deleted when let go; the others are only unlinked.
 */
#include "view/DelayedRefreshRequest.h"

void DelayedRefreshRequest::Ring::Link(DelayedRefreshRequest* request)
{
    for (const DoubleRingNode* node = m_head.next; node != &m_head; node = node->next)
    {
        if (node == request)
            return;
    }
    (void)DoubleRing::InsertAfter(m_head.previous, request);
}

void DelayedRefreshRequest::Ring::Release(DelayedRefreshRequest* request)
{
    if (!request->IsLinked())
        return;
    (void)DoubleRing::Unlink(request);
    if (request->m_ownedByRing)
        delete request;
}

QRect DelayedRefreshRequest::Ring::TakeAll()
{
    // The pending requests move to a local ring first: a request linked again while its area
    // is asked waits for the next redraw.
    DoubleRingNode pending;
    // Must return before the splice: with an empty ring m_head.next is the head itself, which
    // would then be linked to pending.
    if (IsEmpty())
        return kEmptyRect;
    pending.next = m_head.next;
    pending.previous = m_head.previous;
    // The end nodes still point at m_head, so both are turned to pending before the head is closed
    // on itself.
    pending.next->previous = &pending;
    pending.previous->next = &pending;
    m_head.next = m_head.previous = &m_head;
    QRect area = kEmptyRect;
    while (pending.next != &pending)
    {
        auto* request = static_cast<DelayedRefreshRequest*>(pending.next);
        (void)DoubleRing::Unlink(request);
        area = QRect::United(area, request->GetRefreshRect());
        if (request->m_ownedByRing)
            delete request;
    }
    return area;
}

void DelayedRefreshRequest::Ring::ReleaseInside(const QRect& area)
{
    for (DoubleRingNode* node = m_head.next; node != &m_head;)
    {
        auto* request = static_cast<DelayedRefreshRequest*>(node);
        // Advanced before Release, which may delete the request.
        node = node->next;
        const QRect rect = request->GetRefreshRect();
        if (rect.left >= area.left && rect.top >= area.top && rect.right <= area.right &&
            rect.bottom <= area.bottom)
            Release(request);
    }
}

void DelayedRefreshRequest::Ring::Clear()
{
    while (!IsEmpty())
        Release(static_cast<DelayedRefreshRequest*>(m_head.next));
}
