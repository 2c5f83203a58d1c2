/*
 * Checks a manager that calls a function with a data pointer after a delay. A function and its
 * data together identify a request, so asking for the same pair again replaces the earlier
 * request. Due calls run in a pass started by FireDue, and several tests change the list of calls
 * during such a pass through a hook in the fired function. The manager is a single shared object,
 * so each test empties it before and after, and a fake timeline supplies the clock and the wake-up
 * timers.
 */
#include "ui/QDelayedCallbackManager.h"

#include "UiFakes.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
/// What the fired functions did, as "function:data".
std::vector<std::string> s_log;
/// Work a fired function does after logging; set per test.
void (*s_then)(void* data) = nullptr;

std::string Name(void* data)
{
    return data == nullptr ? "?" : *static_cast<std::string*>(data);
}

void F(void* data)
{
    // Logged before the hook runs, so the entry is there even when the hook throws.
    s_log.push_back("f:" + Name(data));
    if (s_then != nullptr)
        s_then(data);
}

void G(void* data)
{
    s_log.push_back("g:" + Name(data));
}

void H(void* data)
{
    s_log.push_back("h:" + Name(data));
}

QDelayedCallbackManager& Manager()
{
    return QDelayedCallbackManager::Get();
}

class QDelayedCallbackManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager is shared by the whole process and may still hold requests from elsewhere.
        Manager().DeleteAll();
        s_log.clear();
        s_then = nullptr;
    }
    // Runs before the fixture is destroyed, so the manager keeps no pointers to its strings d1 and
    // d2.
    void TearDown() override { Manager().DeleteAll(); }

    /// Moves time on, then runs one pass.
    void PassAfter(double seconds)
    {
        timeline.Advance(seconds);
        Manager().FireDue();
    }

    FakeTimeline timeline;
    std::string d1 = "d1", d2 = "d2";
};

TEST_F(QDelayedCallbackManagerTest, QuarterSecondCallFiresOnceWhenDue)
{
    Manager().Schedule(0.25, &F, &d1);
    ASSERT_EQ(timeline.started.size(), 1u);
    // The delay in seconds becomes a timer in milliseconds: 0.25 s gives 250.
    EXPECT_EQ(timeline.started[0].second, 250); // the wake-up timer
    PassAfter(0.2);
    EXPECT_TRUE(s_log.empty());
    // The total is now 0.25 s. A call is due at exactly its delay, not just after it.
    PassAfter(0.05);
    EXPECT_EQ(timeline.fired.size(), 1u);
    EXPECT_EQ(s_log, std::vector<std::string>{"f:d1"});
    PassAfter(5.0);
    EXPECT_EQ(s_log.size(), 1u);
    EXPECT_EQ(Manager().GetCount(), 0);
}

TEST_F(QDelayedCallbackManagerTest, SchedulingThePairAgainRestartsItsDelay)
{
    // The first request is due at 2 s. Asking again at 1 s moves that to 3 s, so passes at 2 s and
    // 2.999 s run nothing and the one at 3 s runs the call once.
    Manager().Schedule(2.0, &F, &d1);
    PassAfter(1.0);
    Manager().Schedule(2.0, &F, &d1);
    EXPECT_EQ(Manager().GetCount(), 1);
    EXPECT_EQ(timeline.killed.size(), 1u); // the first wake-up
    PassAfter(1.0);                        // 2 s after the first request
    PassAfter(0.999);
    EXPECT_TRUE(s_log.empty());
    PassAfter(0.001); // 3 s after the first request
    EXPECT_EQ(s_log, std::vector<std::string>{"f:d1"});
}

TEST_F(QDelayedCallbackManagerTest, PairsDifferingInDataOrFunctionAreKeptApart)
{
    // Three separate requests: the second differs from the first in its data, the third in its
    // function. They are due together and run in the order in which they were scheduled.
    Manager().Schedule(0.1, &F, &d1);
    Manager().Schedule(0.1, &F, &d2);
    Manager().Schedule(0.1, &G, &d1);
    EXPECT_EQ(Manager().GetCount(), 3);
    PassAfter(0.1);
    EXPECT_EQ(s_log, (std::vector<std::string>{"f:d1", "f:d2", "g:d1"}));
}

TEST_F(QDelayedCallbackManagerTest, NegativeDelayHasNoWakeUpAndRunsAtTheNextPass)
{
    Manager().Schedule(-1.0, &F, &d1);
    // No timer is started, so the call depends on someone running a pass.
    EXPECT_TRUE(timeline.started.empty());
    Manager().FireDue();
    EXPECT_EQ(s_log, std::vector<std::string>{"f:d1"});
}

TEST_F(QDelayedCallbackManagerTest, CallScheduledWhileFiringWaitsForTheNextPass)
{
    s_then = [](void* data)
    {
        // Cleared first, so that the second pass does not schedule the calls yet again.
        s_then = nullptr;
        Manager().Schedule(0.0, &F, data); // the same pair, again
        Manager().Schedule(0.0, &G, data);
    };
    Manager().Schedule(0.0, &F, &d1);
    Manager().FireDue();
    // Both new requests have no delay and are due at once, but a pass leaves out what was added
    // while it ran. Otherwise a function that reschedules itself would keep the pass from ending.
    EXPECT_EQ(s_log, std::vector<std::string>{"f:d1"});
    Manager().FireDue();
    EXPECT_EQ(s_log, (std::vector<std::string>{"f:d1", "f:d1", "g:d1"}));
}

TEST_F(QDelayedCallbackManagerTest, RemoveAllFromAFiredFunctionLeavesTheRestOfThePass)
{
    // RemoveAll goes by the data alone, whatever the function. It takes out both the due g:d1 and
    // the later h:d1 in the middle of the pass, while g:d2 must still get its turn.
    s_then = [](void* data) { Manager().RemoveAll(data); };
    Manager().Schedule(0.0, &F, &d1);
    Manager().Schedule(0.0, &G, &d2);
    Manager().Schedule(0.0, &G, &d1); // removed by f before its turn
    Manager().Schedule(5.0, &H, &d1); // not due; removed too
    Manager().FireDue();
    EXPECT_EQ(s_log, (std::vector<std::string>{"f:d1", "g:d2"}));
    // Entries removed during the pass are no longer counted once it is over.
    EXPECT_EQ(Manager().GetCount(), 0);
}

TEST_F(QDelayedCallbackManagerTest, RemoveAndDeleteAllRunNothing)
{
    Manager().Schedule(0.0, &F, &d1);
    Manager().Schedule(0.0, &F, &d2);
    // Removes one pair; the same function with other data stays scheduled.
    Manager().Remove(&F, &d1);
    EXPECT_FALSE(Manager().IsScheduled(&F, &d1));
    EXPECT_TRUE(Manager().IsScheduled(&F, &d2));
    Manager().DeleteAll();
    Manager().FireDue();
    EXPECT_TRUE(s_log.empty());
    EXPECT_EQ(timeline.Pending(), 0); // every wake-up timer was stopped
}

TEST_F(QDelayedCallbackManagerTest, ThrowingCallIsDeletedAndTheManagerStaysUsable)
{
    s_then = [](void*) { throw std::runtime_error("refresh failed"); };
    Manager().Schedule(0.0, &F, &d1);
    Manager().Schedule(0.0, &G, &d2);
    // The exception ends the pass after f:d1. That call is gone and is not tried again, while g:d2
    // keeps its place for the next pass.
    EXPECT_THROW(Manager().FireDue(), std::runtime_error);
    s_then = nullptr;
    EXPECT_FALSE(Manager().IsScheduled(&F, &d1));
    Manager().FireDue(); // the call left waiting runs now
    EXPECT_EQ(s_log, (std::vector<std::string>{"f:d1", "g:d2"}));
    // Not stuck in the firing state: removal compacts again.
    Manager().Schedule(1.0, &F, &d1);
    Manager().Remove(&F, &d1);
    EXPECT_EQ(Manager().GetCount(), 0);
}

TEST_F(QDelayedCallbackManagerTest, PassNestedInAFiredFunctionRunsEachCallOnce)
{
    // A fired function that runs a modal loop, whose idle work fires again.
    s_then = [](void*)
    {
        // Cleared before the nested pass, so the hook acts once.
        s_then = nullptr;
        Manager().FireDue();
    };
    Manager().Schedule(0.0, &F, &d1);
    Manager().Schedule(0.0, &G, &d1);
    Manager().Schedule(0.0, &G, &d2);
    // The outer pass runs f:d1, whose nested pass runs g:d1 and g:d2. Back in the outer pass,
    // those two must be recognised as done, or they would run twice.
    Manager().FireDue();
    EXPECT_EQ(s_log, (std::vector<std::string>{"f:d1", "g:d1", "g:d2"}));
    EXPECT_EQ(Manager().GetCount(), 0);
}
} // namespace
