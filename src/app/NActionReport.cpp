/*
 * Keeps a list of actions as the children of one root item in a tree control and saves them as
 * text. Saving collects the children, may narrow them to the selected ones by a question, lets the
 * derived class turn them into text through WriteItems, and writes that to a path from the save
 * dialog. The constructor makes no root; ResetTree does, and until a root exists the collecting
 * methods return false. The tree pointer may be null throughout, and the methods test it.
 */
#include "app/NActionReport.h"

#include "app/ActionTreeItems.h"
#include "base/MessageBox.h"
#include "base/NBigString.h"
#include "base/NFile.h"
#include "base/NFilePath.h"
#include "base/NPopUpDialogManager.h"
#include "base/QuestionKey.h"
#include "ui/QApplication.h"
#include "ui/QMessage.h"
#include "ui/QResource.h"
#include "ui/QSaveFileDialog.h"
#include "ui/QToolBar.h"
#include "ui/QTreeCtrl.h"
#include "ui/ToolBarButton.h"

const NRuntimeInfo NActionReport::s_runtimeInfo("NActionReport");

int NActionReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NActionReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NActionReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NActionReport::NActionReport(int resource, const NBaseString& title, const NBaseString& message,
                             bool script)
    : QWindow(QWindowResource(resource), QApplication::Get(), nullptr, true)
{
    m_time.SetNow();
    SetTitle(title);
    SetMessageText(message);
    m_tree = GetTreeCtrl(kTreeId);
    if (m_tree != nullptr)
    {
        m_tree->SetAnchors({true, true, true, true});
        m_tree->SetMultipleSelection(true);
    }
    SetMinSize(QPoint(200, 150));
    // Only the script variant gets the "Open..." button, and the cast skips this when the window
    // has no tool bar of that class.
    if (script)
        if (auto* bar = dynamic_cast<QToolBar*>(GetToolBar()))
            bar->AddSplitButton(ToolBarButton(kOpenCommand, NStr("Open..."), -1), false);
    if (m_tree != nullptr)
        for (int i = 0; i < 6; ++i)
            (void)m_tree->AddImage(kFirstImage + i);
}

NActionReport::~NActionReport() = default;

bool NActionReport::DoCommand(QMessage& message)
{
    if (message.number == kPrintCommand)
    {
        Print();
        return true;
    }
    return QWindow::DoCommand(message);
}

NString NActionReport::GetKindName() const
{
    return NString(NStr("Action"));
}

ScriptItem* NActionReport::GetRoot() const
{
    // Null covers three cases: no tree control, an empty tree, and a first item that is not a
    // ScriptItem.
    return m_tree != nullptr ? dynamic_cast<ScriptItem*>(m_tree->GetFirstItem()) : nullptr;
}

void NActionReport::ResetTree()
{
    if (m_tree == nullptr)
        return;
    m_tree->DeleteAllItems();
    (void)new ScriptItem(m_tree, GetKindName());
}

bool NActionReport::AskSelectedOrAll(const NBaseString& question, QTreeItemArray& items)
{
    // The caller's array is emptied before the root is looked up, so that a return without a root
    // leaves no items of an earlier call in it.
    items.RemoveLast(items.GetCount());
    ScriptItem* root = GetRoot();
    if (root == nullptr)
        return false;
    root->GetChildren(items, 0, 0);
    QTreeItemArray selected;
    root->GetChildren(selected, 0, QTreeItem::kSelectedOnly);
    // Comparing counts is enough, because the selected items are a subset of the same children.
    // With 5 actions, a selection of 0 or 5 means the whole list without a question; 2 selected
    // leads to the question.
    if (selected.GetCount() == 0 || selected.GetCount() == items.GetCount())
        return true;
    NString title;
    GetTitle(title);
    static const QuestionKey key;
    if (AskQuestion(this, key, title, question, NString::Empty(), NString::Empty(), true,
                    NStr("Yes"), NStr("No"), false, true))
    {
        items.RemoveLast(items.GetCount());
        for (QTreeItem* item : selected)
            (void)items.Add(item);
        // The same value as without a root; the caller can tell the two apart by items, which
        // holds at least one entry here.
        return false;
    }
    return true;
}

bool NActionReport::SaveActions(NFilePath& path, bool askSelected)
{
    ScriptItem* root = GetRoot();
    if (root == nullptr)
        return false;
    QTreeItemArray items;
    root->GetChildren(items, 0, 0);
    QTreeItemArray selected;
    root->GetChildren(selected, 0, QTreeItem::kSelectedOnly);
    if (askSelected && items.GetCount() > 0 && selected.GetCount() > 0 &&
        selected.GetCount() < items.GetCount())
    {
        NString title;
        GetTitle(title);
        static const QuestionKey key;
        // A false answer can be "No", which keeps the whole list, or a cancel, which the branch
        // below turns into leaving without a file.
        if (AskQuestion(this, key, title, NStr("Save only selected actions?"), NString::Empty(),
                        NString::Empty(), true, NStr("Yes"), NStr("No"), false, true))
        {
            items.RemoveLast(items.GetCount());
            for (QTreeItem* item : selected)
                (void)items.Add(item);
        }
        else if (NPopUpDialogManager::Get().IsQuestionCancelled())
            return false;
    }
    NBigString text(1024);
    // The text is complete before the dialog opens, so a list that cannot be written never asks
    // for a path.
    if (!WriteItems(GetKindName(), items, text))
        return false;
    return WriteFile(text, path);
}

// Uses path both ways: its folder and name seed the dialog when it is not empty, and it takes the
// chosen path only after the write succeeded. A cancelled or failed save leaves it unchanged.
bool NActionReport::WriteFile(const NBaseString& text, NFilePath& path)
{
    NString windowTitle;
    GetTitle(windowTitle);
    NString title;
    title.AssignConcat(NStr("Save "), windowTitle);
    NString name = GetKindName();
    if (!path.IsEmpty())
    {
        NFilePath folder;
        path.GetFolder(folder);
        NFileType::DefaultFolderManager::Get().SetFolder(GetFileType(), folder);
        path.GetNameOf(name);
    }
    QSaveFileDialog dialog(title, name, this, GetFileType(), true);
    if (!dialog.Run())
        return false;
    if (!NFile::WriteAll(dialog.GetPath(), text, windowTitle, NString::Empty()))
        return false;
    path = dialog.GetPath();
    // Cleared only after a successful write, so that a cancelled or failed save still counts as
    // unsaved changes.
    if (m_tree != nullptr)
        m_tree->SetModified(false);
    return true;
}

void NActionReport::SetSnapshotTime()
{
    m_time.SetNow();
}
