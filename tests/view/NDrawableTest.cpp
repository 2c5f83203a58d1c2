/*
 * Tests the drawing, hit search, click selection and state of drawables kept as a tree of layers,
 * groups and shapes. A Scene puts a layer with four shapes into a view at (10,10) of a pane;
 * painting the pane goes through the view's Draw to the layer and on to the shapes. The first
 * child is the front one: it is drawn last and found first. Shapes log their drawing, and the
 * parameterised tests run tables of points and clicks, with a new Scene for each case.
 */
#include "view/NDrawable.h"

#include "ViewFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
/// A drawable with children (a layer, or a group of shapes).
class Group : public WithChildren<NDrawable>
{
public:
    Group(NVisualObject* parent, const QRect& groupBounds)
        : WithChildren<NDrawable>(parent), bounds(groupBounds)
    {
        if (parent != nullptr)
            parent->AddChild(this);
    }
    QRect GetBoundsIn(NBaseView&) const override { return bounds; }

    QRect bounds;
};

/// A rectangle that logs its drawing and its clicks.
class Shape : public NDrawable
{
public:
    Shape(std::string shapeName, Group& layer, const QRect& shapeBounds, Log& shapeLog)
        : NDrawable(&layer), name(std::move(shapeName)), bounds(shapeBounds), log(shapeLog)
    {
        // Shapes join the layer in the order they are built, so s1 becomes the first child.
        layer.AddChild(this);
        ChangeState(kVisibleNotSelected);
    }
    QRect GetBoundsIn(NBaseView&) const override { return bounds; }
    bool HitTest(const QPoint& point, NBaseView&) const override { return bounds.Contains(point); }
    void Draw(QDrawContext&, const QDrawArea& area) override
    {
        log.push_back(name + ": draw " + Str(area.view) + " model " + Str(area.model));
    }
    bool OnClicked(const NMouseEvent&) override
    {
        log.push_back(name + ": clicked");
        return true;
    }

    std::string name;
    QRect bounds;
    Log& log;
};

/// A view at (10, 10) of a pane that draws its layer; its model is twice its pixels.
class LayerView : public NamedView
{
public:
    using NamedView::NamedView;
    void Draw(QDrawContext& context, const QRect& rect) override
    {
        NamedView::Draw(context, rect);
        // The layer is drawn after the view has logged its own call. It is null until the Scene
        // sets it, and again before the layer is deleted.
        if (layer != nullptr)
            layer->DrawTo(context, rect);
    }
    QRect ViewToModelArea(const QRect& r) const override
    {
        // Right and bottom are inclusive, hence the + 1: pixel 9 covers model units 18 and 19, so
        // 0 to 9 becomes 0 to 19.
        return QRect(2 * r.left, 2 * r.top, 2 * r.right + 1, 2 * r.bottom + 1);
    }
    NDrawable* layer = nullptr;
};

/// s1 (10,10)-(29,29) and s2 (20,20)-(59,39) overlap, s1 in front; s3 (60,0)-(79,9) is
/// hidden and s4 (0,40)-(9,49) selected but not visible.
struct Scene
{
    Scene()
    {
        peers.mainViewSize = QPoint(200, 100);
        pane = std::make_unique<TestPane>();
        view = std::make_unique<LayerView>("v", log);
        view->AttachTo(*pane, QRect(10, 10, 109, 59));
        layer = std::make_unique<Group>(view.get(), kMaximalRect);
        layer->ChangeState(NVisualObject::kVisibleNotSelected);
        view->layer = layer.get();
        s1 = std::make_unique<Shape>("s1", *layer, QRect(10, 10, 29, 29), log);
        s2 = std::make_unique<Shape>("s2", *layer, QRect(20, 20, 59, 39), log);
        s3 = std::make_unique<Shape>("s3", *layer, QRect(60, 0, 79, 9), log);
        s4 = std::make_unique<Shape>("s4", *layer, QRect(0, 40, 9, 49), log);
        // The Shape constructor made all four visible, so the two exceptions are set afterwards.
        // The log is emptied last, so that a test finds none of this set-up in it.
        s3->ChangeState(NVisualObject::kClearBoth);
        s4->ChangeState(NVisualObject::kSelectedNotVisible);
        log.clear();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene()
    {
        s4.reset();
        s3.reset();
        s2.reset();
        s1.reset();
        // The view holds a plain pointer to the layer, so it is cleared before the layer goes.
        view->layer = nullptr;
        layer.reset();
        view.reset();
        pane.reset();
    }

    std::string Selected() const
    {
        std::string out;
        // Goes from s1 to s4 whatever the order of selection, so the result compares as fixed text
        // such as "s2 s4". All four shapes must still exist.
        for (const Shape* shape : {s1.get(), s2.get(), s3.get(), s4.get()})
            if (shape->IsSelected())
                out += (out.empty() ? "" : " ") + shape->name;
        return out;
    }

    Log log;
    FakeRootPanePeerFactory peers;
    std::unique_ptr<TestPane> pane;
    std::unique_ptr<LayerView> view;
    std::unique_ptr<Group> layer;
    std::unique_ptr<Shape> s1;
    std::unique_ptr<Shape> s2;
    std::unique_ptr<Shape> s3;
    std::unique_ptr<Shape> s4;
};

TEST(NDrawableDrawing, LastChildFirstEachClippedToItsBoundsHiddenOnesSkipped)
{
    Scene scene;
    RecordingDrawContextFactory contexts(scene.log);
    scene.pane->Paint(QRect(0, 0, 199, 99));
    // s4 is drawn although only its selected bit is set; s3, with neither bit, is skipped.
    EXPECT_EQ(scene.log, (Log{"context for pane", "v: draw (0,0,99,49) clip (10,10,109,59)",
                              "s4: draw (0,40,9,49) model (0,80,19,99)",
                              "s2: draw (20,20,59,39) model (40,40,119,79)",
                              "s1: draw (10,10,29,29) model (20,20,59,59)", "context released"}));
}

TEST(NDrawableDrawing, OnlyThePartInsideTheDrawingRectangle)
{
    Scene scene;
    RecordingDrawContextFactory contexts(scene.log);
    scene.pane->Paint(QRect(35, 35, 60, 45)); // the view's (25,25)-(50,35)
    // s2 covers all of (25,25)-(50,35) and is cut down to it; s1 ends at 29, so only
    // (25,25)-(29,29) remains. s4 ends at x = 9 and is not drawn.
    EXPECT_EQ(scene.log, (Log{"context for pane", "v: draw (25,25,50,35) clip (35,35,60,45)",
                              "s2: draw (25,25,50,35) model (50,50,101,71)",
                              "s1: draw (25,25,29,29) model (50,50,59,59)", "context released"}));
}

TEST(NDrawableDrawing, HiddenLayerDrawsNothing)
{
    Scene scene;
    RecordingDrawContextFactory contexts(scene.log);
    // The shapes keep their own states; clearing the layer alone stops the pass before it reaches
    // them.
    scene.layer->ChangeState(NVisualObject::kClearBoth);
    scene.pane->Paint(QRect(0, 0, 199, 99));
    EXPECT_EQ(scene.log, (Log{"context for pane", "v: draw (0,0,99,49) clip (10,10,109,59)",
                              "context released"}));
}

struct FindCase
{
    const char* name;
    QPoint point; // the view's own coordinates
    // 1 asks for at least one state bit; 0 also accepts a drawable with none, such as s3.
    int minimumState;
    const char* expected;
};

class NDrawableFind : public ::testing::TestWithParam<FindCase>
{
};

TEST_P(NDrawableFind, FirstHitFromTheFrontAtTheMinimumState)
{
    Scene scene;
    NDrawable* found =
        scene.layer->FindDrawableAt(GetParam().point, *scene.view, GetParam().minimumState);
    // Three outcomes are told apart: a shape by its name, the layer itself, or nothing at all.
    const Shape* shape = dynamic_cast<Shape*>(found);
    EXPECT_EQ(shape != nullptr   ? shape->name
              : found != nullptr ? "layer"
                                 : "none",
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Points, NDrawableFind,
    ::testing::Values(FindCase{"FrontShapeWhereTheyOverlap", {25, 25}, 1, "s1"},
                      FindCase{"BackShapeAlone", {50, 30}, 1, "s2"},
                      FindCase{"NothingThere", {90, 45}, 1, "none"},
                      FindCase{"HiddenShapeIgnored", {65, 5}, 1, "none"},
                      FindCase{"HiddenShapeFoundFromZero", {65, 5}, 0, "s3"},
                      FindCase{"SelectedButNotVisibleCounts", {5, 45}, 1, "s4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NDrawableFind, ChildrenAreSearchedOnlyInsideTheirGroupsBounds)
{
    Scene scene;
    Group group(scene.layer.get(), QRect(0, 0, 49, 49));
    group.ChangeState(NVisualObject::kVisibleNotSelected);
    Shape inside("inside", group, QRect(40, 40, 45, 45), scene.log);
    Shape outside("outside", group, QRect(60, 40, 69, 45), scene.log);
    EXPECT_EQ(scene.layer->FindDrawableAt(QPoint(42, 42), *scene.view, 1), &inside);
    // (65,42) is inside the second shape but to the right of the group's edge at 49, so the search
    // does not go down into the group.
    EXPECT_EQ(scene.layer->FindDrawableAt(QPoint(65, 42), *scene.view, 1), nullptr);
}

struct ClickCase
{
    const char* name;
    // Only s1 and s2 can be named here; s4 is selected in every Scene from the start.
    std::vector<const char*> preselected;
    QPoint point; // the view's own coordinates
    int keys;
    int button;
    bool answer;
    const char* selected;
};

class NDrawableClick : public ::testing::TestWithParam<ClickCase>
{
};

TEST_P(NDrawableClick, SelectsTogglesOrClearsAsTheKeysSay)
{
    Scene scene;
    for (const char* name : GetParam().preselected)
    {
        for (Shape* shape : {scene.s1.get(), scene.s2.get()})
            if (shape->name == name)
                shape->SetSelected(true);
    }
    // The event takes a pane point, so the view's corner (10,10) is added to the view's own point.
    const NMouseEvent event(GetParam().point + QPoint(10, 10), GetParam().keys, scene.view.get(),
                            GetParam().button, false);
    EXPECT_EQ(scene.layer->OnMouseDown(event), GetParam().answer);
    EXPECT_EQ(scene.Selected(), GetParam().selected);
}

// s4 shows whether the old selection was cleared: it is missing after a plain click and stays
// after Ctrl, Shift or a right click. The point (15,15) hits s1 alone, and (90,45) hits nothing,
// which gives the answer false.
INSTANTIATE_TEST_SUITE_P(
    Clicks, NDrawableClick,
    ::testing::Values(
        ClickCase{"PlainClickSelectsOnlyTheHit", {"s2"}, {15, 15}, 0, 0, true, "s1"},
        ClickCase{"PlainClickOnEmptySpaceDeselectsAll", {"s1", "s2"}, {90, 45}, 0, 0, false, ""},
        ClickCase{"CtrlClickOnASelectedOneDeselectsOnlyIt",
                  {"s1", "s2"},
                  {15, 15},
                  NMouseEvent::kControl,
                  0,
                  true,
                  "s2 s4"},
        ClickCase{"ShiftClickAddsToTheSelection",
                  {"s2"},
                  {15, 15},
                  NMouseEvent::kShift,
                  0,
                  true,
                  "s1 s2 s4"},
        ClickCase{"RightClickTogglesWithoutClearing",
                  {"s2"},
                  {15, 15},
                  0,
                  NMouseEvent::kRight,
                  true,
                  "s1 s2 s4"},
        ClickCase{"RightClickOnEmptySpaceKeepsTheSelection",
                  {"s2"},
                  {90, 45},
                  0,
                  NMouseEvent::kRight,
                  false,
                  "s2 s4"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NDrawableState, IsItsOwnWhateverItsParentsState)
{
    Scene scene;
    // Hiding the view does not reach down: s1 keeps the visible bit it was given.
    scene.view->ChangeState(NVisualObject::kClearVisible);
    EXPECT_TRUE(scene.s1->IsVisible());
    scene.s2->SetSelected(true);
    EXPECT_EQ(scene.s2->GetState(), QVisualState::kVisible | QVisualState::kSelected);
    // s2 is now the only selected shape, so the layer still counts as selected.
    scene.s4->SetSelected(false);
    EXPECT_TRUE(scene.layer->IsSelected());
    scene.s2.reset(); // the last selected shape going away deselects the layer
    EXPECT_FALSE(scene.layer->IsSelected());
}
} // namespace
