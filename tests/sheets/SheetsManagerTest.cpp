#include "sheets/SheetsManager.h"

#include "base/NPopUpDialogManager.h"
#include "base/NStr.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "display/GelPane.h"
#include "msrun/MSDataAccess.h"
#include "sheets/Sheet.h"
#include "ui/DelayedCallback.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QMessage.h"
#include "view/NView.h"

// The view fakes' root pane is not needed here and shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "ManualClock.h"
#include "MessageRecorder.h"
#include "PaneWorld.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <memory>
#include <thread>

// The sheets manager: the root commander, the coalesced command-bar refresh, the disk watch's
// schedule on a clock the test drives, sheets made and closed, and the disk check over panes of
// small MS image files.
namespace
{
/// Counts how often the disk watch asks whether an import runs, which it does at each check.
class CountingImportMonitor : public SheetsManager::ImportMonitor
{
public:
    CountingImportMonitor() : m_previous(SheetsManager::InstallImportMonitor(this)) {}
    CountingImportMonitor(const CountingImportMonitor&) = delete;
    CountingImportMonitor& operator=(const CountingImportMonitor&) = delete;
    ~CountingImportMonitor() override { SheetsManager::InstallImportMonitor(m_previous); }

    bool IsImportRunning() override
    {
        ++asks;
        return running;
    }

    int asks = 0;
    bool running = false;

private:
    SheetsManager::ImportMonitor* m_previous;
};

class ManagerWorld : public ::testing::Test
{
protected:
    ManagerWorld() { manager = std::make_unique<SheetsManager>(); }
    ~ManagerWorld() override
    {
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        SetCommandTarget(nullptr);
    }

    /// Time passes by seconds, then the due delayed calls run.
    void Pass(double seconds)
    {
        clock.Advance(seconds);
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().FireDue();
    }

    ManualClock clock;
    FakeRootPanePeerFactory peers;
    CountingImportMonitor imports;
    std::unique_ptr<SheetsManager> manager;
};

/// A command that counts its runs and answers true.
class CountingCmd : public NCmd
{
public:
    explicit CountingCmd(int number)
        : NCmd(NStr("Counting"), 16, CommandContext::kAlways, 15, number, -1, true),
          m_number(number)
    {
        NCommandManager::Instance().AddCommand(this);
    }
    ~CountingCmd() override { NCommandManager::Instance().RemoveCommand(this); }
    int GetId() const override { return m_number; }
    bool Execute(CommandContext&) override
    {
        ++runs;
        return true;
    }

    int runs = 0;

private:
    int m_number;
};

TEST_F(ManagerWorld, CommandsReachingTheAreaRunThroughTheRegistryWithFreshAnswers)
{
    CountingCmd command(31001);
    EXPECT_EQ(GetSheetsManager(), manager.get());
    EXPECT_EQ(GetCommandTarget(), static_cast<QCommander*>(manager.get()));

    NPopUpDialogManager::Get().StoreAnswer(7, true);
    QMessage message(31001);
    EXPECT_TRUE(SendCommandToTarget(message));
    EXPECT_EQ(command.runs, 1);
    bool answer = false;
    EXPECT_FALSE(NPopUpDialogManager::Get().FindAnswer(7, answer));

    // The view side answers the same; a number nobody registered runs nothing.
    QMessage viewMessage(31001);
    EXPECT_TRUE(manager->HandleCommand(viewMessage));
    QMessage unknown(31002);
    EXPECT_FALSE(manager->DoCommand(unknown));
    EXPECT_EQ(command.runs, 2);

    manager.reset();
    EXPECT_EQ(GetSheetsManager(), nullptr);
    EXPECT_EQ(GetCurrentSheet(), nullptr);
}

TEST_F(ManagerWorld, ManyCommandStateRequestsRefreshTheBarsOnceAtTheNextRedraw)
{
    Log log;
    RecordingDrawContextFactory contexts(log);
    int refreshes = 0;
    auto previous = SheetsManager::InstallCommandBarsRefresh([&refreshes] { ++refreshes; });
    for (int i = 0; i < 3; ++i)
        manager->RequestCommandStateRefresh();
    EXPECT_EQ(refreshes, 0);
    RedrawPendingViews();
    EXPECT_EQ(refreshes, 1);
    RedrawPendingViews();
    EXPECT_EQ(refreshes, 1);
    manager->RequestCommandStateRefresh();
    RedrawPendingViews();
    EXPECT_EQ(refreshes, 2);
    (void)SheetsManager::InstallCommandBarsRefresh(previous);
}

TEST_F(ManagerWorld, TheDiskIsCheckedAfterFiveSecondsThenEveryHundredAndFifty)
{
    manager->StartDiskWatch();
    Pass(4.9);
    EXPECT_EQ(imports.asks, 0);
    Pass(0.1);
    EXPECT_EQ(imports.asks, 1);
    Pass(149.9);
    EXPECT_EQ(imports.asks, 1);
    Pass(0.1);
    EXPECT_EQ(imports.asks, 2);
    // A check skipped for an import still schedules the next one.
    imports.running = true;
    Pass(150);
    EXPECT_EQ(imports.asks, 3);
    Pass(150);
    EXPECT_EQ(imports.asks, 4);
}

TEST_F(ManagerWorld, ARunFileGoneUnderTheDataAccessBringsTheCheckForwardFromAnyThread)
{
    TempFolder folder;
    WriteIms(folder / "run.ims", 16, 12);
    NFilePath path(NFilePath::Empty(), NStr((folder / "run.ims").c_str()));
    MSDataAccess access;
    ASSERT_TRUE(access.Open(path));
    manager->StartDiskWatch();
    Pass(5);
    ASSERT_EQ(imports.asks, 1);

    std::filesystem::remove(folder / "run.ims");
    std::thread reader([&access] { EXPECT_FALSE(access.IsCurrent()); });
    reader.join();
    // Nothing runs on the reading thread; the next idle pass moves the check to now.
    EXPECT_EQ(imports.asks, 1);
    Pass(0);
    EXPECT_EQ(imports.asks, 2);
    // The regular interval starts again from there.
    Pass(149);
    EXPECT_EQ(imports.asks, 2);
    Pass(1);
    EXPECT_EQ(imports.asks, 3);

    // Without a manager the hook does nothing.
    manager.reset();
    EXPECT_FALSE(access.IsCurrent());
    Pass(0);
    EXPECT_EQ(imports.asks, 3);
}
/// A close check that refuses.
class Refusal : public NModificationNotifier::Listener
{
public:
    explicit Refusal(NModificationNotifier::Object& object) : Listener(&object) {}
    bool Agrees() override { return false; }
};

/// A manager with sheets of panes over small MS image files in a temporary folder.
class SheetsWorld : public ::testing::Test
{
protected:
    SheetsWorld()
    {
        GelPane::InstallFactory();
        RunDelayedCallbacks();
        manager = std::make_unique<SheetsManager>();
    }
    ~SheetsWorld() override
    {
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        SetCommandTarget(nullptr);
    }

    /// A new 16 x 12 run file named name.ims with its saved parts, and its MS-Run.
    void Write(const std::string& name)
    {
        const std::string path = folder / (name + ".ims");
        WriteIms(path, 16, 12);
        Ptr<Gel> gel = OpenRun(path);
        ASSERT_TRUE(gel->Save(Gel::kDefaultParts));
        m_gels[name] = gel;
    }
    /// A new sheet of kind showing a pane of each run (one stack).
    Sheet* MakeSheet(const char* name, const std::vector<std::string>& runs,
                     int kind = SheetsManager::kRawDataSheet)
    {
        Sheet* sheet = manager->CreateSheet(NStr(name), kind);
        EXPECT_NE(sheet, nullptr);
        for (const std::string& run : runs)
            EXPECT_NE(sheet->AddPane(*m_gels[run], NStr("Runs"), 0), nullptr);
        return sheet;
    }
    /// The test lets go of its MS-Runs: the panes alone hold them.
    void Release() { m_gels.clear(); }
    /// Each sheet as its title and the runs of its panes, the current one starred.
    std::string Sheets() const
    {
        NDynamicArray<Sheet*> sheets;
        manager->GetSheets(sheets);
        std::string out;
        for (Sheet* sheet : sheets)
        {
            out += MessageRecorder::Std(sheet->GetTitle()) + (sheet == GetCurrentSheet() ? "*" : "");
            NDynamicArray<GelPane*> panes;
            sheet->GetAllPanes(panes);
            out += "[";
            for (GelPane* pane : panes)
            {
                NString name;
                pane->GetGel().GetId().GetPath().GetNameOf(name);
                out += MessageRecorder::Std(name).substr(0, 1);
            }
            out += "] ";
        }
        return out;
    }
    /// An outside tool moves the run file's time a minute forward.
    void Touch(const std::string& run)
    {
        const std::string path = folder / (run + ".ims");
        const std::string command =
            "touch -d \"$(date -r '" + path + "' '+%F %T') 1 minute\" '" + path + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::string Bytes(const std::string& run)
    {
        std::ifstream in(folder / (run + ".ims"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    /// The notices shown since the last call, as "text: detail".
    std::vector<std::string> Notices()
    {
        std::vector<std::string> out;
        const auto& shown = messages.Messages();
        for (; m_seen < shown.size(); ++m_seen)
            out.push_back(shown[m_seen].text + ": " + shown[m_seen].detail);
        return out;
    }
    /// The notice listing runs.
    std::string Notice(const char* action, const char* change, const std::vector<std::string>& runs)
    {
        std::string out = std::string("Some MS-Runs will be ") + action +
                          ": The following MS-Runs have been " + change + " on the disk:\n";
        for (const std::string& run : runs)
            out += " '" + folder / (run + ".ims") + "'\n";
        return out;
    }
    void Pass(double seconds)
    {
        clock.Advance(seconds);
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().FireDue();
    }

    IdlePump pump;
    ManualClock clock;
    FakeRootPanePeerFactory peers;
    MessageRecorder messages;
    TempFolder folder;
    std::unique_ptr<SheetsManager> manager;

private:
    std::size_t m_seen = 0;
    std::map<std::string, Ptr<Gel>> m_gels;
};

TEST_F(SheetsWorld, NewSheetsAreNumberedAndBecomeCurrent)
{
    for (const char* run : {"a", "b"})
        (void)Write(run);
    EXPECT_EQ(manager->CreateSheet(NStr("Set"), 4), nullptr);
    Sheet* first = MakeSheet("Runs", {"a"});
    (void)MakeSheet("Runs", {"b"});
    (void)MakeSheet("Other", {}, SheetsManager::kImagePoolSheet);
    EXPECT_EQ(Sheets(), "Runs[a] Runs(1)[b] Image Pool*[] ");
    EXPECT_EQ(manager->NextSheetNumber(NStr("Runs")), 2);
    EXPECT_EQ(manager->FindSheetByName(NStr("runs")), first);
    EXPECT_EQ(manager->GetOrCreateSheet(NStr("Image Pool"), SheetsManager::kImagePoolSheet),
              GetCurrentSheet());

    // Only the current sheet is visible.
    EXPECT_TRUE(manager->SetCurrentSheet(first));
    EXPECT_TRUE(first->IsVisible());
    NDynamicArray<Sheet*> sheets;
    manager->GetSheets(sheets);
    EXPECT_FALSE(sheets[1]->IsVisible());
    EXPECT_EQ(Sheets(), "Runs*[a] Runs(1)[b] Image Pool[] ");
    NDynamicArray<Gel*> gels;
    manager->GetAllGels(gels);
    EXPECT_EQ(gels.GetCount(), 2);
}

TEST_F(SheetsWorld, ClosingAllSheetsClosesNoneWhenTheSecondRefuses)
{
    for (const char* run : {"a", "b", "c"})
        (void)Write(run);
    Sheet* first = MakeSheet("Runs", {"a"});
    Sheet* second = MakeSheet("Runs", {"b", "c"});
    (void)MakeSheet("Runs", {"a"});
    EXPECT_TRUE(manager->SetCurrentSheet(first));
    NDynamicArray<GelPane*> panes;
    second->GetAllPanes(panes);
    {
        Refusal refusal(panes[1]->GetCloseNotifier());
        EXPECT_FALSE(manager->CloseAll());
        EXPECT_FALSE(manager->CanClose());
        EXPECT_EQ(Sheets(), "Runs*[a] Runs(1)[bc] Runs(2)[a] ");
    }
    // Closing some panes keeps the current sheet current; a sheet left empty goes.
    NDynamicArray<GelPane*> some;
    (void)some.Add(panes[0]);
    first->GetAllPanes(panes);
    (void)some.Add(panes[0]);
    EXPECT_TRUE(manager->Close(some));
    EXPECT_EQ(Sheets(), "Runs(1)*[c] Runs(2)[a] ");
    EXPECT_TRUE(manager->CloseAll());
    EXPECT_EQ(Sheets(), "");
    EXPECT_EQ(GetCurrentSheet(), nullptr);
}

TEST_F(SheetsWorld, TheDiskCheckReloadsChangedRunsAndClosesDeletedOnes)
{
    for (const char* run : {"a", "b", "c"})
        (void)Write(run);
    (void)MakeSheet("Runs", {"a", "b"});
    (void)MakeSheet("Other", {"c"});
    (void)MakeSheet("", {"c"}, SheetsManager::kImagePoolSheet);
    Release();
    const std::string shown = "Runs[ab] Other[c] Image Pool*[c] ";
    ASSERT_EQ(Sheets(), shown);
    manager->StartDiskWatch();

    // Files nobody wrote are never listed.
    Pass(5);
    Pass(150);
    EXPECT_TRUE(Notices().empty());
    EXPECT_EQ(Sheets(), shown);

    // A file written by another program: listed once, its other sheet closed, its image-pool
    // pane read again.
    Touch("c");
    Pass(150);
    EXPECT_EQ(Notices(), std::vector<std::string>{Notice("reloaded", "modified", {"c"})});
    EXPECT_EQ(Sheets(), "Runs[ab] Image Pool*[c] ");
    Pass(150);
    EXPECT_TRUE(Notices().empty()) << "the reloaded run is current again";

    // A deleted file closes its panes only.
    std::filesystem::remove(folder / "a.ims");
    Pass(150);
    EXPECT_EQ(Notices(), std::vector<std::string>{Notice("closed", "deleted", {"a"})});
    EXPECT_EQ(Sheets(), "Runs[b] Image Pool*[c] ");
}

TEST_F(SheetsWorld, AModifiedRunIsNeverWrittenOverTheNewerFile)
{
    for (const char* run : {"a", "b"})
        (void)Write(run);
    Sheet* sheet = MakeSheet("Runs", {"a", "b"});
    Release();
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    Gel& gel = panes[0]->GetGel();
    gel.SetAnnotationsModified();
    manager->StartDiskWatch();
    Touch("a");
    const std::string newer = Bytes("a");

    // The notice, then the question: closed, so the sheet stays as it is.
    messages.Answer(NTaskDialogPresenter::kFirstButton);
    messages.Answer(NTaskDialogPresenter::kClosed);
    Pass(5);
    const std::vector<std::string> asked = Notices();
    ASSERT_EQ(asked.size(), 2U);
    EXPECT_EQ(Sheets(), "Runs*[ab] ");
    EXPECT_EQ(Bytes("a"), newer);
    EXPECT_TRUE(gel.IsModified());

    // Taking the disk's version closes the sheet without writing.
    messages.Answer(NTaskDialogPresenter::kFirstButton);
    messages.Answer(NTaskDialogPresenter::kFirstButton + 1);
    Pass(150);
    const std::vector<std::string> notices = Notices();
    ASSERT_EQ(notices.size(), 2U);
    EXPECT_EQ(notices[0], Notice("reloaded", "modified", {"a"}));
    EXPECT_EQ(Sheets(), "");
    EXPECT_EQ(Bytes("a"), newer);
}
} // namespace
