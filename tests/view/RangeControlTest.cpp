/*
 * Checks the range controls, whose two ends lie on a track and are set as fractions or dragged
 * with the pointer. One scripted object serves as both input device and mouse capture, so a press
 * handed to a control runs the whole drag inside that call. A recorder notes the ends at the
 * moment of a notification, and a drawing context collects the fills. A test therefore scripts the
 * pointer first, then sends the press and reads the recorded calls afterwards. The expected ends
 * follow from the track: a rectangle control 200 pixels wide runs from 0 to 199, the bracket
 * control from 1 to 198.
 */
#include "view/RangeControl.h"

#include "UiFakes.h"
#include "ui/QMouseCapture.h"
#include "view/NMouseEvent.h"
#include "view/QDrawContext.h"
#include "view/QInputDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
/// Pointer positions played to the drag loops, the button released after the last; the view
/// has no root pane, so screen and window coordinates agree.
class ScriptedDrag : public QInputDevice, public QMouseCapture
{
public:
    // Takes over both global hooks and keeps what was installed before, so the destructor can put
    // it back. The hooks hold this object's address, hence no copies.
    ScriptedDrag()
        : m_previousDevice(QInputDevice::Install(this)), m_previousCapture(QMouseCapture::Install(this))
    {
    }
    ScriptedDrag(const ScriptedDrag&) = delete;
    ScriptedDrag& operator=(const ScriptedDrag&) = delete;
    ~ScriptedDrag() override
    {
        (void)QMouseCapture::Install(m_previousCapture);
        (void)QInputDevice::Install(m_previousDevice);
    }

    /// The press at p, then each point with the button down, released at the last.
    void Play(const QPoint& press, std::vector<QPoint> points)
    {
        // The script has to be set before the press is sent, because the drag runs inside the
        // control's mouse handler. Assigning also drops points left from an earlier script.
        m_current = press;
        m_down = true;
        m_points.assign(points.begin(), points.end());
    }

    bool GetMouseState(QPoint& screen) override
    {
        screen = m_current;
        return m_down;
    }
    int GetModifierKeys() override { return keys; }
    bool IsKeyDown(int) override { return false; }

    void Run(Client& client) override
    {
        // Cleared at the start because one object serves several drags in a test.
        m_exit = false;
        // Runs until the client calls Exit. A client that ignored the release would be sent it
        // again without end.
        while (!m_exit)
        {
            if (m_points.empty())
            {
                // No points are left, so the button goes up at the last position. With an empty
                // script that is the press point itself, which makes a drag without movement.
                m_down = false;
                client.OnPointer(PointerState{m_current, false, keys});
                continue;
            }
            // The position is updated before the client is called, so GetMouseState agrees with
            // the point being delivered.
            m_current = m_points.front();
            m_points.pop_front();
            client.OnPointer(PointerState{m_current, true, keys});
        }
    }
    // Sets a flag; the loop stops once the current callback has returned.
    void Exit() override { m_exit = true; }

    // Modifier keys held during the drag. They stay until a test clears them, and the press event
    // carries its own keys separately.
    int keys = 0;

private:
    QInputDevice* m_previousDevice;
    QMouseCapture* m_previousCapture;
    std::deque<QPoint> m_points;
    QPoint m_current{0, 0};
    bool m_down = false;
    bool m_exit = false;
};

/// Answers every double-click wait as told.
class DoubleClickAnswer : public NMouseEvent::DoubleClickWaiter
{
public:
    DoubleClickAnswer() : m_previous(NMouseEvent::InstallDoubleClickWaiter(this)) {}
    DoubleClickAnswer(const DoubleClickAnswer&) = delete;
    DoubleClickAnswer& operator=(const DoubleClickAnswer&) = delete;
    ~DoubleClickAnswer() override { (void)NMouseEvent::InstallDoubleClickWaiter(m_previous); }
    // Answers at once, so a test neither waits out the delay nor has to send a second click.
    bool WaitForDoubleClick(const NMouseEvent&, int) override { return answer; }
    bool answer = false;

private:
    NMouseEvent::DoubleClickWaiter* m_previous;
};

/// Every notification with the ends at that moment.
struct Recorder : RangeControlListener
{
    struct Call
    {
        // 1 for a change of the range, 0 for the call that closes the action.
        int phase;
        int keys;
        double start;
        double end;
    };
    void OnRangeChanged(int phase, int keys) override
    {
        // The ends are read now and not after the drag, so positions on the way can be checked.
        // The control pointer has to be set before the first notification arrives.
        calls.push_back({phase, keys, control->GetStart(), control->GetEnd()});
    }
    RangeControl* control = nullptr;
    std::vector<Call> calls;
};

/// Fills as they are asked for.
class FillLog : public QDrawContext
{
public:
    FillLog() : QDrawContext(nullptr) {}
    void SetPenRGB(const QColor&, int) override {}
    void DrawLine(const QPoint&, const QPoint&) override {}
    void FillRectRGB(const QRect& rect, const QColor& color) override
    {
        // Kept in call order; the drawing test tells track, handles and middle apart by their
        // place in this list.
        fills.emplace_back(rect, color);
    }
    std::vector<std::pair<QRect, QColor>> fills;
};

template <class Control> std::unique_ptr<Control> Make(const QPoint& size, Recorder& recorder)
{
    // The control is given the recorder's address, so callers declare the recorder before the
    // control that reports to it.
    auto control = std::make_unique<Control>(nullptr, QPoint(0, 0), size, &recorder);
    // Lays out the track. Until then it is (0, 0, 0, 0), and fractions have no pixels to map onto.
    control->OnResized();
    recorder.control = control.get();
    return control;
}

NMouseEvent Press(const QPoint& p, int keys = 0)
{
    return NMouseEvent(p, keys, nullptr, NMouseEvent::kLeft, false);
}

class RangeControlTest : public ::testing::Test
{
protected:
    // A new fixture is built for each test, so scripts and recorded calls do not carry over from
    // one test to the next.
    FakeTimeline timeline;
    ScriptedDrag drag;
    DoubleClickAnswer doubleClick;
    Recorder recorder;
};
} // namespace

TEST_F(RangeControlTest, RunTimeRecordsPutTheEmptyClassBetweenControlAndBase)
{
    Recorder r1;
    Recorder r2;
    Recorder r3;
    auto horizontal = Make<HorizontalRangeRectControl>(QPoint(100, 10), r1);
    auto vertical = Make<VerticalRangeRectControl>(QPoint(10, 100), r2);
    auto bracket = Make<HorizontalRangeUControl>(QPoint(100, 20), r3);
    struct Row
    {
        NVisualObject* object;
        const NRuntimeInfo* info;
        // Steps from the object's class up to info; -1 means that info is not among its bases.
        int distance;
    };
    // Horizontal and vertical controls share RangeControl but not the class in between, so casts
    // across fail. The rectangle and the bracket control share that class too and still do not
    // cast to each other.
    const Row rows[] = {
        {horizontal.get(), &HorizontalRangeRectControl::s_runtimeInfo, 0},
        {horizontal.get(), &HorizontalRangeControl::s_runtimeInfo, 1},
        {horizontal.get(), &RangeControl::s_runtimeInfo, 2},
        {horizontal.get(), &NView::s_runtimeInfo, 3},
        {horizontal.get(), &VerticalRangeControl::s_runtimeInfo, -1},
        {horizontal.get(), &HorizontalRangeUControl::s_runtimeInfo, -1},
        {bracket.get(), &HorizontalRangeUControl::s_runtimeInfo, 0},
        {bracket.get(), &HorizontalRangeControl::s_runtimeInfo, 1},
        {bracket.get(), &RangeControl::s_runtimeInfo, 2},
        {bracket.get(), &VerticalRangeControl::s_runtimeInfo, -1},
        {vertical.get(), &VerticalRangeRectControl::s_runtimeInfo, 0},
        {vertical.get(), &VerticalRangeControl::s_runtimeInfo, 1},
        {vertical.get(), &RangeControl::s_runtimeInfo, 2},
        {vertical.get(), &HorizontalRangeControl::s_runtimeInfo, -1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.object->GetRuntimeInfo().GetName().GetText()) + " as " +
                     row.info->GetName().GetText());
        EXPECT_EQ(row.object->RuntimeDistance(*row.info), row.distance);
        EXPECT_EQ(row.object->RuntimeCast(*row.info) != nullptr, row.distance >= 0);
    }
    // The marker part is the control's own sub-object, and the base part its RangeControl.
    EXPECT_EQ(horizontal->RuntimeCast(HorizontalRangeControl::s_runtimeInfo),
              static_cast<void*>(static_cast<HorizontalRangeControl*>(horizontal.get())));
    EXPECT_EQ(bracket->RuntimeCast(RangeControl::s_runtimeInfo),
              static_cast<void*>(static_cast<RangeControl*>(bracket.get())));
}

TEST_F(RangeControlTest, FractionsMapOntoTheTrackPixelsAndBack)
{
    auto control = Make<HorizontalRangeRectControl>(QPoint(200, 7), recorder);
    EXPECT_TRUE(control->SetRange(0.25, 0.5));
    // 200 pixels give positions 0 to 199: 0.25 * 199 = 49.75 and 0.5 * 199 = 99.5.
    EXPECT_DOUBLE_EQ(control->GetStart(), 49.75);
    EXPECT_DOUBLE_EQ(control->GetEnd(), 99.5);
    EXPECT_FALSE(control->SetRange(0.25, 0.5)); // unchanged
    double s = 0.0;
    double e = 0.0;
    control->GetRange(s, e);
    EXPECT_DOUBLE_EQ(s, 0.25);
    EXPECT_DOUBLE_EQ(e, 0.5);
    // A start past the end is taken down to it.
    EXPECT_TRUE(control->SetRange(0.75, 0.5));
    // 0.75 * 199 would be 149.25, past the end at 99.5, so both ends meet there.
    EXPECT_DOUBLE_EQ(control->GetStart(), 99.5);
    EXPECT_DOUBLE_EQ(control->GetEnd(), 99.5);
    // (-1, -1) unsets both ends.
    EXPECT_TRUE(control->SetRange(-1.0, -1.0));
    // The marker lies far below the positions on a track and is stored unchanged, so an exact
    // comparison works.
    EXPECT_EQ(control->GetStart(), RangeControl::kUnset);
    EXPECT_EQ(control->GetEnd(), -3.4028235e38);
    EXPECT_FALSE(control->IsRangeSet());

    auto vertical = Make<VerticalRangeRectControl>(QPoint(7, 101), recorder);
    EXPECT_TRUE(vertical->SetRange(0.1, 0.9));
    // 101 pixels span 100 steps, so 0.1 lies at 10 and 0.9 at 90.
    EXPECT_DOUBLE_EQ(vertical->GetStart(), 10.0);
    EXPECT_DOUBLE_EQ(vertical->GetEnd(), 90.0);
}

TEST_F(RangeControlTest, LayoutRescalesTheEndsAboutTheCentre)
{
    auto control = std::make_unique<HorizontalRangeRectControl>(nullptr, QPoint(0, 0),
                                                                QPoint(100, 7), &recorder);
    control->OnResized(); // from the initial track (0, 0, 0, 0): both ends at the centre
    // The initial track has no width to take a ratio from, so both ends land on the new centre,
    // 100 / 2.
    EXPECT_DOUBLE_EQ(control->GetStart(), 50.0);
    EXPECT_DOUBLE_EQ(control->GetEnd(), 50.0);
    (void)control->SetRange(0.0, 0.5); // 0 .. 49.5 on 100 pixels
    control->SetSize(QPoint(200, 7));
    // The ends scale about the centre by the ratio of the widths, 200 / 100 = 2, while the centre
    // goes from 50 to 100: (49.5 - 50) * 2 + 100 = 99. Mapping the fraction 0.5 again would give
    // 99.5 instead.
    EXPECT_DOUBLE_EQ(control->GetStart(), 0.0);
    EXPECT_DOUBLE_EQ(control->GetEnd(), 99.0);

    // A track without width gives nothing to rescale from: the ends stay finite.
    control->SetSize(QPoint(0, 7));
    // Growing from width 0 would put a zero under the ratio, and an infinity or NaN would then
    // stay in the ends through later layouts.
    control->SetSize(QPoint(50, 7));
    EXPECT_TRUE(std::isfinite(control->GetStart()));
    EXPECT_TRUE(std::isfinite(control->GetEnd()));
    double s = 0.0;
    double e = 0.0;
    control->GetRange(s, e);
    EXPECT_TRUE(std::isfinite(s) && std::isfinite(e));
}

TEST_F(RangeControlTest, ShortBarsAreDrawnSeventeenPixelsAboutTheirCentre)
{
    struct Case
    {
        double start;
        double end;
        int hoverX; // -1: no pointer
        // Expected hover state: in this table 1 goes with a hot middle, 3 with both ends hot and 4
        // with nothing hot.
        int hover;
        // Expected: track fills, then start handle, middle, end handle.
        QRect left;
        QRect right;
        QRect startHandle;
        QRect middle;
        QRect endHandle;
        QColor startColor;
        QColor middleColor;
        QColor endColor;
    };
    const QColor bar = RangeControl::kBarColor;
    const QColor hot = RangeControl::kHotColor;
    // The first bar covers pixels 49 to 99, with handles of nine pixels at 49 to 57 and 91 to 99
    // and a middle that shares their inner edges. In the two short bars the handles meet at the
    // centre, so the middle shrinks to one column. The track fills stop one pixel before the bar
    // and resume one pixel after it.
    const Case cases[] = {
        // A long bar in three parts, none hot.
        {49.75, 99.5, 75, 1, QRect(0, 0, 48, 6), QRect(100, 0, 256, 6), QRect(49, 0, 57, 6),
         QRect(57, 0, 91, 6), QRect(91, 0, 99, 6), bar, hot, bar},
        // Ten pixels long: drawn from trunc(c - 8) to trunc(c + 8) with c = 105.
        {100.0, 110.0, -1, 4, QRect(0, 0, 96, 6), QRect(114, 0, 256, 6), QRect(97, 0, 105, 6),
         QRect(105, 0, 105, 6), QRect(105, 0, 113, 6), bar, bar, bar},
        // A zero-length bar, both ends hot.
        {20.0, 20.0, 20, 3, QRect(0, 0, 11, 6), QRect(29, 0, 256, 6), QRect(12, 0, 20, 6),
         QRect(20, 0, 20, 6), QRect(20, 0, 28, 6), hot, bar, hot},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.start) + " .. " + std::to_string(c.end));
        Recorder r;
        auto control = Make<HorizontalRangeRectControl>(QPoint(257, 7), r);
        // 257 pixels: the fractions of these ends are exact binary numbers.
        control->SetRange(c.start / 256.0, c.end / 256.0);
        // Hover state through the pointer: the middle, or both ends without Ctrl.
        if (c.hoverX >= 0)
        {
            bool handled = false;
            // The hover state is produced by a pointer move. Cases with -1 skip it and keep the
            // state the control has after construction.
            control->OnMouseMove(NMouseEvent(QPoint(c.hoverX, 3), 0, nullptr), handled);
            EXPECT_TRUE(handled);
        }
        EXPECT_EQ(control->GetHoverState(), c.hover);
        FillLog log;
        control->Draw(log, control->GetLocalBounds());
        // Two track fills, then the three parts of the bar. The test stops on another count, since
        // the indices below rely on it.
        ASSERT_EQ(log.fills.size(), 5u);
        EXPECT_EQ(log.fills[0].first, c.left);
        EXPECT_EQ(log.fills[1].first, c.right);
        EXPECT_EQ(log.fills[0].second, RangeControl::kTrackColor);
        EXPECT_EQ(log.fills[2].first, c.startHandle);
        EXPECT_EQ(log.fills[3].first, c.middle);
        EXPECT_EQ(log.fills[4].first, c.endHandle);
        EXPECT_EQ(log.fills[2].second, c.startColor);
        EXPECT_EQ(log.fills[3].second, c.middleColor);
        EXPECT_EQ(log.fills[4].second, c.endColor);
    }
}

TEST_F(RangeControlTest, UnsetRangeDrawsNothingAndIgnoresTheMouse)
{
    auto control = Make<HorizontalRangeRectControl>(QPoint(200, 7), recorder);
    (void)control->SetRange(-1.0, -1.0);
    FillLog log;
    control->Draw(log, control->GetLocalBounds());
    EXPECT_TRUE(log.fills.empty());
    bool handled = false;
    control->OnMouseMove(NMouseEvent(QPoint(50, 3), 0, nullptr), handled);
    EXPECT_FALSE(handled);
    // The press is reported as handled although no action starts, so the recorder has to stay
    // empty.
    EXPECT_TRUE(control->OnMouseDown(Press(QPoint(50, 3))));
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(RangeControlTest, EndDragsResizeSymmetricallyOrMoveOneEndWithCtrl)
{
    // Without Ctrl: 7 pixels left of the start grabs it, and the bar grows about its centre.
    {
        Recorder r;
        auto control = Make<HorizontalRangeRectControl>(QPoint(200, 7), r);
        (void)control->SetRange(50.0 / 199.0, 100.0 / 199.0);
        // The bar runs from 50 to 100. 43 is outside it but near enough to take hold of the start
        // handle.
        drag.Play(QPoint(43, 3), {QPoint(40, 3)});
        EXPECT_TRUE(control->OnMouseDown(Press(QPoint(43, 3))));
        // c = 75: d = 32 at the press, then 35.
        ASSERT_EQ(r.calls.size(), 3u);
        EXPECT_EQ(r.calls[0].phase, 1);
        EXPECT_DOUBLE_EQ(r.calls[0].start, 43.0);
        EXPECT_DOUBLE_EQ(r.calls[0].end, 107.0);
        EXPECT_DOUBLE_EQ(r.calls[1].start, 40.0);
        EXPECT_DOUBLE_EQ(r.calls[1].end, 110.0);
        EXPECT_EQ(r.calls[2].phase, 0);
        EXPECT_EQ(control->GetHoverState(), RangeControl::kStateBoth);
    }
    // With Ctrl only the start moves; past the end the roles exchange (state 0, then 2).
    {
        Recorder r;
        auto control = Make<HorizontalRangeRectControl>(QPoint(200, 7), r);
        (void)control->SetRange(50.0 / 199.0, 100.0 / 199.0);
        // Ctrl has to be given twice: here for the points of the drag, and below in the press
        // event.
        drag.keys = NMouseEvent::kControl;
        drag.Play(QPoint(43, 3), {QPoint(60, 3), QPoint(130, 3), QPoint(400, 3)});
        EXPECT_TRUE(control->OnMouseDown(Press(QPoint(43, 3), NMouseEvent::kControl)));
        ASSERT_EQ(r.calls.size(), 5u);
        EXPECT_DOUBLE_EQ(r.calls[0].start, 43.0);
        EXPECT_DOUBLE_EQ(r.calls[0].end, 100.0);
        EXPECT_DOUBLE_EQ(r.calls[1].start, 60.0);
        // At 130 the dragged start has passed the fixed end at 100, so the old end becomes the
        // start and the pointer now leads the end.
        EXPECT_DOUBLE_EQ(r.calls[2].start, 100.0);
        EXPECT_DOUBLE_EQ(r.calls[2].end, 130.0);
        // Clamped to the track.
        EXPECT_DOUBLE_EQ(r.calls[3].end, 199.0);
        EXPECT_EQ(r.calls[3].keys, NMouseEvent::kControl);
        EXPECT_EQ(r.calls[4].phase, 0);
        // The exchanged role outlasts the release: the drag began on the start and finishes with
        // the end as the hot part.
        EXPECT_EQ(control->GetHoverState(), RangeControl::kStateEnd);
        drag.keys = 0;
    }
}

TEST_F(RangeControlTest, MoveStepAndDoubleClick)
{
    // A press on the bar moves it with its length.
    {
        Recorder r;
        auto control = Make<HorizontalRangeRectControl>(QPoint(200, 7), r);
        (void)control->SetRange(50.0 / 199.0, 100.0 / 199.0);
        // 75 lies inside the bar, which shifts by the pointer's distance from the press: 5 for the
        // first point and 225 for the second, giving 275 .. 325.
        drag.Play(QPoint(75, 3), {QPoint(80, 3), QPoint(300, 3)});
        EXPECT_TRUE(control->OnMouseDown(Press(QPoint(75, 3))));
        // Two points and the release. Unlike a press on an end, the press on the bar sends no call
        // itself.
        ASSERT_EQ(r.calls.size(), 3u);
        EXPECT_DOUBLE_EQ(r.calls[0].start, 55.0);
        EXPECT_DOUBLE_EQ(r.calls[1].start, 275.0); // the moved bar is not clamped
        EXPECT_DOUBLE_EQ(r.calls[1].end, 325.0);
        EXPECT_EQ(r.calls[2].phase, 0);
    }
    // Beyond the end: a quarter of the length towards the press; a zero-length bar by 0.25.
    struct Step
    {
        double start;
        double end;
        int x;
        double newStart;
        double newEnd;
    };
    // The length 50 gives a step of 12.5, to the right for a press at 150 and to the left for one
    // at 20. The zero-length bar counts as length 1: it steps by 0.25 and comes out one pixel
    // long.
    const Step steps[] = {
        {50.0, 100.0, 150, 62.5, 112.5},
        {50.0, 100.0, 20, 37.5, 87.5},
        {100.0, 100.0, 150, 100.25, 101.25},
    };
    for (const Step& step : steps)
    {
        Recorder r;
        auto control = Make<HorizontalRangeRectControl>(QPoint(200, 7), r);
        (void)control->SetRange(step.start / 199.0, step.end / 199.0);
        EXPECT_TRUE(control->OnMouseDown(Press(QPoint(step.x, 3))));
        // A step is complete with the press: one change and the closing call, with no points
        // scripted.
        ASSERT_EQ(r.calls.size(), 2u);
        EXPECT_DOUBLE_EQ(control->GetStart(), step.newStart);
        EXPECT_DOUBLE_EQ(control->GetEnd(), step.newEnd);
        EXPECT_EQ(r.calls[0].phase, 1);
        EXPECT_EQ(r.calls[1].phase, 0);
    }
    // A double click on the track resets to the whole control.
    {
        Recorder r;
        auto control = Make<HorizontalRangeRectControl>(QPoint(200, 7), r);
        (void)control->SetRange(0.25, 0.5);
        // With the answer false, this press beyond the end at 99.5 would be a quarter step. The
        // answer is set back right afterwards so that later presses are not taken for double
        // clicks.
        doubleClick.answer = true;
        EXPECT_TRUE(control->OnMouseDown(Press(QPoint(150, 3))));
        doubleClick.answer = false;
        EXPECT_DOUBLE_EQ(control->GetStart(), 0.0);
        EXPECT_DOUBLE_EQ(control->GetEnd(), 199.0);
        ASSERT_EQ(r.calls.size(), 2u);
        EXPECT_EQ(r.calls[0].phase, 1);
        EXPECT_EQ(r.calls[1].phase, 0);
    }
    // The right button does nothing.
    {
        Recorder r;
        auto control = Make<HorizontalRangeRectControl>(QPoint(200, 7), r);
        (void)control->SetRange(0.25, 0.5);
        // The point is beyond the end, where the left button would make a step. The right button
        // is still reported as handled.
        EXPECT_TRUE(control->OnMouseDown(
            NMouseEvent(QPoint(150, 3), 0, nullptr, NMouseEvent::kRight, false)));
        EXPECT_TRUE(r.calls.empty());
    }
}

TEST_F(RangeControlTest, VerticalControlDragsAlongY)
{
    auto control = Make<VerticalRangeRectControl>(QPoint(7, 200), recorder);
    (void)control->SetRange(50.0 / 199.0, 100.0 / 199.0);
    // From y 75 to 85 the bar moves by 10, from 50 .. 100 to 60 .. 110; x stays at 3 throughout.
    drag.Play(QPoint(3, 75), {QPoint(3, 85)});
    EXPECT_TRUE(control->OnMouseDown(Press(QPoint(3, 75))));
    EXPECT_DOUBLE_EQ(control->GetStart(), 60.0);
    EXPECT_DOUBLE_EQ(control->GetEnd(), 110.0);
}

TEST_F(RangeControlTest, BracketControlKeepsItsEndsAndBarInside)
{
    // 200 x 20: track (1, 1, 198, 11), arm (1, 12, 198, 18).
    auto control = Make<HorizontalRangeUControl>(QPoint(200, 20), recorder);
    EXPECT_EQ(control->GetTrack(), QRect(1, 1, 198, 11));
    EXPECT_EQ(control->GetArm(), QRect(1, 12, 198, 18));
    // Unlike the rectangle control, which starts with both ends at the centre, the bracket starts
    // with its whole track selected.
    EXPECT_DOUBLE_EQ(control->GetStart(), 1.0);
    EXPECT_DOUBLE_EQ(control->GetEnd(), 198.0);
    // A move past the track's end stops flush with it, keeping the length.
    (void)control->SetRange(0.25, 0.5);
    // Taken before the moves, which may shift the bar but must not change its length.
    const double length = control->GetEnd() - control->GetStart();
    // 220 pixels to the right would carry the bar past 198, so both ends are held back together.
    drag.Play(QPoint(80, 5), {QPoint(300, 5)});
    EXPECT_TRUE(control->OnMouseDown(Press(QPoint(80, 5))));
    EXPECT_DOUBLE_EQ(control->GetEnd(), 198.0);
    EXPECT_DOUBLE_EQ(control->GetEnd() - control->GetStart(), length);
    // The bar now ends at 198, so the next press has to be made further right, at 175, to land on
    // it.
    drag.Play(QPoint(175, 5), {QPoint(-300, 5)});
    EXPECT_TRUE(control->OnMouseDown(Press(QPoint(175, 5))));
    EXPECT_DOUBLE_EQ(control->GetStart(), 1.0);
    EXPECT_DOUBLE_EQ(control->GetEnd() - control->GetStart(), length);
    // A symmetric resize stops at the arm's ends.
    (void)control->SetRange(0.4, 0.6);
    // y 15 lies in the arm, two pixels inside the start. Pulling to -50 would push both ends far
    // outside, so they stop at 1 and 198.
    drag.Play(QPoint(int(control->GetStart()) + 2, 15), {QPoint(-50, 15)});
    EXPECT_TRUE(control->OnMouseDown(Press(QPoint(int(control->GetStart()) + 2, 15))));
    EXPECT_DOUBLE_EQ(control->GetStart(), 1.0);
    EXPECT_DOUBLE_EQ(control->GetEnd(), 198.0);
    // The Ctrl drag of an end is clamped to the arm area.
    (void)control->SetRange(0.4, 0.6);
    // The end that is not dragged has to keep this value.
    const double start = control->GetStart();
    drag.keys = NMouseEvent::kControl;
    drag.Play(QPoint(int(control->GetEnd()), 5), {QPoint(500, 5)});
    EXPECT_TRUE(control->OnMouseDown(Press(QPoint(int(control->GetEnd()), 5), 2)));
    drag.keys = 0;
    EXPECT_DOUBLE_EQ(control->GetStart(), start);
    EXPECT_DOUBLE_EQ(control->GetEnd(), 198.0);
    // The quarter step of a short bar moves by at least 1 / 4, kept inside.
    (void)control->SetRange(1.0, 1.0);
    // The zero-length bar sits at 198 and the press is left of it. It becomes one pixel long; a
    // step of 0.25 would leave its end at 198.75, so it is held at 197 .. 198.
    EXPECT_TRUE(control->OnMouseDown(Press(QPoint(20, 5))));
    EXPECT_DOUBLE_EQ(control->GetStart(), 197.0);
    EXPECT_DOUBLE_EQ(control->GetEnd(), 198.0);
    // No double click in the bracket: a press on its bar is a move.
    doubleClick.answer = true;
    (void)control->SetRange(0.25, 0.5);
    const double before = control->GetStart();
    // Without points the button is released where it was pressed, a move by zero. A double click
    // honoured here would have changed the start.
    drag.Play(QPoint(80, 5), {});
    EXPECT_TRUE(control->OnMouseDown(Press(QPoint(80, 5))));
    doubleClick.answer = false;
    EXPECT_DOUBLE_EQ(control->GetStart(), before);
}
