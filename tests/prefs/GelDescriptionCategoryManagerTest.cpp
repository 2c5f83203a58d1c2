#include "prefs/GelDescriptionCategoryManager.h"

#include "prefs/NProperties.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> Names(const GelDescriptionCategoryManager& categories)
{
    std::vector<std::string> names;
    for (int i = 0; i < categories.GetCount(); ++i)
        names.emplace_back(categories[i].GetName().GetText());
    return names;
}
} // namespace

// A name shared by several runs is listed once; the permanent categories come first and stay
// as they are, then the runs' values, the last run and its last value first.
TEST(GelDescriptionCategoryManager, GatherListsEachNameOnce)
{
    NProperties first(NStr("Gel"));
    first.SetValue(NStr("Comment"), NStr("a"));
    first.SetValue(NStr("Lot"), NStr("7"));
    NProperties second(NStr("Gel"));
    second.SetValue(NStr("comment"), NStr("b"));
    second.SetValue(NStr("Operator"), NStr("Ann"));
    GelDescriptionCategoryManager permanent;
    permanent.Add(std::make_unique<GelCategoryData>(NStr("Instrument")));
    permanent.Add(std::make_unique<GelCategoryData>(NStr("Comment")));

    GelDescriptionCategoryManager gathered;
    gathered.Add(std::make_unique<GelCategoryData>(NStr("Stale")));
    gathered.Gather({&first, &second}, nullptr);
    EXPECT_EQ(Names(gathered), (std::vector<std::string>{"Operator", "comment", "Lot"}));
    // A gathered element is a value's clone, carrying the value of the run that gave it.
    const auto* value = static_cast<CategoryDataValue*>(
        gathered[0].RuntimeCast(CategoryDataValue::s_runtimeInfo));
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value->GetValue().GetText(), "Ann");

    gathered.Gather({&first, &second}, &permanent);
    EXPECT_EQ(Names(gathered),
              (std::vector<std::string>{"Instrument", "Comment", "Operator", "Lot"}));
    gathered.Gather({}, &permanent);
    EXPECT_EQ(Names(gathered), (std::vector<std::string>{"Instrument", "Comment"}));
}
