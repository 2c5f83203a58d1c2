/*
 * Fills platform-neutral Menu objects, hands them to PopUpMenu and checks what arrives in a fake
 * native menu. The factory takes the part of the native side: canCreate and answer script it
 * before the call under test, while made and log show afterwards what was built and what happened
 * to it. The probe commands must exist before PopUpMenu is constructed, because texts and states
 * are already settled when the entries are read straight afterwards. Tracking uses the native menu
 * up, so entries have to be examined before it.
 */
#include "ui/PopUpMenu.h"

#include "FakeCommandHost.h"
#include "FakePopUpMenu.h"
#include "ui/MenuItem.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class PopUpMenuTest : public ::testing::Test
{
protected:
    FakeCommandHost host;
    FakePopUpFactory factory;
};

TEST_F(PopUpMenuTest, CommandEntriesTakeTextAndStatesFromARegisteredCommand)
{
    ProbeCmd blocked("Detect Peaks", 30901, 16, 0); // its enable mask never matches
    // The last argument is the toggle's state: 30902 is on and 30903, left at the default, is off,
    // and the checked column below follows from that.
    ToggleProbeCmd toggle("Show Grid", 30902, true);
    ToggleProbeCmd offToggle("Show Labels", 30903);

    Menu menu;
    menu.AddItem(30999, "")                              // unregistered, no text: left out
        .AddItem(30901, "")                              // the command's name
        .AddItem(30901, "run it", -1, true, true)        // greyed, not checked
        .AddItem(30902, "grid", -1, false, false)        // enabled and checked by the command
        .AddItem(30903, "labels", -1, true, true)        // unchecked by the command
        .AddItem(30998, "plain", -1, true, false)        // the item's own states
        .AddSeparator();

    PopUpMenu popUp(menu);
    // The next line dereferences made, so a missing menu has to end the test here.
    ASSERT_NE(factory.made, nullptr);
    const auto& entries = factory.made->entries;
    struct Expected
    {
        std::string kind;
        int number;
        std::string text;
        bool enabled;
        bool checked;
    };
    // Seven calls give six entries, as 30999 is dropped. AddItem takes its flags as checked, then
    // enabled, the reverse of the columns here: 30998 was added with true, false and is expected
    // as disabled and checked. For registered numbers the command overrules the flags, so 30902,
    // added with false, false, ends as true, true. Item texts gain a capital first letter.
    const Expected expected[] = {
        {"item", 30901, "Detect Peaks", false, false}, {"item", 30901, "Run it", false, false},
        {"item", 30902, "Grid", true, true},           {"item", 30903, "Labels", true, false},
        {"item", 30998, "Plain", false, true},          {"separator", -1, "", true, false},
    };
    // The loop indexes expected by the size of entries, so unequal sizes must stop the test before
    // it.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ(entries[i].kind, expected[i].kind) << i;
        EXPECT_EQ(entries[i].number, expected[i].number) << i;
        EXPECT_EQ(entries[i].text, expected[i].text) << i;
        EXPECT_EQ(entries[i].enabled, expected[i].enabled) << i;
        EXPECT_EQ(entries[i].checked, expected[i].checked) << i;
    }
}

TEST_F(PopUpMenuTest, SubMenusBecomeNestedNativeMenusWithTheEntryStates)
{
    auto* sub = new Menu;
    sub->Reset(-1, "zoom", -1, false);
    sub->AddItem(31001, "in").AddItem(31002, "out");
    Menu menu;
    menu.AddSubMenu(sub, true, false).AddItem(31003, "after");

    PopUpMenu popUp(menu);
    // The cast is unchecked; it holds because the fixture's factory supplies the native menu.
    FakeNativeMenu* native = static_cast<FakeNativeMenu*>(popUp.GetCMenu());
    ASSERT_NE(native, nullptr);
    ASSERT_EQ(native->entries.size(), 2u);
    const FakeNativeMenu::Entry& entry = native->entries[0];
    EXPECT_EQ(entry.kind, "popup");
    EXPECT_EQ(entry.text, "Zoom");
    // AddSubMenu takes its flags in the same order as AddItem: true, false means checked and
    // disabled.
    EXPECT_FALSE(entry.enabled);
    EXPECT_TRUE(entry.checked);
    ASSERT_NE(entry.submenu, nullptr);
    ASSERT_EQ(entry.submenu->entries.size(), 2u);
    EXPECT_EQ(entry.submenu->entries[1].text, "Out");
}

TEST_F(PopUpMenuTest, EntryOperationsAddressEntriesByNumber)
{
    Menu menu;
    menu.AddItem(31101, "a").AddSeparator().AddItem(31102, "b", -1, false, false);
    PopUpMenu popUp(menu);
    // A reference, so the changes made through popUp show up here. The separator occupies index 1,
    // which puts 31102 at index 2.
    auto& entries = factory.made->entries;

    popUp.EnableAll(false);
    EXPECT_FALSE(entries[0].enabled);
    EXPECT_FALSE(entries[2].enabled);
    popUp.CheckItem(31102, true);
    // EnableAll(false) had disabled this entry, so checking an entry also enables it.
    EXPECT_TRUE(entries[2].enabled);
    EXPECT_TRUE(entries[2].checked);
    popUp.EnableItem(31101);
    EXPECT_TRUE(entries[0].enabled);
    popUp.EnableItem(31101, false);
    EXPECT_FALSE(entries[0].enabled);
}

TEST_F(PopUpMenuTest, TrackingReturnsTheChoiceAndUsesTheNativeMenuUp)
{
    factory.answer = 31201;
    Menu menu;
    menu.AddItem(31201, "only");
    PopUpMenu popUp(menu);
    EXPECT_EQ(popUp.Track(QPoint(40, 50), true), 31201);
    EXPECT_EQ(popUp.GetCMenu(), nullptr);
    EXPECT_EQ(factory.log, (std::vector<std::string>{"track 40,50 bottom", "destroyed"}));
    // A second showing shows nothing; the entry operations do nothing.
    popUp.EnableItem(31201, false);
    // The scripted answer is still 31201; the 0 shows that the factory's menu is not consulted
    // again, and the log stays at its two lines.
    EXPECT_EQ(popUp.Track(QPoint(0, 0)), 0);
    EXPECT_EQ(factory.log.size(), 2u);
}

TEST_F(PopUpMenuTest, WithoutANativeMenuTrackingAnswersNothing)
{
    // Must be set before PopUpMenu is constructed, since that is when the native menu is asked
    // for.
    factory.canCreate = false;
    Menu menu;
    menu.AddItem(31301, "never shown");
    PopUpMenu popUp(menu);
    EXPECT_EQ(popUp.GetCMenu(), nullptr);
    EXPECT_EQ(popUp.Track(QPoint(1, 1)), 0);
    EXPECT_TRUE(factory.log.empty());
}

TEST_F(PopUpMenuTest, AMenuResourceFillsThePopUpAndAMissingOneGivesNone)
{
    PopUpMenu loaded(factory.resource);
    ASSERT_NE(loaded.GetCMenu(), nullptr);
    EXPECT_EQ(factory.made->entries.at(0).number, factory.resourceNumber);
    PopUpMenu missing(factory.resource + 1);
    EXPECT_EQ(missing.GetCMenu(), nullptr);
}
} // namespace
