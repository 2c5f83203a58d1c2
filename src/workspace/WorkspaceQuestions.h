#pragma once

#include "base/NDynamicArray.h"

#include <vector>

class GelPane;
class LinkItemManager;
class NBaseString;
class NFilePath;
class NProject;
class NString;
class QTreeItem;
class QuestionKey;

// The questions, messages and name checks of the workspace tree's operations.

/// Appends "Dependencies will be removed (...)." when manager has references: counted with the
/// direct references, "a <referring word>" with indirect ones only.
void AppendDependencies(const LinkItemManager& manager, NString& text,
                        const NBaseString& referringWord, const NBaseString& typeWord);
/// Removing an MS-Run file from its container: asks (when ask) "Are you sure you want to remove
/// this file?" under its own key; on yes, closes the panes. True when the removal may go on.
bool ConfirmRemoveFile(const LinkItemManager& manager, const NFilePath& path,
                       const NBaseString& containerWord, const NBaseString& containerName,
                       const NBaseString& referringWord, const NBaseString& typeWord,
                       const NDynamicArray<GelPane*>& panes, bool ask);
/// Removing a container: asks (when ask) under key; on yes, closes the panes.
bool ConfirmRemoveContainer(const NBaseString& typeWord, const NDynamicArray<GelPane*>& panes,
                            const LinkItemManager& manager, const NBaseString& referringWord,
                            const NBaseString& name, const QuestionKey& key, bool ask);
/// A yes/no question with "Apply to all" under key; true for yes.
bool AskYesNoApplyToAll(const QuestionKey& key, const NBaseString& title, const NBaseString& text,
                        const NBaseString& detail, const NBaseString& yesText,
                        const NBaseString& noText);

/// "The <type> '<label>' already includes the file '<name>'."
void FileAlreadyIncludedText(QTreeItem& item, const NBaseString& typeWord, const NFilePath& path,
                             NString& out);
/// "The <type> '<name>' already exists."
void AlreadyExistsText(const NBaseString& typeWord, const NBaseString& name, NString& out);
/// A warning: the header, then one "   - <name>" line per path.
void ShowNameList(const NBaseString& title, const NBaseString& header,
                  const std::vector<NFilePath>& paths);
/// ShowNameList of the MS-Runs already included (in the container when named).
void ShowAlreadyIncluded(const NBaseString& title, const NBaseString& containerName,
                         const std::vector<NFilePath>& paths);
/// An error box "The <type> '<name>' already exists." that can be silenced for the run.
void ShowAlreadyExists(const NBaseString& title, const NBaseString& typeWord,
                       const NBaseString& name);

/// The name trimmed, a valid folder name and not a match-set name of project (ignoring case);
/// otherwise a warning titled title and false.
bool CheckMatchSetName(NString& name, const NBaseString& title, NProject* project);
/// The same for a class name against every class name of project.
bool CheckClassName(NString& name, const NBaseString& title, NProject* project);
