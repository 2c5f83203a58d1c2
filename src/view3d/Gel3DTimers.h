#pragma once

#include "ui/QClock.h"

/// What the 3D view's timers move: the report's "Next" icon and its pane's runs and view.
class Gel3DAnimated
{
public:
    virtual ~Gel3DAnimated() = default;
    /// Whether the pane's scene is the one drawn last; only that one advances.
    [[nodiscard]] virtual bool IsCurrentScene() = 0;
    virtual void NextRun() = 0;
    /// The "Next" button shows the next picture of the run animation.
    virtual void AdvanceNextIcon() = 0;
    /// In degrees.
    virtual void GetViewAngles(double& azimuth, double& elevation) = 0;
    virtual void Rotate(double elevation, double azimuth) = 0;
};

/// The run animation: a delayed callback that shows the next run at each tick and schedules
/// itself again (no thread). Deleting it removes its pending call.
class SequenceThread
{
public:
    /// Ticks once at once.
    SequenceThread(Gel3DAnimated& target, int position, int maximum);
    SequenceThread(const SequenceThread&) = delete;
    SequenceThread& operator=(const SequenceThread&) = delete;
    ~SequenceThread();

    /// From the next scheduling on: (maximum - position) x 1.9 / maximum + 0.1 seconds.
    void SetSpeed(int position, int maximum);
    [[nodiscard]] double GetPeriod() const { return m_period; }

private:
    static void Tick(void* data);

    Gel3DAnimated& m_target; // not owned; outlives the timer
    double m_period = 0;
};

/// The auto rotation: a delayed callback that turns the view's azimuth at each tick and
/// schedules itself again (no thread). A tick that comes late turns as far as the time really
/// elapsed asks, unless the user turned the view in between. Deleting it removes its pending
/// call.
class Rotate3DThread
{
public:
    /// Ticks once at once.
    Rotate3DThread(Gel3DAnimated& target, int position, int maximum);
    Rotate3DThread(const Rotate3DThread&) = delete;
    Rotate3DThread& operator=(const Rotate3DThread&) = delete;
    ~Rotate3DThread();

    /// A turn takes (maximum - position) x 29 / maximum + 1 seconds, a degree at a time, or
    /// at ticks of 0.04 s with a step as large as that asks.
    void SetSpeed(int position, int maximum);
    [[nodiscard]] double GetPeriod() const { return m_period; }
    /// Degrees a tick.
    [[nodiscard]] int GetStep() const { return m_step; }

private:
    static void Tick(void* data);

    Gel3DAnimated& m_target; // not owned; outlives the timer
    double m_period = 0;
    int m_step = 1;
    double m_lastAzimuth = -1;
    double m_lastElevation = -1;
    QClock::TimePoint m_lastTime;
};
