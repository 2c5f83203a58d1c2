#pragma once

#include "ui/XCallbackTimer.h"

#include <wx/event.h>

#include <map>
#include <memory>
#include <vector>

/// The main frame's timers on wxTimer: each XCallbackTimer id runs one one-shot wxTimer, and a
/// fired timer goes to XCallbackTimer::Dispatch, after which the loop is woken for its idle work.
/// A timer that fires while the Esc poll of a progress scope lets only input through waits until
/// the loop runs again, as a timer message would wait in the queue. User-interface thread only.
class XTimerSource : public wxEvtHandler, public XCallbackTimer::Source
{
public:
    XTimerSource();
    XTimerSource(const XTimerSource&) = delete;
    XTimerSource& operator=(const XTimerSource&) = delete;
    ~XTimerSource() override;

    bool SetTimer(int id, int milliseconds) override;
    void KillTimer(int id) override;

private:
    class OneShot;

    void OnFired(int id);
    void DispatchDeferred();

    std::map<int, std::unique_ptr<OneShot>> m_running;
    // Fired timers are deleted later: a wxTimer must not die inside its own notification.
    std::vector<std::unique_ptr<OneShot>> m_fired;
    std::vector<int> m_deferred; // ids fired while only input was let through
};
