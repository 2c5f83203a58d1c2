/*
 * Runs one-shot timers by pairing each running object with a positive id. Start asks the installed
 * source for a native timer and lists the object; when that timer fires, Dispatch looks the id up
 * in the list, stops the object and calls its callback. The list, the id counter and the source
 * are shared by the whole process.
 */
#include "ui/XCallbackTimer.h"

#include "base/NDynamicArray.h"

#include <climits>
#include <cmath>

namespace
{
struct TimerState
{
    NDynamicArray<XCallbackTimer*> running; // not owned
    int lastId = 0;
    XCallbackTimer::Source* source = nullptr; // not owned
};

/// Never destroyed: timers held by other process-wide objects may stop during exit.
TimerState& State()
{
    static TimerState* state = new TimerState;
    return *state;
}

int NextId()
{
    TimerState& state = State();
    // Ids stay positive for the life of the process.
    state.lastId = state.lastId == INT_MAX ? 1 : state.lastId + 1;
    return state.lastId;
}

// Expects a length that is not negative: 1.2345 seconds become 1234. Very long or infinite lengths
// give INT_MAX, since casting them to int would be undefined.
int ToMilliseconds(double seconds)
{
    const double milliseconds = std::trunc(seconds * 1000.0);
    return milliseconds >= double(INT_MAX) ? INT_MAX : int(milliseconds);
}
} // namespace

XCallbackTimer::XCallbackTimer(double seconds, Callback callback, void* data) : m_data(data)
{
    Start(seconds, callback, data);
}

XCallbackTimer::~XCallbackTimer()
{
    Stop();
}

void XCallbackTimer::Start(double seconds, Callback callback, void* data)
{
    // Comes first so that one object never holds two native timers.
    Stop();
    m_callback = callback;
    m_data = data;
    // Written as a negated comparison so that NaN, which compares false, returns here as well.
    if (!(seconds >= 0.0))
        return;
    TimerState& state = State();
    const int id = NextId();
    if (state.source == nullptr || !state.source->SetTimer(id, ToMilliseconds(seconds)))
        return;
    if (!state.running.Add(this))
    {
        // Without a list entry Dispatch could not find the timer, so the native one is cancelled
        // and m_id stays -1.
        state.source->KillTimer(id);
        return;
    }
    m_id = id;
}

void XCallbackTimer::Stop()
{
    if (m_id <= 0)
        return;
    TimerState& state = State();
    if (state.source != nullptr)
        state.source->KillTimer(m_id);
    state.running.Remove(this);
    m_id = -1;
}

bool XCallbackTimer::Dispatch(int id)
{
    NDynamicArray<XCallbackTimer*>& running = State().running;
    for (int i = running.GetCount() - 1; i >= 0; --i)
    {
        XCallbackTimer* timer = running[i];
        if (timer->m_id != id)
            continue;
        const Callback callback = timer->m_callback;
        void* data = timer->m_data;
        // Stopped before the call: the callback may restart the timer or delete it.
        timer->Stop();
        if (callback != nullptr)
            callback(data);
        return true;
    }
    return false;
}

XCallbackTimer::Source* XCallbackTimer::Install(Source* source)
{
    TimerState& state = State();
    Source* previous = state.source;
    state.source = source;
    return previous;
}
