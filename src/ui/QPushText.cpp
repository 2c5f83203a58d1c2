/*
 * Joins the push-button and text-control interfaces over one native button peer. Clicks and label
 * access go straight to that peer. The draw callback is the one setting also stored here, so it
 * can be read back without asking the peer.
 */
#include "ui/QPushText.h"

#include "base/NString.h"

const NRuntimeInfo QPushText::s_runtimeInfo("QPushText");

int QPushText::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QPushText::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QPushText::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QPushText::QPushText(QButtonPeer* peer, QControlsSupervisor* supervisor, int identifier)
    : QPushControl(supervisor, kPushText, identifier, peer)
{
}

QButtonPeer* QPushText::GetButtonPeer() const
{
    return static_cast<QButtonPeer*>(GetPeer()); // the constructor took one
}

// Only presses the native button; the action is not fired from here, so without a peer a click has
// no effect.
void QPushText::Click()
{
    if (QButtonPeer* peer = GetButtonPeer())
        peer->Press();
}

void QPushText::GetText(NString& out)
{
    if (QButtonPeer* peer = GetButtonPeer())
        peer->GetText(out);
    else
        out.Clear();
}

void QPushText::SetText(const NBaseString& text)
{
    if (QButtonPeer* peer = GetButtonPeer())
        peer->SetText(text);
}

void QPushText::SetDrawCallback(ButtonDrawCallback callback)
{
    // Stored before the peer test, so GetDrawCallback answers the new callback even when there is
    // no peer to draw with it.
    m_drawCallback = callback;
    if (QButtonPeer* peer = GetButtonPeer())
        peer->SetDrawCallback(callback);
}
