/*
 * Gives the group box its own runtime type information, with distance and cast queries answered by
 * RuntimeClass, and leaves construction to QStaticText, which receives the peer, supervisor and
 * identifier unchanged.
 */
#include "ui/QGroupingCaption.h"

#include "ui/QStaticTextPeer.h"

const NRuntimeInfo QGroupingCaption::s_runtimeInfo("QGroupingCaption");

int QGroupingCaption::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QGroupingCaption::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QGroupingCaption::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QGroupingCaption::QGroupingCaption(QStaticTextPeer* peer, QControlsSupervisor* supervisor,
                                   int identifier)
    : QStaticText(peer, supervisor, identifier)
{
}
