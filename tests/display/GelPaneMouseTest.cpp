/*
 * Drives GelPane's mouse handling from a script and checks what each press, wheel turn or move
 * leaves behind. The fixture writes a small run to a temporary folder, opens it and shows it in
 * three panes. A test then queues pointer steps in the scripted input, sends one mouse event to a
 * pane and reads back offsets, zooms, undo counts, status texts and the parameters recorded by two
 * registered commands. The script has to be queued before the press, because OnMouseDown plays the
 * whole drag before it returns. The measure reference, the pointer pane and the profile pane are
 * static in GelPane, and the colour table is global too, so tests that touch them put them back or
 * check that they are cleared.
 */
#include "display/GelPane.h"

#include "command/CommandContext.h"
#include "command/CommandHost.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/CursorInformation.h"
#include "display/DeltaMouseTask.h"
#include "display/MoveGelParam.h"
#include "display/PaneStatusHost.h"
#include "display/ScrollingMouseTask.h"
#include "display/SelectionBox.h"
#include "msrun/Gel.h"
#include "msrun/MSAxis.h"
#include "msrun/MSImageAxes.h"
#include "native/XOffscreenRender.h"
#include "native/XPixelBuffer.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QMouseCapture.h"
#include "view/NGridCell.h"
#include "view/NGridPane.h"
#include "view/DisplayPalettes.h"
#include "view/GlobalColorTable.h"
#include "view/NMouseEvent.h"
#include "view/QInputDevice.h"

#include "GelPaneWorld.h"
#include "PaneMouseScript.h"
#include "LinearWarp.h"
#include "MessageRecorder.h"
#include "PaneWorld.h"
#include "TempFolder.h"
#include "UiFakes.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The MS-Run pane's presses driven by a scripted pointer, keyboard and clock: the dispatch by
// mouse mode, scroll drags with their followers, zooms by click, zone and wheel, measures, and
// the recorded "Move Image" and "Zoom Image" runs.
namespace
{
// The run's image and the fixture's clips share this size, so at zoom 1 with offset (0, 0) the
// image fills a clip exactly and a view point equals its image pixel. Many expected numbers below
// rely on that.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

/// A scriptable command of the command table that the mouse records under.
class RecordingCmd : public NCmd
{
public:
    // The command enters the manager's table here and leaves it in the destructor, so the table
    // holds its address just as long as the fixture member lives.
    explicit RecordingCmd(int number)
        : NCmd(NStr("Recording"), 16, CommandContext::kAlways, 15, number, -1, true),
          m_number(number)
    {
        NCommandManager::Instance().AddCommand(this);
    }
    ~RecordingCmd() override { NCommandManager::Instance().RemoveCommand(this); }
    int GetId() const override { return m_number; }
    // The tests never replay a command through the table; they read the parameters that the mouse
    // code recorded on it, so there is nothing to execute.
    bool Execute(CommandContext&) override { return false; }

private:
    int m_number;
};


/// Three panes of one run, each in a clip of its own: a is pressed, b shares its stack, c is
/// elsewhere in the sheet.
class GelPaneMouseTest : public ::testing::Test
{
protected:
    // The order matters: the run file must exist before it is opened, and the panes must exist
    // before their addresses go into the host's lists. The sheet list decides who follows a drag
    // with Shift or Ctrl, the stack list who follows a plain one.
    GelPaneMouseTest()
    {
        WriteIms(m_folder / "run.ims", kWidth, kHeight);
        m_gel = OpenRun(m_folder / "run.ims");
        SetContrast(*m_gel, 0, 6000, 1.0f, 0);
        a = ShowPane(*m_gel, m_clipA, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        b = ShowPane(*m_gel, m_clipB, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        c = ShowPane(*m_gel, m_clipC, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        // These are plain pointers; the panes stay owned by the fixture's unique_ptr members.
        m_host.sheetPanes = {a.get(), b.get(), c.get()};
        m_host.stackPanes = {a.get(), b.get()};
        m_host.state.sheet = FakeSheet();
        m_host.state.kind = 3;
        m_host.stackTitle = "Group";
        // The reference point is static, so a measure made by an earlier test would otherwise be
        // the start of the first Shift or Ctrl measure here. The destructor resets it as well, for
        // tests outside this fixture.
        GelPane::SetMeasureReference(kUnsetPoint);
    }
    ~GelPaneMouseTest() override { GelPane::SetMeasureReference(kUnsetPoint); }

    // Builds just the event that starts a press. The moves and the release come from m_input, so a
    // test whose press is held down has to script them separately, with the same keys.
    static NMouseEvent Press(GelPane& pane, const QPoint& at, int button, int keys = 0)
    {
        return NMouseEvent(at, keys, &pane, button, false);
    }

    /// The recorded move: image point and screen point.
    static void RecordedMove(const NCmd& command, QPoint& image, QPoint& screen)
    {
        // A failed ASSERT leaves this helper but not the calling test, which then goes on with its
        // points as it passed them in. The macro is also why the results come back through
        // references: it needs a function returning void.
        ASSERT_GE(command.GetRecordedParameters().GetCount(), 1);
        MoveGelParam::GetValues(*command.GetRecordedParameters()[0], image, screen);
    }

    // Members are destroyed in reverse order, so the panes at the end go first, while their clips,
    // the run and the pump still exist. The timeline stands before the input because the input is
    // built on it.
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
    StatusLog m_status;
    RecordingCmd m_move{GelPane::kMoveImageCommand};
    RecordingCmd m_zoom{GelPane::kZoomImageCommand};
    std::unique_ptr<GelPane> a;
    std::unique_ptr<GelPane> b;
    std::unique_ptr<GelPane> c;
};
} // namespace

// Each row sends the same scripted drag with another mode and button. The middle button scrolls in
// each mode listed with it, while modes 4 and 5 refuse the left press, so OnMouseDown returns
// false and the view stays put.
TEST_F(GelPaneMouseTest, APressGoesToTheHandlerOfTheMouseModeOrToNone)
{
    struct Case
    {
        const char* name;
        int mode;
        int button;
        bool handled;
        QPoint offset; // a's offset after a drag from (20, 20) to (30, 25); unset: not checked
        float zoom;
    };
    // A scroll moves the offset by release minus press: (30, 25) - (20, 20) = (10, 5). The step at
    // (25, 22) adds nothing of its own. The right click in Zoom halves the zoom from 1 to 0.5 and
    // leaves its offset unchecked.
    const Case cases[] = {
        {"middle button in Move", 0, NMouseEvent::kMiddle, true, {10, 5}, 1.0f},
        {"middle button in Zoom", 1, NMouseEvent::kMiddle, true, {10, 5}, 1.0f},
        {"middle button in Selection", 3, NMouseEvent::kMiddle, true, {10, 5}, 1.0f},
        {"middle button in Measure", 7, NMouseEvent::kMiddle, true, {10, 5}, 1.0f},
        {"middle button in Landmark", 8, NMouseEvent::kMiddle, true, {10, 5}, 1.0f},
        {"middle button adding isotopes", 16, NMouseEvent::kMiddle, true, {10, 5}, 1.0f},
        {"middle button removing isotopes", 17, NMouseEvent::kMiddle, true, {10, 5}, 1.0f},
        {"left drag in Move", 0, NMouseEvent::kLeft, true, {10, 5}, 1.0f},
        {"right button in Move", 0, NMouseEvent::kRight, true, {0, 0}, 1.0f},
        {"Landmark without a manager", 8, NMouseEvent::kLeft, true, {0, 0}, 1.0f},
        {"mode 4", 4, NMouseEvent::kLeft, false, {0, 0}, 1.0f},
        {"mode 5", 5, NMouseEvent::kLeft, false, {0, 0}, 1.0f},
        {"Region", 2, NMouseEvent::kLeft, true, {0, 0}, 1.0f},
        {"adding isotopes on no peak", 16, NMouseEvent::kLeft, true, {0, 0}, 1.0f},
        {"removing isotopes on no peak", 17, NMouseEvent::kLeft, true, {0, 0}, 1.0f},
        {"right click in Zoom", 1, NMouseEvent::kRight, true, kUnsetPoint, 0.5f},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        // The row before may have scrolled or zoomed the pane, and the expected offsets count from
        // (0, 0) at zoom 1.
        a->SetZoomAndOffset(ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        // The named local lasts to the end of the iteration; an unnamed temporary would be
        // destroyed before the press is sent.
        const MouseMode mode(k.mode);
        // A refused press has no reason to play its script, so steps left over from one row must
        // not lead the next row's drag.
        m_input.steps.clear();
        m_input.Drag(QPoint(20, 20), {QPoint(25, 22), QPoint(30, 25)});
        EXPECT_EQ(a->OnMouseDown(Press(*a, QPoint(20, 20), k.button)), k.handled);
        if (k.offset != kUnsetPoint)
        {
            EXPECT_EQ(a->GetOffset(), k.offset);
        }
        EXPECT_EQ(a->GetPaneZoom().x, k.zoom);
    }
}

// One drag with two moves has to shift the pressed pane and its followers alike, add a single undo
// record and leave parameters from which the same view can be rebuilt. The keys decide the
// followers: the stack without any, the whole sheet with Shift or Ctrl.
TEST_F(GelPaneMouseTest, AScrollDragMovesTheFollowersAndRecordsTheMove)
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
        {"Ctrl: the whole sheet", NMouseEvent::kControl, true, true},
    };
    const MouseMode mode(0);
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        for (GelPane* pane : {a.get(), b.get(), c.get()})
            pane->SetZoomAndOffset(ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        // Counted anew for each row, since the rows before have already left their own records on
        // the same list.
        const int undos = a->GetUndoList().GetUndoStack().GetCount();
        // The keys go both into the scripted keyboard and into the press event, so code that asks
        // either of them during the drag gets the same answer.
        m_input.keys = k.keys;
        m_input.Drag(QPoint(16, 14), {QPoint(12, 10), QPoint(6, 4)});
        EXPECT_TRUE(a->OnMouseDown(Press(*a, QPoint(16, 14), NMouseEvent::kLeft, k.keys)));
        // Release minus press: (6, 4) - (16, 14) = (-10, -10).
        EXPECT_EQ(a->GetOffset(), QPoint(-10, -10));
        EXPECT_EQ(b->GetOffset(), k.movesB ? QPoint(-10, -10) : QPoint(0, 0));
        EXPECT_EQ(c->GetOffset(), k.movesC ? QPoint(-10, -10) : QPoint(0, 0));
        EXPECT_EQ(a->GetUndoList().GetUndoStack().GetCount(), undos + 1);
        QPoint image;
        QPoint screen;
        RecordedMove(m_move, image, screen);
        // The image point the drag brought under the press point, so that a replay moves.
        EXPECT_EQ(image, QPoint(26, 24));
        EXPECT_EQ(screen, QPoint(16, 14));
        // Placed as "Move Image" places it, the recorded point gives the dragged view back.
        a->SetZoomAndOffset(ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        // From offset (0, 0), putting image pixel (26, 24) at screen point (16, 14) needs 16 - 26
        // = -10 and 14 - 24 = -10, the dragged offset again.
        a->ShowImagePointAt(image, screen, a->GetPaneZoom());
        EXPECT_EQ(a->GetOffset(), QPoint(-10, -10));
    }
    m_input.keys = 0;
}

// The press is still handled, so it returns true, but the only scripted step lies on the press
// point. A record for it would give the user an undo step that changes nothing.
TEST_F(GelPaneMouseTest, AScrollPressThatNeverMovedKeepsNoUndoRecord)
{
    const MouseMode mode(0);
    const int undos = a->GetUndoList().GetUndoStack().GetCount();
    m_input.Drag(QPoint(16, 14), {QPoint(16, 14)});
    EXPECT_TRUE(a->OnMouseDown(Press(*a, QPoint(16, 14), NMouseEvent::kLeft)));
    EXPECT_EQ(a->GetUndoList().GetUndoStack().GetCount(), undos);
    EXPECT_EQ(a->GetOffset(), QPoint(0, 0));
}

// The drag goes out to (30, 30) and returns, so the total shift is zero although the panes moved
// in between. The pane's origin is mapped into its clip for the follower b as well, so a shift
// left over in either of them shows up as a point other than (0, 0).
TEST_F(GelPaneMouseTest, ADragBackToThePressPointLeavesThePanesWhereTheyStarted)
{
    const MouseMode mode(0);
    m_input.Drag(QPoint(16, 14), {QPoint(30, 30), QPoint(16, 14)});
    EXPECT_TRUE(a->OnMouseDown(Press(*a, QPoint(16, 14), NMouseEvent::kLeft)));
    EXPECT_EQ(a->MapPointTo(QPoint(0, 0), &m_clipA), QPoint(0, 0));
    EXPECT_EQ(b->MapPointTo(QPoint(0, 0), &m_clipB), QPoint(0, 0));
    EXPECT_EQ(a->GetOffset(), QPoint(0, 0));
}

// A double click in Move reaches the whole sheet without any key: c follows although it is not in
// a's stack. The other panes keep their own zoom and are only shifted, while the clicked pane
// stays where it is.
TEST_F(GelPaneMouseTest, ADoubleClickInMoveBringsEveryOtherPaneToTheClickedPoint)
{
    const MouseMode mode(0);
    b->SetZoomAndOffset(ZoomScale{2.0f, 2.0f}, QPoint(-30, -20));
    // Both panes start with the clicked pixel elsewhere. Its centre is at x = -30 + 40.5 * 2 = 51
    // in b and at x = -20 + 40.5 = 20.5 in c, against 40.5 in a.
    c->SetZoomAndOffset(ZoomScale{1.0f, 1.0f}, QPoint(-20, 0));
    m_doubleClick.answer = true;
    EXPECT_TRUE(a->OnMouseDown(Press(*a, QPoint(40, 30), NMouseEvent::kLeft)));
    m_doubleClick.answer = false;
    for (GelPane* pane : {b.get(), c.get()})
    {
        // The clicked image pixel lies under the click in the other panes too.
        const ZoomScale zoom = pane->GetPaneZoom();
        // The half added is the pixel's centre. In b at zoom 2 the centre lies at offset + 81, so
        // the offset has to be near -40.5. Offsets are whole numbers, hence the tolerance of one
        // pixel.
        EXPECT_NEAR(pane->GetOffset().x + 40.5f * zoom.x, 40.5f, 1.0f);
        EXPECT_NEAR(pane->GetOffset().y + 30.5f * zoom.y, 30.5f, 1.0f);
    }
    EXPECT_EQ(a->GetOffset(), QPoint(0, 0));
}

TEST_F(GelPaneMouseTest, TheWheelZoomsAboutThePointerAndRecordsTheZoom)
{
    struct Case
    {
        const char* name;
        float zoom;
        int notches;
        float after;
    };
    const Case cases[] = {
        {"away from the user", 1.0f, 1, 2.0f},
        {"toward the user", 1.0f, -1, 0.5f},
        {"not below 4 pixels", 0.1f, -1, 0.1f},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        a->SetZoomAndOffset(ZoomScale{k.zoom, k.zoom}, QPoint(0, 0));
        // At zoom 0.1 the image covers 6.4 x 4.8 pixels, rounded up to 7 x 5 here, and the pointer
        // is put at (3, 2) so that it still lies on the image.
        a->SetSize(k.zoom < 1.0f ? QPoint(7, 5) : QPoint(kWidth, kHeight));
        const QPoint at(k.zoom < 1.0f ? QPoint(3, 2) : QPoint(21, 13));
        // Taken before the wheel event, because afterwards the same view point may map to another
        // pixel.
        const QPoint image = a->ViewToModelPoint(at);
        EXPECT_TRUE(a->OnMouseWheel(NMouseEvent::Wheel(at, 0, a.get(), k.notches)));
        // Exact comparison of floats works here: 1 doubled or halved is represented exactly, and
        // the refused zoom must stay the very same 0.1f.
        EXPECT_EQ(a->GetPaneZoom().x, k.after);
        EXPECT_EQ(a->GetPaneZoom().y, k.after);
        ASSERT_EQ(m_zoom.GetRecordedParameters().GetCount(), 3);
        QPoint recordedImage;
        QPoint screen;
        MoveGelParam::GetValues(*m_zoom.GetRecordedParameters()[0], recordedImage, screen);
        EXPECT_EQ(recordedImage, image);
        EXPECT_EQ(screen, at);
        // A zoom that is refused at the limit is recorded too, with the unchanged value: the last
        // row expects 0.1, not the 0.5 left by the row before.
        EXPECT_EQ(m_zoom.GetRecordedParameters()[1]->GetFloat(), k.after);
        if (k.after != k.zoom)
        {
            // The image pixel stays under the pointer.
            EXPECT_NEAR(a->GetOffset().x + (image.x + 0.5f) * k.after, at.x + 0.5f, 1.0f);
            EXPECT_NEAR(a->GetOffset().y + (image.y + 0.5f) * k.after, at.y + 0.5f, 1.0f);
        }
    }
}

// A zone counts the pixels at both ends, so (10, 10) to (14, 14) is 5 x 5 and (10, 10) to (15, 11)
// is 6 x 2. Six pixels on one side are enough to zoom onto the zone; below that on both sides the
// press counts as a click and doubles the zoom.
TEST_F(GelPaneMouseTest, AZoneOfSixPixelsZoomsOntoItAndASmallerOneZoomsByTwo)
{
    struct Case
    {
        const char* name;
        QPoint release;
        float zoomX;
    };
    // The axes are zoomed independently. The zone of 2 x 6 pixels gives 64 / 2 = 32 in x, although
    // its height alone would allow just 48 / 6 = 8.
    const Case cases[] = {
        {"a click", {10, 10}, 2.0f},
        {"5 x 5 pixels", {14, 14}, 2.0f},
        {"6 pixels wide", {15, 11}, float(kWidth) / 6.0f},
        {"6 pixels high", {11, 15}, float(kWidth) / 2.0f},
    };
    const MouseMode mode(1);
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        a->SetZoomAndOffset(ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
        m_input.Drag(QPoint(10, 10), {k.release});
        EXPECT_TRUE(a->OnMouseDown(Press(*a, QPoint(10, 10), NMouseEvent::kLeft)));
        EXPECT_NEAR(a->GetPaneZoom().x, k.zoomX, 0.01f);
        ASSERT_EQ(m_zoom.GetRecordedParameters().GetCount(), 3);
        // The recorded zoom is compared with the pane's own value, without tolerance, so a replay
        // uses the same float that the drag produced.
        EXPECT_EQ(m_zoom.GetRecordedParameters()[1]->GetFloat(), a->GetPaneZoom().x);
        // A plain click may show no delta text at all, so an empty list passes too. Otherwise the
        // last text sent has to be the empty one.
        EXPECT_TRUE(m_status.texts.empty() || m_status.texts.back().second.empty())
            << "the zone's delta text is cleared at the release";
    }
}

// The steps build on one another through the static reference point and cannot be reordered. A
// plain measure starts at its press and leaves that start as the reference. Shift starts at the
// reference and moves it to its own end, while Ctrl starts there and leaves it alone, so several
// Ctrl measures fan out from one point.
TEST_F(GelPaneMouseTest, ShiftMeasuresChainAndCtrlMeasuresShareTheirStart)
{
    struct Step
    {
        const char* name;
        int keys;
        QPoint press;
        QPoint release;
        QPoint start;     // of the measure, in image pixels
        QPoint reference; // afterwards
    };
    // With Shift or Ctrl the press point is ignored as a start. The second step presses at (40,
    // 40) but measures from (5, 5) to (25, 30), shown as 20 and 25 pixels; the third then runs
    // from (25, 30) to (30, 10).
    const Step steps[] = {
        {"plain", 0, {5, 5}, {20, 8}, {5, 5}, {5, 5}},
        {"Shift continues from the reference", NMouseEvent::kShift, {40, 40}, {25, 30}, {5, 5},
         {25, 30}},
        {"Shift chains on", NMouseEvent::kShift, {1, 1}, {30, 10}, {25, 30}, {30, 10}},
        {"Ctrl starts at the reference", NMouseEvent::kControl, {2, 2}, {10, 40}, {30, 10},
         {30, 10}},
        {"Ctrl again, same start", NMouseEvent::kControl, {3, 3}, {50, 20}, {30, 10}, {30, 10}},
        {"plain starts anew", 0, {7, 9}, {8, 9}, {7, 9}, {7, 9}},
    };
    const MouseMode mode(7);
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.name);
        m_input.keys = s.keys;
        m_status.texts.clear();
        m_input.Drag(s.press, {s.release});
        EXPECT_TRUE(a->OnMouseDown(Press(*a, s.press, NMouseEvent::kLeft, s.keys)));
        EXPECT_EQ(GelPane::GetMeasureReference(), s.reference);
        // The texts shown during the drag name the measure's extent; the release clears them.
        ASSERT_GE(m_status.texts.size(), 2u);
        // The extent has no sign: from (25, 30) to (30, 10) it is 5 and 20, not 5 and -20. Screen
        // and image points agree here because a stays at zoom 1 and offset (0, 0).
        const QPoint d(std::abs(s.release.x - s.start.x), std::abs(s.release.y - s.start.y));
        EXPECT_EQ(m_status.texts[m_status.texts.size() - 2].second,
                  "Delta " + std::to_string(d.x) + "[pix] " + std::to_string(d.y) + "[pix]");
        EXPECT_EQ(m_status.texts.back(), std::make_pair(5, std::string()));
    }
    m_input.keys = 0;
}

// The rectangle from (10, 10) to (30, 20) is 20 wide and 10 high, two different numbers, so that
// exchanging the axes shows in the text. An unknown unit gives a dash for each axis, not an error.
TEST_F(GelPaneMouseTest, TheDeltaTextsFollowTheUnitAndTheAxisOrder)
{
    struct Case
    {
        const char* name;
        int unit;
        bool swap;
        const char* text;
    };
    const Case cases[] = {
        {"pixels", 1, false, "Delta 20[pix] 10[pix]"},
        {"pixels, axes exchanged", 1, true, "Delta 10[pix] 20[pix]"},
        {"an unknown unit", 5, false, "Delta - -"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        m_status.unit = k.unit;
        NString x;
        NString y;
        NString text;
        a->FormatDelta(QRect(10, 10, 30, 20), k.swap, x, y, text);
        EXPECT_STREQ(text.GetText(), k.text);
    }
    // In unit 2 the y part still names its unit but has a dash for the number.
    m_status.unit = 2;
    NString x;
    NString y;
    NString text;
    a->FormatDelta(QRect(10, 10, 30, 20), false, x, y, text);
    EXPECT_STREQ(y.GetText(), "-[SpectrumID]");
    m_status.unit = 1;
}

namespace
{
/// Keeps where the labels stood when the measure was last erased.
class WatchedDelta : public DeltaMouseTask
{
public:
    using DeltaMouseTask::DeltaMouseTask;
    // Index 0 is the label of the horizontal leg, index 1 that of the vertical one. Both stay
    // empty if the measure is never erased.
    QRect labels[2] = {kEmptyRect, kEmptyRect};

protected:
    // The rectangles are copied before the base class erases, while they still describe the
    // measure on the screen. Each erase overwrites the copy, so after Run the labels are those of
    // the last one.
    void Erase() override
    {
        labels[0] = GetLabelRect(0);
        labels[1] = GetLabelRect(1);
        DeltaMouseTask::Erase();
    }
};
} // namespace

// Runs the measuring task directly, without a press on the pane, so that the subclass can watch
// it. A leg of length zero must get no label, and legs near the bottom or right edge must still
// have their label start inside the pane.
TEST_F(GelPaneMouseTest, AMeasureShowsALabelForEachLegThatItHasInsideThePane)
{
    struct Case
    {
        const char* name;
        QPoint press;
        QPoint release;
        bool horizontal;
        bool vertical;
    };
    const Case cases[] = {
        {"a point", {80, 80}, {80, 80}, false, false},
        {"purely horizontal", {20, 80}, {160, 80}, true, false},
        {"purely vertical", {80, 20}, {80, 160}, false, true},
        {"both legs", {20, 20}, {160, 120}, true, true},
        {"near the bottom edge", {20, 190}, {160, 150}, true, true},
        {"near the right edge", {20, 20}, {250, 150}, true, true},
    };
    // The run at zoom 4: 256 x 192 pixels.
    ClipView clip(QPoint(256, 192));
    std::unique_ptr<GelPane> pane =
        ShowPane(*m_gel, clip, m_pump, ZoomScale{4.0f, 4.0f}, QPoint(0, 0));
    // The drawing goes into this buffer while the scope lives. The scope is declared after the
    // buffer and so ends before it.
    XPixelBuffer raster(256, 192);
    const XOffscreenTarget::Scope scope(raster);
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        WatchedDelta task(*pane);
        m_input.Drag(k.press, {k.release});
        task.Run(k.press);
        EXPECT_EQ(!task.labels[0].IsEmpty(), k.horizontal);
        EXPECT_EQ(!task.labels[1].IsEmpty(), k.vertical);
        // The last pixel column and row of the 256 x 192 pane. Only each label's top left corner
        // is checked against them.
        const QRect bounds(0, 0, 255, 191);
        for (const QRect& label : task.labels)
            if (!label.IsEmpty())
            {
                EXPECT_TRUE(bounds.Contains(QPoint(label.left, label.top)));
            }
    }
}

// Holding Ctrl and F during a resting scroll drag swaps the pane's cell with its neighbour, again
// and again while the keys stay down. The swap depends on the grid's last cell move, which is
// remembered across grids: a later move in another grid switches it off.
TEST_F(GelPaneMouseTest, CtrlFWhileTheDragRestsSwapsThePaneWithItsNeighbourInItsStack)
{
    struct Case
    {
        const char* name;
        int keys;
        std::set<int> down;
        bool lastMoveHere;
        double rest;               // seconds the pointer rests with the keys down
        std::vector<int> expected; // the cells' keys afterwards
    };
    // The cells 1, 2, 3 after the last move 2 -> 1: 1, 3, 2; the pane is in cell 1.
    const Case cases[] = {
        {"one flip", NMouseEvent::kControl, {ScrollingMouseTask::kFlipKey}, true, 0.3, {3, 1, 2}},
        {"two flips come back", NMouseEvent::kControl, {ScrollingMouseTask::kFlipKey}, true, 0.55,
         {1, 3, 2}},
        {"three flips", NMouseEvent::kControl, {ScrollingMouseTask::kFlipKey}, true, 0.8,
         {3, 1, 2}},
        {"F without Ctrl", 0, {ScrollingMouseTask::kFlipKey}, true, 0.3, {1, 3, 2}},
        {"Ctrl and another key", NMouseEvent::kControl, {'G'}, true, 0.3, {1, 3, 2}},
        {"last move in another grid", NMouseEvent::kControl, {ScrollingMouseTask::kFlipKey},
         false, 0.3, {1, 3, 2}},
    };
    m_host.state.sheet = nullptr; // no followers
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        NGridPane grid(nullptr, nullptr);
        NGridPane other(nullptr, nullptr);
        for (int key = 1; key <= 3; ++key)
            grid.AddCell(new NGridCell(key, false));
        other.AddCell(new NGridCell(9, false));
        other.AddCell(new NGridCell(8, false));
        GelPane pane(*m_gel, nullptr);
        pane.SetParent(grid.GetCell(0));
        // Moves the cell at index 2 to index 1, turning 1, 2, 3 into 1, 3, 2. This is also the
        // last move that a flip looks for, so without it the first rows would not flip.
        ASSERT_EQ(grid.MoveCell(2, 1, false), 1);
        if (!k.lastMoveHere)
        {
            // Now the last move belongs to the other grid, while the first one keeps its order 1,
            // 3, 2.
            ASSERT_EQ(other.MoveCell(1, 0, false), 0);
        }
        m_input.keys = k.keys;
        m_input.steps.clear();
        m_input.Drag(QPoint(5, 5), {QPoint(5, 5)});
        // The last step that Drag queues would release the button. It is turned into a rest with
        // the button and the keys held, and a release of its own is queued after it.
        m_input.steps.back().buttonDown = true;
        m_input.steps.back().wait = k.rest;
        m_input.steps.back().keysDown = k.down;
        m_input.steps.push_back({0.01, QPoint(5, 5), false, {}});
        {
            ScrollingMouseTask task(pane, &grid);
            task.Run(QPoint(5, 5));
        }
        std::vector<int> keys;
        for (int i = 0; i < grid.GetCount(); ++i)
            keys.push_back(grid.GetCell(i)->GetKey());
        EXPECT_EQ(keys, k.expected);
        // The pane is a local object and not made with new as the cells are, so it is taken out of
        // its cell before pane and grid are destroyed.
        pane.SetParent(nullptr);
    }
    m_input.keys = 0;
}

// A move over the image sends one text on status field 4 and marks the event as handled; beside
// the image nothing is sent. An unknown unit replaces the coordinates by dashes but keeps the
// intensity.
TEST_F(GelPaneMouseTest, ThePointerReadOutShowsPixelValuesOrUnloadedInTheCursorPane)
{
    struct Case
    {
        const char* name;
        int unit;
        QPoint at; // view point, zoom 1
        const char* text; // nothing shown: null
    };
    // Pixel (12, 34) holds (34 x 97 + 12 x 13) mod 60000 + 1 = 3455.
    const Case cases[] = {
        {"pixels", 1, {12, 34}, "12[pix] 34[pix] 3455"},
        {"an unknown unit", 7, {12, 34}, "- - 3455"},
        {"outside the image", 1, {70, 10}, nullptr},
    };
    // The clip is 100 wide and the image 64, which leaves room for a point such as (70, 10) that
    // lies in the pane but beside the image.
    ClipView clip(QPoint(100, kHeight));
    std::unique_ptr<GelPane> pane =
        ShowPane(*m_gel, clip, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        m_status.unit = k.unit;
        m_status.texts.clear();
        bool handled = false;
        pane->OnMouseMove(NMouseEvent(k.at, 0, pane.get()), handled);
        if (k.text == nullptr)
        {
            EXPECT_TRUE(m_status.texts.empty());
            continue;
        }
        ASSERT_EQ(m_status.texts.size(), 1u);
        EXPECT_EQ(m_status.texts[0], std::make_pair(4, std::string(k.text)));
        EXPECT_TRUE(handled);
    }
    m_status.unit = 1;
    pane->OnMouseLeave();
    // The last row showed nothing and left the list empty, so these texts all come from the leave:
    // it clears the pointer text in field 4 first, then the delta text in field 5.
    ASSERT_GE(m_status.texts.size(), 2u);
    EXPECT_EQ(m_status.texts[m_status.texts.size() - 2], std::make_pair(4, std::string()));
    EXPECT_EQ(m_status.texts.back(), std::make_pair(5, std::string()));
}

// Only the part of the image held by the loaded frame has intensities to show. Elsewhere the text
// is "unloaded", also for a pane that has no frame at all, while the coordinates are still given.
TEST_F(GelPaneMouseTest, APixelOutsideTheLoadedFrameReadsUnloaded)
{
    // At zoom 4 the 64 x 48 pane's frame holds 16 x 12 pixels of the image.
    a->SetZoomAndOffset(ZoomScale{4.0f, 4.0f}, QPoint(0, 0));
    // The frame is loaded on a worker, so the pump runs once before and once after waiting for it.
    // Reading earlier could meet the frame from zoom 1, which was requested for the whole image.
    a->RequestFrame();
    m_pump.Pump();
    m_pump.WaitForWorker({a.get()});
    m_pump.Pump();
    GelPane unshown(*m_gel, nullptr);
    struct Case
    {
        const char* name;
        const GelPane* pane;
        QPoint image;
        const char* intensity;
    };
    const Case cases[] = {
        {"inside the frame", a.get(), {2, 3}, "318"}, // 3 x 97 + 2 x 13 + 1
        {"outside the frame", a.get(), {60, 40}, "unloaded"},
        {"no frame", &unshown, {2, 3}, "unloaded"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        NString x;
        NString y;
        NString intensity;
        GelPane::FormatCursorTexts(k.pane->GetCursorData(k.image, k.pane->GelToPanePixel(k.image)),
                                   x, y, intensity);
        EXPECT_STREQ(intensity.GetText(), k.intensity);
        EXPECT_STREQ(x.GetText(), (std::to_string(k.image.x) + "[pix]").c_str());
    }
}

// In an aligned sheet the panes are tied together by the reference, so the zoom recorded for b has
// to name a point of a's image, not the pixel of b under the pointer.
TEST_F(GelPaneMouseTest, TheWheelOnAnAlignedPaneZoomsAboutTheReferencePoint)
{
    // The warp keeps the scale at 1 on both axes and shifts by 2 in x and by 4 in y, so the point
    // expected below is the image point plus (2, 4). The different shifts would show exchanged
    // axes.
    b->SetWarp(std::make_unique<LinearWarp>(1, 2, 1, 4, QRect(0, 0, kWidth - 1, kHeight - 1)),
               a.get());
    m_host.state.aligned = true;
    m_host.state.reference = a.get();
    const QPoint at(21, 13);
    const QPoint image = b->ViewToModelPoint(at);
    EXPECT_TRUE(b->OnMouseWheel(NMouseEvent::Wheel(at, 0, b.get(), 1)));
    ASSERT_EQ(m_zoom.GetRecordedParameters().GetCount(), 3);
    QPoint recorded;
    QPoint screen;
    MoveGelParam::GetValues(*m_zoom.GetRecordedParameters()[0], recorded, screen);
    EXPECT_EQ(recorded, image + QPoint(2, 4)) << "the warp's image-to-reference point";
    EXPECT_EQ(b->GetPaneZoom().x, 2.0f);
    // The host state refers to a by plain pointer, so it is cleared before the fixture destroys
    // the panes.
    m_host.state.aligned = false;
    m_host.state.reference = nullptr;
}

// Alignment alone makes CheckPeakEditing return false, and it tells the user why in exactly one
// warning. When editing is allowed no message may appear.
TEST_F(GelPaneMouseTest, PeakEditingIsRefusedWithAWarningWhileTheSheetIsAligned)
{
    struct Case
    {
        const char* name;
        bool aligned;
        bool allowed;
    };
    const Case cases[] = {
        {"not aligned", false, true},
        {"aligned, before any DIGE check", true, false},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        m_host.state.aligned = k.aligned;
        // Made anew for each row, so the count of messages starts at zero.
        MessageRecorder boxes;
        EXPECT_EQ(a->CheckPeakEditing(false, true, nullptr), k.allowed);
        if (k.allowed)
        {
            EXPECT_TRUE(boxes.Messages().empty());
            continue;
        }
        ASSERT_EQ(boxes.Messages().size(), 1u);
        const MessageRecorder::Message& box = boxes.Messages()[0];
        EXPECT_EQ(box.kind, NMessageKind::Warning);
        EXPECT_EQ(box.title, "Peak Editing");
        EXPECT_EQ(box.text, "Peaks cannot be edited when MS-Runs are aligned");
        EXPECT_EQ(box.detail, "Please unalign this gel if you want to modify peaks.");
    }
    m_host.state.aligned = false;
}

// The parts run in sequence on one box and each relies on what the one before left, including the
// undone steps. The undo counts are compared to show that a whole drag makes one record on a pane
// that changed and none on c, which is outside the stack.
TEST_F(GelPaneMouseTest, RegionPressesEditTheBoxWithOneUndoRecordPerChangedPane)
{
    const MouseMode mode(2);
    const auto top = [](GelPane& pane) -> std::string
    {
        // A list without any action gives a null pointer, which becomes an empty name here so that
        // the comparisons fail cleanly instead of crashing.
        const NAction* last = pane.GetUndoList().GetLast();
        return last != nullptr ? std::string(last->GetCommandName().GetText()) : std::string();
    };
    const int undosA = a->GetUndoList().GetUndoStack().GetCount();
    const int undosC = c->GetUndoList().GetUndoStack().GetCount();
    m_input.Drag(QPoint(10, 10), {QPoint(20, 15), QPoint(30, 20)});
    EXPECT_TRUE(a->OnMouseDown(Press(*a, QPoint(10, 10), NMouseEvent::kLeft)));
    EXPECT_EQ(a->GetSelectionBox().GetRect(), QRect(10, 10, 30, 20));
    EXPECT_EQ(b->GetSelectionBox().GetRect(), QRect(10, 10, 30, 20)) << "the stack follows";
    EXPECT_TRUE(c->GetSelectionBox().IsCleared());
    EXPECT_EQ(a->GetUndoList().GetUndoStack().GetCount(), undosA + 1);
    EXPECT_EQ(c->GetUndoList().GetUndoStack().GetCount(), undosC);
    EXPECT_EQ(top(*a), "New Selection Box");
    EXPECT_EQ(top(*b), "New Selection Box");

    // Alt with the right button takes the anchor only.
    a->SetSelectionBox(QRect(10, 10, 30, 20), QPoint(15, 15));
    EXPECT_TRUE(a->OnMouseDown(Press(*a, QPoint(40, 40), NMouseEvent::kRight,
                                     NMouseEvent::kAlt)));
    EXPECT_EQ(a->GetSelectionBox().GetRect(), QRect(10, 10, 30, 20));
    EXPECT_FALSE(a->GetSelectionBox().HasAnchor());
    EXPECT_EQ(top(*a), "Delete Selection Box Anchor");
    // Undoes on a's own list. The anchor has to come back now, since the double click at the end
    // expects to copy it.
    a->GetUndoList().UndoRedoBatch(true, -1);
    EXPECT_EQ(a->GetSelectionBox().GetAnchor(), QPoint(15, 15));

    // Without Alt the whole box goes, on the followers that have one too.
    EXPECT_TRUE(a->OnMouseDown(Press(*a, QPoint(40, 40), NMouseEvent::kRight)));
    EXPECT_TRUE(a->GetSelectionBox().IsCleared());
    EXPECT_TRUE(b->GetSelectionBox().IsCleared());
    EXPECT_EQ(top(*a), "Delete Selection Box");
    // Brings back a's box, again for the copy below.
    a->GetUndoList().UndoRedoBatch(true, -1);
    EXPECT_EQ(a->GetSelectionBox().GetRect(), QRect(10, 10, 30, 20));

    // A double click copies the box to every pane of the sheet.
    m_doubleClick.answer = true;
    EXPECT_TRUE(a->OnMouseDown(Press(*a, QPoint(40, 40), NMouseEvent::kLeft)));
    m_doubleClick.answer = false;
    // No key is held, yet c is reached, although the drag above left it alone.
    EXPECT_EQ(c->GetSelectionBox().GetRect(), QRect(10, 10, 30, 20));
    EXPECT_EQ(c->GetSelectionBox().GetAnchor(), QPoint(15, 15));
    // The record is named as a move even though c had no box before; undoing it therefore leaves c
    // without one.
    EXPECT_EQ(top(*c), "Move Selection Box");
    c->GetUndoList().UndoRedoBatch(true, -1);
    EXPECT_TRUE(c->GetSelectionBox().IsCleared());
}

// The magnifier draws a square at twice the pane's zoom straight onto the shown image and has to
// repaint whatever part of it a move uncovers. The undisturbed drawing is kept for comparison,
// pixel by pixel.
TEST_F(GelPaneMouseTest, TheMagnifierShowsTwiceTheZoomAndGivesBackWhatItLeaves)
{
    // A run whose every pixel differs from its neighbours on both axes, at zoom 4.
    WriteIms(m_folder / "checker.ims", kWidth, kHeight,
             [](int x, int y) { return ((x * 7 + y * 13) % 32) * 100; });
    Ptr<Gel> gel = OpenRun(m_folder / "checker.ims");
    SetContrast(*gel, 0, 3200, 1.0f, 0);
    ClipView clip(QPoint(256, 192));
    std::unique_ptr<GelPane> pane =
        ShowPane(*gel, clip, m_pump, ZoomScale{4.0f, 4.0f}, QPoint(0, 0));
    XPixelBuffer raster(256, 192);
    const XOffscreenTarget::Scope scope(raster);
    pane->DrawMagnifier(QPoint(300, 40)); // outside, with no square yet: nothing
    EXPECT_TRUE(pane->GetMagnifierRect().IsEmpty());
    {
        const std::unique_ptr<QDrawContext> context = QDrawContext::Create(*pane);
        ASSERT_NE(context, nullptr);
        pane->DrawAll(*context, nullptr);
    }
    // A copy taken before the first square is drawn, against which the magnified and the repaired
    // pixels are compared.
    const XPixelBuffer plain = raster;

    // Image pixel (32, 24) under the pointer: pixel c lands at 8c - 128 in x, 8r - 96 in y.
    pane->DrawMagnifier(QPoint(128, 96));
    EXPECT_TRUE(pane->GetMagnifierRect().Contains(QPoint(128, 96)));
    for (int r = 16; r <= 34; r += 3)
        for (int c = 20; c <= 44; c += 3)
        {
            SCOPED_TRACE(::testing::Message() << "image " << c << ", " << r);
            // Each sample lies inside its enlarged pixel, not on the border: 3 into a block of 8
            // and 1 into a block of 4. For column 20 the buffer at x = 160 - 128 + 3 = 35 has to
            // match the plain drawing at x = 81.
            EXPECT_EQ(raster.Get(8 * c - 128 + 3, 8 * r - 96 + 3), plain.Get(4 * c + 1, 4 * r + 1));
        }

    // A new square far off: the old one's uncovered part shows the image again.
    pane->DrawMagnifier(QPoint(20, 20));
    EXPECT_EQ(raster.Get(230, 180), plain.Get(230, 180));
    // This point was covered by the old square, whose samples above reach from (35, 35) to (227,
    // 179).
    EXPECT_EQ(raster.Get(200, 150), plain.Get(200, 150));
    // Inside the new square pixel c starts at 8c - 20, so (31, 23) shows image pixel (6, 5) with
    // the value 1100. The plain drawing has pixel (7, 5) there, with 1800.
    EXPECT_NE(raster.Get(20 + 8 + 3, 20 + 3), plain.Get(20 + 8 + 3, 20 + 3));

    // Out of the pane: the square goes and none is shown.
    pane->DrawMagnifier(QPoint(256, 10));
    EXPECT_TRUE(pane->GetMagnifierRect().IsEmpty());
    EXPECT_EQ(raster.GetPixels(), plain.GetPixels());
}

// With Ctrl the Zoom mode only looks: neither zoom, offset, undo list nor recorded parameters may
// change. The square is still in place after the release, at the last pointer position (30, 25).
TEST_F(GelPaneMouseTest, ACtrlPressInZoomMagnifiesWithoutZoomingOrRecording)
{
    XPixelBuffer raster(kWidth, kHeight);
    const XOffscreenTarget::Scope scope(raster);
    const MouseMode mode(1);
    const int undos = a->GetUndoList().GetUndoStack().GetCount();
    const int recorded = m_zoom.GetRecordedParameters().GetCount();
    m_input.keys = NMouseEvent::kControl;
    m_input.Drag(QPoint(20, 20), {QPoint(30, 25)});
    EXPECT_TRUE(a->OnMouseDown(Press(*a, QPoint(20, 20), NMouseEvent::kLeft,
                                     NMouseEvent::kControl)));
    m_input.keys = 0;
    EXPECT_EQ(a->GetPaneZoom().x, 1.0f);
    EXPECT_EQ(a->GetOffset(), QPoint(0, 0));
    EXPECT_EQ(a->GetUndoList().GetUndoStack().GetCount(), undos);
    EXPECT_EQ(m_zoom.GetRecordedParameters().GetCount(), recorded);
    EXPECT_TRUE(a->GetMagnifierRect().Contains(QPoint(30, 25)));
}

// A move over the image shows the cursor of the mode once and makes the pane the static pointer
// pane. A point beside the image does not take that role from another pane; leaving the pane or
// destroying it gives the role up.
TEST_F(GelPaneMouseTest, AMoveShowsTheModeCursorAndMakesThePaneThePointerPane)
{
    struct Case
    {
        const char* name;
        int mode;
        bool cursor;
    };
    const Case cases[] = {
        {"Move", 0, true},
        {"Measure", 7, true},
        {"Region away from any box", 2, true},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        const MouseMode mode(k.mode);
        // The count goes on from move to move, so it is set back for each row.
        m_status.cursorsShown = 0;
        bool handled = false;
        a->OnMouseMove(NMouseEvent(QPoint(5, 5), 0, a.get()), handled);
        EXPECT_EQ(m_status.cursorsShown, k.cursor ? 1 : 0);
    }

    ClipView clip(QPoint(100, kHeight));
    auto pane = ShowPane(*m_gel, clip, m_pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
    bool handled = false;
    pane->OnMouseMove(NMouseEvent(QPoint(5, 5), 0, pane.get()), handled);
    EXPECT_EQ(GelPane::GetPointerPane(), pane.get());
    // With the image 64 wide, x = 70 misses it, and the pane entered before remains the pointer
    // pane.
    a->OnMouseMove(NMouseEvent(QPoint(70, 5), 0, a.get()), handled); // beside a's image
    EXPECT_EQ(GelPane::GetPointerPane(), pane.get());
    pane->OnMouseLeave();
    EXPECT_EQ(GelPane::GetPointerPane(), nullptr);
    pane->OnMouseMove(NMouseEvent(QPoint(5, 5), 0, pane.get()), handled);
    // Destroyed while it is the pointer pane. The static pointer has to be cleared with it, or it
    // would go on naming a pane that is gone.
    pane.reset();
    EXPECT_EQ(GelPane::GetPointerPane(), nullptr);
}

namespace
{
/// The program's colour table while it lives; the entries before it are put back.
class ProgramColours
{
public:
    // The entries are saved before the table is built over them, and the destructor writes them
    // back in the same order. Copying is forbidden because a second object would restore the table
    // a second time.
    ProgramColours()
    {
        for (int i = 0; i < kEntries; ++i)
            m_saved.push_back(GlobalColorTable::Get(i));
        BuildColourTable();
    }
    ProgramColours(const ProgramColours&) = delete;
    ProgramColours& operator=(const ProgramColours&) = delete;
    ~ProgramColours()
    {
        for (int i = 0; i < kEntries; ++i)
            GlobalColorTable::Set(i, m_saved[std::size_t(i)]);
    }

private:
    static constexpr int kEntries = 64;
    std::vector<QColor> m_saved;
};

/// The colour-table entry as the pixel buffer holds it.
std::uint32_t BufferColour(int entry)
{
    const QColor c = GlobalColorTable::Get(entry);
    // Red goes into bits 16 to 23, green into 8 to 15 and blue into the lowest 8: (1, 2, 3)
    // becomes 0x010203. The parts are widened first so that the shifts work on unsigned 32 bit
    // values.
    return std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue;
}

/// The checker run of the profile tests with row 10 and column 40 flat.
std::int32_t ProfileValue(int x, int y)
{
    // Row and column share the value 500, so both stay constant through their crossing at (40, 10)
    // as well.
    if (y == 10 || x == 40)
        return 500;
    return ((x * 7 + y * 13) % 32) * 100;
}
} // namespace

// Steps the clock by hand around the limit of a tenth of a second. A move that comes later than
// that draws at once; an earlier one is put off to a delayed callback, which runs only when
// FireDue is called.
TEST_F(GelPaneMouseTest, ProfilesAreDrawnAtMostEveryTenthOfASecondAtTheLatestPoint)
{
    WriteIms(m_folder / "profile.ims", kWidth, kHeight, ProfileValue);
    Ptr<Gel> gel = OpenRun(m_folder / "profile.ims");
    SetContrast(*gel, 0, 3200, 1.0f, 0);
    ClipView clip(QPoint(256, 192));
    std::unique_ptr<GelPane> pane =
        ShowPane(*gel, clip, m_pump, ZoomScale{4.0f, 4.0f}, QPoint(0, 0));
    XPixelBuffer raster(256, 192);
    const XOffscreenTarget::Scope scope(raster);
    const ProgramColours colours;
    m_host.profiles = true;
    // Read after the colour table has been built, since the entry may hold something else before.
    const std::uint32_t mark = BufferColour(GelPane::kProfileMarkColor);
    // The mark of the pointer's row ends at the right edge.
    const auto marked = [&](int row)
    { return raster.Get(255, pane->ModelToViewPoint(QPoint(20, row)).y) == mark; };
    const auto move = [&](int row)
    {
        bool handled = false;
        // At zoom 4 the view point (81, 4 * row + 1) lies within image pixel (20, row), one pixel
        // in from its border.
        pane->OnMouseMove(NMouseEvent(QPoint(81, 4 * row + 1), 0, pane.get()), handled);
    };

    m_timeline.Advance(10.0); // well after any drawing of the program so far
    move(20);
    m_timeline.Advance(0.2);
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_TRUE(marked(20));

    m_timeline.Advance(0.5);
    move(25); // long after the last drawing: at once
    EXPECT_TRUE(marked(25));
    m_timeline.Advance(0.05);
    move(30); // too soon: later, at this point
    EXPECT_FALSE(marked(30));
    // Together 0.15 seconds since the drawing at row 25, so the postponed one is due now.
    m_timeline.Advance(0.1);
    QDelayedCallbackManager::Get().FireDue();
    EXPECT_TRUE(marked(30));
    EXPECT_EQ(GelPane::GetProfilePane(), pane.get());
    EXPECT_EQ(GelPane::GetProfilePoint(), QPoint(20, 30));

    pane->OnMouseLeave();
    // The profile pane is static, so leaving has to release it before the pane is destroyed.
    EXPECT_EQ(GelPane::GetProfilePane(), nullptr);
    m_host.profiles = false;
}

// A flat profile has equal minimum and maximum and so no range to scale by. Its curve is expected
// along the outer edge of its strip: y = 191 for the row, x = 255 for the column.
TEST_F(GelPaneMouseTest, AFlatRowOrColumnDrawsItsProfileOnTheStripEdge)
{
    WriteIms(m_folder / "profile.ims", kWidth, kHeight, ProfileValue);
    Ptr<Gel> gel = OpenRun(m_folder / "profile.ims");
    SetContrast(*gel, 0, 3200, 1.0f, 0);
    ClipView clip(QPoint(256, 192));
    std::unique_ptr<GelPane> pane =
        ShowPane(*gel, clip, m_pump, ZoomScale{4.0f, 4.0f}, QPoint(0, 0));
    XPixelBuffer raster(256, 192);
    const XOffscreenTarget::Scope scope(raster);
    const ProgramColours colours;
    const std::uint32_t curve = BufferColour(GelPane::kProfileCurveColor);
    // A curve colour of zero would look the same as black, and the checks below could pass without
    // a curve.
    ASSERT_NE(curve, 0u);
    m_timeline.Advance(10.0); // well after any drawing of the program so far
    {
        auto context = QDrawContext::Create(*pane);
        pane->DrawProfiles(*context, QPoint(5, 10)); // a first use only starts the clock
        m_timeline.Advance(1.0);
        pane->DrawProfiles(*context, QPoint(40, 10)); // row 10 and column 40 are flat
    }
    // The row's curve lies on the bottom edge, the column's on the right edge.
    for (int x : {100, 150, 180})
        EXPECT_EQ(raster.Get(x, 191), curve) << "column " << x;
    for (int y : {60, 100, 140})
        EXPECT_EQ(raster.Get(255, y), curve) << "row " << y;

    // A point outside the image erases the profiles.
    m_timeline.Advance(1.0);
    // The context is a temporary that lives until the whole statement ends, so it outlasts the
    // call that draws with it. The clock was moved on first so that the time limit does not hold
    // the call back.
    pane->DrawProfiles(*QDrawContext::Create(*pane), QPoint(70, 10));
    EXPECT_EQ(GelPane::GetProfilePane(), nullptr);
}

namespace
{
/// The cursor information window's feed.
class InformationLog : public CursorInformationHost
{
public:
    // Install returns the host that was there before, and the destructor puts it back. A copy
    // would do so twice, hence the deleted copy operations.
    InformationLog() : m_previous(Install(this)) {}
    InformationLog(const InformationLog&) = delete;
    InformationLog& operator=(const InformationLog&) = delete;
    ~InformationLog() override { Install(m_previous); }
    bool IsShown() override { return shown; }
    void SetCursorInformation(const CursorInformation& information) override
    {
        received.push_back(information);
    }

    bool shown = false;
    std::vector<CursorInformation> received;

private:
    CursorInformationHost* m_previous;
};
} // namespace

// Gives the run real axes and checks which of its values each unit shows. The information for the
// separate window goes out only while that window is shown; it carries the row's spectrum label
// and the axis units even when the status text counts in pixels.
TEST_F(GelPaneMouseTest, TheReadOutGivesAxisValuesAndTheRowsSpectrumWhereTheyAreShown)
{
    auto axes = std::make_unique<MSImageAxes>();
    auto x = std::make_unique<MSAxis>();
    x->SetUnit(kAxisMz);
    // Column 12 gets 100 + 12 * 0.25 = 103 and, on the other axis, row 34 gets 34 * 0.5 = 17. With
    // 200 values each axis covers more than the image's 64 columns and 48 rows.
    for (int i = 0; i < 200; ++i)
        (void)x->GetValues().Add(100.0 + 0.25 * i);
    auto y = std::make_unique<MSAxis>();
    y->SetUnit(kAxisSeconds);
    for (int i = 0; i < 200; ++i)
        (void)y->GetValues().Add(0.5 * i);
    axes->SetXAxis(std::move(x));
    axes->SetYAxis(std::move(y));
    m_gel->SetAxes(std::move(axes));
    InformationLog log;
    struct Case
    {
        const char* name;
        int unit;
        bool informationShown;
        const char* text;
        const char* spectrumId; // in the information sent
    };
    // Pixel (12, 34): m/z 103, 17 s, row label 34, intensity 3455.
    const Case cases[] = {
        {"values", 0, false, "103[m/z] 17[sec] 3455", nullptr},
        {"value and spectrum", 2, false, "103[m/z] 34[SpectrumID] 3455", nullptr},
        {"values, information shown", 0, true, "103[m/z] 17[sec] 3455", "34"},
        {"pixels, information shown", 1, true, "12[pix] 34[pix] 3455", "34"},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        m_status.unit = k.unit;
        m_status.texts.clear();
        log.shown = k.informationShown;
        log.received.clear();
        bool handled = false;
        a->OnMouseMove(NMouseEvent(QPoint(12, 34), 0, a.get()), handled);
        ASSERT_EQ(m_status.texts.size(), 1u);
        EXPECT_EQ(m_status.texts[0], std::make_pair(4, std::string(k.text)));
        if (k.spectrumId == nullptr)
        {
            EXPECT_TRUE(log.received.empty());
            continue;
        }
        ASSERT_EQ(log.received.size(), 1u);
        EXPECT_STREQ(log.received[0].spectrumId.GetText(), k.spectrumId);
        EXPECT_STREQ(log.received[0].xUnit.GetText(), "m/z");
        EXPECT_STREQ(log.received[0].yUnit.GetText(), "sec");
    }
    NString lines[3];
    m_status.unit = 0;
    // The three lines are x, y and intensity. Unit 2 changes just the y line, from the time to the
    // row's spectrum label.
    a->GetCursorInfo(QPoint(12, 34), lines);
    EXPECT_STREQ(lines[1].GetText(), "17[sec]");
    m_status.unit = 2;
    a->GetCursorInfo(QPoint(12, 34), lines);
    EXPECT_STREQ(lines[0].GetText(), "103[m/z]");
    EXPECT_STREQ(lines[1].GetText(), "34[SpectrumID]");
    EXPECT_STREQ(lines[2].GetText(), "3455");
    m_status.unit = 1;
}

// With the window hidden neither moving nor leaving sends anything. Once it is shown, a move sends
// the pixel's data and the leave sends an emptied record, so the window does not keep the last
// values.
TEST_F(GelPaneMouseTest, TheCursorInformationFollowsThePointerOnlyWhileItsWindowIsShown)
{
    InformationLog log;
    a->SetName(NStr("run A"));
    bool handled = false;
    a->OnMouseMove(NMouseEvent(QPoint(12, 34), 0, a.get()), handled);
    a->OnMouseLeave();
    EXPECT_TRUE(log.received.empty());

    log.shown = true;
    a->OnMouseMove(NMouseEvent(QPoint(12, 34), 0, a.get()), handled);
    ASSERT_EQ(log.received.size(), 1u);
    // Refers into the log's vector, so it holds only until the next entry is added; the leave
    // below adds one, and the reference is not used after that.
    const CursorInformation& over = log.received[0];
    EXPECT_TRUE(over.hasName);
    EXPECT_STREQ(over.name.GetText(), "run A");
    EXPECT_EQ(over.pixel, QPoint(12, 34));
    EXPECT_EQ(over.shown, 3455.0f); // (34 x 97 + 12 x 13) mod 60000 + 1
    EXPECT_EQ(over.peak, nullptr);
    EXPECT_EQ(over.matchIndex, -1);

    a->OnMouseLeave();
    ASSERT_EQ(log.received.size(), 2u);
    // The emptied record is told by its missing name and by -1 for both the pixel's coordinates
    // and the raw value, none of which belongs to a pixel of the image.
    EXPECT_FALSE(log.received[1].hasName);
    EXPECT_EQ(log.received[1].pixel, QPoint(-1, -1));
    EXPECT_EQ(log.received[1].raw, -1.0f);
}
