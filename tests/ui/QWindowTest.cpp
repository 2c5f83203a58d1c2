#include "ui/QWindow.h"

#include "MessageRecorder.h"
#include "FakeCommandHost.h"
#include "CommandRoot.h"
#include "FakeControlPeer.h"
#include "FakeWindowPeer.h"
#include "UiFakes.h"
#include "base/NBigString.h"
#include "base/NOutputXML.h"
#include "base/NTagName.h"
#include "command/Cmd.h"
#include "command/CommandContext.h"
#include "command/NParameter.h"
#include "platform/NDesktop.h"
#include "ui/QControl.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QMessage.h"
#include "ui/QWindowContainer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
/// Two window kinds with remembered placements of their own; a zoom plot has none of its own
/// and shares the plot's.
class PlotWindow : public TestWindow
{
public:
    using RuntimeClass = TRuntimeClass<PlotWindow, QWindow>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }

    using TestWindow::TestWindow;
};
const NRuntimeInfo PlotWindow::s_runtimeInfo("PlotWindow");

class ZoomPlotWindow : public PlotWindow
{
public:
    using RuntimeClass = TRuntimeClass<ZoomPlotWindow, PlotWindow>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }

    using PlotWindow::PlotWindow;
};
const NRuntimeInfo ZoomPlotWindow::s_runtimeInfo("ZoomPlotWindow");

/// A kind whose placement no other test remembers.
class MapWindow : public TestWindow
{
public:
    using RuntimeClass = TRuntimeClass<MapWindow, QWindow>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override
    {
        return RuntimeClass::Distance(this, info);
    }
    void* RuntimeCast(const NRuntimeInfo& info) override { return RuntimeClass::Cast(this, info); }
    const NRuntimeInfo& GetRuntimeInfo() const override { return s_runtimeInfo; }

    using TestWindow::TestWindow;
};
const NRuntimeInfo MapWindow::s_runtimeInfo("MapWindow");

/// Opens a report window and records it, as the report commands do.
class OpenReportCmd : public Cmd<31101>
{
public:
    explicit OpenReportCmd(QWindowContainer& container)
        : Cmd<31101>(NStr("Open Report"), 16, CommandContext::kAlways, 15, -1, true),
          m_container(container)
    {
    }
    bool Execute(CommandContext& /*context*/) override
    {
        opened = new TestWindow(&m_container);
        openedId = opened->GetScriptId();
        RecordWindow(*opened);
        return true;
    }

    TestWindow* opened = nullptr;
    int openedId = 0;

private:
    QWindowContainer& m_container;
};

/// Closes the window that the replayed command names.
class CloseReportCmd : public Cmd<31102>
{
public:
    CloseReportCmd() : Cmd<31102>(NStr("Close Report"), 16, CommandContext::kAlways, 15, -1, true)
    {
    }
    bool Execute(CommandContext& /*context*/) override
    {
        target = GetScriptTarget();
        if (target != nullptr)
            (void)target->Close(false);
        return true;
    }

    QWindow* target = nullptr;
};

/// Milliseconds from start to each time.
std::vector<int> Milliseconds(QClock::TimePoint start, const std::vector<QClock::TimePoint>& times)
{
    std::vector<int> out;
    for (QClock::TimePoint t : times)
        out.push_back(
            int(std::chrono::duration_cast<std::chrono::milliseconds>(t - start).count()));
    return out;
}

/// A work area of 1024 x 768 on a second monitor, below a panel: it starts at (1280, 24).
class SecondMonitor : public NDesktop
{
public:
    SecondMonitor() : m_previous(Install(this)) {}
    ~SecondMonitor() override { Install(m_previous); }
    void ShowCriticalAlert(const NBaseString&) override {}
    void Beep() override {}
    QRect GetWorkArea() override { return QRect(1280, 24, 2303, 791); }
    bool GetThemeColorName(NString& out) override
    {
        out.Clear();
        return false;
    }

private:
    NDesktop* m_previous;
};

std::vector<QWindow*> AllWindows()
{
    const NDynamicArray<QWindow*>& windows = QWindow::GetAllWindows();
    return std::vector<QWindow*>(windows.begin(), windows.end());
}

class QWindowTest : public ::testing::Test
{
protected:
    ~QWindowTest() override
    {
        container.DeleteAll();
        QDelayedCallbackManager::Get().DeleteAll();
    }

    TestWindow* Make() { return new TestWindow(&container); }

    FakeTimeline timeline;
    FakePeerFactory factory;
    std::vector<std::unique_ptr<FakeDockingPane>> panes; // outlive the windows they hold
    QWindowContainer container;
};

TEST_F(QWindowTest, WindowsAreListedInCreationOrderUntilTheyAreDestroyed)
{
    TestWindow* a = Make();
    TestWindow* b = Make();
    TestWindow* c = Make();
    EXPECT_EQ(AllWindows(), (std::vector<QWindow*>{a, b, c}));
    EXPECT_EQ(factory.alive, 3);

    const int bId = b->GetScriptId();
    delete b;
    EXPECT_EQ(AllWindows(), (std::vector<QWindow*>{a, c}));
    EXPECT_EQ(factory.alive, 2) << "the window deletes the peer it owns";
    EXPECT_EQ(FindWindowByScriptId(bId), nullptr);
    EXPECT_EQ(FindWindowByScriptId(c->GetScriptId()), c);

    // Numbers go on from the highest ever given, deleted windows' numbers included.
    const int cNumber = c->GetNumber();
    delete c;
    TestWindow* d = Make();
    EXPECT_EQ(d->GetNumber(), cNumber + 1);
    EXPECT_EQ(AllWindows(), (std::vector<QWindow*>{a, d}));
}

// Close asks the root panes only when told to ask, the last pane first, and stops at the first
// that refuses; a closed window is gone.
TEST_F(QWindowTest, CloseAsksTheRootPanesOnlyWhenAsked)
{
    struct Case
    {
        const char* name;
        bool ask;
        bool firstAgrees;
        bool lastAgrees;
        bool closed;
        Events asked;
    };
    const Case cases[] = {
        {"AskedAndAllAgree", true, true, true, true, {"last", "first"}},
        {"LastRefusesFirstNotAsked", true, true, false, false, {"last"}},
        {"FirstRefuses", true, false, true, false, {"last", "first"}},
        {"NotAskedClosesAnyway", false, false, false, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestWindow* window = Make();
        Events asked;
        new FakeRootPane(*window, "first", asked, c.firstAgrees);
        new FakeRootPane(*window, "last", asked, c.lastAgrees);

        EXPECT_EQ(window->Close(c.ask), c.closed);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(AllWindows().empty(), c.closed);
        EXPECT_EQ(factory.alive, c.closed ? 0 : 1);
        container.DeleteAll();
    }
}

TEST_F(QWindowTest, ClosingDeliversAnEditTypedWithinTheDelay)
{
    static std::vector<std::string> log;
    log.clear();
    TestWindow* window = Make();
    window->SetActive(true);
    auto* edit = new QControl(window, QControl::kEditField, 1300, new FakeControlPeer);
    edit->SetDelayedCallback(
        [](QControlsSupervisor*, QControl* control) {
            log.push_back("edit " + std::to_string(control->GetIdentifier()));
        },
        1.0);
    edit->NotifyEdit();
    timeline.Advance(0.2);
    ASSERT_TRUE(window->Close(false));
    EXPECT_EQ(log, std::vector<std::string>{"edit 1300"});
    timeline.Advance(2.0);
    EXPECT_EQ(log.size(), 1u);
}

// The window commands reach the window from a commander below it, through the command target;
// the window handles them and passes every other number up.
TEST_F(QWindowTest, WindowCommandsTravelTheCommandChain)
{
    struct Case
    {
        const char* name;
        int number;
        bool handled;
        std::string passed;
        Events peer;
    };
    const Case cases[] = {
        {"Maximise", QWindow::kMaximizeCommand, true, "pane ", {"maximise"}},
        {"Minimise", QWindow::kMinimizeCommand, true, "pane ", {"minimise"}},
        {"Restore", QWindow::kRestoreCommand, true, "pane ", {"restore"}},
        {"RootsNumberGoesUp", 1, true, "pane root ", {}},
        {"UnknownNumber", 77, false, "pane root ", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string passed;
        LoggingCommander root(nullptr, "root", 1, passed);
        TestWindow* window = new TestWindow(&container, &root);
        {
            LoggingCommander pane(window, "pane", 2, passed);
            pane.MakeTarget();
            EXPECT_EQ(window->GetFocusCommander(), &pane);

            QMessage message(c.number);
            EXPECT_EQ(SendCommandToTarget(message), c.handled);
            EXPECT_EQ(passed, c.passed);
            EXPECT_EQ(PeerOf(*window).events, c.peer);
        }
        delete window;
        SetCommandTarget(nullptr);
    }
}

TEST_F(QWindowTest, CloseCommandAsksAndIsHandledEvenWhenRefused)
{
    for (bool agrees : {false, true})
    {
        SCOPED_TRACE(agrees ? "PaneAgrees" : "PaneRefuses");
        TestWindow* window = Make();
        Events asked;
        new FakeRootPane(*window, "pane", asked, agrees);

        QMessage close(QWindow::kCloseCommand);
        EXPECT_TRUE(window->SendCommand(close, true));
        EXPECT_EQ(asked, Events{"pane"});
        EXPECT_EQ(AllWindows().empty(), agrees);
        container.DeleteAll();
    }
}

// A free window acts on its native window; a docked one on its pane, and stays where the
// docking layer puts it.
TEST_F(QWindowTest, ShowHideTitleAndMoveGoToThePaneWhenDocked)
{
    using Act = std::function<void(QWindow&, QWindow&)>;
    struct Case
    {
        const char* name;
        bool docked;
        Act act;
        Events peer;
        Events pane;
        bool visible;
    };
    const Act show = [](QWindow& w, QWindow&) { w.Show(); };
    const Act showHide = [](QWindow& w, QWindow&)
    {
        w.Show();
        w.Hide();
    };
    const Act title = [](QWindow& w, QWindow&) { w.SetTitle(NStr("Peaks")); };
    const Act minimise = [](QWindow& w, QWindow&) { w.Minimize(); };
    const Act move = [](QWindow& w, QWindow&) { w.MoveTo(QPoint(30, 40), nullptr); };
    const Case cases[] = {
        // Shown the first time without a place: centred on the screen first.
        {"ShowFree", false, show, {"move 412,334 200x100", "show"}, {}, true},
        {"ShowDocked", true, show, {}, {"show"}, true},
        {"HideFree", false, showHide, {"move 412,334 200x100", "show", "hide"}, {}, false},
        {"HideDocked", true, showHide, {}, {"show", "hide"}, false},
        {"TitleFree", false, title, {"title Peaks"}, {}, false},
        {"TitleDocked", true, title, {"title Peaks"}, {"title Peaks"}, false},
        {"MinimiseFree", false, minimise, {"minimise"}, {}, false},
        {"MinimiseDocked", true, minimise, {}, {"minimise"}, false},
        {"MoveFree", false, move, {"move 30,40 200x100"}, {}, false},
        {"MoveDocked", true, move, {}, {}, false},
        {"MoveRelative",
         false,
         [](QWindow& w, QWindow& other) { w.MoveTo(QPoint(10, 20), &other); },
         {"move 110,70 200x100"},
         {},
         false},
        {"MoveRelativeToMinimised",
         false,
         [](QWindow& w, QWindow& other)
         {
             other.Minimize();
             w.MoveTo(QPoint(10, 20), &other);
         },
         {"move 10,20 200x100"},
         {},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestWindow* other = Make();
        other->MoveTo(QPoint(100, 50), nullptr);
        TestWindow* window = Make();
        FakeDockingPane* pane = nullptr;
        if (c.docked)
            pane = panes.emplace_back(std::make_unique<FakeDockingPane>(*window)).get();

        c.act(*window, *other);
        EXPECT_EQ(PeerOf(*window).events, c.peer);
        EXPECT_EQ(pane != nullptr ? pane->events : Events{}, c.pane);
        EXPECT_EQ(window->IsVisible(), c.visible);
        container.DeleteAll();
    }
}

TEST_F(QWindowTest, VisibilityChangesAreReportedOncePerChange)
{
    TestWindow* window = Make();
    const bool flags[] = {true, true, false, false, true};
    for (bool flag : flags)
        window->SetVisibleFlag(flag);
    EXPECT_EQ(window->visibilityChanges, 3);

    window->Show();
    window->Show();
    window->Hide();
    EXPECT_EQ(window->visibilityChanges, 4);
}

// Refresh calls come every 10 ms for 0.2 s while the idle work runs: the window repaints at
// most once per 0.1 s, and once more at the end of the interval in which calls were held back,
// so the last state is painted.
TEST_F(QWindowTest, RefreshIsThrottledAndTheLastCallIsPaintedWhenDue)
{
    const QClock::TimePoint start = QClock::GetNow();
    TestWindow* window = Make();
    window->Show();
    for (int i = 0; i < 20; ++i)
    {
        if (i > 0)
            timeline.Advance(0.01);
        QDelayedCallbackManager::Get().FireDue();
        window->Refresh();
    }
    EXPECT_EQ(Milliseconds(start, PeerOf(*window).redraws), (std::vector<int>{100}));

    timeline.Advance(0.01);
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_EQ(Milliseconds(start, PeerOf(*window).redraws), (std::vector<int>{100, 200}));

    // Nothing is left to paint.
    timeline.Advance(0.5);
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_EQ(PeerOf(*window).redraws.size(), 2u);
}

TEST_F(QWindowTest, RefreshNeverRepaintsHiddenOrMinimisedWindows)
{
    using Act = std::function<void(QWindow&)>;
    struct Case
    {
        const char* name;
        Act before;  // before the refresh that is held back
        Act between; // while the repaint waits for its time
    };
    const Act none = [](QWindow&) {};
    const Case cases[] = {
        {"NeverShown", none, none},
        {"Minimised",
         [](QWindow& w)
         {
             w.Show();
             w.Minimize();
         },
         none},
        {"HiddenWhileWaiting", [](QWindow& w) { w.Show(); }, [](QWindow& w) { w.Hide(); }},
        {"DeletedWhileWaiting", [](QWindow& w) { w.Show(); },
         [](QWindow& w)
         {
             delete &w;
             EXPECT_EQ(QDelayedCallbackManager::Get().GetCount(), 0) << "nothing calls it later";
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestWindow* window = Make();
        FakeWindowPeer* peer = &PeerOf(*window);
        std::vector<QClock::TimePoint> redraws;
        c.before(*window);
        window->Refresh();
        if (!AllWindows().empty())
            redraws = peer->redraws;
        c.between(*window);
        timeline.Advance(0.2);
        QDelayedCallbackManager::Get().FireDue();
        if (!AllWindows().empty())
            redraws = peer->redraws;
        EXPECT_TRUE(redraws.empty());
        container.DeleteAll();
    }
}

// A user resize reported by the peer (same outer size as the native window already has, a new
// client size) moves or stretches each root pane with the sides it follows.
TEST_F(QWindowTest, AnchoredRootPanesFollowTheClientArea)
{
    using Anchors = QBaseWindow::Anchors;
    struct Case
    {
        const char* name;
        Anchors anchors;
        QRect after;
    };
    const QRect before(10, 10, 109, 59);
    const Case cases[] = {
        {"NoAnchor", {}, before},
        {"LeftOnly", {true, false, false, false}, before},
        {"LeftAndRightStretch", {true, false, true, false}, QRect(10, 10, 149, 59)},
        {"RightOnlyMoves", {false, false, true, false}, QRect(50, 10, 149, 59)},
        {"TopAndBottomStretch", {false, true, false, true}, QRect(10, 10, 109, 89)},
        {"BottomOnlyMoves", {false, false, false, true}, QRect(10, 40, 109, 89)},
        {"AllSides", {true, true, true, true}, QRect(10, 10, 149, 89)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestWindow* window = Make();
        Events asked;
        auto* pane = new FakeRootPane(*window, "pane", asked, true);
        pane->anchors = c.anchors;
        pane->rect = before;

        FakeWindowPeer& peer = PeerOf(*window);
        peer.rect = QRect(0, 0, 239, 129); // the user made it 40 by 30 larger
        window->SetSize(window->ClampSize(peer.rect.GetSize()));
        EXPECT_EQ(pane->rect, c.after);
        EXPECT_EQ(peer.events, Events{}) << "the native window already has that size";
        container.DeleteAll();
    }
}

TEST_F(QWindowTest, ToolBarMakesRoomAtTheTop)
{
    factory.initialRect = QRect(20, 30, 419, 329); // 400 by 300
    factory.toolBarHeight = 26;
    TestWindow* window = new TestWindow(&container, nullptr, true);
    EXPECT_EQ(window->GetSize(), QPoint(400, 326));
    EXPECT_EQ(PeerOf(*window).rect, QRect(20, 30, 419, 355));
    EXPECT_EQ(PeerOf(*window).events, (Events{"move 20,30 400x326", "toolbar width 400"}));

    factory.toolBarHeight = 0;
    TestWindow* plain = new TestWindow(&container, nullptr, true);
    EXPECT_EQ(plain->GetSize(), QPoint(400, 300)) << "no toolbar, no room made";
}

// The first window of a kind is centred on the 1024 x 768 work area and remembered; later
// windows of the kind, and of kinds derived from it, open there. Moves are remembered unless
// the window covers the work area less 10 pixels both ways.
TEST_F(QWindowTest, PlacementIsRememberedPerKindExceptForFullScreen)
{
    const QRect centred(412, 334, 611, 433); // 200 x 100 in the middle
    PlotWindow* first = new PlotWindow(&container);
    first->RestorePlacement(QPoint(0, 0));
    EXPECT_EQ(PeerOf(*first).rect, centred);

    PlotWindow* second = new PlotWindow(&container);
    second->RestorePlacement(QPoint(0, 0));
    EXPECT_EQ(PeerOf(*second).rect, centred);

    ZoomPlotWindow* zoom = new ZoomPlotWindow(&container);
    zoom->RestorePlacement(QPoint(300, 200));
    EXPECT_EQ(PeerOf(*zoom).rect, centred) << "the base kind's placement, not the default size";

    struct Case
    {
        const char* name;
        QRect moved;
        bool remembered;
    };
    const Case cases[] = {
        {"MovedAndResized", QRect(50, 60, 449, 359), true},
        {"CoversWorkAreaLess10", QRect(0, 0, 1013, 757), false},
        {"FullScreen", QRect(-4, -4, 1027, 771), false},
        {"FullWidthOnly", QRect(0, 0, 1023, 700), true},
        {"AlmostFullWidth", QRect(5, 0, 1017, 767), true},
    };
    QRect expected = centred;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        zoom->UpdateRememberedPlacement(c.moved);
        if (c.remembered)
            expected = c.moved;
        EXPECT_EQ(first->GetRememberedPlacement(), expected);
    }

    PlotWindow* third = new PlotWindow(&container);
    third->RestorePlacement(QPoint(0, 0));
    EXPECT_EQ(PeerOf(*third).rect, expected);
}

TEST_F(QWindowTest, PlacesLieInsideAWorkAreaAwayFromTheScreensCorner)
{
    const SecondMonitor monitor;
    MapWindow* first = new MapWindow(&container);
    first->RestorePlacement(QPoint(0, 0));
    EXPECT_EQ(PeerOf(*first).rect, QRect(1692, 358, 1891, 457)) << "centred in the work area";

    struct Case
    {
        const char* name;
        QRect stored;
        QRect shown;
    };
    const Case cases[] = {
        {"Inside", QRect(1300, 100, 1499, 199), QRect(1300, 100, 1499, 199)},
        {"OnAMonitorThatWentLeft", QRect(100, 100, 299, 199), QRect(1280, 100, 1479, 199)},
        {"UnderThePanel", QRect(1400, 0, 1599, 99), QRect(1400, 24, 1599, 123)},
        {"PastTheLowerRightCorner", QRect(2250, 760, 2449, 859), QRect(2104, 692, 2303, 791)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        first->UpdateRememberedPlacement(c.stored);
        MapWindow* next = new MapWindow(&container);
        next->RestorePlacement(QPoint(0, 0));
        EXPECT_EQ(PeerOf(*next).rect, c.shown);
    }
}

// A floating window shown without a place of its own opens centred, not where the toolkit puts
// it (a corner); a place it was given, or one the user chose since, stays.
TEST_F(QWindowTest, FirstShowCentresOnlyAWindowWithoutAPlace)
{
    const SecondMonitor monitor;
    TestWindow* unplaced = Make();
    unplaced->SetSize(QPoint(358, 525));
    PeerOf(*unplaced).rect = QRect(1900, 300, 2257, 824); // the toolkit's lower-right choice
    unplaced->Show();
    EXPECT_EQ(PeerOf(*unplaced).rect, QRect(1613, 145, 1970, 669));

    PeerOf(*unplaced).rect = QRect(1300, 30, 1657, 554); // moved by the user
    unplaced->Hide();
    unplaced->Show();
    EXPECT_EQ(PeerOf(*unplaced).rect, QRect(1300, 30, 1657, 554)) << "shown again: kept";

    TestWindow* placed = Make();
    placed->SetSize(QPoint(200, 100));
    placed->MoveTo(QPoint(1300, 40), nullptr);
    placed->Show();
    EXPECT_EQ(PeerOf(*placed).rect, QRect(1300, 40, 1499, 139));
}

// The whole window stays reachable: a window larger than the work area in one direction shrinks
// in that direction only.
TEST_F(QWindowTest, KeptOnScreenShrinksEachDirectionThatDoesNotFit)
{
    const SecondMonitor monitor; // 1024 x 768 at (1280, 24)
    struct Case
    {
        const char* name;
        QRect shown;
        QRect kept;
    };
    const Case cases[] = {
        {"Fits", QRect(1300, 100, 1699, 399), QRect(1300, 100, 1699, 399)},
        {"Wider", QRect(1200, 100, 2599, 499), QRect(1280, 100, 2303, 499)},
        {"Taller", QRect(1400, 0, 1799, 899), QRect(1400, 24, 1799, 791)},
        {"LargerBothWays", QRect(1000, 0, 2999, 1999), QRect(1280, 24, 2303, 791)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestWindow* window = Make();
        window->SetSize(c.shown.GetSize());
        window->MoveTo(QPoint(c.shown.left, c.shown.top), nullptr);
        window->EnsureOnScreen();
        EXPECT_EQ(PeerOf(*window).rect, c.kept);
        EXPECT_EQ(window->GetSize(), c.kept.GetSize()) << "the layout follows the new size";
    }
}

// A window opened by a replayed command takes the "Id" the script recorded for it, so that the
// script's later commands find it under that identifier.
TEST_F(QWindowTest, ReplayedScriptNamesWindowsByTheirRecordedIds)
{
    FakeCommandHost host;
    MessageRecorder boxes; // says yes to running the script
    OpenReportCmd open(container);
    CloseReportCmd close;
    const char* window = "<Window><Title>Peaks</Title><Id>90001</Id></Window>";
    const std::string script = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Script>") +
                               "<Open_Report>" + window + "</Open_Report>" + "<Close_Report>" +
                               window + "</Close_Report></Script>";

    TestWindow* interactive = Make();
    EXPECT_EQ(interactive->GetScriptId(), interactive->GetNumber());

    NCommandManager::Instance().RunScript(NStr("Reports"), NStr(script.c_str()));
    ASSERT_NE(open.opened, nullptr);
    EXPECT_EQ(open.openedId, 90001);
    EXPECT_EQ(close.target, open.opened);
    EXPECT_EQ(AllWindows(), std::vector<QWindow*>{interactive});
}

// The modal scopes disable the windows the user could reach: free, visible, not minimised.
TEST_F(QWindowTest, EnableAllWindowsReachesOnlyFreeVisibleWindows)
{
    TestWindow* shown = Make();
    TestWindow* hidden = Make();
    TestWindow* minimised = Make();
    TestWindow* docked = Make();
    shown->Show();
    minimised->Show();
    minimised->Minimize();
    panes.push_back(std::make_unique<FakeDockingPane>(*docked));
    docked->Show();
    for (QWindow* window : {shown, hidden, minimised, docked})
        PeerOf(*window).events.clear();

    EnableAllWindows(false);
    EXPECT_EQ(PeerOf(*shown).events, Events{"disable"});
    for (QWindow* window : {hidden, minimised, docked})
        EXPECT_EQ(PeerOf(*window).events, Events{});
}
} // namespace

// The background brush follows the colour: none for the toolkit's own colour, a solid one
// kept while the colour matches; the native window gets the colours each time.
TEST_F(QWindowTest, BackgroundColourDecidesTheBrushAndReachesTheNativeWindow)
{
    TestWindow* window = Make();
    QColor brush;
    EXPECT_FALSE(window->GetBackgroundBrush(brush)) << "no colour of its own at first";

    window->SetBackgroundColor(QColor(10, 20, 30, 0));
    ASSERT_TRUE(window->GetBackgroundBrush(brush));
    EXPECT_EQ(brush, QColor(10, 20, 30));
    window->SetBackgroundColor(QColor(40, 50, 60, 0));
    ASSERT_TRUE(window->GetBackgroundBrush(brush));
    EXPECT_EQ(brush, QColor(40, 50, 60));

    window->SetBackgroundColor(QColor(40, 50, 60, 1));
    EXPECT_FALSE(window->GetBackgroundBrush(brush));

    const QColor noText(0, 0, 0, 1);
    const auto& colors = PeerOf(*window).colors;
    ASSERT_EQ(colors.size(), 3u);
    EXPECT_EQ(colors[0], std::make_pair(QColor(10, 20, 30, 0), noText));
    EXPECT_EQ(colors[2], std::make_pair(QColor(40, 50, 60, 1), noText));
}

namespace
{
/// Records that it acts on no window, as the report commands do when none is open.
class NoReportCmd : public Cmd<31103>
{
public:
    NoReportCmd() : Cmd<31103>(NStr("No Report"), 16, CommandContext::kAlways, 15, -1, true) {}
    bool Execute(CommandContext& /*context*/) override
    {
        ++runs;
        if (NCommandManager::Instance().IsScriptRunning())
            readFromScript = GetScriptWindowId(scriptId);
        else
            RecordNoWindow();
        return true;
    }

    int runs = 0;
    bool readFromScript = false;
    int scriptId = -1;
};

// The record of a run without a window (an empty "Title") replays: the script reads it back
// and goes on to its next command.
TEST_F(QWindowTest, RunRecordedWithoutWindowReplays)
{
    FakeCommandHost host;
    MessageRecorder boxes; // says yes to running the script
    NoReportCmd command;
    ASSERT_TRUE(NCommandManager::Instance().RunCommand(31103));
    ASSERT_EQ(command.GetRecordedParameters().GetCount(), 1);

    NOutputXML script(NTagName(NStr("Script")));
    for (int i = 0; i < 2; ++i)
    {
        script.BeginNode(command.GetName());
        for (const NParameter* parameter : command.GetRecordedParameters())
            script.WriteNamedParameters(parameter->GetDefinition().GetName(), *parameter);
        script.EndNode();
    }
    NBigString text;
    ASSERT_TRUE(script.WriteToString(text));
    EXPECT_NE(std::string(text.GetText()).find("<Title></Title>"), std::string::npos) << text.GetText();

    NCommandManager::Instance().RunScript(NStr("No Report"), text);
    EXPECT_EQ(command.runs, 3);
    EXPECT_TRUE(command.readFromScript);
    EXPECT_EQ(command.scriptId, 0);
    ASSERT_EQ(boxes.Messages().size(), 1u) << boxes.Messages().back().title; // the confirmation
}
} // namespace
