/*
 * Two self-rescheduling callbacks drive the 3D view: one steps through the runs, the other turns
 * the azimuth. Each constructor sets the period before its first tick, because that tick queues
 * the next call with it. The queue holds a raw pointer to the timer, so the destructors remove the
 * pending call. While the target's scene is not the current one, the view rests but the ticks go
 * on.
 */
#include "view3d/Gel3DTimers.h"

#include "ui/QDelayedCallbackManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace
{
/// The shortest tick of the auto rotation, in seconds.
constexpr double kShortestRotationPeriod = 0.04;
} // namespace

SequenceThread::SequenceThread(Gel3DAnimated& target, int position, int maximum) : m_target(target)
{
    SetSpeed(position, maximum);
    Tick(this);
}

SequenceThread::~SequenceThread()
{
    QDelayedCallbackManager::Get().Remove(&Tick, this);
}

void SequenceThread::SetSpeed(int position, int maximum)
{
    // Maximum must not be 0. Of 9, position 7 gives about 0.52 s, position 9 gives 0.1 s.
    m_period = (maximum - position) * 1.9 / maximum + 0.1;
}

void SequenceThread::Tick(void* data)
{
    auto* timer = static_cast<SequenceThread*>(data);
    timer->m_target.AdvanceNextIcon();
    if (timer->m_target.IsCurrentScene())
        timer->m_target.NextRun();
    QDelayedCallbackManager::Get().Schedule(timer->m_period, &Tick, timer);
}

Rotate3DThread::Rotate3DThread(Gel3DAnimated& target, int position, int maximum)
    : m_target(target), m_lastTime(QClock::GetNow())
{
    SetSpeed(position, maximum);
    m_lastTime = QClock::GetNow();
    Tick(this);
}

Rotate3DThread::~Rotate3DThread()
{
    QDelayedCallbackManager::Get().Remove(&Tick, this);
}

void Rotate3DThread::SetSpeed(int position, int maximum)
{
    const double turn = (maximum - position) * 29.0 / maximum + 1;
    m_period = turn / 360;
    m_step = 1;
    // Position 7 of 9 makes a turn of 7.44 s, or 0.021 s a degree; that is too short, so the tick
    // becomes 0.04 s and the step 1.93, rounded to 2 degrees.
    if (m_period <= kShortestRotationPeriod)
    {
        m_period = kShortestRotationPeriod;
        m_step = std::max(1, int(std::lround(360 / turn * kShortestRotationPeriod)));
    }
}

void Rotate3DThread::Tick(void* data)
{
    auto* timer = static_cast<Rotate3DThread*>(data);
    // Queued before the scene check, so that the early return does not end the rotation.
    QDelayedCallbackManager::Get().Schedule(timer->m_period, &Tick, timer);
    Gel3DAnimated& target = timer->m_target;
    if (!target.IsCurrentScene())
        return;
    double azimuth = 0;
    double elevation = 0;
    target.GetViewAngles(azimuth, elevation);
    const QClock::TimePoint now = QClock::GetNow();
    const double elapsed = std::chrono::duration<double>(now - timer->m_lastTime).count();
    // With a step of 2 and a period of 0.04 s, a tick after 0.1 s turns an untouched view by 5
    // degrees.
    int step = timer->m_step;
    // Unturned by the user since the last tick: catch up with the time that really went by.
    if (azimuth == timer->m_lastAzimuth && elevation == timer->m_lastElevation)
        step = int(std::lround(step * elapsed / timer->m_period));
    target.Rotate(0, step);
    // Read back after the turn, because the next tick compares for exact equality to notice a turn
    // made in between.
    target.GetViewAngles(timer->m_lastAzimuth, timer->m_lastElevation);
    timer->m_lastTime = now;
}
