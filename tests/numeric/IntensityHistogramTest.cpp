/*
 * Tests a histogram with one bin per integer value, from filling it to trimming, summing and
 * regrouping its counts. The helpers build a histogram from a list of values and read its bins
 * back as a vector, so that most checks compare whole lists. Bin indices count from the first
 * value of the range, while range sums are asked for by value.
 */
#include "numeric/IntensityHistogram.h"

#include "numeric/GrayMapping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
std::vector<std::int32_t> Counts(const IntensityHistogram& histogram)
{
    std::vector<std::int32_t> counts;
    for (int i = 0; i < histogram.GetBinCount(); ++i)
        counts.push_back(histogram.GetCount(i));
    return counts;
}

/// A histogram over first .. last with the values added.
IntensityHistogram Histogram(std::int32_t first, std::int32_t last,
                             std::initializer_list<std::int32_t> values)
{
    IntensityHistogram histogram;
    histogram.SetRange(first, last);
    for (const std::int32_t value : values)
        histogram.Add(value);
    return histogram;
}

TEST(IntensityHistogram, AddClampsIntoTheEndBinsAndCountsNonEmptyBins)
{
    // 10, 3 and -7 land in the first bin, 12 twice in the third, and 14 and 99 in the last, which
    // gives 3, 0, 2, 0, 2.
    IntensityHistogram histogram = Histogram(10, 14, {12, 12, 3, 10, 99, 14, -7});
    EXPECT_EQ(Counts(histogram), (std::vector<std::int32_t>{3, 0, 2, 0, 2}));
    EXPECT_EQ(histogram.GetTotal(), 7);
    EXPECT_EQ(histogram.GetNonEmptyCount(), 3);
    EXPECT_EQ(histogram.GetLast(), 14);

    // Clearing keeps the range: the five bins stay and hold zero.
    histogram.Clear();
    EXPECT_EQ(Counts(histogram), std::vector<std::int32_t>(5, 0));
    EXPECT_EQ(histogram.GetTotal(), 0);
    EXPECT_EQ(histogram.GetNonEmptyCount(), 0);

    IntensityHistogram none;
    none.Add(5); // no bins: nothing to count in
    EXPECT_EQ(none.GetTotal(), 0);
}

TEST(IntensityHistogram, TrimEmptyEndsKeepsTheCountedSpan)
{
    // first and bins describe the histogram after trimming, so counts at 10 and 20 leave 11 bins.
    // With 0 bins, first is not compared.
    struct Case
    {
        const char* name;
        IntensityHistogram histogram;
        std::int32_t first;
        int bins;
    };
    Case cases[] = {
        {"counts at 10 and 20 of 0 to 100", Histogram(0, 100, {10, 20}), 10, 11},
        {"no counts", Histogram(0, 100, {}), 0, 0},
        {"counted at both ends", Histogram(-5, 5, {-5, 5}), -5, 11},
        {"one value", Histogram(100, 200, {150, 150}), 150, 1},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Read before trimming, because dropping empty bins must change neither number.
        const std::int32_t total = c.histogram.GetTotal();
        const std::int32_t nonEmpty = c.histogram.GetNonEmptyCount();
        c.histogram.TrimEmptyEnds();
        EXPECT_EQ(c.histogram.GetBinCount(), c.bins);
        if (c.bins > 0)
        {
            EXPECT_EQ(c.histogram.GetFirst(), c.first);
        }
        EXPECT_EQ(c.histogram.GetTotal(), total);
        EXPECT_EQ(c.histogram.GetNonEmptyCount(), nonEmpty);
    }
    IntensityHistogram trimmed = Histogram(0, 100, {10, 20, 20});
    trimmed.TrimEmptyEnds();
    // Indices now start at the new first value: 10 is bin 0 and 20 is bin 10. SumCounts still
    // takes values, cut to the range.
    EXPECT_EQ(trimmed.GetCount(0), 1);
    EXPECT_EQ(trimmed.GetCount(10), 2);
    EXPECT_EQ(trimmed.SumCounts(0, 1000), 3);
}

// The end value itself is left out: 2 to 5 sums the values 2, 3 and 4. Bounds outside the range
// are cut to it, and an empty or reversed span gives 0.
TEST(IntensityHistogram, SumCountsTakesTheValuesFromTheStartUpToTheEnd)
{
    // Values 0 .. 9 counted once each, 9 three times.
    const IntensityHistogram histogram = Histogram(0, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9});
    struct Case
    {
        std::int64_t from;
        std::int64_t to;
        std::int32_t sum;
    };
    for (const Case& c : {Case{0, 10, 12}, Case{2, 5, 3}, Case{-100, 3, 3}, Case{8, 9, 1},
                          Case{8, 100, 4}, Case{9, 10, 3}, Case{5, 5, 0}, Case{7, 2, 0},
                          Case{10, 20, 0}, Case{-20, -10, 0}})
        EXPECT_EQ(histogram.SumCounts(c.from, c.to), c.sum) << c.from << " to " << c.to;
}

// A value equal to a threshold goes into the bin after it. With thresholds 0, 2, 4, 6, 8, 65535,
// bin 0 takes values below 0 and stays empty, bin 1 takes 0 and 1, and bin 5 takes 8 and 9. The
// counts of a non-empty result add up to the 10 values put in.
TEST(IntensityHistogram, BinByMappingGroupsTheCountsBetweenThresholds)
{
    // Values 0 .. 9 counted once each.
    const IntensityHistogram histogram = Histogram(0, 9, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    struct Case
    {
        const char* name;
        GrayMapping mapping;
        int count;
        std::vector<std::int32_t> bins;
    };
    const Case cases[] = {
        // Thresholds 0, 2, 4, 6, 8, 65535.
        {"linear", GrayMapping(0, 8, 1.0f), 6, {0, 2, 2, 2, 2, 2}},
        // Built with bending 0.5: 8 x (i / 4)^2 gives thresholds 0, 1, 2, 5, 8, 65535.
        {"bent", GrayMapping(0, 8, 2.0f), 6, {0, 1, 1, 3, 3, 2}},
        // Thresholds 5, 5, 5, 5, 5, 65535: the bins between equal thresholds are empty.
        {"flat", GrayMapping(5, 5, 1.0f), 6, {5, 0, 0, 0, 0, 5}},
        {"two bins", GrayMapping(3, 8, 1.0f), 2, {3, 7}},
        {"one bin", GrayMapping(3, 8, 1.0f), 1, {10}},
        {"no bins", GrayMapping(3, 8, 1.0f), 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NDynamicArray<std::int32_t> out;
        histogram.BinByMapping(c.mapping, c.count, out);
        EXPECT_EQ(std::vector<std::int32_t>(out.begin(), out.end()), c.bins);
    }
}
} // namespace
