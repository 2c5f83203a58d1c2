/*
 * Pins down the numbering of value types: the name of each number, the lookup from name to number,
 * the lists offered for selection, and how two values of a type combine. Number 16 has no fixed
 * name; it is the lookup's answer for an unknown name and the one type whose choice carries its
 * own text.
 */
#include "prefs/ValueTypes.h"

#include "base/NStringArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> Strings(const NStringArray& names)
{
    std::vector<std::string> out;
    for (const NString* name : names)
        out.emplace_back(name->GetText());
    return out;
}
} // namespace

TEST(ValueTypes, NamesAndNumbersMatchTheTable)
{
    // Numbers 10, 15 and 16 and the out-of-range -1 all give an empty name.
    const std::vector<std::pair<int, std::string>> table = {
        {0, "Intensity"}, {1, "Area"},      {2, "Vol"},      {3, "%Vol"},
        {4, "Saliency"},  {5, "Vol Ratio"}, {6, "Slope"},    {7, "RawOd"},
        {8, "RawMeanOd"}, {9, "RawBackgroundOd"},            {10, ""},
        {11, "X"},        {12, "Y"},        {13, "RealValX"}, {14, "RealValY"},
        {15, ""},         {16, ""},         {-1, ""}};
    for (const auto& [type, name] : table)
    {
        EXPECT_EQ(GetValueTypeName(type).GetText(), name) << type;
        // The empty names cannot be looked up in reverse, because an empty text gives 16 and not
        // the number it came from.
        if (!name.empty())
        {
            EXPECT_EQ(GetValueTypeFromName(NStr(name.c_str())), type) << name;
        }
    }
}

TEST(ValueTypes, NamesAreFoundIgnoringCase)
{
    // "OD" is a second name for type 0, whose own name is "Intensity"; unknown and empty texts
    // fall back to 16.
    const std::vector<std::pair<std::string, int>> table = {
        {"vol ratio", 5}, {"OD", 0}, {"od", 0}, {"%VOL", 3}, {"Volume", 16}, {"", 16}};
    for (const auto& [name, type] : table)
        EXPECT_EQ(GetValueTypeFromName(NStr(name.c_str())), type) << name;
}

TEST(ValueTypes, FillsTheFourListsOfNames)
{
    NStringArray names;
    (void)names.Add(NStr("stale"));
    // The "stale" entry must vanish, as each call refills the list. The first flag adds the four
    // position names at the end; the second adds "Area", "%Vol" and "Vol Ratio" in between.
    FillValueTypeNames(names, false, false);
    EXPECT_EQ(Strings(names), (std::vector<std::string>{"Intensity", "Vol"}));
    FillValueTypeNames(names, false, true);
    EXPECT_EQ(Strings(names),
              (std::vector<std::string>{"Intensity", "Area", "Vol", "%Vol", "Vol Ratio"}));
    FillValueTypeNames(names, true, false);
    EXPECT_EQ(Strings(names),
              (std::vector<std::string>{"Intensity", "Vol", "X", "Y", "RealValX", "RealValY"}));
    FillValueTypeNames(names, true, true);
    EXPECT_EQ(Strings(names),
              (std::vector<std::string>{"Intensity", "Area", "Vol", "%Vol", "Vol Ratio", "X", "Y",
                                        "RealValX", "RealValY"}));
}

TEST(ValueTypes, CombinesBySumOrMaximum)
{
    // Types 1 to 3 add up, 3 + 5 = 8; the others keep the larger value, 5.
    for (int type = 0; type <= 16; ++type)
        EXPECT_EQ(CombineValueTypeValues(type, 3.0, 5.0), type >= 1 && type <= 3 ? 8.0 : 5.0)
            << type;
}

TEST(ValueTypeChoice, KeepsItsTextOnlyForTheUserDefinedType)
{
    // The text passed with type 2 is dropped, so it also plays no part in equality.
    const ValueTypeChoice vol(2, NStr("anything"));
    EXPECT_STREQ(vol.GetName().GetText(), "Vol");
    EXPECT_EQ(vol, ValueTypeChoice(2, NString::Empty()));
    const ValueTypeChoice own(16, NStr("Corrected"));
    EXPECT_STREQ(own.GetName().GetText(), "Corrected");
}
