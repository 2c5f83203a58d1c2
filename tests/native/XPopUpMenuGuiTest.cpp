#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "native/XPopUpMenu.h"
#include "ui/Menu.h"
#include "ui/PopUpMenu.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <chrono>

using namespace std::chrono_literals;

namespace
{
class XPopUpMenuGuiTest : public ::testing::Test
{
protected:
    XPopUpMenuGuiTest()
    {
        menu.AddItem(32001, "first").AddItem(32002, "second").AddSeparator().AddItem(32003,
                                                                                     "third");
        // A window under the menu that counts the presses that reach it.
        target = new wxWindow(shown.frame, wxID_ANY, wxPoint(0, 0), wxSize(600, 400));
        target->Bind(wxEVT_LEFT_DOWN,
                     [this](wxMouseEvent& event)
                     {
                         ++presses;
                         event.Skip();
                     });
        (void)RunLoopUntil([this] { return shown.frame->IsActive(); });
    }

    /// A point of the target window on the screen, at (x, y) of it.
    wxPoint OnTarget(int x, int y) const { return target->ClientToScreen(wxPoint(x, y)); }

    ShownApplication shown;
    Menu menu;
    wxWindow* target; // the frame's
    int presses = 0;
};

TEST_F(XPopUpMenuGuiTest, KeysChooseAnEntryAndEscapeChoosesNone)
{
    {
        PopUpMenu popUp(menu);
        ASSERT_NE(popUp.GetCMenu(), nullptr);
        const MenuSteps keys({Key(WXK_DOWN), Key(WXK_DOWN), Key(WXK_RETURN)});
        const wxPoint at = OnTarget(100, 40);
        EXPECT_EQ(popUp.Track(QPoint(at.x, at.y)), 32002);
        EXPECT_EQ(popUp.GetCMenu(), nullptr);
    }
    {
        PopUpMenu popUp(menu);
        const MenuSteps keys({Key(WXK_DOWN), Key(WXK_ESCAPE)});
        const wxPoint at = OnTarget(100, 40);
        EXPECT_EQ(popUp.Track(QPoint(at.x, at.y), true), 0);
    }
}

TEST_F(XPopUpMenuGuiTest, AGreyedEntryCannotBeChosen)
{
    PopUpMenu popUp(menu);
    popUp.EnableItem(32001, false);
    // The greyed first entry is skipped by the keys: the first Down lands on the second.
    const MenuSteps keys({Key(WXK_DOWN), Key(WXK_RETURN)});
    const wxPoint at = OnTarget(100, 40);
    EXPECT_EQ(popUp.Track(QPoint(at.x, at.y)), 32002);
}

TEST_F(XPopUpMenuGuiTest, TheClickThatClosesThePopUpReachesNoWindow)
{
    const wxPoint outside = OnTarget(500, 300);
    auto click = [outside]
    {
        wxUIActionSimulator mouse;
        (void)mouse.MouseMove(outside);
        (void)mouse.MouseClick();
    };
    {
        PopUpMenu popUp(menu);
        const MenuSteps steps({click});
        const wxPoint at = OnTarget(60, 30);
        EXPECT_EQ(popUp.Track(QPoint(at.x, at.y)), 0);
    }
    // A deliberate pause: a press, which must not come, would come within it.
    (void)RunLoopFor(300ms);
    EXPECT_EQ(presses, 0);

    // The same click without a pop-up does reach the window.
    click();
    EXPECT_TRUE(RunLoopUntil([this] { return presses == 1; }));
}
} // namespace
