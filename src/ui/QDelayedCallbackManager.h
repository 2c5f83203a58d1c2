#pragma once

#include "base/NDynamicArray.h"
#include "ui/QClock.h"

#include <memory>

class XCallbackTimer;

/// Plain functions with a data pointer, each run once on the user-interface thread after a delay
/// in seconds, by the application's idle work. Scheduling the same function with the same data
/// again only restarts its delay, so a burst of requests yields one call. Each scheduled call
/// keeps a wake-up timer so that the message loop wakes when the call is due.
/// User-interface thread only.
class QDelayedCallbackManager
{
public:
    using Function = void (*)(void* data);

    /// The one manager.
    [[nodiscard]] static QDelayedCallbackManager& Get();

    QDelayedCallbackManager();
    QDelayedCallbackManager(const QDelayedCallbackManager&) = delete;
    QDelayedCallbackManager& operator=(const QDelayedCallbackManager&) = delete;
    virtual ~QDelayedCallbackManager();

    /// Schedules function(data) for seconds from now; an existing call of the pair is moved to
    /// that time instead. A negative delay gets no wake-up timer: the call runs at the first
    /// idle pass after its time.
    void Schedule(double seconds, Function function, void* data);
    /// Deletes the scheduled call of the pair, if any.
    void Remove(Function function, void* data);
    /// Deletes every scheduled call with data; objects call it before they go.
    void RemoveAll(const void* data);
    /// Runs the calls whose time has come, each once; calls scheduled during a pass wait for the
    /// next one. A fired function may run a pass of its own (the idle work of a modal loop). A
    /// call that throws is deleted, and the exception passes on once the manager is in order
    /// again; the calls not yet looked at wait for the next pass.
    void FireDue();
    /// Deletes every scheduled call without running it.
    void DeleteAll();

    [[nodiscard]] bool IsScheduled(Function function, const void* data) const;
    [[nodiscard]] int GetCount() const;

private:
    struct CallbackObject;

    /// Index of the pair's entry, searching from the last; -1 when absent.
    [[nodiscard]] int Find(Function function, const void* data) const;
    /// Takes the entry at index out: its slot becomes null while firing, else goes.
    std::unique_ptr<CallbackObject> Take(int index);
    void RemoveNullSlots();

    int m_firing = 0;                            // depth of the FireDue passes running
    NDynamicArray<CallbackObject*> m_entries{8}; // owned; null slots only while firing
};
