/*
 * Shows a script, an XML list of actions, as a tree whose items can be run, cut, copied, pasted,
 * saved and printed. The XML document is the model: loading parses into a new document, replaces
 * the old one and rebuilds the items from it, and pasting changes document and tree side by side.
 * Running, copying and printing go the other way and collect the XML elements behind the chosen
 * items. The tree's modified flag, cleared after a rebuild, decides whether CanClose asks to save,
 * and m_path remembers the file shown.
 */
#include "app/ScriptWindow.h"

#include "app/ActionClipboard.h"
#include "app/ActionLists.h"
#include "app/ActionTreeItems.h"
#include "base/MessageBox.h"
#include "base/NBigString.h"
#include "base/NOutputXML.h"
#include "base/NPopUpDialogManager.h"
#include "base/NTagName.h"
#include "base/QuestionKey.h"
#include "base/XMLTree.h"
#include "command/NCommandManager.h"
#include "display/DocumentKinds.h"
#include "ui/PrintWithXSL.h"
#include "ui/QLoadFileDialog.h"
#include "ui/QMessage.h"
#include "ui/QToolBar.h"
#include "ui/QTreeCtrl.h"
#include "ui/ToolBarButton.h"

const NRuntimeInfo ScriptWindow::s_runtimeInfo("ScriptWindow");

int ScriptWindow::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* ScriptWindow::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& ScriptWindow::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

namespace
{
// The root element name that both loaders pass to the XML reader; the static is built once, at the
// first call.
const NTagName& ScriptTag()
{
    static const NTagName tag(NStr("Script"));
    return tag;
}

/// The dragged items: the selected children of the root, any type.
void CollectDragged(QTreeCtrl* tree, QTreeItem*, QTreeItemArray& list)
{
    // The list is emptied first, so that without a tree or root the drag carries nothing left over
    // from an earlier one.
    list.RemoveLast(list.GetCount());
    QTreeItem* root = tree != nullptr ? tree->GetFirstItem() : nullptr;
    if (root != nullptr)
        root->GetChildren(list, 0, QTreeItem::kSelectedOnly);
}
} // namespace

ScriptWindow::ScriptWindow()
    : NActionReport(kResourceId, NStr("Script"), NString::Empty(), true),
      m_document(std::make_unique<XMLTree>())
{
    if (QTreeCtrl* tree = GetTree())
    {
        tree->SetDragAndDrop(true, CollectDragged, nullptr, nullptr);
        tree->SetTrackSelect(true);
        (void)tree->SetTrackChanges(false);
    }
    if (auto* bar = dynamic_cast<QToolBar*>(GetToolBar()))
    {
        bar->AddStandardButtons(true, true, true, false);
        bar->AddButton(ToolBarButton(kRunCommand, NStr("Run Script"), kRunImage), false);
    }
    ResetTree();
    // An empty script is written and read back, so that the window starts with a document that has
    // a root element. Paste needs one to append to before any file has been opened.
    NBigString text(1024);
    if (WriteItems(GetKindName(), QTreeItemArray(), text))
        (void)LoadText(text);
    ShowFileName();
    RestorePlacement(QPoint(450, 250));
}

ScriptWindow::~ScriptWindow() = default;

NString ScriptWindow::GetKindName() const
{
    return NString(NStr("Script"));
}

// Parses into a separate document first, so a text that cannot be read leaves the present script
// and its items as they are. m_path is not touched, unlike in Load.
bool ScriptWindow::LoadText(const NBaseString& text)
{
    auto document = std::make_unique<XMLTree>();
    if (!document->ReadText(text, ScriptTag(), true, NStr("Script")))
        return false;
    document->GetRoot().RemoveIndentation();
    m_document = std::move(document);
    BuildItems();
    return true;
}

// On failure returns before the document, the items or m_path change, so the window goes on
// showing the script it had.
bool ScriptWindow::Load(const NFilePath& path)
{
    auto document = std::make_unique<XMLTree>();
    if (!document->ReadFile(path, ScriptTag(), true, false))
        return false;
    document->GetRoot().RemoveIndentation();
    // The new document must be in place before BuildItems, which reads its children from
    // m_document.
    m_document = std::move(document);
    BuildItems();
    m_path = path;
    ShowFileName();
    return true;
}

// Rebuilds the items from m_document. Change tracking is off meanwhile and the modified flag is
// cleared at the end, so that filling the tree does not count as an edit and CanClose asks only
// after later changes.
void ScriptWindow::BuildItems()
{
    QTreeCtrl* tree = GetTree();
    (void)tree->SetTrackChanges(false);
    ResetTree();
    ScriptItem* root = GetRoot();
    NDynamicArray<XMLNode*> children;
    m_document->GetRoot().GetChildren(children);
    NString name;
    for (XMLNode* child : children)
    {
        (void)child->GetName(name);
        // The Fileinfo element describes the file and is no action, so it gets no item.
        if (root != nullptr && !name.Matches(NStr("Fileinfo")))
            (void)AddScriptActionItem(root, *child, nullptr);
        // GetChildren hands out nodes that the caller has to delete, also when there is no root to
        // add items to. An item must therefore not keep the address of child.
        delete child;
    }
    if (root != nullptr)
        root->Expand();
    (void)tree->SetTrackChanges(true);
    tree->SetModified(false);
}

// With a file whose name is given as demo the text is: Actions list from file "demo". Without a
// path it is: Actions list.
void ScriptWindow::ShowFileName()
{
    NString text(NStr("Actions list"));
    if (!m_path.IsEmpty())
    {
        NString name;
        m_path.GetNameOf(name);
        text.Append(NStr(" from file \""), name, NStr("\""));
    }
    text.Append(NStr("."));
    SetMessageText(text);
}

bool ScriptWindow::WriteNodes(const NBaseString& rootName, const std::vector<XMLNode>& elements,
                              NBigString& text)
{
    // Drops what the caller's buffer held before. The file information is written first and the
    // elements follow as copies in the order given, so the window's own document is not changed.
    text.Clear();
    NOutputXML writer{NTagName(rootName)};
    WriteFileInfoElement(writer, int(DocumentKind::Script));
    for (const XMLNode& element : elements)
        (void)writer.GetNode().AppendCopy(element);
    return writer.WriteToString(text);
}

void ScriptWindow::ElementsOfItems(const QTreeItemArray& items, std::vector<XMLNode>& out)
{
    out.clear();
    for (QTreeItem* item : items)
        if (auto* action = dynamic_cast<ActionScriptItem*>(item))
            out.push_back(action->GetElement());
}

bool ScriptWindow::WriteItems(const NBaseString& rootName, const QTreeItemArray& items,
                              NBigString& text)
{
    std::vector<XMLNode> elements;
    ElementsOfItems(items, elements);
    return WriteNodes(rootName, elements, text);
}

bool ScriptWindow::DoCommand(QMessage& message)
{
    switch (message.number)
    {
    case kRunCommand:
        Run();
        return true;
    case kOpenCommand:
        Open();
        return true;
    // m_path is passed by reference, so a path chosen while saving can come back through it.
    case kSaveCommand:
        (void)SaveActions(m_path, true);
        return true;
    case kCutCommand:
        CutOrCopy(true);
        return true;
    case kCopyCommand:
        CutOrCopy(false);
        return true;
    case kPasteCommand:
        // Paste passes on its own result, which is false only when the tree has no root; the other
        // commands handled here count as done whatever came of them.
        return Paste();
    default:
        return NActionReport::DoCommand(message);
    }
}

void ScriptWindow::Run()
{
    QTreeItemArray items;
    (void)AskSelectedOrAll(NStr("Run only selected actions?"), items);
    // Checked before writing, because a script without actions would still be a valid text holding
    // just the file information.
    if (items.GetCount() == 0)
    {
        ShowMessage(this, NMessageKind::Information, NStr("Run Script"),
                    NStr("The script is empty."), NString::Empty(), -1);
        return;
    }
    NBigString text(1024);
    if (!WriteItems(NStr("Script"), items, text))
        return;
    // Every run goes through the text as the window holds it, saved or not: there is no
    // registered command to record a run from the file under.
    NString title;
    GetTitle(title);
    NCommandManager::Instance().RunScript(title, text);
}

void ScriptWindow::Open()
{
    // Asks about unsaved changes before the file dialog appears; a cancelled question or a save
    // that did not succeed also stops the opening.
    if (!CanClose())
        return;
    NString title;
    GetTitle(title);
    NString dialogTitle;
    dialogTitle.AssignConcat(NStr("Open "), title);
    QLoadFileDialog dialog(dialogTitle, this, GetFileType(), 1);
    if (!dialog.Run() || dialog.GetPaths().GetCount() == 0)
        return;
    (void)Load(*dialog.GetPaths()[0]);
}

void ScriptWindow::CutOrCopy(bool cut)
{
    ScriptItem* root = GetRoot();
    QTreeItemArray selected;
    if (root != nullptr)
        root->GetChildren(selected, 0, QTreeItem::kSelectedOnly);
    std::vector<XMLNode> elements;
    ElementsOfItems(selected, elements);
    // The clipboard is filled before a cut deletes the items, since the elements are reached
    // through them. With nothing selected SetNodes is still called, with an empty list.
    ActionClipboard::SetNodes(elements);
    if (!cut)
        return;
    // Runs over a separate copy of the pointers, so the loop does not depend on the selected array
    // staying unchanged while items are deleted.
    for (QTreeItem* item : std::vector<QTreeItem*>(selected.begin(), selected.end()))
        (void)item->Delete(true, true);
}

bool ScriptWindow::Paste()
{
    ScriptItem* root = GetRoot();
    if (root == nullptr)
        return false;
    QTreeItemArray selected;
    root->GetChildren(selected, 0, QTreeItem::kSelectedOnly);
    // Ends up as the last selected action: with the second and fourth items selected, the pasted
    // ones follow the fourth. It stays null when no action is selected.
    ActionScriptItem* reference = nullptr;
    for (QTreeItem* item : selected)
        if (auto* action = dynamic_cast<ActionScriptItem*>(item))
            reference = action;
    if (ActionClipboard::IsEmpty())
    {
        ShowMessage(this, NMessageKind::Information, NStr("Paste"),
                    NStr("The clipboard is empty."), NString::Empty(), -1);
        return true;
    }
    std::vector<XMLNode> nodes;
    ActionClipboard::GetNodes(nodes);
    XMLNode documentRoot = m_document->GetRoot();
    // An empty node stands for "no action to insert after" and makes the first copy go to the end
    // of the document.
    XMLNode afterElement = reference != nullptr ? reference->GetElement() : XMLNode();
    QTreeItem* afterItem = reference;
    for (const XMLNode& node : nodes)
    {
        // Each copy follows the previous one, so that document and tree keep the clipboard's
        // order.
        const XMLNode copy = afterElement.IsEmpty()
                                 ? documentRoot.AppendCopy(node)
                                 : documentRoot.InsertCopyAfter(node, afterElement);
        // The tree item is made from the copy in the document, not from the clipboard node, so
        // that item and document refer to the same element. With A and B on the clipboard and
        // nothing selected, A is appended, becomes afterElement, and B is then inserted after A.
        afterItem = AddScriptActionItem(root, copy, afterItem);
        afterElement = copy;
    }
    return true;
}

bool ScriptWindow::SaveActions(NFilePath& path, bool askSelected)
{
    const bool saved = NActionReport::SaveActions(path, askSelected);
    // After a successful save the file is loaded again, so the window shows what was written,
    // which may be just the selected actions, and the modified flag is cleared. A failed save
    // leaves path display, items and flag alone.
    if (saved)
    {
        // path may be m_path itself, as in DoCommand and CanClose; the assignment then changes
        // nothing.
        m_path = path;
        ShowFileName();
        (void)Load(m_path);
    }
    return saved;
}

bool ScriptWindow::CanClose()
{
    QTreeCtrl* tree = GetTree();
    if (tree == nullptr || !tree->IsModified())
        return true;
    NString title;
    GetTitle(title);
    NString text;
    text.AssignConcat(NStr("Do you want to save the script \""), title, NStr("\"?"));
    NString detail;
    detail.AssignConcat(NStr("The script \""), title, NStr("\" was modified."));
    static const QuestionKey key(NStr("Save modified script"));
    // A false answer means either "No" or a cancelled question. "No" gives up the changes and
    // allows closing, while cancelling returns false and keeps the window open.
    if (!AskQuestion(this, key, NStr("Script"), text, detail, NString::Empty(), true, NStr("Yes"),
                     NStr("No"), false, true))
        return !NPopUpDialogManager::Get().IsQuestionCancelled();
    // After "Yes" the window may close only if the save succeeded, so a failed or abandoned save
    // does not lose the script.
    return SaveActions(m_path, true);
}

void ScriptWindow::Print()
{
    QTreeItemArray items;
    (void)AskSelectedOrAll(NStr("Print only selected action?"), items);
    std::vector<XMLNode> elements;
    ElementsOfItems(items, elements);
    // The print document is separate from the script's own and is held here until PrintXMLWithXSL
    // has returned.
    const std::unique_ptr<NOutputXML> document =
        WriteElementsPrintDocument(NStr("Script"), elements);
    NFilePath folder;
    GetScriptTemplateFolder(folder);
    if (!PrintXMLWithXSL(folder, *document))
        ShowMessage(this, NMessageKind::Error, NStr("Print"),
                    NStr("An error has occured during printing operation."), NString::Empty(), -1);
}

ScriptWindow* OpenScriptWindow()
{
    // Every call makes another window; an open one is not looked for or reused.
    auto* window = new ScriptWindow;
    window->Show();
    return window;
}
