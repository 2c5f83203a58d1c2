// Pool files and panes added to a match set through its workspace tree item.

#include "sheets/ImagePool.h"

#include "base/NFilePathArray.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QTreeItem.h"
#include "ui/ShowProgress.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace
{
/// A scheduled import: the files are taken when it is scheduled, so that panes closed in the
/// meantime leave nothing dangling.
struct PendingImport
{
    // The item has to live until the callback has run, since the import uses this pointer
    // directly.
    QTreeItem* target; // not owned
    NFilePathArray paths;
};

// Owns the imports that wait for their callback. The entries are held by pointer so that their
// addresses, which serve as callback data, stay the same when the vector grows.
std::vector<std::unique_ptr<PendingImport>>& Pending()
{
    static std::vector<std::unique_ptr<PendingImport>> pending;
    return pending;
}

// data is only compared as an address until an entry matches, so a callback whose entry is gone
// does nothing.
void RunPendingImport(void* data)
{
    auto& pending = Pending();
    const auto found = std::find_if(pending.begin(), pending.end(),
                                    [data](const auto& entry) { return entry.get() == data; });
    if (found == pending.end())
        return;
    // Taken out of the list before the import starts, so that an import scheduled meanwhile cannot
    // upset the iterator. The entry is freed on return.
    const std::unique_ptr<PendingImport> import = std::move(*found);
    pending.erase(found);
    (void)ImportFilesIntoMatchSet(import->target, import->paths, LeafOptions{}.index, true);
}

void PathsOfPanes(const NDynamicArray<GelPane*>& panes, NFilePathArray& out)
{
    for (GelPane* pane : panes)
        (void)out.Add(pane->GetGel().GetId().GetPath());
}
} // namespace

bool ImportFilesIntoMatchSet(QTreeItem* target, const NFilePathArray& paths, int position,
                             bool removeFromPool)
{
    LeafOptions options;
    options.index = position;
    return ImportFilesIntoMatchSet(target, paths, options, removeFromPool);
}

bool ImportFilesIntoMatchSet(QTreeItem* target, const NFilePathArray& paths,
                             const LeafOptions& options, bool removeFromPool)
{
    // Stays empty for a single file, which is imported without a progress display.
    std::optional<ShowProgress> progress;
    if (paths.GetCount() > 1)
        progress.emplace(NStr("Import Images"), NStr("Importing Images. Please wait..."),
                         paths.GetCount(), false, 0.1, true, false, -1,
                         ShowProgress::kStatusBar);
    bool added = false;
    for (int i = 0; i < paths.GetCount(); ++i)
    {
        // A file that gives no item is skipped and the loop goes on: with one of three refused,
        // the answer is still true.
        if (QTreeItem* item = AddFileToMatchSet(target, *paths[i], options, removeFromPool))
        {
            item->Expand();
            added = true;
        }
        if (progress)
            progress->Step();
    }
    // The files have left the pool: only the project's files keep them now.
    if (added && removeFromPool)
        SavePoolChange();
    return added;
}

// Imports at once, before returning; ScheduleImportPanes does the same work from a delayed
// callback.
bool ImportPanesIntoMatchSet(QTreeItem* target, const NDynamicArray<GelPane*>& panes)
{
    NFilePathArray paths;
    PathsOfPanes(panes, paths);
    return ImportFilesIntoMatchSet(target, paths, LeafOptions{}.index, true);
}

void ScheduleImportPanes(QTreeItem* target, const NDynamicArray<GelPane*>& panes)
{
    auto import = std::make_unique<PendingImport>();
    import->target = target;
    PathsOfPanes(panes, import->paths);
    // The address is taken before the move, which leaves import null.
    void* data = import.get();
    Pending().push_back(std::move(import));
    QDelayedCallbackManager::Get().Schedule(0.0, RunPendingImport, data);
}
