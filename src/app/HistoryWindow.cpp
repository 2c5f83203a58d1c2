/*
 * Lists the commands run on the current sheet and a set of panes in a dockable tree. The
 * constructor prepares the controls and starts watching the panes; Reload then builds an
 * ActionHistory from the panes still open, and Fill turns that history into tree items through the
 * filter. Refresh goes through Reload, whereas a filter change only goes through Fill, so it
 * re-lists the held history without reading the panes again. Saving, copying, printing and script
 * creation work on the actions behind the tree items.
 */
#include "app/HistoryWindow.h"

#include "app/ActionClipboard.h"
#include "app/ActionLists.h"
#include "app/ActionTreeItems.h"
#include "app/ScriptWindow.h"
#include "base/MessageBox.h"
#include "base/NBigString.h"
#include "base/NFilePath.h"
#include "base/NOutputXML.h"
#include "base/Vocabulary.h"
#include "command/ActionHistory.h"
#include "display/GelPane.h"
#include "sheets/SheetsManager.h"
#include "ui/PrintWithXSL.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QDockingManager.h"
#include "ui/QMessage.h"
#include "ui/QPopUpList.h"
#include "ui/QToolBar.h"
#include "ui/QTreeCtrl.h"
#include "ui/ToolBarButton.h"

const NRuntimeInfo HistoryWindow::s_runtimeInfo("HistoryWindow");

int HistoryWindow::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* HistoryWindow::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& HistoryWindow::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// The steps depend on each other: the watchers must be in place before Reload, because Reload
// takes its panes from m_watchers and not from the argument. The panes must not be null, since
// each one is dereferenced to reach its watcher list.
HistoryWindow::HistoryWindow(const std::vector<GelPane*>& panes)
    : NActionReport(kResourceId, NStr("History"), NString::Empty(), false)
{
    if (auto* bar = dynamic_cast<QToolBar*>(GetToolBar()))
    {
        bar->AddStandardButtons(false, true, false, false);
        bar->AddButton(ToolBarButton(kRefreshCommand, NStr("Refresh"), kRefreshImage), false);
        // Nothing else asks for a script from the selected actions.
        bar->AddButton(ToolBarButton(kCreateScriptCommand, NStr("Create Script"), kRunScriptImage),
                       false);
    }
    if (QControl* message = FindControl(kMessageId))
    {
        message->SetState(1);
        // The tree is pulled up to sit directly under the toolbar, and grows by the distance moved
        // so that its bottom edge stays put. With a tree at y 40, height 200 and a toolbar 25
        // high, it moves to y 25 and becomes 200 + 40 - 25 = 215 high; the bottom remains at 240.
        if (QTreeCtrl* tree = GetTree())
        {
            const QPoint size = tree->GetSize();
            const QPoint position = tree->GetPosition();
            const int top = GetToolBar() != nullptr ? GetToolBar()->GetHeight() : 0;
            tree->MoveTo(QPoint(position.x, top));
            tree->SetSize(QPoint(size.x, size.y + position.y - top));
        }
    }
    if (QTreeCtrl* tree = GetTree())
        tree->SetDragAndDrop(false, nullptr, nullptr, nullptr);
    SetUpFilterControls(*this, HistoryFilter(), OnFilterChanged);
    for (GelPane* pane : panes)
    {
        // The raw pane pointer does not show whether the pane still exists; the node does, through
        // its target. Check the node before using the pointer.
        Watcher watcher{pane, std::make_unique<Listener::Node>()};
        watcher.node->Observe(&pane->GetWatchers());
        m_watchers.push_back(std::move(watcher));
    }
    Reload();
    SetMinSize(QPoint(250, 100));
    RestorePlacement(QPoint(450, 250));
}

HistoryWindow::~HistoryWindow()
{
    // Undocking happens in the destructor body, while virtual calls on this window still reach
    // HistoryWindow's overrides, such as the docking kind; once the base destructor runs they no
    // longer do.
    QDockingManager::GetDockingManager().UndockWindow(*this);
    m_watchers.clear();
    m_history.reset();
}

int HistoryWindow::GetDockingKind() const
{
    return 1;
}

NString HistoryWindow::GetKindName() const
{
    return NString(NStr("History"));
}

bool HistoryWindow::DoCommand(QMessage& message)
{
    switch (message.number)
    {
    case kCreateScriptCommand:
        CreateScript();
        return true;
    case kSaveCommand:
    {
        NFilePath path;
        (void)SaveActions(path, true);
        return true;
    }
    case kCopyCommand:
    {
        // With no tree or nothing collected, the clipboard still receives the list, now empty, in
        // place of what was set before.
        std::vector<const NAction*> actions;
        if (QTreeCtrl* tree = GetTree())
            CollectSelectedActions(*tree, actions);
        ActionClipboard::SetActions(actions);
        return true;
    }
    case kRefreshCommand:
        Reload();
        return true;
    default:
        return NActionReport::DoCommand(message);
    }
}

// Without a current sheet the method leaves before touching anything, so the previous history,
// list, title and snapshot time remain. Otherwise the old history is dropped first and a new one
// is built from the surviving panes.
void HistoryWindow::Reload()
{
    Sheet* sheet = GetCurrentSheet();
    if (sheet == nullptr)
        return;
    m_history.reset();
    NDynamicArray<GelPane*> panes;
    bool lost = false;
    for (const Watcher& watcher : m_watchers)
    {
        // A pane that has gone is skipped without dereferencing its pointer. Its watcher stays in
        // m_watchers, so the message below comes back at each later Refresh.
        if (watcher.node->GetTarget() != nullptr)
            (void)panes.Add(watcher.pane);
        else
            lost = true;
    }
    m_history = std::make_unique<ActionHistory>(true, sheet, panes, true, true);
    Fill();
    if (lost)
    {
        NString text;
        text.AssignConcat(NStr("Some "), GetRunsTerm(), NStr(" history could not be reloaded"));
        NString detail;
        detail.AssignConcat(GetRunsTerm(), NStr(" are not open."));
        ShowMessage(this, NMessageKind::Information, NStr("History"), text, detail, -1);
    }
    // The time has to be set before it is read back for the title, or the title would show the
    // previous snapshot.
    SetSnapshotTime();
    NString time;
    GetSnapshotTime().GetTimeText(time, true);
    NString title;
    title.AssignConcat(NStr("History ("), time, NStr(")"));
    SetTitle(title);
}

void HistoryWindow::Fill()
{
    // There is no history yet when the window was opened without a current sheet; a filter change
    // can still arrive here then.
    if (m_history == nullptr)
        return;
    std::vector<const NAction*> listed;
    const ActionHistory& history = *m_history;
    ListHistoryActions(
        history.GetGroupCount(),
        [&history](int index) -> const NDynamicArray<NAction*>& { return history.GetGroup(index); },
        HistoryFilter(), listed);
    ResetTree();
    ScriptItem* root = GetRoot();
    if (root == nullptr)
        return;
    for (const NAction* action : listed)
        (void)AddActionItem(root, *action, nullptr);
    root->Expand();
    root->EnsureVisible();
}

// A static callback, so the window is recovered from the supervisor by a checked cast. The filter
// is shared by the History windows, but only the window owning the changed control is re-listed;
// others pick up the new filter at their next Fill.
void HistoryWindow::OnFilterChanged(QControlsSupervisor* supervisor, QControl* control)
{
    auto* list = dynamic_cast<QPopUpList*>(control);
    auto* window = dynamic_cast<HistoryWindow*>(supervisor);
    if (list == nullptr || window == nullptr)
        return;
    HistoryFilter() = list->GetSelection();
    window->Fill();
}

bool HistoryWindow::WriteItems(const NBaseString& rootName, const QTreeItemArray& items,
                               NBigString& text)
{
    std::vector<const NAction*> actions;
    ActionsOfItems(items, false, actions);
    return WriteActionList(rootName, actions, text);
}

// Turns the chosen items into actions, those into an XML document, and prints it with a style
// sheet from the script template folder. The user is told only when printing fails.
void HistoryWindow::Print()
{
    QTreeItemArray items;
    (void)AskSelectedOrAll(NStr("Print only selected action?"), items);
    std::vector<const NAction*> actions;
    ActionsOfItems(items, false, actions);
    const std::unique_ptr<NOutputXML> document = WriteActionsPrintDocument(GetKindName(), actions);
    NFilePath folder;
    GetScriptTemplateFolder(folder);
    if (!PrintXMLWithXSL(folder, *document))
        ShowMessage(this, NMessageKind::Error, NStr("Print"),
                    NStr("An error has occured during printing operation."), NString::Empty(), -1);
}

void HistoryWindow::CreateScript()
{
    std::vector<const NAction*> actions;
    if (QTreeCtrl* tree = GetTree())
        CollectSelectedActions(*tree, actions);
    // The check comes before OpenScriptWindow so that an empty selection gives a message and no
    // blank script window.
    if (actions.empty())
    {
        ShowMessage(this, NMessageKind::Information, NStr("Script"),
                    NStr("Not possible to create script"), NStr("Please select scriptable actions."),
                    -1);
        return;
    }
    ScriptWindow* window = OpenScriptWindow();
    NBigString text(1024);
    if (WriteActionList(NStr("Script"), actions, text))
        window->LoadText(text);
}

// The window is docked before it is shown. The History command discards the returned pointer, so
// nothing there deletes the window.
HistoryWindow* OpenHistoryWindow(const std::vector<GelPane*>& panes)
{
    auto* window = new HistoryWindow(panes);
    QDockingManager::GetDockingManager().DockWindow(*window, false, false);
    window->Show();
    return window;
}
