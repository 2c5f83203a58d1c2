/*
 * Tests a container of selectable plot objects: its selection, its current object, its outlines
 * and its display order. A test builds a PlotScene, adds objects whose keys equal their indices,
 * acts through the container or on an object's own state, then reads the result back. Where
 * outlines matter, a direct state change is followed by an invalidation or by UpdateObject before
 * the boxes are read. The larger outliner tests compare two ways of computing the boxes on random
 * scenes. The callback counters are static and start again with each new PlotScene.
 */
#include "view/NSelectableObjectsContainer.h"

#include "GridFakes.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QFont.h"
#include "view/GlobalColorTable.h"
#include "view/NMouseEvent.h"
#include "view/NPlotterPane.h"
#include "view/NSelectableObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
/// Also logs rectangles, styled pens and texts.
class ShapeLoggingContext : public RecordingDrawContext
{
public:
    using RecordingDrawContext::RecordingDrawContext;

    // Shapes go to lines and not to the log given to the base class, so a test can check their
    // sequence apart from the plain pens.
    void DrawRectangle(const QRect& rect) override { Add("rectangle " + Str(rect)); }
    void SetStyledPenRGB(const QColor& pen, const QColor&, int style) override
    {
        // Only the red part of the pen is written, so an expected line needs just that component.
        Add("styled pen " + std::to_string(pen.red) + " style " + std::to_string(style));
    }
    void DrawTextRGB(const QPoint& point, const QPoint& size, const NBaseString&, const QColor&,
                     const QColor&, unsigned) override
    {
        Add("text at " + Str(point) + " size " + Str(size));
    }
    void Add(const std::string& line) { lines.push_back(line); }

    Log lines;
};

/// A plot pane of 200 x 100 at (0, 0) of a root pane, with a container of radius 3.
struct PlotScene
{
    PlotScene()
    {
        // The root pane comes first because the plot pane is attached to it, and the container
        // last because it takes the finished pane.
        root = std::make_unique<TestPane>();
        pane = new NPlotterPane(nullptr, NPlotterPane::NewHorizontalAxis,
                                NPlotterPane::NewVerticalAxis, true);
        pane->SetParent(root.get());
        pane->SetSize(QPoint(200, 100));
        container = std::make_unique<NSelectableObjectsContainer>(
            pane, NSelectableObjectsContainer::kSquare, 9, 3, OnSelection, OnCurrent);
        // The scenes share these counters: a second scene made in the same test also clears what
        // the first one had counted.
        selectionCalls = 0;
        currentCalls = 0;
    }
    // A copy would delete the same raw pane a second time.
    PlotScene(const PlotScene&) = delete;
    PlotScene& operator=(const PlotScene&) = delete;
    ~PlotScene()
    {
        // The container was built on the pane and has to go before it; the root pane, a member,
        // outlives both. If a test has already reset the container, this does nothing.
        container.reset();
        delete pane;
    }

    /// Objects at (10 + 20 i, 50), keys = indices.
    void AddObjects(int count)
    {
        // With radius 3, object i covers x from 7 + 20 i to 13 + 20 i and y from 47 to 53. The
        // rectangles and bands of the tests are chosen against these edges.
        for (int i = 0; i < count; ++i)
            container->AddObject(new NSelectableObject(i, QPoint(10 + 20 * i, 50)));
    }
    // Adds to the selection and clears nothing. It changes the objects directly, so tests that
    // read outlines afterwards call InvalidateOutlines themselves.
    void Select(std::initializer_list<int> indices)
    {
        for (int i : indices)
            container->GetObject(i)->ChangeState(NVisualObject::kSetSelected);
    }
    // The result is in ascending order, however the objects were selected: Select({7, 4, 2}) reads
    // back as {2, 4, 7}.
    std::vector<int> Selected() const
    {
        std::vector<int> selected;
        for (int i = 0; i < container->GetCount(); ++i)
            if (container->GetObject(i)->IsSelected())
                selected.push_back(i);
        return selected;
    }

    // The callbacks get no scene to count in, hence the static counters.
    static void OnSelection(NPlotterPane*) { ++selectionCalls; }
    static void OnCurrent(NPlotterPane*, NSelectableObjectsContainer*) { ++currentCalls; }

    static inline int selectionCalls = 0;
    static inline int currentCalls = 0;

    // Declared before root, so it exists when the pane is made and is destroyed after it.
    FakeRootPanePeerFactory peers;
    std::unique_ptr<TestPane> root;
    NPlotterPane* pane = nullptr;
    std::unique_ptr<NSelectableObjectsContainer> container;
};

TEST(NSelectableObjectsContainer, StepWalksThroughTheSelectionWithWrapAround)
{
    PlotScene scene;
    scene.AddObjects(9);
    scene.Select({7, 4, 2});
    scene.container->SetCurrent(4);
    // With several objects selected, a step moves only the current mark: from 4 to 7, past the end
    // to 2, then to 4 and 7 again. The step back leads from 7 to 4, and the selection is unchanged
    // throughout.
    const std::vector<int> expected{7, 2, 4, 7};
    for (int current : expected)
    {
        scene.container->Step(true);
        EXPECT_EQ(scene.container->GetCurrent(), current);
    }
    scene.container->Step(false);
    EXPECT_EQ(scene.container->GetCurrent(), 4);
    EXPECT_EQ(scene.Selected(), (std::vector<int>{2, 4, 7}));
}

TEST(NSelectableObjectsContainer, StepMovesASingleSelectionThroughAllObjects)
{
    PlotScene scene;
    scene.AddObjects(3);
    EXPECT_EQ(scene.container->GetCurrent(), 0);
    // With nothing selected, a step selects the neighbour of the current object, here 1 after 0.
    scene.container->Step(true);
    EXPECT_EQ(scene.Selected(), std::vector<int>{1});
    EXPECT_EQ(scene.container->GetCurrent(), 1);
    // The two steps back lead from 1 to 0 and then across the start to 2.
    scene.container->Step(false);
    scene.container->Step(false);
    EXPECT_EQ(scene.Selected(), std::vector<int>{2});

    PlotScene single;
    single.AddObjects(1);
    // A lone object has no neighbour, so the step leaves it current and unselected.
    single.container->Step(true);
    EXPECT_TRUE(single.Selected().empty());
    EXPECT_EQ(single.container->GetCurrent(), 0);
}

TEST(NSelectableObjectsContainer, NotificationsComeOnceAfterTheDelayAndGoWithTheContainer)
{
    FakeClock clock;
    PlotScene scene;
    scene.AddObjects(3);
    scene.container->Step(true);
    clock.Advance(0.2);
    // This step comes while the notification of the first is still waiting. A further 0.2 later
    // nothing has been called; after 0.1 more, which is 0.3 after this step, a single call stands
    // for both.
    scene.container->Step(true);
    QDelayedCallbackManager::Get().FireDue();
    clock.Advance(0.2);
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_EQ(PlotScene::selectionCalls, 0);
    clock.Advance(0.1);
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_EQ(PlotScene::selectionCalls, 1);

    // Object 2 is selected and current after the two steps, so the selection becomes {0, 1, 2} and
    // the next step only moves the current mark.
    scene.Select({0, 1});
    scene.container->Step(true); // from the highest selected index on to the lowest
    EXPECT_EQ(scene.container->GetCurrent(), 0);
    // The manager counts whatever is scheduled, so the test looks at the difference: destroying
    // the container takes exactly one callback away.
    const int scheduled = QDelayedCallbackManager::Get().GetCount();
    EXPECT_GE(scheduled, 1);
    scene.container.reset();
    EXPECT_EQ(QDelayedCallbackManager::Get().GetCount(), scheduled - 1);
    // Far beyond the delay, so that a callback left behind would fire now.
    clock.Advance(1);
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_EQ(PlotScene::currentCalls, 0);
}

struct RectCase
{
    const char* name;
    int current;
    bool currentSelected;
    QRect rect; // objects lie at x = 10, 30, 50, 70, 90 on y = 50
    std::vector<int> selected;
    int expectedCurrent;
};

class NSelectableObjectsRect : public ::testing::TestWithParam<RectCase>
{
};

TEST_P(NSelectableObjectsRect, TogglesTheObjectsItMeetsAndMovesTheCurrentOne)
{
    const RectCase& c = GetParam();
    PlotScene scene;
    scene.AddObjects(5);
    scene.container->SetCurrent(c.current);
    // Selected before the toggling, so a rectangle that met this object would clear it. In
    // SelectedCurrentStays the rectangle ends at x = 40 and misses object 4.
    if (c.currentSelected)
        scene.Select({c.current});
    // The current object stays if nothing is hit or if it is selected after the toggling.
    // Otherwise the highest hit at or above it is taken, or failing that the lowest hit: with hits
    // 2 and 3 a current 1 becomes 3, with hits 0 and 1 a current 4 becomes 0.
    scene.container->ApplyStateInRect(c.rect, NVisualObject::kToggleSelected);
    EXPECT_EQ(scene.Selected(), c.selected);
    EXPECT_EQ(scene.container->GetCurrent(), c.expectedCurrent);
}

// Edges are inclusive: x from 33 to 47 touches the last column of object 1 and the first of object
// 2, while 34 to 46 just fits between them.
INSTANTIATE_TEST_SUITE_P(
    Cases, NSelectableObjectsRect,
    ::testing::Values(
        RectCase{"NothingHitKeepsCurrent", 2, false, QRect(0, 0, 100, 40), {}, 2},
        RectCase{"HighestHitAtOrAboveCurrent", 1, false, QRect(40, 45, 80, 55), {2, 3}, 3},
        RectCase{"CurrentHitAndSelectedStays", 1, false, QRect(20, 45, 80, 55), {1, 2, 3}, 1},
        RectCase{"LowestHitBelowCurrent", 4, false, QRect(0, 45, 40, 55), {0, 1}, 0},
        RectCase{"SelectedCurrentStays", 4, true, QRect(0, 45, 40, 55), {0, 1, 4}, 4},
        RectCase{"EdgesTouch", 0, false, QRect(33, 0, 47, 99), {1, 2}, 2},
        RectCase{"OnePixelShort", 0, false, QRect(34, 0, 46, 99), {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

/// Screen point of a point of the root pane.
QPoint Screen(const QPoint& panePoint)
{
    // The plot pane starts at (0, 0) of the root pane, so its own points convert in the same way.
    return panePoint + QPoint(1000, 500);
}

TEST(NSelectableObjectsContainer, RubberBandSelectsWhatItMeets)
{
    PlotScene scene;
    scene.AddObjects(5);
    scene.Select({4});
    ScriptedCapture pointer;
    // A band over nothing: the selection goes, the current object stays.
    pointer.current = {Screen(QPoint(5, 5)), true, 0};
    // The whole drag is scripted in advance, because OnMouseDown returns only after the release.
    // This band spans y from 5 to 30 and stays above the objects, which begin at 47.
    pointer.MoveTo(Screen(QPoint(100, 30)));
    pointer.Release();
    scene.container->SetCurrent(3);
    EXPECT_TRUE(scene.container->OnMouseDown(
        *scene.pane, NMouseEvent(QPoint(5, 5), 0, scene.pane, NMouseEvent::kLeft, false)));
    EXPECT_TRUE(scene.Selected().empty());
    EXPECT_EQ(scene.container->GetCurrent(), 3);
    // A band from (25, 90) to beyond the pane's top, clamped: objects 1 and 2.
    pointer.steps.clear();
    pointer.current = {Screen(QPoint(25, 90)), true, 0};
    // Clamped, the band covers x from 25 to 52 and y from 0 to 90. It contains object 1 and meets
    // object 2, which begins at 47; object 3 begins at 67.
    pointer.MoveTo(Screen(QPoint(52, -40)));
    pointer.Release();
    EXPECT_TRUE(scene.container->OnMouseDown(
        *scene.pane, NMouseEvent(QPoint(25, 90), 0, scene.pane, NMouseEvent::kLeft, false)));
    EXPECT_EQ(scene.Selected(), (std::vector<int>{1, 2}));
    EXPECT_EQ(pointer.runs, 2);
    // The right button starts nothing.
    EXPECT_FALSE(scene.container->OnMouseDown(
        *scene.pane, NMouseEvent(QPoint(25, 90), 0, scene.pane, NMouseEvent::kRight, false)));
    // The two presses of the left button ran one capture each, and the right button added none.
    EXPECT_EQ(pointer.runs, 2);
}

/// A plot's object list that shares the indices given by hand with one selection only, as the
/// MS-Run objects' lists do with the tags of their common objects.
class IndexList : public CommonObjectsList
{
public:
    IndexList(std::vector<int> shared, const CommonObjectsList* with)
        : m_shared(std::move(shared)), m_with(with)
    {
    }
    // The other list is recognised by its address, not by its contents.
    void CollectCommonIndices(const CommonObjectsList& other,
                              NDynamicArray<int>& indices) const override
    {
        // Emptied first, since the array may hold earlier indices and has to come back empty when
        // nothing is shared.
        indices.SetCount(0);
        if (&other != m_with)
            return;
        // Negative and too large indices are passed on as they are, so that the container's
        // handling of them is tested.
        for (int index : m_shared)
            (void)indices.Add(index);
    }

private:
    std::vector<int> m_shared;
    // Not owned, only compared; null matches no list.
    const CommonObjectsList* m_with;
};

TEST(NSelectableObjectsContainer, SelectObjectsOfIgnoresIndicesItDoesNotHave)
{
    PlotScene scene;
    scene.AddObjects(6);
    scene.Select({0});
    scene.container->SetCurrent(3);
    // The selection names nothing by itself: the plot's list gives the indices.
    const IndexList selection({}, nullptr);
    // Of the four indices only 2 and 5 exist among six objects, and they replace the old selection
    // of 0. The current mark goes from 3 to the nearest of them: 2 is one away, 5 is two away.
    EXPECT_TRUE(scene.container->SelectObjectsOf(selection, IndexList({5, 2, 99, -1}, &selection)));
    EXPECT_EQ(scene.Selected(), (std::vector<int>{2, 5}));
    EXPECT_EQ(scene.container->GetCurrent(), 2);
    scene.container->SetCurrent(4);
    EXPECT_TRUE(scene.container->SelectObjectsOf(selection, IndexList({3, 5}, &selection)));
    EXPECT_EQ(scene.container->GetCurrent(), 5); // a tie: the first found, from the end
    // With no usable index the call returns false, yet the old selection is cleared all the same.
    EXPECT_FALSE(scene.container->SelectObjectsOf(selection, IndexList({42}, &selection)));
    EXPECT_TRUE(scene.Selected().empty());
    // A plot list that shares nothing with this selection.
    scene.Select({1});
    EXPECT_FALSE(scene.container->SelectObjectsOf(selection, IndexList({1, 2}, nullptr)));
    EXPECT_TRUE(scene.Selected().empty());

    // 6 is one past the last index, so neither value fits and the current object stays.
    EXPECT_FALSE(scene.container->SetCurrentFrom(selection, IndexList({-3, 6}, &selection)));
    EXPECT_EQ(scene.container->GetCurrent(), 5);
    // Nearness does not count here, unlike in SelectObjectsOf: 7 is out of range and 1 is taken,
    // although 2 is closer to the current 5.
    EXPECT_TRUE(scene.container->SetCurrentFrom(selection, IndexList({7, 1, 2}, &selection)));
    EXPECT_EQ(scene.container->GetCurrent(), 1);
}

TEST(NSelectableObjectsContainer, KeysOfTheSelectionAndOfTheCurrentObject)
{
    PlotScene scene;
    scene.AddObjects(4);
    NDynamicArray<int> keys;
    // With nothing selected all four keys are returned, while the key of the current object is -1.
    scene.container->GetSelectedKeys(keys, true);
    EXPECT_EQ(keys.GetCount(), 4);
    EXPECT_EQ(scene.container->GetCurrentKey(), -1);
    scene.Select({1, 3});
    // The array is filled anew and not appended to: it ends with two keys, the one of the highest
    // index first.
    scene.container->GetSelectedKeys(keys, true);
    ASSERT_EQ(keys.GetCount(), 2);
    EXPECT_EQ(keys[0], 3);
    scene.container->SetCurrent(3);
    EXPECT_EQ(scene.container->GetCurrentKey(), 3);
}

// Tests compare these vectors with ==, so the boxes must agree in sequence as well as in their
// edges.
std::vector<QRect> Boxes(const SelectedObjectsOutliner& outliner)
{
    std::vector<QRect> boxes;
    outliner.GetBoxes(boxes);
    return boxes;
}

TEST(SelectedObjectsOutliner, NearObjectsShareABoxFarOnesDoNot)
{
    // A box reaches 13 pixels from the centre, 3 of radius and 10 of margin. Centres 25 apart give
    // x ranges -3 to 23 and 22 to 48, which overlap and join; at 40 the second range begins at 37
    // and stays separate.
    for (const int distance : {25, 40})
    {
        SCOPED_TRACE(distance);
        PlotScene scene;
        scene.container->AddObject(new NSelectableObject(0, QPoint(10, 10)));
        scene.container->AddObject(new NSelectableObject(1, QPoint(10 + distance, 10)));
        scene.Select({0, 1});
        scene.container->InvalidateOutlines();
        EXPECT_TRUE(scene.container->GetOutliner().Recompute());
        // Nothing was invalidated since the first call, so the second reports that it had nothing
        // to do.
        EXPECT_FALSE(scene.container->GetOutliner().Recompute());
        const std::vector<QRect> expected =
            distance == 25 ? std::vector<QRect>{QRect(-3, -3, 48, 23)}
                           : std::vector<QRect>{QRect(-3, -3, 23, 23), QRect(37, -3, 63, 23)};
        EXPECT_EQ(Boxes(scene.container->GetOutliner()), expected);
    }
}

TEST(SelectedObjectsOutliner, GridGivesTheBoxesOfTheListPass)
{
    // The fixed seed lets a failing round be repeated; the trace gives its number.
    std::mt19937 random(29);
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE(round);
        PlotScene scene;
        const int count = 50 + int(random() % 400);
        const int spread = 100 + int(random() % 2000);
        // In odd rounds a point moves into the first 40 pixels of its 200 pixel cell, so x = 437
        // ends up between 400 and 439. This gives dense groups with wide gaps between them.
        const bool clustered = round % 2 == 1;
        for (int i = 0; i < count; ++i)
        {
            QPoint p(int(random() % unsigned(spread)), int(random() % unsigned(spread)));
            if (clustered)
                p = QPoint(p.x / 200 * 200 + int(random() % 40), p.y / 200 * 200 + int(random() % 40));
            scene.container->AddObject(new NSelectableObject(i, p));
        }
        for (int i = 0; i < count; ++i)
            if (random() % 3 != 0)
                scene.container->GetObject(i)->ChangeState(NVisualObject::kSetSelected);
        // A second outliner on the same container, so both passes see the same objects and
        // selection.
        NSelectableObjectsContainer::Outliner plain(*scene.container);
        // No scene here has that many boxes, so this outliner stays with the list pass and serves
        // as the reference.
        plain.SetGridThreshold(1 << 30);
        plain.Invalidate();
        (void)plain.Recompute();
        // The grid from the first box on, or taking over from the list part-way.
        SelectedObjectsOutliner& grid = scene.container->GetOutliner();
        // The threshold is 1, 11 or 21 by round, with about two thirds of 50 to 449 objects
        // selected.
        grid.SetGridThreshold(1 + round % 3 * 10);
        scene.container->InvalidateOutlines();
        (void)grid.Recompute();
        EXPECT_EQ(Boxes(grid), Boxes(plain));
    }
}

TEST(SelectedObjectsOutliner, UpdatedObjectsGiveTheBoxesOfAFullPass)
{
    // Crowded scenes where boxes chain, merge across others and overlap, then split again.
    std::mt19937 random(53);
    std::uint64_t updated = 0;
    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE(round);
        PlotScene scene;
        const int count = 60 + int(random() % 240);
        const int spread = 150 + int(random() % 600);
        for (int i = 0; i < count; ++i)
            scene.container->AddObject(new NSelectableObject(
                i, QPoint(int(random() % unsigned(spread)), int(random() % unsigned(spread / 3)))));
        for (int i = 0; i < count; ++i)
            if (random() % 2 == 0)
                scene.container->GetObject(i)->ChangeState(NVisualObject::kSetSelected);
        // Kept for the whole round, so its boxes carry the effect of many single changes and an
        // early mistake can still show in later steps.
        NSelectableObjectsContainer::Outliner followed(*scene.container);
        followed.Invalidate();
        (void)followed.Recompute();
        for (int step = 0; step < 120; ++step)
        {
            const int i = int(random() % unsigned(count));
            NVisualObject* object = scene.container->GetObject(i);
            object->ChangeState(NVisualObject::kToggleSelected);
            // False means that the change was not followed, and then a full pass has to bring the
            // boxes up to date.
            if (!followed.UpdateObject(i, *object))
            {
                followed.Invalidate();
                (void)followed.Recompute();
            }
            NSelectableObjectsContainer::Outliner full(*scene.container);
            // The reference alternates between the default threshold and the pure list pass, so
            // the followed boxes are held against both.
            full.SetGridThreshold(step % 2 == 0 ? SelectedObjectsOutliner::kGridThreshold : 1 << 30);
            full.Invalidate();
            (void)full.Recompute();
            // Stops at the first difference, since later steps would build on boxes that are
            // already wrong.
            ASSERT_EQ(Boxes(followed), Boxes(full)) << "step " << step << ", object " << i;
        }
        updated += followed.GetUpdatedObjects();
    }
    // Falling back to a full pass would also give equal boxes, so the comparison alone does not
    // show that updates work. More than 1080 of the 1440 toggles must have been followed.
    EXPECT_GT(updated, 12u * 120u * 3u / 4u) << "most changes are followed";
}

TEST(SelectedObjectsOutliner, PoolGrowsByDoublingAndNeverShrinks)
{
    PlotScene scene;
    // Centres 100 apart keep the 27 pixel wide boxes separate, so each selected object needs a box
    // of its own.
    for (int i = 0; i < 200; ++i)
        scene.container->AddObject(new NSelectableObject(i, QPoint(i * 100, 0)));
    NSelectableObjectsContainer::Outliner& outliner = scene.container->GetOutliner();
    EXPECT_EQ(outliner.GetTotalBoxes(), 128);
    for (int i = 0; i < 200; ++i)
        scene.Select({i});
    scene.container->InvalidateOutlines();
    (void)outliner.Recompute();
    EXPECT_EQ(Boxes(outliner).size(), 200u);
    // 200 boxes exceed the first block of 128; the next block is twice as large, which makes 384.
    EXPECT_EQ(outliner.GetTotalBoxes(), 128 + 256);
    EXPECT_EQ(outliner.GetFreeBoxes(), 384 - 200);
    const IndexList selection({}, nullptr);
    // No InvalidateOutlines is needed after this call, unlike after Select. The following pass
    // returns 199 boxes to the pool, whose total stays the same.
    scene.container->SelectObjectsOf(selection, IndexList({1}, &selection));
    (void)outliner.Recompute();
    EXPECT_EQ(outliner.GetTotalBoxes(), 384);
    EXPECT_EQ(outliner.GetFreeBoxes(), 383);
}

TEST(NSelectableObjectsContainer, OutlinerPreferenceOffStillDrawsTheCurrentFrame)
{
    GlobalColorTable::Set(4, QColor{4, 40, 140, 0});
    for (const bool outliner : {true, false})
    {
        SCOPED_TRACE(outliner);
        FakeViewServices services;
        // Set before the scene is made, so the container meets the preference from the start.
        services.outliner = outliner;
        PlotScene scene;
        scene.AddObjects(2);
        scene.Select({1});
        scene.container->SetCurrent(1);
        scene.container->InvalidateOutlines();
        Log log;
        ShapeLoggingContext context(*scene.pane, log);
        scene.container->DrawSelection(context);
        // Object 1 at (30, 50): outline (17, 37, 43, 63); frame 9 around its bounds.
        Log expected;
        if (outliner)
            expected = {"rectangle (17,37,43,63)"};
        // The frame follows the outline and does not depend on the preference. The bounds of
        // object 1 are (27, 47, 33, 53): 10 more on each side give the outline, 9 more the frame.
        expected.push_back("styled pen " + std::to_string(GlobalColorTable::Get(1).red) +
                           " style 2");
        expected.push_back("rectangle (18,38,42,62)");
        EXPECT_EQ(context.lines, expected);
        // The outline's plain pen is found in the base class's log, not among the shapes.
        EXPECT_EQ(std::count(log.begin(), log.end(), "pen 4,40,140 w3"), outliner ? 1 : 0);
    }
}

/// Six pixels a character, ten a line; installed while it lives.
class FixedMetrics : public QTextMetrics
{
public:
    // The previous metrics are remembered here and put back at the end, so nested instances must
    // end in reverse order.
    FixedMetrics() : m_previous(QFont::GetTextMetrics()) { QFont::SetTextMetrics(this); }
    FixedMetrics(const FixedMetrics&) = delete;
    FixedMetrics& operator=(const FixedMetrics&) = delete;
    ~FixedMetrics() override { QFont::SetTextMetrics(m_previous); }
    int GetTextExtent(const QFontRecord&, const char*, int length) override { return 6 * length; }
    int GetLineHeight(const QFontRecord&) override { return 10; }

private:
    QTextMetrics* m_previous;
};

TEST(NSelectableObjectWithText, TextLiesThreePixelsBelowTheTopOfItsBounds)
{
    // Declared first, so the metrics are in place before the text is measured and until the scene
    // is gone.
    FixedMetrics metrics;
    PlotScene scene;
    auto* object = new NSelectableObjectWithText(0, QPoint(50, 50), NStr("abc"));
    scene.container->AddObject(object);
    // Three characters take 18 pixels; the text size adds 2 to the width and nothing to the
    // height.
    EXPECT_EQ(object->GetTextSize(), QPoint(20, 10));
    const QRect bounds = object->GetBoundsIn(*scene.pane);
    // The 20 columns are the text's width around x = 50. The 17 rows are ten for the text and
    // seven for the symbol, which ends at y = 53.
    EXPECT_EQ(bounds, QRect(40, 37, 59, 53));
    Log log;
    ShapeLoggingContext context(*scene.pane, log);
    object->Draw(context, QDrawArea{bounds, bounds});
    ASSERT_EQ(context.lines.size(), 2u);
    EXPECT_EQ(context.lines[1], "text at (40,40) size (20,10)");
}
} // namespace

namespace
{
std::vector<int> DisplayOrder(const NSelectableObjectsContainer& container)
{
    std::vector<int> order;
    for (NVisualObject* object : container.GetDisplayList())
        order.push_back(static_cast<NSelectableObject*>(object)->GetKey());
    return order;
}

TEST(DisplayLayer, KeepsTheShownObjectsSelectedFirstAndCountsThem)
{
    PlotScene scene;
    scene.AddObjects(4);
    NSelectableObjectsContainer& layer = *scene.container;
    EXPECT_EQ(DisplayOrder(layer), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(layer.GetVisibleCount(), 4);
    scene.Select({2});
    layer.GetObject(3)->ChangeState(NVisualObject::kClearVisible);
    EXPECT_EQ(layer.GetSelectedCount(), 1);
    EXPECT_EQ(layer.GetShownCount(), 3);
    // The counts follow a state change at once, but the list is only marked; PrepareDraw sorts it
    // and clears the mark.
    EXPECT_TRUE(layer.IsChildOrderPending());
    layer.PrepareDraw();
    // Selected first; equal keys reversed; the hidden object cut off.
    EXPECT_EQ(DisplayOrder(layer), (std::vector<int>{2, 1, 0}));
    EXPECT_FALSE(layer.IsChildOrderPending());
    // Done before the deletion, after which the object with key 3 would be found at index 2.
    layer.GetObject(3)->ChangeState(NVisualObject::kSetVisible);
    // A deleted object takes itself out of the container.
    delete layer.GetObject(0);
    EXPECT_EQ(layer.GetCount(), 3);
    layer.PrepareDraw();
    EXPECT_EQ(DisplayOrder(layer), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(layer.GetVisibleCount(), 3);
}
} // namespace
