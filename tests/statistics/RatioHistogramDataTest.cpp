#include "statistics/_RatioHistogramData.h"

#include "PairTableWorld.h"
#include "ReferenceScript.h"
#include "base/NModificationNotifier.h"
#include "match/BasePairTable.h"
#include "msrun/GelObjects.h"
#include "statistics/RatioHistogramData.h"
#include "ui/QDelayedCallbackManager.h"

#include <gsl/gsl_histogram.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
/// Ratios whose log10 are the given values (numerators 10^v over 1).
void SetLogRatios(_RatioHistogramData& data, const std::vector<float>& logs)
{
    std::vector<float> numerators;
    for (float v : logs)
        numerators.push_back(std::pow(10.0f, v));
    const std::vector<float> ones(logs.size(), 1.0f);
    (void)data.SetRatios(numerators, ones);
}

std::vector<int> Counts(const _RatioHistogramData& data)
{
    return std::vector<int>(data.GetBinCounts().begin(), data.GetBinCounts().end());
}
} // namespace

TEST(RatioHistogramData, GivenCases)
{
    _RatioHistogramData data;
    SetLogRatios(data, {-0.75f, 1.25f});
    EXPECT_FLOAT_EQ(data.GetMinValue(), -0.75f);
    EXPECT_FLOAT_EQ(data.GetMaxValue(), 1.25f);
    ASSERT_TRUE(data.ComputeBins(0.5f));
    EXPECT_EQ(Counts(data), (std::vector<int>{0, 0, 1, 0, 0, 0, 1}));
    EXPECT_FLOAT_EQ(data.GetBinCentres()[0], -1.5f);
    EXPECT_FLOAT_EQ(data.GetBinCentres()[6], 1.5f);
    EXPECT_DOUBLE_EQ(data.GetMean(), 0.5);
    EXPECT_DOUBLE_EQ(data.GetSD(), 1.0);
    NDynamicArray<int> within;
    data.SelectWithinSD(within, 0.0f);
    EXPECT_EQ(within.GetCount(), 0);
    data.SelectWithinSD(within, 1.0f);
    ASSERT_EQ(within.GetCount(), 1);
    EXPECT_EQ(within[0], 1); // 1.25 lies in [-0.5, 1.5], -0.75 does not

    // A new object's bounds are 0 and -1: the automatic width spans 0 to the values.
    _RatioHistogramData automatic;
    SetLogRatios(automatic, {0.5f, -0.3f});
    const float width = float(0.8 / 99.0);
    ASSERT_FALSE(automatic.GetBinCentres().GetCount() == 0);
    EXPECT_NEAR(automatic.GetBinCentres()[1] - automatic.GetBinCentres()[0], width, 1e-6);
    EXPECT_GE(automatic.GetBinCentres().GetLast(), 0.5f);

    // One pair: no range, so the width is 0.02; k = 0 keeps the values on the mean bin centre.
    _RatioHistogramData one;
    SetLogRatios(one, {0.0f});
    EXPECT_EQ(Counts(one), (std::vector<int>{1}));
    within.SetCount(0);
    one.SelectWithinSD(within, 0.0f);
    EXPECT_EQ(within.GetCount(), 1);
    _RatioHistogramData single;
    (void)single.SetRatios(std::vector<float>{2.0f}, std::vector<float>{1.0f});
    ASSERT_TRUE(single.ComputeBins(0.0f));
    EXPECT_NEAR(single.GetBinCentres()[1] - single.GetBinCentres()[0],
                float(std::log10(2.0f) / 99.0), 1e-6);

    // The count-weighted mean index is truncated, not rounded.
    _RatioHistogramData weighted;
    std::vector<float> logs(1, -0.5f);
    logs.insert(logs.end(), 9, 0.0f);
    logs.push_back(1.0f);
    SetLogRatios(weighted, logs);
    ASSERT_TRUE(weighted.ComputeBins(0.25f)); // L = 1: centres -1 .. 1, 9 bins
    // Indices -0.5 -> 2, 0 -> 4, 1 -> 8: (2 + 36 + 8) / 11 = 4.18 selects bin 4, centre 0.
    EXPECT_DOUBLE_EQ(weighted.GetMean(), 0.0);
    _RatioHistogramData tenths;
    std::vector<float> tenthLogs(9, 0.0f);
    tenthLogs.push_back(-0.25f);
    SetLogRatios(tenths, tenthLogs);
    ASSERT_TRUE(tenths.ComputeBins(0.25f)); // L = 0.25: 3 bins; 0 -> 1, -0.25 -> 0
    // (9 x 1 + 1 x 0) / 10 = 0.9 -> bin 0.
    EXPECT_DOUBLE_EQ(tenths.GetMean(), -0.25);
}

// Counts against GSL's histogram over the edges -L - w/2 + i w (closed on the left), with
// powers of two as widths so that the edges are exact.
TEST(RatioHistogramData, CountsAgreeWithGslHistogram)
{
    SampleMaker maker(99);
    for (int i = 0; i < 200; ++i)
    {
        SCOPED_TRACE(i);
        std::vector<float> logs = maker.Make(i % 2 == 0);
        for (float& v : logs)
            v = i % 2 == 0 ? v - 2.5f : v / 40.0f;
        _RatioHistogramData data;
        std::vector<float> numerators;
        for (float v : logs)
            numerators.push_back(std::pow(10.0f, v));
        (void)data.SetRatios(numerators, std::vector<float>(logs.size(), 1.0f));
        const float width = std::ldexp(1.0f, -(i % 5));
        ASSERT_TRUE(data.ComputeBins(width));
        const int n = data.GetBinCounts().GetCount();
        ASSERT_GT(n, 0);
        const double range = -data.GetBinCentres()[0];
        gsl_histogram* reference = gsl_histogram_alloc(std::size_t(n));
        gsl_histogram_set_ranges_uniform(reference, -range - width / 2.0, range + width / 2.0);
        for (float v : data.GetValues())
            ASSERT_EQ(gsl_histogram_increment(reference, v), 0);
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(data.GetBinCounts()[k], int(gsl_histogram_get(reference, std::size_t(k))))
                << "bin " << k;
        gsl_histogram_free(reference);
        EXPECT_EQ(data.GetValues().GetCount(), int(logs.size()));
    }
}

namespace
{
/// MS-Runs a (the reference) and b of five peaks, with matches a0-b0, a1-b1, a2-b3, a4-b4.
struct MatchedRuns : PairTableWorld
{
    MatchedRuns()
    {
        AddLeaf(root, "a", 5);
        AddLeaf(root, "b", 5);
        BuildPairTables(root);
        flat = std::make_unique<BasePairTable>(root);
        (void)flat->UpdateAllMatches(false);
        for (const char* pair : {"a0 b0", "a1 b1", "a2 b3", "a4 b4"})
            flat->PairPeaks(Peaks(pair));
        NModificationNotifier::DeliverPending();
        (void)flat->UpdateAllMatches(false);
    }
    ~MatchedRuns() { QDelayedCallbackManager::Get().DeleteAll(); }

    void SetIntensity(const char* peak, float intensity, float area)
    {
        BaseSpot* spot = Peaks(peak).front();
        spot->SetMeasures(intensity, 1.0f, 0.0f, 0.0f);
        spot->GetValues().Set(1, area);
    }

    std::unique_ptr<BasePairTable> flat;
};
} // namespace

// Pairs of matched peaks with two non-zero measures give log ratios, reference over compared.
TEST(SpotHistogramData, FillsFromTheMatchedPeaks)
{
    TestCommandHost commands;
    MatchedRuns runs;
    runs.SetIntensity("a0", 100, 2.4f);
    runs.SetIntensity("b0", 10, 2.6f);
    runs.SetIntensity("a1", 0, 1); // no ratio
    runs.SetIntensity("b1", 10, 1);
    runs.SetIntensity("a2", 10, 1);
    runs.SetIntensity("b3", 100, 1);
    runs.SetIntensity("a4", 5, 1);
    runs.SetIntensity("b4", -5, 1); // no logarithm
    Gel* a = runs.gels.at("a").Get();
    Gel* b = runs.gels.at("b").Get();
    SpotHistogramData data;
    EXPECT_TRUE(data.Fill(a, b, *runs.flat));
    ASSERT_EQ(data.GetPairCount(), 2);
    EXPECT_FLOAT_EQ(data.GetValues()[0], 1.0f);
    EXPECT_FLOAT_EQ(data.GetValues()[1], -1.0f);
    EXPECT_EQ(data.GetReferencePeak(1), runs.Peak("a", 2));
    EXPECT_EQ(data.GetGelPeak(1), runs.Peak("b", 3));
    EXPECT_EQ(data.GetReference(), a);
    // Max Intensity and Max Area of the pair: the larger of the two peaks' values.
    EXPECT_FLOAT_EQ(data.GetReferenceData(0)->GetValue(*data.GetGelData(0), 0), 100.0f);
    EXPECT_FLOAT_EQ(data.GetReferenceData(0)->GetValue(*data.GetGelData(0), 2), 3.0f);
    EXPECT_EQ(data.GetBinCounts().GetCount(), 101); // width 2 / 99, L = 1 + w
    NDynamicArray<int> pairs;
    pairs.Add(1);
    GelObjects objects;
    data.GetPairObjects(pairs, objects);
    ASSERT_EQ(objects.GetCount(), 2);
    EXPECT_TRUE(objects.GetEntry(0).ContainsPeak(runs.Peak("a", 2)->GetId()));
    EXPECT_TRUE(objects.GetEntry(1).ContainsPeak(runs.Peak("b", 3)->GetId()));

    // Without a compared MS-Run nothing changes but the pairs' data.
    EXPECT_TRUE(data.Fill(a, nullptr, *runs.flat));
    EXPECT_EQ(data.GetPairCount(), 0);
    EXPECT_EQ(data.GetValues().GetCount(), 2);
}
