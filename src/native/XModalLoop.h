#pragma once

#include "ui/QModalLoop.h"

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

private:
    struct RunState
    {
        bool exit = false;
    };

    std::vector<RunState*> m_runs; // innermost last; not owned
};
