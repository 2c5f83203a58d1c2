/*
 * Checks that the shared menus are single objects whose entries can be found by number, then
 * writes their contents to a tab-separated file. The table test walks five menus through plain
 * pointers, checks the state of each entry and counts the rows as it writes them.
 */
#include "ui/SharedMenus.h"

#include "TestOutput.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
std::string Str(const NBaseString& text)
{
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}

TEST(SharedMenusTest, StackMenusAreBuiltOnceAndFindTheirEntries)
{
    const StackMenus first = GetStackMenus();
    const StackMenus second = GetStackMenus();
    // The addresses match only if both results refer to the same menus; two copies would each have
    // their own.
    EXPECT_EQ(&first.layout, &second.layout);
    EXPECT_EQ(&first.selection, &second.selection);

    // The assertion ends the test on a null result, before the next line would dereference it.
    ASSERT_NE(first.selection.FindItem(9), nullptr);
    EXPECT_EQ(Str(first.selection.FindItem(9)->GetText()), "Hide selection");
    ASSERT_NE(first.layout.FindItem(40604), nullptr);
    EXPECT_EQ(Str(first.layout.FindItem(40604)->GetText()), "Free...");
    // The search answers the very item held in the list, here the fifth one at index 4.
    EXPECT_EQ(first.layout.FindItem(40604), first.layout.GetItems()[4]);
    EXPECT_TRUE(first.layout.IsExternallyOwned());
}

/// Writes every shared menu as menu, position, number, text, icon, separator, so that the
/// tables can be compared with their description from outside.
TEST(SharedMenusTest, WritesTheSharedMenusAsATable)
{
    const StackMenus stack = GetStackMenus();
    const std::pair<const char*, const Menu*> menus[] = {
        {"stack layout", &stack.layout},
        {"pane selection", &stack.selection},
        {"parameter item", &GetParameterItemMenu()},
        {"action script item", &GetActionScriptItemMenu()},
        {"action item", &GetActionItemMenu()},
    };
    // Binary mode keeps the line ends as a bare newline on each platform, and truncation drops the
    // rows of an earlier run.
    std::ofstream out(OutputFolder() / "shared-menus.tsv", std::ios::binary | std::ios::trunc);
    out << "menu\tposition\tnumber\ttext\ticon\tseparator\n";
    int rows = 0;
    for (const auto& [name, menu] : menus)
    {
        EXPECT_TRUE(menu->GetTitle().IsEmpty()) << name;
        for (int i = 0; i < menu->GetItems().GetCount(); ++i)
        {
            const MenuItem& item = *menu->GetItems()[i];
            EXPECT_TRUE(item.IsEnabled());
            EXPECT_FALSE(item.IsChecked());
            out << name << '\t' << i << '\t' << item.GetNumber() << '\t' << Str(item.GetText())
                << '\t' << item.GetIcon() << '\t'
                << (item.GetKind() == MenuItem::Kind::Separator ? 1 : 0) << '\n';
            ++rows;
        }
    }
    EXPECT_TRUE(out.good());
    // The terms add up to 19 entries. Only the sum is compared, and the header line is not part of
    // it.
    EXPECT_EQ(rows, 5 + 7 + 1 + 5 + 1);
}
} // namespace
