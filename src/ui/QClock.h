#pragma once

#include "base/NDelay.h"

/// The monotonic clock of the timed work of the user-interface thread (delayed callbacks).
/// Without an installed clock it is NDelay's steady clock; tests install their own.
class QClock
{
public:
    using TimePoint = NDelay::Clock::time_point;

    QClock() = default;
    QClock(const QClock&) = delete;
    QClock& operator=(const QClock&) = delete;
    virtual ~QClock() = default;

    [[nodiscard]] virtual TimePoint Now() = 0;

    /// The installed clock's time, else the steady clock's.
    [[nodiscard]] static TimePoint GetNow();
    /// Installs clock (null: the steady clock) and answers the one it replaces; not owned.
    static QClock* Install(QClock* clock);
    /// now plus the delay of seconds as NDelay keeps it (whole milliseconds, within range; a NaN
    /// counts as 0).
    [[nodiscard]] static TimePoint After(TimePoint now, double seconds);
};
