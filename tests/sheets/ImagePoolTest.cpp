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
using msimage_test::Image;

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

constexpr int kWidth = 24;
constexpr int kHeight = 16;

/// The pixels of the MS-Run file at path, read through its data access.
Image PixelsOf(const std::string& path)
{
    MSDataAccess access;
    EXPECT_TRUE(access.Open(msimage_test::PathOf(path)));
    NImage<std::int32_t> image;
    EXPECT_TRUE(access.ReadRegion(0, 0, access.GetWidth() - 1, access.GetHeight() - 1,
                                  QPoint(access.GetWidth(), access.GetHeight()), image, nullptr));
    return msimage_test::ToImage(image);
}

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
        std::uint32_t seed = 1;
        for (const auto& [name, container] :
             std::vector<std::pair<std::string, std::string>>{
                 {"single", ""}, {"g1", "Group"}, {"g2", "Group"}})
        {
            const std::string path = File(name);
            EXPECT_TRUE(msimage_test::WriteImage(
                path, msimage_test::RandomImage(kWidth, kHeight, seed++, false)));
            Ptr<Gel> gel;
            CreateGelForNewFile(PathOf(path), gel);
            EXPECT_TRUE(gel->EnsureImage());
            EXPECT_TRUE(gel->Save(Gel::kDefaultParts));
            sources[name] = PixelsOf(path);
            EXPECT_TRUE(AddPoolFile(PathOf(path), NStr(container.c_str())));
        }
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

    /// The containers with their files' names: "Files[single] Group[g1 g2]".
    std::string Containers()
    {
        std::string out;
        for (int c = 0; c < List().GetContainerCount(); ++c)
        {
            FileContainer& container = List().GetContainerAt(c);
            out += (out.empty() ? "" : " ") + Str(container.GetName()) + "[";
            for (int i = 0; i < container.GetCount(); ++i)
            {
                NString base;
                container.GetAt(i).GetBaseNameAndExtension(base);
                out += (i > 0 ? " " : "") + Str(base);
            }
            out += "]";
        }
        return out;
    }

    /// The pool sheet's panes as "stack/file".
    std::string Shown()
    {
        Sheet* sheet = GetImagePoolSheet();
        if (sheet == nullptr)
            return "-";
        NDynamicArray<GelPane*> panes;
        sheet->GetAllPanes(panes);
        std::string out;
        for (int i = 0; i < panes.GetCount(); ++i)
        {
            NString base;
            panes[i]->GetGel().GetId().GetPath().GetBaseNameAndExtension(base);
            out += (out.empty() ? "" : " ") + Str(Stack(*panes[i])->GetTitle()) + "/" + Str(base);
        }
        return out;
    }

    /// Until every pool pane holds its frame (5 s at most).
    void Settle()
    {
        NDynamicArray<GelPane*> panes;
        GetImagePoolSheet()->GetAllPanes(panes);
        // No window lays the sheet out: each pane takes a size and shows its whole run.
        for (int i = 0; i < panes.GetCount(); ++i)
        {
            panes[i]->SetSize(QPoint(4 * kWidth, 4 * kHeight));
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

    static GelStackPane* Stack(GelPane& pane) { return pane.GetGridCell()->GetStackPane(); }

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
    std::map<std::string, Image> sources;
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
