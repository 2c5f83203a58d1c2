#include "view/QMouseTrack.h"

#include "RecordingCursorDevice.h"
#include "UiFakes.h"
#include "ui/QApplication.h"
#include "ui/QDelayedCallbackManager.h"
#include "view/NMouseEvent.h"
#include "view/NView.h"
#include "view/QDrawContext.h"
#include "view/QInputDevice.h"
#include "view/QRootPane.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
/// Where the root pane's client area lies on the screen.
constexpr QPoint kPaneOnScreen(1000, 500);

std::string Text(const QPoint& p)
{
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

/// A native window at kPaneOnScreen with a fixed client size.
class PanePeer : public QRootPane::Peer
{
public:
    QPoint GetClientSize() override { return QPoint(400, 300); }
    void Invalidate(const QRect&) override {}
    void Validate(const QRect&) override {}
    QPoint ClientToScreen(const QPoint& point) override { return point + kPaneOnScreen; }
    QPoint ScreenToClient(const QPoint& point) override { return point - kPaneOnScreen; }
    bool HasFocus() override { return false; }
    bool ContainsScreenPoint(const QPoint& point) override
    {
        return QRect(0, 0, 399, 299).Contains(point - kPaneOnScreen);
    }
    QRect GetRectInParent() override { return QRect(0, 0, 399, 299); }
    void Place(const QRect&) override {}
    int GetScrollPosition(QRootPane::ScrollBar) override { return 0; }
    void SetScrollPosition(QRootPane::ScrollBar, int) override {}
    QRootPane::ScrollRange GetScrollRange(QRootPane::ScrollBar) override { return {}; }
    void SetScrollRange(QRootPane::ScrollBar, const QRootPane::ScrollRange&) override {}
    void ScrollPixels(const QPoint&) override {}
};

class PanePeerFactory : public QRootPane::PeerFactory
{
public:
    PanePeerFactory() : m_previous(QRootPane::InstallPeerFactory(this)) {}
    ~PanePeerFactory() override { QRootPane::InstallPeerFactory(m_previous); }
    std::unique_ptr<QRootPane::Peer> Create(QRootPane&, QBaseWindow*, bool, bool, const QPoint&,
                                            const QPoint&) override
    {
        return std::make_unique<PanePeer>();
    }

private:
    QRootPane::PeerFactory* m_previous;
};

/// Keeps its children in a list of its own, as the panes of the program do.
template <class Base> class WithChildren : public Base
{
public:
    using Base::Base;
    void GetChildren(RBaseArray& children) const override
    {
        children.Init(m_children.data(), int(m_children.size()));
    }
    void AddChild(NVisualObject* child) override { m_children.push_back(child); }
    void RemoveChild(NVisualObject* child) override { std::erase(m_children, child); }

private:
    std::vector<NVisualObject*> m_children;
};

/// The task's view: notes its redraws (with the context's origin) and the pointer moves the
/// views receive.
class Canvas : public NView
{
public:
    using NView::NView;
    void Draw(QDrawContext& context, const QRect& /*rect*/) override
    {
        redrawOrigins.push_back(context.GetOrigin());
    }
    void OnMouseMove(const NMouseEvent& event, bool& handled) override
    {
        moves.push_back(event.point);
        handled = true;
    }

    std::vector<QPoint> redrawOrigins;
    std::vector<QPoint> moves; // window coordinates
};

/// Draws nothing; the task reads its origin and clip.
class BlankContext : public QDrawContext
{
public:
    explicit BlankContext(NBaseView& view) : QDrawContext(&view) {}
    void SetPenRGB(const QColor&, int) override {}
    void DrawLine(const QPoint&, const QPoint&) override {}
    void FillRectRGB(const QRect&, const QColor&) override {}
};

class BlankContextFactory : public QDrawContext::Factory
{
public:
    BlankContextFactory() : m_previous(QDrawContext::Install(this)) {}
    ~BlankContextFactory() override { QDrawContext::Install(m_previous); }
    std::unique_ptr<QDrawContext> Create(NBaseView& view) override
    {
        return std::make_unique<BlankContext>(view);
    }

private:
    QDrawContext::Factory* m_previous;
};

/// The pointer, played from a script: each step lets time pass with the pointer where it is
/// (the timers due meanwhile fire), then moves it or changes the button and tells the loop.
class ScriptedPointer : public QInputDevice, public QMouseCapture
{
public:
    struct Step
    {
        double wait;
        bool event;
        QPoint screen;
        bool buttonDown;
    };

    explicit ScriptedPointer(FakeTimeline& timeline)
        : m_timeline(timeline), m_previousDevice(QInputDevice::Install(this)),
          m_previousCapture(QMouseCapture::Install(this))
    {
    }
    ~ScriptedPointer() override
    {
        QMouseCapture::Install(m_previousCapture);
        QInputDevice::Install(m_previousDevice);
    }

    /// The pointer before the run, with the button down or not.
    void Start(const QPoint& screen, bool buttonDown)
    {
        m_state = PointerState{screen, buttonDown, keys};
    }
    void MoveTo(double wait, const QPoint& screen) { steps.push_back({wait, true, screen, true}); }
    void Wait(double seconds) { steps.push_back({seconds, false, {}, true}); }
    /// Where the last move left the pointer.
    void Release(double wait)
    {
        QPoint at = m_state.screen;
        for (const Step& step : steps)
            if (step.event)
                at = step.screen;
        steps.push_back({wait, true, at, false});
    }

    bool GetMouseState(QPoint& screen) override
    {
        screen = m_state.screen;
        return m_state.buttonDown;
    }
    int GetModifierKeys() override { return keys; }
    bool IsKeyDown(int) override { return false; }

    void Run(Client& client) override
    {
        ++runs;
        m_exit = false;
        while (!m_exit)
        {
            if (steps.empty())
            {
                ADD_FAILURE() << "the script ended while the task still runs";
                client.OnPointer(PointerState{m_state.screen, false, keys});
                continue;
            }
            const Step step = steps.front();
            steps.pop_front();
            // A native loop cannot carry exceptions: the client keeps them.
            EXPECT_NO_THROW(m_timeline.Advance(step.wait));
            if (m_exit || !step.event)
                continue;
            m_state = PointerState{step.screen, step.buttonDown, keys};
            EXPECT_NO_THROW(client.OnPointer(m_state));
        }
    }
    void Exit() override { m_exit = true; }

    std::deque<Step> steps;
    int keys = 0;
    int runs = 0;

private:
    FakeTimeline& m_timeline;
    QInputDevice* m_previousDevice;
    QMouseCapture* m_previousCapture;
    PointerState m_state;
    bool m_exit = false;
};

/// Logs its steps with the time since the task was made and, for Track, the origin its drawing
/// context is set to; throws from the step named by throwAt.
class LoggingTask : public QMouseTrack
{
public:
    LoggingTask(NView* view, bool keepInside, double holdPeriod)
        : QMouseTrack(view, keepInside, holdPeriod), m_start(QClock::GetNow())
    {
    }

    std::vector<std::string> log;
    std::string throwAt; // "track 2", "hold 1" ...
    QApplication::State stateInBegin = QApplication::State::Initial;
    int keysInTrack = -1;
    QCursor* cursorInBegin = nullptr; // applied by Begin

protected:
    void Begin(const QPoint& pressPoint) override
    {
        stateInBegin = QApplication::Get()->GetState();
        if (cursorInBegin != nullptr)
            (void)cursorInBegin->Apply();
        log.push_back("begin " + Text(pressPoint));
    }
    void Track(const QPoint& point) override
    {
        keysInTrack = GetKeys();
        log.push_back("track " + Text(point) + " o" +
                      std::to_string(GetDrawContext()->GetOrigin().y));
        Step("track", ++m_tracks);
    }
    void Erase() override { log.push_back("erase"); }
    void Hold(const QPoint& point) override
    {
        log.push_back("hold " + Text(point) + " @" + std::to_string(Milliseconds()));
        Step("hold", ++m_holds);
    }
    void End() override { log.push_back("end"); }

private:
    long Milliseconds() const
    {
        return long(
            std::chrono::duration_cast<std::chrono::milliseconds>(QClock::GetNow() - m_start)
                .count());
    }
    void Step(const std::string& name, int count)
    {
        if (throwAt == name + " " + std::to_string(count))
            throw std::runtime_error(throwAt);
    }

    QClock::TimePoint m_start;
    int m_tracks = 0;
    int m_holds = 0;
};

/// A root pane at kPaneOnScreen (400 x 300) holding a frame at (50, 40) of 200 x 100, which
/// clips a canvas of 400 x 300 placed at its top-left corner: the canvas shows its part
/// (0, 0)-(199, 99), so its own point (x, y) lies on the screen at (1050 + x, 540 + y).
class QMouseTrackTest : public ::testing::Test
{
protected:
    QMouseTrackTest()
    {
        pane = std::make_unique<WithChildren<QRootPane>>(false, false);
        frame = std::make_unique<WithChildren<NView>>(pane.get(), QPoint(200, 100));
        pane->AddChild(frame.get());
        canvas = std::make_unique<Canvas>(frame.get(), QPoint(400, 300));
        frame->AddChild(canvas.get());
        frame->MoveTo(QPoint(50, 40));
        pane->SetRootPane(pane.get(), kMaximalRect);
        application.SetState(QApplication::State::Normal);
    }
    ~QMouseTrackTest() override { QDelayedCallbackManager::Get().DeleteAll(); }

    static QPoint Screen(int x, int y) { return QPoint(1050 + x, 540 + y); }

    FakeTimeline timeline;
    ScriptedPointer pointer{timeline};
    PanePeerFactory peers;
    BlankContextFactory contexts;
    QApplication application;
    std::unique_ptr<WithChildren<QRootPane>> pane;
    std::unique_ptr<WithChildren<NView>> frame;
    std::unique_ptr<Canvas> canvas; // destroyed first
};

using Log = std::vector<std::string>;

// Begin gets the press point, Track every new position in the canvas's own coordinates (kept
// inside the canvas when asked), Erase comes before each further Track and once before End.
TEST_F(QMouseTrackTest, PressTrackAndEndInViewCoordinates)
{
    struct Case
    {
        const char* name;
        bool keepInside;
        Log expected;
    };
    const std::vector<Case> cases = {
        {"Free",
         false,
         {"begin (10,10)", "track (10,10) o40", "erase", "track (20,20) o40", "erase",
          "track (450,20) o40", "erase", "end"}},
        {"KeptInside",
         true,
         {"begin (10,10)", "track (10,10) o40", "erase", "track (20,20) o40", "erase",
          "track (399,20) o40", "erase", "end"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        canvas->moves.clear();
        LoggingTask task(canvas.get(), c.keepInside, 0.25);
        pointer.keys = NMouseEvent::kShift;
        pointer.Start(Screen(10, 10), true);
        pointer.MoveTo(0.05, Screen(20, 20));
        pointer.MoveTo(0.05, Screen(20, 20));
        pointer.MoveTo(0.05, Screen(450, 20));
        pointer.Release(0.05);

        task.Run(QPoint(10, 10));

        EXPECT_EQ(task.log, c.expected);
        EXPECT_EQ(task.keysInTrack, NMouseEvent::kShift);
        EXPECT_EQ(task.stateInBegin, QApplication::State::MouseTask);
        EXPECT_EQ(application.GetState(), QApplication::State::Normal);
        // Only the positions inside the canvas reach the views under the pointer.
        EXPECT_EQ(canvas->moves, (std::vector<QPoint>{QPoint(60, 50), QPoint(70, 60)}));
        timeline.Advance(10);
        EXPECT_EQ(task.log.size(), c.expected.size()) << "a step came after the task ended";
    }
}

TEST_F(QMouseTrackTest, ButtonAlreadyUpGivesOnlyBeginAndEnd)
{
    LoggingTask task(canvas.get(), false, 0.25);
    pointer.Start(Screen(10, 10), false);

    task.Run(QPoint(10, 10));

    EXPECT_EQ(task.log, (Log{"begin (10,10)", "end"}));
    EXPECT_EQ(pointer.runs, 0);
}

// Resting within 2 pixels calls Hold once per period; moving does not restart the period, so
// the hold due during a movement comes as soon as the pointer rests.
TEST_F(QMouseTrackTest, HoldComesOncePerPeriodWhileThePointerRests)
{
    LoggingTask task(canvas.get(), false, 0.25);
    pointer.Start(Screen(10, 10), true);
    pointer.MoveTo(0.1, Screen(12, 11));    // within 2 pixels: still resting
    pointer.Wait(0.45);                     // holds at 0.25 and 0.5
    pointer.MoveTo(0.0, Screen(40, 40));    // 0.55
    pointer.MoveTo(0.1, Screen(70, 70));    // 0.65
    pointer.MoveTo(0.15, Screen(100, 100)); // 0.8, after resting at (70, 70) from 0.65
    pointer.Release(0.3);

    task.Run(QPoint(10, 10));

    Log holds;
    for (const std::string& line : task.log)
        if (line.rfind("hold", 0) == 0)
            holds.push_back(line);
    EXPECT_EQ(holds, (Log{"hold (12,11) @250", "hold (12,11) @500", "hold (70,70) @750",
                          "hold (100,100) @1000"}));
}

// A pointer beyond the canvas's visible part scrolls it once per period by a quarter of the
// distance (at least the step), never beyond its extent; each scroll erases the feedback,
// redraws the canvas through the task's context and tracks the shifted point again.
TEST_F(QMouseTrackTest, AutoScrollFollowsThePointerBeyondTheVisibleEdge)
{
    struct Case
    {
        const char* name;
        int beyond; // below the visible bottom edge (own y 99)
        Log expected;
        std::vector<int> redrawOrigins; // window y of the canvas at each redraw
    };
    const std::vector<Case> cases = {
        {"FortyBeyond",
         40,
         {"begin (100,50)", "track (100,50) o40", "erase", "track (100,139) o40", "erase",
          "track (100,149) o30", "erase", "track (100,159) o20", "erase", "track (100,169) o10",
          "erase", "track (100,179) o0", "erase", "end"},
         {30, 20, 10, 0}},
        {"FarBeyondStopsAtTheExtent",
         800,
         {"begin (100,50)", "track (100,50) o40", "erase", "track (100,299) o40", "erase",
          "track (100,299) o-160", "erase", "end"},
         {-160}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        canvas->MoveTo(QPoint(0, 0)); // unscrolled
        canvas->redrawOrigins.clear();
        LoggingTask task(canvas.get(), true, 0.25);
        task.SetProportionalAutoScroll(QPoint(2, 2), 0.05, {10000, 10000, 10000, 10000});
        pointer.Start(Screen(100, 50), true);
        pointer.MoveTo(0, Screen(100, 99 + c.beyond));
        pointer.Wait(0.22); // scroll steps due at 0.05, 0.1, 0.15 and 0.2
        pointer.Release(0);

        task.Run(QPoint(100, 50));

        EXPECT_EQ(task.log, c.expected);
        std::vector<int> origins;
        for (const QPoint& origin : canvas->redrawOrigins)
            origins.push_back(origin.y);
        EXPECT_EQ(origins, c.redrawOrigins);
    }
}

// An exception from a step leaves Run, whether the step ran before the loop, for a pointer
// event or for the timer; the application is out of the mouse-task state, the cursor is the
// one from before, the loop has ended and no step comes afterwards.
TEST_F(QMouseTrackTest, ExceptionLeavesTheTaskAndRestoresTheApplication)
{
    RecordingCursorDevice device;
    QCursor before{QCursorResource(7001)};
    QCursor during{QCursorResource(7002)};
    struct Case
    {
        const char* name;
        const char* throwAt;
        int loopRuns;
    };
    const std::vector<Case> cases = {
        {"FirstTrack", "track 1", 0},
        {"TrackOfAPointerEvent", "track 2", 1},
        {"HoldOfTheTimer", "hold 1", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        (void)before.Apply();
        pointer.runs = 0;
        pointer.steps.clear();
        LoggingTask task(canvas.get(), false, 0.25);
        task.throwAt = c.throwAt;
        pointer.Start(Screen(10, 10), true);
        pointer.Wait(0.3);
        pointer.MoveTo(0, Screen(20, 20));
        pointer.Release(0.1);
        task.cursorInBegin = &during;

        EXPECT_THROW(task.Run(QPoint(10, 10)), std::runtime_error);

        EXPECT_EQ(task.stateInBegin, QApplication::State::MouseTask);
        EXPECT_EQ(application.GetState(), QApplication::State::Normal);
        EXPECT_EQ(application.GetMouseTask(), nullptr);
        EXPECT_EQ(QCursor::GetCurrent(), &before);
        EXPECT_EQ(pointer.runs, c.loopRuns);
        const std::size_t steps = task.log.size();
        timeline.Advance(10);
        EXPECT_EQ(task.log.size(), steps) << "a step came after the task ended";
    }
}
} // namespace
