/*
 * Implements a captioned check box by passing state and caption straight to its button peer. The
 * tick is not stored here, so IsChecked asks the peer anew at each call. Without a peer the box
 * reads as unticked with an empty caption.
 */
#include "ui/QToggleText.h"

#include "base/NString.h"

const NRuntimeInfo QToggleText::s_runtimeInfo("QToggleText");

int QToggleText::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QToggleText::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QToggleText::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QToggleText::QToggleText(QButtonPeer* peer, QControlsSupervisor* supervisor, int identifier)
    : QToggleControl(supervisor, kToggleText, identifier, peer)
{
    // During construction this virtual call resolves to QToggleText's own SetChecked, which also
    // copes with a null peer.
    SetChecked(false);
}

QButtonPeer* QToggleText::GetButtonPeer() const
{
    return static_cast<QButtonPeer*>(GetPeer()); // the constructor took one
}

bool QToggleText::IsChecked()
{
    QButtonPeer* peer = GetButtonPeer();
    return peer != nullptr && peer->IsChecked();
}

void QToggleText::SetChecked(bool checked)
{
    if (QButtonPeer* peer = GetButtonPeer())
        peer->SetChecked(checked);
}

void QToggleText::GetText(NString& out)
{
    if (QButtonPeer* peer = GetButtonPeer())
        peer->GetText(out);
    else
        out.Clear();
}

void QToggleText::SetText(const NBaseString& text)
{
    if (QButtonPeer* peer = GetButtonPeer())
        peer->SetText(text);
}

void QToggleText::SetDrawCallback(ButtonDrawCallback callback)
{
    // Stored before the peer is tested, so GetDrawCallback reports the callback even without a
    // peer.
    m_drawCallback = callback;
    if (QButtonPeer* peer = GetButtonPeer())
        peer->SetDrawCallback(callback);
}
