/*
 * Passes clicks and colours between a colour button and its native side. The control keeps no
 * colour of its own, so each read and write goes to the peer, and a control whose peer is gone
 * ignores writes.
 */
#include "ui/QColorPicker.h"

#include "ui/QColorPickerPeer.h"

const NRuntimeInfo QColorPicker::s_runtimeInfo("QColorPicker");

int QColorPicker::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QColorPicker::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QColorPicker::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QColorPicker::QColorPicker(QColorPickerPeer* peer, QControlsSupervisor* supervisor, int identifier)
    : QPushControl(supervisor, kColorPicker, identifier, peer)
{
}

QColorPickerPeer* QColorPicker::GetPickerPeer() const
{
    return static_cast<QColorPickerPeer*>(GetPeer()); // the constructor took one
}

void QColorPicker::Click()
{
    if (QColorPickerPeer* peer = GetPickerPeer())
        peer->Press();
}

void QColorPicker::SetColor(const QColor& color)
{
    // Rebuilding the colour from its three channels keeps the caller's flag byte from reaching the
    // peer.
    if (QColorPickerPeer* peer = GetPickerPeer())
        peer->SetColor(QColor(color.red, color.green, color.blue));
}

QColor QColorPicker::GetColor() const
{
    QColorPickerPeer* peer = GetPickerPeer();
    if (peer == nullptr)
        return QColor();
    const QColor color = peer->GetColor();
    // Flag byte 0 is set here too, whatever the peer put there.
    return QColor(color.red, color.green, color.blue, 0);
}
