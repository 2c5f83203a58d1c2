// Copies of match sets made from the workspace tree: their files, nodes and items.

#include "workspace/WorkspaceItems.h"

#include "project/NPopulation.h"
#include "project/NPopulationContainer.h"
#include "project/NProject.h"
#include "project/SeriesManager.h"
#include "workspace/MatchSetCopy.h"

namespace
{
// Starts with item itself, so a project item passed in is returned as it is. A null item, or one
// with no project item above it, gives null.
QProjectItem* ProjectItemAbove(QTreeItem* item)
{
    for (; item != nullptr; item = item->GetParentItem())
        if (auto* project = dynamic_cast<QProjectItem*>(item))
            return project;
    return nullptr;
}

/// The item of a new root match set's node under the project item, its class tree populated.
QMatchSetItem* MakeRootItem(QProjectItem& projectItem, NPopulation* node)
{
    NProject* project = projectItem.GetProject();
    // The index is looked up in the project's container, so node must already be listed there.
    // MakeMatchSetItem turns it into the sibling the new item follows.
    QMatchSetItem* item =
        QMatchSetItem::MakeMatchSetItem(&projectItem, node, project->GetContainer().IndexOf(node));
    if (item != nullptr)
        item->RefreshClassTree();
    return item;
}
} // namespace

QMatchSetItem* NMatchSetView::CopyMatchSetToProject(NPopulation* source, int position)
{
    NProject* project = m_item.GetProject();
    if (source == nullptr || project == nullptr)
        return nullptr;
    // The files are collected before CreateRootCopy, so a failed collection ends the copy while no
    // new node exists.
    CopyPaths paths;
    if (!CollectFilesForCopy(source, *project, paths, true))
        return nullptr;
    NPopulation* made = CreateRootCopy(*project, source, paths, position);
    return made != nullptr ? MakeRootItem(m_item, made) : nullptr;
}

QMatchSetItem* QMatchSetItem::CopyMatchSetAsChild(NPopulation* source, int position,
                                                  bool landmarksNotCopied, bool ask)
{
    NProject* project = GetProject();
    if (source == nullptr || project == nullptr)
        return nullptr;
    // The target set is asked first, so a set that may not be modified ends the copy before any
    // file is collected.
    SeriesManager series(m_node);
    if (!series.CanModify(nullptr))
        return nullptr;
    CopyPaths paths;
    if (!CollectFilesForCopy(source, *project, paths, ask))
        return nullptr;
    NPopulation* made = CreateChildCopy(m_node, source, paths, position, landmarksNotCopied);
    if (made == nullptr)
        return nullptr;
    // For a root set GetChildContainer is the "Match" item, where its child nodes are shown. The
    // index is read after the copy was made, so it is the copy's real place.
    QMatchSetItem* item = MakeMatchSetItem(GetChildContainer(), made, m_node->IndexOfChild(made));
    if (QTreeItem* parent = item != nullptr ? item->GetParentItem() : nullptr)
    {
        // A child's image depends on the parent's series and reference state, so the parent's
        // children get their images chosen again.
        parent->UpdateChildImages();
        RefreshHandler(*parent);
    }
    return item;
}

// With into set, the copy becomes a child of target at position. Otherwise position is not used
// and the copy goes right behind target: a target at index 2 gives the copy index 3, among the
// parent's children or, for a root, in the project's container.
QMatchSetItem* QMatchSetItem::CopyMatchSet(QMatchSetItem* source, QMatchSetItem* target, bool into,
                                           int position)
{
    NPopulation* node = target->GetNode();
    if (into)
        return target->CopyMatchSetAsChild(source->GetNode(), position, true, false);
    if (NPopulation* parent = node->GetParent())
    {
        // When the parent is a root, its view records the "Match" item, which is a QMatchSetItem
        // too and has the same node, so the cast and the copy work for it as well.
        QMatchSetItem* parentItem = dynamic_cast<QMatchSetItem*>(TreeItemOf(parent->GetView()));
        if (parentItem == nullptr)
            return nullptr;
        return parentItem->CopyMatchSetAsChild(source->GetNode(), parent->IndexOfChild(node) + 1,
                                               true, false);
    }
    QProjectItem* projectItem = ProjectItemAbove(target);
    if (projectItem == nullptr)
        return nullptr;
    NProject* project = projectItem->GetProject();
    return projectItem->GetMatchSetView().CopyMatchSetToProject(
        source->GetNode(), project->GetContainer().IndexOf(node) + 1);
}
