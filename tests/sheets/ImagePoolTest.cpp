#include "sheets/ImagePool.h"

#include "base/NFilePathArray.h"
#include "base/NPopUpDialogManager.h"
#include "base/NTaskDialogPresenter.h"
#include "display/GelPane.h"
#include "display/SelectionBox.h"
#include "msrun/Gel.h"
#include "msrun/MSDataAccess.h"
#include "project/ImportFileManager.h"
#include "project/NWorkspace.h"
#include "sheets/GelGridCell.h"
#include "sheets/GelStackPane.h"
#include "sheets/ImagePoolItems.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QTreeCtrl.h"

// The view fakes' root pane is not needed here and shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "FakeTreePeer.h"
#include "GelWorld.h"
#include "NoticeRecorder.h"
#include "MSImageReference.h"
#include "PaneWorld.h"
#include "PoolFixtures.h"
#include "WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <map>
#include <memory>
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
    explicit Answers(int button) : m_button(button), m_previous(Install(this))
    {
        NPopUpDialogManager::Get().ClearAnswers();
    }
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;
    ~Answers() override { (void)Install(m_previous); }

    int RunTaskDialog(const Dialog& dialog) override
    {
        boxes.push_back(std::string(dialog.title.GetText()) + ": " + dialog.mainText.GetText());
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
    explicit Refusal(NModificationNotifier::Object& object) : Listener(&object) {}
    bool Agrees() override { return false; }
};

/// A workspace whose pool holds "single" in "Files" and "g1", "g2" in "Group", each a saved
/// MS-Run in the imported-files folder, shown in the pool sheet.
class PoolWorld
{
public:
    PoolWorld()
    {
        GelPane::InstallFactory();
        manager->SetSize(QPoint(800, 600));
        manager->ChangeState(NVisualObject::kVisibleNotSelected);
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().DeleteAll();
        std::filesystem::create_directories(Imported());
        runs = std::make_unique<pool_test::PoolRuns>(Imported());
        for (const char* name : {"single", "g1", "g2"})
            EXPECT_TRUE(OpenInImagePool(PathOf(File(name)))) << notices.Describe();
        EXPECT_EQ(Shown(), "Files/single Group/g1 Group/g2");
        Settle();
    }
    ~PoolWorld()
    {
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
        for (int round = 0; round < 500; ++round)
        {
            pump.Pump();
            bool done = true;
            for (int i = 0; i < panes.GetCount(); ++i)
                done = done && panes[i]->GetDisplayImage() != nullptr && !panes[i]->HasPendingFrame();
            if (done)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the pool panes got no frames";
    }

    /// The pool pane of the file name.
    GelPane* Pane(const std::string& name)
    {
        return GetImagePoolSheet()->FindPaneOfFile(PathOf(File(name)));
    }

    TestCommandHost commands;
    NoticeRecorder notices;
    IdlePump pump;
    WorkspaceFixture w;
    FakeRootPanePeerFactory peers;
    std::unique_ptr<SheetsManager> manager = std::make_unique<SheetsManager>();
    std::unique_ptr<pool_test::PoolRuns> runs;
};

} // namespace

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
    PoolWorld pool;
    QControlsSupervisor supervisor;
    auto* tree = new QTreeCtrl(new FakeTreePeer, &supervisor, 1600);
    auto* root = new QImagePoolRootItem(tree, nullptr);
    auto* single = new QPoolFileItem(root, PathOf(pool.File("single")));
    {
        Refusal refusal(pool.Pane("single")->GetCloseNotifier());
        EXPECT_FALSE(single->Delete(true, true));
        EXPECT_TRUE(Exists(pool.File("single")));
        EXPECT_TRUE(single->IsInTree());
        // "Remove All" with that refusal removes every other file.
        NFilePathArray all;
        pool.List().GetAllPaths(all);
        RemovePoolFiles(all);
        EXPECT_EQ(pool.Containers(), "Files[single]");
        EXPECT_EQ(pool.Shown(), "Files/single");
        EXPECT_FALSE(Exists(pool.File("g1")));
    }
    EXPECT_TRUE(RemovePoolFile(PathOf(pool.File("single"))));
    EXPECT_EQ(pool.Containers(), "");
    EXPECT_FALSE(Exists(pool.File("single")));
    EXPECT_FALSE(root->Delete(true, true));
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
    OpenFilesInImagePool(paths, false, true);
    EXPECT_EQ(pool.Shown(), "Group/g2");
    EXPECT_EQ(pool.manager->GetCurrentSheet(), GetImagePoolSheet());
    // A file shown already loads nothing new.
    OpenFilesInImagePool(paths, false, true);
    EXPECT_EQ(pool.Shown(), "Group/g2");
    // A group brings every one of its files.
    std::vector<FileContainer*> groups{pool.List().FindContainer(NStr("Group"))};
    ASSERT_NE(groups[0], nullptr);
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
