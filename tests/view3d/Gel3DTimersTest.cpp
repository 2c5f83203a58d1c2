#include "view3d/Gel3DTimers.h"

#include "ui/QDelayedCallbackManager.h"

#include "ManualClock.h"

#include <gtest/gtest.h>

// The run animation and the auto rotation: their periods and steps, ticks that reschedule
// themselves through the test clock, and only the scene drawn last moving.
namespace
{
/// A view that counts what the timers ask of it.
class CountingView : public Gel3DAnimated
{
public:
    bool IsCurrentScene() override { return current; }
    void NextRun() override { ++nextRuns; }
    void AdvanceNextIcon() override { ++icons; }
    void GetViewAngles(double& azimuth, double& elevation) override
    {
        azimuth = this->azimuth;
        elevation = this->elevation;
    }
    void Rotate(double elevation, double azimuth) override
    {
        this->elevation += elevation;
        this->azimuth += azimuth;
        lastTurn = azimuth;
    }

    bool current = true;
    int nextRuns = 0;
    int icons = 0;
    double azimuth = 25;
    double elevation = 45;
    double lastTurn = 0;
};

class Gel3DTimers : public ::testing::Test
{
protected:
    ~Gel3DTimers() override { QDelayedCallbackManager::Get().DeleteAll(); }

    /// Time moves on and the due ticks run.
    void Wait(double seconds)
    {
        clock.Advance(seconds);
        QDelayedCallbackManager::Get().FireDue();
    }

    ManualClock clock;
};
} // namespace

TEST_F(Gel3DTimers, SequencePeriodFollowsTheSliderPosition)
{
    CountingView view;
    SequenceThread timer(view, 7, 9);
    const struct
    {
        int position;
        double period;
    } cases[] = {{9, 0.1}, {0, 2.0}, {7, 0.5222}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.position);
        timer.SetSpeed(c.position, 9);
        EXPECT_NEAR(timer.GetPeriod(), c.period, 1e-4);
    }
}

TEST_F(Gel3DTimers, RotationSpeedGivesPeriodAndStep)
{
    CountingView view;
    Rotate3DThread timer(view, 7, 9);
    const struct
    {
        int position;
        double period;
        int step;
    } cases[] = {
        {7, 0.04, 2},        // 7.444 s a turn
        {9, 0.04, 14},       // 1 s a turn
        {0, 30.0 / 360, 1},  // 30 s a turn: a degree every 0.083 s
        {4, 17.111 / 360, 1} // slower than a degree every 0.04 s
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.position);
        timer.SetSpeed(c.position, 9);
        EXPECT_NEAR(timer.GetPeriod(), c.period, 1e-4);
        EXPECT_EQ(timer.GetStep(), c.step);
    }
}

TEST_F(Gel3DTimers, SequenceTicksAtOnceThenAtEachPeriod)
{
    CountingView view;
    {
        SequenceThread timer(view, 7, 9);
        EXPECT_EQ(view.nextRuns, 1);
        Wait(0.5);
        EXPECT_EQ(view.nextRuns, 1);
        Wait(0.03);
        EXPECT_EQ(view.nextRuns, 2);
        Wait(0.53);
        EXPECT_EQ(view.nextRuns, 3);
        EXPECT_EQ(view.icons, 3);
    }
    // Gone with its timer.
    EXPECT_EQ(QDelayedCallbackManager::Get().GetCount(), 0);
    Wait(5);
    EXPECT_EQ(view.nextRuns, 3);
}

TEST_F(Gel3DTimers, OnlyTheSceneDrawnLastAdvances)
{
    CountingView front;
    CountingView behind;
    behind.current = false;
    SequenceThread first(front, 9, 9);
    SequenceThread second(behind, 9, 9);
    Rotate3DThread firstTurn(front, 7, 9);
    Rotate3DThread secondTurn(behind, 7, 9);
    for (int i = 0; i < 10; ++i)
        Wait(0.1);
    EXPECT_EQ(front.nextRuns, 11);
    EXPECT_EQ(behind.nextRuns, 0);
    // The one behind keeps rescheduling: the icon moves, the runs and the view do not.
    EXPECT_EQ(behind.icons, 11);
    EXPECT_GT(front.azimuth, 25);
    EXPECT_EQ(behind.azimuth, 25);
    EXPECT_EQ(QDelayedCallbackManager::Get().GetCount(), 4);
}

TEST_F(Gel3DTimers, RotationCatchesUpAfterAStall)
{
    CountingView view;
    Rotate3DThread timer(view, 7, 9);
    EXPECT_EQ(view.lastTurn, 2); // the first tick: the plain step
    Wait(0.04);
    EXPECT_EQ(view.lastTurn, 2);
    Wait(1.0);
    EXPECT_EQ(view.lastTurn, 50);
}

TEST_F(Gel3DTimers, RotationTakesThePlainStepAfterTheUserTurned)
{
    CountingView view;
    Rotate3DThread timer(view, 7, 9);
    view.azimuth += 30; // the user's own turn
    Wait(1.0);
    EXPECT_EQ(view.lastTurn, 2);
}
