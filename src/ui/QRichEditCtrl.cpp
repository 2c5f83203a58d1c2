/*
 * Gives the rich-edit control its run-time type identity and passes its kind, identifier and peer
 * to the base control, which does the rest of the work.
 */
#include "ui/QRichEditCtrl.h"

const NRuntimeInfo QRichEditCtrl::s_runtimeInfo("QRichEditCtrl");

int QRichEditCtrl::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QRichEditCtrl::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QRichEditCtrl::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QRichEditCtrl::QRichEditCtrl(QControlPeer* peer, QControlsSupervisor* supervisor, int identifier)
    : QControl(supervisor, kRichEdit, identifier, peer)
{
}
