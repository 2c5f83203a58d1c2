/*
 * Drives QApplication through idle passes, menu commands, nested states, quitting and failed
 * allocation. The idle work, the hooks and the commands append a word to the shared list s_steps,
 * so a test checks order and absence by comparing that list. Time comes from FakeTimeline and
 * moves when a test advances it. The work queues and the application pointer are global, so the
 * fixture empties what a test leaves behind, and the lifetime test runs without the fixture
 * because it needs an application of its own.
 */
#include "ui/QApplication.h"

#include "FakeCommandHost.h"
#include "CommandRoot.h"
#include "UiFakes.h"
#include "base/NException.h"
#include "base/NModificationNotifier.h"
#include "command/NUndoList.h"
#include "ui/DelayedCallback.h"
#include "ui/QDelayedCallbackManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
/// Every step of the idle work logs itself here.
std::vector<std::string> s_steps;

// The argument is ignored. Function and argument together identify a scheduled call, as the
// IsScheduled check below shows.
void NoteDue(void*)
{
    s_steps.push_back("due call");
}

class NotedListener : public NModificationNotifier::Listener
{
public:
    using Listener::Listener;
    void OnNotify() override { s_steps.push_back("notification"); }
};

class NotedCallback : public DelayedCallback
{
public:
    void Run() override { s_steps.push_back("queued callback"); }
};

/// An application with one piece of every kind of idle work waiting.
class QApplicationTest : public ::testing::Test
{
protected:
    // The list is static and survives from test to test, so it is emptied first. The three hooks
    // log a word in place of real drawing, frame and refresh work.
    QApplicationTest()
    {
        s_steps.clear();
        QApplication::Hooks hooks;
        hooks.redrawPendingViews = [] { s_steps.push_back("redraw"); };
        hooks.installFinishedFrames = [] { s_steps.push_back("frames"); };
        hooks.stopRefresh = [] { s_steps.push_back("stop refresh"); };
        application.SetHooks(hooks);
    }
    // This body runs before the members are destroyed, so a callback still posted and a
    // notification still pending are delivered while callback and listener exist. Leaving them
    // queued would carry pointers to dead objects into the next test.
    ~QApplicationTest() override
    {
        RunDelayedCallbacks();
        NModificationNotifier::DeliverPending();
        NUndoList::GetGlobal().Clear();
    }

    /// A due delayed call, a changed model object and a posted callback.
    void QueueWork()
    {
        // A delay of 0.0 makes the call due at once, without advancing the timeline.
        QDelayedCallbackManager::Get().Schedule(0.0, &NoteDue, this);
        model.Changed();
        DelayedCallback::Post(&callback);
    }

    FakeTimeline timeline;
    QApplication application;
    // Must stay declared before listener, which is constructed with its address; members are built
    // in order of declaration and destroyed in reverse.
    NModificationNotifier::Object model;
    NotedListener listener{&model};
    NotedCallback callback;
};

using Steps = std::vector<std::string>;

TEST_F(QApplicationTest, IdlePassRunsItsStepsInOrder)
{
    struct Case
    {
        const char* name;
        bool full;
        Steps steps;
    };
    // The short pass leaves out timed calls, redrawing and frames; it delivers notifications and
    // then queued callbacks, in the same order as the full pass.
    const Case cases[] = {
        {"Full", true, {"due call", "redraw", "frames", "notification", "queued callback"}},
        {"AfterACommand", false, {"notification", "queued callback"}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Removes any timed call left from the case before, so both cases start with exactly one.
        QDelayedCallbackManager::Get().DeleteAll();
        s_steps.clear();
        QueueWork();
        application.ProcessIdleWork(test.full);
        EXPECT_EQ(s_steps, test.steps);
    }
    // The short pass left the timed call waiting.
    EXPECT_TRUE(QDelayedCallbackManager::Get().IsScheduled(&NoteDue, this));
}

TEST_F(QApplicationTest, HandledMenuCommandIsFollowedByTheShortIdlePass)
{
    FakeCommandHost host;
    ProbeCmd command{"Detect Peaks", 5201};
    // Returning true reports the command as handled, which is what brings on the idle pass.
    command.action = [](CommandContext&)
    {
        s_steps.push_back("command");
        return true;
    };
    CommandRoot root(&application);
    // Makes root the command target; its parent is the application, where the command is then
    // sought.
    root.MakeTarget();

    QueueWork();
    // No command has the number 7777. The queued work must stay untouched, since the next call
    // expects to find it.
    EXPECT_FALSE(application.HandleMenuCommand(7777));
    EXPECT_TRUE(s_steps.empty()); // nobody handled it: no idle pass
    EXPECT_TRUE(application.HandleMenuCommand(5201));
    EXPECT_EQ(s_steps, (Steps{"command", "notification", "queued callback"}));
    s_steps.clear();
    // The notification and the callback were used up by the pass above, so the command's own step
    // is the one thing left to log.
    application.SendCommandToMainFrame(QMessage(5201)); // no frame: the same road
    EXPECT_EQ(s_steps, Steps{"command"});
}

TEST_F(QApplicationTest, QuarterSecondDelayedCallFiresOnceAtIdle)
{
    const auto dueCalls = [] { return std::count(s_steps.begin(), s_steps.end(), "due call"); };
    QDelayedCallbackManager::Get().Schedule(0.25, &NoteDue, this);
    // One millisecond short of the 0.25 seconds: an idle pass now must not run the call. The
    // further 0.001 completes the delay.
    timeline.Advance(0.249);
    application.HandleIdle();
    EXPECT_EQ(dueCalls(), 0);
    timeline.Advance(0.001); // the wake-up timer fires; the loop then falls idle
    EXPECT_EQ(timeline.fired.size(), 1u);
    application.HandleIdle();
    EXPECT_EQ(dueCalls(), 1);
    // Far more than another quarter of a second passes, yet the count stays at 1: the call does
    // not repeat.
    timeline.Advance(5.0);
    application.HandleIdle();
    EXPECT_EQ(dueCalls(), 1);
}

TEST_F(QApplicationTest, StateScopesRestoreTheStateWhenAnExceptionPasses)
{
    struct Case
    {
        const char* name;
        std::function<void()> run; // throws from inside a scope
        QApplication::State during;
    };
    QApplication::State seen = QApplication::State::Initial;
    // The pointer is compared and never dereferenced here. It has to be non-null so that the later
    // check for nullptr proves that the scope reset it.
    auto* task = reinterpret_cast<QMouseTrack*>(&seen); // opaque here
    const Case cases[] = {
        {"MouseTask",
         [&]
         {
             // The exception leaves the lambda while the scope is alive, so stack unwinding runs
             // its destructor; that alone brings the state back to Normal.
             QApplication::MouseTaskScope scope(task);
             seen = application.GetState();
             EXPECT_EQ(application.GetMouseTask(), task);
             throw std::runtime_error("track step failed");
         },
         QApplication::State::MouseTask},
        {"ModalRun",
         [&]
         {
             QApplication::ModalRunScope scope;
             seen = application.GetState();
             throw std::runtime_error("dialog callback failed");
         },
         QApplication::State::ModalDialog},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        EXPECT_THROW(test.run(), std::runtime_error);
        EXPECT_EQ(seen, test.during);
        EXPECT_EQ(application.GetState(), QApplication::State::Normal);
        EXPECT_EQ(application.GetMouseTask(), nullptr);
    }
}

/// The main frame, as far as Quit uses it.
class ClosingFrame : public QApplication::MainFrame
{
public:
    void SendCommand(int) override {}
    bool Close() override
    {
        s_steps.push_back("close frame");
        return closes;
    }
    bool IsMinimized() override { return false; }
    void ShowMaximized() override {}
    void Move(const QPoint&, const QPoint&) override {}
    void GetRect(QPoint&, QPoint&) override {}

    // The answer Close gives: false plays a frame that refuses to close.
    bool closes = true;
};

TEST_F(QApplicationTest, QuitClosesTheFrameAndNothingLeavesTheClosingState)
{
    ClosingFrame frame;
    application.SetMainFrame(&frame);
    {
        // Quit happens inside the scope, so the scope's end comes after the state has become
        // Closing. It must not put the earlier state back, which the checks below confirm.
        QApplication::MouseTaskScope scope(nullptr);
        application.Quit();
    }
    // The frame is local while the application belongs to the fixture, so the pointer has to be
    // withdrawn before the frame dies.
    application.SetMainFrame(nullptr);
    EXPECT_EQ(s_steps, (Steps{"close frame", "stop refresh"}));
    EXPECT_EQ(application.GetState(), QApplication::State::Closing);
    application.SetState(QApplication::State::Normal);
    EXPECT_EQ(application.GetState(), QApplication::State::Closing);
}

TEST_F(QApplicationTest, RefusedQuitLeavesTheProgramRunningWithItsRefresh)
{
    ClosingFrame frame;
    frame.closes = false;
    application.SetMainFrame(&frame);
    application.Quit();
    application.SetMainFrame(nullptr);
    // The missing "stop refresh" matters: a program that goes on running still needs its refresh.
    EXPECT_EQ(s_steps, Steps{"close frame"});
    EXPECT_EQ(application.GetState(), QApplication::State::Normal);
}

// The application's out-of-memory handler must keep std::bad_alloc: anything else would end
// the program inside nothrow new.
TEST_F(QApplicationTest, FailedAllocationIsBadAllocAndNothrowNewAnswersNull)
{
    // 2 to the power of 62 is 4 EiB, beyond what a 64-bit process can be given, yet still a valid
    // size, so the request reaches the allocator and fails there.
    constexpr std::size_t kImpossible = std::size_t(1) << 62;
    try
    {
        // The operator is called by name because a compiler may leave out the allocation of a
        // new-expression, but not this call.
        void* block = ::operator new(kImpossible);
        ::operator delete(block);
        FAIL() << "allocation succeeded";
    }
    catch (const std::bad_alloc&)
    {
    }
    void* block = ::operator new(kImpossible, std::nothrow);
    EXPECT_EQ(block, nullptr);
    ::operator delete(block, std::nothrow);
}

TEST(QApplicationLifetime, DestroyedApplicationLeavesNoTargetAndNoScheduledCall)
{
    {
        QApplication application;
        EXPECT_EQ(QApplication::Get(), &application);
        EXPECT_EQ(GetCommandTarget(), &application);
        // Not due for a second, so it is still waiting when the application is destroyed at the
        // end of the block and has to be removed by it.
        QDelayedCallbackManager::Get().Schedule(1.0, &NoteDue, &application);
    }
    EXPECT_EQ(QApplication::Get(), nullptr);
    EXPECT_EQ(GetCommandTarget(), nullptr);
    EXPECT_EQ(QDelayedCallbackManager::Get().GetCount(), 0);
}
} // namespace
