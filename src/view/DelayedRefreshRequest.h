#pragma once

#include "base/NRing.h"
#include "base/QRect.h"

/// A request that a pane repaint an area at its next idle redraw. While pending it is linked
/// into the pane's ring of requests (Ring); destroying a linked request takes it out, so a ring
/// never reaches a destroyed request. User-interface thread only.
class DelayedRefreshRequest : private DoubleRingNode // the link in the pane's ring
{
public:
    class Ring;

    /// With ownedByRing, a ring that lets the request go deletes it.
    explicit DelayedRefreshRequest(bool ownedByRing = false) : m_ownedByRing(ownedByRing) {}
    DelayedRefreshRequest(const DelayedRefreshRequest&) = delete;
    DelayedRefreshRequest& operator=(const DelayedRefreshRequest&) = delete;
    virtual ~DelayedRefreshRequest() { DoubleRing::Unlink(this); }

    /// The area to repaint, in the pane's coordinates; asked when the pane takes the request.
    [[nodiscard]] virtual QRect GetRefreshRect() = 0;

    [[nodiscard]] bool IsLinked() const { return next != this; }
    [[nodiscard]] bool IsOwnedByRing() const { return m_ownedByRing; }

private:
    bool m_ownedByRing;
};

/// A pane's pending refresh requests, the longest waiting first.
class DelayedRefreshRequest::Ring
{
public:
    Ring() = default;
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;
    /// Lets every request go.
    ~Ring() { Clear(); }

    [[nodiscard]] bool IsEmpty() const { return m_head.next == &m_head; }
    /// Links request at the end unless it is linked here already; a request linked into another
    /// ring moves here.
    void Link(DelayedRefreshRequest* request);
    /// Unlinks request, deleting it when the ring owns it. Nothing for a request not linked.
    static void Release(DelayedRefreshRequest* request);
    /// The union of the pending requests' areas; every request is let go as by Release.
    [[nodiscard]] QRect TakeAll();
    /// Lets go every request whose area lies inside area (drawn already).
    void ReleaseInside(const QRect& area);
    /// Lets every request go without asking its area.
    void Clear();

private:
    DoubleRingNode m_head;
};
