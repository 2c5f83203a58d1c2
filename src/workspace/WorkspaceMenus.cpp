/*
 * Builds the context menus of the workspace tree and carries out their commands. ChooseTreeMenu
 * sorts an item by its dynamic type and content into a TreeMenu value, and SelectMenuAndHandler
 * turns that value into a shared menu and a handler function. A handler casts the clicked item to
 * the type it serves, returns if the cast fails, and switches on the command number. Many commands
 * then act on the whole selection of the clicked item's tree, so helpers gather the selected
 * items, drop those a selected ancestor already covers, and open or remove the rest. The menus are
 * the only state kept here; selection, clipboard and project data are read from the tree and its
 * items on each call.
 */
#include "workspace/WorkspaceMenus.h"

#include "base/NStr.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "sheets/MatchSetSheet.h"
#include "ui/Menu.h"
#include "ui/QTreeCtrl.h"
#include "workspace/NWorkspaceView.h"
#include "workspace/NWorkspaceWindow.h"
#include "workspace/WorkspaceItems.h"

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_set>
#include <vector>

namespace
{
using C = TreeCommand;

/// One line of a menu: a command (number, text) or a separator (number -1).
struct Entry
{
    // The number alone does not fix the meaning of a command, because the handler of the item's
    // kind interprets it. C::kClass adds runs to a class in MatchSetRunMenuHandler but creates a
    // class in ClassManagerMenuHandler.
    int number;
    const char* text;
};
constexpr Entry kSep{-1, nullptr};

// Returns a menu the caller must own; Menus() wraps each result in a unique_ptr at once.
Menu* BuildMenu(std::initializer_list<Entry> entries)
{
    auto* menu = new Menu;
    menu->Reset(1, NStr(""), -1, true);
    for (const Entry& entry : entries)
    {
        // The sign is tested before the text is touched, so the null text of kSep never reaches
        // NStr. Command numbers must therefore not be negative.
        if (entry.number < 0)
            (void)menu->AddSeparator();
        else
            (void)menu->AddItem(entry.number, NStr(entry.text), -1, false, true);
    }
    return menu;
}

// The menus in the order of the TreeMenu enumerators, since GetTreeMenu indexes by the
// enumerator's value. A new enumerator needs its entry at the same position: a missing one would
// leave a null pointer at the end of the array, and a swapped one would show the wrong menu.
const std::array<std::unique_ptr<Menu>, std::size_t(TreeMenu::Count)>& Menus()
{
    // A function-local static is built on the first call, and later calls return the same objects.
    // References handed out by GetTreeMenu thus stay valid until static objects are destroyed at
    // program exit.
    static const std::array<std::unique_ptr<Menu>, std::size_t(TreeMenu::Count)> menus = {
        std::unique_ptr<Menu>(BuildMenu({{C::kCreate, "Create MatchSet..."},
                                         kSep,
                                         {C::kRemove, "Remove\tDel"},
                                         {C::kDuplicate, "Duplicate..."},
                                         kSep,
                                         kSep,
                                         {C::kPaste, "Paste\tCtrl+V"},
                                         kSep,
                                         {C::kProperties, "Properties..."}})),
        std::unique_ptr<Menu>(BuildMenu({{C::kDisplay, "Display"},
                                         kSep,
                                         {C::kMerge, "Merge MatchSets..."},
                                         kSep,
                                         kSep,
                                         {C::kCopy, "Copy\tCtrl+C"},
                                         {C::kCut, "Cut\tCtrl+X"},
                                         {C::kPaste, "Paste\tCtrl+V"},
                                         kSep,
                                         {C::kRemove, "Remove\tDel"},
                                         kSep,
                                         {C::kDetectionType, "Detection Type..."},
                                         kSep,
                                         {C::kProperties, "Properties..."}})),
        std::unique_ptr<Menu>(BuildMenu({{C::kDisplay, "Display"},
                                         kSep,
                                         {C::kCreate, "Create Sub-MatchSet..."},
                                         {C::kMerge, "Merge MatchSets..."},
                                         kSep,
                                         kSep,
                                         {C::kCopy, "Copy\tCtrl+C"},
                                         {C::kCut, "Cut\tCtrl+X"},
                                         {C::kPaste, "Paste\tCtrl+V"},
                                         kSep,
                                         {C::kRemove, "Remove\tDel"},
                                         kSep,
                                         {C::kDetectionType, "Detection Type..."},
                                         kSep,
                                         {C::kProperties, "Properties..."}})),
        std::unique_ptr<Menu>(BuildMenu({{C::kDisplay, "Display"},
                                         kSep,
                                         {C::kMerge, "Merge MatchSets..."},
                                         kSep,
                                         {C::kCopy, "Copy\tCtrl+C"},
                                         {C::kCut, "Cut\tCtrl+X"},
                                         {C::kPaste, "Paste\tCtrl+V"},
                                         kSep,
                                         {C::kRemove, "Remove\tDel"},
                                         {C::kProperties, "Properties..."}})),
        std::unique_ptr<Menu>(BuildMenu({{C::kDisplay, "Display"},
                                         kSep,
                                         {C::kCreate, "Create Sub-MatchSet..."},
                                         {C::kMerge, "Merge MatchSets..."},
                                         {C::kRemove, "Remove\tDel"},
                                         kSep,
                                         {C::kCopy, "Copy\tCtrl+C"},
                                         {C::kCut, "Cut\tCtrl+X"},
                                         {C::kPaste, "Paste\tCtrl+V"},
                                         kSep,
                                         {C::kProperties, "Properties..."}})),
        std::unique_ptr<Menu>(BuildMenu({{C::kDisplay, "Display"}, kSep})),
        std::unique_ptr<Menu>(BuildMenu({{C::kDisplay, "Display"},
                                         kSep,
                                         {C::kCreate, "Create Sub-MatchSet..."},
                                         kSep,
                                         kSep,
                                         {C::kPaste, "Paste\tCtrl+V"}})),
        std::unique_ptr<Menu>(BuildMenu({{C::kDisplay, "Display"},
                                         kSep,
                                         {C::kRemove, "Remove\tDel"},
                                         kSep,
                                         {C::kClass, "Add In Class..."},
                                         kSep,
                                         {C::kCopy, "Copy\tCtrl+C"},
                                         kSep,
                                         {C::kProperties, "Properties..."}})),
        std::unique_ptr<Menu>(BuildMenu({{C::kDisplay, "Display"},
                                         kSep,
                                         {C::kSetReference, "Set As Reference"},
                                         {C::kClass, "Add In Class..."},
                                         kSep,
                                         {C::kRemove, "Remove\tDel"},
                                         kSep,
                                         {C::kCopy, "Copy\tCtrl+C"},
                                         kSep,
                                         {C::kProperties, "Properties..."}})),
        std::unique_ptr<Menu>(BuildMenu({{C::kDisplay, "Display"},
                                         kSep,
                                         {C::kClass, "Create Class..."},
                                         kSep,
                                         {C::kPaste, "Paste\tCtrl+V"}})),
        std::unique_ptr<Menu>(BuildMenu({{C::kDisplay, "Display"},
                                         kSep,
                                         {C::kRemove, "Remove\tDel"},
                                         kSep,
                                         {C::kCopy, "Copy\tCtrl+C"},
                                         {C::kPaste, "Paste\tCtrl+V"},
                                         kSep,
                                         {C::kProperties, "Properties..."}})),
        std::unique_ptr<Menu>(BuildMenu({{C::kDisplay, "Display"},
                                         kSep,
                                         {C::kCreate, "Create Sub-Class..."},
                                         {C::kRemove, "Remove\tDel"},
                                         kSep,
                                         {C::kCopy, "Copy\tCtrl+C"},
                                         {C::kPaste, "Paste\tCtrl+V"},
                                         kSep,
                                         {C::kProperties, "Properties..."}})),
        std::unique_ptr<Menu>(BuildMenu({{C::kDisplay, "Display"},
                                         kSep,
                                         {C::kRemove, "Remove\tDel"},
                                         kSep,
                                         {C::kCopy, "Copy"},
                                         {C::kCut, "Cut"},
                                         kSep,
                                         {C::kProperties, "Properties..."}})),
    };
    return menus;
}

/// A child node of node is an MS-Run leaf (the fusion leaf does not count).
bool HoldsRuns(const NPopulation* node)
{
    // A null node counts as holding no runs, so the caller falls back to the menu without runs.
    if (node == nullptr)
        return false;
    for (const NPopulation* child : node->GetChildren())
    {
        // Only direct children count. A set whose runs all sit in sub-match sets is treated as one
        // without runs.
        if (child->IsLeaf() && !child->IsFusionLeaf())
            return true;
    }
    return false;
}

NWorkspaceView* WorkspaceView()
{
    // The window is looked up on each call instead of being kept, and callers must handle the null
    // result when there is none.
    NWorkspaceWindow* window = NWorkspaceWindow::Get();
    return window != nullptr ? &window->GetView() : nullptr;
}

/// Every item of the tree, for telling whether an item is still there.
std::unordered_set<QTreeItem*> LiveItems(QTreeCtrl& tree)
{
    // The result is a snapshot that goes stale with the next removal, so callers build a new one
    // after each step that may delete items. Looking up a pointer in it compares addresses only
    // and never reads the item, which makes the test usable for items that may be gone.
    QTreeItemArray items;
    tree.GetItems(items, 0, QTreeItem::kRecursive);
    return {items.begin(), items.end()};
}

void Paste(QTreeItem* item)
{
    if (NWorkspaceView* view = WorkspaceView())
    {
        // Paste needs an array for its second argument, but the menu command has no use for the
        // contents.
        QTreeItemArray made;
        (void)view->Paste(item, made);
    }
}

void SetClipboard(QTreeItem* item, int mode)
{
    if (QTreeCtrl* tree = item->GetTreeCtrl())
        (void)tree->GetClipboard().Set(item, mode);
}

/// Opening match sets from a match set's menu (Match false) or a "Match" item's menu.
void OpenMatchSets(QTreeItem* clicked, bool fromMatchItem)
{
    QTreeCtrl* tree = clicked->GetTreeCtrl();
    if (tree == nullptr)
        return;
    QTreeItemArray collected;
    // The search covers the whole selection of the tree, not just the clicked item.
    tree->GetItems(collected, QMatchSetItem::kType,
                   QTreeItem::kSelectedOnly | QTreeItem::kRecursive);
    QTreeItemArray others;
    for (QTreeItem* item : collected)
    {
        auto* set = dynamic_cast<QMatchSetItem*>(item);
        if (set == nullptr)
            continue;
        // From a "Match" item's menu each selected set opens by itself. From a match set's menu
        // only sets with a match item do; the others are gathered and lead to one opened item.
        // With one set M that has a match item and two sub-sets A and B of one root, M is opened
        // and then the common ancestor of A and B.
        if (fromMatchItem || set->GetMatchItem() != nullptr)
            (void)set->Open(true);
        else
            (void)others.Add(set);
    }
    // An empty array yields null here, so nothing more is opened when each set was already handled
    // in the loop.
    if (QTreeItem* item = SingleOrCommonMatchSetItem(others))
        (void)item->Open(true);
}

void RunDetectionType(QTreeItem* item)
{
    auto* set = dynamic_cast<QMatchSetItem*>(item);
    if (set == nullptr)
        return;
    // The choice is made on the root of the population tree. The clicked item need not be that
    // root, because ChooseTreeMenu also gives the root menus to a set that merely has a match
    // item.
    NPopulation* root = set->GetNode()->GetRoot();
    if (!NPopulation::ChooseDetectionType(root, true))
        return;
    // The root data is read after the choice, so the test sees the detection type now in force.
    // The item is opened for types other than kDetectEachRun, and missing root data opens nothing.
    const NPopulation::RootData* data = root->GetRootData();
    if (data != nullptr && data->detectionType != NPopulation::kDetectEachRun)
        (void)item->Open(false);
}
/// The DIGE node's reference becomes the item's leaf.
void SetAsReference(QGelMatchSetItem& run)
{
    NPopulation* dige = run.GetLeaf()->GetParent();
    // Choosing the leaf that is already the reference ends here, before CanModify is asked, so it
    // causes no change and no message.
    if (dige == nullptr || !dige->IsDige() || dige->GetReference() == run.GetLeaf())
        return;
    NString message;
    if (!NPopulation::CanModify(dige, NStr("Set As Reference"), message, true))
        return;
    dige->SetReference(run.GetLeaf());
    // The reference passes from one child of the node to another, so the refresh goes through the
    // parent item and not just through the clicked run.
    if (QTreeItem* parent = run.GetParentItem())
        parent->UpdateChildImages();
}
/// "Add In Class...": the selected MS-Runs of match sets into a class of the clicked one's root.
void AddSelectedRunsInClass(QGelMatchSetItem& run)
{
    QTreeCtrl* tree = run.GetTreeCtrl();
    NPopulation* set = run.GetLeaf()->GetParent();
    if (tree == nullptr || set == nullptr)
        return;
    QTreeItemArray runs;
    // Runs are taken from the entire selection, whichever match set they belong to, while the
    // class is sought under the root of the clicked run's set.
    tree->GetItems(runs, QGelMatchSetItem::kType, QTreeItem::kSelectedOnly | QTreeItem::kRecursive);
    (void)AddRunsInClass(set->GetRoot(), runs);
}
} // namespace

Menu& GetTreeMenu(TreeMenu which)
{
    // The index is not checked. TreeMenu::Count lies one past the last menu, so callers must rule
    // it out first, as SelectMenuAndHandler does.
    return *Menus()[std::size_t(which)];
}

const char* GetTreeMenuName(TreeMenu which)
{
    // The names follow the enumerator order, like the menus in Menus(). Count has no entry and is
    // answered with an empty text before the array is indexed.
    static const char* const names[] = {"Project",
                                        "Root match set with MS-Runs",
                                        "Root match set",
                                        "Sub-match set with MS-Runs",
                                        "Sub-match set",
                                        "Match with MS-Runs",
                                        "Match",
                                        "MS-Run",
                                        "DIGE MS-Run",
                                        "Classes",
                                        "Class with MS-Runs",
                                        "Class",
                                        "Class MS-Run"};
    return which == TreeMenu::Count ? "" : names[int(which)];
}

TreeMenu ChooseTreeMenu(QTreeItem* item)
{
    // A null item passes through the whole chain, because dynamic_cast of a null pointer gives
    // null, and ends at TreeMenu::Count.
    if (dynamic_cast<QProjectItem*>(item) != nullptr)
        return TreeMenu::Project;
    // This test must stay ahead of the one for QMatchSetItem. MatchNodeMenuHandler uses the same
    // item as a QMatchSetItem, so with the order reversed a "Match" item would be given a match
    // set menu.
    if (auto* match = dynamic_cast<QMatchManagerItem*>(item))
        return HoldsRuns(match->GetNode()) ? TreeMenu::MatchWithRuns : TreeMenu::Match;
    if (auto* set = dynamic_cast<QMatchSetItem*>(item))
    {
        const bool runs = HoldsRuns(set->GetNode());
        // A set with a match item gets the root menus even if its node has a parent; otherwise a
        // missing parent decides. A nested set without a match item falls through to the sub-match
        // set menus.
        if (set->GetMatchItem() != nullptr || set->GetNode()->GetParent() == nullptr)
            return runs ? TreeMenu::RootMatchSetWithRuns : TreeMenu::RootMatchSet;
        return runs ? TreeMenu::SubMatchSetWithRuns : TreeMenu::SubMatchSet;
    }
    if (auto* run = dynamic_cast<QGelMatchSetItem*>(item))
    {
        // The type of the parent node, not of the run itself, selects the DIGE menu, which is the
        // one that offers "Set As Reference".
        const NPopulation* parent = run->GetLeaf()->GetParent();
        return parent != nullptr && parent->IsDige() ? TreeMenu::DigeRun : TreeMenu::Run;
    }
    if (dynamic_cast<QClassManagerItem*>(item) != nullptr)
        return TreeMenu::Classes;
    // Only the class's own gels are looked at. A class with an empty gel list gets the menu that
    // offers "Create Sub-Class...", even if its sub-classes hold runs.
    if (auto* cls = dynamic_cast<QClassItem*>(item))
        return cls->GetClass()->GetGels().empty() ? TreeMenu::Class : TreeMenu::ClassWithRuns;
    if (dynamic_cast<QGelClassItem*>(item) != nullptr)
        return TreeMenu::ClassRun;
    return TreeMenu::Count;
}

void SelectMenuAndHandler(QTreeItem* item, Menu*& menu, TreeItemCallback& callback)
{
    const TreeMenu which = ChooseTreeMenu(item);
    menu = which == TreeMenu::Count ? nullptr : &GetTreeMenu(which);
    // The switch names every enumerator and has no default, so a compiler can warn when a new one
    // is added. An unlisted value would leave callback as the caller passed it in, paired with a
    // new menu.
    switch (which)
    {
    case TreeMenu::Project:
        callback = ProjectMenuHandler;
        break;
    // The four match set menus differ in their entries but share one handler, which accepts the
    // commands of all four.
    case TreeMenu::RootMatchSetWithRuns:
    case TreeMenu::RootMatchSet:
    case TreeMenu::SubMatchSetWithRuns:
    case TreeMenu::SubMatchSet:
        callback = MatchSetMenuHandler;
        break;
    case TreeMenu::MatchWithRuns:
    case TreeMenu::Match:
        callback = MatchNodeMenuHandler;
        break;
    case TreeMenu::Run:
    case TreeMenu::DigeRun:
        callback = MatchSetRunMenuHandler;
        break;
    case TreeMenu::Classes:
        callback = ClassManagerMenuHandler;
        break;
    case TreeMenu::ClassWithRuns:
    case TreeMenu::Class:
        callback = ClassMenuHandler;
        break;
    case TreeMenu::ClassRun:
        callback = ClassRunMenuHandler;
        break;
    case TreeMenu::Count:
        callback = nullptr;
        break;
    }
}

/// Del, copy, cut and paste, common to the items that offer all four; false for other numbers.
bool HandleEditEntry(QTreeItem* item, int number)
{
    // Handlers that use this call it before their own switch and stop on true. Remove works on the
    // whole selection, while copy, cut and paste are given the clicked item.
    switch (number)
    {
    case C::kRemove:
        (void)RemoveSelectedItems(number, item);
        break;
    case C::kCopy:
        SetClipboard(item, QTreeCtrl::Clipboard::kCopy);
        break;
    case C::kCut:
        SetClipboard(item, QTreeCtrl::Clipboard::kCut);
        break;
    case C::kPaste:
        Paste(item);
        break;
    default:
        return false;
    }
    return true;
}

void ProjectMenuHandler(QControlsSupervisor* /*supervisor*/, QTreeItem* item, int number)
{
    auto* project = dynamic_cast<QProjectItem*>(item);
    if (project == nullptr)
        return;
    // HandleEditEntry is not used here because removal means something else for a project: the
    // item is closed through the workspace view instead of going through RemoveSelectedItems. Cut
    // falls to the default and does nothing.
    switch (number)
    {
    case C::kRemove:
        if (NWorkspaceView* view = WorkspaceView())
            (void)view->CloseProjectItem(*project);
        break;
    case C::kPaste:
        Paste(item);
        break;
    case C::kCreate:
        (void)project->GetMatchSetView().CreateMatchSet(NPopulation::kNode, NStr(""));
        break;
    case C::kProperties:
        // The tree text is a copy of the project's name, so it is set again once the dialog
        // reports success.
        if (project->GetProject()->EditProperties())
            item->SetText(project->GetProject()->GetName());
        break;
    case C::kDuplicate:
        if (NWorkspace* workspace = GetWorkspace())
            (void)workspace->CopyProject(*project->GetProject());
        break;
    default:
        break;
    }
}

void MatchSetMenuHandler(QControlsSupervisor* /*supervisor*/, QTreeItem* item, int number)
{
    auto* set = dynamic_cast<QMatchSetItem*>(item);
    if (set == nullptr)
        return;
    if (HandleEditEntry(item, number))
        return;
    switch (number)
    {
    case C::kDisplay:
        // The false marks a match set's menu, so sets without a match item are opened through
        // their common ancestor.
        OpenMatchSets(item, false);
        break;
    case C::kCreate:
        (void)set->CreateSubMatchSet(NPopulation::kNode, NStr(""));
        break;
    case C::kMerge:
        (void)MergeMatchSets(set);
        break;
    case C::kProperties:
        (void)set->EditProperties();
        break;
    case C::kDetectionType:
        RunDetectionType(item);
        break;
    default:
        break;
    }
}

void MatchNodeMenuHandler(QControlsSupervisor* /*supervisor*/, QTreeItem* item, int number)
{
    auto* set = dynamic_cast<QMatchSetItem*>(item);
    if (set == nullptr)
        return;
    if (HandleEditEntry(item, number))
        return;
    switch (number)
    {
    case C::kDisplay:
        // The true makes each selected match set open on its own, with no search for a common
        // ancestor.
        OpenMatchSets(item, true);
        break;
    case C::kCreate:
        (void)set->CreateSubMatchSet(NPopulation::kNode, NStr(""));
        break;
    default:
        break;
    }
}

void MatchSetRunMenuHandler(QControlsSupervisor* /*supervisor*/, QTreeItem* item, int number)
{
    auto* run = dynamic_cast<QGelMatchSetItem*>(item);
    if (run == nullptr)
        return;
    // Edit commands are dealt with first; the numbers below are reached only when HandleEditEntry
    // does not know them.
    if (HandleEditEntry(item, number))
        return;
    switch (number)
    {
    case C::kDisplay:
        OpenMatchSetsOfRuns(item);
        break;
    case C::kSetReference:
        SetAsReference(*run);
        break;
    case C::kClass:
        AddSelectedRunsInClass(*run);
        break;
    case C::kProperties:
        (void)run->EditProperties();
        break;
    default:
        break;
    }
}

void ClassManagerMenuHandler(QControlsSupervisor* /*supervisor*/, QTreeItem* item, int number)
{
    auto* classes = dynamic_cast<QClassManagerItem*>(item);
    if (classes == nullptr)
        return;
    // Cut is not among the cases, which is why this handler lists the edit commands itself instead
    // of calling HandleEditEntry. Remove and copy have no entry in the "Classes" menu, but their
    // numbers are also what Del and Ctrl+C send.
    switch (number)
    {
    case C::kRemove:
        (void)RemoveSelectedItems(number, item);
        break;
    case C::kCopy:
        SetClipboard(item, QTreeCtrl::Clipboard::kCopy);
        break;
    case C::kPaste:
        Paste(item);
        break;
    case C::kDisplay:
        (void)OpenSelectedItems(number, item);
        break;
    case C::kClass:
        (void)classes->CreateClass(NStr(""), NStr(""));
        break;
    default:
        break;
    }
}

void ClassMenuHandler(QControlsSupervisor* /*supervisor*/, QTreeItem* item, int number)
{
    auto* cls = dynamic_cast<QClassItem*>(item);
    if (cls == nullptr)
        return;
    if (HandleEditEntry(item, number))
        return;
    switch (number)
    {
    case C::kDisplay:
        // The command covers all selected classes and class runs of the tree, which end up in one
        // sheet.
        OpenClasses(item, number);
        break;
    case C::kCreate:
        (void)cls->CreateSubClass(NStr(""), NStr(""), true);
        break;
    case C::kProperties:
        (void)cls->EditProperties();
        break;
    default:
        break;
    }
}

void ClassRunMenuHandler(QControlsSupervisor* /*supervisor*/, QTreeItem* item, int number)
{
    auto* run = dynamic_cast<QGelClassItem*>(item);
    if (run == nullptr)
        return;
    if (HandleEditEntry(item, number))
        return;
    switch (number)
    {
    case C::kDisplay:
        OpenClasses(item, number);
        break;
    case C::kProperties:
        // A class run has no properties dialog of its own here. The command goes through the link
        // manager to the match set run that owns the link and edits that one; without a manager,
        // or with an owner of another type, nothing happens.
        if (LinkItemManager* manager = run->GetManager())
        {
            if (auto* source = dynamic_cast<QGelMatchSetItem*>(manager->GetOwner()))
                (void)source->EditProperties();
        }
        break;
    default:
        break;
    }
}

QTreeItem* GetHandlerOwner(QTreeItem* item)
{
    // The walk starts at the item itself, so a project or class manager item is its own owner, and
    // the nearest one wins. A null item gives null, which lets OpenSelectedItems pass the parent
    // of a top item.
    for (QTreeItem* at = item; at != nullptr; at = at->GetParentItem())
    {
        if (dynamic_cast<QProjectItem*>(at) != nullptr ||
            dynamic_cast<QClassManagerItem*>(at) != nullptr)
            return at;
    }
    return nullptr;
}

bool RemoveSelectedItems(int /*number*/, QTreeItem* clicked)
{
    QTreeCtrl* tree = clicked->GetTreeCtrl();
    if (tree == nullptr)
        return false;
    QTreeItemArray selected;
    tree->GetItems(selected, 0, QTreeItem::kSelectedOnly | QTreeItem::kRecursive);
    QTreeItem* owner = GetHandlerOwner(clicked);
    // Read once, before anything is deleted, since it decides how the whole selection is filtered.
    const bool ownerSelected = owner != nullptr && owner->IsSelected();
    std::vector<QTreeItem*> items;
    std::vector<QTreeItem*> runParents;
    for (QTreeItem* item : selected)
    {
        // The owner itself is never removed here. If it is selected, only its direct children stay
        // in the list: with owner O, child A and grandchild B all selected, A is kept and B is
        // skipped.
        if (item == owner || (ownerSelected && item->GetParentItem() != owner))
            continue;
        bool covered = false;
        // The walk ends below the owner, so a selected owner does not count as covering. With A
        // above B above C, and A and C selected, C is dropped because the removal of A deals with
        // it.
        for (QTreeItem* up = item->GetParentItem(); up != nullptr && up != owner;
             up = up->GetParentItem())
        {
            if (up->IsSelected())
            {
                covered = true;
                break;
            }
        }
        if (covered)
            continue;
        // Runs are not deleted one by one. Each distinct parent is noted once, so three selected
        // runs under two parents lead to two DeleteChildren calls. A run without a parent item is
        // handled like an ordinary item.
        if (IsRunKind(*item) && item->GetParentItem() != nullptr)
        {
            if (std::find(runParents.begin(), runParents.end(), item->GetParentItem()) ==
                runParents.end())
                runParents.push_back(item->GetParentItem());
        }
        else
            items.push_back(item);
    }
    bool removed = false;
    // The object must have a name: an unnamed temporary would be destroyed at the end of this
    // statement, whereas this one lasts over both loops until the function returns.
    const RemovalBatch batch;
    // A removal may take other listed items with it (the class entries of a match set).
    for (QTreeItem* item : items)
    {
        // Delete stands to the left of the || on purpose. With removed first, short-circuiting
        // would skip every deletion after the first successful one.
        if (LiveItems(*tree).count(item) != 0)
            removed = item->Delete(true, true) || removed;
    }
    for (QTreeItem* parent : runParents)
    {
        // The parents come after the ordinary items, whose removal may have taken a parent along,
        // so each pointer is looked up in a fresh snapshot before it is used.
        std::unordered_set<QTreeItem*> live = LiveItems(*tree);
        if (live.count(parent) == 0)
            continue;
        QTreeItemArray before;
        // The result of DeleteChildren is not used; success is read from the tree itself. With 5
        // children before and 3 after, something was removed, while 5 and 5 leaves the flag as it
        // was.
        parent->GetChildren(before, 0, 0);
        (void)parent->DeleteChildren(true);
        // The parent can disappear together with its children. That counts as a removal, and the
        // parent must not be touched again, so this test comes before the second GetChildren.
        if (LiveItems(*tree).count(parent) == 0)
            removed = true;
        else
        {
            QTreeItemArray after;
            parent->GetChildren(after, 0, 0);
            removed = removed || after.GetCount() < before.GetCount();
        }
    }
    return removed;
}

bool OpenSelectedItems(int /*number*/, QTreeItem* clicked)
{
    QTreeCtrl* tree = clicked->GetTreeCtrl();
    if (tree == nullptr)
        return false;
    QTreeItemArray selected;
    tree->GetItems(selected, 0, QTreeItem::kSelectedOnly | QTreeItem::kRecursive);
    for (QTreeItem* item : selected)
    {
        // The owner is found per item and from its parent upwards, unlike in RemoveSelectedItems,
        // where the clicked item's owner serves the whole selection. An item that is an owner
        // itself thus gets the next one above it.
        QTreeItem* owner = GetHandlerOwner(item->GetParentItem());
        // A direct child of a selected owner is left out, because the owner is part of the same
        // selection and stands for it.
        if (owner != nullptr && owner == item->GetParentItem() && owner->IsSelected())
            continue;
        bool covered = false;
        for (QTreeItem* up = item->GetParentItem(); up != nullptr && up != owner;
             up = up->GetParentItem())
            covered = covered || up->IsSelected();
        if (!covered)
            (void)item->Open(false);
    }
    // True means that the clicked item belongs to a tree; it does not tell whether an item was
    // opened.
    return true;
}

QTreeItem* SingleOrCommonMatchSetItem(const QTreeItemArray& items)
{
    // A lone item is returned as it is, without a look at its type or node. An empty array goes on
    // to CommonAncestorItem, which answers null.
    if (items.GetCount() == 1)
        return items[0];
    return CommonAncestorItem(items);
}

QTreeItem* CommonAncestorItem(const QTreeItemArray& items)
{
    std::vector<NPopulation*> nodes;
    for (QTreeItem* item : items)
    {
        // Items that are not match sets are ignored, and if none is left the search is not
        // started.
        if (auto* set = dynamic_cast<QMatchSetItem*>(item))
            nodes.push_back(set->GetNode());
    }
    if (nodes.empty())
        return nullptr;
    NPopulation* common = NPopulation::FindCommonAncestor(nodes);
    // The ancestor is a population node, so it is mapped back to its tree item through its view.
    return common != nullptr ? TreeItemOf(common->GetView()) : nullptr;
}

void OpenMatchSetsOfRuns(QTreeItem* clicked)
{
    QTreeCtrl* tree = clicked->GetTreeCtrl();
    if (tree == nullptr)
        return;
    QTreeItemArray runs;
    // The exact type of the clicked item limits the selection to runs of its own kind.
    tree->GetItems(runs, clicked->GetType(),
                   QTreeItem::kSelectedOnly | QTreeItem::kExactType | QTreeItem::kRecursive);
    std::vector<NPopulation*> opened;
    for (QTreeItem* item : runs)
    {
        auto* run = dynamic_cast<QGelMatchSetItem*>(item);
        NPopulation* set = run != nullptr ? run->GetLeaf()->GetParent() : nullptr;
        // Several runs usually share a set, so sets already opened are skipped. Runs a1 and a2 of
        // set A and b1 of set B open A and B once each, in the order in which the tree lists the
        // runs.
        if (set == nullptr || std::find(opened.begin(), opened.end(), set) != opened.end())
            continue;
        opened.push_back(set);
        (void)OpenMatchSetSheet(set);
    }
}

bool CollectSelectedClasses(QTreeItem* clicked, NDynamicArray<NClass*>& list, NString& title)
{
    QTreeCtrl* tree = clicked->GetTreeCtrl();
    if (tree == nullptr)
        return false;
    const int mode = QTreeItem::kSelectedOnly | QTreeItem::kExactType | QTreeItem::kRecursive;
    std::vector<NClass*> classes;
    // Keeps the classes unique and in the order found, since a class can be reached both by its
    // own item and by several of its runs. A null class is dropped.
    auto add = [&classes](NClass* cls)
    {
        if (cls != nullptr && std::find(classes.begin(), classes.end(), cls) == classes.end())
            classes.push_back(cls);
    };
    QTreeItemArray items;
    tree->GetItems(items, QClassItem::kType, mode);
    for (QTreeItem* item : items)
    {
        // Each selected class is replaced by the topmost selected one of its chain, so a class and
        // its selected sub-class give a single entry.
        if (auto* cls = dynamic_cast<QClassItem*>(item))
            add(TopSelectedClass(cls)->GetClass());
    }
    tree->GetItems(items, QGelClassItem::kType, mode);
    for (QTreeItem* item : items)
    {
        // The cast also passes over any entry of another type, so reusing the array of the first
        // query does no harm.
        if (auto* run = dynamic_cast<QGelClassItem*>(item))
            add(run->GetEntry()->GetOwner());
    }
    // The expansion applies only when one class is left after merging, and goes one level down.
    // Class C alone with sub-classes C1 and C2 gives C1 and C2; C selected together with another
    // class D stays C and D.
    if (classes.size() == 1 && !classes[0]->GetChildren().empty())
        classes.assign(classes[0]->GetChildren().begin(), classes[0]->GetChildren().end());
    QTreeItemArray classItems;
    for (NClass* cls : classes)
    {
        (void)list.Add(cls);
        // A class without a tree item still goes into the list but adds no name to the title.
        if (QTreeItem* item = TreeItemOf(cls->GetView()))
            (void)classItems.Add(item);
    }
    JoinGroupNames(classItems, title);
    // The classes are appended to list, and the result looks at its total count, so the caller
    // should pass an empty list, as OpenClasses does.
    return list.GetCount() > 0;
}

void OpenClasses(QTreeItem* clicked, int /*number*/)
{
    NDynamicArray<NClass*> classes;
    NString title;
    // An empty selection of classes and class runs opens no sheet.
    if (CollectSelectedClasses(clicked, classes, title))
        (void)OpenAnalysisSetSheet(title, classes);
}
