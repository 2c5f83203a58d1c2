/*
 * Gives tree nodes their default behaviour and turns calls on a node into operations on its native
 * item. A node holds a handle, a parent and a tree pointer. Work on the native item goes through
 * the tree control or its peer, and IsInTree is the gate in front of it, so outside a tree a call
 * does nothing or answers an empty value. The virtual methods are mostly neutral answers for
 * derived nodes to replace, while searches and subtree operations collect items from the tree into
 * a local array first and then walk that array.
 */
#include "ui/QTreeItem.h"

#include "base/NFilePath.h"
#include "ui/PopUpMenu.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QMessage.h"
#include "ui/QTreeCtrl.h"
#include "ui/QTreeCtrlPeer.h"

#include <vector>

const NRuntimeInfo QTreeItem::s_runtimeInfo("QTreeItem");

QTreeItem::QTreeItem(QTreeItem* parent, QTreeItem* after, bool makeVisible)
    : m_parent(parent), m_tree(parent != nullptr ? parent->m_tree : nullptr)
{
    // Insertion happens while the base part is being built, so virtual calls made on the item
    // during it reach the versions of QTreeItem, not those of the derived class.
    if (m_tree != nullptr)
        m_tree->InsertItem(this, after, makeVisible, true);
}

QTreeItem::QTreeItem(QTreeCtrl* tree, QTreeItem* after, bool makeVisible, bool last)
    : m_tree(tree)
{
    if (m_tree != nullptr)
        m_tree->InsertItem(this, after, makeVisible, last);
}

int QTreeItem::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QTreeItem::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QTreeItem::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QTreeItem::~QTreeItem()
{
    if (m_tree != nullptr)
        m_tree->GetClipboard().Remove(this);
}

bool QTreeItem::DeleteDescendantsOfType(int /*type*/, bool /*selectedOnly*/)
{
    return false;
}

bool QTreeItem::Delete(bool withSubtree, bool /*flag*/)
{
    if (!IsInTree())
        return false;
    // The tree pointer is copied and the modified mark set before the deletion, because the item
    // may be destroyed by DeleteItem and its members must not be read afterwards.
    QTreeCtrl* tree = m_tree;
    tree->SetModified(true);
    return tree->DeleteItem(this, withSubtree);
}

bool QTreeItem::DeleteChildren(bool selectedOnly)
{
    if (!IsInTree())
        return false;
    // The children are gathered before the first deletion, so the loop does not walk sibling links
    // that the deletions change.
    QTreeItemArray children;
    GetChildren(children, 0, selectedOnly ? kSelectedOnly : 0);
    bool result = true;
    QTreeCtrl* tree = m_tree;
    // Delete stands left of the && so that it runs for each child even after an earlier one has
    // failed; the other way round, the first failure would stop the rest.
    for (QTreeItem* child : children)
        result = child->Delete(true, true) && result;
    if (children.GetCount() > 0)
        tree->SetModified(true);
    return result;
}

void QTreeItem::SetSelected(QTreeItem* /*asker*/, bool select)
{
    // The peer updates the native state and the item's own flag together, so m_selected is not
    // written here.
    if (IsInTree() && m_tree->GetTreePeer() != nullptr)
        m_tree->GetTreePeer()->SetItemSelected(m_handle, select);
}

void QTreeItem::UpdateImage()
{
    // With the default GetImage this asks for the image already shown and changes nothing; a
    // derived item gets a refresh by overriding GetImage.
    SetImage(GetImage());
}

void QTreeItem::SetName(const NBaseString& /*name*/)
{
}

int QTreeItem::GetImage()
{
    return GetShownImage();
}

int QTreeItem::GetMissingImage()
{
    return 0;
}

bool QTreeItem::GetToolTip(const QPoint& /*point*/, NString& text, QRect& /*rect*/)
{
    GetText(text);
    return true;
}

QTreeItem* QTreeItem::GetParent()
{
    return m_parent;
}

bool QTreeItem::ShowPopUpMenu(const QPoint& screenPoint)
{
    if (m_menu == nullptr)
        return true;
    // PrepareMenu adjusts the pop-up built from the shared menu, just before it is shown. A
    // negative result from Track runs no command.
    PopUpMenu popUp(*m_menu);
    PrepareMenu(popUp);
    const int command = popUp.Track(screenPoint);
    if (command >= 0 && m_callback != nullptr)
        return RunCallback(QMessage(command, true));
    return true;
}

void QTreeItem::GetHandlerFor(QTreeItem* item, Menu*& menu, TreeItemCallback& callback)
{
    // The request climbs until an override answers it. If none does, menu and callback keep the
    // values the caller put in, so the caller must initialise them.
    if (QTreeItem* parent = GetParent())
        parent->GetHandlerFor(item, menu, callback);
}

void QTreeItem::PrepareMenu(PopUpMenu& /*menu*/)
{
}

bool QTreeItem::RunCallback(const QMessage& message)
{
    // The supervisor passed on is null when the item has no tree, so a callback must allow for
    // that.
    if (message.number >= 0 && m_callback != nullptr)
        m_callback(m_tree != nullptr ? m_tree->GetSupervisor() : nullptr, this, message.number);
    return true;
}

bool QTreeItem::CanDrag()
{
    return false;
}

bool QTreeItem::CanAccept(QTreeItem* /*item*/, bool /*copy*/)
{
    return false;
}

bool QTreeItem::CanCopy()
{
    return false;
}

bool QTreeItem::DropItems(QTreeItemArray& /*items*/, QTreeItemArray& /*newItems*/, int /*flags*/,
                          NString& /*message*/)
{
    return false;
}

bool QTreeItem::CanAcceptData(DragAndDrop::Objects* /*data*/, int /*flags*/)
{
    return false;
}

bool QTreeItem::DropData(DragAndDrop::Objects* /*data*/, int /*flags*/)
{
    return false;
}

bool QTreeItem::TakesDropFromItemBelow()
{
    return false;
}

void QTreeItem::RefreshImage()
{
}

bool QTreeItem::ActOnChildren(int /*value*/, bool /*flag*/)
{
    return false;
}

bool QTreeItem::Open(bool /*flag*/)
{
    return false;
}

bool QTreeItem::OpenInView(bool /*flag*/)
{
    return false;
}

bool QTreeItem::FilterPaste(QTreeItemArray& /*items*/)
{
    return true;
}

NString QTreeItem::GetKindName()
{
    return NString();
}

void QTreeItem::Rebuild()
{
}

bool QTreeItem::CanRename()
{
    return true;
}

bool QTreeItem::OnLabelEdited(const NBaseString& /*label*/, bool& /*reopen*/)
{
    return true;
}

bool QTreeItem::CanEditOnClick(const QPoint& /*point*/)
{
    return true;
}

bool QTreeItem::IsSeparator()
{
    return false;
}

void QTreeItem::DrawExtra(QDrawContext& /*context*/, const QRect& /*rect*/)
{
}

void QTreeItem::OnClick(const QPoint& /*point*/, int /*part*/)
{
}

void QTreeItem::OnMouseOver(const QPoint& /*point*/)
{
}

void QTreeItem::OnMouseLeave()
{
}

bool QTreeItem::IsInTree() const
{
    // A detached tree counts as no tree even while the item still has its handle, which turns the
    // guarded methods into no-ops during that time.
    return m_tree != nullptr && m_handle != nullptr && !m_tree->IsDetached();
}

void QTreeItem::SetText(const NBaseString& text)
{
    if (!IsInTree())
        return;
    // A new item shows no text: no need to read it back.
    if (m_textKnownEmpty ? text.IsEmpty() : IsShowing(text))
        return;
    m_tree->SetItemText(this, text);
    m_tree->SetModified(true);
}

bool QTreeItem::IsShowing(const NBaseString& text) const
{
    NString shown;
    GetText(shown);
    return shown.IsEqual(text);
}

void QTreeItem::GetText(NString& out) const
{
    // Cleared first, so that a caller's old text does not survive when the item is outside a tree.
    out = NString();
    if (IsInTree())
        m_tree->GetItemText(this, out);
}

void QTreeItem::SetImage(int normal, int selected)
{
    if (!IsInTree())
        return;
    // Only the normal image is read back for the comparison. With image 3 shown, SetImage(3) does
    // nothing, SetImage(5) uses 5 for both states, and SetImage(5, 7) sets 5 as normal and 7 as
    // selected.
    const int shown = GetShownImage();
    if (selected >= 0 && selected != shown)
        m_tree->GetTreePeer()->SetItemImages(m_handle, normal, selected);
    else if (normal != shown)
        m_tree->GetTreePeer()->SetItemImages(m_handle, normal, normal);
}

int QTreeItem::GetShownImage() const
{
    return IsInTree() ? m_tree->GetTreePeer()->GetItemImage(m_handle) : -1;
}

void QTreeItem::SetHandler(Menu* menu, TreeItemCallback callback)
{
    m_menu = menu;
    m_callback = callback;
}

void QTreeItem::SetBold(bool bold)
{
    if (IsInTree())
        m_tree->GetTreePeer()->SetItemBold(m_handle, bold);
}

void QTreeItem::SetTextColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    if (IsInTree())
        m_tree->GetTreePeer()->SetItemColor(m_handle, QColor(red, green, blue));
}

void QTreeItem::EnsureVisible()
{
    if (IsInTree())
        m_tree->GetTreePeer()->EnsureItemVisible(m_handle);
}

void QTreeItem::Expand()
{
    if (!IsInTree())
        return;
    m_tree->ExpandItem(this);
    // Refreshes the direct children only; deeper levels keep their images until they are expanded
    // or updated themselves.
    UpdateChildImages();
}

void QTreeItem::ExpandAll()
{
    if (!IsInTree())
        return;
    m_tree->ExpandItem(this);
    // Collected after the expansion, so children added while it runs are included. Each child's
    // image is updated once its own subtree is open, so GetImage can take the expanded state into
    // account.
    QTreeItemArray children;
    GetChildren(children, 0, 0);
    for (int i = children.GetCount() - 1; i >= 0; --i)
    {
        children[i]->ExpandAll();
        children[i]->UpdateImage();
    }
}

bool QTreeItem::IsExpanded() const
{
    return IsInTree() && m_tree->GetTreePeer()->IsItemExpanded(m_handle);
}

bool QTreeItem::IsSelected() const
{
    return IsInTree() && m_selected && m_tree->GetTreePeer()->IsItemSelected(m_handle);
}

void QTreeItem::MoveCaretHere(bool select)
{
    if (IsInTree())
        m_tree->GetTreePeer()->MoveCaret(m_handle, select);
}

void QTreeItem::UpdateChildImages()
{
    QTreeItemArray children;
    GetChildren(children, 0, 0);
    for (int i = children.GetCount() - 1; i >= 0; --i)
        children[i]->UpdateImage();
}

void QTreeItem::GetChildren(QTreeItemArray& list, int filter, int options) const
{
    if (IsInTree())
        m_tree->CollectItems(this, list, filter, options);
}

QTreeItem* QTreeItem::FindChild(const NBaseString& label, int filter, int options) const
{
    return IsInTree() ? m_tree->FindItem(this, label, filter, options) : nullptr;
}

bool QTreeItem::RemoveChildren()
{
    if (!IsInTree())
        return false;
    QTreeItemArray children;
    GetChildren(children, 0, 0);
    QTreeCtrl* tree = m_tree;
    // Goes straight to the tree and not through the virtual Delete, so a child's override is not
    // consulted here, unlike in DeleteChildren. Individual failures are ignored.
    for (QTreeItem* child : children)
        (void)tree->DeleteItem(child, true);
    if (children.GetCount() > 0)
        tree->SetModified(true);
    return true;
}

bool QTreeItem::IsAncestorOf(const QTreeItem* item) const
{
    // Starts at the parent, so an item is not its own ancestor; a null item gives false.
    for (const QTreeItem* above = item != nullptr ? item->m_parent : nullptr; above != nullptr;
         above = above->m_parent)
    {
        if (above == this)
            return true;
    }
    return false;
}

bool QTreeItem::MatchesType(int filter, bool exact) const
{
    if (filter == 0)
        return true;
    // Without exact, every bit of filter must be present in the type. Type 6 matches filter 2, but
    // not filter 3, since 6 & 3 is 2; with exact, only filter 6 or 0 matches it.
    return exact ? m_type == filter : (m_type & filter) == filter;
}

QTreeItem* QTreeItem::GetItemAbove() const
{
    return m_tree != nullptr ? m_tree->GetItemAbove(this) : nullptr;
}

void QTreeItem::GetLabelPath(NFilePath& path, const QTreeItem* stop) const
{
    path = NFilePath();
    if (stop == nullptr && m_tree != nullptr)
        stop = m_tree->GetFirstItem();
    std::vector<const QTreeItem*> chain;
    // The walk runs upwards and the path is then built in reverse. For C under B under the first
    // top-level item A, the chain is C, B and the path B, C. If stop is this item the path is
    // empty; if stop is not an ancestor, the walk goes on to the top level.
    for (const QTreeItem* item = this; item != nullptr && item != stop; item = item->m_parent)
        chain.push_back(item);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        NString label;
        (*it)->GetText(label);
        path.Append(label);
    }
}

void QTreeItem::RemoveAncestorsOf(QTreeItemArray& list) const
{
    // Runs backwards so that a removal does not shift entries still to be visited. The item itself
    // stays in the list.
    for (int i = list.GetCount() - 1; i >= 0; --i)
    {
        if (list[i] != nullptr && list[i]->IsAncestorOf(this))
            (void)list.RemoveAt(i);
    }
}

void QTreeItem::RemoveItemsWithListedParent(QTreeItemArray& list)
{
    // The survivors go into a second array because each test needs the full list. With A, its
    // child B and B's child C all listed, only A stays; with just A and C listed both stay, as
    // only the direct parent is looked up. Null entries are kept.
    QTreeItemArray kept;
    for (QTreeItem* item : list)
    {
        if (item == nullptr || item->m_parent == nullptr || list.IndexOf(item->m_parent) < 0)
            (void)kept.Add(item);
    }
    list.Swap(kept);
}

void QTreeItem::SelectWithDescendants(QTreeItem* asker)
{
    // The qualified call bypasses overrides, so an override of SetSelected can call this method
    // without endless recursion.
    QTreeItem::SetSelected(asker, true);
    // Spreads downwards only when nobody or the parent asked; a request from elsewhere selects
    // just this item.
    if (asker != nullptr && asker != m_parent)
        return;
    QTreeItemArray descendants;
    GetChildren(descendants, 0, kRecursive);
    for (int i = descendants.GetCount() - 1; i >= 0; --i)
        descendants[i]->SetSelected(this, true);
}

void QTreeItem::DeselectWithDescendants(QTreeItem* asker)
{
    QTreeItem::SetSelected(asker, false);
    // Going down, each child gets this item as asker, which is its parent, so a child that
    // forwards to this method does not report back up.
    if (asker == nullptr || asker == m_parent)
    {
        QTreeItemArray children;
        GetChildren(children, 0, 0);
        for (int i = children.GetCount() - 1; i >= 0; --i)
            children[i]->SetSelected(this, false);
    }
    // Going up happens unless the parent itself asked. With A and B selected under a parent,
    // deselecting A leaves the parent alone, and deselecting B then finds no selected child and
    // deselects it too. This item's state must be cleared beforehand, or it would still be
    // counted.
    if (m_parent != nullptr && (asker == nullptr || asker != m_parent))
    {
        QTreeItemArray selected;
        m_parent->GetChildren(selected, 0, kSelectedOnly);
        if (selected.GetCount() == 0)
            m_parent->SetSelected(this, false);
    }
}
