/*
 * Checks the fitting of a line that maps a run's values onto a reference's, from plain lists of
 * floats up to matched peaks. Compute is run on a table of hand-worked cases, then its regression
 * and trimmed mean are compared with GSL on random data. The later tests build two matched runs
 * and follow the peaks through CollectNormalizationPairs, which picks the pairs, and
 * ComputeRunNormalization, which also reports an error when there are too few. Methods are passed
 * as bare numbers: 2 is the regression, 3 the ratio histogram, 4 the ratio mean, 5 the trimmed
 * mean and 6 the trimmed midrange.
 */
#include "statistics/SpotNormalization.h"

#include "MessageRecorder.h"
#include "PairTableWorld.h"
#include "base/NModificationNotifier.h"
#include "match/BasePairTable.h"
#include "msrun/NormalizationParameter.h"
#include "ui/QDelayedCallbackManager.h"

#include <gsl/gsl_eigen.h>
#include <gsl/gsl_statistics_float.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace
{
// One row of the table: the inputs of a Compute call and what it must leave behind. The reference
// and run lists are parallel, so index i in both forms one pair.
struct EstimateCase
{
    const char* name;
    int method;
    // The share left out in total, half of it at each end: 10 of 100 pairs keeps sorted positions
    // 5 to 94. Values below 0 or above 100 are legal input and have rows of their own.
    int percent;
    std::vector<float> reference;
    std::vector<float> run;
    bool estimated;
    // Compared even when no estimate is expected, so such rows must list the identity: slope 1 and
    // offset 0.
    float slope;
    float offset;
    std::vector<int> used; // in the order appended
    // Not always the length of used: the trimmed methods list five indices but count 4 when half a
    // value is cut at each end.
    int usedCount;
    double step = 0.02;
};

// Multiplies by the index instead of adding up steps, so rounding errors do not build up.
// Sequence(10, 3, 3) gives 3, 6, ... 30.
std::vector<float> Sequence(int n, float first, float step)
{
    std::vector<float> out;
    for (int i = 0; i < n; ++i)
        out.push_back(first + step * float(i));
    return out;
}

// Both ends are included, so Range(5, 94) holds 90 indices.
std::vector<int> Range(int first, int last)
{
    std::vector<int> out;
    for (int i = first; i <= last; ++i)
        out.push_back(i);
    return out;
}

/// 100 reference values in shuffled order (37 i mod 100 + 1) and the run's at half of them.
std::vector<float> Shuffled()
{
    std::vector<float> out;
    // 37 and 100 share no factor, so the remainders run through 0 to 99 once each and the list
    // holds 1 to 100 without ties.
    for (int i = 0; i < 100; ++i)
        out.push_back(float((i * 37) % 100 + 1));
    return out;
}

// Halving these floats is exact, so a list paired with its halves has ratio 2 at each index and
// fits slope 2, offset 0 without rounding noise.
std::vector<float> Halves(const std::vector<float>& values)
{
    std::vector<float> out;
    for (float v : values)
        out.push_back(v / 2.0f);
    return out;
}

/// The indices of values at sorted positions first..last.
std::vector<int> SortedPositions(const std::vector<float>& values, int first, int last)
{
    std::vector<int> order(values.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices by the values they point at, leaving the values alone. The input must be free
    // of ties, since std::sort may put equal values in either order and the expected list depends
    // on it.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return values[a] < values[b]; });
    // The end iterator is exclusive, hence the + 1; last must be below the number of values.
    return std::vector<int>(order.begin() + first, order.begin() + last + 1);
}

std::vector<EstimateCase> Cases()
{
    const std::vector<float> shuffled = Shuffled();
    // With run values of 1 the ratio equals the reference value, so the mean over 6 to 95 or over
    // just 50 and 51 is 50.5.
    const std::vector<float> ones(100, 1.0f);
    // Nine pairs at ratio 2 and one at 1000, far outside the histogram's main peak.
    std::vector<float> outlierRef = Sequence(10, 2.0f, 2.0f);
    std::vector<float> outlierRun = Sequence(10, 1.0f, 1.0f);
    // The run value at index 7 is 8, so the ratio becomes 8000 / 8 = 1000, and the expected list
    // skips 7.
    outlierRef[7] = 8000.0f;
    // For ratios 1, 2, 3, 4, 10 and 20 percent, half a value is cut at each end. The trimmed mean
    // is (0.5 * 1 + 2 + 3 + 4 + 0.5 * 10) / 4 = 3.625. The midrange interpolates to 1.5 and 7,
    // whose middle is 4.25. For the constant reference the offset is the difference of the means,
    // 5 - 2.5.
    return {
        {"IdenticalListsGiveTheIdentity",
         2,
         10,
         {1, 2, 3, 4, 5},
         {1, 2, 3, 4, 5},
         true,
         1,
         0,
         Range(0, 4),
         5},
        {"ConstantReferenceShiftsByTheMeans",
         2,
         10,
         {5, 5, 5, 5},
         {1, 2, 3, 4},
         true,
         1,
         2.5f,
         Range(0, 3),
         4},
        {"HundredPairsUseSortedPositions5To94", 2, 10, shuffled, Halves(shuffled), true, 2, 0,
         SortedPositions(shuffled, 5, 94), 90},
        {"TenPairsAreAllUsed", 1, 10, Sequence(10, 3, 3), Sequence(10, 1, 1), true, 3, 0,
         Range(0, 9), 10},
        {"TwoPairsAreBothUsed", 2, 10, {2, 4}, {1, 2}, true, 2, 0, {0, 1}, 2},
        {"RatioMeanOverTheNinetyCentralPairs", 4, 10, Sequence(100, 1, 1), ones, true, 50.5f, 0,
         Range(5, 94), 90},
        {"PercentHundredKeepsTheTwoMiddlePairs",
         4,
         100,
         Sequence(100, 1, 1),
         ones,
         true,
         50.5f,
         0,
         {49, 50},
         2},
        {"PercentAboveHundredIsBounded",
         4,
         150,
         Sequence(100, 1, 1),
         ones,
         true,
         50.5f,
         0,
         {49, 50},
         2},
        {"NegativePercentKeepsEveryPair", 4, -20, Sequence(100, 1, 1), ones, true, 50.5f, 0,
         Range(0, 99), 100},
        {"HistogramOfEqualPairsHasOneBin", 3, 10, {3, 5, 7}, {3, 5, 7}, true, 1, 0, {0, 1, 2}, 3},
        {"HistogramLeavesTheOutlierOut",
         3,
         10,
         outlierRef,
         outlierRun,
         true,
         2,
         0,
         {0, 1, 2, 3, 4, 5, 6, 8, 9},
         9},
        {"TrimmedMeanWeighsTheCut",
         5,
         20,
         {1, 2, 3, 4, 10},
         {1, 1, 1, 1, 1},
         true,
         3.625f,
         0,
         Range(0, 4),
         4},
        {"TrimmedMidrangeInterpolatesTheCut",
         6,
         20,
         {1, 2, 3, 4, 10},
         {1, 1, 1, 1, 1},
         true,
         4.25f,
         0,
         Range(0, 4),
         4},
        {"SingleRatioIsItsOwnMean", 5, 10, {6}, {2}, true, 3, 0, {0}, 0},
        // A run value of 0 has no ratio: the pair takes no part.
        {"RatioMeanSkipsAZeroRunValue", 4, 10, {2, 4, 6}, {1, 0, 3}, true, 2, 0, {0, 2}, 2},
        {"TrimmedMeanSkipsAZeroRunValue", 5, 10, {2, 4, 6}, {1, 0, 3}, true, 2, 0, {0, 2}, 1},
        {"MidrangeSkipsAZeroRunValue", 6, 10, {2, 4, 6}, {1, 0, 3}, true, 2, 0, {0, 2}, 1},
        {"NoRunValueAboveZeroGivesNoEstimate", 5, 10, {2, 4}, {0, 0}, false, 1, 0, {}, 0},
        {"InfiniteReferenceValueIsSkipped",
         4,
         10,
         {INFINITY, 4, 6},
         {1, 2, 3},
         true,
         2,
         0,
         {1, 2},
         2},
        {"NegativeStepGivesNoEstimate", 3, 10, {1, 2, 4}, {1, 1, 1}, false, 1, 0, {}, 0, -0.02},
        {"StepMakingMillionsOfBinsGivesNoEstimate",
         3,
         10,
         {1, 100, 4},
         {1, 1, 1},
         false,
         1,
         0,
         {},
         0,
         1e-9},
        {"UnknownMethodGivesNoEstimate", 7, 10, {1, 2}, {1, 2}, false, 1, 0, {}, 0},
    };
}
} // namespace

// Runs the rows through a fresh SpotNormalization each, so no result carries over from one row to
// the next.
TEST(SpotNormalization, EstimatesOfEachMethod)
{
    for (const EstimateCase& c : Cases())
    {
        SCOPED_TRACE(c.name);
        NormalizationParameter settings(2);
        settings.filterOutSmallestValuePercent = c.percent;
        settings.histogramStep = c.step;
        SpotNormalization normalization(c.method);
        // Declared inside the loop because the expected lists hold the indices of a single call.
        std::vector<int> used;
        // The run comes before the reference. Swapping them would invert the slope, for example
        // 0.5 instead of 2.
        EXPECT_EQ(normalization.Compute(c.run, c.reference, &used, settings), c.estimated);
        EXPECT_EQ(normalization.result.isSet, c.estimated);
        EXPECT_FLOAT_EQ(normalization.result.slope, c.slope);
        EXPECT_NEAR(normalization.result.offset, c.offset, 1e-5);
        // Counts the pairs offered, not those used: with a zero run value among three pairs this
        // is still 3 while usedCount is 2.
        EXPECT_EQ(normalization.pairCount, int(c.run.size()));
        if (c.estimated)
        {
            EXPECT_EQ(used, c.used);
            EXPECT_EQ(normalization.usedCount, c.usedCount);
        }
    }
}

// The slope is the direction of the principal axis of the pairs' 2 x 2 covariance.
TEST(SpotNormalization, RegressionFollowsThePrincipalAxis)
{
    // The fixed seed gives the same engine output on each run, so a failing trial can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> base(10.0f, 1000.0f);
    std::normal_distribution<float> noise(0.0f, 20.0f);
    // The GSL buffers are allocated once and shared by the trials, which refill the matrix each
    // time because the solver overwrites it.
    gsl_eigen_symmv_workspace* workspace = gsl_eigen_symmv_alloc(2);
    gsl_matrix* covariance = gsl_matrix_alloc(2, 2);
    gsl_vector* values = gsl_vector_alloc(2);
    gsl_matrix* vectors = gsl_matrix_alloc(2, 2);
    for (int trial = 0; trial < 40; ++trial)
    {
        SCOPED_TRACE(trial);
        // Covers true slopes from 0.2 to 4.1, on both sides of 1.
        const float trueSlope = 0.2f + 0.1f * float(trial);
        std::vector<float> run;
        std::vector<float> reference;
        for (int i = 0; i < 200; ++i)
        {
            const float b = base(random);
            // Both coordinates get noise around the same b, so a fit that assumes exact run values
            // would give a different slope from the principal axis.
            run.push_back(b + noise(random));
            reference.push_back(trueSlope * b + 30.0f + noise(random));
        }
        double meanA = 0;
        double meanB = 0;
        for (std::size_t i = 0; i < run.size(); ++i)
        {
            meanA += reference[i];
            meanB += run[i];
        }
        meanA /= double(run.size());
        meanB /= double(run.size());
        // The sums are not divided by the number of pairs: scaling the matrix changes its
        // eigenvalues but not the directions of its eigenvectors.
        double saa = 0;
        double sbb = 0;
        double sab = 0;
        for (std::size_t i = 0; i < run.size(); ++i)
        {
            saa += (reference[i] - meanA) * (reference[i] - meanA);
            sbb += (run[i] - meanB) * (run[i] - meanB);
            sab += (reference[i] - meanA) * (run[i] - meanB);
        }
        // Row and column 0 stand for the run, 1 for the reference; the slope below relies on this
        // order.
        gsl_matrix_set(covariance, 0, 0, sbb);
        gsl_matrix_set(covariance, 0, 1, sab);
        gsl_matrix_set(covariance, 1, 0, sab);
        gsl_matrix_set(covariance, 1, 1, saa);
        ASSERT_EQ(gsl_eigen_symmv(covariance, values, vectors, workspace), 0);
        // The solver returns eigenvalues in no particular order. Sorting them in descending order,
        // vectors included, puts the principal axis in column 0.
        ASSERT_EQ(gsl_eigen_symmv_sort(values, vectors, GSL_EIGEN_SORT_VAL_DESC), 0);
        // Eigenvectors are columns, so this is reference change over run change. The vector's
        // arbitrary sign cancels in the division.
        const double expected = gsl_matrix_get(vectors, 1, 0) / gsl_matrix_get(vectors, 0, 0);

        NormalizationParameter settings(2);
        settings.filterOutSmallestValuePercent = 0; // every pair
        SpotNormalization normalization(2);
        ASSERT_TRUE(normalization.Compute(run, reference, nullptr, settings));
        EXPECT_NEAR(normalization.result.slope, expected, 1e-5 * std::fabs(expected));
        // The fitted line passes through the point of means. Using the computed slope here keeps a
        // small slope difference from showing up as an offset error.
        EXPECT_NEAR(normalization.result.offset, meanA - double(normalization.result.slope) * meanB,
                    1e-5 * std::max(1.0, std::fabs(meanA)));
    }
    gsl_matrix_free(vectors);
    gsl_vector_free(values);
    gsl_matrix_free(covariance);
    gsl_eigen_symmv_free(workspace);
}

// Where t x n is whole, the trimmed mean is the plain mean of the central values.
TEST(SpotNormalization, TrimmedMeanAgreesWithGsl)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(1.0f, 500.0f);
    struct Trim
    {
        int n;
        // Divided by 100 for the percentage and by 2 for the two ends.
        int percent; // t = percent / 200
    };
    // Whole cuts per end: 200 * 0.05, 100 * 0.1 and 40 * 0.25 are each 10, and the last case cuts
    // 0. GSL drops whole values only, so a fractional cut would not agree.
    for (const Trim trim : {Trim{200, 10}, Trim{100, 20}, Trim{40, 50}, Trim{30, 0}})
    {
        SCOPED_TRACE(trim.n);
        std::vector<float> run;
        std::vector<float> reference;
        std::vector<float> ratios;
        for (int i = 0; i < trim.n; ++i)
        {
            // Values start at 1, so no ratio divides by zero and no pair is skipped.
            run.push_back(value(random));
            reference.push_back(value(random));
            ratios.push_back(reference.back() / run.back());
        }
        // The GSL function expects ascending data; Compute below gets the pairs unsorted.
        std::sort(ratios.begin(), ratios.end());
        const double expected = gsl_stats_float_trmean_from_sorted_data(
            double(trim.percent) / 200.0, ratios.data(), 1, ratios.size());
        NormalizationParameter settings(2);
        settings.filterOutSmallestValuePercent = trim.percent;
        SpotNormalization normalization(5);
        ASSERT_TRUE(normalization.Compute(run, reference, nullptr, settings));
        EXPECT_NEAR(normalization.result.slope, expected, 1e-5 * expected);
    }
}

namespace
{
/// MS-Runs a (the reference) and b of count peaks, with the matches ai-bi for i in pairs.
struct MatchedRuns : PairTableWorld
{
    // Both runs and their pair tables must exist before the flat table is made. Peaks are named by
    // index, so pairs should not exceed count.
    MatchedRuns(int count, int pairs)
    {
        AddLeaf(root, "a", count);
        AddLeaf(root, "b", count);
        BuildPairTables(root);
        flat = std::make_unique<BasePairTable>(root);
        (void)flat->UpdateAllMatches(false);
        for (int i = 0; i < pairs; ++i)
            flat->PairPeaks(Peaks("a" + std::to_string(i) + " b" + std::to_string(i)));
        // Pairing comes first, then the pending notifications are delivered, and only then are the
        // matches updated a second time.
        NModificationNotifier::DeliverPending();
        (void)flat->UpdateAllMatches(false);
    }
    // The body runs before flat and the base are destroyed, so the delayed callbacks are deleted
    // while those objects still exist.
    ~MatchedRuns() { QDelayedCallbackManager::Get().DeleteAll(); }

    void SetIntensity(const std::string& peak, float intensity)
    {
        // Changes only the first peak found, so the name must match at least one. The other three
        // measures are the same for each peak.
        Peaks(peak).front()->SetMeasures(intensity, 1.0f, 0.0f, 0.0f);
    }
    std::vector<BaseSpot*> AllOf(const char* name)
    {
        const NDynamicArray<BaseSpot*>& spots = gels.at(name)->GetSpotsManager()->GetSpots();
        return std::vector<BaseSpot*>(spots.begin(), spots.end());
    }

    // As a member of the derived struct it is destroyed before the world it was built on.
    std::unique_ptr<BasePairTable> flat;
};
} // namespace

// Only the ratio histogram drops the pairs of the smallest reference values; the threshold is
// the value at position k of the sorted reference values, and ties with it stay.
TEST(CollectNormalizationPairs, SmallValueFilterKeepsTiesWithTheThreshold)
{
    TestCommandHost commands;
    // Peaks a50 and a51 have no partner; their values 51 and 52 must not turn up in any expected
    // list.
    MatchedRuns runs(52, 50);
    for (int i = 0; i < 52; ++i)
    {
        runs.SetIntensity("a" + std::to_string(i), float(i + 1));
        runs.SetIntensity("b" + std::to_string(i), 1.0f);
    }
    // The matched values now sort as 1, 2, 3, 5, 6, 6, 7 and so on. Ten percent of 50 gives
    // position 5, value 6, so four values drop out and both sixes stay.
    runs.SetIntensity("a3", 6.0f); // ties with a5 at sorted position 5
    const Gel& a = *runs.gels.at("a");
    const Gel& b = *runs.gels.at("b");
    struct Case
    {
        const char* name;
        int method;
        bool filter;
        int percent;
        std::vector<float> expected;
    };
    // The two sixes are a3 and a5, followed by 7 to 50 from a6 onwards, 46 values in all.
    std::vector<float> fromSix{6};
    fromSix.push_back(6);
    for (float v : Sequence(44, 7, 1))
        fromSix.push_back(v);
    // Pairs keep the order of the peaks rather than of the values, so the raised a3 stands before
    // the 5 of a4.
    std::vector<float> all{1, 2, 3, 6, 5};
    for (float v : Sequence(45, 6, 1))
        all.push_back(v);
    const Case cases[] = {
        {"HistogramWithFilter", 3, true, 10, fromSix},
        {"RegressionIgnoresTheFilter", 2, true, 10, all},
        {"FilterOff", 3, false, 10, all},
        {"PercentAboveHundredKeepsTheLargest", 3, true, 150, {50}},
        {"NegativePercentKeepsAll", 3, true, -5, all},
    };
    const std::vector<BaseSpot*> peaks = runs.AllOf("a");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NormalizationParameter settings(2);
        settings.filterOutSmallestValue = c.filter;
        settings.filterOutSmallestValuePercent = c.percent;
        std::vector<BaseSpot*> keptReference;
        std::vector<BaseSpot*> keptRun;
        std::vector<float> referenceValues;
        std::vector<float> runValues;
        CollectNormalizationPairs(*runs.flat, a, b, peaks, settings, c.method, keptReference,
                                  keptRun, referenceValues, runValues);
        EXPECT_EQ(referenceValues, c.expected);
        // Fatal on a mismatch, since the loop below indexes the two peak lists together.
        ASSERT_EQ(keptRun.size(), c.expected.size());
        for (std::size_t i = 0; i < keptRun.size(); ++i)
        {
            EXPECT_EQ(keptRun[i]->GetGel(), &b);
            // Matches were made as ai-bi, so equal indices show that the two lists stayed in step
            // through the filter.
            EXPECT_EQ(keptRun[i]->GetIndex(), keptReference[i]->GetIndex());
        }
        EXPECT_EQ(runValues, std::vector<float>(c.expected.size(), 1.0f));
    }
}

// Fewer than two matched pairs: one error, the identity kept, false.
TEST(ComputeRunNormalization, RefusesFewerThanTwoPairs)
{
    // Declared before the runs, so it outlives them on destruction.
    TestCommandHost commands;
    MessageRecorder messages;
    // Two is the smallest count accepted; 0 and 1 are refused.
    for (int pairs : {0, 1, 2})
    {
        SCOPED_TRACE(pairs);
        MatchedRuns runs(3, pairs);
        for (int i = 0; i < 3; ++i)
        {
            // Reference 4, 8, 12 over run 2, 4, 6 gives ratio 2 for each pair.
            runs.SetIntensity("a" + std::to_string(i), 4.0f * float(i + 1));
            runs.SetIntensity("b" + std::to_string(i), 2.0f * float(i + 1));
        }
        // The recorder lives across the loop, so only messages added after this point belong to
        // the call under test.
        const std::size_t before = messages.Messages().size();
        SpotNormalization normalization(4);
        std::vector<BaseSpot*> runPeaks;
        // Starts with a stale entry to show that old content is cleared, on success as well as on
        // refusal.
        std::vector<int> used{7};
        // Takes the run before the reference, the reverse of CollectNormalizationPairs above.
        const bool computed = ComputeRunNormalization(
            *runs.flat, *runs.gels.at("b"), *runs.gels.at("a"), NormalizationParameter(2),
            runs.AllOf("a"), runPeaks, normalization, used);
        EXPECT_EQ(computed, pairs >= 2);
        // Filled even on refusal: a single pair still leaves its one run peak here.
        EXPECT_EQ(int(runPeaks.size()), pairs);
        if (pairs >= 2)
        {
            EXPECT_EQ(messages.Messages().size(), before);
            EXPECT_FLOAT_EQ(normalization.result.slope, 2.0f);
            EXPECT_EQ(used, (std::vector<int>{0, 1}));
            continue;
        }
        ASSERT_EQ(messages.Messages().size(), before + 1);
        EXPECT_EQ(messages.Messages().back().title,
                  "Normalizing '" + std::string(runs.gels.at("b")->GetName().GetText()) + "'- '" +
                      std::string(runs.gels.at("a")->GetName().GetText()) + "'");
        EXPECT_EQ(messages.Messages().back().text,
                  "No match are defined - Normalization can not be applied.");
        EXPECT_FALSE(normalization.result.isSet);
        EXPECT_FLOAT_EQ(normalization.result.slope, 1.0f);
        EXPECT_TRUE(used.empty());
    }
}
