/*
 * Sends simulated keys and clicks to a focused panel while a status-bar progress scope is open,
 * and checks who gets them. The panel's counters show what reached the window, and
 * RunUntilCancelled drives the scope until Escape makes it throw or time runs out. Input sent
 * during a scope must not reach the panel, even later, while input sent afterwards must. Timers
 * that fall due during the scope have to wait for the event loop.
 */
#include "native/XProgressInput.h"

#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "base/NException.h"
#include "base/QBusyState.h"
#include "native/XStatusBarProgress.h"
#include "ui/QCursor.h"
#include "ui/ShowProgress.h"
#include "ui/XCallbackTimer.h"

#include <gtest/gtest.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <chrono>

using namespace std::chrono_literals;

namespace
{
/// The application shown with a focused panel that counts the input it receives, and a status-bar
/// progress scope that Esc cancels.
class XProgressInputGuiTest : public ::testing::Test
{
protected:
    XProgressInputGuiTest()
    {
        panel = new wxPanel(shown.frame);
        panel->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent&) { ++keysSeen; });
        panel->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { ++clicksSeen; });
        // The second of two quick presses can arrive as a double click instead of a plain press,
        // so both events feed one counter.
        panel->Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) { ++clicksSeen; });
        shown.frame->SendSizeEvent();
        shown.frame->Raise();
        panel->SetFocus();
        // A fatal assertion cannot be used in a constructor, so the result is stored and the tests
        // that send input assert it first.
        focused = RunLoopUntil([this] { return wxWindow::FindFocus() == panel; }, 2000ms);
    }

    /// Moves the scope on until it throws QAbortException or limit has passed; whether it threw.
    static bool RunUntilCancelled(ShowProgress& scope, std::chrono::milliseconds limit = 3000ms)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        try
        {
            // Positions cycle through 0 to 99, which keeps them below the scope's 100 however many
            // steps fit into the limit.
            for (int step = 0; std::chrono::steady_clock::now() < end; ++step)
                (void)scope.SetPosition(step % 100, -1);
        }
        catch (const QAbortException&)
        {
            return true;
        }
        return false;
    }

    ShownApplication shown;
    wxPanel* panel;
    bool focused;
    int keysSeen = 0;
    int clicksSeen = 0;
};

TEST_F(XProgressInputGuiTest, EscapeCancelsTheScopeAndTheWaitCursorGoes)
{
    ASSERT_TRUE(focused);
    ShowProgress scope(NStr("Detect Peaks"), NStr("MS-Run 1"), 100, true, 0.1, true, true, -1,
                       ShowProgress::kStatusBar);
    EXPECT_EQ(QCursor::GetCurrent(), &QCursor::GetWaitCursor());
    EXPECT_EQ(shown.frame->GetStatusBar(), &shown.frame->GetProgressDisplay().GetBar());

    wxUIActionSimulator().Char(WXK_ESCAPE);
    EXPECT_TRUE(RunUntilCancelled(scope));

    // The scope object is still alive here, so the cancellation itself, not the destructor, must
    // have cleared the current scope, the busy state, the cursor and the status bar.
    EXPECT_EQ(ShowProgress::GetCurrent(), nullptr);
    EXPECT_FALSE(QBusyState::IsBusy());
    EXPECT_NE(QCursor::GetCurrent(), &QCursor::GetWaitCursor());
    EXPECT_EQ(shown.frame->GetStatusBar(), shown.statusBar);
    EXPECT_EQ(keysSeen, 0);
}

TEST_F(XProgressInputGuiTest, InputDuringTheScopeNeverReachesTheWindows)
{
    ASSERT_TRUE(focused);
    {
        ShowProgress scope(NStr("Detect Peaks"), NStr("MS-Run 1"), 100, true, 0.1, true, true, -1,
                           ShowProgress::kStatusBar);
        wxUIActionSimulator input;
        (void)input.MouseMove(panel->GetScreenRect().GetPosition() + wxPoint(20, 20));
        (void)input.MouseClick();
        (void)input.Char('a');
        (void)input.Char(WXK_ESCAPE);
        EXPECT_TRUE(RunUntilCancelled(scope));
    }
    // What was typed and clicked during the operation has been taken; nothing comes later.
    RunLoopFor(300ms);
    EXPECT_EQ(keysSeen, 0);
    EXPECT_EQ(clicksSeen, 0);

    // Afterwards input reaches the panel again.
    wxUIActionSimulator input;
    (void)input.MouseClick();
    (void)input.Char('b');
    // Clicks are compared with > 0 rather than a fixed count, while exactly one key press is
    // expected.
    EXPECT_TRUE(RunLoopUntil([this] { return keysSeen == 1 && clicksSeen > 0; }, 2000ms));
}

TEST_F(XProgressInputGuiTest, WithoutCancellingTheOperationAsksForEscapeItself)
{
    ASSERT_TRUE(focused);
    ShowProgress scope(NStr("Export"), NStr(""), 100, true, 0.1, true, false, -1,
                       ShowProgress::kStatusBar);
    // Sent before the positions advance: the key must neither cancel the scope nor get lost, as
    // Refresh has to report it afterwards.
    wxUIActionSimulator().Char(WXK_ESCAPE);
    // Longer than the poll interval: positions alone never look at the keyboard.
    EXPECT_FALSE(RunUntilCancelled(scope, 600ms));
    bool escape = false;
    // Bounds the wait, so an Escape that is never reported fails the test after 3 seconds instead
    // of hanging it.
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (!escape && std::chrono::steady_clock::now() < end)
        scope.Refresh(&escape);
    EXPECT_TRUE(escape);
    EXPECT_EQ(keysSeen, 0);
}
} // namespace

TEST_F(XProgressInputGuiTest, TimerDueDuringTheEscapePollWaitsForTheLoop)
{
    ShowProgress scope(NStr("Detect Peaks"), NStr(""), 100, true, 0.1, true, true, -1,
                       ShowProgress::kStatusBar);
    bool fired = false;
    // With a delay of 0.0 the timer is due at once, so only the lack of a running event loop can
    // hold it back during the 600 ms of polling.
    XCallbackTimer timer(
        0.0, [](void* data) { *static_cast<bool*>(data) = true; }, &fired);
    // The polls let input through, never the timer that fell due meanwhile.
    EXPECT_FALSE(RunUntilCancelled(scope, 600ms));
    EXPECT_FALSE(fired);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_TRUE(RunLoopUntil([&] { return fired; }, 2000ms));
    // The timer fires once and stops by itself; until the loop ran it still counted as running.
    EXPECT_FALSE(timer.IsRunning());
}
