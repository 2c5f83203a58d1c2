/*
 * Puts null and range checks in front of a list peer, so callers may pass a missing peer or a bad
 * index.
 */
#include "ui/ListEntries.h"

#include "base/NString.h"
#include "ui/QListPeer.h"

int CountListEntries(QListPeer* peer)
{
    return peer != nullptr ? peer->GetCount() : 0;
}

void ClearListEntries(QListPeer* peer)
{
    if (peer == nullptr)
        return;
    peer->Clear();
    peer->Repaint();
}

void InsertListEntry(QListPeer* peer, const NBaseString& text, int index)
{
    if (peer == nullptr)
        return;
    const int count = peer->GetCount();
    // In a list of 3 entries, an index of -1 or 9 becomes 3, the position after the last entry.
    peer->InsertItem(text, index < 0 || index >= count ? count : index);
    peer->Repaint();
}

void GetListEntryText(QListPeer* peer, int index, NString& out)
{
    // Cleared before the checks, so a string reused from an earlier call never keeps its old text.
    out.Clear();
    if (peer != nullptr && index >= 0 && index < peer->GetCount())
        peer->GetItemText(index, out);
}

int FindListEntry(QListPeer* peer, const NBaseString& text)
{
    const int count = CountListEntries(peer);
    NString item;
    for (int i = 0; i < count; ++i)
    {
        GetListEntryText(peer, i, item);
        if (item.IsEqual(text))
            return i;
    }
    return -1;
}
