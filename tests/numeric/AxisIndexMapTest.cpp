/*
 * Drives the axis lookup and the index map through tables of cases, then compares a lookup that
 * carries its hint along with one that starts over. A lookup turns a value into the nearest index
 * on an axis and advances a hint owned by the caller, so each case checks both the result and the
 * hint left behind. A map case gives paired source and target indices with both axes, and compares
 * the whole map, margins included.
 */
#include "numeric/AxisIndexMap.h"

#include "numeric/NVector.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
struct LookupCase
{
    // Becomes the suffix of the test name, so it must be unique within the suite and hold only
    // characters GoogleTest accepts there.
    const char* name;
    std::vector<double> axis;
    double value;
    int hint;
    // A whole number held as a float, so exact comparison is sound. It may lie outside the axis:
    // 5.2 on the axis 0 to 3 gives 5.
    float expected;
    // The first sample not below the value, or the sample count when there is none, but no less
    // than the starting hint.
    int hintAfter;
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of the struct;
// failures then show the case name instead of raw bytes.
void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.name;
}

class FindAxisIndexTest : public ::testing::TestWithParam<LookupCase>
{
};

TEST_P(FindAxisIndexTest, GivesNearestIndex)
{
    const LookupCase& c = GetParam();
    // The lookup changes its hint, while the parameter is const, so it works on a copy.
    int hint = c.hint;
    EXPECT_EQ(FindAxisIndex(c.value, c.axis, hint), c.expected);
    EXPECT_EQ(hint, c.hintAfter);
}

// Each value equals its index, so an expected result is just the rounded value.
const std::vector<double> kQuarter = {0, 1, 2, 3};

// A hint beyond the value can alter the result: on {0, 0, 0, 1}, -1.0 with hint 2 counts one step
// down from index 2 and gives 1, not -1.
INSTANTIATE_TEST_SUITE_P(
    Lookups, FindAxisIndexTest,
    ::testing::Values(
        LookupCase{"BetweenSamplesRoundsDown", kQuarter, 1.4, 0, 1.0f, 2},
        LookupCase{"HalfwayRoundsUp", kQuarter, 1.5, 0, 2.0f, 2},
        LookupCase{"OnSample", kQuarter, 2.0, 1, 2.0f, 2},
        LookupCase{"BelowStartRoundsToZero", kQuarter, -0.4, 0, 0.0f, 0},
        LookupCase{"BelowStartHalfAwayFromZero", kQuarter, -0.5, 0, -1.0f, 0},
        LookupCase{"JustBeyondEndRoundsToLast", kQuarter, 3.01, 0, 3.0f, 4},
        LookupCase{"BeyondEnd", kQuarter, 3.6, 0, 4.0f, 4},
        LookupCase{"FarBeyondEnd", kQuarter, 5.2, 0, 5.0f, 4},
        LookupCase{"HintPastValueStays", kQuarter, 0.6, 3, 1.0f, 3},
        LookupCase{"RepeatedStartSkipped", {0, 0, 1, 2}, -0.6, 0, -1.0f, 0},
        LookupCase{"RepeatedEndSkipped", {0, 1, 2, 2}, 2.6, 0, 4.0f, 4},
        // A search starting on a repeated value must not divide by the zero-width step.
        LookupCase{"HintOnRepeatedValue", {0, 1, 2, 2}, 2.0, 3, 3.0f, 3},
        LookupCase{"HintOnRepeatedValueAboveValue", {0, 1, 2, 2}, 1.2, 3, 1.0f, 3},
        LookupCase{"HintOnRepeatedStart", {0, 0, 0, 1}, -1.0, 2, 1.0f, 2},
        // No step anywhere: the search must stay inside the axis.
        LookupCase{"ConstantAxisOnValue", {5, 5, 5}, 5.0, 0, 0.0f, 0},
        LookupCase{"ConstantAxisBelow", {5, 5, 5}, 4.0, 0, 0.0f, 0},
        LookupCase{"ConstantAxisFromEnd", {5, 5, 5}, 5.0, 2, 2.0f, 2},
        LookupCase{"ConstantAxisBeyond", {5, 5, 5}, 6.0, 0, 2.0f, 3},
        LookupCase{"SingleSampleBeyond", {2}, 3.0, 0, 0.0f, 1},
        LookupCase{"EmptyAxis", {}, 1.0, 0, 0.0f, 0},
        LookupCase{"FarBelowIsBounded", kQuarter, -1e300, 0, -1073741824.0f, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct MapCase
{
    const char* name;
    // Pairs with targetIndices position by position; both lists empty means there are no pairs.
    std::vector<int> sourceIndices;
    std::vector<int> targetIndices;
    std::vector<double> sourceAxis;
    std::vector<double> targetAxis;
    // Extra elements before index 0 and, below, after the last source index.
    int left;
    int right;
    std::vector<float> expected; // elements -left .. count + right - 1
};

void PrintTo(const MapCase& c, std::ostream* os)
{
    *os << c.name;
}

class BuildAxisIndexMapTest : public ::testing::TestWithParam<MapCase>
{
};

TEST_P(BuildAxisIndexMapTest, MapsSourceToTargetIndices)
{
    const MapCase& c = GetParam();
    NVector<float> map;
    // A failed build ends the test here, since the map would have nothing meaningful to compare.
    ASSERT_TRUE(
        BuildAxisIndexMap(c.sourceIndices, c.targetIndices, c.sourceAxis, c.targetAxis, map));
    ASSERT_EQ(map.GetCount(), int(c.sourceAxis.size()));
    // Checked before the elements, because a wrong left margin would shift the whole list and hide
    // the real difference.
    ASSERT_EQ(map.GetLeft(), c.left);
    ASSERT_EQ(map.GetRight(), c.right);
    std::vector<float> actual;
    // Margin elements have negative indices or indices from the count upwards, so the walk starts
    // at -left.
    for (int j = -map.GetLeft(); j < map.GetCount() + map.GetRight(); ++j)
        actual.push_back(map[j]);
    EXPECT_EQ(actual, c.expected);
}

const std::vector<double> kSix = {0, 1, 2, 3, 4, 5};

// In ShiftOutsidePairs, source 1 maps to 3 and 4 to 8. Source 2 lies a third of the way, 4.67, and
// rounds to 5. The shift of 2 before the first pair needs two left margin elements to reach target
// 0.
INSTANTIATE_TEST_SUITE_P(
    Maps, BuildAxisIndexMapTest,
    ::testing::Values(
        // Identical axes give the identity without margins.
        MapCase{"IdenticalAxesEndPairs", {0, 5}, {0, 5}, kSix, kSix, 0, 0, {0, 1, 2, 3, 4, 5}},
        MapCase{"IdenticalAxesNoPairs", {}, {}, kSix, kSix, 0, 0, {0, 1, 2, 3, 4, 5}},
        MapCase{"NoPairsIsLookup", {}, {}, {0.4, 1.6, 2.5}, {0, 1, 2, 3}, 0, 0, {0, 2, 3}},
        MapCase{"SourceSampledTwiceAsOften",
                {0, 6},
                {0, 3},
                {0, 0.5, 1, 1.5, 2, 2.5, 3},
                {0, 1, 2, 3},
                0,
                0,
                {0, 1, 1, 2, 2, 3, 3}},
        // Shifted before the first pair and after the last, linear between them.
        MapCase{"ShiftOutsidePairs",
                {1, 4},
                {3, 8},
                kSix,
                {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
                2,
                0,
                {0, 1, 2, 3, 5, 6, 8, 9}},
        MapCase{"PairNotAfterAcceptedSourceIgnored",
                {1, 3, 2, 4},
                {1, 2, 3, 4},
                kSix,
                kSix,
                0,
                0,
                {0, 1, 2, 2, 4, 5}},
        // Pairs repeating the first pair's target index take no part: the first pair's shift
        // holds everywhere; the right margin still follows the last pair.
        MapCase{"RepeatedTargetIndexSkipped",
                {1, 3, 4},
                {2, 2, 2},
                kSix,
                kSix,
                1,
                2,
                {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        MapCase{"RepeatedTargetValuesAtEnd",
                {0, 3},
                {0, 3},
                {0, 1, 2, 3},
                {0, 1, 2, 3, 3},
                0,
                0,
                {0, 1, 2, 3}},
        MapCase{"RepeatedTargetValuesAtEndAboveImage",
                {0, 3},
                {0, 2},
                {0, 1, 2, 3},
                {0, 1, 2, 3, 3},
                0,
                2,
                {0, 1, 1, 2, 3, 4}},
        MapCase{"ConstantTargetAxis", {}, {}, {0, 1, 2}, {7, 7, 7}, 0, 0, {0, 0, 0}},
        MapCase{"RepeatedSourceValuesBetweenPairs",
                {1, 3},
                {1, 2},
                {0, 1, 1, 1, 2},
                {0, 1, 2},
                0,
                0,
                {0, 1, 1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// Looking up non-decreasing values with one running hint gives the fresh lookups' results.
TEST(FindAxisIndex, RunningHintMatchesFreshSearch)
{
    // Uneven steps and samples repeated two and three times make the hints stop at zero-width
    // steps too.
    const std::vector<double> axis = {0.0, 0.7, 0.7, 1.9, 2.0, 3.5, 3.5, 3.5, 4.1};
    int running = 0;
    // Starts below the axis and ends above it. Rounding errors add up in value, harmlessly, as
    // both lookups get the same one.
    for (double value = -1.0; value <= 5.0; value += 0.05)
    {
        SCOPED_TRACE("value " + std::to_string(value));
        int fresh = 0;
        const float expected = FindAxisIndex(value, axis, fresh);
        const int before = running;
        EXPECT_EQ(FindAxisIndex(value, axis, running), expected);
        // The hint may stand still but not go back, which is why the values must not decrease.
        EXPECT_GE(running, before);
    }
}
} // namespace
