/*
 * Drives a progress bar by forwarding range, position and marquee to the native peer. Each call
 * fetches the peer afresh and does nothing when it is null. No range, position or marquee state is
 * stored in this class.
 */
#include "ui/QProgressCtrl.h"

#include "ui/QProgressPeer.h"

const NRuntimeInfo QProgressCtrl::s_runtimeInfo("QProgressCtrl");

int QProgressCtrl::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QProgressCtrl::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QProgressCtrl::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QProgressCtrl::QProgressCtrl(QProgressPeer* peer, QControlsSupervisor* supervisor, int identifier)
    : QControl(supervisor, kProgressCtrl, identifier, peer)
{
    // The base constructor has already received the peer here, so both calls can reach it. The
    // range goes first so that the position is set on a bar whose limits are known.
    SetRange(0, 100);
    SetPosition(0);
}

QProgressPeer* QProgressCtrl::GetProgressPeer() const
{
    return static_cast<QProgressPeer*>(GetPeer()); // the constructor took a QProgressPeer
}

void QProgressCtrl::SetRange(int low, int high)
{
    if (QProgressPeer* peer = GetProgressPeer())
        peer->SetBarRange(low, high);
}

// The value is passed on without a check against the range, and without a peer it is lost, since
// nothing here remembers it for later.
void QProgressCtrl::SetPosition(int position)
{
    if (QProgressPeer* peer = GetProgressPeer())
        peer->SetBarPosition(position);
}

void QProgressCtrl::SetMarquee(bool on, int intervalMs)
{
    if (QProgressPeer* peer = GetProgressPeer())
        peer->SetMarquee(on, intervalMs);
}

void QProgressCtrl::PumpTimers()
{
    if (QProgressPeer* peer = GetProgressPeer())
        peer->PumpTimers();
}
