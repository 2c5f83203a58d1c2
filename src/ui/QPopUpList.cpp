/*
 * Runs a drop-down list by handing each operation to its native list peer. The entry operations go
 * through the shared ListEntries helpers, while the selection and the text call the peer directly
 * after a null test. No copy of the entries, selection or text is kept here, so answers come from
 * the peer as it stands.
 */
#include "ui/QPopUpList.h"

#include "base/NString.h"
#include "base/NStringArray.h"
#include "ui/DisableControlCallback.h"
#include "ui/ListEntries.h"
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
    return CountListEntries(GetListPeer());
}

void QPopUpList::Clear()
{
    ClearListEntries(GetListPeer());
}

void QPopUpList::InsertItem(const NBaseString& text, int index)
{
    InsertListEntry(GetListPeer(), text, index);
}

void QPopUpList::AddItems(const NStringArray& items)
{
    // Index -1 appends, so the new items follow the existing entries in their array order.
    for (int i = 0; i < items.GetCount(); ++i)
        InsertItem(*items[i], -1);
}

void QPopUpList::GetItemText(int index, NString& out)
{
    GetListEntryText(GetListPeer(), index, out);
}

int QPopUpList::FindItem(const NBaseString& text)
{
    return FindListEntry(GetListPeer(), text);
}

int QPopUpList::GetSelection()
{
    QListPeer* peer = GetListPeer();
    return peer != nullptr ? peer->GetSelection() : -1;
}

void QPopUpList::SetSelection(int index)
{
    QListPeer* peer = GetListPeer();
    // With 3 entries only 0 to 2 pass. An index of -1 is ignored too, so this call cannot be used
    // to clear the selection.
    if (peer != nullptr && index >= 0 && index < peer->GetCount())
        peer->SetSelection(index);
}

void QPopUpList::GetText(NString& out)
{
    // Cleared first so that the caller gets an empty text, not its old content, when there is no
    // peer.
    out.Clear();
    if (QListPeer* peer = GetListPeer())
        peer->GetText(out);
    if (out.GetLength() <= kMaxTextLength)
        return;
    // Cut before a whole UTF-8 character, never inside one.
    int keep = kMaxTextLength;
    // The limit counts bytes, and out[keep] is the first byte to be dropped. A byte of the form
    // 10xxxxxx continues a character begun earlier, so keep moves back to that character's first
    // byte. For a three-byte character at 254 to 256, out[255] is a continuation and out[254] is
    // not, so 254 bytes stay.
    while (keep > 0 && (static_cast<unsigned char>(out[keep]) & 0xC0) == 0x80)
        --keep;
    out.SetLength(keep);
}

void QPopUpList::SetText(const NBaseString& text)
{
    // The guard is a named local so that it lives until the function returns and covers the peer
    // call below.
    DisableControlCallback noCallback;
    if (QListPeer* peer = GetListPeer())
        peer->SetText(text);
}
