/*
 * Turns the selected panes of the current sheet into MS-Runs of match sets. The panes are first
 * split into DIGE stacks and the rest, and their file paths are copied out, because importing
 * closes the panes that hold them. Up to two destinations are then asked for, one for the DIGE
 * sets and one for the remaining files, and the paths go to ImportFilesIntoMatchSet. A destination
 * is a workspace tree item whose project and match set are made on demand, and the project last
 * used becomes the default of the next question.
 */
#include "workspace/AddFilesToProject.h"

#include "base/MessageBox.h"
#include "base/NFilePathArray.h"
#include "base/NHashString.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "project/FileContainer.h"
#include "project/NameRules.h"
#include "project/NPopulation.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "sheets/GelStackPane.h"
#include "sheets/ImagePool.h"
#include "sheets/SheetPaneHost.h"
#include "sheets/SheetsManager.h"
#include "workspace/ImportFileInWorkspaceDlg.h"
#include "workspace/NWorkspaceView.h"
#include "workspace/NWorkspaceWindow.h"
#include "workspace/WorkspaceItems.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
/// A root match set of the name first, then a match set below the roots (ignoring case).
NPopulation* FindMatchSet(NProject& project, const NBaseString& name)
{
    const NHashString key(name);
    const NPopulationContainer& roots = project.GetContainer();
    for (int i = 0; i < roots.GetCount(); ++i)
        if (NHashString(roots.GetAt(i)->GetName()).IsEqual(key))
            return roots.GetAt(i);
    // The first loop has ruled out a root of this name, so a match here lies deeper. Leaves are
    // skipped because an MS-Run may carry the same name as a match set but can't take files.
    for (int i = 0; i < roots.GetCount(); ++i)
    {
        std::vector<NPopulation*> nodes;
        NPopulation::CollectAllNodes(roots.GetAt(i), nodes);
        for (NPopulation* node : nodes)
            if (!node->IsLeaf() && NHashString(node->GetName()).IsEqual(key))
                return node;
    }
    return nullptr;
}

QMatchSetItem* ItemOf(NPopulation& node)
{
    // Null when the node has no tree item, or when its item is of another kind.
    return dynamic_cast<QMatchSetItem*>(node.GetView().GetItem());
}

/// One pool stack to become a DIGE set: its name and its MS-Run files, taken before any
/// import closes panes.
struct DigeStack
{
    NString name;
    std::unique_ptr<NFilePathArray> paths = std::make_unique<NFilePathArray>();
};

/// Makes a DIGE set named name at the end of parent's match set and adds the files; the set
/// goes again when none was added.
void ImportAsDigeSet(NPopulation& parent, const DigeStack& stack)
{
    QMatchSetItem* parentItem = ItemOf(parent);
    if (parentItem == nullptr)
        return;
    // The node comes first because its tree item is built from it. Both are made before the
    // import, so a failed import has to undo both.
    NPopulation* dige = parent.CreateChild(stack.name, NPopulation::kDige, NStr(""), false,
                                           NPopulation::kLast);
    if (dige == nullptr)
        return;
    QMatchSetItem* item = QMatchSetItem::MakeMatchSetItem(parentItem, dige, NPopulation::kLast);
    if (item != nullptr &&
        ImportFilesIntoMatchSet(item, *stack.paths, LeafOptions{}.index, true))
        return;
    // The qualified call runs the base deletion and bypasses an override in the item's own class.
    // The item goes before its node, since it refers to that node.
    if (item != nullptr)
        (void)item->QTreeItem::Delete(true, false);
    dige->Delete();
}
} // namespace

NString& RememberedDestinationProject()
{
    // Returned by reference, so ChooseDestination reads the name and also stores a new one through
    // the same call.
    static NString name;
    return name;
}

QMatchSetItem* ChooseDestination(bool dige)
{
    NWorkspaceWindow* window = NWorkspaceWindow::Get();
    NWorkspace* workspace = GetWorkspace();
    if (window == nullptr || workspace == nullptr)
        return nullptr;
    if (window->IsMinimized())
        window->Show();
    NWorkspaceView& view = window->GetView();

    NString defaultName;
    NDynamicArray<NProject*> projects;
    for (NProject* project : workspace->GetVisibleProjects())
        (void)projects.Add(project);
    // The remembered project counts only while it is still among the visible ones; otherwise the
    // first visible project is offered. With no visible project the default is a name for a new
    // one.
    if (projects.GetCount() == 0)
        defaultName = NStr("newProject");
    else if (FindProjectByName(projects, RememberedDestinationProject()) >= 0)
        defaultName = RememberedDestinationProject();
    else
        defaultName = projects[0]->GetName();

    ImportFileInWorkspaceDlg dialog(true, !dige);
    for (;;)
    {
        if (!dialog.Run(defaultName))
            return nullptr;
        NString name = dialog.GetMatchSetName();
        NString message;
        // Characters are checked in both modes: the name becomes a folder name.
        if (!CheckName(name, NStr("MatchSet"), true, message))
        {
            ShowMessage(nullptr, NMessageKind::Error, NStr("Add Files to Project"), message,
                        NStr(""), -1);
            continue;
        }
        // Emptied and filled again in each round. A project made in an earlier round that ended
        // without an item is then found by name instead of being made twice.
        projects.RemoveLast(projects.GetCount());
        for (NProject* project : workspace->GetVisibleProjects())
            (void)projects.Add(project);
        const int index = FindProjectByName(projects, dialog.GetProjectName());
        NProject* project = index >= 0 ? projects[index]
                                       : view.CreateProject(dialog.GetProjectName(),
                                                            dialog.GetComment(),
                                                            dialog.GetFolder());
        if (project == nullptr)
            return nullptr;
        // Stored as soon as the project is known, so the name is kept even when a later round of
        // the dialog is cancelled.
        RememberedDestinationProject() = project->GetName();
        // An existing match set is reused. When it has no tree item the dialog runs again, and no
        // second match set of that name is made.
        if (NPopulation* node = FindMatchSet(*project, name))
        {
            if (QMatchSetItem* item = ItemOf(*node))
                return item;
        }
        else if (QProjectItem* projectItem = view.FindProjectItem(project))
        {
            NPopulation* root = project->GetContainer().CreateMatchSet(
                name, 0, true, NStr(""), false, NPopulation::kLast);
            if (root != nullptr)
                if (QMatchSetItem* item =
                        QMatchSetItem::MakeMatchSetItem(projectItem, root, NPopulation::kLast))
                    return item;
        }
    }
}

void AddFilesToProject()
{
    NDynamicArray<GelPane*> selected;
    GetSelectedPanesOfCurrentSheet(selected);
    std::vector<GelPane*> remaining(selected.begin(), selected.end());
    std::vector<GelStackPane*> stacks;
    // Several selected panes may belong to one stack, so a stack already listed is passed over:
    // three selected panes of one stack give one entry. Panes outside a stack add nothing here.
    for (GelPane* pane : selected)
        if (GelStackPane* stack = SheetPaneHost::StackOf(*pane);
            stack != nullptr && std::find(stacks.begin(), stacks.end(), stack) == stacks.end())
            stacks.push_back(stack);

    // Files are taken before the first import: importing closes pool panes and stacks.
    std::vector<DigeStack> digeStacks;
    for (GelStackPane* stack : stacks)
    {
        // The panes of this stack stay in remaining and so go to the second destination as single
        // files.
        if (IsFilesFolderName(stack->GetTitle()))
            continue;
        DigeStack dige{stack->GetTitle()};
        NDynamicArray<GelPane*> panes;
        (void)stack->GetPanes(panes);
        // Takes the whole stack, including panes that were not selected.
        for (GelPane* pane : panes)
            (void)dige.paths->Add(pane->GetGel().GetId().GetPath());
        digeStacks.push_back(std::move(dige));
        // Takes the stack's panes out of the rest, so that no file is imported by both steps. With
        // A1 and A2 selected in stack A, and B1 in the "Files" stack, A becomes a DIGE set and
        // remaining keeps B1.
        std::erase_if(remaining, [stack](GelPane* pane)
                      { return SheetPaneHost::StackOf(*pane) == stack; });
    }
    NFilePathArray files;
    for (GelPane* pane : remaining)
        (void)files.Add(pane->GetGel().GetId().GetPath());

    if (!digeStacks.empty())
    {
        QMatchSetItem* target = ChooseDestination(true);
        // Cancelling here also drops the single files, whose question has not been asked yet.
        if (target == nullptr)
            return;
        NPopulation& parent = *target->GetNode();
        for (const DigeStack& stack : digeStacks)
            ImportAsDigeSet(parent, stack);
    }
    // Asked separately from the DIGE destination. Cancelling this question leaves the DIGE sets
    // made above in place.
    if (files.GetCount() > 0)
        if (QMatchSetItem* target = ChooseDestination(false))
            (void)ImportFilesIntoMatchSet(target, files, LeafOptions{}.index, true);
}
