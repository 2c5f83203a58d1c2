#include "native/XModalLoop.h"

#include <wx/app.h>
#include <wx/evtloop.h>

void XModalLoop::Run(Client& client)
{
    wxGUIEventLoop loop;
    const wxEventLoopActivator activator(&loop);
    RunState state;
    m_runs.push_back(&state);
    struct Unlist
    {
        std::vector<RunState*>& runs;
        ~Unlist() { runs.pop_back(); }
    } unlist{m_runs};

    bool handled = true; // events were handled since the last idle work
    while (!state.exit && client.KeepRunning())
    {
        if (!loop.Pending() && handled)
        {
            handled = false;
            // Events queued to handlers (CallAfter, wxQueueEvent) wait for the loop to go idle:
            // this loop never lets the toolkit's own idle processing run.
            if (wxTheApp != nullptr && wxTheApp->HasPendingEvents())
            {
                wxTheApp->ProcessPendingEvents();
                handled = true;
                continue;
            }
            if (m_idleListener)
                m_idleListener();
            client.OnIdle();
            continue; // the idle work may have ended the run or queued events
        }
        // Blocks until an event comes. Its answer is of no use here: it also says "quit" when no
        // toolkit main loop runs around this one.
        (void)loop.Dispatch();
        handled = true;
    }
}

void XModalLoop::Exit()
{
    if (m_runs.empty())
        return;
    m_runs.back()->exit = true;
    // A run blocked waiting for an event wakes up and sees it.
    wxWakeUpIdle();
}
