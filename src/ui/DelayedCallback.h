#pragma once

#include "base/NRing.h"

#include <functional>

/// A one-shot job for the next idle pass of the user-interface thread: posted, then run once by
/// RunDelayedCallbacks, which unlinks it first. The object belongs to whoever posts it; the
/// queue only links it, and deleting a queued object takes it out of the queue.
///
/// Any thread may post. A post from another thread than the user-interface thread calls the
/// wake hook, so that the user-interface thread gets to its idle work; the callback still runs
/// on the user-interface thread.
class DelayedCallback : private DoubleRingNode // the link in the queue
{
public:
    DelayedCallback() = default;
    DelayedCallback(const DelayedCallback&) = delete;
    DelayedCallback& operator=(const DelayedCallback&) = delete;
    virtual ~DelayedCallback();

    virtual void Run() = 0;

    /// Queues callback unless it is queued already; with moveToFront a queued callback is taken
    /// out and queued again, so it runs after the others.
    static void Post(DelayedCallback* callback, bool moveToFront = false);
    [[nodiscard]] bool IsQueued() const;
    /// Takes the callback out of the queue when it is queued; it does not run.
    void Cancel();

    /// Installs the function that wakes the user-interface thread (empty: none). The thread
    /// that installs it is taken for the user-interface thread.
    static void SetWakeHook(std::function<void()> hook);

protected:
    /// With displayWork, a callback of the display refresh: RunDisplayCallbacks runs it too.
    explicit DelayedCallback(bool displayWork) : m_displayWork(displayWork) {}

private:
    friend void RunDelayedCallbacks();
    friend void RunDisplayCallbacks();

    /// With the queue's mutex held.
    [[nodiscard]] bool IsQueuedLocked() const { return next != this; }

    const bool m_displayWork = false;
};

/// Runs the queued callbacks, the one that waited longest first; one posted during the pass runs
/// in the same pass. A callback that throws has already left the queue; the others stay queued.
void RunDelayedCallbacks();

/// Runs the queued callbacks of the display refresh alone, in the same order; the others stay
/// queued. For loops that hold the rest of the idle work back (a message box).
void RunDisplayCallbacks();
