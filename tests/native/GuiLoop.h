#pragma once

#include "native/XToolkitFunction.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/settings.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

/// How long a test waits for a state the program should reach: long enough for a busy machine.
inline constexpr std::chrono::milliseconds kWaitLimit = std::chrono::seconds(30);

/// Runs an event loop until limit has passed and then until nothing is left to handle (so that
/// a busy machine's late events are taken too), or until something in it calls ScheduleExit on
/// it.
inline void RunLoopFor(std::chrono::milliseconds limit)
{
    wxGUIEventLoop loop;
    bool due = false;
    const auto end = std::chrono::steady_clock::now() + limit + kWaitLimit;
    wxTimer deadline;
    deadline.Bind(wxEVT_TIMER,
                  [&due](wxTimerEvent&)
                  {
                      due = true;
                      wxWakeUpIdle();
                  });
    const auto settled = [&](wxIdleEvent& event)
    {
        event.Skip();
        if (!due)
            return;
        // A loop run inside this one (a menu's, a dialog's) is ended as before.
        if (wxEventLoopBase::GetActive() != &loop || !loop.Pending() ||
            std::chrono::steady_clock::now() >= end)
            loop.ScheduleExit();
        else
            event.RequestMore();
    };
    wxTheApp->Bind(wxEVT_IDLE, settled);
    (void)deadline.StartOnce(int(limit.count()));
    (void)loop.Run();
    wxTheApp->Unbind(wxEVT_IDLE, settled);
}

/// Runs an event loop until done answers true (looked at every few milliseconds) or limit has
/// passed; done's last answer.
inline bool RunLoopUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds limit = kWaitLimit)
{
    if (done())
        return true;
    const auto end = std::chrono::steady_clock::now() + limit;
    wxGUIEventLoop loop;
    wxTimer poll;
    poll.Bind(wxEVT_TIMER,
              [&](wxTimerEvent&)
              {
                  if (done() || std::chrono::steady_clock::now() >= end)
                      loop.ScheduleExit();
              });
    (void)poll.Start(5);
    (void)loop.Run();
    return done();
}

/// While it lives, notes what reaches the program's windows: the last pointer event's and the
/// last press's screen point, the left button's presses and releases, the menus opened and closed
/// (a pop-up menu's own loop included) and the idle passes.
class EventWitness : public wxEventFilter
{
public:
    EventWitness() { wxEvtHandler::AddFilter(this); }
    EventWitness(const EventWitness&) = delete;
    EventWitness& operator=(const EventWitness&) = delete;
    ~EventWitness() override { wxEvtHandler::RemoveFilter(this); }

    /// Sees events before every filter added since (a double-click wait's, a drag start's),
    /// which may take them out of the dispatch.
    void ToFront()
    {
        wxEvtHandler::RemoveFilter(this);
        wxEvtHandler::AddFilter(this);
    }

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_IDLE)
            ++idles;
        else if (type == wxEVT_MENU_OPEN)
            ++menusOpened;
        else if (type == wxEVT_MENU_CLOSE)
            ++menusClosed;
        else if (type == wxEVT_MOTION || type == wxEVT_ENTER_WINDOW || type == wxEVT_LEFT_DOWN ||
                 type == wxEVT_LEFT_UP || type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_DOWN ||
                 type == wxEVT_RIGHT_UP)
        {
            if (auto* window = dynamic_cast<wxWindow*>(event.GetEventObject()))
                pointer = window->ClientToScreen(static_cast<wxMouseEvent&>(event).GetPosition());
            if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_DOWN)
                down = pointer;
            if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK)
                ++leftDowns;
            else if (type == wxEVT_LEFT_UP)
                ++leftUps;
            else if (type == wxEVT_RIGHT_DOWN)
                ++rightDowns;
            else if (type == wxEVT_RIGHT_UP)
                ++rightUps;
        }
        return Event_Skip;
    }

    wxPoint pointer{-1, -1};
    /// The screen point of the last press.
    wxPoint down{-1, -1};
    int leftDowns = 0;
    int leftUps = 0;
    int rightDowns = 0;
    int rightUps = 0;
    int menusOpened = 0;
    int menusClosed = 0;
    /// Idle events seen: one or more each time the program has no event left to handle.
    int idles = 0;
};

/// What a step does, and the state that shows the program has taken it.
struct PointerStep
{
    std::function<void()> act;
    std::function<bool()> taken = [] { return true; };
};

/// A deliberate pause longer than the double-click time, as a first step, so that a first press
/// is never taken as the second click of the gesture before.
inline PointerStep DoubleClickPause()
{
    const auto begun = std::make_shared<std::chrono::steady_clock::time_point>();
    const auto pause =
        std::chrono::milliseconds(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC) + 100);
    return {[begun] { *begun = std::chrono::steady_clock::now(); },
            [begun, pause] { return std::chrono::steady_clock::now() - *begun >= pause; }};
}

/// How deep the toolkit's dispatch of events and timers is nested now.
inline int DispatchDepth()
{
    static const auto depth = ToolkitFunction<int (*)()>("g_main_depth");
    return depth != nullptr ? depth() : 0;
}

/// Runs the steps from a timer of whatever loop runs (a mouse task's or a drag's own, say), each
/// once the one before it has been taken, then the loop until the last one has been taken and
/// settled answers true; false when that did not come within limit. Past the limit the steps
/// left run at once, so that a button pressed is let go and a nested loop ends; the answer is
/// false then too.
inline bool RunSteps(
    const std::vector<PointerStep>& steps,
    const std::function<bool()>& settled = [] { return true; },
    std::chrono::milliseconds limit = kWaitLimit)
{
    std::size_t next = 0;
    bool late = false;
    const auto end = std::chrono::steady_clock::now() + limit;
    // Where each running step began, innermost last: the loop then active and the dispatch depth.
    struct Acting
    {
        wxEventLoopBase* loop;
        int depth;
    };
    std::vector<Acting> acting;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   // Due again before a step runs: a step may run a loop of its own (a drag's, a
                   // dialog's), which runs the steps after it.
                   if (next < steps.size())
                       (void)timer.StartOnce(20);
                   late = late || std::chrono::steady_clock::now() >= end;
                   // The simulator yields to the loop it was called from before it sends its
                   // input: a step run from that yield would reach the server first. A loop that
                   // an event handled there runs (a drag's, a menu's) runs the steps on.
                   if (!late && !acting.empty() &&
                       acting.back().loop == wxEventLoopBase::GetActive() &&
                       DispatchDepth() <= acting.back().depth + 1)
                       return;
                   while (next < steps.size() && (next == 0 || late || steps[next - 1].taken()))
                   {
                       acting.push_back({wxEventLoopBase::GetActive(), DispatchDepth()});
                       steps[next++].act();
                       acting.pop_back();
                       if (!late)
                           break;
                   }
               });
    (void)timer.StartOnce(20);
    const bool done = RunLoopUntil(
        [&]
        { return next == steps.size() && (steps.empty() || steps.back().taken()) && settled(); },
        limit);
    timer.Stop();
    return done && !late;
}

/// Pointer steps the program takes when a pointer event of its own reaches it at the point (at
/// once when the pointer was there already: no event comes then), when its button (the left or
/// the right one) has gone down where the pointer stood when it was pressed, and when it has
/// gone up.
inline PointerStep MoveStep(EventWitness& witness, const wxPoint& point)
{
    auto already = std::make_shared<bool>(false);
    return {[&witness, point, already]
            {
                witness.ToFront();
                *already = wxGetMousePosition() == point;
                (void)wxUIActionSimulator().MouseMove(point);
            },
            [&witness, point, already] { return *already || witness.pointer == point; }};
}
inline PointerStep DownStep(EventWitness& witness, int button = wxMOUSE_BTN_LEFT)
{
    int EventWitness::*const downs =
        button == wxMOUSE_BTN_RIGHT ? &EventWitness::rightDowns : &EventWitness::leftDowns;
    auto before = std::make_shared<int>(0);
    auto at = std::make_shared<wxPoint>();
    return {[&witness, before, at, downs, button]
            {
                witness.ToFront();
                *before = witness.*downs;
                *at = wxGetMousePosition();
                (void)wxUIActionSimulator().MouseDown(button);
            },
            [&witness, before, at, downs]
            { return witness.*downs > *before && witness.down == *at; }};
}
inline PointerStep UpStep(EventWitness& witness, int button = wxMOUSE_BTN_LEFT)
{
    int EventWitness::*const ups =
        button == wxMOUSE_BTN_RIGHT ? &EventWitness::rightUps : &EventWitness::leftUps;
    auto before = std::make_shared<int>(0);
    return {[&witness, before, ups, button]
            {
                witness.ToFront();
                *before = witness.*ups;
                (void)wxUIActionSimulator().MouseUp(button);
            },
            [&witness, before, ups] { return witness.*ups > *before; }};
}

/// True once a window holds the pointer (a drag past a press's wait for a double click, the wait
/// for a drag's start).
inline bool PointerHeld()
{
    return wxWindow::GetCapture() != nullptr;
}

/// A move of the pointer that no state of the program shows taken (one the wait for a drag's
/// start swallows, one the toolkit's drag takes outside every target of the program): taken
/// after a deliberate pause.
inline PointerStep PacedMoveTo(const wxPoint& point)
{
    const auto sent = std::make_shared<std::chrono::steady_clock::time_point>();
    return {[point, sent]
            {
                *sent = std::chrono::steady_clock::now();
                (void)wxUIActionSimulator().MouseMove(point);
            },
            [sent]
            { return std::chrono::steady_clock::now() - *sent >= std::chrono::milliseconds(150); }};
}

/// Runs steps (keys, a click) from a timer of whatever loop runs once a menu has opened after it
/// was made: an open menu holds the keyboard and the pointer, so that they reach it in their
/// order, one after another at once. Closed once that menu has closed again.
class MenuSteps
{
public:
    explicit MenuSteps(std::vector<std::function<void()>> steps) : m_steps(std::move(steps))
    {
        m_timer.Bind(wxEVT_TIMER,
                     [this](wxTimerEvent&)
                     {
                         if (m_ran || m_witness.menusOpened == 0)
                             return;
                         m_ran = true;
                         m_timer.Stop();
                         for (const auto& step : m_steps)
                             step();
                     });
        (void)m_timer.Start(20);
    }
    [[nodiscard]] bool Opened() const { return m_witness.menusOpened > 0; }
    [[nodiscard]] bool Closed() const
    {
        return m_ran && m_witness.menusClosed >= m_witness.menusOpened;
    }

private:
    std::vector<std::function<void()>> m_steps;
    EventWitness m_witness;
    bool m_ran = false;
    wxTimer m_timer;
};

/// A step that types key.
inline std::function<void()> Key(int key)
{
    return [key] { (void)wxUIActionSimulator().Char(key); };
}
