/*
 * Drives the workspace tree through simulated mouse and keyboard input, covering context menu
 * choices and the Delete key. A workspace is first built and saved into a temporary home, then a
 * ShellWindow starts on that same folder and the tests fetch its workspace window, tree and native
 * control. Items are found by label path and clicked, and the event loop then runs until the
 * effect shows, since simulated input takes effect only once the loop handles it. Dialog and
 * message box answers come from scripted helpers that must be ready before the click.
 */
#include "workspace/NWorkspaceWindow.h"

#include "GuiLoop.h"
#include "PointerSteps.h"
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
// Makes the workspace file the shell later starts from. The window is declared last, so it goes
// first, while its peers, the fixture and the button answers still exist. Returns false when the
// fixture cannot be built or the save fails.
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

class TreeMenusGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The builder's own window is already destroyed when this returns, so it never coexists
        // with the shell's.
        ASSERT_TRUE(BuildWorkspace(home));
        shell = std::make_unique<ShellWindow>(home.Path());
        window = NWorkspaceWindow::Get();
        ASSERT_NE(window, nullptr);
        tree = window->GetTree();
        native = dynamic_cast<XTreeCtrl*>(tree->GetTreePeer())->GetWidget();
    }
    // The window, tree and native pointers are not owned here and must not be used once the shell
    // is gone.
    void TearDown() override { shell.reset(); }

    QTreeItem* Find(const std::vector<std::string>& labels) const
    {
        return FindTreeItem(*tree, labels);
    }

    /// Moves the pointer onto the item's label and clicks with button.
    void Click(QTreeItem* item, int button)
    {
        // A failed ASSERT leaves only this helper; the calling test carries on to its own wait.
        ASSERT_TRUE(ShowTreeItem(*native, *item));
        wxUIActionSimulator input;
        (void)input.MouseMove(TreeItemPoint(*native, *item));
        (void)input.MouseClick(button);
    }

    /// Right click on item; once its menu is open, shot (when given) is taken and the keys
    /// choose the entry downs lines down. False when the menu did not open and close again.
    bool ChooseFromMenu(QTreeItem* item, int downs, const std::string& shot)
    {
        // With a shot and downs 2 the steps are shot, Down, Down, Return; with no shot and downs 1
        // they are Down, Return.
        std::vector<std::function<void()>> steps;
        if (!shot.empty())
            steps.emplace_back(
                [shot]
                {
                    // An older picture is removed first, so a file found afterwards comes from
                    // this run.
                    std::filesystem::remove(shot);
                    EXPECT_EQ(std::system(("import -window root '" + shot + "'").c_str()), 0);
                });
        for (int i = 0; i < downs; ++i)
            steps.push_back(Key(WXK_DOWN));
        steps.push_back(Key(WXK_RETURN));
        // Made before the click and kept until the loop returns, because the wait below holds it
        // by reference.
        const MenuSteps choose(std::move(steps));
        Click(item, wxMOUSE_BTN_RIGHT);
        return RunLoopUntil([&choose] { return choose.Closed(); });
    }

    // Declared first and so destroyed last: the folder outlives the shell that works in it.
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
    // The name must be queued before the menu is used, as the dialog takes its answer from here.
    dialogs.names = {{"Made", "", false, false}};
    ASSERT_TRUE(ChooseFromMenu(root, 2, (OutputFolder() / "workspace-context-menu.png").string()))
        << "the item's menu did not open and close";
    (void)RunLoopUntil([&] { return !dialogs.shown.empty(); });
    EXPECT_EQ(dialogs.shown, (std::vector<std::string>{"Create MatchSet|MatchSet|options"}));
    // The click was on "M", yet the new set belongs below its "Match" item.
    EXPECT_NE(Find({"Alpha", "M", "Match", "Made"}), nullptr);
}

TEST_F(TreeMenusGui, DisplayFromASubMatchSetOpensItsSheet)
{
    QTreeItem* sub = Find({"Alpha", "M", "Match", "S2"});
    ASSERT_NE(sub, nullptr);
    Click(sub, wxMOUSE_BTN_LEFT);
    ASSERT_TRUE(RunLoopUntil([&] { return sub->IsSelected(); })) << "the click did not select it";
    ASSERT_TRUE(ChooseFromMenu(sub, 1, "")) << "the item's menu did not open and close";
    // There may be no current sheet until the command has run, so the wait tests for null; the
    // ASSERT also guards the dereference that follows.
    ASSERT_TRUE(RunLoopUntil(
        []
        {
            Sheet* sheet = GetCurrentSheet();
            return sheet != nullptr && sheet->GetKind() == Sheet::kMatchSetSheet;
        }));
    EXPECT_EQ(std::string(GetCurrentSheet()->GetTitle().GetText()), "S2");
}

TEST_F(TreeMenusGui, DelOnAClassRunAsksOnceAndRemovesOnlyIt)
{
    QTreeItem* entry = Find({"Alpha", "M", "Class", "G", "C1", "Aa1"});
    ASSERT_NE(entry, nullptr);
    Click(entry, wxMOUSE_BTN_LEFT);
    (void)RunLoopUntil([&] { return entry->IsSelected(); });
    wxUIActionSimulator keys;
    (void)keys.Char(WXK_DELETE);
    (void)RunLoopUntil(
        [&] {
            // Waits for both the question and the removal, as the box is recorded before the entry
            // goes.
            return !answers.boxes.empty() &&
                   Find({"Alpha", "M", "Class", "G", "C1", "Aa1"}) == nullptr;
        });
    // ASSERT, because the next line indexes the first box.
    ASSERT_EQ(answers.boxes.size(), 1u);
    EXPECT_EQ(answers.boxes[0], "Are you sure you want to remove 'Aa1.ims' from the class 'C1'?");
    EXPECT_EQ(Find({"Alpha", "M", "Class", "G", "C1", "Aa1"}), nullptr);
    EXPECT_NE(Find({"Alpha", "M", "Class", "G", "C1", "Aa2"}), nullptr);
    // The same run in match set S1 must survive: only the class entry goes.
    EXPECT_NE(Find({"Alpha", "M", "Match", "S1", "Aa1"}), nullptr);
}
