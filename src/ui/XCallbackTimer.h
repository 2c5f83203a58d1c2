#pragma once

/// A one-shot timer of the main frame that calls a plain function with a data pointer when it
/// fires. Every start takes the next id of a process-wide counter (1, 2, 3 ...); the native side
/// (the Source) runs a timer under that id and hands it back to Dispatch when it fires.
/// User-interface thread only.
class XCallbackTimer
{
public:
    using Callback = void (*)(void* data);

    /// The timers of the main frame; the native layer installs one when the frame exists.
    class Source
    {
    public:
        virtual ~Source() = default;
        /// Starts a one-shot timer that fires after milliseconds (0 or more) and then calls
        /// XCallbackTimer::Dispatch(id) on the user-interface thread; false when it cannot.
        virtual bool SetTimer(int id, int milliseconds) = 0;
        /// Also called for a timer that has just fired; nothing then.
        virtual void KillTimer(int id) = 0;
    };

    /// Starts at once (see Start); callback may be null.
    XCallbackTimer(double seconds, Callback callback, void* data);
    XCallbackTimer(const XCallbackTimer&) = delete;
    XCallbackTimer& operator=(const XCallbackTimer&) = delete;
    virtual ~XCallbackTimer();

    /// Stops the timer, stores callback and data, and unless seconds is negative or not a number
    /// starts it under a new id for seconds (whole milliseconds, truncated). Without a source, or
    /// when the source refuses, the timer stays stopped.
    void Start(double seconds, Callback callback, void* data);
    /// Nothing when the timer is not running.
    void Stop();
    [[nodiscard]] bool IsRunning() const { return m_id > 0; }
    /// The id while running, else -1.
    [[nodiscard]] int GetId() const { return m_id; }

    /// Fires the running timer of that id: it is stopped, then its callback (if any) is called,
    /// so the callback may restart or delete its timer. False, calling nothing, when no running
    /// timer has the id.
    static bool Dispatch(int id);

    /// Installs source (null: none) and answers the one it replaces; not owned.
    static Source* Install(Source* source);

private:
    void* m_data = nullptr;
    int m_id = -1;
    Callback m_callback = nullptr;
};
