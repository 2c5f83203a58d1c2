#pragma once

#include "ui/QControlPeer.h"

/// The native side of a progress bar; the native layer implements it.
class QProgressPeer : public QControlPeer
{
public:
    /// The bar runs from low to high.
    virtual void SetBarRange(int low, int high) = 0;
    /// Ignored by the bar while its marquee runs.
    virtual void SetBarPosition(int position) = 0;
    /// On: the bar runs as a marquee that moves every intervalMs; off: it stops and shows the
    /// position again.
    virtual void SetMarquee(bool on, int intervalMs) = 0;
    /// Lets the marquee move and the bar repaint while the user-interface thread is busy: runs
    /// the pending timer and paint events only, leaving input in the queue.
    virtual void PumpTimers() = 0;
};
