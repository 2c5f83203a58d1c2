/*
 * Loads a menu bar from a template into the shown main frame and checks how its entries follow the
 * commands registered under the same numbers. Enabled and checked states are brought up to date
 * when a menu opens, so the tests send that event before they look. Changes made through QMenuBar
 * are logged and applied again to each newly loaded bar.
 */
#include "FakeCommandHost.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "ShownMenuBars.h"
#include "native/XMenuEntries.h"
#include "native/XToolkitFunction.h"
#include "resources/MenuResources.h"
#include "ui/QMenuBar.h"

#include <gtest/gtest.h>
#include <wx/menu.h>

#include <chrono>

using namespace std::chrono_literals;

namespace
{
const MenuTemplate kBar{
    990401,
    {MenuPopup("&Analysis",
               {MenuCommand(35001, "&Detect Peaks\tCtrl+D"), MenuCommand(35002, "Show &Grid"),
                MenuSeparator(),
                MenuPopup("&More", {MenuCommand(35003, "&Tutorials"), MenuCommand(35004, "Te&st")})}),
     MenuPopup("&Help", {MenuCommand(35005, "&About")})}};

class XMenuBarGuiTest : public ::testing::Test
{
protected:
    // The template is registered by address and taken out again by the destructor, so kBar has to
    // outlive the fixture.
    XMenuBarGuiTest() { MenuResources::Add(&kBar); }
    ~XMenuBarGuiTest() override { MenuResources::Remove(&kBar); }

    // Looks in the first menu and its submenus only, so 35005 under Help is out of reach. The bar
    // is fetched on each call because LoadMenu replaces it.
    wxMenuItem* Item(int number) const
    {
        return XMenuEntries::Find(*shown.frame->GetMenuBar()->GetMenu(0), number);
    }

    // Declared before the application, so the host exists before it starts and until after it has
    // ended.
    FakeCommandHost host;
    ShownApplication shown;
};

TEST_F(XMenuBarGuiTest, OpeningAMenuGreysWhatCannotRunAndChecksTheToggles)
{
    ProbeCmd blocked("Detect Peaks", 35001, 16, 0);
    ToggleProbeCmd grid("Show Grid", 35002, true);
    ASSERT_TRUE(shown.frame->LoadMenu(kBar.id));
    ASSERT_NE(Item(35001), nullptr);
    EXPECT_TRUE(Item(35001)->IsEnabled());
    // Only the toggle has a check box, whether a command has an image or not.
    EXPECT_FALSE(Item(35001)->IsCheckable());
    EXPECT_TRUE(Item(35002)->IsCheckable());
    EXPECT_FALSE(Item(35003)->IsCheckable());

    // Before this event even the blocked command's entry is enabled; opening the menu is what
    // greys it.
    wxMenuEvent open(wxEVT_MENU_OPEN, 0, shown.frame->GetMenuBar()->GetMenu(0));
    open.SetEventObject(shown.frame);
    (void)shown.frame->ProcessWindowEvent(open);
    EXPECT_FALSE(Item(35001)->IsEnabled());
    EXPECT_TRUE(Item(35002)->IsEnabled());
    EXPECT_TRUE(Item(35002)->IsChecked());
    EXPECT_FALSE(Item(35003)->IsEnabled()); // no command: stays greyed
    EXPECT_TRUE(shown.application.GetMenuBar().IsChecked(35002));

    grid.checked = false;
    (void)shown.frame->ProcessWindowEvent(open);
    EXPECT_FALSE(Item(35002)->IsChecked());
}

TEST_F(XMenuBarGuiTest, AnEntryShowsItsCommandsPicture)
{
    using GetImage = void* (*)(void* item);
    using GetFlag = int (*)(void* widget);
    const auto imageOf = ToolkitFunction<GetImage>("gtk_image_menu_item_get_image");
    const auto isVisible = ToolkitFunction<GetFlag>("gtk_widget_get_visible");
    ASSERT_NE(imageOf, nullptr);
    ASSERT_NE(isVisible, nullptr);
    ProbeCmd pictured("Detect Peaks", 35001, 16, 0, 15, 490);
    ASSERT_TRUE(shown.frame->LoadMenu(kBar.id));
    ASSERT_TRUE(Item(35001)->GetBitmap().IsOk());
    void* picture = imageOf(Item(35001)->GetMenuItem());
    ASSERT_NE(picture, nullptr);
    // GTK can hold an image for an entry and still hide it, so the picture's visibility is checked
    // as well.
    EXPECT_NE(isVisible(picture), 0);
}

TEST_F(XMenuBarGuiTest, ALoadedMenuReplacesTheShownBarAtOnce)
{
    ASSERT_TRUE(shown.frame->LoadMenu(kBar.id));
    wxMenuBar* first = shown.frame->GetMenuBar();
    EXPECT_EQ(CountShownMenuBars(*shown.frame), 1);
    ASSERT_TRUE(shown.frame->LoadMenu(kBar.id));
    EXPECT_NE(shown.frame->GetMenuBar(), first);
    // The old bar is read after its replacement, so LoadMenu may detach it but not free it before
    // returning.
    EXPECT_FALSE(first->IsAttached());
    EXPECT_EQ(CountShownMenuBars(*shown.frame), 1);
    RunLoopFor(100ms);
    EXPECT_EQ(CountShownMenuBars(*shown.frame), 1);
}

TEST_F(XMenuBarGuiTest, ALoadedMenuGetsTheLoggedChangesAgain)
{
    QMenuBar& bar = shown.application.GetMenuBar();
    ASSERT_TRUE(shown.frame->LoadMenu(kBar.id));
    // With -1 for the number the entry is found by its caption.
    bar.RemoveItem({-1, "&Tutorials"});
    bar.SetText(35001, "&Find Peaks");
    // Only the caption changes; the shortcut after the tab stays.
    EXPECT_EQ(Item(35001)->GetItemLabel(), "&Find Peaks\tCtrl+D");
    EXPECT_EQ(bar.FindControlByCaption("&Find Peaks"), bar.FindControl(35001));

    ASSERT_TRUE(shown.frame->LoadMenu(kBar.id));
    EXPECT_EQ(Item(35003), nullptr);
    EXPECT_NE(Item(35004), nullptr);
    EXPECT_EQ(Item(35001)->GetItemLabelText(), "Find Peaks");
    // A load that fails leaves the current bar and its changes in place.
    EXPECT_FALSE(shown.frame->LoadMenu(kBar.id + 1));
    EXPECT_NE(Item(35004), nullptr);
}
} // namespace
