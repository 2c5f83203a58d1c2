#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"
#include "ui/QClock.h"
#include "ui/QCommander.h"
#include "ui/QMouseCapture.h"
#include "ui/XCallbackTimer.h"

#include <exception>
#include <memory>

class NView;
class QDrawContext;

/// A modal mouse task: made when a button goes down on a view, it runs until every button is
/// up and calls its steps: Begin, Track at each new position (in the view's own coordinates),
/// Erase before the next position is drawn, Hold while the pointer rests, End. It can keep the
/// position inside the view and scroll the view while the pointer lingers beyond its edge.
///
/// The task waits for events: the pointer's come from the installed QMouseCapture loop, and a
/// timer wakes it when a hold or a scroll step comes due, so nothing runs while nothing
/// happens, and timers and repaints go on during the task. Feedback is drawn through the
/// task's drawing context, XOR style, so that drawing it again erases it.
/// User-interface thread only.
class QMouseTrack : public QCommander, private QMouseCapture::Client
{
public:
    /// The widths around the view's screen rectangle in which the pointer scrolls it.
    struct Margins
    {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
    };

    /// view: not owned, outlives the task. holdPeriod in seconds (Hold comes once per period
    /// while the pointer rests). The modifier keys are read now.
    QMouseTrack(NView* view, bool keepInsideView, double holdPeriod);
    /// Deletes the drawing context.
    ~QMouseTrack() override;

    /// Turns on auto-scroll: at most one scroll every period seconds, by a quarter of the
    /// pointer's distance beyond the visible edge but at least step (view units per axis).
    void SetProportionalAutoScroll(const QPoint& step, double period, const Margins& margins);

    /// The modal loop, from pressPoint (as the caller takes it; the tools pass the press in the
    /// view's own coordinates). Returns when every button is up. An exception of a step ends
    /// the loop and passes on, after the application left the mouse-task state and the cursor
    /// was restored.
    void Run(const QPoint& pressPoint);
    /// The screen point of the last track step of the run; false before the first.
    [[nodiscard]] bool GetTrackedScreenPoint(QPoint& point) const;

protected:
    // The steps; all but Track do nothing in the base.
    virtual void Begin(const QPoint& pressPoint);
    virtual void End();
    /// point: the pointer in the view's own coordinates, scrolled and kept inside as asked.
    virtual void Track(const QPoint& point) = 0;
    /// Takes the last Track's drawing away.
    virtual void Erase();
    /// point: the pointer in the view's own coordinates.
    virtual void Hold(const QPoint& point);

    [[nodiscard]] NView* GetView() const { return m_view; }
    /// Made afresh for each run; null without a drawing layer.
    [[nodiscard]] QDrawContext* GetDrawContext() const { return m_context.get(); }
    [[nodiscard]] const QPoint& GetPressPoint() const { return m_pressPoint; }
    /// Begin may replace it.
    void SetPressPoint(const QPoint& point) { m_pressPoint = point; }
    /// kUnsetPoint until the first Track of a run.
    [[nodiscard]] const QPoint& GetLastPoint() const { return m_lastPoint; }
    /// True between a Track and the next Erase.
    [[nodiscard]] bool IsDrawn() const { return m_drawn; }
    /// 1 Shift, 2 Ctrl, 4 Alt, as at the last track step.
    [[nodiscard]] int GetKeys() const { return m_keys; }

private:
    using TimePoint = QClock::TimePoint;

    void OnPointer(const QMouseCapture::PointerState& state) override;
    static void OnTimer(void* task);
    /// Polls, keeping an exception for Run; the loop stops then.
    void PollSafely(const QMouseCapture::PointerState& state);
    /// One look at the pointer: the track step, then the hold test; then the timer is set for
    /// the next hold or scroll step.
    void Poll(const QMouseCapture::PointerState& state);
    void TrackStep(const QPoint& screenPoint, int keys);
    /// q scrolled when the pacing allows and q lies beyond the visible bounds.
    [[nodiscard]] QPoint AutoScroll(const QPoint& q);
    /// The scroll origin change q asks for, (0, 0) for none.
    [[nodiscard]] QPoint ScrollDelta(const QPoint& q) const;
    void ScheduleWakeUp();
    void StopLoop();

    std::unique_ptr<QDrawContext> m_context;
    NView* m_view; // not owned
    QPoint m_pressPoint;
    QPoint m_lastPoint = kUnsetPoint;
    int m_keys;
    bool m_autoScroll = false;
    bool m_keepInsideView;
    QPoint m_scrollStep;
    QRect m_scrollZone; // screen coordinates
    Margins m_margins;
    double m_scrollPeriod = 0.1;
    TimePoint m_scrollDue;
    double m_holdPeriod;
    TimePoint m_holdDue;
    bool m_drawn = false;

    // The run's loop state.
    QPoint m_reference = kUnsetPoint; // where the pointer rests
    bool m_scrollWanted = false;      // the pointer lies where a scroll step would move the view
    bool m_running = false;
    std::exception_ptr m_error; // thrown by a step inside the loop, rethrown by Run
    XCallbackTimer m_wakeUp{-1.0, nullptr, nullptr};
};
