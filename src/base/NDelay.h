#pragma once

#include <chrono>
#include <cstdint>

/// A delay and the moment it ends, on the monotonic clock so that setting the wall clock
/// neither stalls nor hastens it.
class NDelay
{
public:
    using Clock = std::chrono::steady_clock;

    /// Sets the delay and starts it now.
    explicit NDelay(double seconds);

    /// Whole milliseconds of seconds (truncated toward zero); the end is not moved.
    void SetDelay(double seconds);
    [[nodiscard]] bool IsDue() const;
    /// The end becomes now plus the delay.
    void Restart();

    /// In units of 100 ns.
    [[nodiscard]] std::int64_t GetDelay() const { return m_delay; }
    [[nodiscard]] Clock::time_point GetEnd() const { return m_end; }

private:
    std::int64_t m_delay = 0;
    Clock::time_point m_end;
};
