/*
 * Runs the item commands on a real workspace window and checks the tree, the model and the files
 * they leave. The fixture builds the workspace, opens one window over it and can dump the tree as
 * text. One test removes a project through the selection. The other chains creation, import,
 * classes and a rename, saves, and compares its dump with that of a spawned process, so the result
 * has to survive the way through the files.
 */
#include "MessageRecorder.h"
#include "RunXmllint.h"
#include "ScriptedWorkspaceDialogs.h"
#include "WindowPeers.h"
#include "WorkspaceFixture.h"
#include "base/NFilePathArray.h"
#include "base/NStr.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NWorkspace.h"
#include "sheets/ImagePool.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QTreeCtrl.h"
#include "workspace/NWorkspaceView.h"
#include "workspace/NWorkspaceWindow.h"
#include "workspace/WorkspaceItems.h"
#include "workspace/WorkspaceMenus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace
{
class CommandsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The workspace has to exist before the window that shows it, and peers before both, since
        // the window's tree is read from it at once.
        ASSERT_TRUE(fixture.Build());
        window = std::make_unique<NWorkspaceWindow>();
        ASSERT_NE(peers.tree, nullptr);
    }
    void TearDown() override
    {
        // The window goes first, so that callbacks queued while it is destroyed are dropped as
        // well and cannot fire in a later test.
        window.reset();
        QDelayedCallbackManager::Get().DeleteAll();
    }

    // Writes one line for each item: depth, label and type, separated by tabs. A top-level item X
    // of type 5 gives 0, X, 5.
    std::string Dump() const
    {
        std::ostringstream out;
        DumpBelow(nullptr, 0, out);
        return out.str();
    }

    QProjectItem* ProjectItem(NProject* project) const
    {
        return window->GetView().FindProjectItem(project);
    }

    WorkspaceTreeFixture fixture;
    MessageRecorder boxes;
    WorkspaceWindowPeers peers;
    // Declared after the objects it works with, so it is destroyed before them even without
    // TearDown.
    std::unique_ptr<NWorkspaceWindow> window;

private:
    void DumpBelow(const QTreeItem* parent, int depth, std::ostringstream& out) const
    {
        // A null parent collects the top level. Each item is written before its children, so the
        // text keeps the order of the tree.
        QTreeItemArray items;
        window->GetTree()->CollectItems(parent, items, 0, 0);
        for (QTreeItem* item : items)
        {
            NString label;
            item->GetText(label);
            out << depth << '\t' << Str(label) << '\t' << item->GetType() << '\n';
            DumpBelow(item, depth + 1, out);
        }
    }
};

// Gives null when the view has no item or the item is of another type.
template <class T> T* ItemOf(ViewManager& view)
{
    return dynamic_cast<T*>(TreeItemOf(view));
}
} // namespace

// A project removed with a selection leaves the workspace's list as "Remove Project" does, so
// that the next rebuild does not bring it back.
TEST_F(CommandsWindowTest, ProjectRemovedThroughTheSelectionLeavesTheWorkspace)
{
    QProjectItem* beta = ProjectItem(fixture.beta.project);
    ASSERT_NE(beta, nullptr);
    beta->SetSelected(nullptr, true);
    // The clicked MS-Run lies in Alpha and is not selected. The command follows the selection, so
    // Beta goes and Alpha stays.
    QTreeItem* clicked = TreeItemOf(fixture.alpha.s1->GetView());

    EXPECT_TRUE(RemoveSelectedItems(TreeCommand::kRemove, clicked));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Remove Project");
    EXPECT_EQ(boxes.Messages()[0].text, "Do you really want to remove the project 'Beta'?");
    EXPECT_EQ(boxes.Messages()[0].detail, " ");
    EXPECT_EQ(ProjectItem(fixture.beta.project), nullptr);
    EXPECT_FALSE(fixture.workspace.IsVisible(fixture.beta.project));
    window->GetView().Rebuild();
    // The tabs on both sides make only a whole label match.
    EXPECT_EQ(Dump().find("\tBeta\t"), std::string::npos);
    EXPECT_NE(ProjectItem(fixture.alpha.project), nullptr);
}

// Process A builds through the item commands and saves; process B opens the workspace and
// shows the same tree.
TEST_F(CommandsWindowTest, ASecondProcessShowsWhatTheCommandsMade)
{
    ScriptedWorkspaceDialogs dialogs;
    NProject* project = fixture.alpha.project;
    QProjectItem* projectItem = ProjectItem(project);
    ASSERT_NE(projectItem, nullptr);

    dialogs.names = {{"R", "root", false, false}};
    ProjectMenuHandler(nullptr, projectItem, TreeCommand::kCreate);
    // A new root match set is appended, so it is the last in the container.
    NPopulation* root = project->GetContainer().GetAt(project->GetContainer().GetCount() - 1);
    ASSERT_EQ(Str(root->GetName()), "R");
    // The view of a root match set leads to an item one level below the match set's own item,
    // hence the parent.
    auto* rootItem = dynamic_cast<QMatchSetItem*>(TreeItemOf(root->GetView())->GetParentItem());

    dialogs.names = {{"Sub", "", false, false}};
    MatchSetMenuHandler(nullptr, rootItem, TreeCommand::kCreate);
    ASSERT_EQ(root->GetChildCount(), 1);
    NPopulation* sub = root->GetChild(0);
    auto* subItem = ItemOf<QMatchSetItem>(sub->GetView());

    NFilePathArray outside;
    for (int i = 0; i < 2; ++i)
    {
        const std::string path = fixture.temp / ("outside" + std::to_string(i) + ".ims");
        ASSERT_TRUE(
            msimage_test::WriteImage(path, msimage_test::RandomImage(30, 20, 40 + i, false)));
        Ptr<Gel> gel;
        CreateGelForNewFile(PathOf(path), gel);
        // Save runs only if the image could be loaded.
        ASSERT_TRUE(gel->EnsureImage() && gel->Save(Gel::kDefaultParts));
        (void)outside.Add(PathOf(path));
    }
    const bool imported =
        ImportFilesIntoMatchSet(subItem, outside, Tree<NPopulation>::kLast, false);
    ASSERT_TRUE(imported);
    ASSERT_EQ(sub->GetChildCount(), 2);
    EXPECT_TRUE(std::filesystem::exists(fixture.temp / "Projects/Alpha/Raw Images/outside0.ims"));

    ASSERT_NE(rootItem->CreateDige(NStr("DG"), Tree<NPopulation>::kLast), nullptr);

    // Classes belong to the root's data, not to the sub-match set that holds the runs.
    NClassRoot& classes = root->GetRootData()->GetClassRoot();
    dialogs.names = {{"K", "", false, false}};
    ClassManagerMenuHandler(nullptr, ItemOf<QClassManagerItem>(classes.GetView()),
                            TreeCommand::kClass);
    ASSERT_EQ(classes.GetChildCount(), 1);
    NClass* k = classes.GetChild(0);
    dialogs.names = {{"K1", "", false, false}};
    ClassMenuHandler(nullptr, ItemOf<QClassItem>(k->GetView()), TreeCommand::kCreate);
    ASSERT_EQ(k->GetChildCount(), 1);
    auto* k1Item = ItemOf<QClassItem>(k->GetChild(0)->GetView());
    // The cast is unchecked and relies on the children of sub being the two leaves just imported.
    ASSERT_NE(k1Item->AddRun(static_cast<NPopulationLeaf*>(sub->GetChild(0)), Tree<NClass>::kLast),
              nullptr);

    // Renaming after K1 took a run from this match set makes the comparison cover a class entry
    // whose match set has changed its name.
    dialogs.names = {{"Renamed", "changed", false, false}};
    MatchSetMenuHandler(nullptr, subItem, TreeCommand::kProperties);
    EXPECT_EQ(Str(sub->GetName()), "Renamed");
    // The second process sees only what is on disk, so both the project and the workspace must be
    // saved before it starts.
    ASSERT_TRUE(project->Save());
    ASSERT_TRUE(fixture.workspace.Save());

    const std::string output = fixture.temp / "second.txt";
    ASSERT_EQ(Spawn({SPX_WORKSPACE_WINDOW_DRIVER, fixture.temp.Path(), "--dump"}, output), 0);
    std::ifstream in(output);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string second((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    EXPECT_EQ(second, Dump());
    // Two empty dumps would also be equal, so two known lines are looked for. The last number is
    // the item type.
    EXPECT_NE(second.find("\tRenamed\t34\n"), std::string::npos);
    EXPECT_NE(second.find("\tK1\t10\n"), std::string::npos);

    int checked = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(fixture.temp / "Projects"))
    {
        const std::string ext = entry.path().extension().string();
        if (ext != ".prj" && ext != ".mda")
            continue;
        EXPECT_EQ(RunXmllint(entry.path().string()), 0) << entry.path();
        ++checked;
    }
    // Guards against a loop that passes because it found no files to check.
    EXPECT_GE(checked, 5);
}
