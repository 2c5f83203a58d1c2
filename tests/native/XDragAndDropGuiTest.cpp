#include "native/XDragAndDrop.h"

#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "native/XRootPane.h"
#include "ui/DragAndDrop.h"
#include "view/NMouseEvent.h"
#include "view/NView.h"
#include "view/QRootPane.h"

#include <gtest/gtest.h>
#include <wx/dnd.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{
/// The left view: a press starts a drag of one object (kind 2, mode 9) with the start
/// rectangle given by the test.
class SourceView : public NView, public DragAndDrop::DragSource
{
public:
    SourceView() : NView(nullptr) {}

    bool OnMouseDown(const NMouseEvent& event) override
    {
        const QPoint screen = GetRootPane()->ClientToScreen(event.point);
        pressedAt = screen;
        dragged = StartDrag(startRect, screen, this);
        ++drags;
        return true;
    }
    std::unique_ptr<DragAndDrop::Objects> CreateDragObjects(const QPoint&, void* context) override
    {
        auto objects = std::make_unique<DragAndDrop::Objects>(context, 9);
        objects->Add(this, 2);
        return objects;
    }

    QRect startRect;
    QPoint pressedAt;
    bool dragged = false;
    int drags = 0;
};

/// The right view: takes drops of kind 2 and notes where it was asked and what it got.
class DropView : public NView
{
public:
    DropView() : NView(nullptr) {}

    NBaseView* GetDropTarget(const DragAndDrop::Objects&, const QPoint&) override { return this; }
    bool AcceptsDrop(const DragAndDrop::Objects& objects, const QPoint& point) override
    {
        askedAt.push_back(point);
        return (objects.GetKinds() & 2) != 0;
    }
    void Drop(const DragAndDrop::Objects& objects, const QPoint& point) override
    {
        drops.push_back({objects.GetCount(), objects.GetMode(), objects.GetSource(), point});
    }

    struct Received
    {
        int count;
        int mode;
        void* source;
        QPoint point;
    };
    std::vector<QPoint> askedAt;
    std::vector<Received> drops;
};

/// A pane over the main frame holding the two views side by side.
class TwoViewPane : public QRootPane
{
public:
    TwoViewPane() : QRootPane(false, false)
    {
        source.SetParent(this);
        source.SetRect(QRect(0, 0, 149, 999));
        target.SetParent(this);
        target.SetRect(QRect(150, 0, 299, 999));
    }
    ~TwoViewPane() override
    {
        source.SetParent(nullptr);
        target.SetParent(nullptr);
    }

    void GetChildren(RBaseArray& children) const override
    {
        children.Init(m_children.GetItems(), m_children.GetCount());
    }
    void AddChild(NVisualObject* view) override { (void)m_children.AddUnique(view); }
    void RemoveChild(NVisualObject* view) override { (void)m_children.Remove(view); }

    SourceView source;
    DropView target;

private:
    NDynamicArray<NVisualObject*> m_children{2};
};

/// A move of the pointer to a screen point, taken once taken answers true.
PointerStep MoveTo(const wxPoint& point, std::function<bool()> taken)
{
    return {[point] { (void)wxUIActionSimulator().MouseMove(point); }, std::move(taken)};
}

/// True while a drag of the program runs (its objects are on offer).
bool DragRuns()
{
    return DragAndDrop::DropTarget::GetOfferedObjects() != nullptr;
}

class XDragAndDropGuiTest : public ::testing::Test
{
protected:
    XDragAndDropGuiTest()
    {
        // Small enough for the virtual screen, with room for the status bar below the pane.
        app.frame->SetSize(0, 0, 300, 300);
        pane = std::make_unique<TwoViewPane>();
        pane->RegisterDropTarget();
    }
    ~XDragAndDropGuiTest() override
    {
        wxUIActionSimulator().MouseUp();
        pane.reset();
    }

    [[nodiscard]] wxWindow* Panel() const
    {
        return static_cast<XRootPane*>(pane->GetPeer())->GetWindow();
    }
    /// A point of the pane (client coordinates) on the screen.
    [[nodiscard]] wxPoint Screen(int x, int y) const { return Panel()->ClientToScreen({x, y}); }
    [[nodiscard]] bool Shown() const
    {
        return RunLoopUntil(
            [&] { return Panel()->IsShownOnScreen() && Panel()->GetClientSize().y > 150; });
    }
    /// True once the target view has been asked at the screen point.
    [[nodiscard]] bool AskedAt(const wxPoint& screen) const
    {
        const std::vector<QPoint>& asked = pane->target.askedAt;
        return !asked.empty() && pane->ClientToScreen(asked.back()) == QPoint(screen.x, screen.y);
    }

    ShownApplication app;
    std::unique_ptr<TwoViewPane> pane;
};

TEST_F(XDragAndDropGuiTest, ADragFromAViewReachesTheViewUnderTheDropWithItsObjects)
{
    ASSERT_TRUE(Shown());
    const int bottom = Panel()->GetClientSize().y - 1;
    // The press lies 10 pixels above the pane's bottom; the start rectangle reaches into the
    // target view but not below the pane, so the drag begins over the status bar, where no
    // target sees it, and comes back into the rectangle over the target view.
    const QPoint press(140, bottom - 10);
    const wxPoint pressOnScreen = Screen(press.x, press.y);
    pane->source.startRect = QRect(pressOnScreen.x - 10, pressOnScreen.y - 10,
                                   pressOnScreen.x + 60, pressOnScreen.y + 5);
    EventWitness seen;
    const wxPoint last = Screen(press.x + 42, press.y - 62);
    ASSERT_TRUE(RunSteps(
        {
            DoubleClickPause(),
            MoveStep(seen, pressOnScreen),
            {[] { (void)wxUIActionSimulator().MouseDown(); }, &PointerHeld},
            MoveStep(seen, Screen(press.x + 2, press.y + 2)),
            MoveTo(Screen(press.x, bottom + 14), &DragRuns),
            PacedMoveTo(Screen(press.x + 2, bottom + 16)),
            PacedMoveTo(Screen(press.x + 40, press.y)),
            PacedMoveTo(Screen(press.x + 42, press.y + 1)),
            MoveTo(Screen(press.x + 40, press.y - 60),
                   [this, at = Screen(press.x + 40, press.y - 60)] { return AskedAt(at); }),
            MoveTo(last, [this, last] { return AskedAt(last); }),
            {[] { (void)wxUIActionSimulator().MouseUp(); }},
        },
        [&] { return pane->source.drags == 1; }))
        << "the drag's steps were not all taken";

    EXPECT_TRUE(pane->source.dragged);
    ASSERT_EQ(pane->target.drops.size(), 1u);
    EXPECT_EQ(pane->target.drops[0].count, 1);
    EXPECT_EQ(pane->target.drops[0].mode, 9);
    EXPECT_EQ(pane->target.drops[0].source, &pane->source);
    EXPECT_EQ(pane->target.drops[0].point, QPoint(press.x + 42, press.y - 62));
    // Asked only once the pointer had been seen outside the start rectangle.
    ASSERT_FALSE(pane->target.askedAt.empty());
    for (const QPoint& asked : pane->target.askedAt)
        EXPECT_FALSE(pane->source.startRect.Contains(pane->ClientToScreen(asked)))
            << asked.x << ", " << asked.y;
}

TEST_F(XDragAndDropGuiTest, ReleaseInsideTheStartRectangleIsAClick)
{
    ASSERT_TRUE(Shown());
    const wxPoint pressOnScreen = Screen(50, 50);
    pane->source.startRect = QRect(pressOnScreen.x - 4, pressOnScreen.y - 4, pressOnScreen.x + 4,
                                   pressOnScreen.y + 4);
    EventWitness seen;
    ASSERT_TRUE(RunSteps(
        {
            DoubleClickPause(),
            MoveStep(seen, pressOnScreen),
            {[] { (void)wxUIActionSimulator().MouseDown(); }, &PointerHeld},
            MoveStep(seen, Screen(53, 52)),
            {[] { (void)wxUIActionSimulator().MouseUp(); }},
        },
        [&] { return pane->source.drags == 1; }))
        << "the click's steps were not all taken";
    EXPECT_FALSE(pane->source.dragged);
    EXPECT_TRUE(pane->target.drops.empty());
}

TEST_F(XDragAndDropGuiTest, TextDraggedInAnotherFormatIsRefused)
{
    ASSERT_TRUE(Shown());
    // Text from a window of its own, as another program would offer it.
    auto* other = new wxFrame(nullptr, wxID_ANY, "Other", wxPoint(320, 0), wxSize(150, 150));
    auto* panel = new wxPanel(other);
    other->Show();
    bool started = false;
    wxDragResult result = wxDragError;
    panel->Bind(wxEVT_MOTION,
                [&](wxMouseEvent& event)
                {
                    if (started || !event.LeftIsDown())
                        return;
                    started = true;
                    wxTextDataObject text("MS-Run 1");
                    wxDropSource source(text, panel);
                    result = source.DoDragDrop(wxDrag_AllowMove);
                });
    ASSERT_TRUE(RunLoopUntil([&] { return panel->IsShownOnScreen(); }));
    const wxPoint start = panel->ClientToScreen(wxPoint(40, 40));
    EventWitness seen;
    ASSERT_TRUE(RunSteps(
        {
            DoubleClickPause(),
            MoveStep(seen, start),
            DownStep(seen),
            MoveTo(start + wxPoint(10, 10), [&started] { return started; }),
            PacedMoveTo(start + wxPoint(20, 20)),
            PacedMoveTo(Screen(200, 60)),
            PacedMoveTo(Screen(202, 62)),
            PacedMoveTo(Screen(204, 64)),
            {[] { (void)wxUIActionSimulator().MouseUp(); }},
        },
        [&] { return result != wxDragError; }))
        << "the drag's steps were not all taken";
    other->Destroy();
    EXPECT_TRUE(started);
    // Nothing took it: no target answered copy or move (GTK calls a refused drop cancelled).
    EXPECT_TRUE(result == wxDragNone || result == wxDragCancel) << int(result);
    EXPECT_TRUE(pane->target.askedAt.empty());
    EXPECT_TRUE(pane->target.drops.empty());
}
} // namespace
