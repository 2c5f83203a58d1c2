/*
 * Tests a drop-down button in a real window: a click opens a pop-up menu that the window fills,
 * and the chosen entry comes back to the window as a command. The dialog template is registered
 * first, the window is then built from its identifier, and scripted keys steer the menu while the
 * event loop runs. The window records both calls for the checks.
 */
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "native/XWindowPeer.h"
#include "resources/ResourceRegistry.h"
#include "ui/Menu.h"
#include "ui/QMessage.h"
#include "ui/QResource.h"
#include "ui/QWindow.h"

#include <gtest/gtest.h>
#include <wx/toplevel.h>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace
{
constexpr int kDialogId = 990601;
// Registered and removed by address, so it has static storage and outlives the window.
const DialogTemplate kDialog{
    kDialogId,
    "Drop-down",
    8,
    "MS Sans Serif",
    200,
    60,
    0,
    {{ControlClass::Button, 0, ControlFlag::kDropDown | ControlFlag::kDropDownRight, 1201,
      "Templates", 10, 10, 60, 14}}};

/// A window whose drop-down button offers two templates and records the commands it gets.
class DropDownWindow : public QWindow
{
public:
    DropDownWindow() : QWindow(QWindowResource(kDialogId), QApplication::Get(), nullptr, false) {}
    void FillButtonMenu(Menu& menu, int identifier) override
    {
        // Recorded on each fill, so the list's size tells how often the menu was opened.
        filledFor.push_back(identifier);
        menu.AddItem(38001, "First template").AddItem(38002, "Second template");
    }
    bool DoCommand(QMessage& message) override
    {
        commands.push_back(message.number);
        return true;
    }

    std::vector<int> filledFor;
    std::vector<int> commands;
};

TEST(XButtonDropDownGuiTest, TheChosenEntryGoesToTheWindowAndEscapeSendsNothing)
{
    ShownApplication shown;
    // Must precede the window, whose constructor is given only the identifier.
    ResourceRegistry::AddDialog(&kDialog);
    auto* window = new DropDownWindow;
    window->Show();
    wxWindow* button = static_cast<XWindowPeer*>(window->GetPeer())->FindNativeControl(1201);
    ASSERT_NE(button, nullptr);
    // On the display once its window has taken the activation.
    (void)RunLoopUntil(
        [button]
        { return static_cast<wxTopLevelWindow*>(wxGetTopLevelParent(button))->IsActive(); });
    const wxRect rect = button->GetScreenRect();
    wxUIActionSimulator mouse;
    (void)mouse.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    {
        // Set up before the click, so the keys are ready when the menu opens. The first Down
        // selects 38001, the second 38002, and Return chooses it.
        const MenuSteps keys({Key(WXK_DOWN), Key(WXK_DOWN), Key(WXK_RETURN)});
        (void)mouse.MouseClick();
        EXPECT_TRUE(RunLoopUntil([window] { return !window->commands.empty(); }));
    }
    EXPECT_EQ(window->commands, std::vector<int>{38002});
    {
        const MenuSteps keys({Key(WXK_ESCAPE)});
        (void)mouse.MouseClick();
        EXPECT_TRUE(RunLoopUntil([window] { return window->filledFor.size() == 2; }));
        // A second fill only shows that the menu opened. Waiting for it to close keeps the window
        // from being deleted under an open pop-up.
        EXPECT_TRUE(RunLoopUntil([&keys] { return keys.Closed(); })) << "the pop-up stayed open";
    }
    EXPECT_EQ(window->filledFor, (std::vector<int>{1201, 1201}));
    // Still the one command from the first menu, so Escape added none.
    EXPECT_EQ(window->commands, std::vector<int>{38002});
    delete window;
    ResourceRegistry::RemoveDialog(&kDialog);
}
} // namespace
