// Drops on project items, and image panes of the pool sheet dropped on the workspace tree.

#include "workspace/WorkspaceItems.h"

#include "base/NStr.h"
#include "display/GelPane.h"
#include "project/FileContainer.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "sheets/GelGridCell.h"
#include "sheets/GelStackPane.h"
#include "sheets/ImagePool.h"
#include "sheets/ImagePoolItems.h"
#include "sheets/SheetPaneHost.h"
#include "sheets/WorkspaceView.h"
#include "ui/DragAndDrop.h"
#include "workspace/NWorkspaceView.h"
#include "workspace/NWorkspaceWindow.h"

#include <vector>

namespace
{
// A drag comes from the pool sheet when its mode has this value. The two pane kinds below are bits
// of GetKinds, so a mixed drag reads 2 | 4 = 6. Project items and run items test the bits and let
// a mix pass; match-set items compare the whole number and refuse it.
constexpr int kPoolSheet = 1;
constexpr int kFilePanes = 2;
constexpr int kDigePanes = 4;

/// The dragged panes of one image stack of the pool sheet; single files when not dige.
struct PaneStack
{
    // Null is the key of the single-file group; a DIGE group is told apart by its stack.
    const GelStackPane* stack = nullptr;
    NString name;
    bool dige = false;
    NDynamicArray<GelPane*> panes;
};

/// The dragged panes grouped by their stack, in the order met; every single-file pane in one
/// group.
std::vector<PaneStack> GroupPanes(const DragAndDrop::Objects& data)
{
    std::vector<PaneStack> out;
    for (int i = 0; i < data.GetCount(); ++i)
    {
        GelPane* pane = DraggedPaneOrNull(data.GetAt(i).GetObject());
        if (pane == nullptr)
            continue;
        // A pane without a stack and a pane whose stack title is a files folder name both end up
        // with a null stack, which gathers them in one group.
        const GelStackPane* stack = SheetPaneHost::StackOf(*pane);
        const bool dige = stack != nullptr && !IsFilesFolderName(stack->GetTitle());
        if (!dige)
            stack = nullptr;
        PaneStack* group = nullptr;
        for (PaneStack& existing : out)
            if (existing.stack == stack)
                group = &existing;
        // The pointer leads into a vector that may move its elements when it grows, so each pane
        // looks its group up again. Panes a1, f1, a2, with f1 a single file, give the groups a
        // (a1, a2) and Files (f1).
        if (group == nullptr)
        {
            out.emplace_back();
            group = &out.back();
            group->stack = stack;
            group->name = dige ? stack->GetTitle() : NString(NStr("Files"));
            group->dige = dige;
        }
        (void)group->panes.Add(pane);
    }
    return out;
}

bool IsPoolDrag(const DragAndDrop::Objects* data)
{
    return data != nullptr && data->GetMode() == kPoolSheet && data->GetCount() > 0;
}

// Keeps newItems in step with items after a refused drop: one null for each item.
void FillNone(const QTreeItemArray& items, QTreeItemArray& newItems)
{
    (void)newItems.SetCount(0);
    for (int i = 0; i < items.GetCount(); ++i)
        (void)newItems.Add(nullptr);
}
} // namespace

bool QProjectItem::CanAccept(QTreeItem* item, bool /*copy*/)
{
    // Tested first, because a QMatchManagerItem would also pass the QMatchSetItem cast below.
    if (dynamic_cast<QMatchManagerItem*>(item) != nullptr)
        return false;
    return dynamic_cast<QProjectItem*>(item) != nullptr ||
           dynamic_cast<QMatchSetItem*>(item) != nullptr ||
           dynamic_cast<QPoolFileItem*>(item) != nullptr ||
           dynamic_cast<QDigePoolItem*>(item) != nullptr;
}

// Either the whole list is merged into one new match set, or each item is handled by its type. One
// failure makes the result false but does not stop the items after it.
bool QProjectItem::DropItems(QTreeItemArray& items, QTreeItemArray& newItems, int flags,
                             NString& message)
{
    // Both bits must be set for a copy; either one alone means a move.
    bool copy = (flags & (kDropMayCopy | kDropCopy)) == (kDropMayCopy | kDropCopy);
    (void)newItems.SetCount(0);
    if (items.GetCount() == 0)
        return true;
    QTreeItem* first = items[0];
    bool merge = false;
    // Merging is considered just for a list led by an item from outside this project; anything
    // there that is neither a match set nor a project is merged.
    if (ProjectOfItem(first) != m_project)
    {
        if (dynamic_cast<QMatchSetItem*>(first) != nullptr)
        {
            // Led by a sub-match set, the list is merged; a later one only stops the scan.
            for (QTreeItem* item : items)
                if (auto* set = dynamic_cast<QMatchSetItem*>(item);
                    set != nullptr && set->GetNode()->GetParent() != nullptr)
                {
                    merge = item == first;
                    break;
                }
        }
        else if (dynamic_cast<QProjectItem*>(first) == nullptr)
            merge = true;
    }
    if (merge)
    {
        // The new set takes the list through its own DropItems: 2 is the inside flag there, and
        // kDropMerge spares the user the question of the place.
        QMatchSetItem* made = m_matchSetView->CreateMatchSet(NPopulation::kNode, NStr(""));
        if (made == nullptr)
        {
            FillNone(items, newItems);
            return false;
        }
        return made->DropItems(items, newItems, 2 | kDropMerge, message);
    }
    NWorkspaceWindow* window = NWorkspaceWindow::Get();
    bool result = true;
    for (QTreeItem* item : items)
    {
        QTreeItem* made = nullptr;
        if (auto* projectItem = dynamic_cast<QProjectItem*>(item))
        {
            // Taken before CloseProjectItem, so that the item is not needed once it is closed. A
            // project dropped on itself, or one that does not close, leaves null in newItems.
            NProject* moved = projectItem->GetProject();
            if (window != nullptr && projectItem != this &&
                window->GetView().CloseProjectItem(*projectItem))
                made = window->GetView().AddProjectItem(moved, m_project);
        }
        else if (auto* set = dynamic_cast<QMatchSetItem*>(item))
        {
            NPopulation* node = set->GetNode();
            const bool same = set->GetProject() == m_project;
            // Once a match set comes from another project, every later one is copied too.
            copy = copy || !same;
            // A copy leaves its source alone, so just a move needs leave to modify it. With sets a
            // and c of this project and b of another, dropped as a, b, c, a is moved while b and c
            // are copied.
            if (copy || NPopulation::CanModify(node, NStr("Drag MatchSet"), message, true))
            {
                if (copy)
                    (void)node->GetRoot()->Save();
                made = same ? m_matchSetView->MoveOrCopyToProject(set, copy)
                            : m_matchSetView->CopyMatchSetToProject(node, -1);
            }
        }
        (void)newItems.Add(made);
        result = result && made != nullptr;
    }
    UpdateWorkspaceHighlights();
    return result;
}

bool QProjectItem::CanAcceptData(DragAndDrop::Objects* data, int /*flags*/)
{
    return IsPoolDrag(data) && (data->GetKinds() & (kFilePanes | kDigePanes)) != 0;
}

// DIGE stacks become child sets of a new match set; single files get a match set without such
// children.
bool QProjectItem::DropData(DragAndDrop::Objects* data, int flags)
{
    if (!CanAcceptData(data, flags))
        return false;
    const std::vector<PaneStack> stacks = GroupPanes(*data);
    if (stacks.empty())
        return false;
    QMatchSetItem* first = m_matchSetView->CreateMatchSet(NPopulation::kNode, NStr(""));
    if (first == nullptr)
        return false;
    bool madeDige = false;
    // Set at most once, since GroupPanes keeps the single files in one group. It points into
    // stacks, which stays unchanged for the rest of the method.
    const PaneStack* files = nullptr;
    for (const PaneStack& stack : stacks)
    {
        if (!stack.dige)
        {
            files = &stack;
            continue;
        }
        if (QMatchSetItem* dige = first->CreateDige(stack.name, Tree<NPopulation>::kLast))
        {
            ScheduleImportPanes(dige, stack.panes);
            madeDige = true;
        }
    }
    if (files != nullptr)
    {
        // Runs and sub-match sets are kept apart, so once a DIGE set was made the files need a
        // second match set. Otherwise the first one is still empty and takes them.
        QMatchSetItem* target =
            madeDige ? m_matchSetView->CreateMatchSet(NPopulation::kNode, NStr("")) : first;
        if (target != nullptr)
            ScheduleImportPanes(target, files->panes);
    }
    return true;
}

bool QMatchSetItem::CanAcceptData(DragAndDrop::Objects* data, int /*flags*/)
{
    if (!IsPoolDrag(data))
        return false;
    NPopulation* t = m_node;
    if (dynamic_cast<QMatchManagerItem*>(this) != nullptr && t->IsDige())
        return false;
    const int kinds = data->GetKinds();
    if (kinds != kFilePanes && kinds != kDigePanes)
        return false;
    // Judged before the test for runs, which a DIGE set holding runs would pass as well.
    if (t->IsDige())
        return kinds == kDigePanes && t->GetParent() != nullptr;
    // True for an empty set too, so an empty set takes files but no DIGE panes. A set that gets
    // past this test starts with a sub-match set and takes either kind.
    if (MatchSetHoldsRuns(t))
        return kinds == kFilePanes;
    return true;
}

bool QMatchSetItem::DropData(DragAndDrop::Objects* data, int flags)
{
    if (!CanAcceptData(data, flags))
        return false;
    NPopulation* t = m_node;
    const std::vector<PaneStack> stacks = GroupPanes(*data);
    const PaneStack* files = nullptr;
    for (const PaneStack& stack : stacks)
    {
        if (!stack.dige)
        {
            files = &stack;
            continue;
        }
        if (QMatchSetItem* dige = CreateDigeForDrop(Tree<NPopulation>::kLast, stack.name, this))
            ScheduleImportPanes(dige, stack.panes);
    }
    if (files == nullptr)
        return true;
    // The files go into this set when it holds runs or is empty, and otherwise into a new
    // sub-match set, here or in the parent.
    QMatchSetItem* target = this;
    if (MatchSetHoldsSubMatchSets(t))
        target = CreateSubMatchSet(NPopulation::kNode, NStr(""));
    else if (t->IsDige())
    {
        auto* parent = dynamic_cast<QMatchSetItem*>(GetParentItem());
        target = parent != nullptr ? parent->CreateSubMatchSet(NPopulation::kNode, NStr(""))
                                   : nullptr;
    }
    if (target == nullptr)
        return false;
    ScheduleImportPanes(target, files->panes);
    return true;
}

bool QGelMatchSetItem::CanAcceptData(DragAndDrop::Objects* data, int /*flags*/)
{
    NPopulation* parent = m_leaf->GetParent();
    return IsPoolDrag(data) && parent != nullptr && !parent->IsDige() &&
           (data->GetKinds() & kFilePanes) != 0;
}

// The panes go to the match set that owns this run; the place of the run itself plays no part.
bool QGelMatchSetItem::DropData(DragAndDrop::Objects* data, int flags)
{
    auto* owner = dynamic_cast<QMatchSetItem*>(GetParentItem());
    if (owner == nullptr || !CanAcceptData(data, flags))
        return false;
    NDynamicArray<GelPane*> panes;
    // Grouping changes the order: a1, f1, a2 arrive as a1, a2, f1, because the panes of a stack
    // are taken together.
    for (const PaneStack& stack : GroupPanes(*data))
        for (GelPane* pane : stack.panes)
            (void)panes.Add(pane);
    ScheduleImportPanes(owner, panes);
    return true;
}
