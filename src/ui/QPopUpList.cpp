#include "ui/QPopUpList.h"

#include "base/NString.h"
#include "base/NStringArray.h"
#include "ui/DisableControlCallback.h"
#include "ui/QListPeer.h"

const NRuntimeInfo QPopUpList::s_runtimeInfo("QPopUpList");

int QPopUpList::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QPopUpList::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QPopUpList::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QPopUpList::QPopUpList(QListPeer* peer, QControlsSupervisor* supervisor, int identifier)
    : QControl(supervisor, kPopUpList, identifier, peer)
{
}

QListPeer* QPopUpList::GetListPeer() const
{
    return static_cast<QListPeer*>(GetPeer()); // the constructor took a QListPeer
}

int QPopUpList::GetValue()
{
    return GetSelection();
}

int QPopUpList::GetCount()
{
    QListPeer* peer = GetListPeer();
    return peer != nullptr ? peer->GetCount() : 0;
}

void QPopUpList::Clear()
{
    if (QListPeer* peer = GetListPeer())
    {
        peer->Clear();
        peer->Repaint();
    }
}

void QPopUpList::InsertItem(const NBaseString& text, int index)
{
    QListPeer* peer = GetListPeer();
    if (peer == nullptr)
        return;
    const int count = peer->GetCount();
    peer->InsertItem(text, index < 0 || index >= count ? count : index);
    peer->Repaint();
}

void QPopUpList::AddItems(const NStringArray& items)
{
    for (int i = 0; i < items.GetCount(); ++i)
        InsertItem(*items[i], -1);
}

void QPopUpList::GetItemText(int index, NString& out)
{
    out.Clear();
    QListPeer* peer = GetListPeer();
    if (peer != nullptr && index >= 0 && index < peer->GetCount())
        peer->GetItemText(index, out);
}

int QPopUpList::FindItem(const NBaseString& text)
{
    const int count = GetCount();
    NString item;
    for (int i = 0; i < count; ++i)
    {
        GetItemText(i, item);
        if (item.IsEqual(text))
            return i;
    }
    return -1;
}

int QPopUpList::GetSelection()
{
    QListPeer* peer = GetListPeer();
    return peer != nullptr ? peer->GetSelection() : -1;
}

void QPopUpList::SetSelection(int index)
{
    QListPeer* peer = GetListPeer();
    if (peer != nullptr && index >= 0 && index < peer->GetCount())
        peer->SetSelection(index);
}

void QPopUpList::GetText(NString& out)
{
    out.Clear();
    if (QListPeer* peer = GetListPeer())
        peer->GetText(out);
    if (out.GetLength() <= kMaxTextLength)
        return;
    // Cut before a whole UTF-8 character, never inside one.
    int keep = kMaxTextLength;
    while (keep > 0 && (static_cast<unsigned char>(out[keep]) & 0xC0) == 0x80)
        --keep;
    out.KeepTo(keep - 1);
}

void QPopUpList::SetText(const NBaseString& text)
{
    DisableControlCallback noCallback;
    if (QListPeer* peer = GetListPeer())
        peer->SetText(text);
}
