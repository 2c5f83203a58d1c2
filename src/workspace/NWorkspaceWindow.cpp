/*
 * Runs the docked window that shows the workspace tree and, in its expanded view, a property table
 * beside it. The constructor makes the controls, installs one Services object through which the
 * sheets and the workspace reach the tree, and fills the tree with Reload. Reload makes the items
 * again, paints the highlights of the current sheet and books two repeating checks, which the
 * destructor removes before the window and view they point to are gone. The expanded items are
 * written to the workspace's XML and found again by name. Clicks arrive in OnTreeAction, which
 * opens an item or refreshes the table.
 */
#include "workspace/NWorkspaceWindow.h"

#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "base/QBusyState.h"
#include "base/QuestionKey.h"
#include "base/XMLNode.h"
#include "platform/SystemServices.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/NodeProperties.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/ImagePoolItems.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "sheets/WorkspaceView.h"
#include "ui/ApplicationQuestion.h"
#include "ui/QApplication.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QDockingManager.h"
#include "ui/QMessage.h"
#include "ui/QResource.h"
#include "ui/QSplitter.h"
#include "ui/QTableControl.h"
#include "ui/QToolBar.h"
#include "ui/QTreeCtrl.h"
#include "ui/QWindowPeer.h"
#include "ui/ToolBarButton.h"
#include "view/GlobalColorTable.h"
#include "workspace/NWorkspaceView.h"
#include "workspace/WorkspaceItems.h"

#include <algorithm>
#include <vector>

namespace
{
// Set by the constructor and cleared by the destructor, so Get returns null once the window is
// gone.
NWorkspaceWindow* s_window = nullptr; // not owned

// The element and attribute names of the saved tree state. Write and Read share them, so a changed
// name also means that states saved under the old one are no longer found.
struct Tags
{
    NTagName view{NStr("Workspace View")};
    NTagName importedFiles{NStr("Imported Files")};
    NTagName projects{NStr("Projects")};
    NTagName display{NStr("Display")};
    NTagName item{NStr("Item")};
    NTagName name{NStr("Name")};
    NTagName state{NStr("State")};
};

const Tags& Tag()
{
    // Made at the first call, not at program start, and then kept for the whole run.
    static const Tags tags;
    return tags;
}

/// The reload question's own key.
const QuestionKey& ReloadQuestionKey()
{
    static const QuestionKey key;
    return key;
}

/// The item that shows a model object, or null.
QTreeItem* ItemOf(ViewManager& view)
{
    // The cast also turns a view without an item, or with an item that is no tree item, into null,
    // so callers need one test.
    return dynamic_cast<QTreeItem*>(view.GetItem());
}

/// An expanded item as "Item" under parent, with its expanded children inside; nothing for an
/// item that is not expanded.
void WriteItemState(XMLNode& parent, QTreeItem& item)
{
    // A collapsed item ends the branch. With A expanded, B below it collapsed and C below B
    // expanded, only A is written.
    if (!item.IsExpanded())
        return;
    XMLNode element = parent.AddElement(Tag().item);
    NString text;
    item.GetText(text);
    (void)element.SetAttribute(Tag().name, text);
    (void)element.SetAttributeInt(Tag().state, 1);
    QTreeItemArray children;
    // Without the recursive flag these are the direct children; the recursion nests the deeper
    // ones in the XML as they are in the tree.
    item.GetChildren(children, 0, 0);
    for (QTreeItem* child : children)
        WriteItemState(element, *child);
}

/// Expands item when the element's "State" has bit 0, then its named children in turn.
void RestoreItemState(const XMLNode& element, QTreeItem& item)
{
    NString state;
    int value = 0;
    // A missing or unreadable state, or one with bit 0 clear, ends the branch: 1 and 3 expand the
    // item, 0 and 2 do not.
    if (!element.GetAttribute(Tag().state, state) || !state.ToInt(0, value) || (value & 1) == 0)
        return;
    item.Expand();
    for (const XMLNode& child : ChildElementsIgnoringCase(element, Tag().item))
    {
        NString name;
        if (!child.GetAttribute(Tag().name, name))
            continue;
        // A child that was renamed or removed since the save is not found, and its saved branch is
        // skipped while its siblings are still restored.
        if (QTreeItem* found = item.FindChild(name, 0, 0))
            RestoreItemState(child, *found);
    }
}

// Resets the item and everything below it, so no bold text or colour of the sheet shown before
// stays behind.
void SetNormal(QTreeItem& item, const QColor& colour)
{
    item.SetBold(false);
    item.SetTextColor(colour.red, colour.green, colour.blue);
    QTreeItemArray children;
    item.GetChildren(children, 0, 0);
    for (QTreeItem* child : children)
        SetNormal(*child, colour);
}

void SetColour(QTreeItem& item, const QColor& colour)
{
    item.SetTextColor(colour.red, colour.green, colour.blue);
}

/// Every node below node that has an item takes its own display colour.
void ColourDescendants(NPopulation& node)
{
    for (NPopulation* child : node.GetChildren())
    {
        if (QTreeItem* item = ItemOf(child->GetView()))
            SetColour(*item, child->GetDisplayColour());
        // Goes on even when the child has no item, as nodes further down may still have one.
        ColourDescendants(*child);
    }
}
} // namespace

/// What the sheets and the workspace ask of the window while it exists.
class NWorkspaceWindow::Services : public WorkspaceView, public WorkspaceTreeState
{
public:
    // Holds a plain reference to the window and reaches the tree through GetView, so it must be
    // withdrawn before the window's view is deleted.
    explicit Services(NWorkspaceWindow& window) : m_window(window) {}

    // WorkspaceView
    void Rebuild() override { m_window.GetView().ShowImagePool(); }
    NPopulation* GetNode(QTreeItem& item) override
    {
        // The "Match" item passes this cast as well and gives the root's node, the same as the
        // root's own item.
        auto* matchSet = dynamic_cast<QMatchSetItem*>(&item);
        return matchSet != nullptr ? matchSet->GetNode() : nullptr;
    }
    bool IsMatchManagerItem(QTreeItem& item) override
    {
        return dynamic_cast<QMatchManagerItem*>(&item) != nullptr;
    }
    QTreeItem* GetCompanionItem(QTreeItem& item) override
    {
        // A root match set is shown twice: its item and its "Match" item below it.
        if (dynamic_cast<QMatchManagerItem*>(&item) != nullptr)
            return item.GetParentItem();
        auto* matchSet = dynamic_cast<QMatchSetItem*>(&item);
        // Null for a nested match set, which has no "Match" item and so is shown once.
        return matchSet != nullptr ? matchSet->GetMatchItem() : nullptr;
    }
    QTreeItem* MakeLeafItem(QTreeItem& parent, NPopulationLeaf& leaf) override
    {
        // The parent may be a root's own item; MakeRunItem moves the run below "Match" itself.
        auto* matchSet = dynamic_cast<QMatchSetItem*>(&parent);
        return matchSet != nullptr ? QMatchSetItem::MakeRunItem(matchSet, &leaf) : nullptr;
    }
    // The container is the parent node's recorded item, which for a root parent is its "Match"
    // item, or the project item when the node is itself a root. If the container has no item, none
    // is made for the node either.
    QTreeItem* MakeNodeItem(NPopulation& node) override
    {
        QTreeItem* container = nullptr;
        if (NPopulation* parent = node.GetParent())
            container = dynamic_cast<QMatchSetItem*>(parent->GetView().GetItem());
        else
            container = m_window.GetView().FindProjectItem(node.GetProject());
        return container != nullptr
                   ? QMatchSetItem::MakeMatchSetItem(container, &node, Tree<NPopulation>::kLast)
                   : nullptr;
    }
    void UpdateHighlights() override { m_window.UpdateHighlights(); }

    // WorkspaceTreeState
    void Write(NOutputXML& writer, const NWorkspace& workspace) override
    {
        NWorkspaceView& view = m_window.GetView();
        XMLNode root = writer.GetNode().AddElement(Tag().view);
        if (QTreeItem* pool = view.GetImagePoolItem())
        {
            XMLNode files = root.AddElement(Tag().importedFiles);
            WriteItemState(files, *pool);
        }
        XMLNode projects = root.AddElement(Tag().projects);
        for (NProject* project : workspace.GetVisibleProjects())
        {
            // A visible project without an item, such as one that could not be read, gets no
            // element at all.
            if (QTreeItem* item = ItemOf(project->GetView()))
            {
                // Added before the state is known, so a collapsed project leaves an empty element,
                // which Read passes over.
                XMLNode display = projects.AddElement(Tag().display);
                WriteItemState(display, *item);
            }
        }
    }
    void Read(NInputXML& reader, NWorkspace& /*workspace*/) override
    {
        XMLNode root;
        // A file without this element leaves the tree as it is.
        if (!GoToNodeIgnoringCase(reader.GetNode(), Tag().view, &root, false))
            return;
        NWorkspaceView& view = m_window.GetView();
        XMLNode files;
        if (view.GetImagePoolItem() != nullptr &&
            GoToNodeIgnoringCase(root, Tag().importedFiles, &files, false))
        {
            const std::vector<XMLNode> items = ChildElementsIgnoringCase(files, Tag().item);
            // Write stores at most one pool item, so any other number is not taken for a saved
            // state.
            if (items.size() == 1)
                RestoreItemState(items.front(), *view.GetImagePoolItem());
        }
        XMLNode projects;
        if (!GoToNodeIgnoringCase(root, Tag().projects, &projects, true))
            return;
        for (const XMLNode& display : ChildElementsIgnoringCase(projects, Tag().display))
        {
            for (const XMLNode& element : ChildElementsIgnoringCase(display, Tag().item))
            {
                NString name;
                if (!element.GetAttribute(Tag().name, name))
                    continue;
                // Saved states carry no project identity, just the text shown. The first project
                // item whose text matches takes the state, and the order of the saved elements
                // does not matter.
                for (QProjectItem* item : view.GetProjectItems())
                {
                    NString text;
                    item->GetText(text);
                    if (text.Matches(name, false))
                    {
                        RestoreItemState(element, *item);
                        break;
                    }
                }
            }
        }
    }
    // Drops the item alone. The workspace's list and the open sheets are not touched here, unlike
    // in CloseProjectItem.
    void RemoveProjectItem(NProject& project) override
    {
        NWorkspaceView& view = m_window.GetView();
        if (QProjectItem* item = view.FindProjectItem(&project))
            view.DeleteProjectItem(*item);
    }
    void AddProjectItem(NProject& project) override
    {
        NWorkspaceView& view = m_window.GetView();
        // A project has one item in the tree, so a second request for it does nothing.
        if (view.FindProjectItem(&project) != nullptr)
            return;
        NWorkspace* workspace = GetWorkspace();
        NProject* after = nullptr;
        if (workspace != nullptr)
        {
            const std::vector<NProject*>& visible = workspace->GetVisibleProjects();
            auto it = std::find(visible.begin(), visible.end(), &project);
            // The predecessor is the project one place earlier in the list: for index 2 it is
            // index 1. The first project, or one not listed, has none, and the test also keeps it
            // - 1 from stepping before the start.
            if (it != visible.begin() && it != visible.end())
                after = *(it - 1);
        }
        (void)view.AddProjectItem(&project, after);
    }
    bool IsItemSelected(const NProject& project) override
    {
        // The const is cast away just to reach the view; the project is not changed. A project
        // without an item counts as not selected.
        QTreeItem* item = ItemOf(const_cast<NProject&>(project).GetView());
        return item != nullptr && item->IsSelected();
    }
    bool IsItemSelected(const NPopulation& matchSet) override
    {
        QTreeItem* item = ItemOf(const_cast<NPopulation&>(matchSet).GetView());
        return item != nullptr && item->IsSelected();
    }

private:
    NWorkspaceWindow& m_window;
};

const NRuntimeInfo NWorkspaceWindow::s_runtimeInfo("NWorkspaceWindow");

int NWorkspaceWindow::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NWorkspaceWindow::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NWorkspaceWindow::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// Builds the window in an order that matters: the tree and table come first, then the view and
// Services, which Reload relies on, and the plain layout last, once the window is docked and
// shown. Without a tree there is no view, so the other methods test m_view or m_tree before using
// them.
NWorkspaceWindow::NWorkspaceWindow()
    : QWindow(QWindowResource(kResourceId), QApplication::Get(), nullptr, true)
{
    SetTitle(NStr("Workspace"));
    SetMessageText(NStr(""));
    s_window = this;
    m_tree = GetTreeCtrl(kTreeId);
    m_table = new QTableControl(this, kTableId, true);
    SetNodePropertyColumns(*m_table);
    if (auto* bar = dynamic_cast<QToolBar*>(GetToolBar()))
        bar->AddButton(ToolBarButton(kExpandedViewCommand, NStr("Expanded View"),
                                     kExpandedViewIcon),
                       false);
    // Starts at a fifth of the work area's width and half its height: 1920 by 1080 gives 384 by
    // 540.
    const QPoint area = GetWorkAreaSize();
    SetSize(QPoint(area.x / 5, area.y / 2));
    // Without a native window there is no tree to fill.
    if (m_tree != nullptr)
    {
        m_tree->SetAnchors({true, true, true, true});
        m_tree->SetActionCallback(OnTreeAction);
        m_view = std::make_unique<NWorkspaceView>(*this, *m_tree, NStr("Projects"));
        // One object serves both interfaces. The window owns it, while the two receivers get plain
        // pointers that the destructor has to take back.
        m_services = std::make_unique<Services>(*this);
        (void)WorkspaceView::Install(m_services.get());
        if (NWorkspace* workspace = GetWorkspace())
            workspace->SetTreeState(m_services.get());
        Reload();
    }
    QDockingManager& docking = QDockingManager::GetDockingManager();
    docking.DockWindow(*this, false, false);
    docking.SetPaneOptions(*this, 1);
    Show();
    SetExpandedView(false);
    if (m_table->GetPeer() != nullptr)
        m_table->GetPeer()->SetFocus();
}

NWorkspaceWindow::~NWorkspaceWindow()
{
    QDockingManager::GetDockingManager().UndockWindow(*this);
    // The booked callbacks carry raw pointers to the window and to the view, so both sets must go
    // before either object does.
    QDelayedCallbackManager::Get().RemoveAll(this);
    QDelayedCallbackManager::Get().RemoveAll(m_view.get());
    // The splitter was made around the tree and the table, so it goes while both still exist.
    m_splitter.reset();
    if (m_services != nullptr)
    {
        NWorkspace* workspace = GetWorkspace();
        // Withdrawn only if still the registered one, so that a tree state set by someone else
        // since then stays in place.
        if (workspace != nullptr && workspace->GetTreeState() == m_services.get())
            workspace->SetTreeState(nullptr);
        if (WorkspaceView::Get() == m_services.get())
            (void)WorkspaceView::Install(nullptr);
    }
    if (s_window == this)
        s_window = nullptr;
    // The items go with the tree; the view holds none of them afterwards.
    if (m_tree != nullptr)
        m_tree->DeleteAllItems();
    m_view.reset();
    m_services.reset();
}

NWorkspaceWindow* NWorkspaceWindow::Get()
{
    return s_window;
}

// Flips just the docking state. The layout follows in OnPaneStateChanged, which reads that state
// and compares it with the window's own. Other commands go to the base class.
bool NWorkspaceWindow::DoCommand(QMessage& message)
{
    if (message.number != kExpandedViewCommand)
        return QWindow::DoCommand(message);
    QDockingManager& docking = QDockingManager::GetDockingManager();
    docking.SetPaneExpanded(*this, !docking.IsPaneExpanded(*this));
    return true;
}

void NWorkspaceWindow::SetSize(const QPoint& size)
{
    QWindow::SetSize(size);
    if (m_splitter != nullptr)
        m_splitter->FitToOwner(GetSize());
}

int NWorkspaceWindow::GetDockingKind() const
{
    return 0;
}

// Closing merely hides the window: the tree, its services and the repeating checks stay alive, and
// Get still returns it.
void NWorkspaceWindow::CloseWindow()
{
    Hide();
}

void NWorkspaceWindow::OnPaneStateChanged()
{
    const bool expanded = QDockingManager::GetDockingManager().IsPaneExpanded(*this);
    // Pane changes that leave the expanded state as it was cause no new layout.
    if (expanded != IsExpandedView())
        SetExpandedView(expanded);
}

bool NWorkspaceWindow::IsExpandedView() const
{
    return m_expanded;
}

// Switches between the tree alone and the tree with the table beside it. Either way the control
// that sizes the tree changes: the splitter in the expanded view, the anchors in the plain one,
// and never both at once.
void NWorkspaceWindow::SetExpandedView(bool expanded)
{
    if (m_tree == nullptr)
        return;
    if (expanded)
    {
        m_table->SetState(0);
        // The anchors are released before the splitter takes over, or both would size the tree
        // when the window changes.
        m_tree->SetAnchors({});
        // A repeated call keeps the splitter that is there and just lays it out again.
        if (m_splitter == nullptr)
        {
            const int top = GetToolBar() != nullptr ? GetToolBar()->GetHeight() : 0;
            m_splitter = QSplitter::CreateSideBySide(*this, *m_tree, *m_table, top,
                                                     QPoint(kTreeWidth, 100),
                                                     QPoint(kTableWidth, 100));
        }
        m_tree->SetSize(QPoint(kTreeWidth, m_tree->GetSize().y));
        // Must be set before RefreshProperties below, which returns at once while the view is not
        // expanded.
        m_expanded = true;
        // Laid out again at the same size: the splitter fills the window.
        SetSize(GetSize());
        RefreshProperties();
        return;
    }
    // Removed before the tree gets its anchors and plain place back, so SetSize no longer fits a
    // splitter over it.
    m_splitter.reset();
    m_expanded = false;
    m_table->SetState(1);
    m_tree->SetAnchors({true, true, true, true});
    PlaceTreePlain();
}

// Fills the client area below the tool bar. A client area of 300 by 400 with a bar 28 high gives
// the rectangle 0, 28, 299, 399. Without a native window the window's own size stands in for the
// client size.
void NWorkspaceWindow::PlaceTreePlain()
{
    const int top = GetToolBar() != nullptr ? GetToolBar()->GetHeight() : 0;
    const QPoint client = GetPeer() != nullptr ? GetPeer()->GetClientSize() : GetSize();
    m_tree->SetRect(QRect(0, top, client.x - 1, client.y - 1));
}

void NWorkspaceWindow::Reload()
{
    if (m_view == nullptr)
        return;
    // Both marks are cleared because the tree is about to be made again from the workspace.
    // Rebuild keeps change tracking off, so making the items does not set the tree's mark.
    m_modified = false;
    m_tree->SetModified(false);
    m_view->Rebuild();
    // Must follow Rebuild: the new items carry no highlights, and the old ones no longer exist.
    UpdateHighlights();
    m_view->RefreshProjectStates();
    RefreshProperties();
    QDelayedCallbackManager& callbacks = QDelayedCallbackManager::Get();
    callbacks.Schedule(kCheckPeriod, CheckProjectsLater, this);
    // The view is passed here, not the window, because RefreshStatesLater casts its argument to
    // NWorkspaceView. The destructor needs a separate RemoveAll for the same reason.
    callbacks.Schedule(kCheckPeriod, RefreshStatesLater, m_view.get());
}

void NWorkspaceWindow::CheckProjectsLater(void* window)
{
    auto* self = static_cast<NWorkspaceWindow*>(window);
    self->CheckProjectsChangedOutside();
    // Booked again after the check has returned, so the time a reload question stays open is not
    // counted in the period.
    QDelayedCallbackManager::Get().Schedule(kCheckPeriod, CheckProjectsLater, self);
}

void NWorkspaceWindow::RefreshStatesLater(void* view)
{
    // The cast from void* is valid only for the pointer type that was booked, so it must match
    // what Reload passes.
    auto* self = static_cast<NWorkspaceView*>(view);
    self->RefreshProjectStates();
    QDelayedCallbackManager::Get().Schedule(kCheckPeriod, RefreshStatesLater, self);
}

// Clears the whole tree and then marks what the current sheet shows: the project, the root set,
// and either the path down to the node with its colours or the classes. A sheet that shows no
// match set marks the image pool instead, and without a sheet nothing is marked.
void NWorkspaceWindow::UpdateHighlights()
{
    if (m_view == nullptr)
        return;
    const QColor normal = GlobalColorTable::Get(1);
    QTreeItemArray top;
    (void)m_tree->GetTopItems(top);
    for (QTreeItem* item : top)
        SetNormal(*item, normal);
    QTreeItem* pool = m_view->GetImagePoolItem();
    if (pool != nullptr)
        pool->SetBold(false);
    Sheet* sheet = GetCurrentSheet();
    if (sheet == nullptr)
        return;
    NPopulation* node = sheet->ShowsMatchSet() ? sheet->GetPopulation() : nullptr;
    if (node == nullptr)
    {
        if (pool != nullptr)
            pool->SetBold(true);
        return;
    }
    if (NProject* project = node->GetProject())
        if (QTreeItem* item = ItemOf(project->GetView()))
            item->SetBold(true);
    NPopulation* root = node->GetRoot();
    QTreeItem* rootItem = ItemOf(root->GetView());
    // The root's view records its "Match" item, so the parent is the root's own item. It is marked
    // here because the climb below stops at "Match".
    if (rootItem != nullptr && rootItem->GetParentItem() != nullptr)
        rootItem->GetParentItem()->SetBold(true);
    if (!sheet->ShowsClasses())
    {
        if (QTreeItem* item = ItemOf(node->GetView()))
        {
            item->SetBold(true);
            SetColour(*item, node->GetDisplayColour());
            // For a nested node the items between it and "Match" become bold, "Match" included.
            // When the node is the root, its item is "Match" itself and there is nothing to climb.
            if (item != rootItem)
                for (QTreeItem* up = item->GetParentItem(); up != nullptr;
                     up = up->GetParentItem())
                {
                    up->SetBold(true);
                    if (up == rootItem)
                        break;
                }
        }
        // A set made of leaves colours its direct children; for any other set the whole subtree
        // below the node is coloured.
        if (node->ChildrenAreLeaves())
        {
            for (NPopulation* leaf : node->GetChildren())
                if (QTreeItem* item = ItemOf(leaf->GetView()))
                    SetColour(*item, leaf->GetDisplayColour());
        }
        else
            ColourDescendants(*node);
        return;
    }
    HighlightClasses(*sheet);
}

// Marks the classes of an analysis sheet and the root of their class tree. Sheets of another kind
// are left alone.
void NWorkspaceWindow::HighlightClasses(Sheet& sheet)
{
    auto* analysis = dynamic_cast<AnalysisSetSheet*>(&sheet);
    // The empty list has to be ruled out here, because classes[0] is read below.
    if (analysis == nullptr || analysis->GetClasses().GetCount() == 0)
        return;
    const NDynamicArray<NClass*>& classes = analysis->GetClasses();
    NClass* top = classes[0]->GetRoot();
    if (QTreeItem* item = ItemOf(top->GetView()))
        item->SetBold(true);
    for (NClass* cls : classes)
    {
        if (QTreeItem* item = ItemOf(cls->GetView()))
        {
            item->SetBold(true);
            // The colour is asked for with the sheet as argument, so the tree shows the class as
            // this sheet does.
            SetColour(*item, cls->GetColour(analysis));
        }
    }
}

// Does nothing in the plain view, where the table is not laid out; SetExpandedView calls it again
// when the table appears.
void NWorkspaceWindow::RefreshProperties()
{
    if (!IsExpandedView() || m_view == nullptr)
        return;
    QTreeItemArray items;
    CollectSelectedContainers(items);
    std::vector<std::unique_ptr<NodeProperties>> records;
    CollectNodeProperties(items, records);
    FillNodePropertyRows(*m_table, records);
    // The columns are fitted to their content once, after the first fill. Later fills leave the
    // widths alone, so those the user has set survive a new selection.
    if (!m_tableFitted)
    {
        m_table->BestFitAllColumns();
        m_tableFitted = true;
    }
}

// Lists each selected item followed by everything below it, without repeats. With A selected, B
// and C below it and C selected too, the list is A, B, C.
void NWorkspaceWindow::CollectSelectedContainers(QTreeItemArray& list) const
{
    if (m_tree == nullptr)
        return;
    QTreeItemArray selected;
    m_tree->GetItems(selected, 0, QTreeItem::kSelectedOnly | QTreeItem::kRecursive);
    for (QTreeItem* item : selected)
    {
        (void)list.AddUnique(item);
        QTreeItemArray below;
        item->GetChildren(below, 0, QTreeItem::kRecursive);
        for (QTreeItem* child : below)
            (void)list.AddUnique(child);
    }
}

bool NWorkspaceWindow::SaveWorkspace()
{
    NWorkspace* workspace = GetWorkspace();
    if (workspace == nullptr)
        return false;
    // Lives until the method returns, so it also covers the writing in the call below.
    const QBusyState busy;
    NWorkspaceWriter writer(*workspace);
    // The desktop goes into the writer before the other overload writes the workspace.
    writer.WriteDesktop(workspace->GetDesktop());
    return SaveWorkspace(writer);
}

bool NWorkspaceWindow::SaveWorkspace(NWorkspaceWriter& writer)
{
    // A failed write returns before the marks are cleared, so the workspace still counts as
    // modified and can be saved again.
    if (!writer.WriteWorkspace())
        return false;
    m_modified = false;
    if (m_tree != nullptr)
        m_tree->SetModified(false);
    return true;
}

bool NWorkspaceWindow::IsModified() const
{
    const NWorkspace* workspace = GetWorkspace();
    // True for a change noted by the window or by the workspace itself; without a workspace the
    // window's mark decides alone.
    return m_modified || (workspace != nullptr && workspace->IsModified());
}

// Ends quietly when CheckModifiedOutside returns true; otherwise the list it has filled is shown
// in the question. On a yes, the sheets of the changed projects are closed, those projects are
// read again and the tree is rebuilt.
void NWorkspaceWindow::CheckProjectsChangedOutside()
{
    NWorkspace* workspace = GetWorkspace();
    NString list;
    if (workspace == nullptr || workspace->CheckModifiedOutside(list))
        return;
    if (!AskApplicationQuestionRemembered(ReloadQuestionKey(), NStr("Projects"),
                                          NStr("Do you want to reload the following Projects?"),
                                          list, NStr("Yes"), NStr("No")))
        return;
    // Only the changed projects are read again: the others keep what the user did since.
    const std::vector<NProject*> changed = workspace->ProjectsChangedOutside();
    // The sheets show data of the projects about to be read again, so they are closed first.
    if (SheetsManager* sheets = GetSheetsManager())
        for (NProject* project : changed)
        {
            NDynamicArray<Sheet*> showing;
            sheets->GetSheetsShowingProject(project, showing);
            for (Sheet* sheet : showing)
                (void)sheet->Close();
        }
    (void)workspace->Reload(changed);
    // Even after a partial reload the tree shows the projects as they are now.
    Reload();
}

// Static, as the tree takes a plain function; the window is found again from the supervisor passed
// along. Calls from another kind of window or control are ignored.
void NWorkspaceWindow::OnTreeAction(QControlsSupervisor* supervisor, QControl* control)
{
    auto* window = dynamic_cast<NWorkspaceWindow*>(supervisor);
    QTreeCtrl* tree = control != nullptr ? control->AsTreeCtrl() : nullptr;
    if (window == nullptr || tree == nullptr)
        return;
    QTreeItem* item = tree->GetClickedItem();
    const bool doubleClick = tree->WasDoubleClick();
    const bool expander = tree->WasExpandClick();
    // Item and click kinds are read before this call, which clears them so that the next action
    // does not see an old click.
    tree->ClearClickState();
    // Clicks on an expander or on empty space do nothing here.
    if (item == nullptr || expander)
        return;
    // A double click opens the item. A single one may have changed the selection, which is what
    // the property table shows.
    if (doubleClick)
        (void)item->Open(false);
    else
        window->RefreshProperties();
}
