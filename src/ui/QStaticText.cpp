/*
 * Forwards every read and write of the text to the native peer, which holds it; no copy is kept
 * here. Without a peer a read yields an empty string and a write is dropped.
 */
#include "ui/QStaticText.h"

#include "base/NString.h"
#include "ui/QStaticTextPeer.h"

const NRuntimeInfo QStaticText::s_runtimeInfo("QStaticText");

int QStaticText::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QStaticText::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QStaticText::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QStaticText::QStaticText(QStaticTextPeer* peer, QControlsSupervisor* supervisor, int identifier)
    : QControl(supervisor, kCaption, identifier, peer)
{
}

QStaticText::~QStaticText() = default;

QStaticTextPeer* QStaticText::GetStaticTextPeer() const
{
    return static_cast<QStaticTextPeer*>(GetPeer()); // the constructor took one
}

void QStaticText::GetText(NString& out)
{
    if (QStaticTextPeer* peer = GetStaticTextPeer())
        peer->GetText(out);
    else
        out.Clear();
}

void QStaticText::SetText(const NBaseString& text)
{
    if (QStaticTextPeer* peer = GetStaticTextPeer())
        peer->SetText(text);
}

void QStaticText::SetTextAndRefresh(const NBaseString& text)
{
    // The text must reach the peer before the repaint, or the old text would be drawn.
    SetText(text);
    // SetText tolerates a missing peer and reports nothing, so the peer is tested again here.
    if (QStaticTextPeer* peer = GetStaticTextPeer())
        peer->UpdateNow();
}
