#pragma once

#include "ui/QClock.h"
#include "ui/XCallbackTimer.h"

#include <chrono>
#include <map>
#include <utility>
#include <vector>

/// Time that moves only when told, with the main frame's timers on it: installed as the clock
/// and the timer source while it lives. Advance fires the timers that come due, in order of
/// their due times, through XCallbackTimer::Dispatch, as the native loop would.
class FakeTimeline : public QClock, public XCallbackTimer::Source
{
public:
    FakeTimeline()
        : m_previousClock(QClock::Install(this)), m_previousSource(XCallbackTimer::Install(this))
    {
    }
    ~FakeTimeline() override
    {
        XCallbackTimer::Install(m_previousSource);
        QClock::Install(m_previousClock);
    }

    TimePoint Now() override { return m_now; }

    bool SetTimer(int id, int milliseconds) override
    {
        started.emplace_back(id, milliseconds);
        if (accept)
            m_due[id] = m_now + std::chrono::milliseconds(milliseconds);
        return accept;
    }
    void KillTimer(int id) override
    {
        killed.push_back(id);
        m_due.erase(id);
    }

    /// Moves the clock forward by seconds, firing every timer due on the way at its due time.
    void Advance(double seconds)
    {
        const TimePoint end = m_now + std::chrono::duration_cast<TimePoint::duration>(
                                          std::chrono::duration<double>(seconds));
        for (;;)
        {
            auto next = m_due.end();
            for (auto it = m_due.begin(); it != m_due.end(); ++it)
                if (it->second <= end && (next == m_due.end() || it->second < next->second))
                    next = it;
            if (next == m_due.end())
                break;
            const int id = next->first;
            m_now = next->second;
            m_due.erase(next);
            fired.push_back(id);
            XCallbackTimer::Dispatch(id);
        }
        m_now = end;
    }

    /// The timers set and not killed or fired.
    [[nodiscard]] int Pending() const { return int(m_due.size()); }

    bool accept = true;                       // the answer of SetTimer
    std::vector<std::pair<int, int>> started; // (id, milliseconds)
    std::vector<int> killed;
    std::vector<int> fired;

private:
    TimePoint m_now{std::chrono::hours(1)};
    std::map<int, TimePoint> m_due;
    QClock* m_previousClock;
    XCallbackTimer::Source* m_previousSource;
};
