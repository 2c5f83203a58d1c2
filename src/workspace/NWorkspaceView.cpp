#include "workspace/NWorkspaceView.h"

#include "base/MessageBox.h"
#include "base/NDynamicArray.h"
#include "base/NStr.h"
#include "base/QuestionKey.h"
#include "project/FileContainer.h"
#include "project/ImportFileManager.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "sheets/ImagePool.h"
#include "sheets/ImagePoolItems.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QTreeCtrl.h"
#include "workspace/FileExistenceCache.h"
#include "workspace/NWorkspaceWindow.h"
#include "workspace/WorkspaceItems.h"

#include <algorithm>
#include <utility>

namespace
{
/// The drop's own explanation of a failed paste; "Do not notify anymore" silences it.
const QuestionKey& PasteMessageKey()
{
    static const QuestionKey key;
    return key;
}

/// A drag takes every selected item of the tree, the pressed one included.
void DragSelection(QTreeCtrl* tree, QTreeItem* pressed, QTreeItemArray& list)
{
    (void)list.SetCount(0);
    tree->GetItems(list, 0, QTreeItem::kSelectedOnly | QTreeItem::kRecursive);
    if (pressed != nullptr)
        (void)list.AddUnique(pressed);
}

/// Freezes the native tree and suspends its change tracking while it lives.
class QuietTree
{
public:
    explicit QuietTree(QTreeCtrl& tree) : m_tree(tree), m_tracked(tree.SetTrackChanges(false))
    {
        m_tree.Freeze();
    }
    QuietTree(const QuietTree&) = delete;
    QuietTree& operator=(const QuietTree&) = delete;
    ~QuietTree()
    {
        m_tree.Thaw();
        (void)m_tree.SetTrackChanges(m_tracked);
    }

private:
    QTreeCtrl& m_tree;
    bool m_tracked;
};
} // namespace

NWorkspaceView::NWorkspaceView(NWorkspaceWindow& window, QTreeCtrl& tree,
                               const NBaseString& /*title*/)
    : m_window(window), m_tree(tree)
{
    m_tree.EnableToolTips(false);
    m_tree.SetMultipleSelection(true);
    m_tree.SetTrackSelect(true);
    m_tree.SetDragAndDrop(true, DragSelection, nullptr, nullptr);
    m_tree.SetDragCopy(true);
    // Panes dragged out of the sheets are dropped on the items.
    m_tree.RegisterDropTarget();
    for (int i = 0; i < kImageCount; ++i)
        (void)m_tree.AddImage(kFirstImageResource + i);
}

NWorkspaceView::~NWorkspaceView() = default;

QProjectItem* NWorkspaceView::AddProjectItem(NProject* project, NProject* after)
{
    NWorkspace* workspace = GetWorkspace();
    if (project == nullptr || workspace == nullptr || !project->EnsureRead())
        return nullptr;
    workspace->AddVisibleProject(project, after);
    QProjectItem* afterItem = FindProjectItem(after);
    // Without a predecessor's item the new item goes last.
    if (afterItem == nullptr && !m_projectItems.empty())
        afterItem = m_projectItems.back();
    auto* item = new QProjectItem(&m_tree, project, afterItem);
    m_projectItems.push_back(item);
    return item;
}

bool NWorkspaceView::CloseProjectItem(QProjectItem& item)
{
    NProject* project = item.GetProject();
    bool closed = true;
    if (SheetsManager* sheets = GetSheetsManager())
    {
        NDynamicArray<Sheet*> showing;
        sheets->GetSheetsShowingProject(project, showing);
        // Every sheet is asked, even after a refusal.
        for (Sheet* sheet : showing)
            closed = sheet->Close() && closed;
    }
    if (!closed)
        return false;
    DeleteProjectItem(item);
    if (NWorkspace* workspace = GetWorkspace())
        workspace->RemoveVisibleProject(project);
    return true;
}

NProject* NWorkspaceView::CreateProject(const NBaseString& name, const NBaseString& comment,
                                        const NFilePath& path)
{
    NWorkspace* workspace = GetWorkspace();
    if (workspace == nullptr)
        return nullptr;
    NProject* project = workspace->GetProjects().CreateProject(false, name, comment, path);
    if (project == nullptr)
        return nullptr;
    const std::vector<NProject*>& visible = workspace->GetVisibleProjects();
    (void)AddProjectItem(project, visible.empty() ? nullptr : visible.back());
    return project;
}

void NWorkspaceView::ShowImagePool()
{
    if (m_poolItem == nullptr)
        m_poolItem = new QImagePoolRootItem(&m_tree, nullptr);
    m_tree.DeselectAll();
    m_poolItem->SetSelected(nullptr, true);
    FillImagePool();
    m_window.RefreshProperties();
}

void NWorkspaceView::FillImagePool()
{
    m_poolItem->RebuildChildren();
}

void NWorkspaceView::Rebuild()
{
    const QuietTree quiet(m_tree);
    // One listing per folder answers the file checks of every item made below.
    const FileExistenceScope existence;
    // The items' destructors leave their references alone while the tree is torn down.
    m_tree.DeleteAllItems();
    m_projectItems.clear();
    m_poolItem = nullptr;
    ShowImagePool();
    NWorkspace* workspace = GetWorkspace();
    if (workspace == nullptr)
        return;
    // Parsed ahead on worker threads; a project that fails gets no item below.
    (void)workspace->GetProjects().EnsureReadAll();
    // A copy: adding a project may touch the workspace's list.
    const std::vector<NProject*> projects = workspace->GetVisibleProjects();
    NProject* previous = nullptr;
    for (NProject* project : projects)
    {
        (void)AddProjectItem(project, previous);
        previous = project;
    }
}

void NWorkspaceView::RefreshProjectStates()
{
    const bool tracked = m_tree.SetTrackChanges(false);
    for (auto it = m_projectItems.rbegin(); it != m_projectItems.rend(); ++it)
        (*it)->RefreshImage();
    (void)m_tree.SetTrackChanges(tracked);
}

bool NWorkspaceView::Paste(QTreeItem* target, QTreeItemArray& newItems)
{
    (void)newItems.SetCount(0);
    if (target == nullptr || !target->IsInTree())
        return false;
    QTreeCtrl::Clipboard& clipboard = m_tree.GetClipboard();
    const bool copy = clipboard.GetMode() == QTreeCtrl::Clipboard::kCopy;
    clipboard.Filter(target);
    QTreeItemArray held;
    clipboard.GetItems(held);
    QTreeItemArray accepted;
    int refused = 0;
    for (int i = held.GetCount() - 1; i >= 0; --i)
    {
        QTreeItem* item = held[i];
        // An item never lands on itself or inside its own subtree.
        if (item != target && !item->IsAncestorOf(target) && target->CanAccept(item, copy))
            (void)accepted.Add(item);
        else
            ++refused;
    }
    bool dropped = false;
    NString message;
    if (accepted.GetCount() > 0)
    {
        // Every drop reads "copy" from bit 0: a copied item must not be moved.
        const int flags = copy ? QTreeItem::kDropMayCopy | QTreeItem::kDropCopy : 0;
        dropped = target->DropItems(accepted, newItems, flags, message);
    }
    if (!dropped && !message.IsEmpty())
        ShowMessage(nullptr, NMessageKind::Error, NStr("Paste"), message, NStr(""),
                    PasteMessageKey().GetNumber());
    if (refused > 0)
        ShowMessage(nullptr, NMessageKind::Error, NStr("Paste"), NStr("Paste not possible."),
                    NStr(""), -1);
    // A refused item leaves none in its entry: only the items made are selected.
    if (std::any_of(newItems.begin(), newItems.end(), [](QTreeItem* item) { return item != nullptr; }))
    {
        m_tree.DeselectAll();
        for (QTreeItem* item : newItems)
            if (item != nullptr)
                item->SetSelected(nullptr, true);
    }
    return dropped;
}

QProjectItem* NWorkspaceView::FindProjectItem(const NProject* project) const
{
    if (project == nullptr)
        return nullptr;
    for (QProjectItem* item : m_projectItems)
        if (item->GetProject() == project)
            return item;
    return nullptr;
}

void NWorkspaceView::DeleteProjectItem(QProjectItem& item)
{
    m_projectItems.erase(std::remove(m_projectItems.begin(), m_projectItems.end(), &item),
                         m_projectItems.end());
    (void)item.QTreeItem::Delete(true, false);
}
