/*
 * Drives a root pane through fakes for its native window, the clock and the pointer, and compares
 * the log written by the test views with the expected calls. A scene builds a small tree of views
 * in one pane; the parameterized tests feed points, wheel deltas or content sizes into it and
 * check the log, the hover view or the scroll ranges. Later tests put panes into a host window,
 * take the native window away and run a scripted drag over drop views. Hover state, delayed
 * callbacks and the list of panes are shared by the process, so a test must not leave its own
 * entries behind.
 */
#include "view/QRootPane.h"

#include "ScriptedDragDriver.h"
#include "ViewFakes.h"
#include "base/ReportAssertion.h"
#include "command/NUndoList.h"
#include "ui/DelayedCallback.h"
#include "view/RootPaneDropTarget.h"
#include "ui/QDelayedCallbackManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
/// A pane that logs the keys it is given.
class KeyPane : public TestPane
{
public:
    explicit KeyPane(Log& paneLog) : log(paneLog) {}
    bool OnKeyDown(int key) override
    {
        log.push_back("pane: key " + std::to_string(key));
        return true;
    }
    // Held by reference, so the log has to outlive the pane.
    Log& log;
};

/// A pane of 200 x 100 whose client area lies at (1000, 500) on the screen, with a
/// (100 x 50 at 10, 10), its child a1 (40 x 20 at 5, 5 in a) and b (70 x 80 at 120, 10).
struct Scene
{
    Scene()
    {
        // Set before the pane is built, because the pane gets its fake peer during construction.
        peers.mainViewSize = QPoint(200, 100);
        pane = std::make_unique<KeyPane>(log);
        a = std::make_unique<NamedView>("a", log);
        a1 = std::make_unique<NamedView>("a1", log);
        b = std::make_unique<NamedView>("b", log);
        // Rectangles include their last pixel, so 10 to 109 is 100 wide. Positions count from the
        // parent: a1 at (5, 5) in a covers (15, 15) to (54, 34) in the pane.
        a->AttachTo(*pane, QRect(10, 10, 109, 59));
        a1->AttachTo(*a, QRect(5, 5, 44, 24));
        b->AttachTo(*pane, QRect(120, 10, 189, 89));
        // A location no test uses, so the first dispatch of a test always counts.
        DispatchMouseLocation(pane.get(), QPoint(-20000, -20000));
        // Discards what the setup logged, so expectations start from an empty log.
        log.clear();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene()
    {
        // Views go before their parents: a1 before a, and both a and b before the pane.
        a1.reset();
        b.reset();
        a.reset();
        pane.reset();
        // The callback manager is shared by the whole process. A poll left over from this scene
        // could fire in a later test, after its pane is gone, and would spoil that test's callback
        // count.
        QDelayedCallbackManager::Get().DeleteAll();
    }

    // The peer made most recently. It belongs to this scene's pane until a test builds another
    // pane with the same factory.
    FakeRootPanePeer& Peer() const { return *peers.last; }
    /// The log without the entries that do not contain part.
    Log Only(const std::string& part) const
    {
        Log out;
        for (const std::string& entry : log)
            if (entry.find(part) != std::string::npos)
                out.push_back(entry);
        return out;
    }

    // Declared ahead of the pane and the views, which write to it, so it is destroyed after them.
    Log log;
    FakeClock clock;
    FakeInputDevice input;
    FakeRootPanePeerFactory peers;
    std::unique_ptr<KeyPane> pane;
    std::unique_ptr<NamedView> a;
    std::unique_ptr<NamedView> a1;
    std::unique_ptr<NamedView> b;
};

struct LocationCase
{
    const char* name;
    // Points in pane coordinates, dispatched in this order.
    std::vector<QPoint> points;
    Log expected;
    const char* hover; // the hover view afterwards
    // Whether the pane is still the one of the last location after the final point. A point
    // outside the pane is expected to end this.
    bool paneRemembered;
};

class QRootPaneMouseLocation : public ::testing::TestWithParam<LocationCase>
{
};

TEST_P(QRootPaneMouseLocation, LeaveComesBeforeTheFirstMoveInTheNextView)
{
    Scene scene;
    for (const QPoint& point : GetParam().points)
        DispatchMouseLocation(scene.pane.get(), point);
    EXPECT_EQ(scene.log, GetParam().expected);
    // RuntimeCast is a member call with an untyped result, so a missing hover view is sorted out
    // first and the result is then cast to the view type.
    const auto* hover = static_cast<NBaseView*>(
        NVisualObject::GetHoverView() != nullptr
            ? NVisualObject::GetHoverView()->RuntimeCast(NBaseView::s_runtimeInfo)
            : nullptr);
    EXPECT_EQ(RecordingDrawContext::NameOf(hover), GetParam().hover);
    EXPECT_EQ(QRootPane::GetLastLocationPane() == scene.pane.get(), GetParam().paneRemembered);
}

// (20, 20) lies in a1, (12, 12) in a but left of and above a1, (130, 20) in b, and (5, 5) on the
// bare pane, which logs no moves. (300, 300) is outside the 200 x 100 pane altogether.
INSTANTIATE_TEST_SUITE_P(
    Pointer, QRootPaneMouseLocation,
    ::testing::Values(
        LocationCase{"FromOneViewToAnother",
                     {{20, 20}, {130, 20}},
                     {"a1: move (20,20)", "a1: leave", "b: move (130,20)"},
                     "b",
                     true},
        LocationCase{
            "SamePointTwiceDispatchesOnce", {{20, 20}, {20, 20}}, {"a1: move (20,20)"}, "a1", true},
        LocationCase{"WithinOneView",
                     {{20, 20}, {21, 22}},
                     {"a1: move (20,20)", "a1: move (21,22)"},
                     "a1",
                     true},
        LocationCase{"FromAChildToItsParent",
                     {{20, 20}, {12, 12}},
                     {"a1: move (20,20)", "a1: leave", "a: move (12,12)"},
                     "a",
                     true},
        LocationCase{"OntoThePaneItself",
                     {{130, 20}, {5, 5}},
                     {"b: move (130,20)", "b: leave"},
                     "pane",
                     true},
        LocationCase{"OutOfEveryView",
                     {{130, 20}, {300, 300}},
                     {"b: move (130,20)", "b: leave"},
                     "none",
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QRootPaneMouseLocationPoll, PointerGoneFromTheWindowIsNoticedWithinHalfASecond)
{
    Scene scene;
    DispatchMouseLocation(scene.pane.get(), QPoint(130, 20));
    // The client area starts at (1000, 500), so this is (130, 20) in the pane, the point already
    // dispatched.
    scene.input.screenPoint = QPoint(1130, 520); // still there
    scene.clock.Advance(0.5);
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_EQ(scene.log, Log{"b: move (130,20)"}) << "unmoved pointer: nothing new";

    DispatchMouseLocation(scene.pane.get(), QPoint(131, 20));
    scene.input.screenPoint = QPoint(900, 520); // left of the pane, over another window
    scene.clock.Advance(0.4);
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_EQ(scene.log.size(), 2u) << "not yet";
    // 0.4 and 0.1 add up to the half second between two polls. The leave then comes from the poll
    // alone, with no dispatch in between.
    scene.clock.Advance(0.1);
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_EQ(scene.log, (Log{"b: move (130,20)", "b: move (131,20)", "b: leave"}));
    EXPECT_EQ(QRootPane::GetLastLocationPane(), nullptr);

    // The polling stops once no view is under the pointer.
    scene.input.screenPoint = QPoint(1130, 520);
    // The pointer is back over b, but nothing looks for it any more: the log stays at three
    // entries and the manager holds no callback.
    scene.clock.Advance(0.5);
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_EQ(scene.log.size(), 3u);
    EXPECT_EQ(QDelayedCallbackManager::Get().GetCount(), 0);
}

TEST(QRootPaneMouseLocationPoll, UpdateAfterAChangeGivesTheViewUnderAStillPointerOneMoreMove)
{
    Scene scene;
    DispatchMouseLocation(scene.pane.get(), QPoint(20, 20));
    // Dispatching the same point again is normally dropped, while a posted update lets it through
    // once. Two posts before the idle pass collapse into one extra move.
    PostMouseLocationUpdate();
    PostMouseLocationUpdate();
    EXPECT_EQ(scene.log, Log{"a1: move (20,20)"}) << "not before the idle pass";
    RunDelayedCallbacks();
    EXPECT_EQ(scene.log, (Log{"a1: move (20,20)", "a1: move (20,20)"}));
}

TEST(QRootPaneMouseLocationPoll, TrackedViewThatGoesAwayIsNotToldItWasLeft)
{
    Scene scene;
    DispatchMouseLocation(scene.pane.get(), QPoint(130, 20));
    // Destroying b while it is tracked has to clear the tracked pointer, or the next dispatch
    // would send the leave to a destroyed view.
    scene.b.reset();
    EXPECT_EQ(QRootPane::GetTrackedView(), nullptr);
    DispatchMouseLocation(scene.pane.get(), QPoint(20, 20));
    EXPECT_EQ(scene.log, (Log{"b: move (130,20)", "a1: move (20,20)"}));
}

TEST(QRootPaneMouseDown, PressGoesToTheViewUnderThePointAndClimbsUntilTaken)
{
    for (const bool a1Takes : {true, false})
    {
        SCOPED_TRACE(a1Takes ? "a1 takes it" : "a takes it");
        Scene scene;
        scene.a->takesPresses = true;
        // a1 lies under the point and comes first. When it refuses, its parent a gets the press
        // with the same coordinates, and a1 is still reported as the view it came from.
        scene.a1->takesPresses = a1Takes;
        const int batch = NUndoList::GetBatchNumber();
        scene.pane->DispatchMouseDown(
            NMouseEvent(QPoint(20, 20), NMouseEvent::kShift, scene.pane.get(), 1, false));
        EXPECT_EQ(NUndoList::GetBatchNumber(), batch + 1) << "a click starts a new action";
        // The press is followed by a move at the same point. It goes to a1 in both rounds, even
        // when a took the press.
        EXPECT_EQ(scene.log,
                  (Log{std::string(a1Takes ? "a1" : "a") + ": down (20,20) button 1 from a1",
                       "a1: move (20,20)"}));
    }
}

struct WheelCase
{
    const char* name;
    // Raw wheel deltas in the order they arrive; 120 make one notch.
    std::vector<int> deltas;
    Log expected;
};

class QRootPaneWheel : public ::testing::TestWithParam<WheelCase>
{
};

TEST_P(QRootPaneWheel, DeltasAddUpToWholeNotches)
{
    Scene scene;
    // The pointer is over a1, but the notches are expected at its parent a, which is told to take
    // the wheel.
    scene.a->takesWheel = true;
    // Wheel points are screen points: (1020, 520) is (20, 20) in the pane.
    for (const int delta : GetParam().deltas)
        scene.pane->DispatchWheelDelta(QPoint(1020, 520), 0, delta);
    EXPECT_EQ(scene.Only("wheel"), GetParam().expected);
}

// The remainder stays between calls: 100, 100, 100 gives a notch at 200 with 80 left and another
// at 180. A change of direction drops it: after 90, the first -60 starts from zero and the second
// reaches -120. 300 gives two notches at once and leaves 60, which the next 60 completes.
INSTANTIATE_TEST_SUITE_P(
    Deltas, QRootPaneWheel,
    ::testing::Values(
        WheelCase{"WholeNotches", {120, -240}, {"a: wheel 1", "a: wheel -2"}},
        WheelCase{"HalfNotchesAddUp", {60, 60, 60, 60}, {"a: wheel 1", "a: wheel 1"}},
        WheelCase{"TouchpadSteps", {15, 15, 15, 15, 15, 15, 15, 15}, {"a: wheel 1"}},
        WheelCase{"RemainderCarriesOver", {100, 100, 100}, {"a: wheel 1", "a: wheel 1"}},
        WheelCase{"LessThanANotchDoesNothing", {119}, {}},
        WheelCase{"TurningBackDropsTheRemainder", {90, -60, -60}, {"a: wheel -1"}},
        WheelCase{"LargeDeltaKeepsItsRemainder", {300, 60}, {"a: wheel 2", "a: wheel 1"}},
        WheelCase{"DownwardSmallSteps", {-40, -40, -40, -40}, {"a: wheel -1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QRootPaneWheel, EachPaneKeepsItsOwnRemainder)
{
    Scene scene;
    scene.a->takesWheel = true;
    scene.peers.mainViewSize = QPoint(50, 50);
    TestPane other;
    // 60 in one pane and 60 in the other would make a notch if the remainder were shared. Nothing
    // may be logged until the scene's own pane reaches 120.
    other.DispatchWheelDelta(QPoint(1020, 520), 0, 60);
    scene.pane->DispatchWheelDelta(QPoint(1020, 520), 0, 60);
    EXPECT_TRUE(scene.Only("wheel").empty());
    scene.pane->DispatchWheelDelta(QPoint(1020, 520), 0, 60);
    EXPECT_EQ(scene.Only("wheel"), Log{"a: wheel 1"});
}

TEST(QRootPaneKeys, KeysGoToTheFocusedPaneThenTheViewsHearOfTheModifiers)
{
    Scene scene;
    DispatchMouseLocation(scene.pane.get(), QPoint(20, 20));
    // The fake peer does not have the focus yet, so key 65 leaves no entry.
    scene.pane->DispatchKeyDown(65);
    scene.Peer().focused = true;
    scene.pane->DispatchKeyDown(66);
    // The second move comes from the idle pass: the modifiers may have changed with the key, so
    // the view under the resting pointer hears of the same point again.
    RunDelayedCallbacks();
    EXPECT_EQ(scene.log, (Log{"a1: move (20,20)", "pane: key 66", "a1: move (20,20)"}));
}

struct ExtentCase
{
    const char* name;
    QPoint content; // in a pane of 200 x 100
    // Expected first position, last position and page. The last position is inclusive, so content
    // 200 wide runs from 0 to 199.
    QRootPane::ScrollRange horizontal;
    QRootPane::ScrollRange vertical;
};

class QRootPaneScrollExtent : public ::testing::TestWithParam<ExtentCase>
{
};

TEST_P(QRootPaneScrollExtent, ShowsTheBarsTheContentNeeds)
{
    Scene scene;
    scene.pane->SetScrollExtent(GetParam().content);
    using Bar = QRootPane::ScrollBar;
    EXPECT_EQ(scene.Peer().GetScrollRange(Bar::Horizontal), GetParam().horizontal);
    EXPECT_EQ(scene.Peer().GetScrollRange(Bar::Vertical), GetParam().vertical);

    const int changes = scene.Peer().rangeChanges;
    scene.pane->SetScrollExtent(GetParam().content);
    EXPECT_EQ(scene.Peer().rangeChanges, changes) << "unchanged ranges are not set again";
}

// A bar takes 16 pixels from the other direction, leaving 184 x 84 when both show. Content 150
// wide still fits into 184, so the vertical bar stays alone and keeps its page of 100. Content 190
// wide would fit into 200 but not into 184, so the vertical bar brings the horizontal one with it.
INSTANTIATE_TEST_SUITE_P(
    Content, QRootPaneScrollExtent,
    ::testing::Values(
        ExtentCase{"FitsExactly", {200, 100}, {0, 199, 200}, {0, 99, 100}},
        // The horizontal bar takes 16 pixels of height, which then needs the vertical bar.
        ExtentCase{"TenPixelsWiderShowsBothBars", {210, 100}, {0, 209, 184}, {0, 99, 84}},
        ExtentCase{
            "TallerAndNarrowShowsOnlyTheVerticalBar", {150, 300}, {0, 149, 184}, {0, 299, 100}},
        ExtentCase{"TallerAndWithinTheBarOfTheWidth", {190, 300}, {0, 189, 184}, {0, 299, 84}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QRootPaneScroll, ScrollsOnlyAsFarAsTheBarsAllowAndMovesTheViewsByThat)
{
    Scene scene;
    // Both bars show, so the page is 184 x 84 and the vertical range also ends at 300 - 84 = 216.
    // The wanted 50 fits, while the wanted 1000 is cut to 216.
    scene.pane->SetScrollExtent(QPoint(400, 300));
    scene.pane->ScrollTo(QPoint(-1000, -50));
    // Horizontal: 400 wide, page 184: positions 0 to 216.
    EXPECT_EQ(scene.pane->GetScrollOrigin(), QPoint(-216, -50));
    EXPECT_EQ(scene.Peer().scrolled, std::vector<QPoint>{QPoint(-216, -50)});
    // The views move by the clamped distance: a from (10, 10) to (-206, -40), a1 from (15, 15) to
    // (-201, -35).
    EXPECT_EQ(scene.a->GetOrigin(), QPoint(-206, -40));
    EXPECT_EQ(scene.a1->GetOrigin(), QPoint(-201, -35));
    // b now spans (-96, -40) to (-27, 39). Clipping raises left and top to 0 and leaves the right
    // at -27, so the rectangle is empty.
    EXPECT_EQ(scene.b->GetBounds(), QRect(0, 0, -27, 39)) << "clipped to the pane";

    scene.pane->ScrollTo(QPoint(-216, -50));
    EXPECT_EQ(scene.Peer().scrolled.size(), 1u) << "same origin: nothing";

    // A new extent keeps the origin the new ranges allow.
    scene.pane->SetScrollExtent(QPoint(300, 300));
    EXPECT_EQ(scene.pane->GetScrollOrigin(), QPoint(-116, -50));
    EXPECT_EQ(scene.a->GetOrigin(), QPoint(-106, -40));
}

/// A window that hosts root panes.
class HostWindow : public QBaseWindow
{
public:
    HostWindow() : QBaseWindow(nullptr) {}
};

TEST(QRootPaneWindow, AnchoredViewsFollowThePaneWhenTheWindowPlacesIt)
{
    Log log;
    FakeRootPanePeerFactory peers;
    HostWindow window;
    // The constructor enters the pane in the window's list; position and size become the rectangle
    // (5, 5, 104, 54).
    auto pane = std::make_unique<WithChildren<QRootPane>>(window, QPoint(5, 5), QPoint(100, 50),
                                                          false, false);
    ASSERT_EQ(window.GetRootPanes().GetCount(), 1);
    NamedView child("c", log);
    child.anchored = true;
    // Negative anchors count back from the last pixel of the pane: 99 - 2 = 97 and 49 - 2 = 47. At
    // 160 x 80 the same anchors give 157 and 77.
    child.anchors = QRect(2, 2, -2, -2);
    child.SetParent(pane.get());
    EXPECT_EQ(child.GetRect(), QRect(2, 2, 97, 47));

    QBaseWindow::RootPane* asWindowSees = window.GetRootPanes()[0];
    EXPECT_EQ(asWindowSees->GetPaneRect(), QRect(5, 5, 104, 54));
    asWindowSees->PlacePane(QRect(5, 5, 164, 84));
    EXPECT_EQ(pane->GetSize(), QPoint(160, 80));
    EXPECT_EQ(child.GetRect(), QRect(2, 2, 157, 77));
    EXPECT_EQ(child.GetBounds(), QRect(2, 2, 157, 77));

    // The child lives on the stack and outlasts the pane here, so it leaves the tree before the
    // pane is destroyed.
    child.Detach();
    pane.reset();
    EXPECT_EQ(window.GetRootPanes().GetCount(), 0);
}

TEST(QRootPaneWindow, NativeWindowDestroyedElsewhereTakesThePaneWithIt)
{
    FakeRootPanePeerFactory peers;
    HostWindow window;
    // A plain pointer, because the pane goes away by itself in OnPeerDestroyed. It must not be
    // used or deleted after that call.
    auto* pane = new QRootPane(window, QPoint(0, 0), QPoint(50, 50), false, false);
    ASSERT_EQ(QRootPane::GetAllPanes().IndexOf(pane), 0);
    pane->OnPeerDestroyed();
    // The native side goes on destroying its window.
    const std::unique_ptr<FakeRootPanePeer> native(peers.last);
    EXPECT_EQ(QRootPane::GetAllPanes().GetCount(), 0);
    EXPECT_EQ(window.GetRootPanes().GetCount(), 0);
}

TEST(QRootPaneWindow, PaneWithoutANativeWindowIsAnAssertion)
{
    struct Raised : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };
    // Throwing leaves the pane's constructor at the failing check and gives the test something to
    // catch. The reporter is global, so the previous one is kept and put back afterwards.
    const NAssertionReporter previous = InstallAssertionReporter(
        [](const char* expression, const char*, const char*, int) { throw Raised(expression); });
    FakeRootPanePeerFactory peers;
    peers.refuse = true;
    try
    {
        TestPane pane;
        ADD_FAILURE() << "no assertion";
    }
    catch (const Raised& raised)
    {
        EXPECT_STREQ(raised.what(), "_pBrother.IsValid()");
    }
    InstallAssertionReporter(previous);
    EXPECT_EQ(QRootPane::GetAllPanes().GetCount(), 0);
}

TEST(QRootPaneWindow, PaneUnderAScreenPointIsTheLastAttachedVisibleOne)
{
    FakeRootPanePeerFactory peers;
    peers.mainViewSize = QPoint(100, 100);
    TestPane first;
    // The factory remembers just the latest peer, so this one is picked up before the second pane
    // replaces it.
    FakeRootPanePeer& firstPeer = *peers.last;
    TestPane second;
    FakeRootPanePeer& secondPeer = *peers.last;
    // Both panes are 100 x 100. The first covers x 1000 to 1099 and the second now 1050 to 1149,
    // so (1060, 510) lies in both and (1010, 510) in the first alone.
    secondPeer.screenOffset = QPoint(1050, 500);

    EXPECT_EQ(FindRootPaneAt(QPoint(1060, 510)), &second);
    EXPECT_EQ(FindRootPaneAt(QPoint(1010, 510)), &first);
    secondPeer.visible = false;
    EXPECT_EQ(FindRootPaneAt(QPoint(1060, 510)), &first);
    firstPeer.visible = false;
    EXPECT_EQ(FindRootPaneAt(QPoint(1060, 510)), nullptr);
}
/// A view that handles drops of objects whose kinds include kind, and logs the drops.
class DropView : public NamedView
{
public:
    DropView(std::string viewName, Log& viewLog, int acceptedKind)
        : NamedView(std::move(viewName), viewLog), kind(acceptedKind)
    {
    }
    // Offers itself whatever is dragged; whether the drop is taken is decided in AcceptsDrop.
    NBaseView* GetDropTarget(const DragAndDrop::Objects&, const QPoint&) override { return this; }
    bool AcceptsDrop(const DragAndDrop::Objects& objects, const QPoint&) override
    {
        // Kinds are bits. The dragged object has kind 2, so a view for 2 matches and a view for 1
        // does not.
        return (objects.GetKinds() & kind) != 0;
    }
    void Drop(const DragAndDrop::Objects& objects, const QPoint& point) override
    {
        log.push_back(name + ": drop of " + std::to_string(objects.GetCount()) + " at " +
                      Str(point));
    }
    int kind;
};

/// Drags one object of kind 2, pressed at the screen point (1130, 520) over b's drop view.
class OneObjectSource : public DragAndDrop::DragSource
{
public:
    std::unique_ptr<DragAndDrop::Objects> CreateDragObjects(const QPoint&, void*) override
    {
        auto objects = std::make_unique<DragAndDrop::Objects>(this, 0);
        objects->Add(this, 2);
        return objects;
    }
};

TEST(QRootPaneDrop, ViewsGetTheObjectsOnlyOnceThePointerLeftTheStartRectangle)
{
    Scene scene;
    DropView taker("taker", scene.log, 2);
    taker.AttachTo(*scene.b, QRect(0, 0, 69, 39));
    DropView refuser("refuser", scene.log, 1);
    refuser.AttachTo(*scene.b, QRect(0, 40, 69, 79));
    RootPaneDropTarget target(*scene.pane);
    scene.log.clear();

    // Screen points: the pane's client area starts at (1000, 500); taker covers (1120, 510) to
    // (1189, 549), refuser (1120, 550) to (1189, 589), a (1010, 510) to (1109, 559).
    const QPoint press(1130, 520);
    std::vector<int> effects;
    ScriptedDragDriver driver;
    // Six pixels right of the start rectangle's edge at 1134, so the press turns into a drag.
    driver.gestures = {{DragAndDrop::Driver::Gesture::Move, QPoint(1140, 520)}};
    // Plays the part of the system's drag loop. It runs inside StartDrag and gets a text payload,
    // from which the dragged objects are looked up.
    driver.onDrag = [&](const std::string& payload)
    {
        DragAndDrop::Objects* objects = DragAndDrop::DropTarget::GetDraggedObjects(payload);
        // The expected effects in order: none at the press point, still inside the start
        // rectangle; a move at (1135, 525), one pixel outside it; a move back at the press point,
        // since having left once is enough; then none over the refuser, over a, and without
        // objects.
        effects.push_back(target.OnDragOver(objects, press));
        effects.push_back(target.OnDragOver(objects, QPoint(1135, 525)));
        effects.push_back(target.OnDragOver(objects, press)); // back inside, after leaving
        effects.push_back(target.OnDragOver(objects, QPoint(1150, 560)));
        effects.push_back(target.OnDragOver(objects, QPoint(1050, 520)));
        effects.push_back(target.OnDragOver(nullptr, QPoint(1135, 525)));
        // A drop on the refuser or without objects has to fail and must not reach a view's Drop.
        EXPECT_FALSE(target.OnDrop(objects, QPoint(1150, 560)));
        EXPECT_FALSE(target.OnDrop(nullptr, QPoint(1135, 525)));
        return target.OnDrop(objects, QPoint(1135, 525)) ? DragAndDrop::kEffectMove
                                                         : DragAndDrop::kEffectNone;
    };
    OneObjectSource source;
    EXPECT_TRUE(source.StartDrag(QRect(1126, 516, 1134, 524), press, nullptr));

    using DragAndDrop::kEffectMove;
    using DragAndDrop::kEffectNone;
    const std::vector<int> expected = {kEffectNone, kEffectMove, kEffectMove,
                                       kEffectNone, kEffectNone, kEffectNone};
    EXPECT_EQ(effects, expected);
    // The view gets pane coordinates and not its own: (1135, 525) on the screen is (135, 25) in
    // the pane.
    EXPECT_EQ(scene.Only("drop"), Log{"taker: drop of 1 at (135,25)"});
}
} // namespace
