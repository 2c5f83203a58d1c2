/*
 * Checks the program-wide list of category definitions: what it holds at the start, how names are
 * looked up, when definitions leave it, and how it is filtered. The fixture fills the registry
 * before a test and destroys it afterwards, so a test begins with the six built-ins at indices 0
 * to 5, and the first definition it creates gets index 6. Several expectations are literal
 * positions and counts built on those six, so another built-in would shift them. The first test
 * also writes the built-ins to a table in the output folder.
 */
#include "prefs/CategoryFilter.h"
#include "prefs/SharedCategoryData.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Copies by length and not up to a terminator, so a zero byte inside a name would show in a
// comparison.
std::string Text(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

// Keeps the order of the list, so one comparison checks both which definitions were found and how
// they are sorted.
std::vector<std::string> Names(const std::vector<CategoryData*>& definitions)
{
    std::vector<std::string> names;
    for (const CategoryData* d : definitions)
        names.push_back(Text(d->GetName()));
    return names;
}

class CategoryRegistry : public ::testing::Test
{
protected:
    // The address given here becomes the external engine of "Quorin Identification", which the
    // first test compares with the same text.
    CategoryRegistry() { InitCategoryRegistry(NStr("https://engine.example/q?id=")); }
    ~CategoryRegistry() override { DestroyCategoryRegistry(); }
};

// One expected row. The rows are filled by position, so the order of these fields must match the
// initialisers in the test.
struct BuiltIn
{
    const char* name;
    const char* kind;
    int saveKind;
    int type;
    std::uint32_t attributes;
    bool unique;
    bool hidden;
    QColor color;
};
} // namespace

TEST_F(CategoryRegistry, StartsWithTheBuiltInsInOrderAndWritesThemAsTable)
{
    // The persistent bit (9) mirrors bit 8 in every word.
    const BuiltIn expected[] = {
        {"Landmark", "LandmarkCategory", 0, 2, 0x3A0, true, false, {185, 255, 255}},
        {"Comment", "AnnotationCategory", 2, 2, 0xFFFFFFF8, false, false, {255, 220, 220}},
        {"Bookmark", "AnnotationCategory", 2, 2, 0x3A0, true, true, {200, 220, 255}},
        {"MS/MS", "MSMSAnnotationManager", 1, 3, 0x300, true, true, {255, 255, 185}},
        {"Quorin Identification", "AnnotationCategory", 2, 2, 0x320, false, false,
         {255, 185, 255}},
        {"Plot1d", "Data1dPlotAnnotationManager", 2, 1, 0xFFFFFFF8, true, false, {185, 220, 220}},
    };
    const auto& all = SharedCategoryData::GetAll();
    // Fatal on purpose: the loop below indexes the expected rows by registry position and would
    // run past their end if the registry held more.
    ASSERT_EQ(all.size(), std::size(expected));

    // An output stream creates the file but not its folder.
    std::filesystem::create_directories(SPX_TEST_OUTPUT_DIR);
    std::ofstream tsv(std::string(SPX_TEST_OUTPUT_DIR) + "/builtin-categories.tsv");
    tsv << "name\tcategory kind\tsave kind\ttype\tattributes\tunique\thidden by default\tcolour"
           "\tpersistent\n";
    for (std::size_t i = 0; i < all.size(); ++i)
    {
        const CategoryData& d = *all[i];
        const BuiltIn& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(Text(d.GetName()), e.name);
        EXPECT_STREQ(d.GetKind().name, e.kind);
        EXPECT_EQ(d.GetKind().saveKind, e.saveKind);
        EXPECT_EQ(d.GetType(), e.type);
        EXPECT_EQ(d.GetAttributes(), e.attributes);
        EXPECT_EQ(d.unique, e.unique);
        EXPECT_EQ(d.hiddenByDefault, e.hidden);
        EXPECT_EQ(d.color, e.color);
        EXPECT_TRUE(d.IsPersistent());
        EXPECT_EQ(d.GetRegistryIndex(), int(i));

        // The longest word here, 0xFFFFFFF8, takes ten characters and a terminator, so sixteen
        // bytes are enough.
        char attributes[16];
        std::snprintf(attributes, sizeof attributes, "0x%X", unsigned(d.GetAttributes()));
        // The colour parts are cast to int so that they print as numbers; an 8-bit part would be
        // written as a character.
        tsv << Text(d.GetName()) << '\t' << d.GetKind().name << '\t' << d.GetKind().saveKind
            << '\t' << Text(GetCategoryTypeName(d.GetType())) << '\t' << attributes << '\t'
            << d.unique << '\t' << d.hiddenByDefault << '\t' << int(d.color.red) << ", "
            << int(d.color.green) << ", " << int(d.color.blue) << '\t' << d.IsPersistent() << '\n';
    }
    const CategoryData* identification = SharedCategoryData::Find(NStr("Quorin Identification"));
    EXPECT_EQ(Text(identification->externalEngine), "https://engine.example/q?id=");
    EXPECT_TRUE(identification->engineFromSettings);
}

TEST_F(CategoryRegistry, FindsIgnoringCaseAndCreatesNoSecondDefinitionOfAName)
{
    EXPECT_EQ(SharedCategoryData::Find(NStr("comment")), SharedCategoryData::GetAll()[1].get());
    EXPECT_EQ(SharedCategoryData::Find(NStr("Peptide")), nullptr);
    // Create refuses a name that is already registered and returns null, whereas FindOrCreate
    // hands back the existing definition. The count stays at six after both this call and the
    // failed Find, so a lookup adds nothing.
    EXPECT_EQ(SharedCategoryData::Create(NStr("Bookmark"), CategoryKind::Default(), {}), nullptr);
    EXPECT_EQ(SharedCategoryData::GetAll().size(), 6u);

    CategoryData& made = SharedCategoryData::FindOrCreate(NStr("Peptide"));
    EXPECT_EQ(&SharedCategoryData::FindOrCreate(NStr("PEPTIDE")), &made);
    EXPECT_EQ(made.GetRegistryIndex(), 6);
    EXPECT_FALSE(made.IsPersistent());
    // Every bit is set except bit 8 (0x100), in contrast to the built-ins, which all have that bit
    // set.
    EXPECT_EQ(made.GetAttributes(), 0xFFFFFEFFu);
    EXPECT_STREQ(made.GetKind().name, "AnnotationCategory");
}

TEST_F(CategoryRegistry, FindAllMatchesTheStoredNameFromTheLast)
{
    CategoryData& plain = SharedCategoryData::FindOrCreate(NStr("Organ"));
    CategoryData& numbered = SharedCategoryData::FindOrCreate(NStr("Organ[1]"));
    numbered.storedName = NStr("Organ");

    // Starts with an element in it to show that FindAll replaces the list: were it to append,
    // plain would appear twice.
    std::vector<CategoryData*> found{&plain};
    ASSERT_TRUE(SharedCategoryData::FindAll(NStr("organ"), found));
    EXPECT_EQ(found, (std::vector<CategoryData*>{&numbered, &plain}));
    // Find goes by the present name, so the definition now called "Organ[1]" does not hide plain,
    // although its stored name matches as well.
    EXPECT_EQ(SharedCategoryData::Find(NStr("Organ")), &plain);

    EXPECT_FALSE(SharedCategoryData::FindAll(NStr("Tissue"), found));
    EXPECT_TRUE(found.empty());
}

TEST_F(CategoryRegistry, UnusedDefinitionLeavesWhenItsLastCategoryGoesBuiltInsStay)
{
    SharedCategoryData::FindOrCreate(NStr("A"));
    CategoryData& b = SharedCategoryData::FindOrCreate(NStr("B"));
    SharedCategoryData::FindOrCreate(NStr("C"));
    // An undo snapshot's reference keeps the definition alive outside the registry.
    const SharedCategoryData::Ptr held = SharedCategoryData::GetAll()[7];

    // Two uses are counted, so the first Release leaves one and the definition stays. The second,
    // in another letter case, brings the count to zero and removes it.
    SharedCategoryData::AddCategory(NStr("B"));
    SharedCategoryData::AddCategory(NStr("B"));
    SharedCategoryData::Release(NStr("B"));
    EXPECT_EQ(SharedCategoryData::Find(NStr("B")), &b);
    SharedCategoryData::Release(NStr("b"));
    EXPECT_EQ(SharedCategoryData::Find(NStr("B")), nullptr);
    EXPECT_EQ(held->GetRegistryIndex(), -1);
    EXPECT_EQ(Text(held->GetName()), "B");
    // C stood at 8 behind the six built-ins, A and B; it moves down to 7 once B is gone.
    EXPECT_EQ(SharedCategoryData::Find(NStr("C"))->GetRegistryIndex(), 7);

    SharedCategoryData::AddCategory(NStr("Comment"));
    SharedCategoryData::Release(NStr("Comment"));
    EXPECT_NE(SharedCategoryData::Find(NStr("Comment")), nullptr);

    // A returning definition goes to the end, not to its old place: with the built-ins, A and C at
    // 0 to 7 it gets 8. Registering it again changes nothing, so the total stays at nine.
    SharedCategoryData::EnsureRegistered(held);
    EXPECT_EQ(held->GetRegistryIndex(), 8);
    SharedCategoryData::EnsureRegistered(held);
    EXPECT_EQ(SharedCategoryData::GetAll().size(), 9u);
}

TEST_F(CategoryRegistry, PurgeKeepsPersistentAndUsedDefinitionsAndReindexes)
{
    SharedCategoryData::FindOrCreate(NStr("Unused"));
    SharedCategoryData::FindOrCreate(NStr("Used"));
    SharedCategoryData::AddCategory(NStr("Used"));
    SharedCategoryData::FindOrCreate(NStr("Kept")).SetPersistent(true);
    SharedCategoryData::FindOrCreate(NStr("Also unused"));

    SharedCategoryData::PurgeUnused();
    const auto& all = SharedCategoryData::GetAll();
    // Ten definitions less the two that are neither used nor persistent. The survivors keep their
    // relative order and close the gaps.
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(Text(all[6]->GetName()), "Used");
    EXPECT_EQ(Text(all[7]->GetName()), "Kept");
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i]->GetRegistryIndex(), int(i));
}

TEST_F(CategoryRegistry, ListMatchingFiltersAndSortsNamesNaturally)
{
    for (const char* name : {"Cat10", "Cat2", "Cat1"})
        SharedCategoryData::FindOrCreate(NStr(name));
    CategoryFilter filter;
    // Requiring this bit to be off leaves out the built-ins, so that just the three new names
    // remain.
    filter.Require(CategoryDataBase::kKeepWhenUnusedBit, false);
    std::vector<CategoryData*> found;
    SharedCategoryData::ListMatching(filter, found);
    // Digits compare as numbers; a plain text sort would put "Cat10" before "Cat2".
    EXPECT_EQ(Names(found), (std::vector<std::string>{"Cat1", "Cat2", "Cat10"}));

    found.clear();
    SharedCategoryData::ListMatching(CategoryFilter(), found);
    EXPECT_EQ(found.size(), 9u);
    EXPECT_EQ(Text(found.front()->GetName()), "Bookmark");
}
