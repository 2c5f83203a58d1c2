/*
 * Checks how a table's column list is brought in line with a list of wanted names, for peak sets,
 * categories and descriptions. Each sync test builds a list mixing fixed columns, identified by
 * number, with named ones, lets the sync change it in place and compares the captions in order.
 * The category tests also need the program-wide registry, so their fixture creates it before a
 * category is defined and destroys it afterwards.
 */
#include "reports/ColumnSync.h"

#include "base/NStringArray.h"
#include "prefs/CategoryData.h"
#include "prefs/SharedCategoryData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> Captions(const NColumnArray& list)
{
    std::vector<std::string> out;
    for (const NColumn& column : list)
        out.emplace_back(column.caption.GetText());
    return out;
}
} // namespace

TEST(SyncPeakSetColumns, DeletedSetsLeaveAndNewSetsJoinAtTheEnd)
{
    // "kept" differs from the wanted "Kept" in letter case only. It must count as a match, so the
    // column stays with its own spelling and its hidden state and no second one is added.
    NColumnArray list = {NColumn(30, true), NColumn(kSpotsSetProperty, true, NStr("Old")),
                         NColumn(kSpotsSetProperty, false, NStr("kept")), NColumn(36, true)};
    NStringArray wanted;
    (void)wanted.Add(NStr("Fresh"));
    (void)wanted.Add(NStr("Kept"));
    // The result tells whether a column was added. Here "Old" goes and "Fresh" comes, giving true;
    // the last call below only removes columns and gives false.
    EXPECT_TRUE(SyncPeakSetColumns(list, wanted));
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"PeakID", "kept", "Vol", "Fresh"}));
    EXPECT_FALSE(list[1].visible) << "a kept column stays as it was";
    EXPECT_EQ(list[3].kind, kKindBoolean);

    EXPECT_FALSE(SyncPeakSetColumns(list, wanted)) << "nothing new the second time";
    EXPECT_EQ(list.size(), 4u);
    // No current sheet: every peak-set column goes.
    EXPECT_FALSE(SyncPeakSetColumns(list));
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"PeakID", "Vol"}));
}

namespace
{
/// The program-wide category definitions of a test, gone with it.
class Categories : public ::testing::Test
{
protected:
    Categories() { InitCategoryRegistry(NStr("")); }
    ~Categories() override { DestroyCategoryRegistry(); }

    // Sets the type and attributes on each call, so a name used before, such as "Tag" in the loop
    // below, ends up with the values just passed.
    static CategoryData& Define(const char* name, int type, std::uint32_t attributes = 0)
    {
        CategoryData& definition = FindOrCreateSharedCategory(NStr(name));
        definition.SetNameAndType(NStr(name), type);
        definition.SetAttributes(attributes);
        return definition;
    }
};
} // namespace

TEST_F(Categories, ACategoryColumnTakesItsKindAndEditingFromTheCategoryType)
{
    struct Case
    {
        int type;
        std::uint32_t attributes;
        int kind;
        bool editable;
    };
    // A set is editable without the label bit, a number only with it, and an auto-numbered
    // category stays read-only even with it.
    const Case cases[] = {
        {CategoryDataBase::kSet, 0, kKindBoolean, true},
        {CategoryDataBase::kNumber, 0, kKindFloat, false},
        {CategoryDataBase::kNumber, CategoryDataBase::kEditLabelsBit, kKindFloat, true},
        {CategoryDataBase::kText, CategoryDataBase::kEditLabelsBit, kKindString, true},
        {CategoryDataBase::kAutoNumbering, CategoryDataBase::kEditLabelsBit, kKindString, false},
    };
    for (const Case& c : cases)
    {
        const NColumn column = MakeCategoryColumn(Define("Tag", c.type, c.attributes));
        EXPECT_EQ(column.propertyId, kLabelProperty);
        EXPECT_EQ(std::string(column.caption.GetText()), "Tag");
        EXPECT_EQ(column.kind, c.kind) << c.type;
        EXPECT_EQ(column.editable, c.editable) << c.type << " " << c.attributes;
        EXPECT_TRUE(column.visible);
    }
}

TEST_F(Categories, CategoryColumnsOfUnknownCategoriesLeaveAndWantedOnesJoin)
{
    Define("Known", CategoryDataBase::kText);
    Define("Used", CategoryDataBase::kSet);
    // "Gone" has no definition and must leave. "used" matches the wanted "Used" despite the letter
    // case, so neither wanted name adds a column.
    NColumnArray list = {NColumn(30, true), NColumn(kLabelProperty, true, NStr("Gone")),
                         NColumn(kLabelProperty, false, NStr("Known")),
                         NColumn(kLabelProperty, true, NStr("used"))};
    NStringArray wanted;
    (void)wanted.Add(NStr("Used"));
    (void)wanted.Add(NStr("Known"));
    SyncCategoryColumns(list, wanted);
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"PeakID", "Known", "used"}));

    // A known category the sheet no longer uses keeps its column; a new one is appended.
    Define("Fresh", CategoryDataBase::kNumber);
    wanted.DeleteAll();
    (void)wanted.Add(NStr("Fresh"));
    SyncCategoryColumns(list, wanted);
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"PeakID", "Known", "used", "Fresh"}));
    EXPECT_EQ(list.back().kind, kKindFloat);
}

TEST(SyncDescriptionColumns, ColumnsFollowTheWantedDescriptions)
{
    NColumnArray list = {NColumn(2, true), NColumn(kLabelProperty, true, NStr("Old")),
                         NColumn(kLabelProperty, false, NStr("Operator"))};
    NStringArray wanted;
    (void)wanted.Add(NStr("operator"));
    (void)wanted.Add(NStr("Column"));
    // Here the wanted list alone decides: "Old" leaves because it is not in it, "Operator" stays
    // hidden under its own spelling, and "Column" is appended visible.
    SyncDescriptionColumns(list, wanted);
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"FileName", "Operator", "Column"}));
    EXPECT_FALSE(list[1].visible);
    EXPECT_TRUE(list[2].visible);
}
