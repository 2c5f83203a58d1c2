#pragma once

#include <atomic>
#include <thread>

/// Base of the worker threads: a subclass overrides Run, which polls IsStopRequested.
///
/// The destructor stops and joins a running thread, but a subclass's own members are gone by
/// then: a subclass whose Run uses them calls Stop in its own destructor.
class Thread
{
public:
    Thread();
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    /// False when a thread is held (running, or ended and not yet collected by Stop) or when
    /// no thread can be created.
    bool Start();
    /// False when no thread is held. Otherwise requests a stop and waits, without time limit,
    /// for the thread to end. Never call it from Run: it would wait for itself.
    bool Stop();
    /// Written by Stop and the destructor on the owner's thread, read by Run on the worker.
    [[nodiscard]] bool IsStopRequested() const;

    /// Runs thread->Run() and gives the exit code: 1 for true, 0 for false, 1 when it throws.
    static int StartRoutine(Thread* thread);

protected:
    /// The work of the new thread; the base does nothing and answers true.
    virtual bool Run();

private:
    std::thread m_thread;
    std::atomic<bool> m_stopRequested{false};
};
