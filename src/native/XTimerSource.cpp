/*
 * Runs each timer id on a one-shot wxTimer and hands its firing to XCallbackTimer::Dispatch. A
 * started timer sits in m_running; firing or KillTimer moves it to m_fired, which is emptied once
 * the loop handles the queued call. An id that fires inside a yield barring timers waits in
 * m_deferred for DispatchDeferred.
 */
#include "native/XTimerSource.h"

#include "native/XApplication.h"

#include <wx/evtloop.h>
#include <wx/timer.h>

#include <algorithm>
#include <utility>

class XTimerSource::OneShot : public wxTimer
{
public:
    OneShot(XTimerSource& source, int id) : m_source(source), m_id(id) {}
    void Notify() override { m_source.OnFired(m_id); }

private:
    XTimerSource& m_source;
    int m_id;
};

namespace
{
/// True inside a yield that lets no timer through (the Esc poll of a progress scope).
bool TimersHeldBack()
{
    const wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    return loop != nullptr && loop->IsYielding() &&
           !loop->IsEventAllowedInsideYield(wxEVT_CATEGORY_TIMER);
}
} // namespace

XTimerSource::XTimerSource() = default;

XTimerSource::~XTimerSource() = default;

bool XTimerSource::SetTimer(int id, int milliseconds)
{
    // Setting an id again replaces its pending timer; if the new one fails to start, the id has
    // none.
    KillTimer(id);
    auto timer = std::make_unique<OneShot>(*this, id);
    if (!timer->StartOnce(std::max(milliseconds, 0)))
        return false;
    m_running[id] = std::move(timer);
    return true;
}

void XTimerSource::KillTimer(int id)
{
    const auto found = m_running.find(id);
    if (found == m_running.end())
        return;
    found->second->Stop();
    m_fired.push_back(std::move(found->second));
    m_running.erase(found);
    CallAfter([this] { m_fired.clear(); });
}

void XTimerSource::OnFired(int id)
{
    const auto found = m_running.find(id);
    if (found == m_running.end())
        return;
    // Taken out before the dispatch, so a callback can set the same id again without touching the
    // timer that is still notifying.
    m_fired.push_back(std::move(found->second));
    m_running.erase(found);
    CallAfter([this] { m_fired.clear(); });

    if (TimersHeldBack())
    {
        m_deferred.push_back(id);
        CallAfter(&XTimerSource::DispatchDeferred);
        return;
    }
    try
    {
        (void)XCallbackTimer::Dispatch(id);
    }
    catch (...)
    {
        XApplication::ReportCurrentException();
    }
    wxWakeUpIdle();
}

void XTimerSource::DispatchDeferred()
{
    std::vector<int> ids;
    // Takes the whole list, so ids deferred during a dispatch do not disturb the iteration, and
    // further queued calls may find it empty.
    ids.swap(m_deferred);
    for (const int id : ids)
    {
        // One try for each id, so an exception from one does not hold up the rest.
        try
        {
            (void)XCallbackTimer::Dispatch(id);
        }
        catch (...)
        {
            XApplication::ReportCurrentException();
        }
    }
    wxWakeUpIdle();
}
