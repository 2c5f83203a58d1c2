#pragma once

#include "base/NDelay.h"
#include "ui/QClock.h"

#include <chrono>

/// Time that moves only when told; installed while it lives.
class ManualClock : public QClock
{
public:
    ManualClock() : m_previous(Install(this)) {}
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;
    ~ManualClock() override { Install(m_previous); }
    TimePoint Now() override { return m_now; }
    void Advance(double seconds)
    {
        m_now +=
            std::chrono::duration_cast<TimePoint::duration>(std::chrono::duration<double>(seconds));
    }

private:
    QClock* m_previous;
    TimePoint m_now = NDelay::Clock::now();
};

/// A clock one second further at every look, so that every Esc poll is due; installed while it
/// lives.
class RunningClock : public QClock
{
public:
    RunningClock() : m_previous(Install(this)) {}
    RunningClock(const RunningClock&) = delete;
    RunningClock& operator=(const RunningClock&) = delete;
    ~RunningClock() override { Install(m_previous); }
    TimePoint Now() override
    {
        m_now += std::chrono::seconds(1);
        return m_now;
    }

private:
    QClock* m_previous;
    TimePoint m_now = NDelay::Clock::now();
};
