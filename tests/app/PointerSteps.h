#pragma once

// Pointer and key steps for tests that drive their own windows with the toolkit's simulator:
// each step waits until the program has taken the one before it, however long a loaded machine
// takes, instead of counting on the events' timing.

#include "GuiLoop.h"

#include "ui/QApplication.h"
#include "view/QMouseTrack.h"

#include <wx/gdicmn.h>
#include <wx/settings.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

/// What a step does, and the state that shows the program has taken it.
struct PointerStep
{
    std::function<void()> act;
    std::function<bool()> taken = [] { return true; };
};

/// True while no mouse task runs and nothing holds the pointer.
inline bool NoMouseTask()
{
    const QApplication* application = QApplication::Get();
    return wxWindow::GetCapture() == nullptr &&
           (application == nullptr || application->GetMouseTask() == nullptr);
}

/// True once a drag holds the pointer (past a press's wait for a double click).
inline bool PointerHeld()
{
    return wxWindow::GetCapture() != nullptr;
}

/// True once the running mouse task has taken the pointer at the screen point as its last step.
inline bool PointerTakenAt(const wxPoint& point)
{
    const QApplication* application = QApplication::Get();
    const QMouseTrack* task = application != nullptr ? application->GetMouseTask() : nullptr;
    QPoint at;
    return task != nullptr && task->GetTrackedScreenPoint(at) && at.x == point.x && at.y == point.y;
}

/// Runs the steps from a timer of whatever loop runs (a mouse task's own, say), each once the
/// one before it has been taken, then the loop until the last one has been taken, no mouse task
/// runs and settled answers true; false when that did not come within limit. Past the limit the
/// steps left run at once, so that a button pressed is let go and a mouse task's loop ends.
/// The steps begin after a deliberate pause longer than the double-click time, so that a first
/// press is never taken as the second click of the gesture before.
inline bool RunPointerSteps(
    std::vector<PointerStep> steps, const std::function<bool()>& settled = [] { return true; },
    std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    const auto begun = std::chrono::steady_clock::now();
    const auto pause = std::chrono::milliseconds(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC) + 100);
    steps.insert(steps.begin(),
                 PointerStep{[] {},
                             [begun, pause]
                             { return std::chrono::steady_clock::now() - begun >= pause; }});
    std::size_t next = 0;
    const auto end = std::chrono::steady_clock::now() + limit;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   const bool late = std::chrono::steady_clock::now() >= end;
                   while (next < steps.size() && (next == 0 || late || steps[next - 1].taken()))
                   {
                       steps[next++].act();
                       if (!late)
                           break;
                   }
               });
    (void)timer.Start(20);
    const bool done = RunLoopUntil(
        [&]
        {
            return next == steps.size() && (steps.empty() || steps.back().taken()) &&
                   NoMouseTask() && settled();
        },
        limit);
    timer.Stop();
    return done;
}
