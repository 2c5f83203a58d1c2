#include "PreferencesFixture.h"
#include "RunXmllint.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
/// The part of a preferences file from the first "<Categories" to the end of "Gel_Categories".
std::string CategoryLists(const std::string& file)
{
    const std::size_t begin = file.find("<Categories");
    const std::string endTag = "</Gel_Categories>";
    const std::size_t end = file.find(endTag);
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return {};
    return file.substr(begin, end + endTag.size() - begin);
}

std::string ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(SPX_TEST_DATA_DIR) + "/prefs/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
} // namespace

class CategoryFile : public PreferencesFixture
{
protected:
    /// Persistent and scratch annotation categories and description categories, with texts that
    /// need escaping and non-ASCII names.
    void FillCategories(NUserPreferences& p)
    {
        CategoryData& organ = FindOrCreateSharedCategory(NStr("Organ"));
        organ.SetNameAndType(NStr("Organ"), 0);
        organ.SetPersistent(true);
        organ.color = QColor(10, 20, 30);
        organ.hiddenByDefault = true;
        organ.unique = true;
        organ.externalEngine = "https://engine.example/?q=<a&b>";
        FindOrCreateSharedCategory(NStr("Scratch"));
        CategoryData& mass = FindOrCreateSharedCategory(NStr("Masse \xC3\xA9tendue"));
        mass.SetNameAndType(NStr("Masse \xC3\xA9tendue"), 3);
        mass.SetPersistent(true);
        mass.color = QColor(255, 0, 128);
        CategoryData& count = FindOrCreateSharedCategory(NStr("Spot No"));
        count.SetNameAndType(NStr("Spot No"), 1);
        count.SetPersistent(true);
        count.externalEngine = "/usr/bin/viewer";
        auto operatorCategory = std::make_unique<CategoryDataBase>(NStr("Operator"), 3);
        operatorCategory->SetPersistent(true);
        // In place of the permanent ones a fresh list starts with: the bytes are those of these.
        p.gelCategories.DeleteAll();
        p.gelCategories.Add(std::move(operatorCategory));
        p.gelCategories.Add(std::make_unique<GelCategoryData>(NStr("Dye & Lot")));
    }
};

// The category lists of the user file keep the bytes that earlier versions wrote, so that files
// written by either read in the other.
TEST_F(CategoryFile, ListsKeepTheirBytes)
{
    NUserPreferences preferences(application);
    FillCategories(preferences);
    ASSERT_TRUE(preferences.WriteFile());
    const std::string written = TempFolder::ReadBytes(UserFile());
    const std::string expected = ReadFixture("UserCategories.xml");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(CategoryLists(written), expected);
}

// Every annotation category carries the seven elements that other installations read.
TEST_F(CategoryFile, EveryCategoryHasItsElements)
{
    NUserPreferences preferences(application);
    FillCategories(preferences);
    ASSERT_TRUE(preferences.WriteFile());
    const std::string base = "/Preferences/Categories/Category";
    ASSERT_EQ(RunXmllintXPath(UserFile(), "count(" + base + ")"), "3");
    for (const char* element : {"Label", "Type", "Is_Persistent", "Color/Red",
                                "Is_Hidden_by_Default", "Is_Unique", "External_Engine"})
    {
        SCOPED_TRACE(element);
        EXPECT_EQ(RunXmllintXPath(UserFile(), "count(" + base + "/" + element + ")"), "3");
    }
    EXPECT_EQ(RunXmllintXPath(UserFile(), "string(" + base + "[1]/External_Engine)"),
              "https://engine.example/?q=<a&b>");
}

// Engines read from the user file count as the user's own settings; those of definitions made
// elsewhere do not.
TEST_F(CategoryFile, EnginesReadBackAsTheUsersOwn)
{
    NUserPreferences written(application);
    FillCategories(written);
    ASSERT_TRUE(written.WriteFile());
    SharedCategoryData::Clear();
    CategoryData fromData;
    fromData.SetNameAndType(NStr("Scratch"), 2);
    fromData.externalEngine = "/usr/bin/other";
    FindOrCreateSharedCategory(NStr("Scratch")).AssignKeepingAttributes(fromData);

    NUserPreferences read(application);
    ASSERT_TRUE(read.ReadFile());
    for (const char* name : {"Organ", "Spot No"})
    {
        const CategoryData* category = SharedCategoryData::Find(NStr(name));
        ASSERT_NE(category, nullptr) << name;
        EXPECT_TRUE(category->engineFromSettings) << name;
    }
    EXPECT_EQ(Text(SharedCategoryData::Find(NStr("Spot No"))->externalEngine), "/usr/bin/viewer");
    EXPECT_FALSE(SharedCategoryData::Find(NStr("Scratch"))->engineFromSettings);
}
