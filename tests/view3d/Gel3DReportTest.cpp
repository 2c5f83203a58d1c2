/*
 * Drives the 3D report through its command numbers and checks the pane, the toolbar and the shared
 * settings afterwards. Fake window, toolbar and track bar peers record what the report asks of
 * them, and function pointers stand in for the two dialogs. Refreshes and timers run through the
 * delayed callback manager, so nothing queued happens until a test calls FireDue, after moving the
 * manual clock where time matters. Settings, choosers and the command icons are shared by the
 * whole process; the fixture resets the settings and puts the choosers back around each test.
 */
#include "view3d/Gel3DReport.h"

#include "base/NStringArray.h"
#include "command/CommandIcons.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QToolBar.h"
#include "view3d/Gel3DSettings.h"

#include "FakeControlPeer.h"
#include "FakeWindowPeer.h"
#include "ManualClock.h"
#include "Pane3DWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The "3D View" report over fake native windows and a sheet of panes: the shared display
// settings, the speed slider, stacked display with transparency, the choice of the mode and the
// regions of a real sheet.
namespace
{
using Entry = QToolBar::Entry;

/// A native bar that keeps which hosted windows and combos it shows.
class ShowingToolPeer : public QToolBar::Peer
{
public:
    void Attach(QToolBar&) override {}
    void AddTool(Entry&) override {}
    void AddComboBox(Entry& entry, int) override { combos.push_back(entry.number); }
    void AddWindow(Entry&, QControl&) override { ++hosted; }
    bool IsBar(const void* bar) const override { return bar == this; }
    void UpdateTool(Entry&) override {}
    void RemoveTool(Entry&) override {}
    void RebuildTools(const std::vector<Entry*>& entries) override
    {
        // Each rebuild passes the full list of entries to show, so the count starts afresh; a
        // hosted window missing from the list is one that the bar hides.
        shownHosted = 0;
        for (const Entry* entry : entries)
            shownHosted += entry->kind == Entry::Kind::Window ? 1 : 0;
    }
    void SetComboItems(Entry&, const NStringArray&, int selection) override
    {
        comboSelection = selection;
    }
    int FindComboItem(Entry&, const NBaseString&) override { return -1; }
    int AddComboItem(Entry&, const NBaseString&) override { return 0; }
    void DeleteComboItem(Entry&, int) override {}
    int GetComboSelection(Entry&) override { return comboSelection; }
    void SetComboSelection(Entry&, int index) override { comboSelection = index; }
    NString GetComboItemText(Entry&, int) override { return NString(); }
    void Show(bool) override {}
    void SetWidth(int) override {}
    QPoint GetSize() override { return QPoint(300, 24); }
    void Redraw() override {}
    void DockAt(const QPoint&) override {}

    std::vector<int> combos;
    int comboSelection = -1;
    int hosted = 0;
    int shownHosted = -1; // -1 until the bar was rebuilt
};

/// A report window: a bar that shows, a track bar, and the pane's placeholder.
class ReportWindowPeer : public FakeWindowPeer
{
public:
    using FakeWindowPeer::FakeWindowPeer;
    std::unique_ptr<QBaseWindow::ToolBar> CreateToolBar() override
    {
        auto peer = std::make_unique<ShowingToolPeer>();
        // The toolbar takes ownership of the peer; this plain pointer lets a test read the record
        // and is valid only as long as the bar lives.
        bar = peer.get();
        return std::make_unique<QToolBar>(std::move(peer));
    }
    QTrackBarPeer* CreateTrackBarPeer(const QRect&, const QColor& background) override
    {
        // The colour is kept because the slider's ground is chosen by the report and passed only
        // here.
        ground = background;
        return new fake_range::TrackBarPeer();
    }

    ShowingToolPeer* bar = nullptr;
    QColor ground;
};

class ReportWindowFactory : public FakePeerFactory
{
public:
    // Builds the window peer together with the placeholder control that the real dialog resource
    // would supply. The control carries the id Gel3DPane::kPlaceholderId and a size of 600 x 400,
    // from which the report can set up its 3D pane without native windows.
    std::unique_ptr<QWindowPeer> Create(QBaseWindow& window, const QWindowResource&,
                                        QBaseWindow*) override
    {
        auto peer = std::make_unique<ReportWindowPeer>(*this);
        peer->rect = initialRect;
        last = peer.get();
        auto* placeholder = new FakeControlPeer();
        placeholder->size = QPoint(600, 400);
        (void)new QControl(&window, QControl::kCaption, Gel3DPane::kPlaceholderId, placeholder);
        return peer;
    }

    // The peer of the window created last, owned by that window's side. A test that makes several
    // reports has to read it right after the one it means.
    ReportWindowPeer* last = nullptr;
};

/// The reference chooser answers the index it is given; -1 cancels.
int s_chosenReference = -1;
int s_offeredRuns = 0;
int ChooseQueued(const std::vector<NString>& names, int)
{
    s_offeredRuns = int(names.size());
    return s_chosenReference;
}

/// The visibility chooser keeps what it is offered and answers with the queued flags; none
/// queued cancels.
struct VisibilityAnswer
{
    std::vector<std::string> offeredNames;
    std::vector<bool> offeredShown;
    std::vector<bool> answer;
    bool confirm = false;
    int calls = 0;
} s_visibility;

// Records the names and ticks as the report passed them, before changing any tick, and then writes
// the queued answer into the caller's array. Extra answers beyond the number of rows are ignored.
bool ChooseVisibility(QBaseWindow*, const NStringArray& names, NDynamicArray<bool>& shown)
{
    ++s_visibility.calls;
    s_visibility.offeredNames.clear();
    s_visibility.offeredShown.clear();
    for (int i = 0; i < names.GetCount(); ++i)
    {
        s_visibility.offeredNames.emplace_back(names[i]->GetText());
        s_visibility.offeredShown.push_back(shown[i]);
    }
    // What the user ticked stays in the dialog when it is cancelled.
    for (std::size_t i = 0; i < s_visibility.answer.size() && int(i) < shown.GetCount(); ++i)
        shown[int(i)] = s_visibility.answer[i];
    // The array has been changed even when this returns false, so a report that used the ticks
    // without looking at the result would fail the cancelled case.
    return s_visibility.confirm;
}

class Gel3DReportWorld : public SheetPanesWorld
{
protected:
    Gel3DReportWorld()
        : m_previousChooser(Gel3DReport::InstallReferenceChooser(&ChooseQueued)),
          m_previousVisibility(Gel3DReport::InstallVisibilityChooser(&ChooseVisibility))
    {
        // The settings outlive a single report, so leftovers of an earlier test would otherwise
        // decide how the first view of this one looks.
        Gel3DSettings::ResetShared();
        s_chosenReference = -1;
        s_visibility = VisibilityAnswer();
    }
    // Deletes the reports first, while the fake factories, the clock and the sheets they use still
    // exist; members and the base class are destroyed only after this body. The choosers and
    // settings are put back last.
    ~Gel3DReportWorld() override
    {
        for (Gel3DReport* report : m_reports)
            delete report;
        (void)Gel3DReport::InstallReferenceChooser(m_previousChooser);
        (void)Gel3DReport::InstallVisibilityChooser(m_previousVisibility);
        Gel3DSettings::ResetShared();
    }

    Sheet* MakeSheet(int kind, const std::vector<std::string>& panes)
    {
        Sheet* sheet = AddSheet(kind, panes);
        // The sheet made last becomes the current one, which the visibility command asks for.
        m_host.sheet = sheet;
        return sheet;
    }

    // The fixture owns the report and deletes it at the end, so a test must not delete it itself.
    Gel3DReport& NewReport(Sheet* sheet)
    {
        m_reports.push_back(new Gel3DReport(sheet, NStr(Gel3DReport::kTitle)));
        return *m_reports.back();
    }

    /// A report whose pane shows count runs of the sheet's panes a, b, c ...
    Gel3DReport& ReportWithRuns(int count)
    {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.push_back("s" + std::to_string(i) + ":" + std::string(1, char('a' + i)));
        // The names come out as "s0:a", "s1:b" and so on: each pane gets its own letter, under
        // which m_panes finds it. Letters limit count to 26.
        Sheet* sheet = MakeSheet(0, names);
        Gel3DReport& report = NewReport(sheet);
        // The runs go straight into the pane, without a refresh or any selection box. The
        // rectangle 0 to 7 by 0 to 5 has inclusive edges and so matches the 8 x 6 values of the
        // ramp.
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(report.GetPane().AddRun(m_panes.at(std::string(1, char('a' + i))),
                                                QRect(0, 0, 7, 5), Ramp(8, 6, 100, 1100)));
        // The buttons depend on the number of runs, and the runs were added behind the report's
        // back, so the bar has to be brought up to date here.
        report.UpdateToolBar();
        return report;
    }

    static bool Run(Gel3DReport& report, int number)
    {
        QMessage message(number);
        return report.DoCommand(message);
    }

    // Gives the name of the run shown as current, or "-" when there is none, so that a failed
    // comparison prints something readable instead of reading through a null pointer.
    static std::string Current(Gel3DReport& report)
    {
        const Gel3DPane_Gel* run = report.GetPane().GetCurrentRun();
        return run != nullptr ? std::string(run->GetName().GetText()) : std::string("-");
    }

    /// Names of the runs' panes in order, "a b c".
    static std::string RunNames(Gel3DReport& report)
    {
        std::string names;
        for (int i = 0; i < report.GetPane().GetRunCount(); ++i)
            names +=
                (i > 0 ? " " : "") + std::string(report.GetPane().GetRun(i)->GetName().GetText());
        return names;
    }

    static QToolBar& Bar(Gel3DReport& report)
    {
        // The cast holds because ReportWindowPeer creates a QToolBar for each window; with another
        // kind of bar it would give null.
        return *dynamic_cast<QToolBar*>(report.GetToolBar());
    }

    ReportWindowFactory m_windows;
    FakePanePeerFactory m_panePeers;
    CursorLog m_cursors;
    CurrentSheetHost m_host;
    ManualClock m_clock;
    std::vector<Gel3DReport*> m_reports;

private:
    Gel3DReport::ReferenceChooser m_previousChooser;
    Gel3DReport::VisibilityChooser m_previousVisibility;
};
} // namespace

TEST_F(Gel3DReportWorld, NewViewsStartFromTheSharedSettings)
{
    Sheet* sheet = MakeSheet(0, {"s:a"});
    Gel3DReport& first = NewReport(sheet);
    // The three commands change the first report, and through it the shared settings, from which
    // the second report must then start. Its buttons are checked too, since the pane and the bar
    // could disagree.
    ASSERT_TRUE(Run(first, 39242));
    ASSERT_TRUE(Run(first, 39215));
    ASSERT_TRUE(Run(first, 39213));
    Gel3DReport& second = NewReport(sheet);
    EXPECT_TRUE(second.GetPane().GetShowGrid());
    EXPECT_TRUE(second.GetPane().GetShowAxes());
    EXPECT_EQ(second.GetPane().GetPeakShape(), Gel3DPane::kFilled);
    EXPECT_TRUE(Bar(second).Find(39242)->checked);
    EXPECT_TRUE(Bar(second).Find(39213)->checked);

    // As at the start of the program.
    Gel3DSettings::ResetShared();
    // Only a new report shows the effect of the reset; the two earlier ones are not looked at
    // again.
    Gel3DReport& third = NewReport(sheet);
    const Gel3DPane& pane = third.GetPane();
    EXPECT_FALSE(pane.GetShowGrid());
    EXPECT_FALSE(pane.GetShowAxes());
    EXPECT_TRUE(pane.GetSmooth());
    EXPECT_TRUE(pane.GetLights());
    EXPECT_EQ(pane.GetPeakShape(), Gel3DPane::kOutlined);
    EXPECT_TRUE(Bar(third).Find(39212)->checked);
    EXPECT_FALSE(Bar(third).Find(39242)->checked);
}

TEST_F(Gel3DReportWorld, GridIsDisabledUnderWireframe)
{
    Gel3DReport& report = ReportWithRuns(1);
    EXPECT_TRUE(Bar(report).IsButtonEnabled(39242));
    // Wireframe display takes the grid button away, and the choice also reaches the shared
    // settings, not just this report.
    ASSERT_TRUE(Run(report, 39225));
    EXPECT_FALSE(Bar(report).IsButtonEnabled(39242));
    EXPECT_TRUE(Gel3DSettings::Shared().wireframe);
}

TEST_F(Gel3DReportWorld, TheSpeedSliderShowsOnlyWhileATimerRuns)
{
    Gel3DReport& report = ReportWithRuns(1);
    ReportWindowPeer& window = *m_windows.last;
    EXPECT_EQ(window.ground, QColor(255, 0, 0));
    EXPECT_EQ(window.bar->hosted, 1);
    // Zero rather than -1: the bar has been rebuilt already and left the hosted slider out,
    // although it was added to the bar.
    EXPECT_EQ(window.bar->shownHosted, 0);
    ASSERT_TRUE(Run(report, 39239));
    EXPECT_EQ(window.bar->shownHosted, 1);
    ASSERT_NE(report.GetRotateTimer(), nullptr);
    EXPECT_EQ(report.GetRotateTimer()->GetStep(), 2);

    // The user slows it down.
    report.GetSpeedSlider().SetPosition(0);
    // Setting the position alone stands for no user action; the notification is what makes the
    // report read the slider and give the running timer its new period, here 30 / 360, about 0.083
    // seconds.
    report.GetSpeedSlider().NotifyMoved();
    EXPECT_NEAR(report.GetRotateTimer()->GetPeriod(), 30.0 / 360, 1e-6);

    ASSERT_TRUE(Run(report, 39239));
    EXPECT_EQ(report.GetRotateTimer(), nullptr);
    EXPECT_EQ(window.bar->shownHosted, 0);
    // Starting again does not keep the slow setting: the slider is back at 7 and the period at
    // 0.04 seconds, with the same step of 2 as the first time.
    ASSERT_TRUE(Run(report, 39239));
    EXPECT_EQ(report.GetSpeedSlider().GetPosition(), 7);
    EXPECT_NEAR(report.GetRotateTimer()->GetPeriod(), 0.04, 1e-9);
    EXPECT_EQ(report.GetRotateTimer()->GetStep(), 2);
    EXPECT_FALSE(Bar(report).IsButtonEnabled(39206)); // no animation while it turns
}

TEST_F(Gel3DReportWorld, TransparentModeNeedsStackedDisplay)
{
    Gel3DReport& report = ReportWithRuns(2);
    s_chosenReference = 1;
    ASSERT_TRUE(Run(report, 39249));
    // The command was given while the display was not stacked, so it has to switch stacking on by
    // itself before it asks for the reference.
    EXPECT_TRUE(report.IsStacked());
    EXPECT_TRUE(report.IsTransparent());
    EXPECT_TRUE(report.GetPane().IsTransparent());
    EXPECT_EQ(s_offeredRuns, 2);
    // Two runs, one the reference: nothing to step through.
    for (const int number : {39204, 39205, 39206})
        EXPECT_FALSE(Bar(report).IsButtonEnabled(number)) << number;
    EXPECT_TRUE(Bar(report).IsButtonEnabled(39256));

    // Leaving the stacked display has to end transparency as well, in the report, in the pane and
    // on the button; otherwise the pane would go on drawing over a reference in side-by-side
    // display.
    ASSERT_TRUE(Run(report, 39202));
    EXPECT_FALSE(report.IsStacked());
    EXPECT_FALSE(report.IsTransparent());
    EXPECT_FALSE(report.GetPane().IsTransparent());
    EXPECT_FALSE(Bar(report).Find(39249)->checked);
}

TEST_F(Gel3DReportWorld, CancellingTheReferenceLeavesTransparencyOff)
{
    Gel3DReport& report = ReportWithRuns(2);
    s_chosenReference = -1;
    ASSERT_TRUE(Run(report, 39249));
    // Stacking was switched on before the question and stays on after the cancel. The button stays
    // enabled so that the user can try again.
    EXPECT_TRUE(report.IsStacked());
    EXPECT_FALSE(report.IsTransparent());
    EXPECT_TRUE(Bar(report).IsButtonEnabled(39249));
}

TEST_F(Gel3DReportWorld, NextPassesOverTheReference)
{
    Gel3DReport& report = ReportWithRuns(3);
    s_chosenReference = 1;
    ASSERT_TRUE(Run(report, 39249));
    // With b as the reference only a and c are left to step through. Next goes from a over b to c
    // and wraps round to a; the step back from a wraps to c.
    ASSERT_EQ(report.GetPane().GetReferenceRun(), report.GetPane().GetRun(1));
    EXPECT_EQ(Current(report), "a");
    ASSERT_TRUE(Run(report, 39204));
    EXPECT_EQ(Current(report), "c");
    ASSERT_TRUE(Run(report, 39204));
    EXPECT_EQ(Current(report), "a");
    ASSERT_TRUE(Run(report, 39205));
    EXPECT_EQ(Current(report), "c");
}

TEST_F(Gel3DReportWorld, AnimationCyclesTheNextIconAndStopsOnNext)
{
    Gel3DReport& report = ReportWithRuns(3);
    ASSERT_TRUE(Run(report, 39202));
    ASSERT_TRUE(Run(report, 39206));
    EXPECT_TRUE(report.IsAnimating());
    ASSERT_NE(report.GetSequenceTimer(), nullptr);
    EXPECT_NEAR(report.GetSequenceTimer()->GetPeriod(), 0.5222, 1e-4);
    EXPECT_EQ(CommandIcons::Find(39204), 39206);
    // 0.6 seconds is more than one period of about 0.522 and less than two, so exactly one step
    // falls due and the icon moves on by one.
    m_clock.Advance(0.6);
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_EQ(CommandIcons::Find(39204), 39207);
    // Animation and rotation exclude each other: this button is off while the sequence runs, just
    // as 39206 is off while the scene turns.
    EXPECT_FALSE(Bar(report).IsButtonEnabled(39239));
    ASSERT_TRUE(Run(report, 39204)); // stops it
    EXPECT_FALSE(report.IsAnimating());
    EXPECT_EQ(report.GetSequenceTimer(), nullptr);
    // The icon replacement is kept outside the report, so stopping must put the command's own icon
    // back or the button would keep a picture of the animation.
    EXPECT_EQ(CommandIcons::Find(39204), 39204);
}

TEST_F(Gel3DReportWorld, TheModeFollowsTheSheet)
{
    Sheet* pool = MakeSheet(Sheet::kImagePoolSheet, {"s:a"});
    Gel3DReport& poolReport = NewReport(pool);
    EXPECT_EQ(poolReport.GetSynchronizationMode(), Gel3DPaneReport::kRegion);
    // An image pool sheet offers no choice of the mode, so the bar gets no combo at all, and the
    // Region mode is also written to the shared settings.
    EXPECT_TRUE(m_windows.last->bar->combos.empty());
    EXPECT_EQ(Gel3DSettings::Shared().synchronisationMode, Gel3DPaneReport::kRegion);

    Sheet* runs = MakeSheet(0, {"t:b"});
    m_panes.at("b")->SetSelectionBox(QRect(2, 2, 9, 7), QPoint(2, 2));
    // Asks for the Peaks mode on purpose: pane b has a selection box and no selected peaks, and
    // that must win over the shared setting. The combo then has to show index 1, the Region entry.
    Gel3DSettings::Shared().synchronisationMode = Gel3DPaneReport::kPeaks;
    Gel3DReport& boxReport = NewReport(runs);
    EXPECT_EQ(boxReport.GetSynchronizationMode(), Gel3DPaneReport::kRegion);
    EXPECT_EQ(m_windows.last->bar->combos, std::vector<int>{39108});
    EXPECT_EQ(m_windows.last->bar->comboSelection, 1);
}

TEST_F(Gel3DReportWorld, RegionModeShowsTheProperSelectionBoxes)
{
    Sheet* sheet = MakeSheet(0, {"s:a", "t:b", "u:c"});
    Settle();
    m_panes.at("a")->SetSelectionBox(QRect(2, 2, 9, 7), QPoint(2, 2));
    m_panes.at("b")->SetSelectionBox(QRect(4, 4, 4, 4), QPoint(4, 4)); // a single point
    m_panes.at("c")->SetSelectionBox(QRect(1, 1, 6, 6), QPoint(1, 1));
    Gel3DReport& report = NewReport(sheet);
    ASSERT_EQ(report.GetSynchronizationMode(), Gel3DPaneReport::kRegion);
    // Pane c has a proper box and is left out only because it is hidden; b drops out because its
    // box is a single point. So one of three panes remains, for two separate reasons.
    report.SetHiddenPanes({m_panes.at("c")});
    std::vector<Gel3DPaneReport::Data> data;
    ASSERT_TRUE(report.CollectData(data));
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].pane, m_panes.at("a"));
    EXPECT_EQ(data[0].region, QRect(2, 2, 9, 7));
    EXPECT_TRUE(report.IsHidden(m_panes.at("c")));
    EXPECT_TRUE(report.HasHiddenViews());
}

TEST_F(Gel3DReportWorld, TheRefreshShowsUpdatingUntilTheRunsAreLoaded)
{
    Sheet* sheet = MakeSheet(0, {"s:a"});
    Settle();
    m_panes.at("a")->SetSelectionBox(QRect(2, 2, 9, 7), QPoint(2, 2));
    Gel3DReport& report = NewReport(sheet);
    ASSERT_EQ(report.GetSynchronizationMode(), Gel3DPaneReport::kRegion);
    QDelayedCallbackManager::Get().FireDue(); // the refresh that construction asked for
    ASSERT_EQ(report.GetPane().GetRunCount(), 1);
    // A request drops the loaded runs at once and shows the updating state; loading waits for the
    // delayed callback. Code that reads the runs between the two finds none.
    report.RequestRefresh();
    EXPECT_TRUE(report.GetPane().IsUpdating());
    EXPECT_EQ(report.GetPane().GetRunCount(), 0);
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_FALSE(report.GetPane().IsUpdating());
    EXPECT_EQ(report.GetPane().GetRunCount(), 1);
}

// "Visibility...": the panes of the current sheet by name, ticked unless hidden; the unticked
// ones are left out from the next refresh on. Cancelling, or confirming without a change, asks
// for nothing.
TEST_F(Gel3DReportWorld, TheVisibilityDialogHidesAndShowsViews)
{
    Sheet* sheet = MakeSheet(0, {"s:a", "t:b", "u:c"});
    Settle();
    for (const char* name : {"a", "b", "c"})
        m_panes.at(name)->SetSelectionBox(QRect(1, 1, 8, 7), QPoint(1, 1));
    Gel3DReport& report = NewReport(sheet);
    ASSERT_EQ(report.GetSynchronizationMode(), Gel3DPaneReport::kRegion);
    QDelayedCallbackManager::Get().FireDue();
    ASSERT_EQ(report.GetPane().GetRunCount(), 3);

    // The cases build on each other, since one report goes through them in order. What a case is
    // offered is what the last confirmed case left: after a and c are unticked, the last case is
    // offered only b ticked.
    const struct
    {
        const char* name;
        bool confirm;
        std::vector<bool> answer;
        std::vector<bool> offered;
        bool refreshed;
        std::string runs; // the runs' panes once refreshed
    } cases[] = {
        {"cancelled with b unticked",
         false,
         {true, false, true},
         {true, true, true},
         false,
         "a b c"},
        {"confirmed unchanged", true, {true, true, true}, {true, true, true}, false, "a b c"},
        {"b unticked", true, {true, false, true}, {true, true, true}, true, "a c"},
        {"b ticked again, a and c unticked",
         true,
         {false, true, false},
         {true, false, true},
         true,
         "b"},
        {"all ticked", true, {true, true, true}, {false, true, false}, true, "a b c"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_visibility.confirm = c.confirm;
        s_visibility.answer = c.answer;
        ASSERT_TRUE(Run(report, 39203));
        EXPECT_EQ(s_visibility.offeredNames, (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(s_visibility.offeredShown, c.offered);
        // Has to be read before FireDue, which carries out the queued refresh and so clears the
        // state. Without a queued refresh the runs must stay as the case before left them.
        EXPECT_EQ(report.IsRefreshQueued(), c.refreshed);
        QDelayedCallbackManager::Get().FireDue();
        EXPECT_EQ(RunNames(report), c.runs);
        EXPECT_EQ(report.HasHiddenViews(), c.runs != "a b c");
        // Checked after a confirmation only, as a cancelled answer must not reach the hidden
        // panes; there the run names above show that nothing changed.
        for (std::size_t i = 0; c.confirm && i < c.answer.size(); ++i)
            EXPECT_EQ(report.IsHidden(m_panes.at(std::string(1, char('a' + i)))), !c.answer[i])
                << i;
    }

    // Without a current sheet there is nothing to choose from.
    const int calls = s_visibility.calls;
    // The command still counts as handled, but the chooser must not be called, so the number of
    // calls stays the same.
    m_host.sheet = nullptr;
    ASSERT_TRUE(Run(report, 39203));
    EXPECT_EQ(s_visibility.calls, calls);
}
