#include "native/XMainFrame.h"

#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "native/XKeyboardFocus.h"
#include "native/XMainStatusBar.h"
#include "native/XRootPane.h"
#include "native/XSplashScreen.h"

#include <gtest/gtest.h>
#include <wx/aui/framemanager.h>
#include <wx/grid.h>
#include <wx/uiaction.h>

#include <chrono>
#include <utility>
#include <vector>

namespace
{
using namespace std::chrono_literals;

/// The frame with its keys recorded as (modifiers, virtual key).
class XMainFrameShellGuiTest : public ::testing::Test
{
protected:
    XMainFrameShellGuiTest()
    {
        XMainFrame::Handlers handlers;
        handlers.key = [this](int modifiers, int key)
        {
            keys.emplace_back(modifiers, key);
            return true;
        };
        shown.frame->SetHandlers(std::move(handlers));
        // Without a window manager the keyboard follows the pointer.
        const wxRect rect = shown.frame->GetScreenRect();
        (void)wxUIActionSimulator().MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
        // The image area's window holds the focus in the program.
        wxWindow& area = shown.frame->GetImageArea();
        shown.frame->Raise();
        area.SetFocus();
        (void)RunLoopUntil([&] { return wxWindow::FindFocus() == &area; });
    }

    void Press(int key, int modifiers)
    {
        (void)wxUIActionSimulator().Char(key, modifiers);
        (void)RunLoopUntil([this] { return !keys.empty(); });
    }

    /// A grid in a panel of the frame that was never shown: it has no window on the display.
    wxGrid& GridNeverShown()
    {
        auto* hidden = new wxPanel;
        (void)hidden->Hide();
        (void)hidden->Create(shown.frame, wxID_ANY);
        auto* grid = new wxGrid(hidden, wxID_ANY);
        (void)grid->CreateGrid(2, 2);
        RunLoopFor(100ms);
        return *grid;
    }

    ShownApplication shown;
    std::vector<std::pair<int, int>> keys;
};

/// A pane over the image area that records the keys the frame leaves to it.
class KeyPane : public QRootPane
{
public:
    KeyPane() : QRootPane(false, false) {}

    bool OnKeyDown(int key) override
    {
        downs.push_back(key);
        return true;
    }

    std::vector<int> downs;
};
} // namespace

TEST_F(XMainFrameShellGuiTest, ShortcutKeysArriveAsTheirUnshiftedKeyWithTheModifiers)
{
    struct Case
    {
        const char* name;
        int key;
        int wxModifiers;
        std::pair<int, int> expected;
    };
    const Case cases[] = {
        // Shift+1 is the key 1 with Shift, whatever character the layout puts there.
        {"ShiftDigit", '1', wxMOD_SHIFT, {1, '1'}},
        {"CtrlShiftLetter", 'a', wxMOD_CONTROL | wxMOD_SHIFT, {3, 'A'}},
        {"AltLetter", 'z', wxMOD_ALT, {4, 'Z'}},
        {"PageDown", WXK_PAGEDOWN, wxMOD_NONE, {0, 34}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        keys.clear();
        Press(c.key, c.wxModifiers);
        // The modifiers pressed alone reach no shortcut.
        EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{c.expected}));
    }
}

TEST_F(XMainFrameShellGuiTest, TheImageAreaIsTheCentrePaneAndKeepsTheFramesKeys)
{
    wxWindow& area = shown.frame->GetImageArea();
    EXPECT_EQ(&shown.frame->GetImageArea(), &area) << "one image area";
    const wxAuiPaneInfo& info = shown.frame->GetAuiManager().GetPane(&area);
    ASSERT_TRUE(info.IsOk());
    EXPECT_EQ(info.dock_direction, wxAUI_DOCK_CENTER);
    EXPECT_TRUE(RunLoopUntil([&] { return wxWindow::FindFocus() == &area; }));
    EXPECT_GT(area.GetSize().x, 200) << "it fills the frame";
    Press('t', wxMOD_CONTROL);
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{2, 'T'}}));
}

TEST_F(XMainFrameShellGuiTest, TheKeyThatClosesTheSplashFiresNoShortcut)
{
    XSplashScreen::ShowSplashScreen(shown.frame, XSplashScreen::MakeSplashBitmap("3.0.2"),
                                    60000);
    ASSERT_TRUE(XSplashScreen::IsShown());
    shown.frame->Raise();
    shown.frame->SetFocus();
    RunLoopFor(100ms);
    (void)wxUIActionSimulator().Char('a');
    EXPECT_TRUE(RunLoopUntil([] { return !XSplashScreen::IsShown(); }));
    RunLoopFor(100ms);
    EXPECT_TRUE(keys.empty());
    // The next key is a shortcut again.
    Press('a', wxMOD_CONTROL);
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{2, 'A'}}));
}

TEST_F(XMainFrameShellGuiTest, ResizingTellsTheApplicationWhetherTheFrameIsMaximised)
{
    // Without a window manager the frame is never maximised: the next size says so.
    shown.application.ShowMainWindowMaximized();
    EXPECT_TRUE(shown.application.IsMainWindowMaximized());
    shown.frame->SetSize(wxSize(600, 440));
    EXPECT_TRUE(RunLoopUntil([&] { return !shown.application.IsMainWindowMaximized(); }));
    shown.application.SetMainWindowMaximized(true);
    shown.frame->SendSizeEvent();
    EXPECT_FALSE(shown.application.IsMainWindowMaximized());
}

TEST_F(XMainFrameShellGuiTest, TheFrameDropsItsWheelAndTheClicksPendingWhenDiscarded)
{
    std::vector<wxEventType> clicks;
    for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP})
        shown.frame->Bind(type,
                          [&clicks](wxMouseEvent& event) { clicks.push_back(event.GetEventType()); });
    const auto queue = [this](wxEventType type)
    {
        auto* event = new wxMouseEvent(type);
        event->SetEventObject(shown.frame);
        wxQueueEvent(shown.frame, event);
    };
    for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_DOWN})
        queue(type);
    queue(wxEVT_RIGHT_UP);
    shown.frame->DiscardPendingClicks();
    (void)RunLoopUntil([&] { return !clicks.empty(); });
    // The right release is no click to discard.
    EXPECT_EQ(clicks, std::vector<wxEventType>{wxEVT_RIGHT_UP});
    clicks.clear();
    queue(wxEVT_LEFT_DOWN);
    (void)RunLoopUntil([&] { return !clicks.empty(); });
    EXPECT_EQ(clicks, std::vector<wxEventType>{wxEVT_LEFT_DOWN}) << "later clicks arrive";

    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.SetEventObject(shown.frame);
    wheel.m_wheelRotation = 120;
    EXPECT_TRUE(shown.frame->ProcessWindowEvent(wheel)) << "taken by the frame itself";
}

TEST_F(XMainFrameShellGuiTest, StatusBarPanesTakeNoRoomWhileHiddenButTheLast)
{
    XMainStatusBar& bar = shown.frame->CreateMainStatusBar(6);
    shown.frame->SendSizeEvent();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(bar.GetPaneWidth(i), 0) << i;
    EXPECT_EQ(bar.GetPaneWidth(5), -1);
    bar.SetPane(1, NStr("Peaks 12"), true);
    EXPECT_GT(bar.GetPaneWidth(1), 0);
    EXPECT_EQ(bar.GetStatusText(1), "Peaks 12");
    bar.SetPane(1, NStr(""), false);
    EXPECT_EQ(bar.GetPaneWidth(1), 0);
    EXPECT_EQ(shown.frame->GetStatusBar(), &bar);
    // The toolkit repaints a field with its rectangle: a hidden one is empty, never negative.
    for (int i = 0; i < 6; ++i)
    {
        wxRect field;
        ASSERT_TRUE(bar.GetFieldRect(i, field)) << i;
        EXPECT_GE(field.width, 0) << i;
        EXPECT_GE(field.height, 0) << i;
    }
}

TEST_F(XMainFrameShellGuiTest, AClickOnAPaneTakesTheKeysBackFromAWindowNeverShown)
{
    XMainFrame::Handlers handlers;
    handlers.key = [this](int modifiers, int key)
    {
        keys.emplace_back(modifiers, key);
        return key == 33; // PageUp is the only shortcut
    };
    shown.frame->SetHandlers(std::move(handlers));
    (void)shown.frame->GetImageArea();
    auto* pane = new KeyPane;
    wxWindow* panel = static_cast<XRootPane*>(pane->GetPeer())->GetWindow();
    // The toolkit's focus left on a widget that is not on the display swallows every key.
    GridNeverShown().SetFocus();
    RunLoopFor(100ms);

    const wxRect rect = panel->GetScreenRect();
    wxUIActionSimulator simulator;
    (void)simulator.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
    RunLoopFor(100ms);
    (void)simulator.MouseClick();
    RunLoopFor(200ms);
    Press(WXK_PAGEUP, wxMOD_NONE);
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{0, 33}}));
    EXPECT_TRUE(pane->downs.empty()) << "a shortcut goes no further";
    // A key no shortcut takes reaches the pane: the keyboard focus is really there.
    keys.clear();
    (void)simulator.Char('q');
    EXPECT_TRUE(RunLoopUntil([&] { return !pane->downs.empty(); }));
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{0, 'Q'}}));
    EXPECT_EQ(pane->downs, std::vector<int>{'Q'});
    delete pane;
}

TEST_F(XMainFrameShellGuiTest, AWindowNotOnScreenIsGivenNoFocusAndTheShortcutsKeepTheirKeys)
{
    wxGrid& hidden = GridNeverShown();
    EXPECT_FALSE(XKeyboardFocus::Give(hidden));
    RunLoopFor(100ms);
    Press(WXK_PAGEDOWN, wxMOD_NONE);
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{0, 34}}));

    hidden.GetParent()->Show();
    ASSERT_TRUE(XKeyboardFocus::Give(hidden));
    EXPECT_TRUE(RunLoopUntil(
        [&]
        {
            const wxWindow* focus = wxWindow::FindFocus();
            return focus != nullptr && (focus == &hidden || focus->GetParent() == &hidden);
        }));
    keys.clear();
    Press(WXK_PAGEDOWN, wxMOD_NONE);
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{0, 34}})) << "through the shown grid";
}
