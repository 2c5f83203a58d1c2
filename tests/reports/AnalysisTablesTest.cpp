/*
 * Checks the group and class table models without a window, by comparing cell texts, captions and
 * column arrays with values worked out by hand. The helpers build a data set from literal rows and
 * MS-Runs made for the test, and SetData then hands its ownership to the table, which derives its
 * columns from it. Column positions matter throughout: fixed columns come first, then the ones
 * made per MS-Run or per class. The fixture installs the default column sets beforehand, because
 * the template tests ask for them by type number.
 */
#include "reports/NClassTable.h"
#include "reports/NGroupTable.h"
#include "reports/ReportColumnSets.h"

#include "base/NStr.h"
#include "base/NTagName.h"
#include "msrun/Gel.h"
#include "prefs/PreferenceTemplates.h"
#include "prefs/StatisticSettings.h"
#include "statistics/ClassData.h"
#include "statistics/ClassDatas.h"
#include "statistics/GroupData.h"
#include "statistics/GroupDatas.h"
#include "statistics/StatisticalTests.h"
#include "tables/NDescription.h"

#include "GelWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

// The analysis table models over value sets built by hand: fixed, per-MS-Run and per-class
// cells, the tests between classes, the templates' pseudo-columns and the descriptions.
namespace
{
using Rows = std::vector<std::vector<float>>;

// Returns the text the cell would display. A cell without a value gives "-", which the tests use
// to tell it from a real zero.
std::string Cell(NTable& table, int row, int column)
{
    NTable::ItemValue value;
    table.GetItemValue(row, column, value);
    NString text;
    value.ToString(text);
    return text.GetText();
}

// Takes the full captions, which for the tests between two classes include the pair, as in
// "Wilcoxon (C,A) ".
std::vector<std::string> Captions(const NColumnArray& columns)
{
    std::vector<std::string> out;
    for (const NColumn& column : columns)
        out.emplace_back(column.GetFullCaption().GetText());
    return out;
}

/// MS-Runs made for one test.
class Runs
{
public:
    explicit Runs(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_runs.push_back(MakeGel("run" + std::to_string(i)));
            gels.Add(&*m_runs.back());
        }
    }
    // The index is not checked by this class, so it has to be below the count given to the
    // constructor.
    Gel& operator[](int i) const { return *gels[i]; }

    // Plain pointers in the order of creation. They stay valid while m_runs holds the runs.
    NDynamicArray<Gel*> gels;

private:
    std::vector<Ptr<Gel>> m_runs;
};

// Each row needs one value per run, in the order of runs.gels.
std::unique_ptr<GroupDatas> GroupSet(const Runs& runs, const Rows& rows,
                                     const StatisticSettings& settings = StatisticSettings())
{
    auto data = std::make_unique<GroupDatas>();
    data->BuildFromValues(runs.gels, rows, settings, false);
    return data;
}

/// Classes of two MS-Runs each, named as given, over rows[r][c] = the class's two values.
std::unique_ptr<ClassDatas> ClassSet(const Runs& runs, const std::vector<const char*>& names,
                                     const std::vector<Rows>& rows,
                                     const StatisticSettings& settings)
{
    // Class c takes runs 2c and 2c + 1, so runs must hold at least twice as many entries as there
    // are names. Class 1, for example, gets runs 2 and 3.
    std::vector<ClassDatas::ClassInput> classes(names.size());
    for (std::size_t c = 0; c < names.size(); ++c)
    {
        classes[c].name = names[c];
        // The red part tells the classes apart: 0, 10, 20 and so on. A test that knows the class
        // index can therefore predict the colour of its column.
        classes[c].colour = QColor(std::uint8_t(10 * c), 20, 30);
        classes[c].gels.Add(&runs[int(2 * c)]);
        classes[c].gels.Add(&runs[int(2 * c + 1)]);
    }
    auto data = std::make_unique<ClassDatas>();
    data->BuildFromValues(classes, rows, settings, false);
    return data;
}

/// The default sets of types 4 and 5 answer the templates.
class AnalysisTables : public ::testing::Test
{
protected:
    // The member commands is constructed before this body runs, so the command host already exists
    // when the column sets are installed.
    AnalysisTables() { InstallAnalysisTableColumnSets(); }

    TestCommandHost commands;
};
} // namespace

TEST_F(AnalysisTables, GroupTableCellsOfHandBuiltRows)
{
    Runs runs(5);
    NGroupTable table;
    // Zero stands for a missing peak. Row 0 has gaps, row 1 adds up to 0 and row 2 is evenly
    // spaced, so each row serves different cases below.
    table.SetData(GroupSet(runs, {{4, 0, 8, 0, 6}, {-2, 2, 0, 0, 0}, {1, 2, 3, 4, 5}}));
    ASSERT_EQ(table.GetRowCount(), 3);
    // Nine fixed columns, no peak set without a sheet, five values and five pictures.
    ASSERT_EQ(table.GetColumns().size(), std::size_t(19));
    // The ends are exclusive: values fill columns 9 to 13 and pictures 14 to 18.
    EXPECT_EQ(table.GetPeakSetEnd(), 9);
    EXPECT_EQ(table.GetValueColumnEnd(), 14);
    EXPECT_EQ(Captions(table.GetColumns())[0], "Match ID");
    EXPECT_EQ(Captions(table.GetColumns())[8], "Histogram");
    for (int i = 0; i < 5; ++i)
    {
        // Value and picture columns follow the same run order, so run i has its value at 9 + i and
        // its picture at 14 + i.
        const NColumn& value = table.GetColumns()[std::size_t(9 + i)];
        const NColumn& image = table.GetColumns()[std::size_t(14 + i)];
        EXPECT_EQ(value.propertyId, 59);
        EXPECT_TRUE(value.caption.IsEqual(runs[i].GetName()));
        EXPECT_TRUE(value.qualifier.IsEqual(GetFileIdentifierText(runs[i])));
        EXPECT_EQ(image.propertyId, 112);
        EXPECT_EQ(std::string(image.caption.GetText()),
                  std::string(runs[i].GetName().GetText()) + " Image");
        EXPECT_TRUE(image.qualifier.IsEqual(value.qualifier));
        EXPECT_EQ(image.kind, kKindView);
    }

    // Gaps count as 0 in the mean: (4 + 0 + 8 + 0 + 6) / 5 = 3.6, while only three values count as
    // peaks. Row 1 has the mean 0, so its central tendency shows "-" and its coefficient of
    // variation takes the fixed value 1000000 instead of a division by zero. Row 2, sorted, rises
    // by 1 at each step.
    const struct
    {
        const char* name;
        int row;
        int column;
        const char* text;
    } cases[] = {
        {"the match of the row", 0, 0, "0"},
        {"mean of the five values", 0, 1, "3.6"},
        {"3 of 5 MS-Runs hold a peak", 0, 7, "3"},
        {"an MS-Run without a peak has no value", 0, 10, "-"},
        {"the other one neither", 0, 12, "-"},
        {"a present value", 0, 11, "8"},
        {"the largest value", 0, 6, "8"},
        {"location 0: no central tendency", 1, 1, "-"},
        {"location 0: coefficient of variation 1000000", 1, 3, "1e6"},
        {"the largest step of sorted values", 2, 5, "1"},
        {"a picture cell has no value", 2, 14, "-"},
        {"the histogram cell has no value", 2, 8, "-"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Cell(table, c.row, c.column), c.text);
    }
}

TEST_F(AnalysisTables, TwoMSRunsOfOneNameGetTwoColumns)
{
    Runs runs(2);
    // The same name, two data files: the qualifier tells them apart.
    NColumn first = NGroupTable::MakeValueColumn(runs[0]);
    NColumn second = NGroupTable::MakeValueColumn(runs[1]);
    // With equal captions only the qualifier is left to differ, so IsSame has to take it into
    // account.
    second.caption = first.caption;
    EXPECT_FALSE(first.IsSame(second));
    NColumnArray columns = {first, second};
    // Finding index 1 proves that the search passes over the first column although its caption
    // matches.
    EXPECT_EQ(FindSameColumn(columns, second), 1);
    EXPECT_EQ(FindSameColumn(columns, first), 0);
}

TEST_F(AnalysisTables, NoCellHoldsANonFiniteNumber)
{
    Runs runs(3);
    NGroupTable table;
    // Each row strains the arithmetic in its own way. All zeros give a zero mean. The distance
    // from -3e38 to 3e38 is 6e38, beyond the float limit of about 3.4e38. The square of 1e-30 is
    // too small for a float. Equal values have no spread.
    table.SetData(GroupSet(runs, {{0, 0, 0}, {3e38f, -3e38f, 3e38f}, {1e-30f, 0, 0}, {5, 5, 5}}));
    // Runs through all four value types, because each one recomputes the cells from the same rows
    // and could divide by a different zero.
    for (int type = 0; type < 4; ++type)
    {
        (void)table.GetData()->SetValueType(type);
        for (int row = 0; row < table.GetRowCount(); ++row)
            for (int column = 0; column < int(table.GetColumns().size()); ++column)
            {
                NTable::ItemValue value;
                table.GetItemValue(row, column, value);
                // The stored number is checked for cells that display "-" too, so an undefined
                // cell may not hide an infinity or a NaN.
                EXPECT_TRUE(std::isfinite(value.GetValue()))
                    << "type " << type << " row " << row << " column " << column;
            }
    }
}

TEST_F(AnalysisTables, TestColumnsHoldTheClassTestsWithThePairInTheirCaptions)
{
    Runs runs(6);
    // Three rows, each with one pair of values per class, for the classes A, B and C.
    const std::vector<Rows> rows = {{{1, 2}, {5, 6}, {9, 10}},
                                    {{4, 4}, {4, 3}, {1, 1}},
                                    {{0, 7}, {2, 2}, {8, 0}}};

    // The names are resolved to class indexes first. When both give the same class, the second
    // becomes class 0, or class 1 if the first already is class 0. So "b" and "B" give 1 and 0,
    // while "A" and "a" give 0 and 1.
    const struct
    {
        const char* name;
        const char* class1;
        const char* class2;
        int expected1;
        int expected2;
    } cases[] = {
        {"named classes, letter case ignored", "C", "a", 2, 0},
        {"one class named twice and it is class 0: class 1 is the other", "A", "a", 0, 1},
        {"one class named twice, not class 0: class 0 is the other", "b", "B", 1, 0},
        {"unknown names are class 0, the other class 1", "x", "", 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StatisticSettings settings;
        // The names must be in the settings before the data is built, because the table reads the
        // pair to test from its data.
        settings.SetClassNames(NStr(c.class1), NStr(c.class2));
        NClassTable table;
        table.SetData(ClassSet(runs, {"A", "B", "C"}, rows, settings));
        EXPECT_EQ(table.GetTestClass(0), c.expected1);
        EXPECT_EQ(table.GetTestClass(1), c.expected2);
        const char* names[] = {"A", "B", "C"};
        // Spelled with the names of the classes, not with those in the settings: "C" and "a" give
        // " (C,A) ", trailing space included.
        const std::string pair =
            std::string(" (") + names[c.expected1] + "," + names[c.expected2] + ") ";
        const std::vector<std::string> captions = Captions(table.GetColumns());
        EXPECT_EQ(captions[4], "Anova");
        EXPECT_EQ(captions[5], "Wilcoxon" + pair);
        EXPECT_EQ(captions[6], "Kolmogorov" + pair);

        // No t test and no probabilities of U or D are computed: no column offers them.
        for (const int property : {97, 100, 101, 102, 103})
            EXPECT_EQ(GetColumnOfProperty(table.GetColumns(), property), nullptr) << property;

        // In the order of columns 4, 5 and 6, so kind k belongs to column 4 + k.
        const int kinds[] = {kTestAnova, kTestMannWhitney, kTestKolmogorov};
        for (int k = 0; k < 3; ++k)
        {
            std::vector<float> expected;
            // The expected numbers come from the same function, run over the table's own data.
            // This checks that each column shows the right test for the right pair, not the
            // statistics themselves.
            ComputeGroupTest(kinds[k], *table.GetData(), c.expected1, c.expected2, expected);
            ASSERT_EQ(expected.size(), std::size_t(3));
            for (int row = 0; row < 3; ++row)
            {
                NTable::ItemValue value;
                table.GetItemValue(row, 4 + k, value);
                // The marker for an undefined test has to reach the cell as an undefined value,
                // not as a number. The other results can be compared exactly, since widening a
                // float to double loses nothing.
                if (expected[std::size_t(row)] == kUndefinedTest)
                    EXPECT_TRUE(value.IsUndefined());
                else
                    EXPECT_EQ(value.GetValue(), double(expected[std::size_t(row)]))
                        << "kind " << kinds[k] << " row " << row;
            }
        }
    }
}

TEST_F(AnalysisTables, OneClassGivesNoTestValues)
{
    Runs runs(2);
    NClassTable table;
    table.SetData(ClassSet(runs, {"only"}, {{{1, 2}}, {{3, 0}}}, StatisticSettings()));
    ASSERT_EQ(table.GetRowCount(), 2);
    const std::vector<std::string> captions = Captions(table.GetColumns());
    // With no second class there is no pair to name, so the caption is the bare test name.
    EXPECT_EQ(captions[5], "Wilcoxon");
    for (int row = 0; row < 2; ++row)
        for (int column = 4; column < 7; ++column)
            EXPECT_EQ(Cell(table, row, column), "-");
    // The class column is hidden and coloured as the class; a value at or under 1e-5 is none.
    const NColumn& only = table.GetColumns().back();
    EXPECT_EQ(only.propertyId, 60);
    EXPECT_FALSE(only.visible);
    // Class 0 has the colour (10 * 0, 20, 30), and these are the first three bytes of the options.
    EXPECT_EQ(only.options, (std::array<std::uint8_t, 4>{0, 20, 30, 0}));
    // The class value is the mean of its two runs: (1 + 2) / 2. In row 1 the zero counts too: (3 +
    // 0) / 2 = 1.5.
    EXPECT_EQ(Cell(table, 0, 7), "1.5");
    EXPECT_EQ(Cell(table, 0, 2), "1"); // "Match Count": one class holds a value
    EXPECT_EQ(Cell(table, 1, 1), "1.5");
}

TEST_F(AnalysisTables, TemplatesExpandAndFoldThePerRunColumns)
{
    Runs runs(3);
    NGroupTable table;
    table.SetData(GroupSet(runs, {{1, 2, 3}}));
    PreferenceTemplates templates;
    NColumnArray columns;
    // The default set holds the fixed columns and, at its end, two pseudo-columns that stand for
    // all value columns and all picture columns.
    PreferenceTemplates::GetDefaultReportColumns(4, NStr("Default"), columns);
    ASSERT_EQ(Captions(columns).back(), "All Gel Images");

    NColumnArray expanded = columns;
    NGroupTable::ExpandColumns(table.GetData(), expanded);
    // Each of the two pseudo-columns is replaced by one column per run: 9 + 3 + 3 = 15. The new
    // columns inherit the visibility of the one they replace, so values are shown and pictures
    // hidden.
    ASSERT_EQ(expanded.size(), std::size_t(9 + 6));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(expanded[std::size_t(9 + i)].IsSame(table.GetColumns()[std::size_t(9 + i)]));
        EXPECT_TRUE(expanded[std::size_t(9 + i)].visible);
        EXPECT_FALSE(expanded[std::size_t(12 + i)].visible);
    }

    // Folded, stored and read back, then expanded: the same columns.
    NColumnArray folded = expanded;
    NGroupTable::FoldColumns(folded, NString());
    EXPECT_EQ(Captions(folded), Captions(columns));
    // Folding before storing keeps the template free of particular runs, so that it can later be
    // expanded over any other set of them.
    templates.StoreReportColumnsTemplate(4, NStr("Mine"), folded);
    NColumnArray applied;
    ASSERT_TRUE(templates.ApplyReportColumnsTemplate(4, NStr("Mine"), applied));
    NGroupTable::ExpandColumns(table.GetData(), applied);
    ASSERT_EQ(applied.size(), expanded.size());
    for (std::size_t i = 0; i < applied.size(); ++i)
    {
        EXPECT_TRUE(applied[i].IsSame(expanded[i])) << i;
        EXPECT_EQ(applied[i].visible, expanded[i].visible) << i;
    }

    // "All Gels" hidden hides every value column; the picture column anchoring a fold keeps
    // its place and flag.
    columns[9].visible = false;
    NGroupTable::ExpandColumns(table.GetData(), columns);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(columns[std::size_t(9 + i)].visible);
    NColumnArray moved = expanded;
    // Index 13 is the picture column of the second run: nine fixed columns, three values, then the
    // second of three pictures. Its caption, passed to FoldColumns, makes the fold take its place
    // instead of that of the first picture column.
    std::swap(moved[0], moved[13]); // a picture column first, shown
    moved[0].visible = true;
    NGroupTable::FoldColumns(moved, moved[0].caption);
    EXPECT_EQ(Captions(moved)[0], "All Gel Images");
    EXPECT_TRUE(moved[0].visible);

    // The class table's "All Classes" alike.
    NColumnArray classColumns;
    PreferenceTemplates::GetDefaultReportColumns(5, NStr("Default"), classColumns);
    NClassTable classes;
    classes.SetData(ClassSet(runs, {"A"}, {{{1, 2}}}, StatisticSettings()));
    NColumnArray expandedClasses = classColumns;
    NClassTable::ExpandColumns(classes.GetData(), expandedClasses);
    // Seven fixed columns and one class. The count equals that of the template because the single
    // pseudo-column is replaced by a single class.
    ASSERT_EQ(expandedClasses.size(), std::size_t(8));
    EXPECT_TRUE(expandedClasses[7].IsSame(classes.GetColumns()[7]));
    EXPECT_TRUE(expandedClasses[7].visible);
    NClassTable::FoldColumns(expandedClasses, NString());
    EXPECT_EQ(Captions(expandedClasses), Captions(classColumns));
}

TEST_F(AnalysisTables, DescriptionsNameTheValueKindAndTheStatistics)
{
    Runs runs(4);
    StatisticSettings settings;
    settings.SetLocation(StatisticSettings::kMidrange, 80);
    settings.SetDispersion(StatisticSettings::kMad, 90);
    settings.SetRatioPercentage(70);
    NGroupTable table;
    NDescription empty;
    // A table without data adds nothing to the description, not even an empty group.
    table.AddDescription(empty);
    EXPECT_EQ(empty.GetGroupCount(), 0);
    table.SetData(GroupSet(runs, {{1, 2, 3, 4}}, settings));
    (void)table.GetData()->SetValueType(2);
    NDescription description;
    table.AddDescription(description);
    // Captures the description by reference, so it reads what is there at the time of the call,
    // also after Clear. A key that was not written gives an empty text, since out starts empty
    // each time.
    const auto text = [&description](const char* key)
    {
        NString out;
        (void)description.GetText(NTagName(NStr("Parameters")), NTagName(NStr(key)), out);
        return std::string(out.GetText());
    };
    EXPECT_EQ(text("Location"), "Midrange");
    EXPECT_EQ(text("Location Percentage"), "80");
    EXPECT_EQ(text("Dispersion"), "M.A.D");
    EXPECT_EQ(text("Dispersion Percentage"), "90");
    EXPECT_EQ(text("Ratio Percentage"), "70");
    EXPECT_EQ(text("Normalization"), "Ratio");

    // A reference location names the reference MS-Run's data file instead of a percentage.
    settings.SetLocation(StatisticSettings::kReference, 100);
    settings.SetReference(&runs[1]);
    NClassTable classes;
    classes.SetData(ClassSet(runs, {"A", "B"}, {{{1, 2}, {3, 4}}}, settings));
    (void)classes.GetData()->SetValueType(3);
    // Without this the percentages of the group table could remain and be mistaken for entries of
    // the class table.
    description.Clear();
    classes.AddDescription(description);
    EXPECT_EQ(text("Location"), "Reference");
    EXPECT_EQ(text("Reference"), std::string(GetFileIdentifierText(runs[1]).GetText()));
    EXPECT_EQ(text("Location Percentage"), "");
    EXPECT_EQ(text("Normalization"), "Ratio");
}

TEST_F(AnalysisTables, DefaultColumnsAreWrittenForComparison)
{
    std::ofstream out(std::string(SPX_TEST_OUTPUT_DIR) + "/analysis-columns.tsv");
    ASSERT_TRUE(out.good());
    out << "type\tid\tcaption\tvisible\n";
    for (const int type : {4, 5})
    {
        NColumnArray columns;
        PreferenceTemplates::GetDefaultReportColumns(type, NStr("Default"), columns);
        // Type 4 has nine fixed columns and two pseudo-columns, type 5 seven fixed columns and one
        // pseudo-column.
        EXPECT_EQ(columns.size(), std::size_t(type == 4 ? 11 : 8));
        for (const NColumn& column : columns)
            out << type << '\t' << column.propertyId << '\t' << column.caption.GetText() << '\t'
                << (column.visible ? 1 : 0) << '\n';
    }
}
