/*
 * Gives access to the current workspace's imported-file list and records files in it, holds the
 * installable save hook, and asks for match set names and looks up projects and entries.
 * GetPoolList looks up the workspace on each call, so a caller must test each answer for null. The
 * hook s_save is the only state kept.
 */
#include "sheets/ImagePool.h"

#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NHashString.h"
#include "base/NStr.h"
#include "project/ImportFileManager.h"
#include "project/NameRules.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "sheets/WorkspaceView.h"
#include "ui/AskTextValue.h"

#include <utility>

// The image pool's operations that need no sheet.

namespace
{
PoolChangeSave s_save = nullptr;
} // namespace

PoolChangeSave InstallPoolChangeSave(PoolChangeSave save)
{
    // The old hook is handed back so that the caller can install it again later.
    return std::exchange(s_save, save);
}

void SavePoolChange()
{
    if (s_save != nullptr)
        s_save();
}

ImportFileManager* GetPoolList()
{
    NWorkspace* workspace = GetWorkspace();
    return workspace != nullptr ? &workspace->GetImportFileManager() : nullptr;
}

bool AddPoolFile(const NFilePath& path, const NBaseString& containerName)
{
    ImportFileManager* list = GetPoolList();
    if (!path.Exists() || list == nullptr)
        return false;
    // The tree is refreshed only after the list has changed, since its pool branch is built from
    // that list.
    list->AddFile(path, FileWithState::kAdded, containerName);
    RefreshWorkspaceView();
    return true;
}

bool AskMatchSetName(QBaseWindow* owner, const NBaseString& projectName, NString& name)
{
    const NString title(NStr("Create MatchSet in '"), projectName, NStr("'"));
    NString answer;
    if (!AskTextValue(title, NStr("MatchSet Name"), name, answer, false, owner))
        return false;
    NString message;
    if (!CheckName(answer, NStr("MatchSet"), true, message))
    {
        ShowMessage(owner, NMessageKind::Error, title, message, NStr(""), -1);
        return false;
    }
    // name supplies the first text of the prompt and is written only here, so a cancelled or
    // refused answer leaves it as it was.
    name = answer;
    return true;
}

int FindProjectByName(const NDynamicArray<NProject*>& projects, const NBaseString& name)
{
    const NHashString key(name);
    for (int i = 0; i < projects.GetCount(); ++i)
        if (NHashString(projects[i]->GetName()).IsEqual(key))
            return i;
    return -1;
}

NPopulationLeaf* FindMatchSetEntry(bool deep, NPopulation* node, NPopulation::LeafPredicate test,
                                   const void* data)
{
    std::vector<NPopulationLeaf*> leaves;
    NPopulation::CollectLeavesOf(node, deep, leaves);
    for (NPopulationLeaf* leaf : leaves)
        if (test(*leaf, data))
            return leaf;
    return nullptr;
}

