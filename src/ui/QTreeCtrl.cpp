/*
 * Runs a tree of application item objects on top of a native tree reached through m_treePeer.
 * Native handles link the two: calls pass an item's handle down, and ObjectOf turns a handle
 * coming back into its item. InsertItem, DeleteItem and DeleteAllItems change the structure and
 * mark the tree modified while tracking is on. A null m_treePeer means detached, and calls that
 * need the peer then do nothing or give an empty answer. Paste joins the parts: it narrows the
 * clipboard, asks the target about each held item and leaves the drop itself to the target.
 */
#include "ui/QTreeCtrl.h"

#include "base/NString.h"
#include "ui/QTreeCtrlPeer.h"

#include <utility>

const NRuntimeInfo QTreeCtrl::s_runtimeInfo("QTreeCtrl");

namespace
{
// Shared by all trees of the program, not kept per control.
QTreeCtrl::CursorSetter s_cursorSetter = nullptr;
} // namespace

int QTreeCtrl::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QTreeCtrl::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QTreeCtrl::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

bool QTreeCtrl::Clipboard::Set(QTreeItem* source, int mode)
{
    if (source == nullptr || source->GetTreeCtrl() == nullptr)
        return false;
    // Gathered in a local list and swapped in when complete. A null source, or one without a tree,
    // has returned by now and leaves the earlier items and mode in place.
    QTreeItemArray items;
    source->GetTreeCtrl()->GetItems(items, source->GetType(),
                                    QTreeItem::kSelectedOnly | QTreeItem::kExactType |
                                        QTreeItem::kRecursive);
    m_items.Swap(items);
    m_mode = mode;
    return false;
}

void QTreeCtrl::Clipboard::Clear()
{
    m_items.SetCount(0);
    m_mode = kEmpty;
}

void QTreeCtrl::Clipboard::GetItems(QTreeItemArray& list) const
{
    list.SetCount(0);
    (void)list.Append(m_items);
}

void QTreeCtrl::Clipboard::Filter(QTreeItem* target)
{
    if (target == nullptr)
        return;
    // The target edits a copy, so m_items stays whole until the filtered list is ready.
    QTreeItemArray items(m_items);
    (void)target->FilterPaste(items);
    m_items.Swap(items);
}

void QTreeCtrl::Clipboard::Remove(QTreeItem* item)
{
    // Stops at the first match, which is enough because Set gathers each item of the tree once.
    for (int i = m_items.GetCount() - 1; i >= 0; --i)
    {
        if (m_items[i] == item)
        {
            (void)m_items.RemoveAt(i);
            return;
        }
    }
}

void QTreeCtrlPeer::ReleaseItems()
{
    // A tree being destroyed is a plain control by now: the cast answers null for it.
    auto* tree = dynamic_cast<QTreeCtrl*>(GetControl());
    if (tree == nullptr || tree->IsDetached())
        return;
    // The order matters: DeleteAllItems needs the peer and puts the pointer back when it is done,
    // so the peer can be forgotten only afterwards.
    tree->DeleteAllItems();
    tree->ForgetPeer();
}

QTreeCtrl::QTreeCtrl(QTreeCtrlPeer* peer, QControlsSupervisor* supervisor, int identifier)
    : QControl(supervisor, kTree, identifier, peer), m_treePeer(peer)
{
}

QTreeCtrl::~QTreeCtrl()
{
    // The pointer is already null when the peer went first and released the items through
    // ReleaseItems.
    if (m_treePeer != nullptr)
        DeleteAllItems();
    m_treePeer = nullptr;
}

bool QTreeCtrl::IsModified() const
{
    // Switching tracking off hides the flag without clearing it; an earlier change shows again
    // once tracking is back on.
    return m_trackChanges && m_modified;
}

void QTreeCtrl::SetModified(bool modified)
{
    if (!m_trackChanges)
        return;
    m_modified = modified;
    if (modified)
        m_changeTime.SetNow();
}

bool QTreeCtrl::SetTrackChanges(bool track)
{
    return std::exchange(m_trackChanges, track);
}

void QTreeCtrl::InsertItem(QTreeItem* item, QTreeItem* after, bool makeVisible, bool last)
{
    if (item == nullptr || m_treePeer == nullptr)
        return;
    item->m_tree = this;
    // The caller must have set the item's parent before; it is only read here and decides where
    // the native item goes.
    QTreeItem* parent = item->m_parent;
    void* parentHandle = parent != nullptr ? parent->m_handle : nullptr;
    // The last argument counts only when after does not settle the place, that is, when after is
    // null or is a non-parent item that has no native handle yet.
    QTreeCtrlPeer::Place place = last ? QTreeCtrlPeer::Place::Last : QTreeCtrlPeer::Place::First;
    void* afterHandle = nullptr;
    if (after != nullptr && after == parent)
        place = QTreeCtrlPeer::Place::First;
    else if (after != nullptr && after->m_handle != nullptr)
    {
        place = QTreeCtrlPeer::Place::After;
        afterHandle = after->m_handle;
    }
    item->m_handle = m_treePeer->InsertNativeItem(*item, parentHandle, place, afterHandle);
    // A newly inserted item counts as having no text until SetItemText stores some. A failed
    // insert leaves the mark false.
    item->m_textKnownEmpty = item->m_handle != nullptr;
    if (makeVisible)
        item->EnsureVisible();
    SetModified(true);
}

bool QTreeCtrl::DeleteItem(QTreeItem* item, bool withSubtree)
{
    if (item == nullptr || !item->IsInTree() || m_treePeer == nullptr)
        return false;
    if (withSubtree)
    {
        QTreeItemArray children;
        // Options 0 gathers the direct children only; the recursion reaches the deeper levels.
        // They are gathered before the first deletion, because stepping on from a deleted sibling
        // would use a destroyed object.
        CollectItems(item, children, 0, 0);
        for (QTreeItem* child : children)
            (void)DeleteItem(child, true);
    }
    m_treePeer->DeleteNativeItem(item->m_handle);
    // Cleared before the delete, so the destructor does not see a handle whose native item is
    // gone. Callers must drop their own pointers to the item and, with the subtree, to its
    // descendants.
    item->m_handle = nullptr;
    delete item;
    SetModified(true);
    m_treePeer->Repaint();
    return true;
}

void QTreeCtrl::DeleteAllItems()
{
    // Taking the pointer away makes calls that come back into the tree during the deletion stop at
    // their null checks, a nested DeleteAllItems included. It is restored once the peer has
    // finished.
    QTreeCtrlPeer* peer = std::exchange(m_treePeer, nullptr);
    if (peer == nullptr)
        return;
    peer->DeleteAllItems();
    m_treePeer = peer;
    SetModified(true);
}

void QTreeCtrl::Freeze()
{
    if (m_treePeer != nullptr)
        m_treePeer->Freeze();
}

void QTreeCtrl::Thaw()
{
    if (m_treePeer != nullptr)
        m_treePeer->Thaw();
}

QTreeItem* QTreeCtrl::ObjectOf(void* handle) const
{
    // A null handle gives a null item, which is what ends the child and sibling loops.
    return handle != nullptr && m_treePeer != nullptr ? m_treePeer->GetItemObject(handle)
                                                      : nullptr;
}

QTreeItem* QTreeCtrl::GetFirstItem() const
{
    return GetFirstChild(nullptr);
}

QTreeItem* QTreeCtrl::GetFirstChild(const QTreeItem* item) const
{
    if (m_treePeer == nullptr)
        return nullptr;
    // An item outside the tree has to stop here, since passing on a null handle would ask for the
    // first top-level item instead.
    if (item != nullptr && !item->IsInTree())
        return nullptr;
    return ObjectOf(m_treePeer->GetChildItem(item != nullptr ? item->m_handle : nullptr));
}

QTreeItem* QTreeCtrl::GetNextSibling(const QTreeItem* item) const
{
    if (m_treePeer == nullptr || item == nullptr || !item->IsInTree())
        return nullptr;
    return ObjectOf(m_treePeer->GetNextSiblingItem(item->m_handle));
}

QTreeItem* QTreeCtrl::GetItemAbove(const QTreeItem* item) const
{
    if (m_treePeer == nullptr || item == nullptr || !item->IsInTree())
        return nullptr;
    if (QTreeItem* previous = ObjectOf(m_treePeer->GetPrevSiblingItem(item->m_handle)))
        return previous;
    // Null for the first top-level item. The answer follows the structure, not the visible rows:
    // an expanded previous sibling is returned itself, not its last child.
    return item->m_parent;
}

bool QTreeCtrl::GetTopItems(QTreeItemArray& list) const
{
    list.SetCount(0);
    for (QTreeItem* item = GetFirstItem(); item != nullptr; item = GetNextSibling(item))
        (void)list.Add(item);
    return list.GetCount() > 0;
}

void QTreeCtrl::CollectItems(const QTreeItem* start, QTreeItemArray& list, int filter,
                             int options) const
{
    const bool exact = (options & QTreeItem::kExactType) != 0;
    for (QTreeItem* item = GetFirstChild(start); item != nullptr; item = GetNextSibling(item))
    {
        const bool selectedOk = (options & QTreeItem::kSelectedOnly) == 0 || item->IsSelected();
        if (selectedOk && item->MatchesType(filter, exact))
            (void)list.Add(item);
        // The descent does not depend on the match, so a selected item below an unselected parent
        // is still found. Matches are added to what the list already holds.
        if ((options & QTreeItem::kRecursive) != 0)
            CollectItems(item, list, filter, options);
    }
}

void QTreeCtrl::GetItems(QTreeItemArray& list, int filter, int options) const
{
    CollectItems(nullptr, list, filter, options);
}

QTreeItem* QTreeCtrl::FindItem(const QTreeItem* parent, const NBaseString& label, int filter,
                               int options) const
{
    options |= QTreeItem::kExactType;
    for (QTreeItem* item = GetFirstChild(parent); item != nullptr; item = GetNextSibling(item))
    {
        // Skips the whole subtree as well, unlike CollectItems: with kSelectedOnly, a match below
        // an unselected item is not found.
        if ((options & QTreeItem::kSelectedOnly) != 0 && !item->IsSelected())
            continue;
        if (QTreeItem* found = MatchItem(item, label, filter, options))
            return found;
    }
    return nullptr;
}

QTreeItem* QTreeCtrl::MatchItem(QTreeItem* item, const NBaseString& label, int filter,
                                int options) const
{
    if (item == nullptr)
        return nullptr;
    // MatchItem tests one item and FindItem walks its children, each calling the other. A direct
    // caller's choice of exactness holds for this item only, because FindItem adds kExactType for
    // the descendants.
    if (item->MatchesType(filter, (options & QTreeItem::kExactType) != 0))
    {
        NString text;
        GetItemText(item, text);
        if (text.IsEqual(label))
            return item;
    }
    if ((options & QTreeItem::kRecursive) != 0)
        return FindItem(item, label, filter, options);
    return nullptr;
}

void QTreeCtrl::GetItemText(const QTreeItem* item, NString& out) const
{
    // Emptied first, so a detached tree or an item outside it yields empty text, not the caller's
    // old content.
    out = NString();
    if (m_treePeer != nullptr && item != nullptr && item->IsInTree())
        m_treePeer->GetItemText(item->m_handle, out);
}

void QTreeCtrl::SetItemText(QTreeItem* item, const NBaseString& text)
{
    if (m_treePeer != nullptr && item != nullptr && item->IsInTree())
    {
        m_treePeer->SetItemText(item->m_handle, text);
        item->m_textKnownEmpty = text.IsEmpty();
    }
}

void QTreeCtrl::ExpandItem(QTreeItem* item)
{
    if (m_treePeer != nullptr && item != nullptr && item->IsInTree())
        m_treePeer->ExpandItem(item->m_handle);
}

void QTreeCtrl::DeselectAll()
{
    if (m_treePeer != nullptr)
        m_treePeer->SetAllSelected(false);
}

int QTreeCtrl::AddImage(int resource)
{
    return m_treePeer != nullptr ? m_treePeer->AddImage(resource) : -1;
}

void QTreeCtrl::EnableToolTips(bool enable)
{
    if (m_treePeer != nullptr)
        m_treePeer->SetToolTipsEnabled(enable);
}

void QTreeCtrl::SetTrackSelect(bool track)
{
    if (m_treePeer != nullptr)
        m_treePeer->SetTrackSelect(track);
}

void QTreeCtrl::SetDragAndDrop(bool enable, BeginDragHandler beginDrag, DropHandler beforeDrop,
                               DropHandler afterDrop)
{
    m_dragEnabled = enable;
    if (m_treePeer != nullptr)
        m_treePeer->SetDragEnabled(enable);
    // Never left null, so whoever starts a drag has a handler to call; the two drop handlers may
    // be null.
    m_beginDrag = beginDrag != nullptr ? beginDrag : DefaultBeginDrag;
    m_beforeDrop = beforeDrop;
    m_afterDrop = afterDrop;
}

void QTreeCtrl::DefaultBeginDrag(QTreeCtrl* /*tree*/, QTreeItem* pressed, QTreeItemArray& list)
{
    list.SetCount(0);
    (void)list.Add(pressed);
}

bool QTreeCtrl::CanDrop(const QTreeItemArray& dragged, QTreeItem* target, bool copy)
{
    for (QTreeItem* item : dragged)
    {
        if (!item->CanDrag())
            return false;
    }
    // Runs only after every dragged item has agreed to be dragged. An empty list passes both loops
    // and answers true, whatever the target is.
    for (int i = dragged.GetCount() - 1; i >= 0; --i)
    {
        if (dragged[i] == target)
            return false;
        if (target == nullptr || !target->CanAccept(dragged[i], copy))
            return false;
    }
    return true;
}

bool QTreeCtrl::Paste(QTreeItem* target, int& refused, NString& message)
{
    refused = 0;
    message = NString();
    if (target == nullptr || !target->IsInTree())
        return false;
    // The narrowing lasts: items that this target filters out are gone from the clipboard for
    // later pastes onto other targets too, and they are not counted as refused.
    m_clipboard.Filter(target);
    QTreeItemArray held;
    m_clipboard.GetItems(held);
    // Modes other than kCopy drop as a move. After Clear there are no held items, so the paste
    // ends at the check for accepted ones.
    const bool copy = m_clipboard.GetMode() == Clipboard::kCopy;
    QTreeItemArray accepted;
    for (QTreeItem* item : held)
    {
        // The target is passed over without counting as refused. Holding the target, one of its
        // ancestors and two acceptable items gives refused 1 and two accepted.
        if (item == target)
            continue;
        // An item pasted into its own subtree would become its own descendant.
        if (item->IsAncestorOf(target) || !target->CanAccept(item, copy))
            ++refused;
        else
            (void)accepted.Add(item);
    }
    if (accepted.GetCount() == 0)
        return false;
    QTreeItemArray newItems;
    const bool dropped =
        target->DropItems(accepted, newItems, copy ? QTreeItem::kDropCopy : 0, message);
    // Selects whatever the drop put in the list, even when DropItems answered false.
    for (QTreeItem* item : newItems)
        item->SetSelected(nullptr, true);
    return dropped;
}

bool QTreeCtrl::ShowItemMenu(QTreeItem* item, const QPoint& screenPoint)
{
    return item != nullptr && item->IsInTree() && item->ShowPopUpMenu(screenPoint);
}

bool QTreeCtrl::GetItemToolTip(QTreeItem* item, const QPoint& point, NString& text, QRect& rect)
{
    return item != nullptr && item->IsInTree() && item->GetToolTip(point, text, rect);
}

void QTreeCtrl::RegisterDropTarget()
{
    if (m_treePeer != nullptr)
        m_treePeer->RegisterDropTarget();
}

QTreeCtrl::CursorSetter QTreeCtrl::InstallCursorSetter(CursorSetter setter)
{
    return std::exchange(s_cursorSetter, setter);
}

void QTreeCtrl::SetTableCursor(int entry)
{
    if (s_cursorSetter != nullptr)
        s_cursorSetter(entry);
}

QTreeItem* QTreeCtrl::GetClickedItem() const
{
    return m_treePeer != nullptr ? ObjectOf(m_treePeer->GetClickState().current) : nullptr;
}

bool QTreeCtrl::WasDoubleClick() const
{
    return m_treePeer != nullptr && m_treePeer->GetClickState().doubleClicked;
}

bool QTreeCtrl::WasExpandClick() const
{
    return m_treePeer != nullptr && m_treePeer->GetClickState().expandClick;
}

bool QTreeCtrl::TakeIconClick()
{
    // Reading consumes the flag, so one icon click is reported once; the next call answers false
    // until the flag is set again.
    return m_treePeer != nullptr && std::exchange(m_treePeer->GetClickState().iconClick, false);
}

void QTreeCtrl::ClearClickState()
{
    if (m_treePeer == nullptr)
        return;
    // A reference, so the writes reach the peer's own state. The current item and the expand and
    // icon flags are left alone, and so is the tree's separate m_selectionChanged.
    QTreeCtrlPeer::ClickState& state = m_treePeer->GetClickState();
    state.doubleClicked = false;
    state.buttonPressed = false;
    state.buttonReleased = false;
    state.selectionChanged = false;
}
