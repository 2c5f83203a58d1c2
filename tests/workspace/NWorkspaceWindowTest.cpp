/*
 * Runs the workspace window against a saved fixture workspace, with a fake tree, recorded message
 * boxes and a clock moved by hand. The tests act through the window or its view and then look at
 * three places: the tree items, the project data behind them and the boxes shown. They cover
 * building and rebuilding the tree, pasting, file states, the expanded items kept in the workspace
 * file, the periodic reload question and the docked, expanded view. The last test repeats saving,
 * restoring and the reload question with a second process, driven line by line through pipes.
 */
#include "workspace/NWorkspaceWindow.h"

#include "DockingFakes.h"
#include "ManualClock.h"
#include "MessageRecorder.h"
#include "RunXmllint.h"
#include "ExpectedTree.h"
#include "WindowPeers.h"
#include "WorkspaceFixture.h"
#include "base/NStr.h"
#include "project/NPopulationLeaf.h"
#include "project/NWorkspace.h"
#include "sheets/ImagePoolItems.h"
#include "sheets/WorkspaceView.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QDockingManager.h"
#include "ui/QMessage.h"
#include "ui/QTreeCtrl.h"
#include "workspace/NWorkspaceView.h"
#include "workspace/WorkspaceItems.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
/// The fixture workspace built and saved, and the window over the fake tree.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture comes first because the window is given no workspace and shows what is
        // already there. The peers member exists before SetUp runs, so creating the window fills
        // peers.tree.
        ASSERT_TRUE(fixture.Build());
        window = std::make_unique<NWorkspaceWindow>();
        ASSERT_NE(peers.tree, nullptr);
    }
    void TearDown() override
    {
        // The window goes before the callbacks are deleted, so nothing it leaves in the queue can
        // fire in a later test.
        window.reset();
        QDelayedCallbackManager::Get().DeleteAll();
    }

    [[nodiscard]] QTreeItem* Find(const std::vector<std::string>& labels) const
    {
        const QTreeItem* parent = nullptr;
        QTreeItem* found = nullptr;
        for (const std::string& label : labels)
        {
            // A null parent means the top level; after that each label is looked up from the item
            // found for the one before. An empty list gives nullptr.
            found = window->GetTree()->FindItem(parent, NStr(label.c_str()), 0, 0);
            if (found == nullptr)
                return nullptr;
            parent = found;
        }
        return found;
    }

    // Declared so that the window is destroyed first and the fixture, which holds the projects it
    // shows, last.
    WorkspaceTreeFixture fixture;
    MessageRecorder boxes;
    WorkspaceWindowPeers peers;
    std::unique_ptr<NWorkspaceWindow> window;
};
} // namespace

TEST_F(WindowTest, RebuildShowsThePoolAndEveryProjectInTheWorkspaceOrder)
{
    const std::string dump = DumpTree(*peers.tree);
    // Written before the comparison, so the actual tree is on disk to look at when the comparison
    // fails.
    WriteDump(dump, "workspace-tree.tsv");
    EXPECT_EQ(dump, ExpectedTreeDump());
}

namespace
{
/// A top-level item that records what a paste asks of it and makes one new item per drop.
class RecordingTarget : public QTreeItem
{
public:
    explicit RecordingTarget(QTreeCtrl* tree) : QTreeItem(tree, nullptr, false, true)
    {
        SetType(901);
        SetText(NStr("target"));
    }
    bool CanAccept(QTreeItem* item, bool copy) override
    {
        asked.push_back(copy);
        // The target's own type is 901, so by default it would not accept itself; a test that
        // wants that changes its type to 900.
        return item->GetType() == 900;
    }
    bool DropItems(QTreeItemArray& items, QTreeItemArray& newItems, int flags,
                   NString& /*message*/) override
    {
        dropFlags.push_back(flags);
        // Items are summed over all calls while dropFlags gets one entry a call, so a test can
        // tell one drop of two items from two drops of one.
        dropped += items.GetCount();
        (void)newItems.Add(new QTreeItem(this, nullptr, false));
        return true;
    }

    // One entry for each CanAccept call, holding the copy argument it got.
    std::vector<bool> asked;
    std::vector<int> dropFlags;
    int dropped = 0;
};

/// A selected top-level item of the given kind.
QTreeItem* AddSelected(QTreeCtrl* tree, int kind, const char* label)
{
    auto* item = new QTreeItem(tree, nullptr, false, true);
    item->SetType(kind);
    item->SetText(NStr(label));
    item->SetSelected(nullptr, true);
    return item;
}

int CountBoxes(const MessageRecorder& boxes, const std::string& text)
{
    int count = 0;
    for (const MessageRecorder::Message& m : boxes.Messages())
        count += m.text == text ? 1 : 0;
    return count;
}
} // namespace

TEST_F(WindowTest, PasteAsksAndDropsWithTheCopyBitOnlyAfterCopy)
{
    struct Case
    {
        // The mode goes to the clipboard; askedCopy is what CanAccept must then be told and flags
        // what DropItems must get. A cut passes 0, without even the bit that allows a copy.
        const char* name;
        int mode;
        bool askedCopy;
        int flags;
    };
    const Case cases[] = {
        {"Copy", QTreeCtrl::Clipboard::kCopy, true, QTreeItem::kDropMayCopy | QTreeItem::kDropCopy},
        {"Cut", QTreeCtrl::Clipboard::kCut, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QTreeCtrl* tree = window->GetTree();
        // The first case leaves its pasted item selected, which would otherwise count among the
        // items of the second.
        tree->DeselectAll();
        auto* target = new RecordingTarget(tree);
        QTreeItem* first = AddSelected(tree, 900, "first");
        (void)AddSelected(tree, 900, "second");
        // Only first is handed over, yet two questions and two dropped items are expected below:
        // the other selected item goes along.
        ASSERT_FALSE(tree->GetClipboard().Set(first, c.mode));
        QTreeItemArray made;
        EXPECT_TRUE(window->GetView().Paste(target, made));
        // Parentheses make two equal entries, one for each item asked about. The braces in the
        // next check make a single entry, because both items must arrive in one drop.
        EXPECT_EQ(target->asked, std::vector<bool>(2, c.askedCopy));
        EXPECT_EQ(target->dropFlags, std::vector<int>{c.flags});
        EXPECT_EQ(target->dropped, 2);
        ASSERT_EQ(made.GetCount(), 1);
        // The selection moves from the source items to the new one.
        EXPECT_TRUE(made[0]->IsSelected());
        EXPECT_FALSE(first->IsSelected());
        EXPECT_EQ(CountBoxes(boxes, "Paste not possible."), 0);
    }
}

TEST_F(WindowTest, ItemsPastedOntoThemselvesAreRefusedOnceWhileTheOthersAreDropped)
{
    QTreeCtrl* tree = window->GetTree();
    tree->DeselectAll();
    auto* target = new RecordingTarget(tree);
    // With type 900 the target would accept itself, so its refusal must come from the paste and
    // not from CanAccept.
    target->SetType(900);
    target->SetSelected(nullptr, true);
    QTreeItem* other = AddSelected(tree, 900, "other");
    (void)AddSelected(tree, 900, "third");
    ASSERT_FALSE(tree->GetClipboard().Set(other, QTreeCtrl::Clipboard::kCopy));
    QTreeItemArray made;
    EXPECT_TRUE(window->GetView().Paste(target, made));
    // Three items are selected: the target is left out with one box, and other and third still
    // arrive.
    EXPECT_EQ(target->dropped, 2);
    EXPECT_EQ(CountBoxes(boxes, "Paste not possible."), 1);
}

TEST_F(WindowTest, AMatchSetPastedOntoItselfChangesNothing)
{
    QTreeItem* s2 = Find({"Alpha", "M", "Match", "S2"});
    ASSERT_NE(s2, nullptr);
    window->GetTree()->DeselectAll();
    s2->SetSelected(nullptr, true);
    ASSERT_FALSE(window->GetTree()->GetClipboard().Set(s2, QTreeCtrl::Clipboard::kCopy));
    const std::string before = DumpTree(*peers.tree);
    QTreeItemArray made;
    // Here the item is the only one pasted, so nothing is left to drop and Paste reports failure,
    // unlike the mixed selection in the test before.
    EXPECT_FALSE(window->GetView().Paste(s2, made));
    EXPECT_EQ(made.GetCount(), 0);
    EXPECT_EQ(CountBoxes(boxes, "Paste not possible."), 1);
    EXPECT_EQ(fixture.alpha.root->GetChildCount(), 3);
    EXPECT_EQ(DumpTree(*peers.tree), before);
}

TEST_F(WindowTest, AProjectFileDeletedOutsideShowsItsImageAtTheNextStateRefresh)
{
    QTreeItem* alpha = Find({"Alpha"});
    ASSERT_NE(alpha, nullptr);
    const std::string file = fixture.ProjectFile("Alpha");
    const std::string aside = file + ".aside";
    // Renamed instead of deleted, so that the same file can come back for the second half of the
    // test.
    std::filesystem::rename(file, aside);
    // The tree does not notice the rename by itself: image 6 stays until the states are refreshed,
    // then 7 is shown while the file is away.
    EXPECT_EQ(alpha->GetShownImage(), 6);
    window->GetView().RefreshProjectStates();
    EXPECT_EQ(alpha->GetShownImage(), 7);
    // Beta's file was not touched, so its image must stay as it was.
    EXPECT_EQ(Find({"Beta"})->GetShownImage(), 6);
    std::filesystem::rename(aside, file);
    window->GetView().RefreshProjectStates();
    EXPECT_EQ(alpha->GetShownImage(), 6);
    // Refreshing states is no change of the tree.
    EXPECT_FALSE(window->GetTree()->IsModified());
}

TEST_F(WindowTest, EachRebuildSeesTheFilesAsTheyAreThen)
{
    // The same leaf is shown twice, as child 1 of the match set s1 and as entry 1 of the class c1.
    // The assertion below makes sure of it, since the test compares the images of both items.
    NPopulationLeaf* leaf = static_cast<NPopulationLeaf*>(fixture.alpha.s1->GetChild(1));
    const std::string file = leaf->GetImageID().GetPath().GetText();
    ASSERT_EQ(fixture.alpha.c1->GetGels()[1]->GetLeaf(), leaf);
    // Looks both items up through their views at each call, because a rebuild may have replaced
    // the items of an earlier call.
    const auto images = [&]
    {
        const ViewManager& entry = fixture.alpha.c1->GetGels()[1]->GetView();
        return std::pair(FakeTreePeer::NodeOf(TreeItemOf(leaf->GetView()))->image,
                         FakeTreePeer::NodeOf(TreeItemOf(entry))->image);
    };
    const std::pair<int, int> shown = images();
    // Without this the check after the rename could pass even if the rebuild changed nothing.
    ASSERT_NE(shown.first, WorkspaceImage::kMissingFile);
    ASSERT_NE(shown.second, WorkspaceImage::kMissingFile);

    std::filesystem::rename(file, file + ".away");
    window->GetView().Rebuild();
    EXPECT_EQ(images(), std::pair(WorkspaceImage::kMissingFile, WorkspaceImage::kMissingFile));

    std::filesystem::rename(file + ".away", file);
    window->GetView().Rebuild();
    EXPECT_EQ(images(), shown);
}

TEST_F(WindowTest, AProjectAddedWithoutPredecessorIsFirstInTheWorkspaceButLastInTheTree)
{
    NProject* gamma = fixture.projects.CreateProject(
        false, NStr("Gamma"), NStr(""), PathOf(fixture.ProjectFile("Gamma")));
    ASSERT_NE(gamma, nullptr);
    NWorkspaceView& view = window->GetView();
    QProjectItem* item = view.AddProjectItem(gamma, nullptr);
    ASSERT_NE(item, nullptr);
    // The workspace puts a project without predecessor at the front, while its tree item is
    // appended: four top items, the new one at index 3.
    EXPECT_EQ(fixture.workspace.GetVisibleProjects().front(), gamma);
    QTreeItemArray top;
    ASSERT_TRUE(window->GetTree()->GetTopItems(top));
    ASSERT_EQ(top.GetCount(), 4);
    EXPECT_EQ(top[3], item);

    // A rebuild follows the workspace order, so Gamma moves from index 3 to index 1, ahead of the
    // other projects.
    view.Rebuild();
    ASSERT_TRUE(window->GetTree()->GetTopItems(top));
    ASSERT_EQ(top.GetCount(), 4);
    NString label;
    top[1]->GetText(label);
    EXPECT_EQ(Str(label), "Gamma");
    // One entry per project, however often the tree is rebuilt.
    view.Rebuild();
    ASSERT_EQ(view.GetProjectItems().size(), 3u);
    EXPECT_EQ(view.GetProjectItems()[0]->GetProject(), gamma);
    EXPECT_EQ(view.GetProjectItems()[2]->GetProject(), fixture.beta.project);
}

namespace
{
/// The labels of the expanded items, as paths from the top.
void CollectExpanded(QTreeCtrl& tree, const QTreeItem* parent, const std::string& prefix,
                     std::vector<std::string>& out)
{
    QTreeItemArray items;
    // A null parent collects the top level. Items below a collapsed one are visited too, so an
    // expanded child of a collapsed parent is also listed; a parent comes before its children.
    tree.CollectItems(parent, items, 0, 0);
    for (QTreeItem* item : items)
    {
        NString label;
        item->GetText(label);
        const std::string path = prefix + Str(label);
        if (item->IsExpanded())
            out.push_back(path);
        CollectExpanded(tree, item, path + "/", out);
    }
}
} // namespace

TEST_F(WindowTest, ExpandedItemsAreSavedWithTheWorkspaceAndRestoredOnTheNextOpening)
{
    // Parents come before their children, and the pool stands for a branch outside the projects.
    for (const std::vector<std::string>& path :
         std::vector<std::vector<std::string>>{{"Image Pool"}, {"Alpha"}, {"Alpha", "M"},
                                               {"Alpha", "M", "Match"},
                                               {"Alpha", "M", "Match", "S1"}})
    {
        QTreeItem* item = Find(path);
        ASSERT_NE(item, nullptr);
        item->Expand();
    }
    ASSERT_TRUE(window->SaveWorkspace());
    const std::string file = fixture.WorkspacePath();
    EXPECT_EQ(RunXmllint(file), 0);
    // The nesting of the Item elements mirrors the tree, so the path to S1 only matches if its
    // parents were written around it.
    const std::optional<std::string> found = RunXmllintXPath(
        file, "string(/Workspace/Workspace_View/Projects/Display/Item[@Name='Alpha' and "
              "@State='1']/Item[@Name='M']/Item[@Name='Match']/Item[@Name='S1']/@State)");
    EXPECT_EQ(found, std::optional<std::string>("1"));
    window.reset();

    // A new manager and a new workspace share no objects with the fixture, so the expanded state
    // can only come from the file.
    ProjectsManager projects;
    NWorkspace reopened(projects, WorkspaceTreeFixture::Locations(fixture.temp));
    ASSERT_TRUE(reopened.Open(PathOf(file)));
    // Installed before the window is made, as the window is not told which workspace to show. The
    // view part is read afterwards, when there is a tree to expand.
    InstallWorkspace(&reopened);
    window = std::make_unique<NWorkspaceWindow>();
    EXPECT_TRUE(reopened.ReadDesktopAndView());
    std::vector<std::string> expanded;
    CollectExpanded(*window->GetTree(), nullptr, "", expanded);
    EXPECT_EQ(expanded, (std::vector<std::string>{"Image Pool", "Alpha", "Alpha/M",
                                                  "Alpha/M/Match", "Alpha/M/Match/S1"}));
    // The window must go before reopened, a local, is destroyed. Installing the fixture's
    // workspace again keeps TearDown from meeting a pointer to the dead one.
    window.reset();
    InstallWorkspace(&fixture.workspace);
}

namespace
{
/// The questions asked so far whose main text is the reload question.
std::vector<MessageRecorder::Message> ReloadQuestions(const MessageRecorder& boxes)
{
    std::vector<MessageRecorder::Message> out;
    for (const MessageRecorder::Message& m : boxes.Messages())
        if (m.text == "Do you want to reload the following Projects?")
            out.push_back(m);
    return out;
}

int LinesNaming(const std::string& text, const std::string& name)
{
    int count = 0;
    std::istringstream lines(text);
    // Counts lines, not occurrences: a line with the name in both title and path counts once.
    for (std::string line; std::getline(lines, line);)
        count += line.find(name) != std::string::npos ? 1 : 0;
    return count;
}

/// The project file looks written an hour from now.
void TouchLater(const std::string& file)
{
    // An hour is far beyond the resolution of file times, so the file is plainly newer than
    // anything read during the test. The manual clock plays no part in this.
    std::filesystem::last_write_time(
        file, std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
}
} // namespace

/// The clock starts before the window schedules its checks.
class PeriodicCheckTest : public WindowTest
{
protected:
    // Moves the clock and runs what has become due, so a period of 900 seconds passes without
    // waiting.
    void Fire(double seconds)
    {
        clock.Advance(seconds);
        QDelayedCallbackManager::Get().FireDue();
    }

    ManualClock clock;
};

TEST_F(PeriodicCheckTest, AChangedProjectIsOfferedEvery900SecondsAndReloadedAloneOnYes)
{
    const std::string alphaFile = fixture.ProjectFile("Alpha");
    // 899 seconds and then 1 more test the limit from both sides: nothing may happen before the
    // 900th second.
    Fire(899);
    EXPECT_TRUE(ReloadQuestions(boxes).empty());
    Fire(1);
    // No project file is newer: no question.
    EXPECT_TRUE(ReloadQuestions(boxes).empty());

    TouchLater(alphaFile);
    // Beta gets an unsaved change in memory. Reloading it along with Alpha would lose the comment,
    // which is checked at the end.
    fixture.beta.project->SetComment(NStr("changed meanwhile"));
    fixture.beta.project->SetModified(true);
    boxes.Answer(NTaskDialogPresenter::kFirstButton + 1); // No
    Fire(899);
    EXPECT_TRUE(ReloadQuestions(boxes).empty());
    Fire(1);
    ASSERT_EQ(ReloadQuestions(boxes).size(), 1u);
    EXPECT_EQ(ReloadQuestions(boxes)[0].title, "Projects");
    EXPECT_EQ(LinesNaming(ReloadQuestions(boxes)[0].detail, "Alpha"), 1);
    EXPECT_EQ(LinesNaming(ReloadQuestions(boxes)[0].detail, "Beta"), 0);

    // Asked again only after another period; "Yes" now.
    Fire(899);
    EXPECT_EQ(ReloadQuestions(boxes).size(), 1u);
    Fire(1);
    // After "No" the file is still newer, so the question returns one period later.
    ASSERT_EQ(ReloadQuestions(boxes).size(), 2u);
    EXPECT_EQ(Str(fixture.beta.project->GetComment()), "changed meanwhile");
    EXPECT_TRUE(fixture.beta.project->IsModified());
    ASSERT_NE(Find({"Alpha", "M", "Match", "S1"}), nullptr);
    // Still two entries: the reloaded Alpha replaces the old one instead of being added beside it.
    EXPECT_EQ(window->GetView().GetProjectItems().size(), 2u);

    // Read again: the file is no longer newer than the project.
    Fire(900);
    // The file's time still lies an hour ahead, so silence over two more periods shows that it is
    // compared with the loaded project and not with the present time.
    Fire(900);
    EXPECT_EQ(ReloadQuestions(boxes).size(), 2u);
}

/// The window docked by a docking layer, with native splitters.
class DockedWindowTest : public WindowTest
{
protected:
    // These exist before SetUp creates the window, which is how it comes to be docked. They are
    // destroyed before the members of WindowTest, so it matters that TearDown has already closed
    // the window by then.
    DockLayer layer;
    SplitterLog splitters;
};

TEST_F(DockedWindowTest, ExpandedViewSwitchesBetweenTheSplitterAndTheTreeAlone)
{
    QDockingManager::Pane* pane = QDockingManager::PaneOf(*window);
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->CanClose());
    EXPECT_TRUE(splitters.log.empty());
    ShownTablePeer* table = peers.tables.last;
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(table->shown);

    window->GetTree()->DeselectAll();
    // One MS-Run from each project, so the table must gather its rows across projects.
    Find({"Alpha", "M", "Match", "S1", "Aa2"})->SetSelected(nullptr, true);
    Find({"Beta", "M", "Match", "S2", "Bb2"})->SetSelected(nullptr, true);
    QMessage command(NWorkspaceWindow::kExpandedViewCommand);
    EXPECT_TRUE(window->DoCommand(command));
    EXPECT_TRUE(QDockingManager::IsPaneExpanded(*window));
    EXPECT_TRUE(window->IsExpandedView());
    ASSERT_FALSE(splitters.log.empty());
    EXPECT_EQ(splitters.log[0], "split 1072:300 1082:500 at 0");
    EXPECT_TRUE(table->shown);
    // One row per selected MS-Run.
    EXPECT_EQ(table->rows.GetRecordCount(), 2);
    EXPECT_EQ(table->rows.GetColumnCount(), 9);

    // Cleared so that the log holds only what the next switch does.
    splitters.log.clear();
    EXPECT_TRUE(window->DoCommand(command));
    EXPECT_FALSE(QDockingManager::IsPaneExpanded(*window));
    EXPECT_FALSE(window->IsExpandedView());
    EXPECT_EQ(splitters.log, std::vector<std::string>{"end"});
    EXPECT_FALSE(table->shown);
    const QPoint client = window->GetPeer()->GetClientSize();
    // The tree alone fills the client area: a size of 200 by 100 gives QRect(0, 0, 199, 99).
    EXPECT_EQ(peers.tree->rect, QRect(0, 0, client.x - 1, client.y - 1));

    splitters.log.clear();
    // Switching a third time shows that the splitter can be set up again after it was ended. Only
    // the start of the entry is compared, leaving the sizes open.
    EXPECT_TRUE(window->DoCommand(command));
    ASSERT_FALSE(splitters.log.empty());
    EXPECT_EQ(splitters.log[0].substr(0, 5), "split");
}

TEST_F(DockedWindowTest, ClosingOnlyHidesTheWindow)
{
    // Close reports success, yet the same window object stays registered and is merely invisible.
    EXPECT_TRUE(window->Close(false));
    EXPECT_EQ(NWorkspaceWindow::Get(), window.get());
    EXPECT_FALSE(window->IsVisible());
}

namespace
{
/// A top-level item that counts its openings.
class OpeningItem : public QTreeItem
{
public:
    explicit OpeningItem(QTreeCtrl* tree) : QTreeItem(tree, nullptr, false, true)
    {
        SetText(NStr("opening"));
    }
    bool Open(bool flag) override
    {
        // The sum tells the calls apart: 1 is one opening without the flag, 2 would be two of them
        // and 100 one with the flag.
        opened += flag ? 100 : 1;
        return true;
    }
    int opened = 0;
};
} // namespace

TEST_F(DockedWindowTest, ADoubleClickOnAnItemOpensItAndOtherClicksRefreshTheTable)
{
    struct Case
    {
        const char* name;
        bool onItem;
        bool doubleClick;
        bool expander;
        int opened;
        bool refreshed;
    };
    // The expander wins over the double click, so neither of its rows opens anything or refreshes
    // the table. A click beside the items does not refresh it either.
    const Case cases[] = {
        {"DoubleClickOnLabel", true, true, false, 1, false},
        {"ClickOnLabel", true, false, false, 0, true},
        {"ClickOnExpander", true, false, true, 0, false},
        {"DoubleClickOnExpander", true, true, true, 0, false},
        {"ClickOnEmptySpace", false, false, false, 0, false},
    };
    QMessage command(NWorkspaceWindow::kExpandedViewCommand);
    ASSERT_TRUE(window->DoCommand(command));
    QTreeCtrl* tree = window->GetTree();
    tree->DeselectAll();
    // A refresh needs a selected MS-Run to produce rows; without one it would look the same as no
    // refresh.
    Find({"Alpha", "M", "Match", "S1", "Aa2"})->SetSelected(nullptr, true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new item for each case starts its count at 0, and emptying the table means that any
        // rows found later come from this click.
        auto* item = new OpeningItem(tree);
        window->GetTable()->ResetContent();
        QTreeCtrlPeer::ClickState& state = peers.tree->GetClickState();
        state.current = c.onItem ? item->GetHandle() : nullptr;
        state.doubleClicked = c.doubleClick;
        state.expandClick = c.expander;
        tree->RunCallback(false);
        EXPECT_EQ(item->opened, c.opened);
        EXPECT_EQ(peers.tables.last->rows.GetRecordCount() > 0, c.refreshed);
        // The callback must use up the double click, or the next one would act on it again.
        EXPECT_FALSE(state.doubleClicked);
    }
}

namespace
{
/// A child process with pipes to its standard input and output.
class Child
{
public:
    explicit Child(std::vector<std::string> args)
    {
        int in[2];
        int out[2];
        // On failure m_pid stays -1 and both streams stay null: reading then gives no lines,
        // writing does nothing and Wait returns -1.
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The child must not keep the parent's ends. Holding the write end of its own input, it
        // would never see that input end.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // args is taken by value because argv needs writable strings; they live until the
        // constructor returns, which is long enough for the spawn. The null entry ends the list.
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent gives up the child's ends. If it kept the write end of the output, ReadUntil
        // would not see the end of the stream when the child exits.
        close(in[0]);
        close(out[1]);
        m_in = fdopen(in[1], "w");
        m_out = fdopen(out[0], "r");
    }
    // A copy would close the same streams and wait for the same process a second time.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        // The streams are closed before waiting: a child still reading its input sees the end of
        // it and can finish, where waiting first could block forever.
        if (m_in != nullptr)
            std::fclose(m_in);
        if (m_out != nullptr)
            std::fclose(m_out);
        if (m_pid > 0)
            (void)waitpid(m_pid, nullptr, 0);
    }

    /// The lines up to and including stop (all of them when it never comes).
    std::vector<std::string> ReadUntil(const std::string& stop)
    {
        std::vector<std::string> lines;
        char buffer[4096];
        // Blocks until the child writes a line or closes its output. A line longer than 4095
        // characters would arrive in pieces.
        while (m_out != nullptr && std::fgets(buffer, sizeof buffer, m_out) != nullptr)
        {
            std::string line(buffer);
            if (!line.empty() && line.back() == '\n')
                line.pop_back();
            lines.push_back(line);
            if (line == stop)
                break;
        }
        return lines;
    }
    void WriteLine(const std::string& line)
    {
        if (m_in == nullptr)
            return;
        std::fprintf(m_in, "%s\n", line.c_str());
        // A stream on a pipe is buffered, so without the flush the child might wait for this line
        // while the parent waits for its answer.
        std::fflush(m_in);
    }
    [[nodiscard]] int Wait()
    {
        int status = 0;
        // Exit code 3 gives 3; a child ended by a signal gives -1. Once reaped, m_pid is -1, so a
        // second call returns -1 and the destructor does not wait again.
        if (m_pid <= 0 || waitpid(m_pid, &status, 0) != m_pid)
            return -1;
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    std::FILE* m_in = nullptr;
    std::FILE* m_out = nullptr;
};
} // namespace

TEST_F(WindowTest, ASecondProcessRestoresTheTreeAndOffersAProjectChangedWhileItRuns)
{
    for (const std::vector<std::string>& path :
         std::vector<std::vector<std::string>>{{"Alpha"}, {"Alpha", "M"}, {"Alpha", "M", "Match"},
                                               {"Alpha", "M", "Match", "S1"}})
        Find(path)->Expand();
    ASSERT_TRUE(window->SaveWorkspace());
    EXPECT_FALSE(window->IsModified());
    const std::string file = fixture.WorkspacePath();
    EXPECT_EQ(RunXmllint(file), 0);
    // The three items below Alpha are M, Match and S1, so collapsed siblings such as S2 are not
    // written.
    EXPECT_EQ(RunXmllintXPath(file, "count(/Workspace/Workspace_View/Projects/Display/"
                                    "Item[@Name='Alpha' and @State='1']//Item)"),
              std::optional<std::string>("3"));

    Child second({SPX_WORKSPACE_WINDOW_DRIVER, fixture.temp.Path(), "Beta"});
    // Waiting for "ready" also sets the order: the project file is touched only after the second
    // process has restored its tree.
    EXPECT_EQ(second.ReadUntil("ready"),
              (std::vector<std::string>{"expanded Alpha", "expanded Alpha/M",
                                        "expanded Alpha/M/Match", "expanded Alpha/M/Match/S1",
                                        "ready"}));
    ASSERT_EQ(Spawn({"touch", "-d", "+1 hour", fixture.ProjectFile("Alpha")}), 0);
    second.WriteLine("go");
    const std::vector<std::string> lines = second.ReadUntil("end");
    // The lines are indexed below, so a wrong count must stop the test here.
    ASSERT_EQ(lines.size(), 7u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "after 899");
    const std::string prefix = "box Projects | Do you want to reload the following Projects? | ";
    ASSERT_EQ(lines[1].substr(0, prefix.size()), prefix);
    std::string detail = lines[1].substr(prefix.size());
    // The detail arrives on a single line with '|' between its parts; they become lines again so
    // that LinesNaming can count them.
    std::replace(detail.begin(), detail.end(), '|', '\n');
    EXPECT_EQ(LinesNaming(detail, "Alpha"), 1);
    EXPECT_EQ(LinesNaming(detail, "Beta"), 0);
    // The box came between "after 899" and "after 1", at the 900th second. The next period brings
    // none, and the unsaved change to the comment is still there at the end.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{"after 1", "after 899", "after 1",
                                        "modified 1 changed meanwhile", "end"}));
    EXPECT_EQ(second.Wait(), 0);
}
