/*
 * Checks one-shot timers that call back through a plain function pointer, with a fake timeline as
 * the timer source. The timeline notes the id and milliseconds of each start and the id of each
 * kill, and Advance moves its clock so that due timers fire. Note collects the data pointers it is
 * handed in s_calls, which SetUp empties because it outlives a single test. SelfHandling covers
 * callbacks that change the timer while it is firing.
 */
#include "ui/XCallbackTimer.h"

#include "UiFakes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
std::vector<void*> s_calls;

void Note(void* data)
{
    s_calls.push_back(data);
}

class XCallbackTimerTest : public ::testing::Test
{
protected:
    void SetUp() override { s_calls.clear(); }

    // As a fixture member the timeline exists before a test body builds a timer and outlives it.
    FakeTimeline timeline;
    int data = 7;
};

TEST_F(XCallbackTimerTest, FiresOnceAfterItsDelayAndStops)
{
    XCallbackTimer timer(0.25, &Note, &data);
    timeline.Advance(0.249);
    EXPECT_TRUE(s_calls.empty());
    timeline.Advance(0.001);
    ASSERT_EQ(s_calls.size(), 1u);
    EXPECT_EQ(s_calls[0], &data);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.GetId(), -1);
    timeline.Advance(10.0);
    EXPECT_EQ(s_calls.size(), 1u);
}

TEST_F(XCallbackTimerTest, DelayBecomesWholeMilliseconds)
{
    struct Case
    {
        const char* name;
        double seconds;
        int milliseconds;
    };
    // Seconds times 1000, cut and not rounded: 1.9999 gives 1999.9 and so 1999, while 1e12 gives
    // 1e15, beyond an int, and is capped at INT_MAX.
    const Case cases[] = {
        {"Quarter", 0.25, 250},
        {"Zero", 0.0, 0},
        {"Truncated", 1.9999, 1999},
        {"Huge", 1e12, INT_MAX},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        timeline.started.clear();
        XCallbackTimer timer(test.seconds, nullptr, nullptr);
        ASSERT_EQ(timeline.started.size(), 1u);
        EXPECT_EQ(timeline.started[0].second, test.milliseconds);
        EXPECT_EQ(timeline.started[0].first, timer.GetId());
    }
}

TEST_F(XCallbackTimerTest, NegativeOrNotANumberStopsAndStartsNothing)
{
    for (double seconds : {-1.0, std::nan("")})
    {
        SCOPED_TRACE(seconds);
        XCallbackTimer timer(1.0, &Note, &data);
        // Read before Start, which stops the timer; the old id is needed to check the kill and the
        // dispatch.
        const int id = timer.GetId();
        timeline.started.clear();
        timer.Start(seconds, &Note, &data);
        EXPECT_FALSE(timer.IsRunning());
        EXPECT_TRUE(timeline.started.empty());
        EXPECT_EQ(timeline.killed.back(), id);
        EXPECT_FALSE(XCallbackTimer::Dispatch(id));
    }
    EXPECT_TRUE(s_calls.empty());
}

TEST_F(XCallbackTimerTest, StartsTakeConsecutiveIdsAndRestartKillsTheOldOne)
{
    XCallbackTimer first(1.0, nullptr, nullptr);
    XCallbackTimer second(1.0, nullptr, nullptr);
    EXPECT_EQ(second.GetId(), first.GetId() + 1);
    const int old = first.GetId();
    // With ids n and n + 1 taken, the restart gets n + 2 and n is killed.
    first.Start(2.0, nullptr, nullptr);
    EXPECT_EQ(first.GetId(), second.GetId() + 1);
    EXPECT_EQ(timeline.killed, std::vector<int>{old});
    EXPECT_EQ(timeline.Pending(), 2);
}

TEST_F(XCallbackTimerTest, DispatchOfAnUnknownIdCallsNothing)
{
    XCallbackTimer timer(1.0, &Note, &data);
    // Far above the ids handed out so far; -1 is tried as well because a stopped timer reports it
    // as its id.
    EXPECT_FALSE(XCallbackTimer::Dispatch(timer.GetId() + 1000));
    EXPECT_FALSE(XCallbackTimer::Dispatch(-1));
    EXPECT_TRUE(s_calls.empty());
    EXPECT_TRUE(timer.IsRunning());
}

TEST_F(XCallbackTimerTest, RefusedByTheSourceStaysStopped)
{
    // Set before construction, because the constructor already starts the timer.
    timeline.accept = false;
    XCallbackTimer timer(1.0, &Note, &data);
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.GetId(), -1);
}

TEST_F(XCallbackTimerTest, DestroyedTimerNeverFires)
{
    auto timer = std::make_unique<XCallbackTimer>(1.0, &Note, &data);
    const int id = timer->GetId();
    timer.reset();
    EXPECT_EQ(timeline.killed, std::vector<int>{id});
    EXPECT_FALSE(XCallbackTimer::Dispatch(id));
    EXPECT_TRUE(s_calls.empty());
}

/// A timer whose callback restarts it, or deletes it, when it fires.
struct SelfHandling
{
    static void Restart(void* self)
    {
        auto* me = static_cast<SelfHandling*>(self);
        ++me->fired;
        // Runs inside the firing, so the old run has to be finished before the callback; clearing
        // it afterwards would cancel this new start.
        me->timer->Start(1.0, &Restart, me);
    }
    static void Delete(void* self)
    {
        auto* me = static_cast<SelfHandling*>(self);
        ++me->fired;
        // Destroys the timer whose callback is still on the stack, so the timer's code must not
        // touch its members once the callback returns.
        me->timer.reset();
    }
    std::unique_ptr<XCallbackTimer> timer;
    int fired = 0;
};

TEST_F(XCallbackTimerTest, CallbackMayRestartItsOwnTimer)
{
    SelfHandling self;
    self.timer = std::make_unique<XCallbackTimer>(1.0, &SelfHandling::Restart, &self);
    timeline.Advance(1.0);
    EXPECT_EQ(self.fired, 1);
    EXPECT_TRUE(self.timer->IsRunning());
    timeline.Advance(1.0);
    EXPECT_EQ(self.fired, 2);
}

TEST_F(XCallbackTimerTest, CallbackMayDeleteItsOwnTimer)
{
    SelfHandling self;
    self.timer = std::make_unique<XCallbackTimer>(1.0, &SelfHandling::Delete, &self);
    timeline.Advance(1.0);
    EXPECT_EQ(self.fired, 1);
    EXPECT_EQ(self.timer, nullptr);
    EXPECT_EQ(timeline.Pending(), 0);
}
} // namespace
