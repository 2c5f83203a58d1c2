// Moving match sets and class MS-Runs in the workspace tree.

#include "workspace/WorkspaceItems.h"

#include "base/NStr.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationContainer.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "workspace/WorkspaceDialogs.h"
#include "workspace/WorkspaceQuestions.h"

#include <vector>

namespace
{
/// The MS-Run items below item, depth first.
void CollectRunItems(QTreeItem* item, QTreeItemArray& out)
{
    // Depth-first order matters to MoveItem, which pairs the runs of two subtrees by their index.
    item->GetChildren(out, QGelMatchSetItem::kType, QTreeItem::kRecursive);
}

/// The item under which node's item is placed among its siblings: the project item for a root.
QTreeItem* ContainerItemOf(NPopulation* node)
{
    // A root's view can be the "Match" item, which hangs below the root's own item. Stepping up
    // once makes the final GetParentItem yield the project item rather than the root itself.
    QTreeItem* item = TreeItemOf(node->GetView());
    if (dynamic_cast<QMatchManagerItem*>(item) != nullptr)
        item = item->GetParentItem();
    return item != nullptr ? item->GetParentItem() : nullptr;
}

// Position of node among its siblings. A root has no parent node, so its place comes from the
// project's container; without a project the result is -1.
int IndexOf(NPopulation* node)
{
    if (NPopulation* parent = node->GetParent())
        return parent->IndexOfChild(node);
    NProject* project = node->GetProject();
    return project != nullptr ? project->GetContainer().IndexOf(node) : -1;
}

bool SubtreeHasName(NPopulation* node, const NBaseString& name)
{
    std::vector<NPopulation*> nodes;
    NPopulation::CollectAllNodes(node, nodes);
    for (NPopulation* n : nodes)
    {
        // The text comparison is given a single length, so the lengths are compared first: "Set1"
        // (4) and "Set10" (5) are told apart here.
        if (n->GetName().GetLength() == name.GetLength() &&
            StrMatchesAll(n->GetName().GetText(), name.GetText(), name.GetLength(), false))
            return true;
    }
    return false;
}
} // namespace

// Rebuilds the item of a node that the caller has already moved: a second item is made at the new
// place, the references pass over run by run, and then the old item is deleted. Deleting first
// would lose the references, as a manager's destructor makes its parts forget it.
QMatchSetItem* QMatchSetItem::MoveItem(QTreeItem* container, QMatchSetItem* moved, int position)
{
    // Read now, because moved no longer exists when its former parent is refreshed.
    QTreeItem* formerParent = moved->GetParentItem();
    QMatchSetItem* made = MakeMatchSetItem(container, moved->GetNode(), position);
    QTreeItemArray oldRuns;
    QTreeItemArray newRuns;
    CollectRunItems(moved, oldRuns);
    CollectRunItems(made, newRuns);
    // Both subtrees show the same node, so equal indexes mean the same MS-Run.
    for (int i = 0; i < oldRuns.GetCount() && i < newRuns.GetCount(); ++i)
    {
        LinkItemManager* from = LinkItemManager::Of(oldRuns[i]);
        LinkItemManager* to = LinkItemManager::Of(newRuns[i]);
        if (from != nullptr && to != nullptr)
            from->TransferLinksTo(*to);
    }
    (void)moved->QTreeItem::Delete(true, false);
    // Refreshed after the deletion, so that images and menus reflect the final children.
    if (QTreeItem* parent = made->GetParentItem())
    {
        parent->UpdateChildImages();
        RefreshHandler(*parent);
    }
    if (formerParent != nullptr && formerParent != made->GetParentItem())
    {
        formerParent->UpdateChildImages();
        RefreshHandler(*formerParent);
    }
    return made;
}

// Makes a set a root of the project, as a copy or by moving its node and then its item. Null means
// nothing was moved or copied: no item, a set that is already a root, an answer of no, or a failed
// move.
QMatchSetItem* NMatchSetView::MoveOrCopyToProject(QMatchSetItem* item, bool copy)
{
    if (item == nullptr)
        return nullptr;
    if (copy)
        return CopyMatchSetToProject(item->GetNode(), -1);
    if (item->GetNode()->GetParent() == nullptr)
        return nullptr;
    // A yes also takes the referring class entries out of the tree, so they do not follow the set.
    if (!item->ConfirmRemove(item->GetKindName(), NStr("Class"), true))
        return nullptr;
    NPopulation* node = item->GetNode();
    NPopulationContainer& container = m_item.GetProject()->GetContainer();
    if (!container.Move(node, Tree<NPopulation>::kLast))
        return nullptr;
    // The index is read after the move; a set joining three roots as the last one gets 3.
    return QMatchSetItem::MoveItem(&m_item, item, container.IndexOf(node));
}

// Here this is the drop target. The node is moved first and MoveItem then follows with the item,
// so a refused drop returns null with the tree items untouched.
QMatchSetItem* QMatchSetItem::DropMatchSet(QMatchSetItem* dropped, NString& message, bool copy,
                                           bool into, int position)
{
    NPopulation* s = dropped->GetNode();
    NPopulation* t = m_node;
    // Into or beside its own subtree: an ancestry test, so that equal names elsewhere pass.
    if (s == t || s->IsAncestorOf(t))
        return nullptr;
    if (t->IsLeaf())
    {
        if (!s->MoveNextTo(t))
            return nullptr;
        return MoveItem(ContainerItemOf(t), dropped, IndexOf(s));
    }
    const NString title(NStr("Drag and Drop"));
    // The source is asked about just for a move, since a copy leaves it where it is.
    if (t->GetParent() != s->GetParent())
    {
        if (!NPopulation::CanModify(t, title, message, true))
            return nullptr;
        if (!copy && !NPopulation::CanModify(s, title, message, true))
            return nullptr;
    }
    if (copy)
        return CopyMatchSet(dropped, this, into, position);
    if (into)
    {
        // Within one root the name test is skipped: t may be an ancestor of s, and the search
        // would then find s itself.
        if (s->GetRoot() != t->GetRoot() && SubtreeHasName(t, s->GetName()))
            return nullptr;
        int index = position;
        if (!s->MoveTo(t, index))
            return nullptr;
        return MoveItem(this, dropped, index);
    }
    if (!s->MoveNextTo(t))
        return nullptr;
    // MoveNextTo makes s a sibling of t, so t's container item is the right parent for both.
    // IndexOf runs after the move and gives the new place.
    return MoveItem(ContainerItemOf(t), dropped, IndexOf(s));
}

QMatchSetItem* CreateDigeForDrop(int position, const NBaseString& name, QMatchSetItem* target)
{
    NPopulation* node = target->GetNode();
    // The first child decides for the whole node, and an empty node counts as holding runs.
    const bool holdsRuns = node->GetChildCount() == 0 || node->GetChild(0)->IsLeaf();
    // A non-root set of runs gets the new set as its next sibling: a target at index 2 leads to
    // position 3, and the position passed in is not used.
    if (node->GetParent() != nullptr && holdsRuns &&
        dynamic_cast<QMatchManagerItem*>(target) == nullptr)
    {
        auto* parent = dynamic_cast<QMatchSetItem*>(target->GetParentItem());
        if (parent != nullptr)
            return parent->CreateDige(name, node->GetParent()->IndexOfChild(node) + 1);
    }
    // Roots, "Match" items and sets that hold other sets take the new set inside, at the requested
    // position.
    return target->CreateDige(name, position);
}

QClassItem* QClassManagerItem::AddMatchSetAsClass(QMatchSetItem* item, bool ask)
{
    NPopulation* node = item->GetNode();
    NString name = node->GetName();
    NString comment = node->GetComment();
    // The dialog starts from the set's name and comment; without it the set's name has to pass
    // CheckClassName unchanged.
    if (ask)
    {
        if (!CreateClassDialog(name, comment, &m_classRoot->GetOwner()))
            return nullptr;
    }
    else if (!CheckClassName(name, NStr("Add Class"), GetProject()))
        return nullptr;
    NClass* cls = m_classRoot->CreateChild(name, comment, Tree<NClass>::kLast, false);
    if (cls == nullptr)
        return nullptr;
    std::vector<NPopulationLeaf*> leaves;
    node->CollectAllLeaves(leaves, true);
    for (NPopulationLeaf* leaf : leaves)
        (void)cls->AddGel(leaf, Tree<NClass>::kLast);
    // The item is made last, when the class already has its entries.
    return QClassItem::MakeClassItem(this, cls);
}

// Within one class the entry is kept and just gets a new item; between classes the leaf gets a new
// entry and, for a move, the old one is removed.
QGelClassItem* QClassItem::MoveRunItem(QGelClassItem* item, NString& message, int position,
                                       bool copy)
{
    NClass::ClassGel* entry = item->GetEntry();
    NClass* source = entry->GetOwner();
    if (source == m_class)
    {
        m_class->MoveGel(entry, position - 1);
        QGelClassItem* made = MakeRunItem(entry);
        // The old item leaves its manager before it is deleted, while the new one already stands
        // for the entry.
        item->Unlink(true);
        (void)item->QTreeItem::Delete(true, false);
        return made;
    }
    const NString title(NStr("Drag and Drop"));
    // Both classes are asked before anything changes, the source even for a copy.
    if (!NClass::CanModify(m_class, title, message, true) ||
        !NClass::CanModify(source, title, message, true))
        return nullptr;
    QGelClassItem* made = AddRun(entry->GetLeaf(), position);
    // The source entry goes only once the new one exists, so a failed AddRun loses nothing.
    if (made != nullptr && !copy)
    {
        // Fetched before item is deleted. The item in turn goes before its entry, which its
        // destructor still reads.
        QClassItem* sourceItem = item->GetClassItem();
        item->Unlink(true);
        (void)item->QTreeItem::Delete(true, false);
        (void)source->RemoveGel(entry, true);
        if (sourceItem != nullptr)
            RefreshHandler(*sourceItem);
    }
    return made;
}
