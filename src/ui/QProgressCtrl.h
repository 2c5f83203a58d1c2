#pragma once

#include "ui/QControl.h"

class QProgressPeer;

/// A progress bar: a range, a position and a marquee for work of unknown length.
/// User-interface thread only.
class QProgressCtrl : public QControl
{
public:
    using RuntimeClass = TRuntimeClass<QProgressCtrl, QControl>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Kind 15; range 0 to 100, position 0.
    QProgressCtrl(QProgressPeer* peer, QControlsSupervisor* supervisor, int identifier);

    void SetRange(int low, int high);
    void SetPosition(int position);
    /// On: the bar runs as a marquee moving every intervalMs; off: it stops.
    void SetMarquee(bool on, int intervalMs);
    /// Lets the marquee move while the user-interface thread is busy (timer and paint events
    /// only; input stays queued).
    void PumpTimers();

private:
    [[nodiscard]] QProgressPeer* GetProgressPeer() const;
};
