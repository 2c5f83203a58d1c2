#pragma once

#include "ui/QTreeItem.h"

class Menu;
class NClass;
class NString;
class QControlsSupervisor;

/// The context menus of the workspace tree, built once and never changed afterwards.
enum class TreeMenu : int
{
    Project,
    RootMatchSetWithRuns,
    RootMatchSet,
    SubMatchSetWithRuns,
    SubMatchSet,
    MatchWithRuns,
    Match,
    Run,
    DigeRun,
    Classes,
    ClassWithRuns,
    Class,
    ClassRun,
    Count,
};

/// The command numbers of the tree menus; Del and Ctrl+C/X/V send 2 to 5.
struct TreeCommand
{
    static constexpr int kRemove = 2;
    static constexpr int kCopy = 3;
    static constexpr int kCut = 4;
    static constexpr int kPaste = 5;
    static constexpr int kDisplay = 6;
    static constexpr int kSetReference = 12;
    static constexpr int kClass = 14;
    static constexpr int kCreate = 15;
    static constexpr int kProperties = 16;
    static constexpr int kMerge = 19;
    static constexpr int kDetectionType = 20;
    static constexpr int kDuplicate = 26;
};

[[nodiscard]] Menu& GetTreeMenu(TreeMenu which);
/// The menu's name, as tables and tests show it.
[[nodiscard]] const char* GetTreeMenuName(TreeMenu which);
/// The menu an item of the workspace tree gets for its kind and content; Count for none.
[[nodiscard]] TreeMenu ChooseTreeMenu(QTreeItem* item);
/// The menu and the command handler of item (both null for an item of no known kind).
void SelectMenuAndHandler(QTreeItem* item, Menu*& menu, TreeItemCallback& callback);

// The command handlers: (tree owner, clicked item, number).
void ProjectMenuHandler(QControlsSupervisor* supervisor, QTreeItem* item, int number);
void MatchSetMenuHandler(QControlsSupervisor* supervisor, QTreeItem* item, int number);
void MatchNodeMenuHandler(QControlsSupervisor* supervisor, QTreeItem* item, int number);
void MatchSetRunMenuHandler(QControlsSupervisor* supervisor, QTreeItem* item, int number);
void ClassManagerMenuHandler(QControlsSupervisor* supervisor, QTreeItem* item, int number);
void ClassMenuHandler(QControlsSupervisor* supervisor, QTreeItem* item, int number);
void ClassRunMenuHandler(QControlsSupervisor* supervisor, QTreeItem* item, int number);

/// The project item or the "Class" item whose handler serves item.
[[nodiscard]] QTreeItem* GetHandlerOwner(QTreeItem* item);
/// Removes, asking for each, every selected item not covered by a selected ancestor below the
/// clicked item's handler owner; MS-Runs through their parents. True when any was removed.
bool RemoveSelectedItems(int number, QTreeItem* clicked);
/// Opens each selected item that has no selected ancestor below its handler owner.
bool OpenSelectedItems(int number, QTreeItem* clicked);
/// The item itself for one match-set item, else CommonAncestorItem.
[[nodiscard]] QTreeItem* SingleOrCommonMatchSetItem(const QTreeItemArray& items);
/// The item of the nearest common ancestor of the items' match sets; null across trees.
[[nodiscard]] QTreeItem* CommonAncestorItem(const QTreeItemArray& items);
/// The match sets that hold the selected MS-Runs of the clicked one's kind, each once.
void OpenMatchSetsOfRuns(QTreeItem* clicked);
/// The selected classes (topmost of selected class chains) and the classes of the selected
/// class MS-Runs, once each; a single class with sub-classes gives its sub-classes. title joins
/// their group names. False when none.
bool CollectSelectedClasses(QTreeItem* clicked, NDynamicArray<NClass*>& classes, NString& title);
/// One analysis sheet of the selected classes and of the classes of the selected class MS-Runs.
void OpenClasses(QTreeItem* clicked, int number);
