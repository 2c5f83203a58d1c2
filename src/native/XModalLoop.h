#pragma once

#include "ui/QModalLoop.h"

#include <functional>
#include <utility>
#include <vector>

/// The modal loop of dialog runs over wx: each run is a nested wxGUIEventLoop that dispatches
/// one event at a time, asks its client after each, and runs the client's idle work once each
/// time the queue runs empty. Runs nest; Exit ends the innermost. The application installs one.
/// User-interface thread only.
class XModalLoop : public QModalLoop
{
public:
    void Run(Client& client) override;
    void Exit() override;

    /// Called each time a run's queue runs empty, before the client's idle work. The toolkit's
    /// idle event never comes in these runs: what waits for the loop to fall idle hears of it
    /// here.
    void SetIdleListener(std::function<void()> listener) { m_idleListener = std::move(listener); }

private:
    struct RunState
    {
        bool exit = false;
    };

    std::vector<RunState*> m_runs; // innermost last; not owned
    std::function<void()> m_idleListener;
};
