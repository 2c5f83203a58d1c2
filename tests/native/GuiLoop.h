#pragma once

#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

/// Runs an event loop until limit has passed or something in it calls ScheduleExit on it.
inline void RunLoopFor(std::chrono::milliseconds limit)
{
    wxGUIEventLoop loop;
    wxTimer deadline;
    deadline.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.ScheduleExit(); });
    (void)deadline.StartOnce(int(limit.count()));
    (void)loop.Run();
}

/// Runs an event loop until done answers true (looked at every few milliseconds) or limit has
/// passed; done's last answer.
inline bool RunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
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

/// Runs steps one after another from timers of whatever loop runs (a pop-up menu's own, say):
/// the first after 400 ms, the others 100 ms apart.
class TimedSteps
{
public:
    explicit TimedSteps(std::vector<std::function<void()>> steps) : m_steps(std::move(steps))
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Next(); });
        (void)m_timer.StartOnce(400);
    }

private:
    void Next()
    {
        if (m_next < m_steps.size())
            m_steps[m_next++]();
        if (m_next < m_steps.size())
            (void)m_timer.StartOnce(100);
    }

    std::vector<std::function<void()>> m_steps;
    std::size_t m_next = 0;
    wxTimer m_timer;
};

/// A step that types key.
inline std::function<void()> Key(int key)
{
    return [key] { (void)wxUIActionSimulator().Char(key); };
}
