#pragma once

#include <wx/evtloop.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>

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
