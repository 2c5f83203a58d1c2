#include "sheets/SheetsManager.h"

#include "base/NPopUpDialogManager.h"
#include "base/NStr.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "msrun/MSDataAccess.h"
#include "ui/DelayedCallback.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QMessage.h"
#include "view/NView.h"

// The view fakes' root pane is not needed here and shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "ManualClock.h"
#include "PaneWorld.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

// The sheets manager without sheets: the root commander, the coalesced command-bar refresh and
// the disk watch's schedule on a clock the test drives.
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
} // namespace
