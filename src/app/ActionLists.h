#pragma once

#include "base/NDynamicArray.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class NAction;
class NBaseString;
class NBigString;
class NOutputXML;
class QBaseWindow;
class QControl;
class QControlsSupervisor;
class QTreeCtrl;
class QTreeItem;
class XMLNode;

// The action lists of the History and Script windows: which runs a history lists, the filters,
// and the documents written for files, the clipboard and printing.

/// The filters of the History window and of the Undo dialog: 0 "All", 1 "Only Edit". Each is one
/// process-wide value, not stored; the history's starts at 1, the undo dialog's at 0.
constexpr int kFilterAll = 0;
constexpr int kFilterOnlyEdit = 1;
int& HistoryFilter();
int& UndoFilter();

/// The kind of editing commands.
constexpr int kEditKind = 16;
/// "Clear History".
constexpr int kClearHistoryCommand = 40283;

/// The groups of an action history, newest first: how many, and the one at an index.
using ActionGroupAccess = std::function<const NDynamicArray<NAction*>&(int index)>;

/// One line per command run from the newest "Clear History" run on (else from the oldest run),
/// oldest first: each non-empty group's last action, with the filter "Only Edit" only those of
/// kind 16.
void ListHistoryActions(int groupCount, const ActionGroupAccess& group, int filter,
                        std::vector<const NAction*>& out);

/// The lines of the undo (or redo) list: per group, newest (or next) first, the first record when
/// it can be undone and passes the filter, its text and batch number; then "Truncate history"
/// (-1) when the undo side is truncated.
void ListUndoSteps(int groupCount, const ActionGroupAccess& group, bool truncated, bool undo,
                   int filter, std::vector<std::string>& lines, std::vector<int>& batches);
/// The batch time as HH:MM:SS, two blanks, the display name.
void UndoLineText(const NAction& action, NBigString& out);

/// Label 1002 "Filter:", pop-up list 1350 with "All" and "Only Edit", the entry filter chosen
/// and callback its action; both anchored to the left and bottom edges.
void SetUpFilterControls(QControlsSupervisor& window, int filter,
                         void (*callback)(QControlsSupervisor*, QControl*));

/// Appends the group "Fileinfo" of the description kind (3 "History", 2 "Script") to the
/// writer's current element.
void WriteFileInfoElement(NOutputXML& writer, int kind);

/// An action-list document: root named by rootName's key, "Fileinfo" of the kind "History", one
/// element per action. False when it cannot be written.
bool WriteActionList(const NBaseString& rootName, const std::vector<const NAction*>& actions,
                     NBigString& out);

/// The print document of recorded actions: root rootName, "Fileinfo" of the kind "History", an
/// "Action" element per action with its "Parameter" elements.
std::unique_ptr<NOutputXML> WriteActionsPrintDocument(
    const NBaseString& rootName, const std::vector<const NAction*>& actions);
/// The print document of script action elements: the action names from the commands found for
/// the elements, parameters from the child elements.
std::unique_ptr<NOutputXML> WriteElementsPrintDocument(const NBaseString& rootName,
                                                       const std::vector<XMLNode>& elements);

/// The selected children of the tree's root of exactly type 4 whose commands are scriptable.
void CollectSelectedActions(QTreeCtrl& tree, std::vector<const NAction*>& out);
/// The actions of the action items among items, optionally only the scriptable ones.
void ActionsOfItems(const NDynamicArray<QTreeItem*>& items, bool scriptableOnly,
                    std::vector<const NAction*>& out);

class NFilePath;
/// The print templates of both windows: "Template/Script" in the program's folder.
void GetScriptTemplateFolder(NFilePath& out);
