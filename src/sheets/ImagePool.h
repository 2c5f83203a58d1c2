#pragma once

#include "base/NDynamicArray.h"
#include "base/NString.h"
#include "project/NPopulation.h"
#include "sheets/Sheet.h"

#include <vector>

class FileContainer;
class ImportFileManager;
class NFilePath;
class NFilePathArray;
class NProject;
class QBaseWindow;
class QTreeItem;

// The image pool: the workspace's imported files waiting to go into a project, shown in the
// "Image Pool" sheet (stacks named after their containers, "Files" for single files) and under
// the workspace tree's "Image Pool" item. User-interface thread only.

/// How AddFileToMatchSet makes the leaf (NPopulation::AddMSRun).
struct LeafOptions
{
    int index = 2147483647;
    bool checkSheets = true;
};

/// Writes the workspace once files have left the pool for a match set, so that a crash keeps the
/// match set's new MS-Runs; installed by the shell (null: nothing). Answers the one it replaces.
using PoolChangeSave = void (*)();
PoolChangeSave InstallPoolChangeSave(PoolChangeSave save);
/// Runs the installed save.
void SavePoolChange();

/// The workspace's imported-file list, or null without a workspace.
[[nodiscard]] ImportFileManager* GetPoolList();
/// The sheet named "Image Pool", or null.
[[nodiscard]] Sheet* GetImagePoolSheet();
/// The pool sheet, or a new one made current; null when none can be made.
Sheet* GetOrCreateImagePoolSheet();
/// Records an existing file in the workspace's imported-file list with state 8 in the container
/// of that name (empty: "Files"); false when the file does not exist.
bool AddPoolFile(const NFilePath& path, const NBaseString& containerName);
/// Closes the file's panes in the pool sheet (asking), then takes the file out of the list (the
/// file is deleted when it lies in the imported-files folder). False, nothing changed, when the
/// file does not exist or the panes were not closed.
bool RemovePoolFile(const NFilePath& path);
/// RemovePoolFile for each existing file, the last first; a refusal skips only that file.
void RemovePoolFiles(const NFilePathArray& paths);
/// Records the file in the pool (in its container, "Files" when it has none) and loads it into
/// the pool sheet's stack of that container, creating the sheet; the sheet becomes current.
/// False when the file does not exist or nothing was shown.
bool OpenInImagePool(const NFilePath& path);
/// Shows the existing files that the "Image Pool" sheet does not show yet, each in the stack of
/// its pool group ("Files" when in none), creating the sheet; a sheet left without a pane is
/// closed, else made current when asked.
void OpenFilesInImagePool(const NFilePathArray& paths, bool allowEscape, bool makeCurrent);
/// The same for every file of the groups, each in its group's stack; Esc may stop the loading.
void OpenGroupsInImagePool(const std::vector<FileContainer*>& groups, bool makeCurrent);
/// The pool sheet (created when missing) loaded with the saved stacks, the last stack first;
/// null when it cannot be created.
Sheet* RestoreImagePool(const NDynamicArray<Sheet::StackData*>& stacks);
/// A new raw-data sheet named name (made current), loaded with the stored stacks' MS-Runs (the
/// last stack first, each stack's MS-Runs in order; Esc stops); null when none can be made.
Sheet* CreateRawDataSheet(const NBaseString& name, const NDynamicArray<Sheet::StackData*>& stacks);

/// Asks the name of a new match set of the project; false when cancelled or refused by the name
/// rule (told).
bool AskMatchSetName(QBaseWindow* owner, const NBaseString& projectName, NString& name);
/// The first project named name (ignoring case), or -1.
[[nodiscard]] int FindProjectByName(const NDynamicArray<NProject*>& projects,
                                    const NBaseString& name);
/// The first leaf of node (all below it when deep) for which test answers true, or null.
[[nodiscard]] NPopulationLeaf* FindMatchSetEntry(bool deep, NPopulation* node,
                                                 NPopulation::LeafPredicate test,
                                                 const void* data);
/// Makes a leaf for the file in the match set of target and its tree item; with
/// removeFromPool the file then leaves the pool. The new item, or null (a failure is told).
QTreeItem* AddFileToMatchSet(QTreeItem* target, const NFilePath& path, const LeafOptions& options,
                             bool removeFromPool);
/// Adds each file, at position, to the match set of target (AddFileToMatchSet) and expands its
/// new item; a progress for more than one file. True when any file was added.
bool ImportFilesIntoMatchSet(QTreeItem* target, const NFilePathArray& paths, int position,
                             bool removeFromPool);
/// The same with the leaf options (index and sheet check) of each addition.
bool ImportFilesIntoMatchSet(QTreeItem* target, const NFilePathArray& paths,
                             const LeafOptions& options, bool removeFromPool);
/// The panes' MS-Run files added at the end of target's match set, taken out of the pool.
bool ImportPanesIntoMatchSet(QTreeItem* target, const NDynamicArray<GelPane*>& panes);
/// ImportPanesIntoMatchSet at the next idle pass, with the files the panes show now.
void ScheduleImportPanes(QTreeItem* target, const NDynamicArray<GelPane*>& panes);
