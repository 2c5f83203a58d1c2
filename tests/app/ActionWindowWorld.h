#pragma once

#include "FakeCommandHost.h"
#include "FakeListPeers.h"
#include "FakeRangePeers.h"
#include "FakeTreePeer.h"
#include "FakeWindowPeer.h"
#include "MessageRecorder.h"
#include "TempFolder.h"
#include "app/ActionClipboard.h"
#include "app/ActionLists.h"
#include "app/ActionTreeItems.h"
#include "app/HistoryWindow.h"
#include "app/ScriptWindow.h"
#include "command/IntValue.h"
#include "command/NAction.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NParameterList.h"
#include "ui/QCaption.h"
#include "base/NFilePathArray.h"
#include "ui/QFileDialog.h"
#include "ui/QMessage.h"
#include "ui/QPopUpList.h"
#include "ui/QResource.h"
#include "ui/QScrollList.h"
#include "ui/QTreeCtrl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The History and Script windows over fake native controls, with a few test commands: "Set
// Level" (scriptable, edit, list "Level" with "Value" and the optional "Step"), "Show Grid"
// (scriptable, view, list "Grid" with "Shown"), "Pick Point" (not scriptable, selection).

/// Windows of the History, Script and Undo resources get fake trees, lists and labels.
class ActionWindowPeers : public FakePeerFactory
{
public:
    std::unique_ptr<QWindowPeer> Create(QBaseWindow& window, const QWindowResource& resource,
                                        QBaseWindow* parent) override
    {
        std::unique_ptr<QWindowPeer> peer = FakePeerFactory::Create(window, resource, parent);
        const int id = resource.GetIdentifier();
        if (id == HistoryWindow::kResourceId || id == ScriptWindow::kResourceId)
        {
            tree = new FakeTreePeer;
            (void)new QTreeCtrl(tree, &window, NActionReport::kTreeId);
        }
        if (id == HistoryWindow::kResourceId || id == 10069)
        {
            filter = new fake_list::ListPeer;
            (void)new QPopUpList(filter, &window, 1350);
            label = new fake_range::CaptionPeer;
            (void)new QCaption(label, &window, 1002);
        }
        if (id == 10069)
        {
            list = new fake_list::ListPeer;
            (void)new QScrollList(list, &window, 1100);
        }
        return peer;
    }

    FakeTreePeer* tree = nullptr; // the last window's
    fake_list::ListPeer* filter = nullptr;
    fake_range::CaptionPeer* label = nullptr;
    fake_list::ListPeer* list = nullptr;
};

/// A registered test command with its kind and scriptable flag; each run counts and, when the
/// script gives them, keeps the parameters.
class TestCommand : public NCmd
{
public:
    TestCommand(const char* name, int number, int kind, bool scriptable)
        : NCmd(NStr(name), kind, 128, 15, number, -1, scriptable), m_number(number)
    {
    }
    int GetId() const override { return m_number; }
    bool Execute(CommandContext&) override
    {
        ++runs;
        if (definition != nullptr)
        {
            const std::unique_ptr<NParameterList> list = definition->NewList();
            if (NCommandManager::Instance().GetScriptParameters(*list))
                values.push_back(list->GetAt(0)->GetInt());
        }
        return true;
    }

    const NParameterList::Def* definition = nullptr;
    int runs = 0;
    std::vector<int> values;

private:
    int m_number;
};

/// "Level": "Value" and the optional "Step".
class LevelDef : public NParameterList::Def
{
public:
    LevelDef()
    {
        SetName(NStr("Level"));
        (void)AddInt(NStr("Value"), 0, 0, 1000);
        AddInt(NStr("Step"), 1, 0, 10)->SetOptional(true);
    }
};

/// "Grid": "Shown".
class GridDef : public NParameterList::Def
{
public:
    GridDef()
    {
        SetName(NStr("Grid"));
        (void)AddInt(NStr("Shown"), 0, 0, 1);
    }
};

/// Answers the file dialogs with the queued paths (none: cancel) and keeps what they asked.
class FileAnswers : public QFileDialog::Presenter
{
public:
    FileAnswers() : m_previous(QFileDialog::Install(this)) {}
    FileAnswers(const FileAnswers&) = delete;
    FileAnswers& operator=(const FileAnswers&) = delete;
    ~FileAnswers() override { QFileDialog::Install(m_previous); }

    struct Asked
    {
        std::string title;
        std::string defaultName;
    };

    bool RunSaveFileDialog(const QFileDialog::Request& request, NFilePath& path,
                           int& typeIndex) override
    {
        asked.push_back({request.title.GetText(), request.defaultName.GetText()});
        if (answerPaths.empty())
            return false;
        path = NFilePath(NFilePath::Empty(), NStr(answerPaths[0].c_str()));
        typeIndex = 0;
        return true;
    }
    bool RunLoadFileDialog(const QFileDialog::Request& request, NFilePathArray& paths,
                           int& typeIndex) override
    {
        asked.push_back({request.title.GetText(), request.defaultName.GetText()});
        if (answerPaths.empty())
            return false;
        (void)paths.Add(NFilePath(NFilePath::Empty(), NStr(answerPaths[0].c_str())));
        typeIndex = 0;
        return true;
    }

    std::vector<Asked> asked;
    std::vector<std::string> answerPaths;

private:
    QFileDialog::Presenter* m_previous;
};

class ActionWindowWorld : public ::testing::Test
{
protected:
    ActionWindowWorld()
    {
        NCommandManager::Instance().DeleteAllCommands();
        setLevel = new TestCommand("Set Level", 31001, 16, true);
        showGrid = new TestCommand("Show Grid", 31002, 2, true);
        pickPoint = new TestCommand("Pick Point", 31003, 1, false);
        setLevel->definition = &level;
        showGrid->definition = &grid;
        ActionClipboard::Clear();
        HistoryFilter() = kFilterOnlyEdit;
    }
    ~ActionWindowWorld() override
    {
        ActionClipboard::Clear();
        NCommandManager::Instance().DeleteAllCommands();
    }

    /// A recorded action of command with one parameter list holding value (and, for "Set
    /// Level", an undefined "Step").
    std::unique_ptr<NAction> Action(TestCommand* command, int value, bool stop = false)
    {
        auto action = std::make_unique<NAction>(command);
        action->SetStop(stop);
        if (command->definition != nullptr)
        {
            const std::unique_ptr<NParameterList> list = command->definition->NewList();
            list->GetAt(0)->SetInt(value);
            if (list->GetCount() > 1)
                list->GetAt(1)->SetUndefined();
            action->AddParameter(*list);
        }
        return action;
    }

    /// The labels of the root's children, in order.
    static std::vector<std::string> Lines(NActionReport& window)
    {
        std::vector<std::string> out;
        QTreeItem* root = window.GetRoot();
        if (root == nullptr)
            return out;
        QTreeItemArray items;
        root->GetChildren(items, 0, 0);
        for (QTreeItem* item : items)
        {
            NString text;
            item->GetText(text);
            out.emplace_back(text.GetText());
        }
        return out;
    }

    /// Selects the root's children at those indexes (and no other).
    static void Select(NActionReport& window, const std::vector<int>& indexes)
    {
        QTreeItemArray items;
        window.GetRoot()->GetChildren(items, 0, 0);
        for (int i = 0; i < items.GetCount(); ++i)
            items[i]->SetSelected(nullptr, false);
        for (int i : indexes)
            items[i]->SetSelected(nullptr, true);
    }

    FakeCommandHost host;
    ActionWindowPeers peers;
    MessageRecorder boxes;
    FileAnswers dialogs;
    TempFolder folder;
    LevelDef level;
    GridDef grid;
    // Owned by the command manager, which deletes them when the test ends.
    TestCommand* setLevel = nullptr;
    TestCommand* showGrid = nullptr;
    TestCommand* pickPoint = nullptr;
};
