/*
 * Puts report windows on real sheets and checks when they rebuild, what their title says meanwhile
 * and how selections travel between a sheet and its reports. PeakReport overrides the hooks of the
 * base report to count each call in a log held by the test. A notification only queues a refresh;
 * the fixture's Pass moves a manual clock, fires the calls that are due, and the test then
 * compares the log. The fixture offers two sheets showing the same MS-Run, so a report can be sent
 * to the background by making the other sheet current.
 */
#include "reports/NBaseReport.h"

#include "base/NStr.h"
#include "display/GelPane.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "msrun/SpotsManager.h"
#include "reports/ReportGroupModificationListener.h"
#include "reports/ReportModificationListener.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/QCommander.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QDockingManager.h"
#include "ui/QMessage.h"
#include "ui/QToolBar.h"
#include "ui/ShowProgress.h"

// The view fakes' root pane is not needed here and shares its name with the pane tests' pane.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "FakeWindowPeer.h"
#include "ManualClock.h"
#include "MessageRecorder.h"
#include "PaneWorld.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// Report windows over real sheets of the sheets manager: the deferred refresh (one rebuild per
// burst, none for a sheet in the background until it comes back, none after closing), the
// synchronisation switch and the sheet's propagation to its reports.
namespace
{
/// The tools a bar shows, by command number.
class ToolPeer : public QToolBar::Peer
{
public:
    void Attach(QToolBar&) override {}
    // Buttons, combo boxes and windows are all noted by their command number alone, since the
    // tests ask only which commands the bar offers.
    void AddTool(QToolBar::Entry& entry) override { shown.push_back(entry.number); }
    void AddComboBox(QToolBar::Entry& entry, int) override { shown.push_back(entry.number); }
    void AddWindow(QToolBar::Entry& entry, QControl&) override { shown.push_back(entry.number); }
    // The peer has no native bar, so it answers only to its own address.
    bool IsBar(const void* bar) const override { return bar == this; }
    void UpdateTool(QToolBar::Entry&) override {}
    void RemoveTool(QToolBar::Entry& entry) override { std::erase(shown, entry.number); }
    // Replaces the whole list, so shown follows the order of the entries handed in and keeps
    // nothing from before.
    void RebuildTools(const std::vector<QToolBar::Entry*>& entries) override
    {
        shown.clear();
        for (const QToolBar::Entry* entry : entries)
            shown.push_back(entry->number);
    }
    void SetComboItems(QToolBar::Entry&, const NStringArray&, int) override {}
    int FindComboItem(QToolBar::Entry&, const NBaseString&) override { return -1; }
    int AddComboItem(QToolBar::Entry&, const NBaseString&) override { return 0; }
    void DeleteComboItem(QToolBar::Entry&, int) override {}
    int GetComboSelection(QToolBar::Entry&) override { return -1; }
    void SetComboSelection(QToolBar::Entry&, int) override {}
    NString GetComboItemText(QToolBar::Entry&, int) override { return NString(); }
    void Show(bool) override {}
    void SetWidth(int) override {}
    QPoint GetSize() override { return QPoint(300, 24); }
    void Redraw() override {}
    void DockAt(const QPoint&) override {}

    std::vector<int> shown;
};

/// What a report did, kept apart from it so that it can be read after the report went.
struct ReportLog
{
    // Counts the refreshes that really ran, as opposed to those merely queued.
    int rebuilds = 0;
    // Rises when the report is asked for its items, the first step of passing its selection to the
    // sheet. It shows whether a suspended report is left alone.
    int itemRequests = 0;
    // Rises when the report is asked which objects are current, as happens to a remaining report
    // when another one closes.
    int currentAsks = 0;
    std::vector<int> followedSelections; // the MS-Run entries of each followed selection
    std::vector<std::string> scopes;     // the progress scope each selection came under
    int followedCurrents = 0;
};

/// A report of the peaks of one MS-Run: it asks for a refresh when they notify.
class PeakReport : public NBaseReport
{
public:
    PeakReport(Sheet* sheet, SpotsManager* peaks, ReportLog& log, bool withSync)
        : NBaseReport(sheet, QWindowResource(4000), NStr("Peaks")), m_log(log)
    {
        // The base installs the peer's bar while this class is not made yet.
        InstallToolBar();
        // Without peaks no listener is made, so such a report refreshes only for other reasons,
        // such as being shown or docked.
        if (peaks != nullptr)
            m_listener = std::make_unique<ReportModificationListener<SpotsManager>>(*peaks, *this);
        if (withSync)
            AddSynchronizationCommands();
    }

    // The raw pointer is taken before the peer moves into the bar. It always names the peer made
    // last, and is good only while that bar lives.
    std::unique_ptr<ToolBar> CreateToolBar() override
    {
        auto peer = std::make_unique<ToolPeer>();
        tools = peer.get();
        return std::make_unique<QToolBar>(std::move(peer));
    }
    // Tied to the item count, so a test makes the report empty just by setting items to 0.
    bool IsEmpty() override { return items == 0; }
    int GetItemCount() override { return items; }
    void Rebuild() override { ++m_log.rebuilds; }
    // Counts the request and leaves the answer to the base class.
    void GetItems(bool selectedOnly, NDynamicArray<int>& out) override
    {
        ++m_log.itemRequests;
        NBaseReport::GetItems(selectedOnly, out);
    }
    // Notes how many objects the selection holds and the title of the progress scope open during
    // this very call. The title has to be read here, because the scope may be closed by the time
    // the test looks.
    bool FollowSheetSelection(GelObjects& objects) override
    {
        m_log.followedSelections.push_back(objects.GetCount());
        const ShowProgress* progress = ShowProgress::GetCurrent();
        // No open scope is logged as an empty text, so scopes always has as many entries as
        // followedSelections.
        m_log.scopes.push_back(progress != nullptr ? Std(progress->GetTitle()) : "");
        return true;
    }
    // Answers that nothing was taken over; only the count matters to the tests.
    bool FollowCurrentObjects(GelObjects&) override
    {
        ++m_log.followedCurrents;
        return false;
    }
    bool GetCurrentObjects(GelObjects&) override
    {
        ++m_log.currentAsks;
        return false;
    }

    std::string Title() const
    {
        NString title;
        GetTitle(title);
        return Std(title);
    }

    // Any number above 0 makes the report count as filled. The tests change it to reach the item
    // limit or to empty the report.
    int items = 3;
    ToolPeer* tools = nullptr; // owned by the bar

private:
    ReportLog& m_log;
    // Refers back to this report. As a member of the derived class it is destroyed before the base
    // part, so it stops listening while the report can still be reached.
    std::unique_ptr<ReportModificationListener<SpotsManager>> m_listener;
};

// Two sheets, each with one pane on the same MS-Run, the first one current. All time comes from
// the manual clock, so delays pass only when a test calls Pass.
class ReportWindows : public ::testing::Test
{
protected:
    ReportWindows()
    {
        GelPane::InstallFactory();
        RunDelayedCallbacks();
        WriteIms(m_folder / "a.ims", 16, 12);
        m_gel = OpenRun(m_folder / "a.ims");
        manager = std::make_unique<SheetsManager>();
        first = AddSheet("First");
        second = AddSheet("Second");
        // Set explicitly, so the tests do not depend on which sheet is current after adding two.
        // EXPECT is used because the ASSERT macros cannot stand in a constructor.
        EXPECT_TRUE(manager->SetCurrentSheet(first));
    }
    ~ReportWindows() override
    {
        NDynamicArray<Sheet*> sheets;
        // The list comes from the manager and not from first and second, since a test may have
        // deleted one of them already.
        manager->GetSheets(sheets);
        for (int i = sheets.GetCount() - 1; i >= 0; --i)
            delete sheets[i];
        // Calls still waiting run while the manager exists; the rest is dropped after it went.
        Pass(1);
        manager.reset();
        QDelayedCallbackManager::Get().DeleteAll();
        // Command routing is shared by the whole process, so the target is cleared rather than
        // left on a window that went with its sheet.
        SetCommandTarget(nullptr);
    }

    Sheet* AddSheet(const char* name)
    {
        auto* sheet = new RawDataSheet(manager.get(), NStr(name));
        manager->AddSheet(sheet);
        (void)sheet->AddPane(*m_gel, NStr("A"), 0);
        return sheet;
    }

    /// A report of the MS-Run's peaks on sheet, shown, with its first refresh done.
    PeakReport* OpenReport(Sheet* sheet, ReportLog& log, bool withSync = true)
    {
        // Made with the sheet it belongs to and listening to the peaks, so Peaks().Notify()
        // reaches it. Several reports opened this way all hear the same notification.
        auto* report = new PeakReport(sheet, m_gel->GetSpotsManager(), log, withSync);
        report->Show();
        Pass(0);
        // Assigned in place, because the report keeps a reference to this very object. Tests
        // therefore count from zero after the first refresh.
        log = ReportLog();
        return report;
    }

    /// Time passes, then the due delayed calls run.
    void Pass(double seconds)
    {
        // Pass(0) is enough for calls queued without a delay, while a selection change needs
        // Pass(Sheet::kSyncDelay). The immediate calls run before and after FireDue, as either
        // kind can queue the other.
        clock.Advance(seconds);
        RunDelayedCallbacks();
        QDelayedCallbackManager::Get().FireDue();
        RunDelayedCallbacks();
    }

    SpotsManager& Peaks() { return *m_gel->GetSpotsManager(); }

    FakeRootPanePeerFactory m_rootPeers;
    FakePeerFactory m_windowPeers;
    ManualClock clock;
    IdlePump m_pump;
    // Members are destroyed in reverse order, so the MS-Run read from this folder is released
    // before the folder goes.
    TempFolder m_folder;
    Ptr<Gel> m_gel;
    std::unique_ptr<SheetsManager> manager;
    Sheet* first = nullptr;
    Sheet* second = nullptr;
};
} // namespace

TEST_F(ReportWindows, ABurstOfNotificationsGivesOneRebuildAndTheTitleShowsUpdatingUntilThen)
{
    ReportLog log;
    PeakReport* report = OpenReport(first, log);
    ASSERT_EQ(report->Title(), "Peaks");
    // Five notifications meet a refresh that is already queued after the first, so they add up to
    // one rebuild.
    for (int i = 0; i < 5; ++i)
        Peaks().Notify();
    EXPECT_EQ(log.rebuilds, 0) << "never inside a notification";
    EXPECT_EQ(report->Title(), "Peaks Updating...");
    Pass(0);
    EXPECT_EQ(log.rebuilds, 1);
    EXPECT_EQ(report->Title(), "Peaks");
    // The refresh applies the sheet's selection and current objects to the report.
    EXPECT_EQ(log.followedSelections, std::vector<int>{1});
    EXPECT_EQ(log.followedCurrents, 1);
    // A second, later pass shows that no refresh was left over from the burst.
    Pass(1);
    EXPECT_EQ(log.rebuilds, 1);
}

TEST_F(ReportWindows, ARequestInTheBackgroundWaitsUntilTheSheetComesBack)
{
    ReportLog log;
    PeakReport* report = OpenReport(first, log);
    ASSERT_TRUE(manager->SetCurrentSheet(second));
    EXPECT_FALSE(report->IsVisible()) << "the sheet's windows hide with it";
    // The hidden report still hears its peaks, but keeps only a dirty mark: two notifications and
    // a full second bring no rebuild.
    Peaks().Notify();
    Peaks().Notify();
    Pass(1);
    EXPECT_EQ(log.rebuilds, 0);
    EXPECT_TRUE(report->IsDirty());
    // The title says "Updating..." only for a queued refresh, and a dirty report in the background
    // has none.
    EXPECT_EQ(report->Title(), "Peaks");

    ASSERT_TRUE(manager->SetCurrentSheet(first));
    EXPECT_TRUE(report->IsVisible());
    // The return of the sheet turned the dirty mark into a queued refresh, so one rebuild covers
    // both earlier notifications.
    Pass(0);
    EXPECT_EQ(log.rebuilds, 1);
    EXPECT_FALSE(report->IsDirty());
    // Showing and hiding again without a change costs nothing.
    ASSERT_TRUE(manager->SetCurrentSheet(second));
    ASSERT_TRUE(manager->SetCurrentSheet(first));
    Pass(1);
    // The count is still 1: with the mark cleared, coming back finds nothing to do.
    EXPECT_EQ(log.rebuilds, 1);
}

TEST_F(ReportWindows, ClosingAReportWithAQueuedRefreshRunsNoRebuild)
{
    ReportLog log;
    ReportLog otherLog;
    PeakReport* other = OpenReport(first, otherLog);
    PeakReport* report = OpenReport(first, log);
    // Both reports queue a refresh here, and only the second is closed before its refresh could
    // run.
    Peaks().Notify();
    ASSERT_TRUE(report->IsRefreshQueued());
    ASSERT_TRUE(report->Close(false));
    Pass(1);
    EXPECT_EQ(log.rebuilds, 0);
    // The sheet took its current objects from the report that stayed.
    EXPECT_EQ(otherLog.currentAsks, 1);
    // The sheet's window list dropped the closed report and kept the other.
    EXPECT_EQ(first->GetWindows().GetWindows().GetCount(), 1);
    EXPECT_EQ(first->GetWindows().GetWindows()[0], other);
}

// Run once under AddressSanitizer: a callback on the deleted sheet reads freed memory.
TEST_F(ReportWindows, ClosingASheetHoldingReportsRunsNoCallbackOnIt)
{
    ReportLog log;
    ReportLog otherLog;
    (void)OpenReport(first, log);
    (void)OpenReport(first, otherLog);
    Peaks().Notify();
    // Adds a selection change to the refreshes already queued, so calls of the sheet and of its
    // reports are both waiting when it is deleted.
    first->RaiseChannel(Sheet::kSelectionChannel);
    const int before = QDelayedCallbackManager::Get().GetCount();
    // Without a waiting call the deletion would prove nothing, so the test stops here if the queue
    // is empty.
    ASSERT_GT(before, 0);
    delete first;
    // The pointer is dead now; the destructor finds the remaining sheet through the manager.
    first = nullptr;
    Pass(1);
    EXPECT_EQ(log.rebuilds + otherLog.rebuilds, 0);
    EXPECT_TRUE(log.followedSelections.empty());
}

TEST_F(ReportWindows, SuspendingShowsOnlyActivateAndStopsBothDirections)
{
    ReportLog log;
    ReportLog suspendedLog;
    PeakReport* report = OpenReport(first, log);
    PeakReport* suspended = OpenReport(first, suspendedLog);
    // The bar offers only the command that leads to the other state: suspend while the report
    // follows, activate while it does not.
    EXPECT_EQ(suspended->tools->shown,
              std::vector<int>{NBaseReport::kSuspendSynchronizationCommand});
    EXPECT_FALSE(suspended->IsSynchronizationSuspended());

    QMessage suspend(NBaseReport::kSuspendSynchronizationCommand);
    ASSERT_TRUE(suspended->DoCommand(suspend));
    EXPECT_TRUE(suspended->IsSynchronizationSuspended());
    EXPECT_EQ(suspended->tools->shown,
              std::vector<int>{NBaseReport::kActivateSynchronizationCommand});

    // Sheet to report: a selection change in the panes reaches only the report that follows.
    first->NotifySelectionChanged();
    // The sheet holds a selection change back for this delay before it tells its reports.
    Pass(Sheet::kSyncDelay);
    EXPECT_EQ(log.followedSelections, std::vector<int>{1}) << "one entry: the panes' MS-Run";
    EXPECT_TRUE(suspendedLog.followedSelections.empty());
    // Report to sheet: the suspended report does not even look at its items.
    suspended->SynchronizeSheetSelection();
    EXPECT_EQ(suspendedLog.itemRequests, 0);
    // The same call on the following report does ask for its items, which shows that the zero
    // above comes from the suspension.
    report->SynchronizeSheetSelection();
    EXPECT_EQ(log.itemRequests, 1);
    // Model changes still refresh a suspended report.
    Peaks().Notify();
    Pass(0);
    // Suspension cuts the link with the sheet only, and the peaks' own notification still leads to
    // a rebuild.
    EXPECT_EQ(suspendedLog.rebuilds, 1);

    QMessage activate(NBaseReport::kActivateSynchronizationCommand);
    ASSERT_TRUE(suspended->DoCommand(activate));
    EXPECT_EQ(suspended->tools->shown,
              std::vector<int>{NBaseReport::kSuspendSynchronizationCommand});
    EXPECT_EQ(suspended->Title(), "Peaks Updating...") << "it catches up with the sheet";
    Pass(0);
    // One rebuild came from the peaks while suspended, the second from activating.
    EXPECT_EQ(suspendedLog.rebuilds, 2);
}

TEST_F(ReportWindows, MoreThanTenThousandItemsFollowUnderAProgressScope)
{
    ReportLog log;
    ReportLog otherLog;
    PeakReport* report = OpenReport(first, log);
    PeakReport* other = OpenReport(first, otherLog);
    // The items of all following reports are added up, and the limit itself does not count as
    // exceeded: 10000 + 0 gives no scope, 9999 + 2 = 10001 gives one, and 10000 + 5 gives none
    // because the 5 belong to a suspended report.
    const struct
    {
        int items;
        int otherItems;
        bool otherSuspended;
        const char* scope;
    } cases[] = {{10000, 0, false, ""},
                 {9999, 2, false, "Synchronize reports"},
                 {10000, 5, true, ""}}; // a suspended report's items do not count
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.items + c.otherItems);
        report->items = c.items;
        other->items = c.otherItems;
        other->SetSynchronizationSuspended(c.otherSuspended);
        // Changing the suspension can queue a refresh, which also follows the selection. It is run
        // here and the log emptied, so that only the change raised below is counted.
        Pass(0);
        log = ReportLog();
        first->NotifySelectionChanged();
        Pass(Sheet::kSyncDelay);
        // Exactly one selection came in, under the expected scope or, for an empty text, under
        // none.
        EXPECT_EQ(log.scopes, std::vector<std::string>{c.scope});
    }
}

TEST_F(ReportWindows, OnlyThePanesChannelRefreshesAPaneListener)
{
    ReportLog log;
    PeakReport* report = OpenReport(first, log, false);
    const NBaseReport::OpenClosePaneListener listener(*first, *report);
    for (const int kind : {Sheet::kSelectionChannel, Sheet::kReferenceChannel,
                           Sheet::kCurrentObjectChannel, Sheet::kPanesChannel})
    {
        SCOPED_TRACE(kind);
        // All kinds go through the one notifier the listener hangs on, so only the kind decides
        // whether a refresh is queued.
        first->GetNotifier(Sheet::kPanesChannel).NotifyKind(kind);
        EXPECT_EQ(report->IsRefreshQueued(), kind == Sheet::kPanesChannel);
        // Empties the queue before the next kind is tried, so a queued refresh cannot be credited
        // to the wrong one.
        Pass(0);
    }
    EXPECT_EQ(log.rebuilds, 1);
}

TEST_F(ReportWindows, AWindowDockedToTheSheetJoinsTheCurrentSheetAndRefreshes)
{
    ReportLog log;
    ASSERT_TRUE(manager->SetCurrentSheet(second));
    // Neither a sheet nor peaks: what refreshes this report is first the showing and then the
    // docking.
    auto* report = new PeakReport(nullptr, nullptr, log, false);
    report->Show();
    Pass(0);
    EXPECT_EQ(log.rebuilds, 1) << "a free report refreshes without a sheet";
    QDockingManager::GetDockingManager().DockWindow(*report, true, false);
    // The second sheet is the current one at this moment, so the docked report joins it and not
    // the first.
    EXPECT_EQ(report->GetSheet(), second);
    EXPECT_EQ(report->Title(), "Peaks Updating...");
    Pass(0);
    EXPECT_EQ(log.rebuilds, 2);
    ASSERT_TRUE(manager->SetCurrentSheet(first));
    // Having joined the second sheet, the report hides with it when the first becomes current.
    EXPECT_FALSE(report->IsVisible());
}

TEST_F(ReportWindows, AReportShowingCurrentObjectsRepaintsWhenTheFocusChanges)
{
    ReportLog log;
    PeakReport* report = OpenReport(first, log, false);
    FakeWindowPeer& peer = PeerOf(*report);
    const std::size_t before = peer.redraws.size();
    report->OnFocusChanged(true);
    // By default a change of focus paints nothing; the redraws are counted from this point.
    EXPECT_EQ(peer.redraws.size(), before);
    report->SetShowsCurrentObjects(true);
    report->OnFocusChanged(true);
    report->OnFocusChanged(false);
    // Both gaining and losing the focus repaint, which makes two.
    EXPECT_EQ(peer.redraws.size(), before + 2);
}

TEST_F(ReportWindows, AGroupListenerRefreshesOnEveryMSRunOfTheSheetUntilItGoes)
{
    ReportLog log;
    PeakReport* report = OpenReport(first, log, false);
    // The last argument decides whether the MS-Runs are listened to: with true there are two
    // listeners here, with false none.
    auto group = std::make_unique<ReportGroupModificationListener>(*report, *first, true);
    EXPECT_EQ(group->GetListenerCount(), 2) << "no match set: the MS-Run and its peak sets";
    const ReportGroupModificationListener withoutGels(*report, *first, false);
    EXPECT_EQ(withoutGels.GetListenerCount(), 0);
    // The report's own listener hangs on the peaks, not on these two notifiers, so the refreshes
    // below come from the group.
    NModificationNotifier::Object* notifiers[] = {&m_gel->GetNotifier(),
                                                  &m_gel->GetSpotsSetManager()};
    for (NModificationNotifier::Object* notifier : notifiers)
    {
        notifier->NotifyKind(7);
        EXPECT_TRUE(report->IsRefreshQueued());
        Pass(0);
    }
    EXPECT_EQ(log.rebuilds, 2);
    group.reset();
    for (NModificationNotifier::Object* notifier : notifiers)
        notifier->Notify();
    // With the group gone the same two notifiers no longer reach the report, although the listener
    // without MS-Runs is still alive.
    EXPECT_FALSE(report->IsRefreshQueued());
}

TEST_F(ReportWindows, OnlyAnEmptyReportWarns)
{
    MessageRecorder boxes;
    ReportLog log;
    PeakReport* report = OpenReport(first, log, false);
    // Three items by default, so there is nothing to warn about and no box appears.
    EXPECT_FALSE(report->WarnIfEmpty());
    EXPECT_TRUE(boxes.Messages().empty());
    report->items = 0;
    // True tells the caller that the report was empty and the user has been told, so the action
    // can be dropped.
    EXPECT_TRUE(report->WarnIfEmpty());
    ASSERT_EQ(boxes.Messages().size(), 1u);
    const MessageRecorder::Message& box = boxes.Messages()[0];
    EXPECT_EQ(box.kind, NMessageKind::Information);
    EXPECT_EQ(box.title, "Peaks");
    EXPECT_EQ(box.text, "No action can be performed");
    EXPECT_EQ(box.detail, "The report is empty.");
}
