/*
 * Runs a function once with its data after a delay, holding the pending calls in a list keyed by
 * the pair of function and data. Schedule adds or restarts an entry, and FireDue runs those whose
 * due time has come; the timer in each entry does not call the function itself. While m_firing is
 * nonzero, removed entries leave null slots so that running passes keep valid indices, and the
 * outermost pass closes the gaps.
 */
#include "ui/QDelayedCallbackManager.h"

#include "ui/XCallbackTimer.h"

#include <new>
#include <utility>

struct QDelayedCallbackManager::CallbackObject
{
    CallbackObject(Function f, void* d) : data(d), function(f) {}

    /// The due time becomes now + seconds; the wake-up timer restarts with the delay.
    void Restart(double seconds)
    {
        due = QClock::After(QClock::GetNow(), seconds);
        wakeUp.Start(seconds, nullptr, nullptr);
    }

    void* data;
    Function function;
    QClock::TimePoint due;
    XCallbackTimer wakeUp{-1.0, nullptr, nullptr}; // only wakes the message loop
};

QDelayedCallbackManager& QDelayedCallbackManager::Get()
{
    static QDelayedCallbackManager manager;
    return manager;
}

QDelayedCallbackManager::QDelayedCallbackManager() = default;

QDelayedCallbackManager::~QDelayedCallbackManager()
{
    m_entries.DeleteAll();
}

void QDelayedCallbackManager::Schedule(double seconds, Function function, void* data)
{
    const int index = Find(function, data);
    // A pair already pending is postponed, not added twice: scheduled for 5 seconds and again 2
    // seconds later for 5, it runs once, 7 seconds after the first call.
    if (index >= 0)
    {
        m_entries[index]->Restart(seconds);
        return;
    }
    auto entry = std::make_unique<CallbackObject>(function, data);
    entry->Restart(seconds);
    // The smart pointer keeps ownership until the list has accepted the entry, so a failed Add
    // frees it during the throw.
    if (!m_entries.Add(entry.get()))
        throw std::bad_alloc();
    entry.release();
}

void QDelayedCallbackManager::Remove(Function function, void* data)
{
    const int index = Find(function, data);
    if (index >= 0)
        Take(index);
}

void QDelayedCallbackManager::RemoveAll(const void* data)
{
    for (int i = m_entries.GetCount() - 1; i >= 0; --i)
    {
        if (m_entries[i] != nullptr && m_entries[i]->data == data)
        {
            delete m_entries[i];
            m_entries[i] = nullptr;
        }
    }
    if (m_firing == 0)
        RemoveNullSlots();
}

void QDelayedCallbackManager::FireDue()
{
    // A fired function may run a modal loop whose idle work fires again: slots are only
    // compacted when the outermost pass ends, so the indices of every pass stay valid.
    struct Firing
    {
        explicit Firing(QDelayedCallbackManager& m) : manager(m) { ++manager.m_firing; }
        ~Firing()
        {
            if (--manager.m_firing == 0)
                manager.RemoveNullSlots();
        }
        QDelayedCallbackManager& manager;
    };

    // Entries that callbacks append lie beyond this count and wait for another pass, so a function
    // rescheduling itself with no delay cannot keep this loop going.
    const int count = m_entries.GetCount();
    Firing firing(*this);
    for (int i = 0; i < count; ++i)
    {
        // An earlier callback or a nested pass may have emptied the slot. The clock is read again
        // for each entry, so time spent in callbacks counts.
        if (m_entries[i] == nullptr || QClock::GetNow() < m_entries[i]->due)
            continue;
        // Taken out before the call, so the function can schedule the same pair afresh and a
        // nested pass cannot run this entry again.
        const std::unique_ptr<CallbackObject> entry = Take(i);
        entry->function(entry->data);
    }
}

void QDelayedCallbackManager::DeleteAll()
{
    for (CallbackObject*& entry : m_entries)
    {
        delete entry;
        entry = nullptr;
    }
    if (m_firing == 0)
        RemoveNullSlots();
}

bool QDelayedCallbackManager::IsScheduled(Function function, const void* data) const
{
    return Find(function, data) >= 0;
}

int QDelayedCallbackManager::GetCount() const
{
    int count = 0;
    // Null slots left during a pass are not pending calls.
    for (const CallbackObject* entry : m_entries)
        if (entry != nullptr)
            ++count;
    return count;
}

int QDelayedCallbackManager::Find(Function function, const void* data) const
{
    for (int i = m_entries.GetCount() - 1; i >= 0; --i)
    {
        const CallbackObject* entry = m_entries[i];
        if (entry != nullptr && entry->function == function && entry->data == data)
            return i;
    }
    return -1;
}

std::unique_ptr<QDelayedCallbackManager::CallbackObject> QDelayedCallbackManager::Take(int index)
{
    std::unique_ptr<CallbackObject> entry(std::exchange(m_entries[index], nullptr));
    // During a pass the slot stays, null, and RemoveNullSlots drops it later.
    if (m_firing == 0)
        m_entries.RemoveAt(index);
    return entry;
}

void QDelayedCallbackManager::RemoveNullSlots()
{
    // Closes gaps in order: A, null, B becomes A, B, B with kept at 2, and the last slot is then
    // dropped without deleting B.
    int kept = 0;
    for (int i = 0; i < m_entries.GetCount(); ++i)
        if (m_entries[i] != nullptr)
            m_entries[kept++] = m_entries[i];
    m_entries.RemoveLast(m_entries.GetCount() - kept);
}
