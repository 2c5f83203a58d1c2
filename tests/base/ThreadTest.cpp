/*
 * Checks starting, stopping and restarting a thread through two small workers: one loops until
 * asked to stop, the other returns or throws at once. Both report to a Probe that the test
 * declares first, so that it outlives them, and the tests wait for a recorded entry instead of
 * sleeping. A started thread stays held until Stop, even when its work has ended, and until then
 * another Start is refused.
 */
#include "base/Thread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace
{
/// What the workers report to the test.
struct Probe
{
    std::mutex mutex;
    std::condition_variable changed;
    // Counts entries into Run, not finished runs; like the two flags below, it is written under
    // the mutex.
    int runs = 0;
    bool stopRequestedAtEntry = false;
    bool sawStop = false;

    void RecordEntry(bool stopRequested)
    {
        {
            const std::scoped_lock lock(mutex);
            ++runs;
            stopRequestedAtEntry = stopRequested;
        }
        // Notifies after the lock is released, so the woken thread need not wait for it again.
        changed.notify_all();
    }
    void WaitForRuns(int count)
    {
        std::unique_lock lock(mutex);
        // Waits for a count, not for the signal itself, so an entry recorded before this call is
        // not missed.
        changed.wait(lock, [&] { return runs >= count; });
    }
    int GetRuns()
    {
        const std::scoped_lock lock(mutex);
        return runs;
    }
};

/// Runs until asked to stop.
class PollingWorker : public Thread
{
public:
    explicit PollingWorker(Probe& probe) : m_probe(probe) {}

protected:
    bool Run() override
    {
        // Only the base outlives this class's destructor: take the probe before reporting in.
        Probe& probe = m_probe;
        probe.RecordEntry(IsStopRequested());
        // Only a stop request ends this loop, so a Stop that joined without asking first would
        // hang.
        while (!IsStopRequested())
            std::this_thread::yield();
        const std::scoped_lock lock(probe.mutex);
        probe.sawStop = true;
        return true;
    }

private:
    Probe& m_probe;
};

enum class Ending
{
    ReturnTrue,
    ReturnFalse,
    ThrowException,
    ThrowInt
};

/// Returns or throws at once.
class QuickWorker : public Thread
{
public:
    QuickWorker(Probe& probe, Ending ending) : m_probe(probe), m_ending(ending) {}
    // Stops while this class's part still exists: Run reads m_probe and m_ending, which are gone
    // once the base destructor runs.
    ~QuickWorker() override { Stop(); }

protected:
    bool Run() override
    {
        m_probe.RecordEntry(IsStopRequested());
        switch (m_ending)
        {
        case Ending::ReturnTrue:
            return true;
        case Ending::ReturnFalse:
            return false;
        case Ending::ThrowException:
            throw std::runtime_error("worker failed");
        case Ending::ThrowInt:
            throw 42;
        }
        return true;
    }

private:
    Probe& m_probe;
    Ending m_ending;
};
} // namespace

TEST(Thread, StopEndsAWorkerThatPollsTheStopRequest)
{
    Probe probe;
    PollingWorker worker(probe);
    ASSERT_TRUE(worker.Start());
    // Without this wait the stop request could come before Run is entered, and
    // stopRequestedAtEntry could be true.
    probe.WaitForRuns(1);
    EXPECT_TRUE(worker.Stop());
    EXPECT_TRUE(probe.sawStop);
    EXPECT_FALSE(probe.stopRequestedAtEntry);
}

TEST(Thread, StartsOneThreadUntilStopped)
{
    Probe probe;
    PollingWorker worker(probe);
    ASSERT_TRUE(worker.Start());
    EXPECT_FALSE(worker.Start());
    probe.WaitForRuns(1);
    EXPECT_TRUE(worker.Stop());
    EXPECT_EQ(probe.GetRuns(), 1);
    EXPECT_FALSE(worker.Stop());
}

TEST(Thread, StopWithoutThreadAnswersFalse)
{
    Thread thread;
    EXPECT_FALSE(thread.Stop());
}

TEST(Thread, FinishedThreadStaysHeldUntilStoppedThenRestarts)
{
    Probe probe;
    QuickWorker worker(probe, Ending::ReturnTrue);
    ASSERT_TRUE(worker.Start());
    probe.WaitForRuns(1);
    EXPECT_FALSE(worker.Start());
    EXPECT_TRUE(worker.Stop());

    // The stop request of the last Stop is cleared by the new start.
    ASSERT_TRUE(worker.Start());
    probe.WaitForRuns(2);
    EXPECT_FALSE(probe.stopRequestedAtEntry);
    EXPECT_TRUE(worker.Stop());
    EXPECT_EQ(probe.GetRuns(), 2);
}

TEST(Thread, ExceptionEndsOnlyTheThread)
{
    Probe probe;
    QuickWorker worker(probe, Ending::ThrowException);
    ASSERT_TRUE(worker.Start());
    // Stop still answers true. The exception has to be caught on the worker's thread, since one
    // that left it would end the whole process.
    EXPECT_TRUE(worker.Stop());
    EXPECT_EQ(probe.GetRuns(), 1);
}

TEST(Thread, ExitCodeTellsHowRunEnded)
{
    struct Case
    {
        const char* name;
        Ending ending;
        int exitCode;
    };
    // Only a plain false gives 0; anything thrown, an int included, gives the same 1 as true.
    const Case cases[] = {
        {"ReturnsTrue", Ending::ReturnTrue, 1},
        {"ReturnsFalse", Ending::ReturnFalse, 0},
        {"ThrowsException", Ending::ThrowException, 1},
        {"ThrowsNonException", Ending::ThrowInt, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Probe probe;
        QuickWorker worker(probe, c.ending);
        // Calls the routine directly on the test's thread, without Start, so its exit code can be
        // compared at once.
        EXPECT_EQ(Thread::StartRoutine(&worker), c.exitCode);
    }
}

TEST(Thread, DestroyedWhileRunningStopsAndJoins)
{
    Probe probe;
    auto worker = std::make_unique<PollingWorker>(probe);
    ASSERT_TRUE(worker->Start());
    probe.WaitForRuns(1);
    // PollingWorker does not stop itself in a destructor, so the base has to ask and join. By then
    // m_probe is gone, and Run goes on through its local reference.
    worker.reset();
    const std::scoped_lock lock(probe.mutex);
    EXPECT_TRUE(probe.sawStop);
}
