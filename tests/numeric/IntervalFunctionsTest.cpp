#include "numeric/IntervalFunctions.h"

#include "base/NString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

struct MergeCase
{
    std::vector<std::vector<std::int32_t>> vectors;
    int code;
    std::vector<std::int64_t> expected;
};

} // namespace

TEST(IntervalFunctions, MergeVectorsPerCode)
{
    const std::vector<MergeCase> cases = {
        {{{1}, {2}, {3}, {4}}, 2, {3}},    // median of an even count: the upper middle
        {{{1}, {2}}, 1, {1}},              // mean truncated
        {{{0, 0}, {0, 0}}, 0, {0, 0}},     // max of zeros
        {{{-5}, {-2}}, 0, {0}},            // max never below 0
        {{{-3}, {2}}, 1, {0}},             // mean truncated toward zero
        {{{7, 8, 9}, {1}}, 3, {8, 8, 9}},  // a shorter vector counts 0; first's length
        {{{7, 8}, {1, 2, 3}}, 3, {8, 10}}, //
        {{{7, 8}, {1, 2}}, -1, {7, 8}},    // no type: the first vector
        {{{7, 8}, {1, 2}}, 9, {7, 8}},     //
        {{{65535}, {65535}, {65535}}, 3, {196605}},
    };
    for (const MergeCase& c : cases)
    {
        std::vector<std::int64_t> out;
        CombineVectors(c.vectors, c.code, out);
        EXPECT_EQ(out, c.expected) << "code " << c.code;
        if (c.code == 2)
            continue;
        // Fed one vector at a time, the running merge gives the same.
        VectorCombiner combiner;
        ASSERT_TRUE(combiner.Begin(int(c.vectors.front().size()), c.code));
        for (const auto& v : c.vectors)
            combiner.Add(v.data(), int(v.size()));
        std::vector<std::int64_t> running;
        combiner.Finish(running);
        EXPECT_EQ(running, c.expected) << "code " << c.code;
    }
    VectorCombiner median;
    EXPECT_FALSE(median.Begin(3, 2));
}

TEST(IntervalFunctions, SumsOfWideIntervalsDoNotWrap)
{
    // 40,000 values of 65535 sum past 2^31.
    std::vector<std::int32_t> values(40000, 65535);
    EXPECT_EQ(CombineValues(values.data(), int(values.size()), 3), 40000LL * 65535);
    EXPECT_EQ(CombineValues(values.data(), int(values.size()), 1), 65535);
}

TEST(IntervalFunctions, Names)
{
    const char* expected[] = {"No Type", "Max", "Mean", "Median", "Sum", "No Type"};
    for (int code = -1; code <= 4; ++code)
    {
        NString name;
        GetIntervalFunctionName(code, name);
        EXPECT_STREQ(name.GetText(), expected[code + 1]);
    }
}
