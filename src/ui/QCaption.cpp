/*
 * Hands a pixmap on to the native caption: the base class answers the peer as a QStaticTextPeer,
 * so it is cast back to the type the constructor took, and without a peer nothing happens.
 */
#include "ui/QCaption.h"

#include "ui/QCaptionPeer.h"

const NRuntimeInfo QCaption::s_runtimeInfo("QCaption");

int QCaption::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QCaption::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QCaption::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QCaption::QCaption(QCaptionPeer* peer, QControlsSupervisor* supervisor, int identifier)
    : QStaticText(peer, supervisor, identifier)
{
}

void QCaption::ShowPixmap(const QPixmap& pixmap)
{
    if (QStaticTextPeer* peer = GetStaticTextPeer())
        static_cast<QCaptionPeer*>(peer)->ShowPixmap(pixmap); // the constructor took one
}
