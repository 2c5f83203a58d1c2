/*
 * Tests a tree of views in a pane: which view a point hits, what is painted and in which order,
 * how moves and resizes spread, and how queued redraws are merged. Each test builds a Scene, whose
 * constructor clears the log and the invalidated rectangles, so what is recorded later comes from
 * the test's own calls. Views and draw contexts write to one log, which is compared in sequence.
 * Rectangles include their right and bottom edges; draw areas are in a view's own coordinates,
 * clips in those of the pane.
 */
#include "view/NView.h"

#include "ViewFakes.h"
#include "ui/QApplication.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
/// A pane of 200 x 100 with a (100 x 50 at 10, 10), its child a1 (40 x 20 at 5, 5 in a) and b
/// (100 x 60 at 50, 30), which a overlaps: a was attached first, so it is in front.
struct Scene
{
    Scene()
    {
        // Set first, so that the size is known when the pane is made.
        peers.mainViewSize = QPoint(200, 100);
        pane = std::make_unique<TestPane>();
        a = std::make_unique<NamedView>("a", log);
        a1 = std::make_unique<NamedView>("a1", log);
        b = std::make_unique<NamedView>("b", log);
        // In the pane a covers (10, 10) to (109, 59), a1 (15, 15) to (54, 34) and b (50, 30) to
        // (149, 89). The part shared by a and b is (50, 30) to (109, 59).
        a->AttachTo(*pane, QRect(10, 10, 109, 59));
        a1->AttachTo(*a, QRect(5, 5, 44, 24));
        b->AttachTo(*pane, QRect(50, 30, 149, 89));
        Peer().invalidated.clear();
        log.clear();
    }

    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    // a1 may have moved under b: children go before their parents.
    ~Scene()
    {
        a1.reset();
        b.reset();
        a.reset();
        pane.reset();
    }

    FakeRootPanePeer& Peer() const { return *peers.last; }

    // Declared first and so destroyed last, since the views write to it.
    Log log;
    FakeRootPanePeerFactory peers;
    std::unique_ptr<TestPane> pane;
    std::unique_ptr<NamedView> a;
    std::unique_ptr<NamedView> a1;
    std::unique_ptr<NamedView> b;
};

struct HitCase
{
    const char* name;
    QPoint point;
    // With 1 only visible views are found, with 0 hidden ones as well.
    int minimumState;
    bool hideA;
    const char* expected;
};

class NViewHitTest : public ::testing::TestWithParam<HitCase>
{
};

TEST_P(NViewHitTest, FindsTheFrontMostViewUnderThePoint)
{
    Scene scene;
    if (GetParam().hideA)
        scene.a->ChangeState(NVisualObject::kClearVisible);
    NBaseView* found = scene.pane->FindViewAt(GetParam().point, GetParam().minimumState);
    EXPECT_EQ(RecordingDrawContext::NameOf(found), GetParam().expected);
}

// (20, 20) lies in a and a1, but (12, 12) only in a, as a1 begins at 15. (60, 40) lies in both a
// and b. Once a is hidden, a1 is passed over with it although its own state is unchanged, which
// leaves the pane.
INSTANTIATE_TEST_SUITE_P(
    Scene, NViewHitTest,
    ::testing::Values(HitCase{"DeepestChild", {20, 20}, 1, false, "a1"},
                      HitCase{"ParentAroundTheChild", {12, 12}, 1, false, "a"},
                      HitCase{"OverlapGoesToTheFirstChild", {60, 40}, 1, false, "a"},
                      HitCase{"OnlyTheSecondChild", {120, 80}, 1, false, "b"},
                      HitCase{"NoChildThere", {5, 5}, 1, false, "pane"},
                      HitCase{"OutsideThePane", {300, 50}, 1, false, "none"},
                      HitCase{"HiddenViewIsSkipped", {60, 40}, 1, true, "b"},
                      HitCase{"HiddenChildOfAHiddenView", {20, 20}, 1, true, "pane"},
                      HitCase{"MinimumZeroFindsHiddenViews", {20, 20}, 0, true, "a1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NViewHitTest, ChildOutsideItsParentIsHitOnlyWhenTheParentDoesNotClip)
{
    for (const bool clips : {true, false})
    {
        SCOPED_TRACE(clips ? "clipping" : "not clipping");
        Scene scene;
        scene.a->clips = clips;
        // The point (130, 55) is outside a, which ends at x = 109, but inside a1 and b. If a
        // clips, the search does not reach a1 and finds b; if not, a1 wins because its parent is
        // in front of b.
        scene.a1->SetRect(QRect(90, 40, 129, 59)); // window (100, 50) to (139, 69)
        EXPECT_EQ(RecordingDrawContext::NameOf(scene.pane->FindViewAt(QPoint(130, 55), 1)),
                  clips ? "b" : "a1");
        // The extent of a view that does not clip takes in what sticks out.
        EXPECT_EQ(scene.a->GetExtent(), clips ? QRect(0, 0, 99, 49) : QRect(0, 0, 129, 59));
        // The extent of the children is the same either way; clipping only decides whether it
        // counts in GetExtent.
        EXPECT_EQ(scene.a->GetChildrenExtent(), QRect(90, 40, 129, 59));
    }
}

TEST(NViewDrawing, PaintsFromTheLastChildToTheFirstClippedToEachView)
{
    Scene scene;
    RecordingDrawContextFactory contexts(scene.log);
    scene.pane->Paint(QRect(0, 0, 199, 99));
    // Painting runs from back to front, the reverse of the hit test, so that a ends up on top of
    // b.
    EXPECT_EQ(scene.log, (Log{"context for pane", "b: draw (0,0,99,59) clip (50,30,149,89)",
                              "a: draw (0,0,99,49) clip (10,10,109,59)",
                              "a1: draw (0,0,39,19) clip (15,15,54,34)", "context released"}));
    EXPECT_EQ(scene.Peer().validated, (std::vector<QRect>{QRect(0, 0, 199, 99)}));
}

TEST(NViewDrawing, PaintsOnlyThePartOfEachViewInTheUpdateRectangle)
{
    Scene scene;
    RecordingDrawContextFactory contexts(scene.log);
    scene.pane->Paint(QRect(60, 40, 70, 45));
    // The update rectangle less a view's origin gives its draw area: (60, 40) less (50, 30) is
    // (10, 10) for b, and less (10, 10) it is (50, 30) for a. a1 ends at x = 54, left of the
    // rectangle, and is not drawn.
    EXPECT_EQ(scene.log, (Log{"context for pane", "b: draw (10,10,20,15) clip (60,40,70,45)",
                              "a: draw (50,30,60,35) clip (60,40,70,45)", "context released"}));
}

TEST(NViewDrawing, ChildStickingOutOfItsParentIsClippedToIt)
{
    Scene scene;
    scene.a1->SetRect(QRect(90, 40, 129, 59));
    // Without clipping a1 would reach (139, 69). Its parent ends at (109, 59), which leaves ten by
    // ten pixels and the draw area (0, 0, 9, 9).
    EXPECT_EQ(scene.a1->GetBounds(), QRect(100, 50, 109, 59));
    RecordingDrawContextFactory contexts(scene.log);
    // Hidden only to keep its entries out of the log.
    scene.b->ChangeState(NVisualObject::kClearVisible);
    scene.pane->Paint(QRect(0, 0, 199, 99));
    EXPECT_EQ(scene.log, (Log{"context for pane", "a: draw (0,0,99,49) clip (10,10,109,59)",
                              "a1: draw (0,0,9,9) clip (100,50,109,59)", "context released"}));
}

TEST(NViewDrawing, HiddenViewDrawsNothingNotEvenItsChildren)
{
    Scene scene;
    RecordingDrawContextFactory contexts(scene.log);
    scene.a->ChangeState(NVisualObject::kClearVisible);
    scene.a->RedrawNow();
    scene.a1->RedrawNow();
    // A direct redraw still makes and releases a context, but nothing is drawn in it. a1 is
    // silenced by its parent, not by its own state.
    EXPECT_EQ(scene.log,
              (Log{"context for a", "context released", "context for a1", "context released"}));
}

TEST(NViewGeometry, MovingMovesTheSubtreeAndInvalidatesTheOldAndNewAreas)
{
    Scene scene;
    scene.a->MoveTo(QPoint(10, 10));
    EXPECT_TRUE(scene.Peer().invalidated.empty()) << "same place: nothing";

    scene.a->MoveTo(QPoint(150, 60));
    EXPECT_EQ(scene.a->GetRect(), QRect(150, 60, 249, 109));
    EXPECT_EQ(scene.a->GetBounds(), QRect(150, 60, 199, 99)) << "clipped by the pane";
    // a1 keeps its place within a: both move by (140, 50), which takes a1 from (15, 15) to (155,
    // 65).
    EXPECT_EQ(scene.a1->GetRect(), QRect(155, 65, 194, 84));
    EXPECT_EQ(scene.a1->GetBounds(), QRect(155, 65, 194, 84));
    // One entry for the old area and one for the new, the latter cut at the pane's edge; a1 adds
    // none of its own.
    EXPECT_EQ(scene.Peer().invalidated,
              (std::vector<QRect>{QRect(10, 10, 109, 59), QRect(150, 60, 199, 99)}));
}

TEST(NViewGeometry, InvalidationIsClippedAndSwallowedBelowAHiddenView)
{
    Scene scene;
    scene.a1->InvalidateRect(QRect(-5, 0, 9, 9));
    // The rectangle is cut to a1, which leaves (0, 0, 9, 9), and then moved by the origin (15,
    // 15).
    EXPECT_EQ(scene.Peer().invalidated, (std::vector<QRect>{QRect(15, 15, 24, 24)}));

    scene.Peer().invalidated.clear();
    scene.a->ChangeState(NVisualObject::kClearVisible);
    // Drops whatever the hiding itself invalidated, so that only the requests made through a1
    // count.
    scene.Peer().invalidated.clear();
    scene.a1->Invalidate();
    scene.a1->InvalidateRect(QRect(0, 0, 5, 5));
    EXPECT_TRUE(scene.Peer().invalidated.empty());
}

TEST(NViewGeometry, ANewParentEvenTheSameOnePlacesTheViewAtItsTopLeft)
{
    Scene scene;
    // a1 was at (15, 15). Attaching it to the same parent again is not ignored: its offset of (5,
    // 5) is lost.
    scene.a1->SetParent(scene.a.get());
    EXPECT_EQ(scene.a1->GetOrigin(), QPoint(10, 10));
    scene.a1->SetParent(scene.b.get());
    EXPECT_EQ(scene.a1->GetOrigin(), QPoint(50, 30));
    EXPECT_EQ(scene.a1->GetBounds(), QRect(50, 30, 89, 49));
    EXPECT_EQ(scene.a1->GetRootPane(), scene.pane.get());
    // Asked of b and not of the pane, because a is in front at this point and would be found
    // first.
    EXPECT_EQ(RecordingDrawContext::NameOf(scene.b->FindViewAt(QPoint(52, 32), 1)), "a1");
}

struct AnchorCase
{
    const char* name;
    // Negative values count back from the far edge as size + value - 1: a right anchor of -2 gives
    // 97 in a width of 100 and 157 in 160. Other values are used as they are.
    QRect anchors;
    QRect expected;    // in the parent of 100 x 50
    QRect afterResize; // in the parent grown to 160 x 70
};

class NViewAnchors : public ::testing::TestWithParam<AnchorCase>
{
};

TEST_P(NViewAnchors, PlaceTheViewInItsParentAndFollowItsResizing)
{
    Scene scene;
    NamedView child("c", scene.log);
    child.anchored = true;
    child.anchors = GetParam().anchors;
    // The anchors have to be set by now, because attaching already lays the view out.
    child.SetParent(scene.a.get());
    EXPECT_EQ(child.GetRectIn(scene.a.get()), GetParam().expected);

    scene.a->SetSize(QPoint(160, 70));
    EXPECT_EQ(child.GetRectIn(scene.a.get()), GetParam().afterResize);
    // Bounds are in the pane's coordinates, so a's origin (10, 10) is added and the result is cut
    // to a's new area.
    EXPECT_EQ(child.GetBounds(), QRect::Translated(GetParam().afterResize, QPoint(10, 10))
                                     .Intersected(QRect(10, 10, 169, 79)));
    child.Detach();
}

// In the inverted case the right anchor 40 lies before the left one at 50. The right edge then
// becomes 50 - 1 = 49, which is how a rectangle with inclusive edges expresses a width of 0.
INSTANTIATE_TEST_SUITE_P(
    Parent, NViewAnchors,
    ::testing::Values(
        AnchorCase{"TwoPixelsFreeOnEachSide", {2, 2, -2, -2}, {2, 2, 97, 47}, {2, 2, 157, 67}},
        AnchorCase{"ZeroAnchorsGiveOnePixel", {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        AnchorCase{
            "PinnedToTheBottomRight", {-30, -20, -1, -1}, {69, 29, 98, 48}, {129, 49, 158, 68}},
        AnchorCase{"InvertedGivesNoWidth", {50, 10, 40, -1}, {50, 10, 49, 48}, {50, 10, 49, 68}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NViewAnchors, ChildrenAreLaidOutBeforeTheParentHearsItWasResized)
{
    Scene scene;
    NamedView child("c", scene.log);
    child.anchored = true;
    child.anchors = QRect(2, 2, -2, -2);
    child.SetParent(scene.a.get());
    // Attaching has already laid the child out; its entries are not part of this test.
    scene.log.clear();

    scene.a->SetSize(QPoint(100, 50));
    EXPECT_TRUE(scene.log.empty()) << "same size: nothing";
    scene.a->SetSize(QPoint(60, 30));
    // In 60 x 30 the child spans (2, 2) to (57, 27), which is 56 x 26, and it has that size before
    // a is told of its own.
    EXPECT_EQ(scene.log, (Log{"c: resized (56,26)", "a: resized (60,30)"}));
    child.Detach();
}

/// The redraw queue: views ask for a redraw; idle time draws each once.
struct QueueScene : Scene
{
    // The base is built first, so the log exists when the factory takes it; the factory is gone
    // again before the views are destroyed.
    QueueScene() : contexts(log) {}
    RecordingDrawContextFactory contexts;
};

TEST(NViewRedrawQueue, RequestsCoalesceIntoOnePassAtIdleTime)
{
    QueueScene scene;
    QApplication application;
    QApplication::Hooks hooks;
    // Idle time reaches the queue through this hook; the later tests call the function directly.
    hooks.redrawPendingViews = RedrawPendingViews;
    application.SetHooks(hooks);

    NView::QueueRedraw(scene.b.get());
    NView::QueueRedraw(scene.a.get());
    // Asking again adds no second draw and does not change the place in the queue: b stays before
    // a.
    NView::QueueRedraw(scene.b.get());
    NView::QueueRedraw(scene.a.get());
    EXPECT_TRUE(scene.a->IsQueuedForRedraw());

    application.ProcessIdleWork(false);
    EXPECT_TRUE(scene.log.empty()) << "only a full idle pass redraws";

    application.ProcessIdleWork(true);
    // Each view's own content once, in queuing order; children are not painted.
    EXPECT_EQ(scene.log, (Log{"context for b", "b: draw (0,0,99,59) clip (50,30,149,89)",
                              "context released", "context for a",
                              "a: draw (0,0,99,49) clip (10,10,109,59)", "context released"}));
    EXPECT_FALSE(scene.a->IsQueuedForRedraw());

    scene.log.clear();
    application.ProcessIdleWork(true);
    EXPECT_TRUE(scene.log.empty());
}

TEST(NViewRedrawQueue, RequestsMadeDuringAPassWaitOrCoalesceByTheirTurn)
{
    QueueScene scene;
    auto c = std::make_unique<NamedView>("c", scene.log);
    c->AttachTo(*scene.pane, QRect(0, 0, 9, 9));
    // Lets only the first draw make requests; otherwise a would queue itself again in each pass.
    int aDraws = 0;
    scene.a->onDraw = [&]
    {
        // a is past its turn: it waits for the next pass. b is still to come: drawn once.
        if (++aDraws == 1)
        {
            NView::QueueRedraw(scene.a.get());
            NView::QueueRedraw(scene.b.get());
            c.reset(); // a queued view going away is never drawn
        }
    };
    NView::QueueRedraw(scene.a.get());
    NView::QueueRedraw(scene.b.get());
    // c stands third, so it is destroyed while the pass is still at the first entry, and the queue
    // has to cope with that.
    NView::QueueRedraw(c.get());
    scene.log.clear();

    RedrawPendingViews();
    EXPECT_EQ(scene.log, (Log{"context for a", "a: draw (0,0,99,49) clip (10,10,109,59)",
                              "context released", "context for b",
                              "b: draw (0,0,99,59) clip (50,30,149,89)", "context released"}));
    scene.log.clear();
    // Only the request that a made for itself is left for this pass.
    RedrawPendingViews();
    EXPECT_EQ(scene.log, (Log{"context for a", "a: draw (0,0,99,49) clip (10,10,109,59)",
                              "context released"}));
}

TEST(NViewRedrawQueue, HiddenViewsAreNeitherQueuedNorDrawn)
{
    QueueScene scene;
    scene.b->ChangeState(NVisualObject::kClearVisible);
    NView::QueueRedraw(scene.b.get());
    EXPECT_FALSE(scene.b->IsQueuedForRedraw());

    NView::QueueRedraw(scene.a.get());
    // Hidden after it was queued: the pass drops it without even making a context, unlike
    // RedrawNow on a hidden view.
    scene.a->ChangeState(NVisualObject::kClearVisible);
    RedrawPendingViews();
    EXPECT_TRUE(scene.log.empty());
    EXPECT_FALSE(scene.a->IsQueuedForRedraw());
}

TEST(NViewRedrawQueue, RedrawIfQueuedDrawsAtOnceAndLeavesTheQueue)
{
    QueueScene scene;
    NView::RedrawIfQueued(scene.a.get());
    EXPECT_TRUE(scene.log.empty()) << "not queued: nothing";

    NView::QueueRedraw(scene.a.get());
    NView::RedrawIfQueued(scene.a.get());
    EXPECT_EQ(scene.log, (Log{"context for a", "a: draw (0,0,99,49) clip (10,10,109,59)",
                              "context released"}));
    scene.log.clear();
    RedrawPendingViews();
    EXPECT_TRUE(scene.log.empty());
}

TEST(NViewDrawing, BackgroundIsFilledAroundTheExcludedView)
{
    Scene scene;
    RecordingDrawContextFactory contexts(scene.log);
    std::unique_ptr<QDrawContext> context = QDrawContext::Create(*scene.a);
    scene.log.clear();
    // Set on the pane and not on a, whose fill nevertheless uses it.
    scene.pane->SetBackgroundColor(QColor(1, 2, 3));
    scene.a->FillBackgroundExcept(*context, QRect(0, 0, 99, 49), scene.a1.get());
    // Within a, a1 covers (5, 5) to (44, 24). The strips above and below it take the full width,
    // those to the left and right only its rows, so no pixel is filled twice.
    EXPECT_EQ(scene.log, (Log{"fill (0,0,99,4) 1,2,3", "fill (0,25,99,49) 1,2,3",
                              "fill (0,5,4,24) 1,2,3", "fill (45,5,99,24) 1,2,3"}));
}

TEST(NViewDrawing, ThreeDimensionalFrameDrawsTopLeftThenBottomRight)
{
    Scene scene;
    RecordingDrawContextFactory contexts(scene.log);
    std::unique_ptr<QDrawContext> context = QDrawContext::Create(*scene.a);
    scene.log.clear();
    NBaseView::Draw3DFrameRGB(*context, QRect(1, 2, 10, 20), QColor(9, 9, 9), QColor(7, 7, 7));
    // The corners (10, 2) and (1, 20) are line ends for both pens, so the order matters there: the
    // second pen comes later.
    EXPECT_EQ(scene.log, (Log{"pen 9,9,9 w1", "line (1,20)-(1,2)", "line (1,2)-(10,2)",
                              "pen 7,7,7 w1", "line (10,2)-(10,20)", "line (1,20)-(10,20)"}));
}
} // namespace
