#include "native/XApplication.h"

#include "FakeCommandHost.h"
#include "CommandRoot.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "StderrCapture.h"
#include "TempFolder.h"
#include "base/NException.h"
#include "base/NModificationNotifier.h"
#include "command/NUndoList.h"
#include "native/XCommandIds.h"
#include "ui/DelayedCallback.h"
#include "ui/QDelayedCallbackManager.h"

#include <gtest/gtest.h>
#include <wx/log.h>
#include <wx/menu.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace
{
using Steps = std::vector<std::string>;

/// The numbers lie in wx's reserved id range: they must still arrive.
constexpr int kDetectPeaks = 5201;
constexpr int kUnknown = 5956;

class NotedListener : public NModificationNotifier::Listener
{
public:
    NotedListener(NModificationNotifier::Object* object, Steps& steps)
        : Listener(object), m_steps(steps)
    {
    }
    void OnNotify() override { m_steps.push_back("notification"); }

private:
    Steps& m_steps;
};

class NotedCallback : public DelayedCallback
{
public:
    explicit NotedCallback(Steps& steps) : m_steps(steps) {}
    void Run() override { m_steps.push_back("queued callback"); }

private:
    Steps& m_steps;
};

/// The application shown with the command "Detect Peaks" in its menu and on its chain.
class XApplicationGuiTest : public ::testing::Test
{
protected:
    XApplicationGuiTest()
    {
        root.MakeTarget();
        command.action = [this](CommandContext&)
        {
            action();
            return true;
        };
    }
    ~XApplicationGuiTest() override
    {
        QDelayedCallbackManager::Get().DeleteAll();
        RunDelayedCallbacks();
        NModificationNotifier::DeliverPending();
        NUndoList::GetGlobal().Clear();
    }

    bool ChooseMenuEntry(int number) { return shown.menu->SendEvent(XCommandIds::GetId(number)); }

    static void NoteDue(void* steps) { static_cast<Steps*>(steps)->push_back("due call"); }

    ShownApplication shown{{kDetectPeaks, kUnknown}};
    FakeCommandHost host;
    CommandRoot root{&shown.application};
    ProbeCmd command{"Detect Peaks", kDetectPeaks};
    std::function<void()> action = [] {};
    Steps steps;
};

TEST_F(XApplicationGuiTest, MenuCommandRunsThenTheIdlePassesDeliverInOrder)
{
    NModificationNotifier::Object model;
    NotedListener listener(&model, steps);
    NotedCallback callback(steps);
    action = [&]
    {
        steps.push_back("command");
        QDelayedCallbackManager::Get().Schedule(0.0, &NoteDue, &steps);
        model.Changed();
        DelayedCallback::Post(&callback);
    };

    EXPECT_TRUE(ChooseMenuEntry(kDetectPeaks));
    // The short pass right after the command leaves the timed call for the loop's idle time.
    EXPECT_EQ(steps, (Steps{"command", "notification", "queued callback"}));
    EXPECT_TRUE(RunLoopUntil([&] { return steps.size() == 4; }));
    EXPECT_EQ(steps, (Steps{"command", "notification", "queued callback", "due call"}));
    EXPECT_EQ(command.runs, 1);
}

TEST_F(XApplicationGuiTest, NumbersNobodyHandlesGoOnAsUnhandled)
{
    EXPECT_FALSE(ChooseMenuEntry(kUnknown));
    // An id that stands for no command number is not ours to handle.
    EXPECT_FALSE(shown.menu->SendEvent(wxID_ABOUT));
    EXPECT_EQ(command.runs, 0);
}

TEST_F(XApplicationGuiTest, SendCommandToMainFrameTakesTheMenuRoad)
{
    shown.application.SendCommandToMainFrame(QMessage(kDetectPeaks));
    EXPECT_EQ(command.runs, 1);
}

TEST_F(XApplicationGuiTest, ExceptionsReachingTheLoopAreToldAndTheLoopGoesOn)
{
    struct Case
    {
        const char* name;
        std::function<void()> raise;
        std::vector<RecordingPresenter::Box> expected;
    };
    const Case cases[] = {
        {"Cancelled",
         [] { throw QAbortException(); },
         {{"User Interruption", "The operation was cancelled.", "",
           NTaskDialogPresenter::kWarningIcon}}},
        {"OutOfMemory",
         [] { throw std::bad_alloc(); },
         {{"Memory failure", "Not enough memory available", "Try to close other application.",
           NTaskDialogPresenter::kErrorIcon}}},
        {"AssertionAlreadyTold", [] { throw QAssertException(); }, {}},
        {"Foreign",
         [] { throw std::runtime_error("bad state"); },
         {{"Error", "Beware, something strange has occured",
           "You would be well advised to save your work now (Not handled Exception).",
           NTaskDialogPresenter::kErrorIcon}}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        RecordingPresenter boxes;
        action = test.raise;
        (void)ChooseMenuEntry(kDetectPeaks);
        ASSERT_EQ(boxes.boxes.size(), test.expected.size());
        for (std::size_t i = 0; i < test.expected.size(); ++i)
        {
            EXPECT_EQ(boxes.boxes[i].title, test.expected[i].title);
            EXPECT_EQ(boxes.boxes[i].mainText, test.expected[i].mainText);
            EXPECT_EQ(boxes.boxes[i].content, test.expected[i].content);
            EXPECT_EQ(boxes.boxes[i].icon, test.expected[i].icon);
        }
    }

    // A timed call that throws at idle time is told; the loop still runs the next one.
    RecordingPresenter boxes;
    QDelayedCallbackManager::Get().Schedule(
        0.0, [](void*) { throw std::bad_alloc(); }, nullptr);
    QDelayedCallbackManager::Get().Schedule(0.05, &NoteDue, &steps);
    EXPECT_TRUE(RunLoopUntil([&] { return !steps.empty(); }));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Memory failure");
    EXPECT_EQ(steps, Steps{"due call"});
}

TEST_F(XApplicationGuiTest, QuarterSecondDelayedCallFiresOnceThroughItsTimer)
{
    struct Firing
    {
        int count = 0;
        std::chrono::steady_clock::time_point at;
    } firing;
    const auto fire = [](void* data)
    {
        auto* f = static_cast<Firing*>(data);
        ++f->count;
        f->at = std::chrono::steady_clock::now();
        // Nothing else wakes this loop: the call came through the wake-up timer.
        wxEventLoopBase::GetActive()->ScheduleExit();
    };
    const auto start = std::chrono::steady_clock::now();
    QDelayedCallbackManager::Get().Schedule(0.25, fire, &firing);
    // No polling here: the call itself must wake and end the loop; the limit is only a guard.
    RunLoopFor(30s);
    ASSERT_EQ(firing.count, 1);
    EXPECT_GE(firing.at - start, 250ms);
    RunLoopFor(400ms);
    EXPECT_EQ(firing.count, 1);
    EXPECT_FALSE(QDelayedCallbackManager::Get().IsScheduled(fire, &firing));
}

TEST_F(XApplicationGuiTest, WorkerPostRunsOnTheUserInterfaceThread)
{
    struct Posted : DelayedCallback
    {
        void Run() override
        {
            ranOn = std::this_thread::get_id();
            wxEventLoopBase::GetActive()->ScheduleExit();
        }
        std::thread::id ranOn;
    } posted;

    // The worker starts once the loop has fallen asleep; only its post can wake it.
    std::thread worker;
    wxTimer start;
    start.Bind(wxEVT_TIMER, [&](wxTimerEvent&)
               { worker = std::thread([&] { DelayedCallback::Post(&posted); }); });
    (void)start.StartOnce(100);
    // No polling here either: the post alone must wake the loop, which it then ends.
    RunLoopFor(30s);
    if (worker.joinable())
        worker.join();
    EXPECT_EQ(posted.ranOn, std::this_thread::get_id());
}

// No test of this executable opens a GL canvas: a GL driver mapped here came with the toolkit's
// start.
TEST(XApplicationStart, ToolkitStartLoadsNoGlDriverAndLeavesNoSwitchToChildPrograms)
{
    std::ifstream maps("/proc/self/maps");
    ASSERT_TRUE(maps.is_open());
    std::string line;
    while (std::getline(maps, line))
    {
        EXPECT_EQ(line.find("_dri.so"), std::string::npos) << line;
        EXPECT_EQ(line.find("libGLX_mesa"), std::string::npos) << line;
    }
    EXPECT_EQ(std::getenv("GDK_GL"), nullptr);
}

#ifdef NDEBUG
TEST(XApplicationLog, ReleaseBuildKeepsDebugMessagesOffTheErrorStream)
{
    TempFolder folder;
    StderrCapture capture(folder / "stderr.txt");
    wxLogDebug("probe %s lost focus", "window");
    wxLog::FlushActive();
    const std::string text = capture.Text();
    EXPECT_EQ(text.find("lost focus"), std::string::npos) << text;
}
#endif
} // namespace
