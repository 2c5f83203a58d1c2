/*
 * Registers a static menu template, loads it by id through the factory into a Menu, and checks the
 * items, the submenu and the check marks that result. The template has to be registered when
 * LoadMenu runs; once it is removed, the same id no longer loads.
 */
#include "native/XPopUpMenu.h"

#include "resources/MenuResources.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
std::string Str(const NBaseString& text)
{
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}

const MenuTemplate kContextMenu{
    990301,
    {MenuCommand(33001, "&Zoom In"), MenuSeparator(),
     MenuPopup("&Colours", {MenuCommand(33002, "&Red", true), MenuCommand(33003, "&Blue")}),
     MenuCommand(33004, "Properties...")}};

TEST(XPopUpMenuTest, AMenuResourceBecomesAMenuWithItsPopUpsAndChecks)
{
    MenuResources::Add(&kContextMenu);
    XPopUpMenu::Factory factory;
    Menu menu;
    // Loading must replace what the menu held: with this item kept, the count below would be 5
    // instead of 4.
    menu.AddItem(1, "left over");
    ASSERT_TRUE(factory.LoadMenu(kContextMenu.id, menu));
    MenuResources::Remove(&kContextMenu);

    EXPECT_TRUE(menu.IsExternallyOwned());
    const auto& items = menu.GetItems();
    ASSERT_EQ(items.GetCount(), 4);
    EXPECT_EQ(Str(items[0]->GetText()), "&Zoom In");
    EXPECT_EQ(items[1]->GetKind(), MenuItem::Kind::Separator);
    ASSERT_EQ(items[2]->GetKind(), MenuItem::Kind::SubMenu);
    EXPECT_EQ(Str(items[2]->GetText()), "&Colours");
    const Menu& colours = *items[2]->GetSubMenu();
    ASSERT_EQ(colours.GetItems().GetCount(), 2);
    EXPECT_TRUE(colours.GetItems()[0]->IsChecked());
    EXPECT_FALSE(colours.GetItems()[1]->IsChecked());
    // Compares pointers, so the lookup must return the menu's own item, not an equal one.
    EXPECT_EQ(menu.FindItem(33004), items[3]);

    EXPECT_FALSE(factory.LoadMenu(kContextMenu.id, menu));
}
} // namespace
