// Removing projects, match sets and MS-Runs from the workspace tree.

#include "workspace/WorkspaceItems.h"

#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "base/QuestionKey.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/SeriesManager.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QTreeCtrl.h"
#include "workspace/NWorkspaceView.h"
#include "workspace/NWorkspaceWindow.h"
#include "workspace/WorkspaceQuestions.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace
{
/// An entry that cannot be unlinked (immutable or append-only), or, for a folder, whose
/// entries cannot be.
bool IsLocked(const std::filesystem::path& path, bool folder)
{
    if (folder && access(path.c_str(), W_OK | X_OK) != 0)
        return true;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false; // a link or an unreadable entry: unlinking it still works
    int flags = 0;
    const bool known = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    close(fd);
    return known && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

/// Every entry of the folder's tree, and the folder in its parent, can be deleted; true for a
/// missing folder.
bool FolderTreeDeletable(const NFilePath& folder)
{
    namespace fs = std::filesystem;
    const fs::path root(
        std::string(folder.GetString().GetText(), std::size_t(folder.GetString().GetLength())));
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(root, error)))
        return true;
    if (IsLocked(root.parent_path(), true) || IsLocked(root, true))
        return false;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
         it.increment(error))
    {
        const bool isFolder = it->is_directory(error) && !it->is_symlink(error);
        if (IsLocked(it->path(), isFolder))
            return false;
    }
    return !error;
}

/// The sheets of the classes of the referring class entries are closed (asking); false when
/// one is kept, so that no entry is left behind for a removed MS-Run.
bool ReferringClassesFree(const LinkItemManager& manager, const NBaseString& title)
{
    for (const auto* list : {&manager.GetDirectLinks(), &manager.GetIndirectLinks()})
    {
        for (LinkedItem* linked : *list)
        {
            auto* run = dynamic_cast<QGelClassItem*>(linked->GetLinkItem());
            NString message;
            if (run != nullptr &&
                !NClass::CanModify(run->GetEntry()->GetOwner(), title, message, true))
                return false;
        }
    }
    return true;
}

struct PendingRefresh
{
    int depth = 0;
    std::vector<QTreeItem*> parents; // of removed MS-Run items, each once
};

PendingRefresh& Pending()
{
    static PendingRefresh pending;
    return pending;
}

/// The images of parent's children, then the menus of parent and its parent.
void RefreshRunParent(QTreeItem& parent)
{
    parent.UpdateChildImages();
    RefreshHandler(parent);
    if (QTreeItem* grandparent = parent.GetParentItem())
        RefreshHandler(*grandparent);
}

void AfterRunRemoved(QTreeItem* parent)
{
    if (parent == nullptr)
        return;
    PendingRefresh& pending = Pending();
    if (pending.depth == 0)
        RefreshRunParent(*parent);
    else if (std::find(pending.parents.begin(), pending.parents.end(), parent) ==
             pending.parents.end())
        pending.parents.push_back(parent);
}

NString FileName(const NFilePath& path)
{
    NString name;
    path.GetNameOf(name);
    return name;
}
} // namespace

RemovalBatch::RemovalBatch()
{
    ++Pending().depth;
}

RemovalBatch::~RemovalBatch()
{
    PendingRefresh& pending = Pending();
    if (--pending.depth > 0 || pending.parents.empty())
        return;
    std::vector<QTreeItem*> parents;
    parents.swap(pending.parents);
    // A parent may have gone with a later removal: only those still in their tree.
    std::unordered_set<QTreeItem*> live;
    for (QTreeItem* parent : parents)
    {
        QTreeCtrl* tree = parent->GetTreeCtrl();
        if (tree == nullptr)
            continue;
        QTreeItemArray items;
        tree->GetItems(items, 0, QTreeItem::kRecursive);
        live.insert(items.begin(), items.end());
        break;
    }
    for (QTreeItem* parent : parents)
    {
        if (live.count(parent) != 0)
            RefreshRunParent(*parent);
    }
}

bool QBaseContainerItem::DeleteDescendantsOfType(int type, bool selectedOnly)
{
    const int mode = selectedOnly ? kSelectedOnly : 0;
    // A removal may take other items with it (the class entries of an MS-Run): each child is
    // looked for again before it is asked.
    const auto stillChild = [this](QTreeItem* child)
    {
        QTreeItemArray now;
        GetChildren(now, 0, 0);
        return std::find(now.begin(), now.end(), child) != now.end();
    };
    QTreeItemArray children;
    GetChildren(children, type, mode);
    bool result = true;
    for (QTreeItem* child : children)
        result = (!stillChild(child) || child->Delete(true, true)) && result;
    GetChildren(children, 0, mode);
    for (QTreeItem* child : children)
        result =
            (!stillChild(child) || child->DeleteDescendantsOfType(type, selectedOnly)) && result;
    return result;
}

bool QProjectItem::Delete(bool withSubtree, bool ask)
{
    static const QuestionKey key(NStr("RemoveProject"));
    NProject* project = m_project;
    SheetsManager* sheets = GetSheetsManager();
    if (ask)
    {
        NDynamicArray<Sheet*> showing;
        if (sheets != nullptr)
            sheets->GetSheetsShowingProject(project, showing);
        NString text(NStr("Do you really want to remove the project '"), project->GetName(),
                     NStr("'?"));
        std::string detail = " ";
        if (showing.GetCount() > 0)
            detail += std::to_string(showing.GetCount()) + " sheets will be automatically closed.";
        if (!AskYesNoApplyToAll(key, NStr("Remove Project"), text, NStr(detail.c_str()),
                                NStr("Yes"), NStr("No")))
            return false;
        for (int i = showing.GetCount() - 1; i >= 0; --i)
        {
            if (!showing[i]->Close())
                return false;
        }
    }
    (void)project->Save();
    // The project leaves the workspace's list too, as "Remove Project" takes it out.
    NWorkspaceWindow* window = NWorkspaceWindow::Get();
    if (window != nullptr && window->GetView().FindProjectItem(project) == this)
        window->GetView().DeleteProjectItem(*this);
    else
        (void)QTreeItem::Delete(withSubtree, ask);
    if (NWorkspace* workspace = GetWorkspace())
        workspace->RemoveVisibleProject(project);
    return true;
}

bool QMatchSetItem::Delete(bool withSubtree, bool ask)
{
    static const QuestionKey key(NStr("RemoveMatchSet"));
    // The "Match" item stands for its root.
    if (dynamic_cast<QMatchManagerItem*>(this) != nullptr)
    {
        auto* rootItem = dynamic_cast<QMatchSetItem*>(GetParentItem());
        return rootItem != nullptr && rootItem->Delete(withSubtree, ask);
    }
    NPopulation* node = m_node;
    const NString title = GetKindName();
    NString message;
    if (!NPopulation::CanModify(node, title, message, true))
        return false;
    SeriesManager series(node->GetParent());
    if (!series.CanModify(nullptr))
        return false;
    NDynamicArray<GelPane*> panes;
    node->CollectPanes(panes);
    if (!ConfirmRemoveContainer(NStr("MatchSet"), panes, *this, NStr("Class"), node->GetName(), key,
                                ask))
        return false;
    NFilePath folder;
    node->GetFolder(folder);
    if (withSubtree && !FolderTreeDeletable(folder))
    {
        NString text(NStr("The folder of the MatchSet '"), node->GetName(),
                     NStr("' cannot be deleted."));
        ShowMessage(nullptr, NMessageKind::Error, title, text, NStr(""), -1);
        return false;
    }
    if (!ReferringClassesFree(*this, title))
        return false;
    RemoveLinkedItems();
    QTreeItem* parent = GetParentItem();
    const bool root = m_matchItem != nullptr;
    // The items go first: their destructors still read the nodes.
    (void)QTreeItem::Delete(true, ask);
    if (withSubtree)
        node->Delete();
    if (!root && parent != nullptr)
    {
        RefreshHandler(*parent);
        parent->UpdateChildImages();
    }
    return true;
}

bool QGelMatchSetItem::Delete(bool withSubtree, bool ask)
{
    // DIGE MS-Runs pass the same sheet and series checks.
    NPopulation* set = m_leaf->GetParent();
    NString message;
    if (set != nullptr && !NPopulation::CanModify(set, NStr("Remove"), message, true))
        return false;
    SeriesManager series(set);
    if (!series.CanModify(nullptr))
        return false;
    NDynamicArray<GelPane*> panes;
    m_leaf->CollectPanes(panes);
    if (!ReferringClassesFree(*this, NStr("Remove")))
        return false;
    if (!ConfirmRemoveFile(*this, GetPath(), NStr("MatchSet"),
                           set != nullptr ? set->GetName() : NString(), NStr("Class"),
                           NStr("MS-Run"), panes, ask))
        return false;
    RemoveLinkedItems();
    NPopulationLeaf* leaf = m_leaf;
    QTreeItem* parent = GetParentItem();
    (void)QTreeItem::Delete(withSubtree, ask);
    leaf->Delete();
    AfterRunRemoved(parent);
    return true;
}

bool QGelClassItem::Delete(bool withSubtree, bool ask)
{
    static const QuestionKey key(NStr("RemoveFromClass"));
    NClass* cls = m_entry->GetOwner();
    NString message;
    if (!NClass::CanModify(cls, NStr("Remove"), message, true))
        return false;
    if (ask)
    {
        NString text(NStr("Are you sure you want to remove '"), FileName(GetPath()),
                     NStr("' from the class '"));
        text.Append(cls->GetName(), NStr("'?"));
        if (!AskYesNoApplyToAll(key, NStr("Remove"), text, NStr(""), NStr("Yes"), NStr("No")))
            return false;
    }
    Unlink(true);
    NClass::ClassGel* entry = m_entry;
    QClassItem* classItem = m_classItem;
    // The item goes first: its destructor still reads the entry.
    (void)QTreeItem::Delete(withSubtree, ask);
    (void)cls->RemoveGel(entry, true);
    RefreshHandler(*classItem);
    return true;
}
