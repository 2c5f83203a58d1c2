/*
 * Checks the value sets behind the analysis reports: rows of one list of MS-Runs (GroupData in
 * GroupDatas) and rows of MS-Runs split into classes (ClassData in ClassDatas). A test builds a
 * set from values written out in the source, switches its value type, and reads back the displayed
 * values, the sorted statistics, the labels or the colours. The raw values stay stored, so a set
 * can be switched between types in whatever order. Drawing is checked through a context that logs
 * bars and lines as text, and the normalized form is compared with answers from a reference
 * script.
 */
#include "statistics/ClassData.h"
#include "statistics/ClassDatas.h"
#include "statistics/DisplayedValueTypes.h"
#include "statistics/GroupData.h"
#include "statistics/GroupDatas.h"
#include "statistics/StatisticalTests.h"
#include "statistics/Statistics.h"
#include "view/GlobalColorTable.h"
#include "view/QDrawContext.h"

#include "GelWorld.h"
#include "ReferenceScript.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Values = std::vector<float>;

/// Two classes of MS-Runs (two runs each) with the given rows.
void BuildTwoClasses(ClassDatas& datas, const std::vector<std::vector<Values>>& rows,
                     std::vector<Ptr<Gel>>& gels)
{
    // The classes get bare Gel pointers while the caller's gels vector holds the owning Ptrs.
    // Callers therefore declare gels ahead of datas, so that the MS-Runs are destroyed after the
    // set that points to them.
    std::vector<ClassDatas::ClassInput> classes(2);
    classes[0].name = "low";
    classes[0].colour = QColor(1, 2, 3);
    classes[1].name = "high";
    classes[1].colour = QColor(4, 5, 6);
    // i / 2 sends runs 0 and 1 to "low" and runs 2 and 3 to "high".
    for (int i = 0; i < 4; ++i)
    {
        gels.push_back(MakeGel("class" + std::to_string(i)));
        classes[std::size_t(i / 2)].gels.Add(&*gels.back());
    }
    datas.BuildFromValues(classes, rows, StatisticSettings(), false);
}

std::vector<float> Shown(const GroupHistoData& data)
{
    return data.GetDisplayedValues();
}
} // namespace

TEST(GroupData, DisplayedFormsOfTheGivenRows)
{
    // The location is the mean 4. Type 1 subtracts it, 2 - 4 = -2, and type 2 divides by it, 2 / 4
    // = 0.5, so the displayed location becomes 0 and 1.
    GroupData row(nullptr, 0, false, {2, 4, 6}, StatisticSettings(), -1);
    row.SetValueType(1);
    EXPECT_EQ(Shown(row), (Values{-2, 0, 2}));
    EXPECT_EQ(row.GetDisplayedLocation(), 0.0f);
    row.SetValueType(2);
    EXPECT_EQ(Shown(row), (Values{0.5f, 1, 1.5f}));
    EXPECT_EQ(row.GetDisplayedLocation(), 1.0f);

    // The statistics hold the displayed values sorted, also where a negative location or
    // dispersion reverses their order.
    GroupData negative(nullptr, 0, false, {-2, -6, -4}, StatisticSettings(), -1);
    // The types are visited out of order, so that each switch starts from another displayed form
    // and would show values computed from the previous form instead of the raw ones.
    for (int type : {2, 1, 3, 0})
    {
        SCOPED_TRACE(type);
        negative.SetValueType(type);
        // The sorted index of rank k is a position in the unsorted displayed values, and looking
        // it up there must give the sorted value back.
        const Statistics& sorted = negative.GetStatistics();
        ASSERT_EQ(sorted.GetCount(), 3);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(sorted.GetSorted(k),
                      negative.GetDisplayedValues()[std::size_t(sorted.GetSortedIndex(k))]);
        EXPECT_LE(sorted.GetSorted(0), sorted.GetSorted(1));
        EXPECT_LE(sorted.GetSorted(1), sorted.GetSorted(2));
    }
    // Divided by the location -4, the row reads -2 / -4 = 0.5, -6 / -4 = 1.5 and -4 / -4 = 1. The
    // largest raw value is now the smallest displayed one, so rank 0 is position 0.
    negative.SetValueType(2);
    EXPECT_EQ(Shown(negative), (Values{0.5f, 1.5f, 1}));
    EXPECT_EQ(negative.GetSortedIndex(0, true), 0);

    // The mean is 0 here. The ratio form then keeps the values as they are, the relative
    // dispersion takes the fixed value 1e6 instead of an infinity, and the 0 in the row does not
    // count as present.
    GroupData zero(nullptr, 0, false, {-1, 0, 1}, StatisticSettings(), -1);
    zero.SetValueType(2);
    EXPECT_EQ(Shown(zero), (Values{-1, 0, 1}));
    EXPECT_EQ(zero.GetRelativeDispersion(), 1e6f);
    EXPECT_EQ(zero.CountPresentValues(), 2);

    NDynamicArray<Gel*> none;
    GroupDatas datas;
    datas.BuildFromValues(none, {{}}, StatisticSettings(), false);
    // A type outside the list falls back to 0, and the result tells whether the type changed: 7 on
    // a set already at 0 gives false, while 9 after 3 gives true.
    EXPECT_FALSE(datas.SetValueType(7));
    EXPECT_TRUE(datas.SetValueType(3));
    EXPECT_TRUE(datas.SetValueType(9));
    EXPECT_EQ(datas.GetValueType(), 0);
}

// An MS-Run the match set does not know is left out of the list, so that positions in the
// list and in the rows' values name the same MS-Run.
TEST(GroupDatas, MSRunsUnknownToTheMatchSetAreLeftOut)
{
    TestCommandHost commands;
    std::vector<Ptr<Gel>> runs;
    NDynamicArray<Gel*> gels;
    for (const char* name : {"known", "unknown", "second"})
    {
        runs.push_back(MakeGel(name));
        gels.Add(&*runs.back());
    }
    GroupsManager manager;
    // Two match groups, 4 and 7, become rows 0 and 1, which is why row 1 answers 7 below.
    manager.SetGroups(nullptr, {4, 7});
    StatisticSettings settings;
    settings.SetLocation(StatisticSettings::kReference, 100);
    settings.SetReference(&*runs[2]);
    GroupDatas datas;
    // The index list runs parallel to gels: -1 marks "unknown", and "second" has index 1 in the
    // match set. After the middle run is dropped, "second" moves from position 2 to position 1 of
    // the list.
    datas.BuildFromGroups(manager, gels, {0, -1, 1}, settings);
    ASSERT_EQ(datas.GetGels().GetCount(), 2);
    EXPECT_EQ(datas.GetGels()[1], &*runs[2]);
    ASSERT_EQ(datas.GetRowCount(), 2);
    EXPECT_EQ(datas.GetRow(1).GetRowMatch(), 7);
    EXPECT_EQ(datas.GetRow(0).GetValues().size(), 2u);
    NString label;
    // Position 1 gives the letter b, then the name of the run and its value, 0 here.
    datas.GetRow(0).GetLabel(1, label);
    EXPECT_EQ(std::string(label.GetText()),
              "b  " + std::string(runs[2]->GetName().GetText()) + "  0");
    // The label is emptied first, so that the text of position 1 cannot be taken for an answer
    // about position 2, which is past the end.
    label.Clear();
    datas.GetRow(0).GetLabel(2, label);
    EXPECT_STREQ(label.GetText(), "");
}

// Copied rows hold their own values: they outlive the source set, and a set may copy its own.
TEST(GroupDatas, CopiedRowsOutliveTheirSourceAndASetCopiesItself)
{
    // Null MS-Runs are enough here: the list sets the number of values per row, and nothing below
    // asks for a name.
    NDynamicArray<Gel*> gels;
    for (int j = 0; j < 3; ++j)
        gels.Add(nullptr);
    // Declared outside the block so that the source is destroyed before the copied rows are read.
    GroupDatas copy;
    {
        GroupDatas source;
        source.BuildFromValues(gels, {{2, 4, 6}, {9, 1, 5}, {3}}, StatisticSettings(), false);
        (void)source.SetValueType(1);
        // Rows arrive in the order asked for, so source row 2 becomes row 0. Index 7 does not
        // exist and is skipped, leaving two rows. The value type comes along with them.
        copy.CopyRowsFrom(source, {2, 1, 7});
    }
    ASSERT_EQ(copy.GetRowCount(), 2);
    EXPECT_EQ(copy.GetValueType(), 1);
    // The source row {3} was shorter than the list of three runs and was filled up with zeros.
    EXPECT_EQ(copy.GetRow(0).GetValues(), (Values{3, 0, 0}));
    EXPECT_EQ(copy.GetRow(1).GetValues(), (Values{9, 1, 5}));
    // The mean of {9, 1, 5} is 5, which gives {4, -4, 0}. The largest value, 4, stands at position
    // 0, so the last sorted index is 0.
    EXPECT_EQ(Shown(copy.GetRow(1)), (Values{4, -4, 0}));
    const Statistics& sorted = copy.GetRow(1).GetStatistics();
    ASSERT_EQ(sorted.GetCount(), 3);
    EXPECT_EQ(sorted.GetSorted(0), -4.0f);
    EXPECT_EQ(sorted.GetSortedIndex(2), 0);

    // Source and target are the same object, so the old rows must stay readable until the new list
    // is complete. Row 1 is asked for twice and row 0 last, which would show a row overwritten too
    // early.
    copy.CopyRowsFrom(copy, {1, 1, 0});
    ASSERT_EQ(copy.GetRowCount(), 3);
    EXPECT_EQ(copy.GetRow(1).GetValues(), (Values{9, 1, 5}));
    EXPECT_EQ(copy.GetRow(2).GetValues(), (Values{3, 0, 0}));
    // A row built directly from the same values gives the location and dispersion that the twice
    // copied row must still have.
    const GroupData alone(nullptr, 0, false, {3, 0, 0}, StatisticSettings(), -1);
    EXPECT_EQ(copy.GetRow(2).GetLocation(), alone.GetLocation());
    EXPECT_EQ(copy.GetRow(2).GetDispersion(), alone.GetDispersion());
    (void)copy.SetValueType(0);
    EXPECT_EQ(Shown(copy.GetRow(0)), (Values{9, 1, 5}));
    // Back at type 0 the smallest value of {9, 1, 5} is the 1 at position 1.
    EXPECT_EQ(copy.GetRow(0).GetStatistics().GetSortedIndex(0), 1);
}

// "Normalized" with Mean and M.S.D at 100 % is the z-score with ddof 0.
TEST(GroupData, NormalizedAgreesWithScipyZscore)
{
    SampleMaker maker(31);
    ReferenceScript script;
    std::vector<Values> samples;
    // The samples are collected first and answered in a single script run; answer i belongs to
    // sample i.
    for (int i = 0; i < 200; ++i)
    {
        samples.push_back(maker.Make(i % 2 == 0));
        script.Add("zscore", {samples.back()});
    }
    const std::vector<std::string> answers = script.Run();
    ASSERT_EQ(answers.size(), samples.size());
    int compared = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        SCOPED_TRACE(i);
        GroupData row(nullptr, 0, false, samples[i], StatisticSettings(), -1);
        row.SetValueType(3);
        std::istringstream in(answers[i]);
        std::size_t k = 0;
        // An answer is one comma separated line with a number per value of the sample.
        for (std::string number; std::getline(in, number, ','); ++k)
        {
            const double expected = std::stod(number);
            ASSERT_LT(k, row.GetDisplayedValues().size());
            if (std::isnan(expected))
                EXPECT_EQ(row.GetDisplayedValues()[k], 0.0f); // no spread: divided by 1
            else
            {
                // The tolerance is 1e-4 for scores up to 1 in size and grows with the score beyond
                // that.
                EXPECT_NEAR(row.GetDisplayedValues()[k], expected,
                            1e-4 * std::max(1.0, std::fabs(expected)));
                ++compared;
            }
        }
        // k has counted the numbers in the answer, so a line that is too short fails here.
        EXPECT_EQ(k, samples[i].size());
    }
    // Guards against a run that passes without comparing, for instance when nearly every answer is
    // nan.
    EXPECT_GT(compared, 1000);
}

TEST(ClassData, GapRatioAndNormalizedOfTheGivenClasses)
{
    TestCommandHost commands;
    std::vector<Ptr<Gel>> gels;
    ClassDatas datas;
    // [1, 3] and [5, 7]: locations 2 and 6, M.S.D 1; then 0 +- 0 below 10 +- 1.
    BuildTwoClasses(datas, {{{1, 3}, {5, 7}}, {{0, 0}, {9, 11}}, {{7, 5}, {3, 1}}}, gels);
    // One expectation: the value type, the row, and one displayed value per class in the order the
    // classes were given.
    struct Case
    {
        int type;
        int row;
        Values expected;
    };
    // Row 0 has 2 +- 1 and 6 +- 1. Its gap is (6 - 1) - (2 + 1) = 2 and its ratio (6 - 1) / (2 +
    // 1) = 5/3, negative for the class that lies lower. Row 2 has the higher class first, which
    // swaps the signs. In row 1 the lower class ends at 0 + 0 = 0, so the ratio becomes 1e6 for
    // both classes. Type 7 is outside the list and shows the locations like type 0.
    const Case cases[] = {
        {0, 0, {2, 6}},
        {1, 0, {1, 1}},
        {2, 0, {2, 2}},
        {3, 0, {-5.0f / 3, 5.0f / 3}},
        {4, 0, {2, 2}},
        {3, 1, {1e6f, 1e6f}},
        {3, 2, {5.0f / 3, -5.0f / 3}},
        {7, 0, {2, 6}},
    };
    for (const Case& c : cases)
    {
        // The trace number holds both parts: 31 is type 3 on row 1.
        SCOPED_TRACE(c.type * 10 + c.row);
        (void)datas.SetValueType(c.type);
        const Values shown = Shown(datas.GetRow(c.row));
        ASSERT_EQ(shown.size(), c.expected.size());
        for (std::size_t i = 0; i < shown.size(); ++i)
            EXPECT_FLOAT_EQ(shown[i], c.expected[i]);
        EXPECT_EQ(datas.IsAllValuesMode(), c.type == 0 || c.type == 7);
    }
    // A single class has no other class to measure a gap to, and -FLT_MAX stands for that.
    ClassDatas one;
    std::vector<ClassDatas::ClassInput> single(1);
    single[0].gels.Add(&*gels[0]);
    one.BuildFromValues(single, {{{4}}}, StatisticSettings(), false);
    (void)one.SetValueType(2);
    EXPECT_EQ(Shown(one.GetRow(0)), (Values{-FLT_MAX}));
}

TEST(ClassData, LabelsColoursAndSortedPositions)
{
    TestCommandHost commands;
    std::vector<Ptr<Gel>> gels;
    ClassDatas datas;
    BuildTwoClasses(datas, {{{9, 1}, {4, 3}}}, gels);
    const ClassData& row = datas.GetRow(0);
    // Classes by location: high (3.5) before low (5); within each, ascending values.
    EXPECT_EQ(row.GetClassOrder(), (std::vector<int>{1, 0}));
    // Positions count through the classes: 9, 1, 4, 3 are positions 0 to 3. Class high comes first
    // with 3 and 4 (positions 3 and 2), then low with 1 and 9 (positions 1 and 0).
    std::vector<int> sorted;
    for (int i = 0; i < row.GetCount(); ++i)
        sorted.push_back(row.GetSortedIndex(i, true));
    EXPECT_EQ(sorted, (std::vector<int>{3, 2, 1, 0}));
    NString label;
    // In the form that shows single values a label has the letter, the MS-Run, the class and the
    // value.
    row.GetLabel(2, label);
    EXPECT_EQ(std::string(label.GetText()),
              "c  " + std::string(gels[2]->GetName().GetText()) + "  high  4");
    QColor colour;
    // Position 3 is the second value of class high, so it takes that class's colour.
    row.GetColor(3, 4, colour);
    EXPECT_EQ(colour, QColor(4, 5, 6));

    // A new set in the old one's memory is another set: its own positions.
    BuildTwoClasses(datas, {{{1, 9}, {30, 40}}}, gels);
    // The row is fetched again through datas, as the rebuild replaced the one that row referred
    // to. The locations are now 5 and 35, so the classes keep their given order.
    sorted.clear();
    for (int i = 0; i < 4; ++i)
        sorted.push_back(datas.GetRow(0).GetSortedIndex(i, true));
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3}));

    (void)datas.SetValueType(1);
    // Type 1 shows one value per class, so index 1 is class high and no MS-Run is named. The
    // dispersion of {30, 40} is 5.
    datas.GetRow(0).GetLabel(1, label);
    EXPECT_STREQ(label.GetText(), "b  high  5");
}

TEST(GroupHistoData, LettersAndValueTypeTexts)
{
    // Indices 0 to 25 give small letters, 26 to 51 capitals, and 52 starts again at a.
    for (auto [index, letter] : {std::pair{0, "a"}, {25, "z"}, {26, "A"}, {51, "Z"}, {52, "a"}})
    {
        NString text;
        GroupHistoData::AppendLetter(index, text);
        EXPECT_STREQ(text.GetText(), letter) << index;
    }
    NString text;
    // With true the suffix of type 0 stays empty, while type 3 is written out either way. A call
    // replaces the text left by the one before.
    GetGroupValueTypeSuffix(0, text, true);
    EXPECT_STREQ(text.GetText(), "");
    GetGroupValueTypeSuffix(0, text, false);
    EXPECT_STREQ(text.GetText(), "[Value]");
    GetClassValueTypeSuffix(3, text, true);
    EXPECT_STREQ(text.GetText(), "[Ratio]");
    // Group and class types are separate lists: 3 is Normalized for groups but Ratio for classes.
    // The name is found in brackets after other text or alone, and an unknown text gives 0.
    EXPECT_EQ(ParseGroupValueType(NStr("Spot [Normalized]")), 3);
    EXPECT_EQ(ParseClassValueType(NStr("Gap")), 2);
    EXPECT_EQ(ParseClassValueType(NStr("nothing")), 0);
}

TEST(StatisticalTests, ClassAnalysisRowsTakeTheChosenClasses)
{
    TestCommandHost commands;
    std::vector<Ptr<Gel>> gels;
    ClassDatas datas;
    BuildTwoClasses(datas, {{{1, 2}, {3, 4}}, {{5, 5}, {5, 5}}}, gels);
    std::vector<float> values;
    // One result per row. In row 0 no value of the first class exceeds one of the second, so U is
    // 0. In row 1 the 4 pairs are ties of one half each, which gives 2.
    ComputeGroupTest(kTestMannWhitney, datas, 0, 1, values);
    EXPECT_EQ(values, (std::vector<float>{0, 2}));
    ComputeGroupTest(kTestKolmogorov, datas, 0, 1, values);
    EXPECT_EQ(values, (std::vector<float>{1, 0}));
    // Row 0 has means 1.5 and 3.5, so F = 4 / 0.5 = 8 with 1 and 2 degrees of freedom and p =
    // 0.105573. Row 1 has no spread between or within its classes, so p is undefined.
    ComputeGroupTest(kTestAnova, datas, 0, 1, values);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NEAR(values[0], 0.105573, 1e-6);
    EXPECT_EQ(values[1], kUndefinedTest);
    // There is no class 5: the result still has one entry per row, both undefined.
    ComputeGroupTest(kTestMannWhitney, datas, 0, 5, values);
    EXPECT_EQ(values, (std::vector<float>{kUndefinedTest, kUndefinedTest}));
}

namespace
{
/// Records bars and lines in pixels.
class BarRecorder : public QDrawContext
{
public:
    BarRecorder() : QDrawContext(nullptr) {}
    // The pen stays in force for the lines that follow, and its red part is what tells the pens
    // apart in the log.
    void SetPenRGB(const QColor& colour, int) override { m_pen = colour; }
    void DrawLine(const QPoint& from, const QPoint& to) override
    {
        log.push_back("line " + std::to_string(from.x) + "," + std::to_string(from.y) + "-" +
                      std::to_string(to.x) + "," + std::to_string(to.y) + " pen " +
                      std::to_string(m_pen.red));
    }
    void FillRectRGB(const QRect& rect, const QColor& colour) override
    {
        log.push_back("bar " + std::to_string(rect.left) + "," + std::to_string(rect.top) + "-" +
                      std::to_string(rect.right) + "," + std::to_string(rect.bottom) + " " +
                      std::to_string(colour.red) + "/" + std::to_string(colour.green));
    }
    std::vector<std::string> log;

private:
    QColor m_pen;
};

/// Bar n at x = 10 n + 10, value v at y = 100 - 10 v.
BarPlot TestPlot(bool sorted)
{
    BarPlot plot;
    // The y axis points down: value 2 lies at y 80 and value -2 at y 120, below the base line.
    plot.toPoint = [](double bar, double value)
    { return QPoint(int(10 * bar + 10), int(std::lround(100 - 10 * value))); };
    plot.sorted = sorted;
    plot.lineStart = 0;
    plot.lineEnd = 200;
    plot.top = 0;
    plot.bottom = 100;
    return plot;
}

/// Colour entries 7, 9, 16 and 1 told apart by their red part.
struct DrawingColours
{
    DrawingColours()
    {
        // Entry 9 gets red 9, so "pen 9" in a log names the colour entry that was used.
        for (int entry : {1, 7, 9, 16})
            GlobalColorTable::Set(entry, QColor(std::uint8_t(entry), 0, 0));
    }
};
} // namespace

TEST(GroupData, DrawsRankedBarsAndLocationLines)
{
    DrawingColours colours;
    GroupData row(nullptr, 0, false, {4, 2, 6}, StatisticSettings(), -1);
    BarRecorder recorder;
    // Bars reach 3 pixels to either side of their centre, so bar 0 at x 10 covers 7 to 13. The
    // dispersion lines lie at 4 - 1.633 = 2.367, y 76, and at 4 + 1.633 = 5.633, y 44. The bars
    // are logged ahead of the lines.
    row.Draw(recorder, TestPlot(true));
    // Sorted: 2, 4, 6 from the base line 0 (y 100); rank colours green 200, 150, 100.
    // M.S.D of {2, 4, 6} is 1.63299: lines at 4 -+ d (y 84 and 116... rounded) and at 4.
    const std::vector<std::string> expected{"bar 7,80-13,100 200/200",  "bar 17,60-23,100 200/150",
                                            "bar 27,40-33,100 200/100", "line -3,76-204,76 pen 7",
                                            "line -3,44-204,44 pen 7",  "line -3,60-204,60 pen 9"};
    EXPECT_EQ(recorder.log, expected);

    BarRecorder relative;
    row.SetValueType(1);
    // Unsorted bars use the plot's own colour instead of the rank colours. The value -2 hangs
    // below the base line, from y 100 to y 120.
    BarPlot plot = TestPlot(false);
    plot.colour = QColor(9, 9, 9);
    row.Draw(relative, plot);
    // Unsorted from the displayed location 0: {0, -2, 2}.
    EXPECT_EQ(relative.log[0], "bar 7,100-13,100 9/9");
    EXPECT_EQ(relative.log[1], "bar 17,100-23,120 9/9");
}

TEST(ClassData, DrawsClassesApartOrOneBarEach)
{
    DrawingColours colours;
    TestCommandHost commands;
    std::vector<Ptr<Gel>> gels;
    ClassDatas datas;
    BuildTwoClasses(datas, {{{5, 7}, {1, 3}}}, gels);
    // A class takes five entries, two bars and three lines, and the separator one: 5 + 1 + 5 = 11.
    // The lines of a class span its own bars and not the whole plot.
    BarRecorder all;
    datas.GetRow(0).Draw(all, TestPlot(true));
    // Sorted: class "high" (location 2) first at bars 0, 1, then "low" at bars 2, 3, each in
    // its colour, with a separator between bars 1 and 2 (x 25).
    ASSERT_EQ(all.log.size(), 11u);
    EXPECT_EQ(all.log[0], "bar 7,90-13,100 4/5");
    EXPECT_EQ(all.log[4], "line 7,80-24,80 pen 9"); // location 2 over bars 0 and 1
    EXPECT_EQ(all.log[5], "line 25,0-25,100 pen 16");
    EXPECT_EQ(all.log[6], "bar 27,50-33,100 1/2");
    EXPECT_EQ(all.log[8], "line 27,50-44,50 pen 7"); // 6 - 1 over bars 2 and 3

    (void)datas.SetValueType(2);
    // The gap between 6 - 1 and 2 + 1 is 2, so both bars reach y 80. Unsorted, the classes keep
    // their given order with low first, and a base line with pen 1 takes the place of the location
    // lines.
    BarRecorder gaps;
    datas.GetRow(0).Draw(gaps, TestPlot(false));
    const std::vector<std::string> expected{"bar 7,80-13,100 1/2", "bar 17,80-23,100 4/5",
                                            "line 7,100-24,100 pen 1"};
    EXPECT_EQ(gaps.log, expected);
}
