#pragma once

/// The message loop of a modal dialog run: it dispatches the events of the user-interface thread
/// (to every window, so timers and repaints go on) until its client is done. The native layer
/// implements it with a nested event loop; tests install scripted events. User-interface thread
/// only.
class QModalLoop
{
public:
    /// The run a loop serves.
    class Client
    {
    public:
        virtual ~Client() = default;
        /// Asked after every event handled; false ends the run.
        [[nodiscard]] virtual bool KeepRunning() = 0;
        /// The queue ran empty after events were handled: once each time.
        virtual void OnIdle() = 0;
    };

    QModalLoop() = default;
    QModalLoop(const QModalLoop&) = delete;
    QModalLoop& operator=(const QModalLoop&) = delete;
    virtual ~QModalLoop() = default;

    /// Dispatches events until client.KeepRunning() answers false or Exit is called. Runs nest;
    /// an exception thrown while an event is handled leaves the run.
    virtual void Run(Client& client) = 0;
    /// The innermost Run returns once the event being handled is done.
    virtual void Exit() = 0;

    /// Installs loop (null: none) and answers the one it replaces; not owned.
    static QModalLoop* Install(QModalLoop* loop);
    /// Null when none is installed.
    [[nodiscard]] static QModalLoop* Get();
};
