/*
 * Checks the property catalogue, with its captions, names and kinds, and the table columns built
 * on it. A column takes its texts and kind from the catalogue entry of its property id unless the
 * caller passes texts of its own, and the kind decides alignment, sorting and grouping. Further
 * tests cover what a copy keeps, when two columns count as the same and how the columns of one
 * property are merged. One test writes the catalogue to a file in the test output folder.
 */
#include "ui/NColumn.h"

#include "base/NStringArray.h"
#include "ui/PropertyCatalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
std::string Std(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

// Marks hidden columns, so that one comparison covers order, caption and visibility.
std::vector<std::string> Captions(const NColumnArray& list)
{
    std::vector<std::string> out;
    for (const NColumn& column : list)
        out.push_back(Std(column.caption) + (column.visible ? "" : "(hidden)"));
    return out;
}
} // namespace

TEST(PropertyCatalogue, WritesItsEntriesForComparison)
{
    const std::filesystem::path folder = SPX_TEST_OUTPUT_DIR;
    // Does nothing if the folder is already there, so a repeated run simply overwrites the file.
    std::filesystem::create_directories(folder);
    // Binary mode keeps line ends as single newlines on Windows too, so that files from different
    // platforms can be compared.
    std::ofstream file(folder / "property-catalogue.tsv", std::ios::binary);
    file << "id\tcaption\tname\tkind\tkind name\n";
    for (int id = 0; id < kPropertyCount; ++id)
    {
        const PropertyEntry& entry = GetPropertyEntry(id);
        file << id << '\t' << entry.caption << '\t' << Std(GetPropertyName(id)) << '\t'
             << entry.kind << '\t' << Std(GetPropertyKindName(entry.kind)) << '\n';
    }
    // The stream keeps its error state, so one look after the loop covers a failed open or a write
    // that failed on the way.
    ASSERT_TRUE(file.good());
}

TEST(PropertyCatalogue, FindsNamesIgnoringCaseAndFallsBackToLabel)
{
    EXPECT_EQ(FindPropertyByName(NStr("percentvol")), 37);
    EXPECT_EQ(FindPropertyByName(NStr("Gel Images")), 112);
    EXPECT_EQ(FindPropertyByName(NStr("No such property")), kLabelProperty);
    // A caption with a name of its own is not found by the caption.
    EXPECT_EQ(FindPropertyByName(NStr("%Vol")), kLabelProperty);
    // Repeated captions: the first id.
    EXPECT_EQ(FindPropertyByName(NStr("slope")), 48);
    EXPECT_EQ(Std(GetPropertyName(1)), "CaptionLetter");
    EXPECT_EQ(Std(GetPropertyCaption(1)), "");
    EXPECT_EQ(Std(GetPropertyCaption(kEmptyColumnProperty)), " ");
    EXPECT_TRUE(IsNumericProperty(36));
    EXPECT_TRUE(IsNumericProperty(30));
    EXPECT_FALSE(IsNumericProperty(29));
    EXPECT_FALSE(IsNumericProperty(73));
}

TEST(PropertyCatalogue, KindNames)
{
    // Indexed by kind. Names are not unique: kinds 0, 4, 5 and 8 are all "String", so a name
    // cannot be turned back into a kind. Kind 7 has an empty name, as do 13 and -1 just outside
    // the range.
    const char* const expected[] = {"String",          "Float", "Int",      "Boolean", "String",
                                    "String",          "Date",  "",         "String",  "View",
                                    "BoolWithDefault", "Combo", "Undefined"};
    for (int kind = 0; kind <= 12; ++kind)
        EXPECT_EQ(Std(GetPropertyKindName(kind)), expected[kind]) << kind;
    EXPECT_EQ(Std(GetPropertyKindName(13)), "");
    EXPECT_EQ(Std(GetPropertyKindName(-1)), "");
}

TEST(PropertyCatalogue, CaptionsAddOnlyThoseTheListLacks)
{
    NStringArray list;
    (void)list.Add(NStr("gray levels"));
    GetPropertyCaptions(list);
    // With true the search minds case, so -1 means that the catalogue's spelling was not added
    // beside the lower-case one.
    EXPECT_EQ(list.IndexOf(NStr("Gray Levels"), true), -1);
    // 115 captions less the repeated "Gray Levels" and "Slope", plus the one already there.
    EXPECT_EQ(list.GetCount(), 115 - 2);
    // The text already there keeps index 0, and the first caption added, a single blank, follows
    // it.
    EXPECT_STREQ(list[1]->GetText(), " ");
}

TEST(NColumn, KindSetsAlignmentSortingAndGrouping)
{
    struct Case
    {
        int kind;
        int alignment;
        // Expected of both sortable and groupable, which SetKind sets alike.
        bool ordered;
    };
    // The last two kinds are out of range and must behave like one that can be neither sorted nor
    // grouped.
    const Case cases[] = {{kKindFloat, NColumn::kRight, true},
                          {kKindInt, NColumn::kRight, true},
                          {kKindString, NColumn::kLeft, true},
                          {kKindCombo, NColumn::kLeft, true},
                          {kKindView, NColumn::kLeft, false},
                          {kKindEmpty, NColumn::kLeft, false},
                          {kKindUndefined, NColumn::kLeft, false},
                          {13, NColumn::kLeft, false},
                          {-1, NColumn::kLeft, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // A new column for each case, so that no flag set for an earlier kind can carry over.
        NColumn column(29, true);
        column.SetKind(c.kind);
        EXPECT_EQ(column.alignment, c.alignment);
        EXPECT_EQ(column.sortable, c.ordered);
        EXPECT_EQ(column.groupable, c.ordered);
    }
}

TEST(NColumn, TakesCatalogueTextsAndCopiesAllButGroupingAndSuffix)
{
    const NColumn percent(37, false);
    EXPECT_EQ(Std(percent.caption), "%Vol");
    EXPECT_EQ(Std(percent.name), "PercentVol");
    EXPECT_EQ(percent.kind, kKindFloat);

    NColumn image(111, true, NStr("Run 1"), NStr("Image"), NStr("file-1"));
    image.SetKind(kKindString); // groupable now, where a View column is not
    image.qualifier = "second";
    image.captionSuffix = " (ppm)";
    image.editable = true;
    image.valueList = std::vector<NString>{NString("a"), NString("b")};
    image.SetOptions({1, 2, 3, 4});
    // Putting a column into a list by value copies it too, so a groupable flag gained through
    // SetKind is lost there.
    const NColumn copy(image);
    EXPECT_TRUE(copy.IsSame(image));
    EXPECT_EQ(copy.kind, kKindString);
    EXPECT_TRUE(copy.sortable);
    EXPECT_FALSE(copy.groupable) << "grouping comes from the catalogue kind of the property";
    EXPECT_TRUE(copy.editable);
    EXPECT_EQ(Std(copy.identifier), "file-1");
    EXPECT_EQ(copy.options, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    ASSERT_TRUE(copy.valueList.has_value());
    EXPECT_EQ(copy.valueList->size(), 2u);
    // The full caption is caption plus suffix, which makes the suffix missing from the copy
    // visible.
    EXPECT_EQ(Std(copy.GetFullCaption()), "Run 1");
    EXPECT_EQ(Std(image.GetFullCaption()), "Run 1 (ppm)");
}

TEST(NColumn, IdentityIsPropertyCaptionAndQualifier)
{
    NColumn first(40, true, NStr("Run"));
    first.qualifier = "1";
    NColumn second(40, true, NStr("Run"));
    second.qualifier = "2";
    const NColumn otherProperty(41, true, NStr("Run"));
    EXPECT_FALSE(first.IsSame(second));
    EXPECT_FALSE(first.IsSame(otherProperty));
    NColumn renamed = first;
    // Name and visibility take no part in identity, so a column can be renamed or hidden and still
    // be found.
    renamed.name = "other";
    renamed.visible = false;
    EXPECT_TRUE(first.IsSame(renamed));

    const NColumnArray list = {first, second, first};
    EXPECT_EQ(FindSameColumn(list, second), 1);
    // The list holds this column at 0 and 2; the later one is returned.
    EXPECT_EQ(FindSameColumn(list, first), 2);
    EXPECT_EQ(FindSameColumn(list, otherProperty), -1);
    // This lookup compares the property id alone and takes the first match, although all three
    // columns have 40. The result points into the list itself.
    EXPECT_EQ(GetColumnOfProperty(list, 40), &list[0]);
    EXPECT_EQ(GetColumnOfProperty(list, 41), nullptr);
}

TEST(NColumn, PlaceColumnOfPropertyCollapsesItsColumnsAtTheAnchor)
{
    const auto make = [](int id, const char* caption, bool visible)
    { return NColumn(id, visible, NStr(caption)); };
    struct Case
    {
        const char* name;
        const char* anchor;
        std::vector<std::string> expected;
    };
    // The merged column takes its place and visibility from the anchor. "run b" matches Run B,
    // which is visible and last, so Run A goes and the list reads Id, Vol, Runs. With an empty or
    // unknown anchor the first column of the property serves: Run A, hidden, at index 1.
    const Case cases[] = {
        {"FirstOfTheProperty", "", {"Id", "Runs(hidden)", "Vol"}},
        {"AnchorByCaption", "run b", {"Id", "Vol", "Runs"}},
        {"UnknownAnchorTakesTheFirst", "run z", {"Id", "Runs(hidden)", "Vol"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because the call changes the list in place.
        NColumnArray list = {make(4, "Id", true), make(26, "Run A", false), make(36, "Vol", true),
                             make(26, "Run B", true)};
        PlaceColumnOfProperty(26, NStr("Runs"), list, NStr(c.anchor));
        EXPECT_EQ(Captions(list), c.expected);
    }
    // With no column of the property to replace, a new visible one is appended.
    NColumnArray without = {make(4, "Id", true)};
    PlaceColumnOfProperty(26, NStr("Runs"), without, NStr(""));
    EXPECT_EQ(Captions(without), (std::vector<std::string>{"Id", "Runs"}));
}
