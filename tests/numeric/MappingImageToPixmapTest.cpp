/*
 * Tests how intensities become display levels and colours. A grey window and a bending are turned
 * into a table of 256 thresholds; a value's level is the index of the first threshold that is not
 * below it, and the level, possibly inverted, picks an entry of a colour table. SetMapping and
 * BuildLevels make the thresholds, so a window field set on its own has no effect on them until
 * the next build. The colour tests replace the shared display tables for their duration.
 */
#include "numeric/MappingImageToPixmap.h"

#include "numeric/DisplayColorTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace
{
// Copies the thresholds into a std::vector, which can be compared with a literal list in one
// EXPECT_EQ.
std::vector<std::int32_t> Levels(const MappingImageToPixmap& mapping)
{
    const NDynamicArray<std::int32_t>& levels = mapping.GetLevels();
    return std::vector<std::int32_t>(levels.begin(), levels.end());
}

MappingImageToPixmap Mapping(std::int32_t minGray, std::int32_t maxGray, float bending)
{
    MappingImageToPixmap mapping;
    mapping.SetMapping(ColorMapping(minGray, maxGray, bending, 0, false));
    return mapping;
}

TEST(MappingImageToPixmap, LinearWindowSpreadsTheInnerLevelsEvenly)
{
    // Entry i, for i from 0 to 254, is min + (max - min) x i / 254, rounded to the nearest
    // integer. Entry 255 is 65535 and takes whatever lies above the window.
    const MappingImageToPixmap mapping(0, 4096);
    const std::vector<std::int32_t> levels = Levels(mapping);
    ASSERT_EQ(levels.size(), 256u);
    EXPECT_EQ(levels[0], 0);
    EXPECT_EQ(levels[1], 16); // 4096 / 254 = 16.13
    EXPECT_EQ(levels[2], 32); // 32.25
    EXPECT_EQ(levels[3], 48); // 48.38
    EXPECT_EQ(levels[127], 2048);
    EXPECT_EQ(levels[254], 4096);
    EXPECT_EQ(levels[255], 65535);

    struct Case
    {
        int value;
        int level;
    };
    // A value equal to a threshold has that threshold's level: 16 is level 1, while 17 goes on to
    // the threshold 32, level 2. 4097 is just past the window and reaches 255.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{16, 1}, Case{17, 2}, Case{2048, 127},
                          Case{4096, 254}, Case{4097, 255}, Case{65535, 255}})
        EXPECT_EQ(mapping.FindLevel(c.value), c.level) << "value " << c.value;
}

// The tolerance is on the reciprocal, not on the bending: 1.001 and 0.999 are equally far from 1,
// but their reciprocals are off by 0.000999 and 0.001001, so the first is linear and the second is
// not.
TEST(MappingImageToPixmap, OnlyBendingsWhoseReciprocalIsWithinAThousandthAreLinear)
{
    const std::vector<std::int32_t> linear = Levels(Mapping(100, 3000, 1.0f));
    EXPECT_EQ(Levels(Mapping(100, 3000, 1.001f)), linear);  // 1 / 1.001 = 0.999001
    EXPECT_EQ(Levels(Mapping(100, 3000, 0.9991f)), linear); // 1 / 0.9991 = 1.000901
    EXPECT_NE(Levels(Mapping(100, 3000, 0.999f)), linear);  // 1 / 0.999 = 1.001001
    EXPECT_NE(Levels(Mapping(100, 3000, 1.01f)), linear);
}

TEST(MappingImageToPixmap, BendingAboveOneSpendsLevelsOnTheLowIntensities)
{
    // The exponent is 1 / bending, here 0.5. Steps are wide near the min and narrow near the max:
    // the first one covers 63 values, the one from entry 253 to 254 about 2.
    const std::vector<std::int32_t> levels = Levels(Mapping(0, 1000, 2.0f));
    ASSERT_EQ(levels.size(), 256u);
    EXPECT_EQ(levels[0], 0);
    EXPECT_EQ(levels[64], 502); // 1000 x (64 / 254)^0.5 = 501.97
    EXPECT_EQ(levels[1], 63);   // 1000 x (1 / 254)^0.5 = 62.75
    EXPECT_EQ(levels[254], 1000);
    EXPECT_EQ(levels[255], 65535);
}

TEST(MappingImageToPixmap, DegenerateWindows)
{
    // Max below min: every threshold is the min, so every value up to it is level 0.
    const MappingImageToPixmap reversed = Mapping(500, 100, 1.0f);
    // Here the last entry is the min as well, not 65535 as in the other windows.
    EXPECT_EQ(Levels(reversed), std::vector<std::int32_t>(256, 500));
    EXPECT_EQ(reversed.FindLevel(0), 0);
    EXPECT_EQ(reversed.FindLevel(500), 0);

    // An empty window, with a straight or a bent ramp: up to the min level 0, above it 255.
    for (const float bending : {1.0f, 2.0f})
    {
        SCOPED_TRACE(bending);
        const MappingImageToPixmap flat = Mapping(700, 700, bending);
        // Entries 0 to 254 hold the min, and the top entry is added after them.
        std::vector<std::int32_t> expected(255, 700);
        expected.push_back(65535);
        EXPECT_EQ(Levels(flat), expected);
        EXPECT_EQ(flat.FindLevel(3), 0);
        EXPECT_EQ(flat.FindLevel(700), 0);
        EXPECT_EQ(flat.FindLevel(701), 255);
    }
}

// Every threshold equal to the min grey (a reversed window, or a bending of 1000 or more):
// a value above the min finds no threshold and shows at the last level, not one past it.
TEST(MappingImageToPixmap, LevelsOfValuesAboveEveryThresholdStopAtTheLast)
{
    struct Case
    {
        const char* name;
        std::int32_t minGray;
        std::int32_t maxGray;
        float bending;
        int value;
        int level;
    };
    // Among equal thresholds the first wins, so a value at the min is level 0. With bending 0,
    // entries 0 to 253 are the min and entry 254 is the max; value 1 therefore gives level 254,
    // and 1001 gives 255.
    for (const Case& c : {Case{"ReversedAtMin", 500, 100, 1.0f, 500, 0},
                          Case{"ReversedAboveMin", 500, 100, 1.0f, 501, 255},
                          Case{"ReversedTop", 500, 100, 1.0f, 65535, 255},
                          Case{"SteepAtMin", 0, 1000, 1000.0f, 0, 0},
                          Case{"SteepAboveMin", 0, 1000, 1000.0f, 1, 255},
                          Case{"SteeperAboveMin", 10, 1000, 5000.0f, 4000, 255},
                          Case{"ZeroBendingInWindow", 0, 1000, 0.0f, 1, 254},
                          Case{"ZeroBendingAboveWindow", 0, 1000, 0.0f, 1001, 255}})
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Mapping(c.minGray, c.maxGray, c.bending).FindLevel(c.value), c.level);
    }
}

// Tables of two entries or fewer are made without the step that divides by count - 2.
TEST(BuildLevelTable, ShortTablesHoldTheMinAndTheTop)
{
    struct Case
    {
        int count;
        GrayMapping mapping;
        std::vector<std::int32_t> levels;
    };
    // One entry is just the top, two are the min and the top, and a count of zero or less gives an
    // empty table. With three, count - 2 is 1, so the ramp has only its two ends, 10 and 900,
    // whatever the bending.
    for (const Case& c : {Case{2, GrayMapping(10, 900, 1.0f), {10, 65535}},
                          Case{2, GrayMapping(10, 900, 3.0f), {10, 65535}},
                          Case{2, GrayMapping(900, 10, 1.0f), {900, 900}},
                          Case{1, GrayMapping(10, 900, 1.0f), {65535}},
                          Case{0, GrayMapping(10, 900, 1.0f), {}},
                          Case{-3, GrayMapping(10, 900, 1.0f), {}},
                          Case{3, GrayMapping(10, 900, 2.0f), {10, 900, 65535}}})
    {
        SCOPED_TRACE(c.count);
        NDynamicArray<std::int32_t> table;
        BuildLevelTable(c.mapping, c.count, table);
        EXPECT_EQ(std::vector<std::int32_t>(table.begin(), table.end()), c.levels);
    }
}

TEST(MappingImageToPixmap, BendingsNearZeroGiveTheCurvesLimit)
{
    // range x (i / 254)^(1 / bending), where range^(1 / bending) overflows a double.
    struct Case
    {
        const char* name;
        std::int32_t maxGray;
        float bending;
        int index;
        std::int32_t level;
    };
    // Bending 0.01 means an exponent of 100, and 65535^100 is about 10^481, far past the largest
    // double. The ratio i / 254 is at most 1, so its own power stays in range: (253 / 254)^100 =
    // 0.674, times 65535 gives 44173. At bending 0 the ratios below 1 fall to 0 and the ratio 1
    // stays 1.
    for (const Case& c : {Case{"ZeroIsFlatBelowTheTop", 1000, 0.0f, 1, 0},
                          Case{"ZeroIsFlatBelowTheTop", 1000, 0.0f, 253, 0},
                          Case{"ZeroReachesTheTop", 1000, 0.0f, 254, 1000},
                          Case{"HundredthLow", 65535, 0.01f, 200, 0},         // 2.7e-6
                          Case{"HundredthNearTop", 65535, 0.01f, 253, 44173}, // 44172.68
                          Case{"HundredthAtTop", 65535, 0.01f, 254, 65535}})
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::int32_t> levels = Levels(Mapping(0, c.maxGray, c.bending));
        ASSERT_EQ(levels.size(), 256u);
        EXPECT_EQ(levels[std::size_t(c.index)], c.level);
        EXPECT_EQ(levels[255], 65535);
    }

    // A NaN bending (a damaged saved mapping) is a flat curve: every threshold the min grey.
    EXPECT_EQ(Levels(Mapping(100, 1000, std::nanf(""))), std::vector<std::int32_t>(256, 100));
}

TEST(MappingImageToPixmap, AssignCopiesTheTableWithoutRebuildingIt)
{
    MappingImageToPixmap source(0, 1000);
    source.maxGray = 2000; // set alone: the table still describes 0 to 1000
    MappingImageToPixmap copy;
    EXPECT_FALSE(copy.IsEqual(source));
    copy.Assign(source);
    EXPECT_TRUE(copy.IsEqual(source));
    // The copy has the new maxGray but still the old thresholds, just like its source.
    EXPECT_EQ(copy.GetLevels()[254], 1000);

    copy.BuildLevels();
    EXPECT_EQ(copy.GetLevels()[254], 2000);
    // Both now have a maxGray of 2000 and differ in their thresholds alone, so equality has to
    // look at the table too.
    EXPECT_FALSE(copy.IsEqual(source));
}

TEST(MappingImageToPixmap, WithoutLevelsEveryValueIsLevelZero)
{
    const MappingImageToPixmap mapping;
    EXPECT_EQ(mapping.GetLevels().GetCount(), 0);
    EXPECT_EQ(mapping.FindLevel(0), 0);
    EXPECT_EQ(mapping.FindLevel(65535), 0);
}

// Two display tables, entry m of table t = (m, 255 - m, 40 t); the old tables are put back.
class DisplayRGBTest : public ::testing::Test
{
protected:
    // The tables are shared by the whole process, so they are copied by value before being
    // replaced; the destructor puts them back for the tests that follow.
    DisplayRGBTest()
    {
        DisplayColorTables& tables = DisplayColorTables::Get();
        for (int i = 0; i < tables.GetCount(); ++i)
            m_saved.push_back(*tables.GetTable(i));
        std::vector<DisplayColorTables::Table> made(2);
        for (int t = 0; t < 2; ++t)
            for (int m = 0; m < 256; ++m)
                made[std::size_t(t)][std::size_t(m)] = {std::uint8_t(m), std::uint8_t(255 - m),
                                                       std::uint8_t(40 * t), 0};
        tables.SetTables(std::move(made));
    }
    ~DisplayRGBTest() override { DisplayColorTables::Get().SetTables(std::move(m_saved)); }

    // Works out the colour the slow way, from FindLevel and the formula of the test tables,
    // without reading a table. It is valid for colour tables 0 and 1.
    static std::uint32_t Expected(const MappingImageToPixmap& mapping, int value)
    {
        const int level = mapping.FindLevel(value);
        const int m = mapping.invert ? 255 - level : level;
        // Red is in the high byte, then green, then blue: entry 100 of table 1 is 100, 155, 40, or
        // 0x649B28.
        return std::uint32_t(m) << 16 | std::uint32_t(255 - m) << 8 |
               std::uint32_t(40 * mapping.colorTable);
    }

private:
    std::vector<DisplayColorTables::Table> m_saved;
};

TEST_F(DisplayRGBTest, EveryIntensityTakesThePaletteEntryOfItsLevel)
{
    MappingImageToPixmap linear;
    linear.SetMapping(ColorMapping(0, 4096, 1.0f, 0, false));
    MappingImageToPixmap bent;
    bent.SetMapping(ColorMapping(100, 30000, 2.5f, 1, true));
    for (MappingImageToPixmap* mapping : {&linear, &bent})
        for (int invert = 0; invert < 2; ++invert)
        {
            SCOPED_TRACE(testing::Message() << "table " << mapping->colorTable << " invert "
                                            << mapping->invert);
            for (int value = 0; value < 65536; ++value)
                ASSERT_EQ(mapping->GetDisplayRGB(value), Expected(*mapping, value))
                    << "value " << value;
            // Flipped on an object that has already given out 65536 colours, so any colour kept
            // from the first pass would be wrong in the second.
            mapping->invert = !mapping->invert; // the next pass sees the change
        }
}

TEST_F(DisplayRGBTest, ColoursFollowChangedLevelsAndTables)
{
    // A colour is read between the changes below, so a result remembered from an earlier state
    // would show up as a mismatch.
    MappingImageToPixmap mapping(0, 254); // value v is level v up to 254
    EXPECT_EQ(mapping.GetDisplayRGB(100), Expected(mapping, 100));
    // Threshold i is now 2 i, so value 100 moves from level 100 to level 50.
    mapping.SetMapping(ColorMapping(0, 508, 1.0f, 0, false));
    EXPECT_EQ(mapping.GetDisplayRGB(100), Expected(mapping, 100));
    // This was 100; 99 still lies between its neighbours 98 and 102, so the thresholds stay in
    // ascending order.
    mapping.GetLevels()[50] = 99; // set one by one
    EXPECT_EQ(mapping.GetDisplayRGB(99), Expected(mapping, 99));
    mapping.colorTable = 1;
    EXPECT_EQ(mapping.GetDisplayRGB(99), Expected(mapping, 99));

    // Taken before the next change: the copy must keep its own thresholds and table while the
    // original moves on.
    const MappingImageToPixmap copy = mapping;
    mapping.SetMapping(ColorMapping(0, 1000, 1.0f, 0, true));
    EXPECT_EQ(copy.GetDisplayRGB(99), Expected(copy, 99));
    EXPECT_EQ(mapping.GetDisplayRGB(99), Expected(mapping, 99));
}

TEST_F(DisplayRGBTest, WithoutLevelsOrTableTheColourIsLevelZerosOrBlack)
{
    const MappingImageToPixmap noLevels;
    EXPECT_EQ(noLevels.GetDisplayRGB(30000), Expected(noLevels, 0));
    MappingImageToPixmap noTable(0, 254);
    // The fixture has tables 0 and 1 only; an index without a table gives black.
    noTable.colorTable = 5;
    EXPECT_EQ(noTable.GetDisplayRGB(30), 0u);
}
} // namespace
