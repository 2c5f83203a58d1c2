#include "display/ScrollImageRangeControlContainer.h"

#include "command/CommandContext.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "display/ViewFullImageRangeControl.h"
#include "display/MoveGelParam.h"
#include "msrun/Gel.h"
#include "view/NMouseEvent.h"

#include "GelPaneWorld.h"
#include "PaneMouseScript.h"
#include "PaneWorld.h"
#include "TempFolder.h"
#include "UiFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// The scroll bars and the corner square of an MS-Run cell over real panes: the bar follows the
// pane's zoom and offset, a release zooms the pane and its followers as one "Zoom Image", the
// corner fits, and bars of no length, images without pixels and tracks without width change
// nothing they cannot.
namespace
{
constexpr int kWidth = 64;
constexpr int kHeight = 48;

class RecordingCmd : public NCmd
{
public:
    explicit RecordingCmd(int number)
        : NCmd(NStr("Recording"), 16, CommandContext::kAlways, 15, number, -1, true),
          m_number(number)
    {
        NCommandManager::Instance().AddCommand(this);
    }
    ~RecordingCmd() override { NCommandManager::Instance().RemoveCommand(this); }
    int GetId() const override { return m_number; }
    bool Execute(CommandContext&) override { return false; }

private:
    int m_number;
};

/// A cell-sized view the controls sit on: no root pane, so screen points are its own.
class CellView : public NView
{
public:
    explicit CellView(const QPoint& size) : NView(nullptr, size) {}
};

int Undos(GelPane& pane)
{
    return pane.GetUndoList().GetUndoStack().GetCount();
}

/// Three panes of one run, each in a clip of its own: a has the bars, b shares its stack, c is
/// elsewhere in the sheet.
class ScrollImageRangeControlTest : public ::testing::Test
{
protected:
    ScrollImageRangeControlTest()
    {
        WriteIms(m_folder / "run.ims", kWidth, kHeight);
        m_gel = OpenRun(m_folder / "run.ims");
        SetContrast(*m_gel, 0, 6000, 1.0f, 0);
        a = ShowPane(*m_gel, m_clipA, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        b = ShowPane(*m_gel, m_clipB, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        c = ShowPane(*m_gel, m_clipC, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        m_host.sheetPanes = {a.get(), b.get(), c.get()};
        m_host.stackPanes = {a.get(), b.get()};
        m_host.state.sheet = FakeSheet();
        m_host.state.kind = 3;
    }

    static NMouseEvent Press(const QPoint& at, int keys = 0)
    {
        return NMouseEvent(at, keys, nullptr, NMouseEvent::kLeft, false);
    }

    ProgramPalettes m_palettes;
    IdlePump m_pump;
    TempFolder m_folder;
    Ptr<Gel> m_gel;
    ClipView m_clipA{QPoint(kWidth, kHeight)};
    ClipView m_clipB{QPoint(kWidth, kHeight)};
    ClipView m_clipC{QPoint(kWidth, kHeight)};
    TestSheetHost m_host;
    FakeTimeline m_timeline;
    ScriptedInput m_input{m_timeline};
    FixedDoubleClick m_doubleClick;
    RecordingCmd m_zoom{ScrollImageRangeControlContainer::kZoomImageCommand};
    RecordingCmd m_fit{ViewFullImageRangeControl::kFitInScreenCommand};
    CellView m_cell{QPoint(kWidth, 7)};
    CellView m_side{QPoint(7, kHeight)};
    std::unique_ptr<GelPane> a;
    std::unique_ptr<GelPane> b;
    std::unique_ptr<GelPane> c;
};
} // namespace

TEST_F(ScrollImageRangeControlTest, BarsShowTheVisibleFractionOfTheImage)
{
    struct Case
    {
        ZoomScale zoom;
        QPoint offset;
        double hs, he, vs, ve;
    };
    const Case cases[] = {
        {{1.0f, 1.0f}, {0, 0}, 0.0, 1.0, 0.0, 1.0},
        // Twice as large, scrolled by half a view: a quarter to three quarters across.
        {{2.0f, 2.0f}, {-32, -24}, 0.25, 0.75, 0.25, 0.75},
        {{4.0f, 1.0f}, {-64, 0}, 0.25, 0.5, 0.0, 1.0},
    };
    ScrollImageRangeControlContainer horizontal(m_cell, a.get(), true);
    ScrollImageRangeControlContainer vertical(m_side, a.get(), false);
    for (const Case& k : cases)
    {
        a->SetZoomAndOffset(k.zoom, k.offset);
        horizontal.UpdateFromPane();
        vertical.UpdateFromPane();
        double s = 0.0;
        double e = 0.0;
        horizontal.GetControl().GetRange(s, e);
        EXPECT_NEAR(s, k.hs, 1e-9);
        EXPECT_NEAR(e, k.he, 1e-9);
        vertical.GetControl().GetRange(s, e);
        EXPECT_NEAR(s, k.vs, 1e-9);
        EXPECT_NEAR(e, k.ve, 1e-9);
    }
}

TEST_F(ScrollImageRangeControlTest, ReleaseZoomsThePaneAndItsFollowersAsOneZoomImage)
{
    struct Case
    {
        const char* name;
        int keys;
        bool movesB;
        bool movesC;
    };
    const Case cases[] = {
        {"plain: the stack follows", 0, true, false},
        {"Shift: the whole sheet", NMouseEvent::kShift, true, true},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        for (GelPane* pane : {a.get(), b.get(), c.get()})
            pane->SetZoomAndOffset(ZoomScale{2.0f, 1.0f}, QPoint(0, 0));
        ScrollImageRangeControlContainer bar(m_cell, a.get(), true);
        bar.UpdateFromPane(); // 0 .. 0.5: pixels 0 .. 31.5 of the 64-pixel track
        const int undosA = Undos(*a);
        const int undosB = Undos(*b);
        const int undosC = Undos(*c);
        // Moved by 16 pixels: the bar shows a quarter to three quarters of the image.
        m_input.keys = k.keys;
        m_input.Drag(QPoint(10, 3), {QPoint(18, 3), QPoint(26, 3)});
        // The pane follows only on release.
        EXPECT_TRUE(bar.GetControl().OnMouseDown(Press(QPoint(10, 3), k.keys)));
        m_input.keys = 0;
        EXPECT_FLOAT_EQ(a->GetPaneZoom().x, 2.0f);
        EXPECT_FLOAT_EQ(a->GetPaneZoom().y, 1.0f);
        const double start = 16.0 / 63.0;
        EXPECT_EQ(a->GetOffset().x, int(-(start * 2.0 * kWidth)));
        EXPECT_EQ(a->GetOffset().y, 0);
        EXPECT_EQ(Undos(*a), undosA + 1);
        EXPECT_EQ(Undos(*b), undosB + (k.movesB ? 1 : 0));
        EXPECT_EQ(Undos(*c), undosC + (k.movesC ? 1 : 0));
        // Recorded under "Zoom Image" with the view's centre and the new zoom.
        QPoint image;
        QPoint screen;
        ASSERT_EQ(m_zoom.GetRecordedParameters().GetCount(), 3);
        MoveGelParam::GetValues(*m_zoom.GetRecordedParameters()[0], image, screen);
        EXPECT_EQ(screen, QPoint(32, 24));
        EXPECT_EQ(image, QPoint(int(std::floor((32 - a->GetOffset().x) / 2.0)), 24));
        EXPECT_FLOAT_EQ(m_zoom.GetRecordedParameters()[1]->GetFloat(), 2.0f);
        EXPECT_FLOAT_EQ(m_zoom.GetRecordedParameters()[2]->GetFloat(), 1.0f);
        // The followers come to a's view after its next frame.
        m_pump.Pump();
        m_pump.WaitForWorker({a.get(), b.get(), c.get()});
        m_pump.Pump();
        if (k.movesB)
        {
            EXPECT_FLOAT_EQ(b->GetPaneZoom().x, 2.0f);
        }
        // Undo puts a back.
        a->GetUndoList().UndoRedoBatch(true, -1);
        EXPECT_EQ(a->GetOffset(), QPoint(0, 0));
    }
}

TEST_F(ScrollImageRangeControlTest, ADoubleClickOnTheTrackShowsTheWholeWidth)
{
    a->SetZoomAndOffset(ZoomScale{4.0f, 2.0f}, QPoint(-100, -20));
    ScrollImageRangeControlContainer bar(m_cell, a.get(), true);
    bar.UpdateFromPane();
    m_doubleClick.answer = true;
    EXPECT_TRUE(bar.GetControl().OnMouseDown(Press(QPoint(40, 3))));
    m_doubleClick.answer = false;
    EXPECT_FLOAT_EQ(a->GetPaneZoom().x, 1.0f);
    EXPECT_EQ(a->GetOffset().x, 0);
    // The other axis keeps its zoom and position.
    EXPECT_FLOAT_EQ(a->GetPaneZoom().y, 2.0f);
    EXPECT_EQ(a->GetOffset().y, -20);
}

TEST_F(ScrollImageRangeControlTest, BarsWithoutLengthImageOrTrackChangeNothingTheyCannot)
{
    // A symmetric drag back onto the centre leaves a bar of no length: the pane shows one
    // image pixel across the view, not an infinite zoom.
    {
        ScrollImageRangeControlContainer bar(m_cell, a.get(), true);
        a->SetZoomAndOffset(ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        bar.UpdateFromPane();
        (void)bar.GetControl().SetRange(0.25, 0.75);
        const double centre = (bar.GetControl().GetStart() + bar.GetControl().GetEnd()) / 2.0;
        const int press = int(bar.GetControl().GetStart()) + 1;
        m_input.Drag(QPoint(press, 3), {QPoint(int(centre), 3), QPoint(int(centre), 3)});
        EXPECT_TRUE(bar.GetControl().OnMouseDown(Press(QPoint(press, 3))));
        const float zoom = a->GetPaneZoom().x;
        EXPECT_TRUE(std::isfinite(zoom));
        EXPECT_LE(zoom, float(kWidth) + 0.001f);
        EXPECT_GT(zoom, 1.0f);
    }
    // A track without width: the bar keeps finite ends and a release keeps a finite zoom.
    {
        CellView empty(QPoint(0, 7));
        ScrollImageRangeControlContainer bar(empty, a.get(), true);
        a->SetZoomAndOffset(ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        bar.UpdateFromPane();
        bar.GetControl().SetSize(QPoint(0, 7));
        bar.GetControl().SetSize(QPoint(30, 7));
        EXPECT_TRUE(std::isfinite(bar.GetControl().GetStart()));
        EXPECT_TRUE(std::isfinite(bar.GetControl().GetEnd()));
        bar.OnRangeChanged(RangeControlListener::kCommitted, 0);
        EXPECT_TRUE(std::isfinite(a->GetPaneZoom().x));
        EXPECT_GT(a->GetPaneZoom().x, 0.0f);
    }
    // Without a pane (no image to measure) the bar is left alone and a release records nothing.
    {
        ScrollImageRangeControlContainer bar(m_cell, nullptr, true);
        (void)bar.GetControl().SetRange(0.25, 0.5);
        bar.UpdateFromPane();
        EXPECT_DOUBLE_EQ(bar.GetControl().GetStart(), 0.25 * 63.0);
        const int undos = Undos(*a);
        bar.OnRangeChanged(RangeControlListener::kCommitted, 0);
        EXPECT_EQ(Undos(*a), undos);
    }
}

TEST_F(ScrollImageRangeControlTest, TheCornerFitsThePaneAndItsFollowers)
{
    struct Case
    {
        const char* name;
        bool doubleClick;
        int keys;
        bool movesB;
        bool movesC;
    };
    const Case cases[] = {
        {"single press: the stack", false, 0, true, false},
        {"double click: every other pane of the sheet", true, 0, true, true},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        for (GelPane* pane : {a.get(), b.get(), c.get()})
            pane->SetZoomAndOffset(ZoomScale{4.0f, 4.0f}, QPoint(-40, -30));
        ViewFullImageRangeControl corner(&m_cell, a.get(), QPoint(0, 0), QPoint(7, 7));
        const int undosA = Undos(*a);
        const int undosB = Undos(*b);
        const int undosC = Undos(*c);
        m_doubleClick.answer = k.doubleClick;
        EXPECT_TRUE(corner.OnMouseDown(Press(QPoint(3, 3), k.keys)));
        m_doubleClick.answer = false;
        EXPECT_FLOAT_EQ(a->GetPaneZoom().x, 1.0f);
        EXPECT_FLOAT_EQ(a->GetPaneZoom().y, 1.0f);
        EXPECT_EQ(a->GetOffset(), QPoint(0, 0));
        EXPECT_EQ(Undos(*a), undosA + 1);
        EXPECT_EQ(Undos(*b), undosB + (k.movesB ? 1 : 0));
        EXPECT_EQ(Undos(*c), undosC + (k.movesC ? 1 : 0));
    }
}
