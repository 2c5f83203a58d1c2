#include "workspace/NWorkspaceWindow.h"

#include "GuiLoop.h"
#include "ScriptedWorkspaceDialogs.h"
#include "ShellWindow.h"
#include "TestOutput.h"
#include "WindowPeers.h"
#include "WorkspaceFixture.h"
#include "base/NStr.h"
#include "native/XTreeCtrl.h"
#include "project/NClass.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QTreeCtrl.h"
#include "workspace/NWorkspaceView.h"
#include "workspace/WorkspaceItems.h"

#include <gtest/gtest.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{
bool BuildWorkspace(const TempFolder& home)
{
    WorkspaceLocations locations;
    locations.projectsFolder = NFolder(PathOf(home / "Spexia"), NStr("Projects"));
    locations.defaultWorkspace = PathOf(home / "Spexia/Projects/Experiment3.mws");
    locations.importedFiles = NFolder(PathOf(home / "config/Spexia"), NStr("Imported Files"));
    FirstButton boxes;
    WorkspaceTreeFixture fixture(locations, "Experiment3.mws");
    if (!fixture.Build())
        return false;
    WorkspaceWindowPeers peers;
    NWorkspaceWindow window;
    for (QProjectItem* item : window.GetView().GetProjectItems())
        item->ExpandAll();
    return window.SaveWorkspace();
}

/// Runs its action once, from the event loop of an open menu.
class Later : public wxTimer
{
public:
    explicit Later(std::function<void()> action) : m_action(std::move(action)) {}
    void Notify() override { m_action(); }

private:
    std::function<void()> m_action;
};

class TreeMenusGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(BuildWorkspace(home));
        shell = std::make_unique<ShellWindow>(home.Path());
        window = NWorkspaceWindow::Get();
        ASSERT_NE(window, nullptr);
        tree = window->GetTree();
        native = dynamic_cast<XTreeCtrl*>(tree->GetTreePeer())->GetWidget();
    }
    void TearDown() override { shell.reset(); }

    QTreeItem* Find(const std::vector<std::string>& labels) const
    {
        QTreeItem* found = nullptr;
        for (const std::string& label : labels)
            if ((found = tree->FindItem(found, NStr(label.c_str()), 0, 0)) == nullptr)
                return nullptr;
        return found;
    }

    /// Moves the pointer onto the item's label and clicks with button.
    void Click(QTreeItem* item, int button)
    {
        item->EnsureVisible();
        RunLoopFor(300ms);
        wxRect rect;
        ASSERT_TRUE(native->GetBoundingRect(wxTreeItemId(item->GetHandle()), rect, true));
        wxUIActionSimulator input;
        (void)input.MouseMove(
            native->ClientToScreen(rect.GetPosition() + wxSize(4, rect.height / 2)));
        RunLoopFor(100ms);
        (void)input.MouseClick(button);
    }

    /// Right click on item; while its menu is open, shot (when given) is taken and the keys
    /// choose the entry downs lines down.
    void ChooseFromMenu(QTreeItem* item, int downs, const std::string& shot)
    {
        Later choose(
            [downs, shot]
            {
                if (!shot.empty())
                {
                    std::filesystem::remove(shot);
                    EXPECT_EQ(std::system(("import -window root '" + shot + "'").c_str()), 0);
                }
                wxUIActionSimulator keys;
                for (int i = 0; i < downs; ++i)
                    (void)keys.Char(WXK_DOWN);
                (void)keys.Char(WXK_RETURN);
            });
        choose.StartOnce(1500);
        Click(item, wxMOUSE_BTN_RIGHT);
        RunLoopFor(2500ms);
    }

    TempFolder home;
    FirstButton answers;
    ScriptedWorkspaceDialogs dialogs;
    std::unique_ptr<ShellWindow> shell;
    NWorkspaceWindow* window = nullptr;
    QTreeCtrl* tree = nullptr;
    wxTreeCtrl* native = nullptr;
};
} // namespace

// "M" holds sub-match sets only: its menu offers "Create Sub-MatchSet..." second.
TEST_F(TreeMenusGui, ARightClickCreatesASubMatchSetUnderTheMatchItem)
{
    QTreeItem* root = Find({"Alpha", "M"});
    ASSERT_NE(root, nullptr);
    dialogs.names = {{"Made", "", false, false}};
    ChooseFromMenu(root, 2, (OutputFolder() / "workspace-context-menu.png").string());
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"Create MatchSet|MatchSet|options"}));
    EXPECT_NE(Find({"Alpha", "M", "Match", "Made"}), nullptr);
}

TEST_F(TreeMenusGui, DisplayFromASubMatchSetOpensItsSheet)
{
    QTreeItem* sub = Find({"Alpha", "M", "Match", "S2"});
    ASSERT_NE(sub, nullptr);
    Click(sub, wxMOUSE_BTN_LEFT);
    RunLoopFor(300ms);
    ChooseFromMenu(sub, 1, "");
    ASSERT_TRUE(RunLoopUntil(
        []
        {
            Sheet* sheet = GetCurrentSheet();
            return sheet != nullptr && sheet->GetKind() == Sheet::kMatchSetSheet;
        },
        30s));
    EXPECT_EQ(std::string(GetCurrentSheet()->GetTitle().GetText()), "S2");
}

TEST_F(TreeMenusGui, DelOnAClassRunAsksOnceAndRemovesOnlyIt)
{
    QTreeItem* entry = Find({"Alpha", "M", "Class", "G", "C1", "Aa1"});
    ASSERT_NE(entry, nullptr);
    Click(entry, wxMOUSE_BTN_LEFT);
    (void)RunLoopUntil([&] { return entry->IsSelected(); }, 30s);
    wxUIActionSimulator keys;
    (void)keys.Char(WXK_DELETE);
    (void)RunLoopUntil(
        [&]
        {
            return !answers.boxes.empty() &&
                   Find({"Alpha", "M", "Class", "G", "C1", "Aa1"}) == nullptr;
        },
        30s);
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0], "Are you sure you want to remove 'Aa1.ims' from the class 'C1'?");
    EXPECT_EQ(Find({"Alpha", "M", "Class", "G", "C1", "Aa1"}), nullptr);
    EXPECT_NE(Find({"Alpha", "M", "Class", "G", "C1", "Aa2"}), nullptr);
    EXPECT_NE(Find({"Alpha", "M", "Match", "S1", "Aa1"}), nullptr);
}
