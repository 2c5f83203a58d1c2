/*
 * Keeps pending callbacks in one process-wide ring guarded by a mutex. Posting links a callback
 * right behind the head, and the two run functions take from the other end, so the order is first
 * in, first out. They unlink a callback under the lock and run it after the lock is released, so
 * Run may post, cancel or delete callbacks, itself included, without blocking on the mutex.
 */
#include "ui/DelayedCallback.h"

#include <mutex>
#include <thread>
#include <utility>

namespace
{
struct Queue
{
    std::mutex mutex;
    DoubleRingNode head; // the newest callback follows it, the oldest precedes it
    std::function<void()> wake;
    std::thread::id uiThread;
};

/// Never destroyed: callbacks owned by other process-wide objects may leave it during exit.
Queue& GetQueue()
{
    static Queue* queue = new Queue;
    return *queue;
}
} // namespace

DelayedCallback::~DelayedCallback()
{
    Queue& queue = GetQueue();
    std::scoped_lock lock(queue.mutex);
    DoubleRing::Unlink(this);
}

void DelayedCallback::Post(DelayedCallback* callback, bool moveToFront)
{
    Queue& queue = GetQueue();
    // Filled under the lock but called after it is released, so a hook that posts or replaces the
    // hook does not block on the mutex.
    std::function<void()> wake;
    {
        std::scoped_lock lock(queue.mutex);
        // A callback already queued keeps its place, and no wake is sent for it.
        if (callback->IsQueuedLocked() && !moveToFront)
            return;
        DoubleRing::InsertAfter(&queue.head, callback);
        if (queue.wake && std::this_thread::get_id() != queue.uiThread)
            wake = queue.wake;
    }
    if (wake)
        wake();
}

bool DelayedCallback::IsQueued() const
{
    std::scoped_lock lock(GetQueue().mutex);
    return IsQueuedLocked();
}

void DelayedCallback::Cancel()
{
    std::scoped_lock lock(GetQueue().mutex);
    DoubleRing::Unlink(this);
}

void DelayedCallback::SetWakeHook(std::function<void()> hook)
{
    Queue& queue = GetQueue();
    std::scoped_lock lock(queue.mutex);
    queue.wake = std::move(hook);
    queue.uiThread = std::this_thread::get_id();
}

void RunDelayedCallbacks()
{
    Queue& queue = GetQueue();
    for (;;)
    {
        DelayedCallback* callback;
        {
            std::scoped_lock lock(queue.mutex);
            if (queue.head.previous == &queue.head)
                return;
            callback = static_cast<DelayedCallback*>(queue.head.previous);
            DoubleRing::Unlink(callback);
        }
        callback->Run();
    }
}

void RunDisplayCallbacks()
{
    Queue& queue = GetQueue();
    for (;;)
    {
        DelayedCallback* callback = nullptr;
        {
            std::scoped_lock lock(queue.mutex);
            // The scan restarts at the oldest entry after each run, since the ring may change
            // while the lock is free. With A (plain), then B and C (display) queued, B runs, then
            // C, and A stays.
            for (DoubleRingNode* node = queue.head.previous; node != &queue.head;
                 node = node->previous)
                if (static_cast<DelayedCallback*>(node)->m_displayWork)
                {
                    callback = static_cast<DelayedCallback*>(node);
                    break;
                }
            if (callback == nullptr)
                return;
            DoubleRing::Unlink(callback);
        }
        callback->Run();
    }
}
