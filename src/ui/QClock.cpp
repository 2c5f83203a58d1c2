/*
 * Gives timed work its current time, from an installed clock or the steady one, and its deadlines.
 */
#include "ui/QClock.h"

#include <atomic>

namespace
{
std::atomic<QClock*> s_clock{nullptr};

/// NDelay's tick: 100 ns.
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
} // namespace

QClock::TimePoint QClock::GetNow()
{
    QClock* clock = s_clock.load(std::memory_order_acquire);
    return clock != nullptr ? clock->Now() : NDelay::Clock::now();
}

QClock* QClock::Install(QClock* clock)
{
    // One atomic step swaps the clocks, so the caller can later reinstall the one it got back.
    return s_clock.exchange(clock, std::memory_order_acq_rel);
}

QClock::TimePoint QClock::After(TimePoint now, double seconds)
{
    NDelay delay(0.0);
    delay.SetDelay(seconds);
    // 1.5 seconds is 15,000,000 ticks of 100 ns.
    return now + std::chrono::duration_cast<NDelay::Clock::duration>(Ticks(delay.GetDelay()));
}
