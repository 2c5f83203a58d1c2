#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "ShellRun.h"
#include "WindowManager.h"
#include "native/XWindowPeer.h"
#include "resources/ResourceRegistry.h"
#include "ui/QControl.h"
#include "ui/QResource.h"
#include "ui/QToolBar.h"
#include "ui/QWindow.h"
#include "ui/QWindowPeer.h"
#include "ui/ToolBarButton.h"

#include <gtest/gtest.h>
#include <wx/toplevel.h>

#include <chrono>
#include <string>
#include <unistd.h>

using namespace std::chrono_literals;

// These tests run under a window manager (openbox, in the test's own display), whose frames
// the toolkit learns of only once a window shows. The toolkit keeps the frames' sizes it has
// learnt for the rest of its process, where they would size windows shown with no manager: the
// tests run in a process of their own, which WindowUnderAWindowManager starts.
namespace
{
constexpr int kDialogId = 990601;
// A button 7 units above the bottom edge, as the resources' OK buttons lie.
const DialogTemplate kDialog{
    kDialogId,
    "Framed",
    8,
    "MS Sans Serif",
    200,
    60,
    DialogFlag::kSysMenu,
    {{ControlClass::Static, 0, 0, 1001, "Below the toolbar", 10, 10, 120, 10},
     {ControlClass::Button, 1, 0, 1, "OK", 143, 39, 50, 14}}};

class ToolWindow : public QWindow
{
public:
    ToolWindow() : QWindow(QWindowResource(kDialogId), QApplication::Get(), nullptr, true)
    {
        static_cast<QToolBar*>(GetToolBar())->AddButton(ToolBarButton(37001, "Grid", 458), true);
    }
};

class DISABLED_FramedByAWindowManager : public ::testing::Test
{
protected:
    DISABLED_FramedByAWindowManager() { ResourceRegistry::AddDialog(&kDialog); }
    ~DISABLED_FramedByAWindowManager() override { ResourceRegistry::RemoveDialog(&kDialog); }

    void SetUp() override
    {
        ASSERT_TRUE(manager.Started()) << "scripts/setup.sh installs openbox";
        ASSERT_TRUE(RunLoopUntil([] { return WindowManager::IsRunning(); }))
            << "openbox did not start";
    }

    /// Shows window from a later event than the one that made it, as the program's windows
    /// are, and lets the manager frame it.
    static wxTopLevelWindow& ShowFramed(QWindow& window)
    {
        RunLoopFor(200ms);
        window.Show();
        auto* top = static_cast<wxTopLevelWindow*>(XWindowPeer::GetNativeWindow(&window));
        EXPECT_TRUE(RunLoopUntil([top] { return top->IsShownOnScreen(); }))
            << "the window did not show";
        // The frame's size comes from the manager after the window maps; the client area
        // settles.
        RunLoopFor(500ms);
        return *top;
    }

    WindowManager manager;
    ShownApplication shown;
};

TEST_F(DISABLED_FramedByAWindowManager, AToolbarTakesRoomBesideTheResourcesControlsNotAmongThem)
{
    ToolWindow window;
    const wxTopLevelWindow& top = ShowFramed(window);
    const wxSize client = top.GetClientSize();
    const QControl* button = window.FindControl(1);
    ASSERT_NE(button, nullptr);
    EXPECT_LE(button->GetRect().bottom, client.y)
        << "the OK button ends below the client area of height " << client.y << " (outer "
        << top.GetSize().y << ")";
    EXPECT_GE(client.y - button->GetRect().bottom, 7) << "the margin under the OK button is gone";
}

// A place read back is the one to set again: a window kept and restored stays where it was.
TEST_F(DISABLED_FramedByAWindowManager, AWindowPutBackWhereItWasReadStaysThere)
{
    ToolWindow window;
    (void)ShowFramed(window);
    QWindowPeer& peer = *window.GetPeer();
    const QRect placed = peer.GetRect(true);
    peer.Move(QPoint(placed.left, placed.top), placed.GetSize());
    RunLoopFor(500ms);
    const QRect again = peer.GetRect(true);
    EXPECT_EQ(again.left, placed.left) << "the window crept sideways";
    EXPECT_EQ(again.top, placed.top) << "the window crept down";
    EXPECT_EQ(again.GetSize(), placed.GetSize());
}

TEST(WindowUnderAWindowManager, FramedWindowsKeepTheirControlsAndTheirPlace)
{
    std::string output;
    const int status = RunShell("/proc/" + std::to_string(getpid()) +
                                    "/exe --gtest_also_run_disabled_tests "
                                    "--gtest_filter='DISABLED_FramedByAWindowManager.*' 2>&1",
                                output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 2 tests."), std::string::npos) << output;
}
} // namespace
