/*
 * Shows pool files and stored stacks in sheets and takes files from the pool into match sets. The
 * functions that show files find or make a sheet, queue files with their stack names in a
 * LoadPaneManager and let LoadAll turn the queue into panes. Removal closes the panes first, and
 * only then does the file leave the workspace's list. No state is kept here: sheet and list are
 * looked up on each call, and both may be null.
 */
#include "sheets/ImagePool.h"

#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NFilePathArray.h"
#include "base/NHashString.h"
#include "base/NStr.h"
#include "project/ImportFileManager.h"
#include "project/NameRules.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/SeriesManager.h"
#include "sheets/LoadPaneManager.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "sheets/WorkspaceView.h"
#include "ui/AskTextValue.h"
#include "ui/QTreeItem.h"

namespace
{
/// A new sheet of kind made by the sheets manager (which saves the workspace first), made
/// current; null without manager or when the current sheet refuses to be left.
Sheet* NewCurrentSheet(const NBaseString& name, int kind)
{
    SheetsManager* manager = GetSheetsManager();
    return manager != nullptr ? manager->CreateSheet(name, kind) : nullptr;
}

/// The pool sheet, when there is one, closes the file's panes; false when refused.
bool ClosePoolPanesOf(const NFilePath& path)
{
    Sheet* sheet = GetImagePoolSheet();
    // Without a pool sheet there is nothing to close, which counts as success, so a file can be
    // removed while the sheet is not open.
    return sheet == nullptr || sheet->ClosePanesOfFile(path);
}

// Loads the MS-Runs of stored stacks into sheet, each into the stack of its name.
void LoadStoredStacks(Sheet& sheet, const NDynamicArray<Sheet::StackData*>& stacks,
                      bool allowEscape)
{
    LoadPaneManager loader;
    // Stacks are queued from the last to the first, while the MS-Runs within a stack keep their
    // order: stacks A (1, 2) and B (3) give 3, 1, 2.
    for (int s = stacks.GetCount() - 1; s >= 0; --s)
        for (int i = 0; i < stacks[s]->GetGelCount(); ++i)
            loader.AddGelID(stacks[s]->GetGel(i).id, stacks[s]->GetName(), NStr(""));
    (void)loader.LoadAll(sheet, allowEscape, true);
}
} // namespace

Sheet* GetImagePoolSheet()
{
    SheetsManager* manager = GetSheetsManager();
    // By kind: a raw-data sheet may carry the pool's name.
    return manager != nullptr ? manager->FindSheetOfKind(Sheet::kImagePoolSheet) : nullptr;
}

Sheet* GetOrCreateImagePoolSheet()
{
    if (Sheet* sheet = GetImagePoolSheet())
        return sheet;
    return NewCurrentSheet(NStr(ImagePoolSheet::kName), Sheet::kImagePoolSheet);
}

bool RemovePoolFile(const NFilePath& path)
{
    ImportFileManager* list = GetPoolList();
    // The tests run from left to right, so panes are closed only when the file and the list exist,
    // and a refused close leaves the list untouched. Closing must come before RemoveFile, which
    // can delete the file the panes show.
    if (!path.Exists() || list == nullptr || !ClosePoolPanesOf(path))
        return false;
    return list->RemoveFile(path);
}

void RemovePoolFiles(const NFilePathArray& paths)
{
    ImportFileManager* list = GetPoolList();
    if (list == nullptr)
        return;
    // Existence is tested at each file's turn, so a path listed twice is passed over the second
    // time if the first removal deleted its file.
    for (int i = paths.GetCount() - 1; i >= 0; --i)
        if (paths[i]->Exists() && ClosePoolPanesOf(*paths[i]))
            (void)list->RemoveFile(*paths[i]);
}

bool OpenInImagePool(const NFilePath& path)
{
    ImportFileManager* list = GetPoolList();
    if (list == nullptr)
        return false;
    const FileContainer* container = list->FindContainerOfFile(path);
    // The group is looked up before AddPoolFile, so that a file already in a container is recorded
    // again under that container's name.
    const NString name = container != nullptr ? container->GetName() : NString(NStr("Files"));
    if (!AddPoolFile(path, name))
        return false;
    Sheet* sheet = GetOrCreateImagePoolSheet();
    if (sheet == nullptr)
        return false;
    LoadPaneManager loader;
    loader.AddFile(path, name, NStr(""));
    // The result is kept because the sheet becomes current even when nothing was loaded. The
    // manager needs no null test: the sheet can only have come from it.
    const bool shown = loader.LoadAll(*sheet, false, true);
    (void)GetSheetsManager()->SetCurrentSheet(sheet);
    return shown;
}

namespace
{
/// Loads the queue into the pool sheet; a sheet left empty is closed.
void LoadIntoPool(Sheet& sheet, LoadPaneManager& loader, bool allowEscape, bool makeCurrent)
{
    if (loader.GetQueuedCount() > 0)
        (void)loader.LoadAll(sheet, allowEscape, true);
    // The panes themselves are counted, not the loader's result: a sheet that already had panes
    // stays open even if the queue was empty or the loading was stopped.
    NDynamicArray<GelPane*> panes;
    sheet.GetAllPanes(panes);
    if (panes.GetCount() == 0)
        (void)sheet.Close();
    else if (makeCurrent)
        (void)GetSheetsManager()->SetCurrentSheet(&sheet);
}
} // namespace

void OpenFilesInImagePool(const NFilePathArray& paths, bool allowEscape, bool makeCurrent)
{
    if (paths.GetCount() == 0)
        return;
    Sheet* sheet = GetOrCreateImagePoolSheet();
    if (sheet == nullptr)
        return;
    ImportFileManager* list = GetPoolList();
    LoadPaneManager loader;
    for (const NFilePath* path : paths)
    {
        if (!path->Exists() || sheet->FindPaneOfFile(*path) != nullptr)
            continue;
        const FileContainer* container =
            list != nullptr ? list->FindContainerOfFile(*path) : nullptr;
        loader.AddFile(*path, container != nullptr ? container->GetName() : NString(NStr("Files")),
                       NStr(""));
    }
    LoadIntoPool(*sheet, loader, allowEscape, makeCurrent);
}

void OpenGroupsInImagePool(const std::vector<FileContainer*>& groups, bool makeCurrent)
{
    if (groups.empty())
        return;
    Sheet* sheet = GetOrCreateImagePoolSheet();
    if (sheet == nullptr)
        return;
    LoadPaneManager loader;
    for (const FileContainer* group : groups)
        for (int i = 0; i < group->GetCount(); ++i)
            loader.AddFile(group->GetAt(i), group->GetName(), NStr(""));
    LoadIntoPool(*sheet, loader, true, makeCurrent);
}

Sheet* RestoreImagePool(const NDynamicArray<Sheet::StackData*>& stacks)
{
    Sheet* sheet = GetOrCreateImagePoolSheet();
    if (sheet == nullptr)
        return nullptr;
    // A pool sheet that is already open is reused, so the stored stacks are added to what it
    // shows.
    LoadStoredStacks(*sheet, stacks, false);
    return sheet;
}

QTreeItem* AddFileToMatchSet(QTreeItem* target, const NFilePath& path, const LeafOptions& options,
                             bool removeFromPool)
{
    WorkspaceView* view = WorkspaceView::Get();
    NPopulation* node = view != nullptr && target != nullptr ? view->GetNode(*target) : nullptr;
    if (node == nullptr)
        return nullptr;
    // For a node without a parent, unless the target is a match manager item, the new item goes
    // below the companion item if there is one. The leaf still goes into the node of the original
    // target.
    if (node->GetParent() == nullptr && !view->IsMatchManagerItem(*target))
        if (QTreeItem* companion = view->GetCompanionItem(*target))
            target = companion;
    SeriesManager series(node);
    if (!series.CanModify(nullptr))
        return nullptr;
    NString error;
    QTreeItem* item = nullptr;
    GelID id;
    if (!id.Register(path))
        error = NStr("Unable to read data.");
    else if (NPopulationLeaf* leaf =
                 NPopulation::AddMSRun(node, id, options.index, options.checkSheets))
    {
        // The file leaves the pool only once its leaf has a tree item. A refused removal is
        // ignored: the item is still returned and the file stays in the pool.
        item = view->MakeLeafItem(*target, *leaf);
        if (item != nullptr)
        {
            item->EnsureVisible();
            item->SetSelected(nullptr, true);
            if (removeFromPool)
            {
                (void)RemovePoolFile(path);
                RefreshWorkspaceView();
            }
        }
    }
    if (!error.IsEmpty())
        ShowMessage(nullptr, NMessageKind::Error, NStr("Add files to matchSet"),
                    NStr("Error while adding files to matchSet"), error, -1);
    return item;
}

Sheet* CreateRawDataSheet(const NBaseString& name, const NDynamicArray<Sheet::StackData*>& stacks)
{
    Sheet* sheet = NewCurrentSheet(name, Sheet::kRawDataSheet);
    if (sheet == nullptr)
        return nullptr;
    LoadStoredStacks(*sheet, stacks, true);
    return sheet;
}
