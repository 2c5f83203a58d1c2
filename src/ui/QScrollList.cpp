/*
 * Runs a list box through its native peer. Entry operations go mostly to the shared list-entry
 * helpers, while selection is handled here, because single and multiple selection use different
 * peer calls. The selection mode is read from the peer once, at construction, and steers
 * GetNextSelected and SetSelected from then on.
 */
#include "ui/QScrollList.h"

#include "base/NString.h"
#include "ui/ListEntries.h"
#include "ui/QListPeer.h"

const NRuntimeInfo QScrollList::s_runtimeInfo("QScrollList");

int QScrollList::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QScrollList::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QScrollList::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QScrollList::QScrollList(QListPeer* peer, QControlsSupervisor* supervisor, int identifier)
    : QControl(supervisor, kScrollList, identifier, peer),
      m_multipleSelection(peer != nullptr && peer->IsMultipleSelection())
{
}

QListPeer* QScrollList::GetListPeer() const
{
    return static_cast<QListPeer*>(GetPeer()); // the constructor took a QListPeer
}

int QScrollList::GetValue()
{
    return GetNextSelected(-1);
}

int QScrollList::GetCount()
{
    return CountListEntries(GetListPeer());
}

void QScrollList::Clear()
{
    ClearListEntries(GetListPeer());
}

void QScrollList::InsertItem(const NBaseString& text, int index)
{
    InsertListEntry(GetListPeer(), text, index);
}

void QScrollList::DeleteItem(int index)
{
    QListPeer* peer = GetListPeer();
    if (peer == nullptr)
        return;
    if (index >= 0 && index < peer->GetCount())
        peer->DeleteItem(index);
    peer->Repaint();
}

void QScrollList::GetItemText(int index, NString& out)
{
    GetListEntryText(GetListPeer(), index, out);
}

int QScrollList::FindItem(const NBaseString& text)
{
    return FindListEntry(GetListPeer(), text);
}

// To walk a multiple selection, pass -1 and then each result until -1 comes back. Such a loop must
// not be used on a single selection: the same index would return each time.
int QScrollList::GetNextSelected(int after)
{
    QListPeer* peer = GetListPeer();
    if (peer == nullptr)
        return -1;
    if (!m_multipleSelection)
        return peer->GetSelection();
    const int count = peer->GetCount();
    // A negative start begins at entry 0; after 2 the search begins at 3.
    for (int i = after < 0 ? 0 : after + 1; i < count; ++i)
    {
        if (peer->IsSelected(i))
            return i;
    }
    return -1;
}

void QScrollList::SetSelected(int index, bool select)
{
    QListPeer* peer = GetListPeer();
    if (peer == nullptr)
        return;
    const bool inRange = index >= 0 && index < peer->GetCount();
    // In single selection, deselecting ignores the index: SetSelected(3, false) clears the
    // selection even when entry 1 is the selected one.
    if (m_multipleSelection)
    {
        if (inRange)
            peer->SetSelected(index, select);
    }
    else if (!select)
        peer->SetSelection(-1);
    else if (inRange)
        peer->SetSelection(index);
}
