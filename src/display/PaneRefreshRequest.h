#pragma once

#include "base/NRing.h"
#include "base/QRect.h"

/// A request to redraw a rectangle of an MS-Run pane at its next redraw, linked into the pane's
/// ring of pending requests (GelPane::QueueRefreshRequest). Destroying a linked request takes it
/// out of the ring. User-interface thread only.
class PaneRefreshRequest : private DoubleRingNode // the link in the pane's ring
{
public:
    /// ownedByRing: the pane deletes the request when it takes it out of its ring.
    explicit PaneRefreshRequest(bool ownedByRing = false) : m_ownedByRing(ownedByRing) {}
    PaneRefreshRequest(const PaneRefreshRequest&) = delete;
    PaneRefreshRequest& operator=(const PaneRefreshRequest&) = delete;
    virtual ~PaneRefreshRequest() { (void)DoubleRing::Unlink(this); }

    /// The pane rectangle (view coordinates) to redraw.
    [[nodiscard]] virtual QRect GetRefreshRect() const = 0;

    [[nodiscard]] bool IsLinked() const { return next != this; }
    [[nodiscard]] bool IsOwnedByRing() const { return m_ownedByRing; }

private:
    friend class GelPane;

    bool m_ownedByRing;
};
