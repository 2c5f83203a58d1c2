#include "ui/DelayedCallback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
/// Appends its name to a log when it runs, then does an optional extra.
class Noting : public DelayedCallback
{
public:
    Noting(std::string& log, char name, bool displayWork = false)
        : DelayedCallback(displayWork), m_log(log), m_name(name)
    {
    }
    void Run() override
    {
        m_log += m_name;
        if (then)
            then();
    }
    std::function<void()> then;

private:
    std::string& m_log;
    char m_name;
};

class DelayedCallbackTest : public ::testing::Test
{
protected:
    void TearDown() override { RunDelayedCallbacks(); }

    std::string log;
    Noting a{log, 'A'}, b{log, 'B'}, c{log, 'C'};
};

TEST_F(DelayedCallbackTest, RunInPostingOrderAndMoveToFrontRunsLast)
{
    struct Case
    {
        const char* name;
        bool moveToFront;
        const char* order;
    };
    for (const Case& test : {Case{"PostedAgain", false, "ABC"}, Case{"MovedToFront", true, "BCA"}})
    {
        SCOPED_TRACE(test.name);
        log.clear();
        DelayedCallback::Post(&a);
        DelayedCallback::Post(&b);
        DelayedCallback::Post(&c);
        DelayedCallback::Post(&a, test.moveToFront);
        RunDelayedCallbacks();
        EXPECT_EQ(log, test.order);
        EXPECT_FALSE(a.IsQueued());
    }
}

TEST_F(DelayedCallbackTest, PostedDuringThePassRunsInTheSamePass)
{
    int runsOfA = 0;
    a.then = [&]
    {
        if (++runsOfA == 1)
        {
            DelayedCallback::Post(&a); // itself
            DelayedCallback::Post(&c); // another
        }
    };
    DelayedCallback::Post(&a);
    DelayedCallback::Post(&b);
    RunDelayedCallbacks();
    EXPECT_EQ(log, "ABAC");
}

// Under a message box only the display refresh runs: its callbacks in posting order, one
// that it posts in the same pass, and the others wait in their order for the full pass.
TEST_F(DelayedCallbackTest, DisplayPassRunsOnlyDisplayWork)
{
    Noting frames{log, 'F', true};
    Noting title{log, 'T', true};
    frames.then = [&] { DelayedCallback::Post(&title); };
    DelayedCallback::Post(&a);
    DelayedCallback::Post(&frames);
    DelayedCallback::Post(&b);
    RunDisplayCallbacks();
    EXPECT_EQ(log, "FT");
    EXPECT_TRUE(a.IsQueued());
    EXPECT_TRUE(b.IsQueued());
    RunDisplayCallbacks();
    EXPECT_EQ(log, "FT") << "nothing left of the display work";
    DelayedCallback::Post(&title);
    RunDelayedCallbacks();
    EXPECT_EQ(log, "FTABT");
}

TEST_F(DelayedCallbackTest, DeletedWhileQueuedLeavesTheQueue)
{
    auto gone = std::make_unique<Noting>(log, 'X');
    DelayedCallback::Post(&a);
    DelayedCallback::Post(gone.get());
    DelayedCallback::Post(&b);
    gone.reset();
    RunDelayedCallbacks();
    EXPECT_EQ(log, "AB");
}

// Whether it was never queued, already ran, or waits between others, a destroyed callback
// leaves the others queued in their order.
TEST_F(DelayedCallbackTest, DestroyedCallbackLeavesTheOthersInOrder)
{
    struct Case
    {
        const char* name;
        bool queue;
        bool runFirst;
    };
    for (const Case& test : {Case{"never queued", false, false}, Case{"already run", true, true},
                             Case{"queued", true, false}})
    {
        SCOPED_TRACE(test.name);
        log.clear();
        auto gone = std::make_unique<Noting>(log, 'X');
        if (test.queue)
            DelayedCallback::Post(gone.get());
        if (test.runFirst)
            RunDelayedCallbacks();
        DelayedCallback::Post(&a);
        DelayedCallback::Post(&b);
        if (test.queue && !test.runFirst)
            DelayedCallback::Post(gone.get(), true);
        DelayedCallback::Post(&c);
        gone.reset();
        RunDelayedCallbacks();
        EXPECT_EQ(log, test.runFirst ? "XABC" : "ABC");
    }
}

TEST_F(DelayedCallbackTest, ThrowingCallbackLeavesTheOthersQueued)
{
    a.then = [] { throw std::runtime_error("frame lost"); };
    DelayedCallback::Post(&a);
    DelayedCallback::Post(&b);
    EXPECT_THROW(RunDelayedCallbacks(), std::runtime_error);
    EXPECT_FALSE(a.IsQueued());
    EXPECT_TRUE(b.IsQueued());
    a.then = nullptr;
    RunDelayedCallbacks();
    EXPECT_EQ(log, "AB");
}

/// Records the thread it runs on.
class ThreadNoting : public DelayedCallback
{
public:
    void Run() override
    {
        ranOn = std::this_thread::get_id();
        ++runs;
    }
    std::thread::id ranOn;
    int runs = 0;
};

TEST(DelayedCallbackThreads, PostFromWorkersWakesAndRunsOnTheUserInterfaceThread)
{
    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;
    DelayedCallback::SetWakeHook(
        [&]
        {
            std::scoped_lock lock(mutex);
            ++wakes;
            woken.notify_all();
        });

    constexpr int kWorkers = 4;
    constexpr int kPerWorker = 200;
    std::vector<std::unique_ptr<ThreadNoting>> callbacks;
    for (int i = 0; i < kWorkers * kPerWorker; ++i)
        callbacks.push_back(std::make_unique<ThreadNoting>());

    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
    {
        workers.emplace_back(
            [&, w]
            {
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i < kPerWorker; ++i)
                    DelayedCallback::Post(callbacks[std::size_t(w * kPerWorker + i)].get());
            });
    }
    go = true;
    // The user-interface thread runs its idle work while the workers post.
    int ran = 0;
    while (ran < kWorkers * kPerWorker)
    {
        {
            std::unique_lock lock(mutex);
            woken.wait(lock, [&] { return wakes > 0; });
            wakes = 0;
        }
        RunDelayedCallbacks();
        ran = 0;
        for (const auto& callback : callbacks)
            ran += callback->runs;
    }
    for (std::thread& worker : workers)
        worker.join();
    RunDelayedCallbacks();
    DelayedCallback::SetWakeHook({});

    for (const auto& callback : callbacks)
    {
        EXPECT_EQ(callback->runs, 1);
        EXPECT_EQ(callback->ranOn, std::this_thread::get_id());
    }
}

TEST(DelayedCallbackThreads, PostOnTheUserInterfaceThreadDoesNotWake)
{
    int wakes = 0;
    DelayedCallback::SetWakeHook([&] { ++wakes; });
    ThreadNoting callback;
    DelayedCallback::Post(&callback);
    RunDelayedCallbacks();
    DelayedCallback::SetWakeHook({});
    EXPECT_EQ(wakes, 0);
    EXPECT_EQ(callback.runs, 1);
}
} // namespace
