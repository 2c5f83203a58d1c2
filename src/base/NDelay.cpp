#include "base/NDelay.h"

#include <algorithm>
#include <cmath>

namespace
{
/// Longest delay kept, in milliseconds (about 100 years): the end must fit the clock's range.
constexpr double kMaxMilliseconds = 100.0 * 365.25 * 86400.0 * 1000.0;
constexpr std::int64_t kTicksPerMillisecond = 10000;
} // namespace

NDelay::NDelay(double seconds)
{
    SetDelay(seconds);
    Restart();
}

void NDelay::SetDelay(double seconds)
{
    double milliseconds = std::trunc(seconds * 1000.0);
    // NaN and huge values would make the conversion to an integer undefined.
    if (std::isnan(milliseconds))
        milliseconds = 0.0;
    milliseconds = std::clamp(milliseconds, -kMaxMilliseconds, kMaxMilliseconds);
    m_delay = std::int64_t(milliseconds) * kTicksPerMillisecond;
}

bool NDelay::IsDue() const
{
    return Clock::now() >= m_end;
}

void NDelay::Restart()
{
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
    m_end = Clock::now() + std::chrono::duration_cast<Clock::duration>(Ticks(m_delay));
}
