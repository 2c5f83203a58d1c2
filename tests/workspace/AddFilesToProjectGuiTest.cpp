/*
 * Runs the whole "Add Files to Project" command with its dialogs against a workspace written to
 * disk for each test. The fixture builds the palettes, the windows and the pool files; a test then
 * selects panes, queues its answers in DialogSteps and calls AddFilesToProject. The answers have
 * to be queued before that call, because they are carried out while its dialogs are running.
 * Afterwards the project tree and the number of files left in the pool show what was moved.
 */
#include "workspace/AddFilesToProject.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "WorkspaceFixture.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "project/ImportFileManager.h"
#include "project/NPopulationLeaf.h"
#include "sheets/ImagePool.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/DelayedCallback.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QPopUpList.h"
#include "ui/QPushText.h"
#include "ui/QResource.h"
#include "ui/QScrollList.h"
#include "ui/QWindow.h"
#include "view/DisplayPalettes.h"
#include "workspace/ImportFileInWorkspaceDlg.h"
#include "workspace/NWorkspaceWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// "Add Files to Project" over the fixture workspace: the pool files "loose" and "single" and the
// DIGE group "Group" (g1, g2) shown in the pool sheet and selected, the destinations chosen in
// the dialog.
namespace
{
/// The image file names of node's own leaves, in order.
std::vector<std::string> LeafNames(NPopulation* node)
{
    // Looks at direct children only: leaves inside a nested set do not appear, so a DIGE set has
    // to be passed itself to list its files.
    std::vector<std::string> out;
    for (const NPopulation* child : node->GetChildren())
        if (child->IsLeaf())
        {
            NString base;
            static_cast<const NPopulationLeaf*>(child)->GetImageID().GetPath().GetBaseNameAndExtension(
                base);
            out.push_back(Text(base));
        }
    return out;
}

// Adds up the files of all containers, so grouped and ungrouped files count alike. The fixture
// starts with five: its own pool file, loose, single, g1 and g2.
int PoolFileCount(ImportFileManager& list)
{
    int count = 0;
    for (int c = 0; c < list.GetContainerCount(); ++c)
        count += list.GetContainerAt(c).GetCount();
    return count;
}

/// Selects the row of the dialog's list box, then clicks OK.
DialogSteps::Step Choose(int projectRow, int matchSetRow)
{
    // The rows are captured by value, because the step runs when the dialog opens, long after
    // Choose has returned.
    return [projectRow, matchSetRow](QDialog& running)
    {
        auto& dialog = static_cast<ImportFileInWorkspaceDlg&>(running);
        // A project row that is already selected needs no refill. Otherwise the new project is
        // filled in before the match set row is picked, since that row counts within the project's
        // own list. Row 0 is Alpha, any other row is taken as Beta.
        if (projectRow != dialog.GetProjectList()->GetSelection())
        {
            dialog.GetProjectList()->SetSelection(projectRow);
            dialog.FillProjectList(NStr(projectRow == 0 ? "Alpha" : "Beta"));
        }
        dialog.GetMatchSetList()->SetSelected(matchSetRow, true);
        running.GetPushText(1)->Click();
    };
}

// Owns everything the command touches. The application and the presenter are declared first, so
// they are built before the workspace and destroyed after it.
class AddFilesToProjectGuiTest : public ::testing::Test
{
protected:
    AddFilesToProjectGuiTest()
    {
        // Palettes, colours and the pane factory are set up before the window and the pool images,
        // which are opened last and shown in GelPanes.
        BuildPalettes();
        BuildColourTable();
        GelPane::InstallFactory();
        EXPECT_TRUE(fixture.Build());
        // The remembered destination outlives a single dialog: the first test leaves "Beta" in it.
        // Clearing it makes the dialog start the same way whatever test ran before.
        RememberedDestinationProject().Clear();
        window = new QWindow(QWindowResource(10037), QApplication::Get(), nullptr, false);
        window->SetSize(QPoint(660, 420));
        manager = new SheetsManager(*window, QPoint(0, 0), QPoint(640, 400)); // the window's
        window->Show();
        workspaceWindow = std::make_unique<NWorkspaceWindow>();
        const std::string imported = std::filesystem::path(fixture.PoolFile()).parent_path();
        // The seed goes from 40 to 43, so the four images differ from one another. An empty group
        // name puts the file in the pool outside a group.
        std::uint32_t seed = 40;
        for (const auto& [name, group] : std::vector<std::pair<std::string, std::string>>{
                 {"loose", ""}, {"single", ""}, {"g1", "Group"}, {"g2", "Group"}})
        {
            const std::string path = imported + "/" + name + ".ims";
            EXPECT_TRUE(msimage_test::WriteImage(
                path, msimage_test::RandomImage(24, 16, seed++, false)));
            Ptr<Gel> gel;
            CreateGelForNewFile(msimage_test::PathOf(path), gel);
            EXPECT_TRUE(gel->EnsureImage());
            EXPECT_TRUE(gel->Save(Gel::kDefaultParts));
            EXPECT_TRUE(AddPoolFile(msimage_test::PathOf(path), NStr(group.c_str())));
        }
        // A second loop, so that the pool already holds both files of "Group" when the first of
        // them is opened.
        for (const char* name : {"loose", "single", "g1", "g2"})
            EXPECT_TRUE(OpenInImagePool(msimage_test::PathOf(imported + "/" + name + ".ims")));
    }
    ~AddFilesToProjectGuiTest() override
    {
        // Pending callbacks run while the windows they may refer to still exist. The windows go
        // next, the loop then handles the events left by their destruction, and callbacks queued
        // meanwhile run before the rest are dropped. The palettes are released last, when no pane
        // is left to draw with them.
        RunDelayedCallbacks();
        workspaceWindow.reset();
        delete window; // with the sheets manager
        RunLoopFor(50ms);
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().DeleteAll();
        SetCommandTarget(nullptr);
        ReleasePalettesAndColours();
    }

    /// Selects the pool panes of the files named, and only those.
    void SelectPanes(const std::vector<std::string>& names)
    {
        Sheet* sheet = GetImagePoolSheet();
        ASSERT_NE(sheet, nullptr);
        const std::string imported = std::filesystem::path(fixture.PoolFile()).parent_path();
        NDynamicArray<GelPane*> panes;
        for (const std::string& name : names)
        {
            // Panes are found by the full image path, the same one the constructor opened.
            GelPane* pane =
                sheet->FindPaneOfFile(msimage_test::PathOf(imported + "/" + name + ".ims"));
            ASSERT_NE(pane, nullptr) << name;
            (void)panes.Add(pane);
        }
        sheet->SelectPanes(panes, true);
    }

    ShownApplication shown;
    RecordingPresenter presenter;
    WorkspaceTreeFixture fixture;
    QWindow* window = nullptr;
    SheetsManager* manager = nullptr; // the window's
    std::unique_ptr<NWorkspaceWindow> workspaceWindow;
};

// The command asks twice, first for the DIGE group and then for the loose file, so the steps have
// to stand in that order.
TEST_F(AddFilesToProjectGuiTest, ADigeStackBecomesADigeSetAndLooseFilesGoToASecondMatchSet)
{
    // g1 stands for its whole group; the DIGE question lists no match set of MS-Runs.
    SelectPanes({"g1", "loose"});
    std::vector<std::string> digeChoices;
    DialogSteps steps({
        [&](QDialog& running)
        {
            // The list is read before a row is chosen, while the dialog still shows the project it
            // opened with, Alpha.
            auto& dialog = static_cast<ImportFileInWorkspaceDlg&>(running);
            QScrollList& list = *dialog.GetMatchSetList();
            for (int i = 0; i < list.GetCount(); ++i)
            {
                NString text;
                list.GetItemText(i, text);
                digeChoices.push_back(Text(text));
            }
            // Choose only builds a step, so it is called at once with the dialog that is already
            // running.
            Choose(0, 0)(running); // Alpha / M
        },
        Choose(1, 1), // Beta / S1
    });
    AddFilesToProject();
    EXPECT_FALSE(steps.HadToCancel());
    EXPECT_EQ(digeChoices, (std::vector<std::string>{"M", "Series", "<New...>"}));

    NPopulation* m = fixture.alpha.root;
    // The new set is expected as the last child of M, after those the fixture made.
    NPopulation* made = m->GetChild(m->GetChildCount() - 1);
    EXPECT_EQ(Text(made->GetName()), "Group");
    EXPECT_TRUE(made->IsDige());
    // Only g1 was selected, yet g2 has to arrive with it and in the group's order.
    EXPECT_EQ(LeafNames(made), (std::vector<std::string>{"g1", "g2"}));
    EXPECT_EQ(LeafNames(fixture.beta.s1).back(), "loose");
    EXPECT_EQ(Text(RememberedDestinationProject()), "Beta");
    // "single" and the fixture's own pool file were not selected: they stay.
    EXPECT_EQ(PoolFileCount(fixture.workspace.GetImportFileManager()), 2);
}

TEST_F(AddFilesToProjectGuiTest, CancellingTheDigeQuestionAddsNothing)
{
    SelectPanes({"g2", "single"});
    // Taken before the command runs, to compare the tree with its own earlier state.
    const int children = fixture.alpha.root->GetChildCount();
    const std::vector<std::string> s1 = LeafNames(fixture.alpha.s1);
    // Button 2 cancels, where button 1 is OK.
    DialogSteps steps({[](QDialog& running) { running.GetPushText(2)->Click(); }});
    AddFilesToProject();
    // Cancelling the first question ends the whole command, so "single" is not asked about either.
    EXPECT_EQ(steps.GetDone(), 1u) << "one question only";
    EXPECT_EQ(fixture.alpha.root->GetChildCount(), children);
    EXPECT_EQ(LeafNames(fixture.alpha.s1), s1);
    EXPECT_EQ(PoolFileCount(fixture.workspace.GetImportFileManager()), 5);
}

TEST_F(AddFilesToProjectGuiTest, ANewMatchSetIsMadeAtTheEndOfTheProject)
{
    SelectPanes({"single"});
    DialogSteps steps({
        [](QDialog& running)
        {
            auto& dialog = static_cast<ImportFileInWorkspaceDlg&>(running);
            // The last row is "<New...>", so its index follows from the count and does not depend
            // on how many match sets the project has.
            dialog.GetMatchSetList()->SetSelected(dialog.GetMatchSetList()->GetCount() - 1,
                                                   true);
            running.GetPushText(1)->Click();
        },
        [](QDialog& running)
        {
            // Choosing "<New...>" opens a second dialog for the name; 1300 is the control of its
            // text field.
            TextOf(running, 1300)->SetValue("Fresh");
            running.GetPushText(1)->Click();
        },
    });
    AddFilesToProject();
    EXPECT_FALSE(steps.HadToCancel());
    const NPopulationContainer& roots = fixture.alpha.project->GetContainer();
    NPopulation* fresh = roots.GetAt(roots.GetCount() - 1);
    EXPECT_EQ(Text(fresh->GetName()), "Fresh");
    EXPECT_EQ(LeafNames(fresh), (std::vector<std::string>{"single"}));
}
} // namespace
