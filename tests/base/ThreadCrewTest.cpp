#include "base/ThreadCrew.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
/// At exit, after the pool is gone, a crew gets no workers and runs its work here alone.
struct RunAtExit
{
    ~RunAtExit()
    {
        std::atomic<int> parts = 0;
        if (RunOnThreads(4, [&](int) { ++parts; }) != 1 || parts != 1)
            std::abort();
    }
} s_runAtExit;
// Made after s_runAtExit, the pool is destroyed before it.
const int s_madeThePool = RunOnThreads(2, [](int) {});

/// Runs a crew of count whose participants all meet at a barrier twice; gives the threads the
/// parts ran on, by part, and checks that each part ran once.
std::vector<std::thread::id> RunMeeting(ThreadCrew& crew)
{
    const int count = crew.GetCount();
    std::vector<std::thread::id> threads(static_cast<std::size_t>(count));
    std::vector<int> runs(std::size_t(count), 0);
    std::barrier meeting(count);
    crew.Run(
        [&](int self)
        {
            meeting.arrive_and_wait();
            threads[std::size_t(self)] = std::this_thread::get_id();
            ++runs[std::size_t(self)];
            meeting.arrive_and_wait();
        });
    for (int self = 0; self < count; ++self)
        EXPECT_EQ(runs[std::size_t(self)], 1) << "part " << self;
    return threads;
}
} // namespace

TEST(ThreadCrew, AllPartsRunAtOnceEachOnAThreadOfItsOwn)
{
    const int most = ThreadCrew::GetMostCount();
    for (const int count : {1, 2, most, most + 5})
    {
        ThreadCrew crew(count);
        EXPECT_EQ(crew.GetCount(), std::min(count, most)) << count;
        const std::vector<std::thread::id> threads = RunMeeting(crew);
        EXPECT_EQ(threads[0], std::this_thread::get_id());
        EXPECT_EQ(std::set(threads.begin(), threads.end()).size(), threads.size()) << count;
    }
    std::atomic<int> parts = 0;
    EXPECT_EQ(RunOnThreads(most + 1, [&](int) { ++parts; }), most);
    EXPECT_EQ(parts, most);
}

TEST(ThreadCrew, WorkersHeldByOneCrewAreNotGivenToAnother)
{
    const int most = ThreadCrew::GetMostCount();
    {
        ThreadCrew holding(most);
        ASSERT_EQ(holding.GetCount(), most);
        ThreadCrew left(3);
        EXPECT_EQ(left.GetCount(), 1);
        RunMeeting(left);
        RunMeeting(holding);
    }
    ThreadCrew again(3);
    EXPECT_EQ(again.GetCount(), std::min(3, most));
    RunMeeting(again);
}

TEST(ThreadCrew, CrewsOfTwoCallersAtOnceEachRunEveryPart)
{
    // Each caller's parts meet at a barrier of its count: a worker given to both would leave
    // one of them waiting, or run a part twice.
    const int count = std::max(2, ThreadCrew::GetMostCount() / 2 + 1);
    const auto caller = [count]
    {
        for (int run = 0; run < 500; ++run)
        {
            ThreadCrew crew(count);
            RunMeeting(crew);
        }
    };
    std::thread other(caller);
    caller();
    other.join();
}

TEST(ThreadCrew, APartMayRunACrewOfItsOwn)
{
    const int most = ThreadCrew::GetMostCount();
    std::atomic<int> inner = 0;
    std::atomic<int> outer = 0;
    const int count = std::max(1, most / 2);
    const int ran = RunOnThreads(count,
                                 [&](int self)
                                 {
                                     ++outer;
                                     if (self == count - 1)
                                         inner += RunOnThreads(most, [&](int) {});
                                 });
    EXPECT_EQ(ran, count);
    EXPECT_EQ(outer, count);
    // The inner crew gets the workers the outer one left.
    EXPECT_EQ(inner, most - count + 1);
}

TEST(ThreadCrew, WhatAPartThrowsIsThrownOnceEveryPartHasReturned)
{
    const int most = ThreadCrew::GetMostCount();
    if (most < 2)
        GTEST_SKIP() << "one core";
    for (const int thrower : {0, most - 1})
    {
        std::atomic<int> returned = 0;
        bool caught = false;
        try
        {
            RunOnThreads(most,
                         [&](int self)
                         {
                             if (self == thrower)
                                 throw std::runtime_error("part");
                             std::this_thread::sleep_for(std::chrono::milliseconds(20));
                             ++returned;
                         });
        }
        catch (const std::runtime_error& error)
        {
            caught = true;
            EXPECT_STREQ(error.what(), "part");
            EXPECT_EQ(returned, most - 1) << thrower;
        }
        EXPECT_TRUE(caught) << thrower;
    }
    // The workers are still there.
    ThreadCrew crew(most);
    EXPECT_EQ(crew.GetCount(), most);
    RunMeeting(crew);
}

TEST(ThreadCrew, ManyShortRunsInARowLoseNoPart)
{
    const int most = ThreadCrew::GetMostCount();
    std::atomic<long> parts = 0;
    long expected = 0;
    for (int run = 0; run < 10000; ++run)
    {
        const long ran = RunOnThreads(most, [&](int self) { parts += self + 1; });
        expected += ran * (ran + 1) / 2;
    }
    EXPECT_EQ(parts, expected);
    EXPECT_EQ(expected, 10000L * most * (most + 1) / 2);
}

TEST(ThreadCrew, AChildProcessRunsItsCrewsAloneAndExits)
{
    // The pool is made before the fork: the child has none of its threads.
    RunOnThreads(ThreadCrew::GetMostCount(), [](int) {});
    const std::string answer = RunInChild(
        [] { return std::to_string(RunOnThreads(ThreadCrew::GetMostCount(), [](int) {})); });
    EXPECT_EQ(answer, "1");
}
