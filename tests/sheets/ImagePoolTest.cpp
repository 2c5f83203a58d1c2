/*
 * Builds a small project with three saved runs in the pool and drives removal, renaming, label
 * menus, opening and scheduled import through it. PoolWorld holds that state; its constructor
 * opens the files and waits for their frames, so work starts from the listing "Files[single]
 * Group[g1 g2]". Tests then compare views of the same files that have to agree: the import list's
 * containers, the panes on the pool sheet and the files on disk. The fake presenters, menu factory
 * and workspace view install themselves when constructed and put the previous one back when
 * destroyed, so they live as locals and must nest.
 */
#include "sheets/ImagePool.h"

#include "base/NFilePathArray.h"
#include "base/NPopUpDialogManager.h"
#include "base/NTaskDialogPresenter.h"
#include "display/GelPane.h"
#include "display/SelectionBox.h"
#include "msrun/Gel.h"
#include "msrun/MSDataAccess.h"
#include "project/ImportFileManager.h"
#include "project/NPopulationLeaf.h"
#include "project/NWorkspace.h"
#include "sheets/GelGridCell.h"
#include "sheets/GelStackPane.h"
#include "sheets/ImagePoolItems.h"
#include "sheets/LabelControl.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "sheets/WorkspaceView.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QTreeCtrl.h"
#include "view/NMouseEvent.h"

// The view fakes' root pane is not needed here and shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "FakePopUpMenu.h"
#include "FakeTreePeer.h"
#include "GelWorld.h"
#include "NoticeRecorder.h"
#include "MSImageReference.h"
#include "MessageRecorder.h"
#include "PaneWorld.h"
#include "PoolFixtures.h"
#include "WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The image pool over a workspace of saved MS-Runs in its imported-files folder: files shown in
// the pool sheet by container, removed unless their panes refuse to close.
namespace
{
/// Answers every box with a fixed button (-1 closes it) and keeps what was shown.
class Answers : public NTaskDialogPresenter
{
public:
    // Install returns the presenter that was active before, which the destructor reinstates.
    explicit Answers(int button) : m_button(button), m_previous(Install(this))
    {
        NPopUpDialogManager::Get().ClearAnswers();
    }
    // The installed pointer is this object's own address; a copy would reinstate m_previous a
    // second time when it went.
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;
    ~Answers() override { (void)Install(m_previous); }

    int RunTaskDialog(const Dialog& dialog) override
    {
        // The text is kept before the answer is chosen, so a box that gets closed is recorded too,
        // as "title: main text".
        boxes.push_back(std::string(dialog.title.GetText()) + ": " + dialog.mainText.GetText());
        // Buttons count from zero: 0 gives kFirstButton, 1 gives kFirstButton + 1, and a negative
        // number gives kClosed.
        return m_button < 0 ? kClosed : kFirstButton + m_button;
    }

    std::vector<std::string> boxes;

private:
    int m_button;
    NTaskDialogPresenter* m_previous;
};

/// A close check that refuses.
class Refusal : public NModificationNotifier::Listener
{
public:
    // The refusal holds for as long as this object lives, so a test limits it with a block.
    explicit Refusal(NModificationNotifier::Object& object) : Listener(&object) {}
    bool Agrees() override { return false; }
};

/// A workspace whose pool holds "single" in "Files" and "g1", "g2" in "Group", each a saved
/// MS-Run in the imported-files folder, shown in the pool sheet.
class PoolWorld
{
public:
    // Uses EXPECT, not ASSERT, because a fatal gtest assertion needs a function returning void and
    // cannot stand in a constructor. A failed set-up is therefore reported while the test body
    // still runs.
    PoolWorld()
    {
        GelPane::InstallFactory();
        // No real window hosts the manager, so it gets its size and visible state by hand before a
        // pane is opened.
        manager->SetSize(QPoint(800, 600));
        manager->ChangeState(NVisualObject::kVisibleNotSelected);
        // What the set-up queued is run and the remainder dropped, so the files are opened with an
        // empty callback queue.
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().DeleteAll();
        // The folder has to exist before PoolRuns is given it to hold the saved runs.
        std::filesystem::create_directories(Imported());
        runs = std::make_unique<pool_test::PoolRuns>(Imported());
        for (const char* name : {"single", "g1", "g2"})
            EXPECT_TRUE(OpenInImagePool(PathOf(File(name)))) << notices.Describe();
        // Pins the starting point the tests rely on: one file in "Files" and two in "Group", in
        // the order they were opened.
        EXPECT_EQ(Shown(), "Files/single Group/g1 Group/g2");
        Settle();
    }
    ~PoolWorld()
    {
        // The order matters: callbacks run once while the sheets still exist, then the manager
        // goes, then whatever its destruction queued runs, and the rest is dropped. Callbacks left
        // in the shared queue would reach into the next PoolWorld.
        RunDelayedCallbacks();
        manager.reset();
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().DeleteAll();
        SetCommandTarget(nullptr);
    }

    [[nodiscard]] std::string Imported() const { return w.temp / "Imported"; }
    [[nodiscard]] std::string File(const std::string& name) const
    {
        return Imported() + "/" + name + ".ims";
    }
    // Refers into the workspace held by w, so the reference is good only while this PoolWorld
    // lives.
    [[nodiscard]] ImportFileManager& List() { return w.workspace.GetImportFileManager(); }

    std::string Containers() { return pool_test::Containers(List()); }
    static std::string Shown() { return pool_test::Shown(); }

    /// Until every pool pane holds its frame (5 s at most).
    void Settle()
    {
        NDynamicArray<GelPane*> panes;
        GetImagePoolSheet()->GetAllPanes(panes);
        // No window lays the sheet out: each pane takes a size and shows its whole run.
        for (int i = 0; i < panes.GetCount(); ++i)
        {
            panes[i]->SetSize(QPoint(4 * pool_test::kWidth, 4 * pool_test::kHeight));
            panes[i]->ChangeState(NVisualObject::kVisibleNotSelected);
            panes[i]->ExtractWholeImage(false);
        }
        // 500 rounds with a sleep of 10 ms each make up the five seconds; the loop leaves at the
        // first round in which the panes are ready.
        for (int round = 0; round < 500; ++round)
        {
            pump.Pump();
            bool done = true;
            // A pane counts as ready only with an image present and no further frame pending,
            // since an image alone may still be replaced. With no panes, done stays true and the
            // first round returns.
            for (int i = 0; i < panes.GetCount(); ++i)
                done = done && panes[i]->GetDisplayImage() != nullptr && !panes[i]->HasPendingFrame();
            if (done)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Records a failure without ending the test, so the checks that follow still report.
        ADD_FAILURE() << "the pool panes got no frames";
    }

    /// The pool pane of the file name.
    GelPane* Pane(const std::string& name)
    {
        // Looks up by full path, so name is the bare file name without folder or extension. Tests
        // use the result without a check; ask only for files the sheet shows at that moment.
        return GetImagePoolSheet()->FindPaneOfFile(PathOf(File(name)));
    }

    // Members are built in this order and destroyed in reverse: the manager comes after the
    // workspace and the peer factory so that it can use them, and goes before them.
    TestCommandHost commands;
    NoticeRecorder notices;
    IdlePump pump;
    WorkspaceFixture w;
    FakeRootPanePeerFactory peers;
    std::unique_ptr<SheetsManager> manager = std::make_unique<SheetsManager>();
    std::unique_ptr<pool_test::PoolRuns> runs;
};

} // namespace

// The presenter would press the first button, so a box shown by mistake would be answered as well
// as recorded. Both the empty list of boxes and the unchanged containers are checked.
TEST(ImagePool, ACropOfNoPaneAsksNothing)
{
    PoolWorld pool;
    Answers answers(0);
    NDynamicArray<GelPane*> none;
    static_cast<ImagePoolSheet*>(GetImagePoolSheet())->CropMSRuns(none);
    EXPECT_TRUE(answers.boxes.empty());
    EXPECT_EQ(pool.Containers(), "Files[single] Group[g1 g2]");
}

TEST(ImagePool, RemovalKeepsWhatRefusesToClose)
{
    // Tries three ways of removing while one pane refuses: the tree item's Delete, RemovePoolFiles
    // on the whole list, and, once the refusal is gone, RemovePoolFile.
    PoolWorld pool;
    QControlsSupervisor supervisor;
    auto* tree = new QTreeCtrl(new FakeTreePeer, &supervisor, 1600);
    auto* root = new QImagePoolRootItem(tree, nullptr);
    auto* single = new QPoolFileItem(root, PathOf(pool.File("single")));
    {
        // The inner block ends the refusal's life at its closing brace; the RemovePoolFile call
        // after it succeeds only because of that.
        Refusal refusal(pool.Pane("single")->GetCloseNotifier());
        // A refused deletion must leave nothing half done: the file on disk and the item in the
        // tree both have to survive it.
        EXPECT_FALSE(single->Delete(true, true));
        EXPECT_TRUE(Exists(pool.File("single")));
        EXPECT_TRUE(single->IsInTree());
        // "Remove All" with that refusal removes every other file.
        NFilePathArray all;
        // The paths are gathered into an array of their own before removal starts changing the
        // list.
        pool.List().GetAllPaths(all);
        RemovePoolFiles(all);
        // Of single, g1 and g2 only the refusing one stays, and "Group" leaves the listing
        // together with its last file.
        EXPECT_EQ(pool.Containers(), "Files[single]");
        EXPECT_EQ(pool.Shown(), "Files/single");
        EXPECT_FALSE(Exists(pool.File("g1")));
    }
    EXPECT_TRUE(RemovePoolFile(PathOf(pool.File("single"))));
    EXPECT_EQ(pool.Containers(), "");
    EXPECT_FALSE(Exists(pool.File("single")));
    // The root item cannot be deleted, even now that the pool is empty.
    EXPECT_FALSE(root->Delete(true, true));
}

TEST(ImagePool, ThePoolSheetIsFoundByItsKindNotItsTitle)
{
    PoolWorld pool;
    Sheet* poolSheet = GetImagePoolSheet();
    // Fatal on purpose: with a null pool sheet the comparisons further down could match null with
    // null and pass.
    ASSERT_NE(poolSheet, nullptr);
    ASSERT_EQ(poolSheet->GetKind(), Sheet::kImagePoolSheet);
    // A raw-data sheet whose title reads as the pool's, made after it.
    Sheet* raw = pool.manager->CreateSheet(NStr("image pool"), Sheet::kRawDataSheet);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(GetImagePoolSheet(), poolSheet);
    // The creating variant must find the existing sheet too, instead of making a second one or
    // settling for the raw-data sheet with the similar title.
    EXPECT_EQ(GetOrCreateImagePoolSheet(), poolSheet);
}

namespace
{
/// "text:type:image" of each item below item, children in brackets.
std::string Branch(const QTreeItem& item)
{
    QTreeItemArray children;
    item.GetChildren(children, 0, 0);
    std::string out;
    for (QTreeItem* child : children)
    {
        NString text;
        child->GetText(text);
        out += (out.empty() ? "" : " ") + Str(text) + ":" + std::to_string(child->GetType()) + ":" +
               std::to_string(child->GetShownImage());
        // The recursion returns an empty string for an item without children, which then gets no
        // brackets.
        const std::string below = Branch(*child);
        if (!below.empty())
            out += "[" + below + "]";
    }
    return out;
}
} // namespace

TEST(ImagePool, TheBranchIsBuiltFromTheListAndRebuiltWithoutLosingFiles)
{
    PoolWorld pool;
    QControlsSupervisor supervisor;
    auto* tree = new QTreeCtrl(new FakeTreePeer, &supervisor, 1600);
    auto* root = new QImagePoolRootItem(tree, nullptr);
    // A file of the "Files" container hangs directly below the root with no item for its
    // container, while "Group" has an item of its own.
    const std::string expected = "single:513:31 Group:514:15[g1:513:31 g2:513:31]";
    EXPECT_EQ(Branch(*root), expected);
    // Rebuilding replaces the items, and dropping an item here must not act like Delete, which
    // removes the file. Hence the containers and the sheet are compared as well as the branch.
    root->RebuildChildren();
    EXPECT_EQ(Branch(*root), expected);
    EXPECT_EQ(pool.Containers(), "Files[single] Group[g1 g2]");
    EXPECT_EQ(pool.Shown(), "Files/single Group/g1 Group/g2");
}

// Each row starts from a fresh PoolWorld and tries one new name. A refused name must show exactly
// one message and leave the item, the list and the files as they were.
TEST(ImagePool, APoolFileTakesOnlyANameInsideTheImportedFolder)
{
    const struct
    {
        const char* name;
        const char* newName;
        bool outside;        // the item's file lies outside the imported-files folder
        const char* message; // null: renamed
    } cases[] = {
        {"a plain name", "renamed", false, nullptr},
        {"a path below the folder", "a/b", false, "Error while renaming file."},
        {"a backslash path", "a\\b", false, "Error while renaming file."},
        {"the parent folder", "..", false, "Error while renaming file."},
        {"the folder itself", ".", false, "Error while renaming file."},
        {"a path out of the folder", "../escaped", false, "Error while renaming file."},
        {"an empty name", "", false, "Error while renaming file."},
        {"the name of another pool file", "g1", false, "Error while renaming file."},
        {"a file outside the folder", "renamed", true, "File can not be renamed in this folder."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PoolWorld pool;
        QControlsSupervisor supervisor;
        auto* tree = new QTreeCtrl(new FakeTreePeer, &supervisor, 1600);
        auto* root = new QImagePoolRootItem(tree, nullptr);
        const std::string outsider = pool.w.temp / "outsider.ims";
        // A copy of a valid run placed in the temp folder, beside "Imported", so that only its
        // location can be the reason for refusing the rename.
        if (c.outside)
            std::filesystem::copy_file(pool.File("single"), outsider);
        const std::string source = c.outside ? outsider : pool.File("single");
        auto* item = new QPoolFileItem(root, PathOf(source));
        // Taken before the rename, to prove later that asking for the name "g1" did not overwrite
        // the other file.
        const std::string g1Bytes = msimage_test::ReadBytes(pool.File("g1"));
        MessageRecorder boxes;
        const bool renamed = RenamePoolFile(*item, NStr(c.newName), NStr("MS-Run Properties"));
        EXPECT_EQ(renamed, c.message == nullptr);
        NString text;
        item->GetText(text);
        if (c.message == nullptr)
        {
            EXPECT_TRUE(boxes.Messages().empty());
            const std::string target = pool.File(c.newName);
            EXPECT_TRUE(Exists(target));
            EXPECT_FALSE(Exists(source));
            // On success the item, its text, the import list and the sheet have to follow the file
            // to its new name.
            EXPECT_EQ(Str(item->GetPath().GetString()), target);
            EXPECT_EQ(Str(text), c.newName);
            EXPECT_EQ(pool.Containers(), "Files[" + std::string(c.newName) + "] Group[g1 g2]");
            // Searches for the entry instead of comparing the whole string, which leaves its
            // position in the sheet open.
            EXPECT_NE(pool.Shown().find("Files/" + std::string(c.newName)), std::string::npos)
                << pool.Shown();
            // The checks below apply to refused names only.
            continue;
        }
        // Must be fatal, because the next lines index the first message.
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_EQ(boxes.Messages()[0].text, c.message);
        EXPECT_EQ(boxes.Messages()[0].title, "MS-Run Properties");
        EXPECT_TRUE(Exists(source));
        EXPECT_EQ(msimage_test::ReadBytes(pool.File("g1")), g1Bytes);
        EXPECT_EQ(Str(item->GetPath().GetString()), source);
        EXPECT_EQ(pool.Containers(), "Files[single] Group[g1 g2]");
        std::set<std::string> names;
        // Walks the whole temp folder, not just "Imported", because "../escaped" would leave
        // escaped.ims one level up. Likewise "a/b" would leave b.ims, "." would leave "..ims" and
        // the empty name ".ims". Each count is 0 or 1, so a sum of 0 means that none of them
        // exists.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(pool.w.temp.Path()))
            names.insert(entry.path().filename().string());
        EXPECT_EQ(names.count("escaped.ims") + names.count("b.ims") + names.count("a\\b.ims") +
                      names.count("..ims") + names.count(".ims"),
                  0u);
    }
}

namespace
{
/// Pop-up menus answering answer that keep, when tracked, the numbers of their enabled items.
class MenusSeenAtTrack : public PopUpMenu::Factory
{
public:
    MenusSeenAtTrack() : m_previous(PopUpMenu::Install(this)) {}
    ~MenusSeenAtTrack() override { PopUpMenu::Install(m_previous); }
    MenusSeenAtTrack(const MenusSeenAtTrack&) = delete;
    MenusSeenAtTrack& operator=(const MenusSeenAtTrack&) = delete;

    // The new menu copies answer at this moment, so a test has to set answer before the press that
    // opens the menu.
    std::unique_ptr<PopUpMenu::Native> Create() override
    {
        return std::make_unique<Seen>(*this);
    }
    // Reports that no menu was loaded, whatever number is asked for.
    bool LoadMenu(int, Menu&) override { return false; }

    // 0 stands for closing the menu without a choice, as the "NothingChosen" row uses it.
    int answer = 0;
    int tracks = 0;
    std::vector<int> enabled;

private:
    class Seen : public FakeNativeMenu
    {
    public:
        explicit Seen(MenusSeenAtTrack& owner) : FakeNativeMenu(owner.answer), m_owner(owner) {}
        // Reads the entries at the moment of tracking, when the code under test has finished
        // enabling and disabling them. The list is cleared first and so describes the latest menu
        // only, while tracks keeps counting.
        int Track(const QPoint& point, bool bottomAligned) override
        {
            ++m_owner.tracks;
            m_owner.enabled.clear();
            for (const Entry& entry : entries)
                if (entry.kind == "item" && entry.enabled)
                    m_owner.enabled.push_back(entry.number);
            return FakeNativeMenu::Track(point, bottomAligned);
        }

    private:
        // The menu writes its findings into the factory, which therefore has to outlive it.
        MenusSeenAtTrack& m_owner;
    };

    PopUpMenu::Factory* m_previous;
};
} // namespace

// A right press on the label of a pool pane opens the pool item menu, whose selection entries
// need the pane selected; the chosen entry acts on the pane's file or on the selected panes'.
TEST(ImagePool, TheLabelMenuActsOnThePaneOrOnTheSelection)
{
    using M = ImagePoolSheetMenu;
    // The vectors are compared whole, so the order of the entries matters as well as their
    // presence.
    const std::vector<int> all{M::kAddOrDisplaySelection, M::kHide,       M::kRemove,
                               M::kDisplayItem,           M::kHideItem,   M::kRemoveItem,
                               M::kProperties};
    // Lacks kHide and kRemove, the two that need the pressed pane to be selected;
    // kAddOrDisplaySelection stays enabled without that.
    const std::vector<int> unselected{M::kAddOrDisplaySelection, M::kDisplayItem, M::kHideItem,
                                      M::kRemoveItem, M::kProperties};
    const struct
    {
        const char* name;
        std::vector<const char*> selected;
        const char* pressed;
        int chosen;
        // Only a reference to one of the two vectors above, which must stay alive while the table
        // is used.
        const std::vector<int>& enabled;
        const char* shown;
    } cases[] = {
        {"HideThePane", {"single"}, "g1", M::kHideItem, unselected, "Files/single Group/g2"},
        {"HideTheSelection", {"single", "g1"}, "g1", M::kHide, all, "Group/g2"},
        {"NothingChosen", {"g2"}, "g2", 0, all, "Files/single Group/g1 Group/g2"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PoolWorld pool;
        MenusSeenAtTrack menus;
        menus.answer = c.chosen;
        for (const char* name : c.selected)
            pool.Pane(name)->SetSelected(true);
        GelGridCell& cell = *pool.Pane(c.pressed)->GetGridCell();
        const NMouseEvent press(cell.MapPointTo(QPoint(3, 3), nullptr), 0, &cell,
                                NMouseEvent::kRight, false);
        // The press goes straight to the label. Hiding happens within this call and can take the
        // pane with it, so cell is not used afterwards.
        EXPECT_TRUE(cell.GetLabel().OnMouseDown(press));
        EXPECT_EQ(menus.tracks, 1);
        EXPECT_EQ(menus.enabled, c.enabled);
        EXPECT_EQ(pool.Shown(), c.shown);
    }
}

// The right press is taken and opens no menu on a pool pane while another sheet is current,
// nor on the pane of another sheet.
TEST(ImagePool, TheLabelMenuNeedsThePoolSheetCurrent)
{
    PoolWorld pool;
    MenusSeenAtTrack menus;
    Sheet* poolSheet = GetImagePoolSheet();
    Sheet* other = pool.manager->CreateSheet(NStr("Runs"), Sheet::kRawDataSheet);
    ASSERT_NE(other, nullptr);
    // Shows the same gel as the pool's g1 pane, so the two differ only in the sheet they belong
    // to.
    GelPane* own = other->AddPane(pool.Pane("g1")->GetGel(), NStr("S"), 0);
    RunDelayedCallbacks();
    const struct
    {
        const char* name;
        Sheet* current;
        GelPane* pane;
    } cases[] = {
        {"PoolPaneWhileAnotherIsCurrent", other, pool.Pane("g1")},
        {"PaneOfAnotherSheet", other, own},
        {"PaneOfAnotherSheetWhileThePoolIsCurrent", poolSheet, own},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(pool.manager->SetCurrentSheet(c.current));
        GelGridCell& cell = *c.pane->GetGridCell();
        const NMouseEvent press(cell.MapPointTo(QPoint(3, 3), nullptr), 0, &cell,
                                NMouseEvent::kRight, false);
        EXPECT_TRUE(cell.GetLabel().OnMouseDown(press));
        // The menus object is shared by the rows, so the count has to stay at 0 throughout and not
        // merely for the latest press.
        EXPECT_EQ(menus.tracks, 0);
    }
    EXPECT_EQ(pool.Shown(), "Files/single Group/g1 Group/g2");
}

TEST(ImagePool, OpensFilesAndGroupsNotShownYet)
{
    PoolWorld pool;
    // Closing the pool sheet, then showing one file and a missing one: only the file comes back,
    // in its group's stack.
    ASSERT_TRUE(GetImagePoolSheet()->Close());
    NFilePathArray paths;
    (void)paths.Add(PathOf(pool.File("g2")));
    (void)paths.Add(PathOf(pool.Imported() + "/missing.ims"));
    // The missing path is passed over without stopping the file beside it from opening.
    OpenFilesInImagePool(paths, false, true);
    EXPECT_EQ(pool.Shown(), "Group/g2");
    EXPECT_EQ(pool.manager->GetCurrentSheet(), GetImagePoolSheet());
    // A file shown already loads nothing new.
    OpenFilesInImagePool(paths, false, true);
    EXPECT_EQ(pool.Shown(), "Group/g2");
    // A group brings every one of its files.
    std::vector<FileContainer*> groups{pool.List().FindContainer(NStr("Group"))};
    // Checked before use because the lookup result went into the vector untested.
    ASSERT_NE(groups[0], nullptr);
    // Closing the sheet only hides the files; they remain in the import list, which is how the
    // group can bring both of them back.
    ASSERT_TRUE(GetImagePoolSheet()->Close());
    OpenGroupsInImagePool(groups, true);
    EXPECT_EQ(pool.Shown(), "Group/g1 Group/g2");
    // Nothing to show leaves no pool sheet behind.
    ASSERT_TRUE(GetImagePoolSheet()->Close());
    NFilePathArray missing;
    (void)missing.Add(PathOf(pool.Imported() + "/missing.ims"));
    OpenFilesInImagePool(missing, false, true);
    EXPECT_EQ(pool.Shown(), "-");
}

namespace
{
/// One tree item standing for one match set, as the workspace window's tree answers.
class OneMatchSetView : public WorkspaceView
{
public:
    // Both references must outlive the view; the test creates the item and the match set before
    // it.
    OneMatchSetView(QTreeItem& item, NPopulation& node)
        : m_item(item), m_node(node), m_previous(Install(this))
    {
    }
    OneMatchSetView(const OneMatchSetView&) = delete;
    OneMatchSetView& operator=(const OneMatchSetView&) = delete;
    ~OneMatchSetView() override { (void)Install(m_previous); }

    void Rebuild() override {}
    void UpdateHighlights() override {}
    // Matches by identity: the one known item answers with its node, and any other item answers
    // null.
    NPopulation* GetNode(QTreeItem& item) override { return &item == &m_item ? &m_node : nullptr; }
    bool IsMatchManagerItem(QTreeItem& item) override { return &item == &m_item; }
    QTreeItem* GetCompanionItem(QTreeItem&) override { return nullptr; }
    QTreeItem* MakeLeafItem(QTreeItem& parent, NPopulationLeaf& leaf) override
    {
        auto* item = new QTreeItem(&parent, nullptr, false);
        item->SetText(leaf.GetName());
        return item;
    }

private:
    QTreeItem& m_item;
    NPopulation& m_node;
    WorkspaceView* m_previous;
};
} // namespace

// Checks that the schedule keeps the files and not the panes: the panes are closed between the
// request and the idle pass, and the import still has to find g1 and single.
TEST(ImagePool, ScheduledPanesAreImportedAtTheNextIdlePassWithTheFilesTheyShowedThen)
{
    PoolWorld pool;
    ProjectInFolder p;
    NPopulation* root = p.AddRoot("A");
    QControlsSupervisor supervisor;
    auto* tree = new QTreeCtrl(new FakeTreePeer, &supervisor, 1600);
    auto* item = new QTreeItem(tree, nullptr, false, true);
    OneMatchSetView view(*item, *root);

    NDynamicArray<GelPane*> panes;
    (void)panes.Add(pool.Pane("g1"));
    (void)panes.Add(pool.Pane("single"));
    ScheduleImportPanes(item, panes);
    EXPECT_EQ(root->GetChildCount(), 0) << "nothing before the idle pass";
    // The panes go before the pass: the import keeps the files they showed.
    ASSERT_TRUE(GetImagePoolSheet()->ClosePanes(panes));
    EXPECT_EQ(pool.Shown(), "Group/g2");

    // Stands in for the idle pass and runs the queued import.
    QDelayedCallbackManager::Get().FireDue();
    std::vector<NPopulationLeaf*> made;
    NPopulation::CollectLeavesOf(root, true, made);
    std::vector<std::string> leaves;
    for (NPopulationLeaf* leaf : made)
    {
        NString base;
        leaf->GetImageID().GetPath().GetBaseNameAndExtension(base);
        leaves.push_back(Str(base));
    }
    // Compared in order: g1 comes before single, as the panes were added.
    EXPECT_EQ(leaves, (std::vector<std::string>{"g1", "single"}));
    // With single gone "Files" drops out of the listing, and "Group" keeps only g2.
    EXPECT_EQ(pool.Containers(), "Group[g2]") << "the imported files left the pool";
    EXPECT_TRUE(Exists(p.RawImages() + "/g1.ims"));
}

namespace
{
/// Answers the properties dialog with the names in turn (null: cancel), keeping what it was
/// shown as "path allow".
class PropertiesAnswers : public PoolFilePropertiesPresenter
{
public:
    // Takes the names by value and moves them into the member, so one table row can serve without
    // being used up.
    explicit PropertiesAnswers(std::vector<const char*> names)
        : m_names(std::move(names)), m_previous(Install(this))
    {
    }
    ~PropertiesAnswers() override { (void)Install(m_previous); }
    PropertiesAnswers(const PropertiesAnswers&) = delete;
    PropertiesAnswers& operator=(const PropertiesAnswers&) = delete;

    bool Run(const NFilePath& path, NString& newName, bool allowRename, const NBaseString&,
             bool& rename) override
    {
        // Recorded before the answer is decided, so a cancelled dialog counts as shown.
        shown.push_back(std::filesystem::path(path.GetText()).filename().string() +
                        (allowRename ? " allow" : " refuse"));
        // Running out of names cancels too, so a dialog that returns after each refused name
        // cannot loop for ever. A null name is not stepped over: every later call cancels as well.
        if (m_next >= m_names.size() || m_names[m_next] == nullptr)
            return false;
        newName = NStr(m_names[m_next++]);
        rename = true;
        return true;
    }

    std::vector<std::string> shown;

private:
    std::vector<const char*> m_names;
    std::size_t m_next = 0;
    PoolFilePropertiesPresenter* m_previous;
};
} // namespace

// "Properties" on a pool pane's label or on a pool file item renames the file: a refused name
// shows the error and the dialog again; the pool sheet's run, the imported-files list and the
// tree item follow. Cancel changes nothing.
TEST(ImagePool, PropertiesOfAPoolFileRenameItFromTheLabelOrTheTree)
{
    const struct
    {
        const char* name;
        bool fromLabel;
        std::vector<const char*> answers;
        std::vector<std::string> shown;
        const char* containers;
        int errors;
    } cases[] = {
        {"LabelRefusedThenRenamed", true, {"g1", "renamed"}, {"single.ims allow", "single.ims allow"},
         "Files[renamed] Group[g1 g2]", 1},
        {"TreeItemRenamed", false, {"renamed"}, {"single.ims allow"}, "Files[renamed] Group[g1 g2]",
         0},
        {"LabelCancelled", true, {nullptr}, {"single.ims allow"}, "Files[single] Group[g1 g2]", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PoolWorld pool;
        QControlsSupervisor supervisor;
        auto* tree = new QTreeCtrl(new FakeTreePeer, &supervisor, 1600);
        auto* root = new QImagePoolRootItem(tree, nullptr);
        PropertiesAnswers answers(c.answers);
        MessageRecorder boxes;
        MenusSeenAtTrack menus;
        // Matters to the label rows only; the tree row runs the command directly and opens no
        // menu.
        menus.answer = ImagePoolSheetMenu::kProperties;
        // Held across the rename and read again at the end, so the pane itself must survive and
        // merely show the run under its new path.
        GelPane& pane = *pool.Pane("single");
        if (c.fromLabel)
        {
            GelGridCell& cell = *pane.GetGridCell();
            const NMouseEvent press(cell.MapPointTo(QPoint(3, 3), nullptr), 0, &cell,
                                    NMouseEvent::kRight, false);
            EXPECT_TRUE(cell.GetLabel().OnMouseDown(press));
        }
        else
        {
            // Can be found directly below the root because files of the "Files" container have no
            // item for their container.
            QTreeItem* item = root->FindChild(NStr("single"), 0, 0);
            ASSERT_NE(item, nullptr);
            RunImagePoolCommand(&supervisor, item, ImagePoolSheetMenu::kProperties);
        }
        EXPECT_EQ(answers.shown, c.shown);
        EXPECT_EQ(int(boxes.Messages().size()), c.errors);
        if (c.errors > 0)
        {
            EXPECT_EQ(boxes.Messages()[0].text, "Error while renaming file.");
        }
        EXPECT_EQ(pool.Containers(), c.containers);
        // The expected outcome is derived from the containers column: if it mentions "renamed",
        // the old file must be gone; otherwise single.ims must still be there.
        const bool renamed = std::string(c.containers).find("renamed") != std::string::npos;
        const std::string now = pool.File(renamed ? "renamed" : "single");
        EXPECT_TRUE(Exists(now));
        EXPECT_EQ(Exists(pool.File("single")), !renamed);
        EXPECT_EQ(Str(pane.GetGel().GetId().GetPath().GetString()), now);
        EXPECT_NE(root->FindChild(NStr(renamed ? "renamed" : "single"), 0, 0), nullptr)
            << Branch(*root);
    }
}
