/*
 * Checks how a menu stores its title and items, how a number is looked up through nested menus,
 * and when an entry owns its sub-menu or registers an icon. The tests build their menus directly;
 * those that look at icons create a FakeCommandHost first, then read the result from the host's
 * list or through CommandIcons.
 */
#include "ui/Menu.h"

#include "FakeCommandHost.h"
#include "command/CommandIcons.h"
#include "ui/MenuItem.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string Str(const NBaseString& text)
{
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}

TEST(MenuTest, ResetUpperCasesOnlyALeadingLetterAndDropsTheItems)
{
    struct Case
    {
        const char* title;
        const char* stored;
    };
    const Case cases[] = {
        {"view options", "View options"},
        {"3d view", "3d view"},
        {" blank first", " blank first"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        Menu menu;
        // Two entries go in first, so the count of zero below shows that Reset removed them.
        menu.AddItem(1, "one").AddSeparator();
        menu.Reset(40, NStr(c.title), 7, true);
        EXPECT_EQ(Str(menu.GetTitle()), c.stored) << c.title;
        EXPECT_EQ(menu.GetItems().GetCount(), 0);
        EXPECT_EQ(menu.GetNumber(), 40);
        EXPECT_EQ(menu.GetIcon(), 7);
    }
    Menu plain;
    plain.Reset(40, "x", 7, false);
    // This Reset passes neither number nor icon; the -1 in both shows that 40 and 7 are not kept.
    plain.Reset("y", false);
    EXPECT_EQ(plain.GetNumber(), -1);
    EXPECT_EQ(plain.GetIcon(), -1);
}

TEST(MenuTest, FindItemSearchesFromTheLastItemAndEachItemBeforeItsSubMenu)
{
    // Reset gets false as its last argument here, unlike the stack menu in the ownership test, so
    // the entry takes this menu over and nothing here deletes it.
    auto* sub = new Menu;
    sub->Reset(60, "colours", -1, false);
    sub->AddItem(61, "red").AddItem(5, "inner five");
    Menu menu;
    menu.AddItem(5, "first five").AddSubMenu(sub).AddItem(5, "last five").AddItem(60, "sixty");

    // Backwards from the end, "last five" is met before the 5 in the sub-menu and before the first
    // entry.
    EXPECT_EQ(Str(menu.FindItem(5)->GetText()), "Last five");
    // The sub-menu entry carries the menu's number and is tested before its items.
    EXPECT_EQ(menu.FindItem(60)->GetKind(), MenuItem::Kind::Command);
    EXPECT_EQ(Str(menu.FindItem(61)->GetText()), "Red");
    EXPECT_EQ(menu.FindItem(62), nullptr);
}

TEST(MenuTest, SubMenuEntryCopiesTheMenuAndOwnsItUnlessExternallyOwned)
{
    FakeCommandHost host;
    Menu kept;
    kept.Reset(70, "layouts", 458, true);
    {
        Menu menu;
        menu.AddSubMenu(&kept, true, false);
        const MenuItem& item = *menu.GetItems()[0];
        EXPECT_EQ(item.GetKind(), MenuItem::Kind::SubMenu);
        EXPECT_EQ(Str(item.GetText()), "Layouts");
        EXPECT_EQ(item.GetNumber(), 70);
        EXPECT_TRUE(item.IsChecked());
        EXPECT_FALSE(item.IsEnabled());
    } // an owning entry would delete the stack object here
    EXPECT_EQ(CommandIcons::Find(70), 458);
    EXPECT_EQ(Str(kept.GetTitle()), "Layouts");
}

TEST(MenuTest, OnlyEntriesWithNumberAndIconRegisterTheIcon)
{
    FakeCommandHost host;
    Menu menu;
    menu.AddItem(71, "with icon", 459).AddItem(-1, "no number", 460).AddItem(72, "no icon");
    // An assertion that stops the test, because the next line reads the first element.
    ASSERT_EQ(host.icons.size(), 1u);
    EXPECT_EQ(host.icons[0], std::make_pair(71, 459));
    EXPECT_EQ(CommandIcons::Find(71), 459);
    EXPECT_EQ(CommandIcons::Find(72), -1);
}
} // namespace
