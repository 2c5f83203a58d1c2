#include "ui/QProgressWindow.h"

#include "FakeRangePeers.h"
#include "FakeWindowPeer.h"
#include "RecordingCursorDevice.h"
#include "UiFakes.h"
#include "ui/QCaption.h"
#include "ui/QControlsSupervisor.h"
#include "ui/QProgressCtrl.h"
#include "ui/ShowProgress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using fake_range::CaptionPeer;
using fake_range::ProgressPeer;
using ::testing::ElementsAre;
using ::testing::StartsWith;

namespace
{
/// Builds the window's controls as resource 10037 has them: message 1001, bar 1105, Esc hint
/// 1110 and counter 1003, the counter hidden by its ":H" code.
class ProgressResourceFactory : public FakePeerFactory
{
public:
    std::unique_ptr<QWindowPeer> Create(QBaseWindow& window, const QWindowResource& resource,
                                        QBaseWindow* parent) override
    {
        std::unique_ptr<QWindowPeer> peer = FakePeerFactory::Create(window, resource, parent);
        message = new CaptionPeer;
        bar = new ProgressPeer;
        hint = new CaptionPeer;
        counter = new CaptionPeer(":H Static");
        counter->shown = false;
        (void)new QCaption(message, &window, 1001);
        (void)new QProgressCtrl(bar, &window, 1105);
        (void)new QCaption(hint, &window, 1110);
        (void)new QCaption(counter, &window, 1003);
        QControlsSupervisor::EndControlBinding();
        return peer;
    }

    // Owned by their controls, which the window owns.
    CaptionPeer* message = nullptr;
    ProgressPeer* bar = nullptr;
    CaptionPeer* hint = nullptr;
    CaptionPeer* counter = nullptr;
};

/// A progress window over fake controls, installed as the progress-window display; time stands
/// still until advanced.
class QProgressWindowTest : public ::testing::Test
{
protected:
    QProgressWindowTest()
        : m_previous(ShowProgress::InstallDisplay(ShowProgress::kProgressWindow, &m_window))
    {
        m_factory.bar->log.clear();
    }
    ~QProgressWindowTest() override
    {
        (void)ShowProgress::InstallDisplay(ShowProgress::kProgressWindow, m_previous);
    }

    FakeTimeline m_time;
    RecordingCursorDevice m_cursors;
    ProgressResourceFactory m_factory;
    QProgressWindow m_window;
    ProgressDisplayer* m_previous;
};

TEST_F(QProgressWindowTest, EscapeHintReadsItsText)
{
    EXPECT_EQ(m_factory.hint->text, "Press <esc> key to cancel");
}

TEST_F(QProgressWindowTest, ScopeShowsItsTitleMessageCounterAndSteps)
{
    ShowProgress scope(NStr("Export"), NStr("Writing"), 10, true, 0.1, true, false, 3,
                       ShowProgress::kProgressWindow);
    FakeWindowPeer& peer = PeerOf(m_window);
    // Centred before it shows, and the user's window keeps the focus.
    EXPECT_THAT(peer.events, ElementsAre("title Export", StartsWith("move "), "show inactive"));
    EXPECT_TRUE(peer.shown);
    EXPECT_TRUE(m_window.IsVisible());
    EXPECT_TRUE(m_window.AreControlsEnabled());
    EXPECT_EQ(Std(peer.title), "Export");
    EXPECT_EQ(m_factory.message->text, "Writing");
    EXPECT_TRUE(m_factory.hint->shown);
    EXPECT_TRUE(m_factory.counter->shown);
    EXPECT_EQ(m_factory.counter->text, "3/10");
    EXPECT_THAT(m_factory.bar->log, ElementsAre("range 0,10", "marquee off 50", "position 0"));
    m_factory.bar->log.clear();

    m_time.Advance(0.2);
    EXPECT_TRUE(scope.SetPosition(4, 5));
    EXPECT_EQ(m_factory.counter->text, "5/10");
    EXPECT_THAT(m_factory.bar->log, ElementsAre("position 4"));

    (void)scope.End();
    EXPECT_FALSE(peer.shown);
    EXPECT_FALSE(m_window.IsVisible());
}

TEST_F(QProgressWindowTest, HintAndCounterHideWhenTheScopeHasNone)
{
    m_factory.hint->shown = true;
    m_factory.counter->shown = true;
    ShowProgress scope(NStr("Load"), NStr("Reading"), 5, false, 0.1, true, false, -1,
                       ShowProgress::kProgressWindow);
    EXPECT_FALSE(m_factory.hint->shown);
    EXPECT_FALSE(m_factory.counter->shown);
    EXPECT_EQ(m_factory.counter->text, ":H Static");
}

TEST_F(QProgressWindowTest, CyclicScopeRunsTheMarqueeAndCountsItemsOnly)
{
    {
        CyclicShowProgress scope(NStr("Search"), NStr("Scanning"), false, 0.5, true, false, 7,
                                 ShowProgress::kProgressWindow);
        EXPECT_EQ(m_factory.counter->text, "7");
        scope.Refresh();
        EXPECT_THAT(m_factory.bar->log,
                    ElementsAre("range 0,1", "marquee on 50", "position 0", "pump"));
        m_factory.bar->log.clear();
    }
    EXPECT_THAT(m_factory.bar->log, ElementsAre("marquee off 50"));
}

TEST_F(QProgressWindowTest, ShownWindowIsNotCentredAgain)
{
    ShowProgress outer(NStr("Outer"), NStr("a"), 10, false, 0.1, true, false, -1,
                       ShowProgress::kProgressWindow);
    FakeWindowPeer& peer = PeerOf(m_window);
    peer.events.clear();
    {
        ShowProgress inner(NStr("Inner"), NStr("b"), 4, false, 0.1, true, false, -1,
                           ShowProgress::kProgressWindow);
        EXPECT_EQ(std::count_if(peer.events.begin(), peer.events.end(),
                                [](const std::string& event)
                                { return event.rfind("show", 0) == 0; }),
                  0);
        EXPECT_EQ(Std(peer.title), "Inner");
        EXPECT_EQ(m_factory.message->text, "b");
    }
    // The outer scope takes the window back without it being hidden.
    EXPECT_TRUE(peer.shown);
    EXPECT_EQ(Std(peer.title), "Outer");
    EXPECT_EQ(m_factory.message->text, "a");
    for (const std::string& event : peer.events)
        EXPECT_EQ(event.rfind("move", 0), std::string::npos) << event;
}

TEST_F(QProgressWindowTest, MinimisedWindowIsCentredAndShownAgainWithoutActivation)
{
    ShowProgress scope(NStr("Export"), NStr("Writing"), 10, false, 0.1, true, false, -1,
                       ShowProgress::kProgressWindow);
    FakeWindowPeer& peer = PeerOf(m_window);
    m_window.Minimize();
    peer.events.clear();

    m_window.Show();

    EXPECT_THAT(peer.events, ElementsAre(StartsWith("move "), "show inactive"));
    EXPECT_FALSE(m_window.IsMinimized());
}

TEST(QProgressWindow, WindowWithoutControlsStillServesAsADisplay)
{
    FakeTimeline time;
    RecordingCursorDevice cursors;
    FakePeerFactory factory; // binds no controls
    QProgressWindow window;
    ProgressDisplayer* previous =
        ShowProgress::InstallDisplay(ShowProgress::kProgressWindow, &window);
    {
        ShowProgress scope(NStr("T"), NStr("M"), 10, true, 0.1, true, false, 1,
                           ShowProgress::kProgressWindow);
        time.Advance(0.2);
        EXPECT_TRUE(scope.SetPosition(3, 2));
        scope.Refresh();
    }
    EXPECT_FALSE(window.IsVisible());
    (void)ShowProgress::InstallDisplay(ShowProgress::kProgressWindow, previous);
}
} // namespace
