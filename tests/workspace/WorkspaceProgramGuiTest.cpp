/*
 * Drives the workspace window on a real screen with simulated mouse and keyboard input and checks
 * what the tree, sheets, table and project files show afterwards. Each test first saves a default
 * workspace in a temporary home, then opens the program on that home: the first as a process of
 * its own, the others as a shell inside the test. Input takes effect only while the event loop
 * runs, so results are awaited with RunLoopUntil or as pointer steps, each with its own sign of
 * completion. Several tests also leave a picture of the screen in the output folder.
 */
#include "workspace/NWorkspaceWindow.h"

#include "ExpectedTree.h"
#include "GuiLoop.h"
#include "MessageRecorder.h"
#include "PointerSteps.h"
#include "PoolImport.h"
#include "ProgramRun.h"
#include "ProgramSteps.h"
#include "ShellWindow.h"
#include "TestOutput.h"
#include "WindowPeers.h"
#include "WorkspaceFixture.h"
#include "app/Application.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "importwin/ParsingListDialogNew.h"
#include "native/XDragMotions.h"
#include "native/XRootPane.h"
#include "native/XTreeCtrl.h"
#include "prefs/NUserPreferences.h"
#include "project/ImportFileManager.h"
#include "project/NWorkspace.h"
#include "sheets/GelGridCell.h"
#include "sheets/GelStackPane.h"
#include "sheets/ImagePool.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/DelayedCallback.h"
#include "ui/DragAndDrop.h"
#include "ui/QMessage.h"
#include "ui/QTableControl.h"
#include "ui/QTableRowModel.h"
#include "ui/QTreeCtrl.h"
#include "workspace/NWorkspaceView.h"
#include "workspace/WorkspaceItems.h"

#include <gtest/gtest.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

namespace
{
// The path is joined to the macro at compile time, so the macro must expand to a string literal.
const std::string kSample =
    SPX_SAMPLES_DIR "/usr/lib/R/site-library/readMzXmlData/Examples/A1-0_A1.mzXML";

// A file that cannot be opened gives an empty text and no error, which suits its use in failure
// messages.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
/// The fixture workspace where the program looks with that home: the default workspace in
/// the projects folder of the documents folder (the home itself), the imported files in the
/// configuration folder; saved with both projects expanded down to their MS-Runs.
/// The label paths of the expanded items below parent.
void CollectExpandedLabels(QTreeCtrl& tree, const QTreeItem* parent, const std::string& prefix,
                           std::vector<std::string>& out)
{
    QTreeItemArray items;
    tree.CollectItems(parent, items, 0, 0);
    for (QTreeItem* item : items)
    {
        NString label;
        item->GetText(label);
        // With an empty prefix the top item gives "Alpha", and its child "M", reached with the
        // prefix "Alpha/", gives "Alpha/M".
        const std::string path = prefix + label.GetText();
        if (item->IsExpanded())
            out.push_back(path);
        // Runs for collapsed items too, so an expanded item below a collapsed one is still listed.
        // A parent comes before its children, which makes two lists comparable element by element.
        CollectExpandedLabels(tree, item, path + "/", out);
    }
}

// Works in two stages: the fixture builds the workspace on disk, then a window opened in this
// process expands the projects and saves. The window and its helpers are gone on return, before a
// test opens the program on the same home. False means that the build or the save failed, and
// callers must stop there.
bool BuildDefaultWorkspace(const TempFolder& home)
{
    WorkspaceLocations locations;
    locations.projectsFolder = NFolder(PathOf(home / "Spexia"), NStr("Projects"));
    locations.defaultWorkspace = PathOf(home / "Spexia/Projects/Experiment3.mws");
    locations.importedFiles = NFolder(PathOf(home / "config/Spexia"), NStr("Imported Files"));
    MessageRecorder boxes;
    WorkspaceTreeFixture fixture(locations, "Experiment3.mws");
    if (!fixture.Build())
        return false;
    // Replaces the folder's rights with those of the owner alone. It must follow Build, because
    // this overload throws when the folder does not exist.
    std::filesystem::permissions(home / "config/Spexia/Imported Files",
                                 std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    // Declared before the window so that it is destroyed after it.
    WorkspaceWindowPeers peers;
    NWorkspaceWindow window;
    // Must come before the save, since the expanded state is part of what the tests expect to find
    // when they open the workspace.
    for (QProjectItem* item : window.GetView().GetProjectItems())
        item->ExpandAll();
    return window.SaveWorkspace();
}
} // namespace

// The only test that runs the program as a separate process. It follows the program through the
// lines it prints, "ready " first and then "tree " with the path of a dump, and ends it with a
// signal.
TEST(WorkspaceProgram, AFreshHomeShowsTheDefaultWorkspaceInTheTree)
{
    TempFolder home;
    ASSERT_TRUE(BuildDefaultWorkspace(home));

    ProgramRun program(SPX_PROGRAM, home.Path());
    const pid_t pid = program.Start({}, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 120s), "") << ReadText(program.ErrorPath(1));
    const std::string line = program.WaitForLine("tree ", 10s);
    ASSERT_NE(line, "") << ReadText(program.ErrorPath(1));
    // "tree " has five characters, so the rest of the line is the path: "tree /tmp/a.tsv" gives
    // "/tmp/a.tsv".
    const std::string dump = ReadText(line.substr(5));
    // The tree of the headless window, expanded or not.
    EXPECT_EQ(dump, ExpectedTreeDump());
    // The comparison above does not stop the test on a mismatch, so the dump is kept for a look in
    // that case too.
    std::ofstream(OutputFolder() / "workspace-tree-program.tsv") << dump;
    // The drawing settles before the picture.
    EXPECT_TRUE(ShootSettledScreen("workspace-window.png"));

    // The program has to answer SIGTERM with an orderly end: exit code 0 is expected.
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 120s), 0) << ReadText(program.ErrorPath(1));
}

TEST(WorkspaceProgram, ADoubleClickOnAnMSRunOpensItsMatchSetAndMarksItsPath)
{
    TempFolder home;
    ASSERT_TRUE(BuildDefaultWorkspace(home));
    // Declared before the shell, so it is in place while the shell starts and is destroyed after
    // it. The boxes it recorded are printed when a check fails.
    FirstButton answers;
    ShellWindow shell(home.Path());
    NWorkspaceWindow* window = NWorkspaceWindow::Get();
    ASSERT_NE(window, nullptr);
    QTreeCtrl* tree = window->GetTree();
    auto* peer = dynamic_cast<XTreeCtrl*>(tree->GetTreePeer());
    ASSERT_NE(peer, nullptr);
    wxTreeCtrl& native = *peer->GetWidget();
    // Looks the path up from the top at each call, so the repeated checks below hold no item from
    // an earlier round.
    const auto find = [tree](const std::vector<std::string>& labels)
    { return FindTreeItem(*tree, labels); };
    QTreeItem* run = find({"Alpha", "M", "Match", "S1", "Aa1"});
    ASSERT_NE(run, nullptr);
    // The item has to be in view before a screen position is taken from it.
    ASSERT_TRUE(ShowTreeItem(native, *run));
    wxUIActionSimulator input;
    (void)input.MouseMove(TreeItemPoint(native, *run));
    (void)input.MouseDblClick();
    // The current sheet may be null or of another kind until the double click has been handled, so
    // both are tested in each round.
    ASSERT_TRUE(RunLoopUntil(
        []
        {
            Sheet* sheet = GetCurrentSheet();
            return sheet != nullptr && sheet->GetKind() == Sheet::kMatchSetSheet;
        },
        10000ms))
        << ::testing::PrintToString(answers.boxes);
    Sheet* sheet = GetCurrentSheet();
    // The sheet belongs to S1, the set directly above the MS-Run, not to M further up; its two
    // panes match the two MS-Runs of S1.
    EXPECT_EQ(std::string(sheet->GetTitle().GetText()), "S1");
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    EXPECT_EQ(panes.GetCount(), 2);
    // The rows with false matter as much as the others: a sibling set and the other project must
    // stay unmarked, or marking everything would pass.
    const std::vector<std::pair<std::vector<std::string>, bool>> marked = {
        {{"Alpha"}, true},
        {{"Alpha", "M"}, true},
        {{"Alpha", "M", "Match"}, true},
        {{"Alpha", "M", "Match", "S1"}, true},
        {{"Alpha", "M", "Match", "S2"}, false},
        {{"Beta"}, false}};
    // The path is marked in the tree's own time.
    (void)RunLoopUntil(
        [&]
        {
            return std::all_of(marked.begin(), marked.end(),
                               [&](const auto& entry)
                               {
                                   QTreeItem* item = find(entry.first);
                                   return item != nullptr &&
                                          native.IsBold(wxTreeItemId(item->GetHandle())) ==
                                              entry.second;
                               });
        });
    // The result of the wait is not used. Comparing again row by row makes a failure name the item
    // that is wrong.
    for (const auto& [path, bold] : marked)
    {
        QTreeItem* item = find(path);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(native.IsBold(wxTreeItemId(item->GetHandle())), bold) << path.back();
    }
    const std::filesystem::path shot = OutputFolder() / "workspace-window-opened.png";
    // Removes the picture of an earlier run, so that it cannot be taken for one made now.
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root " + shot.string()).c_str()), 0);
}

namespace
{
/// The single file named name below folder; empty when there is none.
std::filesystem::path FindFile(const std::filesystem::path& folder, const std::string& name)
{
    // The order of a directory walk is not specified, so with two files of that name either could
    // be returned; the caller has to ask for a unique one. A folder that does not exist makes the
    // iterator throw.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename() == name)
            return entry.path();
    return {};
}
} // namespace

TEST(WorkspaceProgram, TheExpandedViewListsTheRunsSelectedWithCtrlClicks)
{
    TempFolder home;
    ASSERT_TRUE(BuildDefaultWorkspace(home));
    FirstButton answers;
    ShellWindow shell(home.Path());
    NWorkspaceWindow* window = NWorkspaceWindow::Get();
    ASSERT_NE(window, nullptr);
    QTreeCtrl* tree = window->GetTree();
    wxTreeCtrl& native = *dynamic_cast<XTreeCtrl*>(tree->GetTreePeer())->GetWidget();
    // Selects one item as a user would; with ctrl the key is held around the click, so the item
    // joins the selection instead of replacing it. An ASSERT in here leaves only the lambda, not
    // the test.
    const auto click = [&](const std::vector<std::string>& labels, bool ctrl)
    {
        QTreeItem* found = FindTreeItem(*tree, labels);
        ASSERT_NE(found, nullptr);
        ASSERT_TRUE(ShowTreeItem(native, *found));
        wxUIActionSimulator input;
        (void)input.MouseMove(TreeItemPoint(native, *found));
        if (ctrl)
            (void)input.KeyDown(WXK_CONTROL);
        (void)input.MouseClick();
        if (ctrl)
            (void)input.KeyUp(WXK_CONTROL);
        // Waiting for the selection keeps the next click from arriving before this one has been
        // handled.
        EXPECT_TRUE(RunLoopUntil([&] { return found->IsSelected(); })) << labels.back();
    };
    // The two MS-Runs lie in different match sets, so the list has to cover a selection across S1
    // and S2.
    click({"Alpha", "M", "Match", "S1", "Aa2"}, false);
    click({"Alpha", "M", "Match", "S2", "Ab2"}, true);

    // The command is a switch: sent once it turns the expanded view on, and the same message sent
    // again below turns it off.
    QMessage command(NWorkspaceWindow::kExpandedViewCommand);
    ASSERT_TRUE(window->DoCommand(command));
    QTableRowModel& rows = window->GetTable()->GetRows();
    (void)RunLoopUntil([&] { return window->IsExpandedView() && rows.GetRecordCount() == 2; });
    EXPECT_TRUE(window->IsExpandedView());
    // Stops the test when the count is wrong, because the loop below asks for records 0 and 1.
    ASSERT_EQ(rows.GetRecordCount(), 2);
    EXPECT_EQ(rows.GetColumnCount(), 9);
    const std::filesystem::path project = home / "Spexia/Projects/Alpha";
    for (int r = 0; r < 2; ++r)
    {
        QTableRecord* record = rows.GetRecord(r);
        // The files are looked up by the name in the row itself, so the check does not depend on
        // the order of the rows.
        const std::string name = record->GetCell(0)->GetText().GetText();
        SCOPED_TRACE(name);
        const std::filesystem::path image = FindFile(project, name + ".ims");
        const std::filesystem::path data = FindFile(project, name + ".gda");
        ASSERT_FALSE(image.empty());
        ASSERT_FALSE(data.empty());
        const double bytes =
            double(std::filesystem::file_size(image) + std::filesystem::file_size(data));
        // The cell shows the size of both files together in units of 1024 bytes, rounded to the
        // nearest whole number with halves going up: 2560 bytes are 2.5 and show as "3".
        EXPECT_EQ(std::string(record->GetCell(7)->GetText().GetText()),
                  std::to_string(std::llround(bytes / 1024.0)));
    }
    const std::filesystem::path shot = OutputFolder() / "workspace-window-expanded.png";
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root " + shot.string()).c_str()), 0);

    // The view's state and the table's visibility are awaited together, as one may change before
    // the other.
    ASSERT_TRUE(window->DoCommand(command));
    (void)RunLoopUntil([&]
                       { return !window->IsExpandedView() && !window->GetTable()->IsVisible(); });
    EXPECT_FALSE(window->IsExpandedView());
    EXPECT_FALSE(window->GetTable()->IsVisible());
}

TEST(WorkspaceProgram, ADoubleClickOnTheClassItemOpensOneStackPerTopClass)
{
    TempFolder home;
    ASSERT_TRUE(BuildDefaultWorkspace(home));
    FirstButton answers;
    // Lives outside the block below, which holds the first shell. The block's end destroys that
    // shell before a second one opens the same home.
    std::vector<std::string> expandedBefore;
    {
        ShellWindow shell(home.Path());
        NWorkspaceWindow* window = NWorkspaceWindow::Get();
        ASSERT_NE(window, nullptr);
        QTreeCtrl* tree = window->GetTree();
        wxTreeCtrl& native = *dynamic_cast<XTreeCtrl*>(tree->GetTreePeer())->GetWidget();
        // Read from the inside out: "Alpha" at the top, "M" below it, then the "Class" item of
        // that match set.
        QTreeItem* classes = tree->FindItem(
            tree->FindItem(tree->FindItem(nullptr, NStr("Alpha"), 0, 0), NStr("M"), 0, 0),
            NStr("Class"), 0, 0);
        ASSERT_NE(classes, nullptr);
        ASSERT_TRUE(ShowTreeItem(native, *classes));
        wxUIActionSimulator input;
        (void)input.MouseMove(TreeItemPoint(native, *classes));
        (void)input.MouseDblClick();
        ASSERT_TRUE(RunLoopUntil(
            []
            {
                Sheet* sheet = GetCurrentSheet();
                return sheet != nullptr && sheet->GetKind() == Sheet::kAnalysisSetSheet;
            },
            10000ms))
            << ::testing::PrintToString(answers.boxes);
        NDynamicArray<GelPane*> panes;
        GetCurrentSheet()->GetAllPanes(panes);
        // A set keeps each title once, so four panes in one stack leave a single entry. Panes
        // without a cell or a stack are passed over.
        std::set<std::string> stacks;
        for (GelPane* pane : panes)
            if (GelGridCell* cell = pane->GetGridCell())
                if (GelStackPane* stack = cell->GetStackPane())
                    stacks.insert(stack->GetTitle().GetText());
        // The class tree's one top-level class, the group with its four MS-Runs.
        EXPECT_EQ(panes.GetCount(), 4);
        EXPECT_EQ(stacks, std::set<std::string>{"G"});
        EXPECT_TRUE(
            RunLoopUntil([&] { return native.IsBold(wxTreeItemId(classes->GetHandle())); }));
        // Taken right before the close, because a second start has to bring back the state at that
        // moment and not the one saved by BuildDefaultWorkspace.
        CollectExpandedLabels(*tree, nullptr, "", expandedBefore);
        ASSERT_TRUE(shell.shell->Close());
    }
    // A second start shows the same items expanded.
    ShellWindow again(home.Path());
    std::vector<std::string> expandedAfter;
    CollectExpandedLabels(*NWorkspaceWindow::Get()->GetTree(), nullptr, "", expandedAfter);
    // Two empty lists would be equal as well, so the first must be shown to hold something.
    EXPECT_FALSE(expandedBefore.empty());
    EXPECT_EQ(expandedAfter, expandedBefore);
}

namespace
{
/// The Ctrl key pressed or let go, taken once the keyboard's state shows it.
PointerStep CtrlKey(bool down)
{
    // A step pairs an action with the condition that shows it was taken. Asking for the key's real
    // state keeps the following press or release from overtaking the Ctrl key.
    return {[down]
            {
                if (down)
                    (void)wxUIActionSimulator().KeyDown(WXK_CONTROL);
                else
                    (void)wxUIActionSimulator().KeyUp(WXK_CONTROL);
            },
            [down] { return wxGetKeyState(WXK_CONTROL) == down; }};
}

/// Drags the item at from onto the item at to with the left button, through the pointer
/// moves a user makes, each taken by the tree before the next; Ctrl is held from the press to
/// the release when told. Then waits until the pointer is free and dropped answers true,
/// however long a loaded machine takes.
void DragItem(XTreeCtrl& peer, QTreeItem* from, QTreeItem* to, bool ctrl,
              const std::function<bool()>& dropped)
{
    wxTreeCtrl& native = *peer.GetWidget();
    ASSERT_TRUE(ShowTreeItem(native, *from));
    ASSERT_TRUE(ShowTreeItem(native, *to));
    // Both points are taken after both items have been shown, since showing the second may scroll
    // the first.
    const wxPoint a = TreeItemPoint(native, *from, 6);
    const wxPoint b = TreeItemPoint(native, *to, 6);
    EventWitness seen;
    // The pause keeps the coming press from being joined with an earlier click into a double
    // click.
    std::vector<PointerStep> steps{DoubleClickPause(), MoveStep(seen, a)};
    if (ctrl)
        steps.push_back(CtrlKey(true));
    steps.push_back(DownStep(seen));
    // Ten even moves; multiplying before dividing makes the last one land exactly on b. From (10,
    // 20) to (110, 70), step 3 goes to (40, 35).
    for (int step = 1; step <= 10; ++step)
        steps.push_back(MoveStep(seen, a + (b - a) * step / 10));
    // Does nothing but wait until the tree reports a drag; a release before that would count as a
    // mere click.
    steps.push_back({[] {}, [&peer] { return peer.IsDragging(); }});
    steps.push_back(UpStep(seen));
    // Ctrl is let go after the button, so that it still counts at the drop.
    if (ctrl)
        steps.push_back(CtrlKey(false));
    // A failure leaves only this function; the test goes on and its own checks then show what is
    // missing.
    ASSERT_TRUE(RunSteps(
        steps, [&] { return wxWindow::GetCapture() == nullptr && dropped(); }, 60s))
        << "the drop did not take";
}

// Names come in child order, but fusion leaves are left out. The result can therefore be shorter
// than GetChildCount, and its positions equal those of GetChild only while no such leaf comes
// before.
std::vector<std::string> ChildNames(NPopulation* node)
{
    std::vector<std::string> out;
    for (NPopulation* child : node->GetChildren())
    {
        if (child->IsFusionLeaf())
            continue;
        NString name;
        child->GetFileName(name);
        out.emplace_back(name.GetText());
    }
    return out;
}
} // namespace

TEST(WorkspaceProgram, MSRunsAndMatchSetsAreDraggedWithTheMouse)
{
    ASSERT_TRUE(std::filesystem::exists(kSample)) << "scripts/setup.sh fetches the samples";
    TempFolder home;
    ASSERT_TRUE(BuildDefaultWorkspace(home));
    FirstButton answers;
    ShellWindow shell(home.Path());
    // A run imported into the image pool through "File > Import > MS-Data...".
    shell.App().GetUserPreferences().lcms.endImportMessage = false;
    // The checks inside ImportIntoPool can leave only that function; the macro carries their
    // failure over to this test.
    ASSERT_NO_FATAL_FAILURE(ImportIntoPool(shell.App(), {kSample}));
    Sheet* poolSheet = GetImagePoolSheet();
    ASSERT_NE(poolSheet, nullptr);
    NDynamicArray<GelPane*> poolPanes;
    poolSheet->GetAllPanes(poolPanes);
    ASSERT_EQ(poolPanes.GetCount(), 1) << ::testing::PrintToString(answers.boxes);
    // Copied as text before the drags, because the last one takes the file out of the pool while
    // its old path is still needed at the end.
    const std::string imported = poolPanes[0]->GetGel().GetId().GetPath().GetText();
    ASSERT_EQ(std::filesystem::path(imported).filename(), "A1-0_A1.ims");
    NWorkspaceWindow* window = NWorkspaceWindow::Get();
    ASSERT_NE(window, nullptr);
    QTreeCtrl* tree = window->GetTree();
    XTreeCtrl& peer = *dynamic_cast<XTreeCtrl*>(tree->GetTreePeer());
    const auto find = [tree](const std::vector<std::string>& labels)
    { return FindTreeItem(*tree, labels); };
    auto* m = dynamic_cast<QMatchSetItem*>(find({"Alpha", "M"}));
    auto* s1 = dynamic_cast<QMatchSetItem*>(find({"Alpha", "M", "Match", "S1"}));
    auto* s2 = dynamic_cast<QMatchSetItem*>(find({"Alpha", "M", "Match", "S2"}));
    // dynamic_cast gives null for a null item as well as for one of another type, so this one
    // check covers both.
    ASSERT_TRUE(m != nullptr && s1 != nullptr && s2 != nullptr);

    // An MS-Run of S1 onto S2 of the same project: added there, kept in S1.
    DragItem(peer, find({"Alpha", "M", "Match", "S1", "Aa1"}), s2, false,
             [&] { return ChildNames(s2->GetNode()).size() == 3; });
    EXPECT_EQ(ChildNames(s2->GetNode()), (std::vector<std::string>{"Ab1", "Ab2", "Aa1"}))
        << ::testing::PrintToString(answers.boxes);
    EXPECT_EQ(ChildNames(s1->GetNode()), (std::vector<std::string>{"Aa1", "Aa2"}));

    // S1 onto its parent with Ctrl held: a copy at the end of M, without a question.
    const std::size_t boxes = answers.boxes.size();
    DragItem(peer, find({"Alpha", "M", "Match", "S1"}), m, true,
             [&] { return ChildNames(m->GetNode()).size() == 4; });
    const std::vector<std::string> children = ChildNames(m->GetNode());
    ASSERT_EQ(children.size(), 4u) << ::testing::PrintToString(answers.boxes);
    // The copy stands at index 3, behind the three children M had before, and brings the MS-Runs
    // of S1 with it.
    EXPECT_EQ(ChildNames(m->GetNode()->GetChild(3)), (std::vector<std::string>{"Aa1", "Aa2"}));
    EXPECT_EQ(answers.boxes.size(), boxes) << ::testing::PrintToString(answers.boxes);

    // The pool's file onto S2: a new MS-Run of S2 on a copy in "Raw Images", gone from the pool.
    QTreeItem* pool = find({"Image Pool"});
    ASSERT_NE(pool, nullptr);
    pool->Expand();
    // Filled in by the condition of the wait, since the file's item may appear only some time
    // after the pool is expanded.
    QTreeItem* file = nullptr;
    (void)RunLoopUntil([&]
                       { return (file = tree->FindItem(pool, NStr("A1-0_A1"), 0, 0)) != nullptr; });
    ASSERT_NE(file, nullptr);
    DragItem(peer, file, s2, false,
             [&]
             {
                 // The drop is complete only when both halves have happened. "Image Pool" is
                 // looked up anew each time, so no item is held while the tree changes.
                 return ChildNames(s2->GetNode()).size() == 4 &&
                        tree->FindItem(find({"Image Pool"}), NStr("A1-0_A1"), 0, 0) == nullptr;
             });
    EXPECT_EQ(ChildNames(s2->GetNode()),
              (std::vector<std::string>{"Ab1", "Ab2", "Aa1", "A1-0_A1"}))
        << ::testing::PrintToString(answers.boxes);
    EXPECT_TRUE(std::filesystem::exists(home / "Spexia/Projects/Alpha/Raw Images/A1-0_A1.ims"));
    EXPECT_EQ(tree->FindItem(find({"Image Pool"}), NStr("A1-0_A1"), 0, 0), nullptr);
    // Besides the tree, the import manager must have let go of the file under its old path.
    EXPECT_EQ(shell.App().GetWorkspace().GetImportFileManager().FindContainerOfFile(
                  PathOf(imported)),
              nullptr);

    // Gives the window time to draw the result before the picture is taken.
    RunLoopFor(500ms);
    const std::filesystem::path shot = OutputFolder() / "workspace-drop.png";
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root " + shot.string()).c_str()), 0);
}

namespace
{
/// True while a drag of the program runs (its objects are on offer).
bool DragRuns()
{
    return DragAndDrop::DropTarget::GetOfferedObjects() != nullptr;
}

/// Drags pane (its label) with the mouse onto the tree item target; atDrop runs as the button
/// is released. The moves the wait for the drag's start takes show in no state of the program:
/// they are paced. Once the drag runs, the last move is taken when its drag motion has reached
/// the tree, and the release follows. False when the gesture did not end in time.
bool DragPaneOnto(GelPane& pane, QTreeItem& target, wxTreeCtrl& native,
                  const std::function<void()>& atDrop)
{
    // Shared because the step below keeps its own copy of the pointer in its condition.
    const auto motions = std::make_shared<XDragMotions>();
    // Without the watch the arrival of the last move could not be seen, so the gesture is given up
    // before the button is pressed.
    if (!motions->Watching())
        return false;
    const wxWindow& sheetsWindow =
        *static_cast<XRootPane*>(GetSheetsManager()->GetPeer())->GetWindow();
    // Takes two conversions: from the cell to the root pane's coordinates, then from its window to
    // the screen.
    const QPoint label = pane.GetGridCell()->MapPointTo(QPoint(6, 6), nullptr);
    const wxPoint start = sheetsWindow.ClientToScreen(wxPoint(label.x, label.y));
    if (!ShowTreeItem(native, target))
        return false;
    // Taken after the target has been shown, because showing it may scroll the tree.
    const wxPoint end = TreeItemPoint(native, target, 8);
    EventWitness seen;
    std::vector<PointerStep> steps = {MoveStep(seen, start), DownStep(seen)};
    for (int step = 1; step <= 8; ++step)
        steps.push_back(PacedMoveTo(start + (end - start) * step / 8));
    steps.push_back({[] {}, &DragRuns});
    // The eighth move already ended at end, and moving to the same place would cause no motion.
    // Two pixels further gives one that can be recognised by its coordinates.
    const wxPoint over = end + wxPoint(2, 0);
    steps.push_back({[over] { (void)wxUIActionSimulator().MouseMove(over); },
                     [motions, over] { return motions->x == over.x && motions->y == over.y; }});
    // atDrop runs in the same action as the release, before the loop turns to the next step, so it
    // sees the state at the moment of the drop.
    steps.push_back({[atDrop]
                     {
                         (void)wxUIActionSimulator().MouseUp();
                         atDrop();
                     }});
    return RunPointerSteps(
        std::move(steps), [] { return wxWindow::GetCapture() == nullptr; }, 60s);
}
} // namespace

TEST(WorkspaceProgram, APoolPaneDraggedOntoAMatchSetAddsItsMSRunAfterTheDropAndASetPaneIsRefused)
{
    TempFolder home;
    ASSERT_TRUE(BuildDefaultWorkspace(home));
    const std::filesystem::path poolFile = home / "config/Spexia/Imported Files/pool.ims";
    {
        // The block lets go of the gel before the shell is opened on the file it has saved.
        Ptr<Gel> gel;
        CreateGelForNewFile(PathOf(poolFile.string()), gel);
        ASSERT_TRUE(gel->EnsureImage() && gel->Save(Gel::kDefaultParts));
    }
    FirstButton answers;
    ShellWindow shell(home.Path());
    NWorkspaceWindow* window = NWorkspaceWindow::Get();
    ASSERT_NE(window, nullptr);
    QTreeCtrl* tree = window->GetTree();
    wxTreeCtrl& native = *dynamic_cast<XTreeCtrl*>(tree->GetTreePeer())->GetWidget();
    QTreeItem* s2 = tree->FindItem(
        tree->FindItem(tree->FindItem(tree->FindItem(nullptr, NStr("Alpha"), 0, 0), NStr("M"), 0, 0),
                       NStr("Match"), 0, 0),
        NStr("S2"), 0, 0);
    auto* s2Set = dynamic_cast<QMatchSetItem*>(s2);
    ASSERT_NE(s2Set, nullptr);
    // A pane of a match-set sheet (S1's, opened by a double click on its MS-Run) is refused.
    QTreeItem* run = tree->FindItem(s2->GetParentItem()->FindChild(NStr("S1"), 0, 0), NStr("Aa1"), 0, 0);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(ShowTreeItem(native, *run));
    (void)wxUIActionSimulator().MouseMove(TreeItemPoint(native, *run));
    (void)wxUIActionSimulator().MouseDblClick();
    ASSERT_TRUE(RunLoopUntil(
        []
        {
            Sheet* sheet = GetCurrentSheet();
            return sheet != nullptr && sheet->GetKind() == Sheet::kMatchSetSheet;
        }))
        << ::testing::PrintToString(answers.boxes);
    Sheet* matchSetSheet = GetCurrentSheet();
    NDynamicArray<GelPane*> setPanes;
    matchSetSheet->GetAllPanes(setPanes);
    ASSERT_GT(setPanes.GetCount(), 0);
    matchSetSheet->SelectAllPanes(true);
    RunLoopFor(800ms);
    // The gesture itself must run to its end here too; the refusal shows only in the unchanged
    // children of S2.
    ASSERT_TRUE(DragPaneOnto(*setPanes[0], *s2, native, [] {}));
    // A deliberate pause: an MS-Run added after the drop, which must not come, would come
    // within it.
    RunLoopFor(1000ms);
    EXPECT_EQ(ChildNames(s2Set->GetNode()), (std::vector<std::string>{"Ab1", "Ab2"}))
        << ::testing::PrintToString(answers.boxes);

    // The same gesture from the image pool sheet adds the pane's MS-Run.
    ASSERT_TRUE(OpenInImagePool(PathOf(poolFile.string())));
    Sheet* pool = GetImagePoolSheet();
    ASSERT_NE(pool, nullptr);
    GelPane* pane = pool->FindPaneOfFile(PathOf(poolFile.string()));
    ASSERT_NE(pane, nullptr);
    pane->GetGridCell()->GetStackPane()->SetLayout(0, 0);
    pool->SelectAllPanes(true);
    RunLoopFor(800ms);
    // The MS-Run is not added while the drop runs, only once it has returned.
    std::size_t childrenAtDrop = 0;
    ASSERT_TRUE(DragPaneOnto(*pane, *s2, native,
                             [&] { childrenAtDrop = s2Set->GetNode()->GetChildCount(); }));
    // S2 still has just Ab1 and Ab2 at the release; the third child is awaited next.
    EXPECT_EQ(childrenAtDrop, 2u);
    ASSERT_TRUE(RunLoopUntil([&] { return s2Set->GetNode()->GetChildCount() == 3; }))
        << ::testing::PrintToString(answers.boxes);
    NString name;
    // Index 2 is the place behind those two, and the wait above has made sure that it exists.
    s2Set->GetNode()->GetChild(2)->GetFileName(name);
    EXPECT_EQ(std::string(name.GetText()), "pool");
}
