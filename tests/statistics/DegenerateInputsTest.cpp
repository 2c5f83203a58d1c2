/*
 * Feeds empty, constant, tiny and huge inputs to the statistical tests, the measures, the line
 * fit, the factorial analysis and the ratio histogram, and requires finite results. A helper per
 * subject flattens its results into one list of floats, so that a single table can hold the cases
 * and a single function can check them. The table is run twice: once in this process with its
 * expected values, and once in a child process where an error raised inside GSL would abort.
 */
#include "prefs/StatisticSettings.h"
#include "statistics/FactorialStatisticals.h"
#include "statistics/FittingData.h"
#include "statistics/GroupDatas.h"
#include "statistics/RatioStatistics.h"
#include "statistics/StatisticalTests.h"
#include "statistics/_RatioHistogramData.h"

#include <gsl/gsl_errno.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
using Values = std::vector<float>;

// One line of the table. The expected list is compared with the first results and may be shorter
// than them; an empty list asks for nothing but finite numbers.
struct DegenerateCase
{
    const char* name;
    std::function<std::vector<float>()> compute;
    std::vector<float> expected;
};

// Gives 28 results: 3 kinds times 3 percentages times location, dispersion and ratio, then the
// largest step.
std::vector<float> AllMeasures(Statistics& s, const Values& values)
{
    s.SetValues(values);
    std::vector<float> out;
    for (int kind = 0; kind < 3; ++kind)
        for (int percentage : {0, 50, 100})
        {
            StatisticSettings settings;
            settings.SetLocation(kind, percentage);
            settings.SetDispersion(kind, percentage);
            settings.SetRatioPercentage(percentage);
            // Both start without a value and are written by Compute through its reference
            // parameters, so a path that left one unset would put an arbitrary number into the
            // list.
            float location;
            float dispersion;
            s.Compute(settings, location, dispersion);
            out.insert(out.end(), {location, dispersion, s.GetRatio(settings)});
        }
    out.push_back(s.GetLargestStep());
    return out;
}

// The order is F, its p-value, U and D. The last two compare the first two samples and are left
// out when there are fewer.
std::vector<float> Tests(const std::vector<Values>& samples)
{
    const std::vector<TestSample> list(samples.begin(), samples.end());
    std::vector<float> out{AnovaF(list), AnovaPValue(list)};
    if (samples.size() >= 2)
        out.insert(out.end(), {MannWhitneyU(samples[0], samples[1]),
                               KolmogorovSmirnovD(samples[0], samples[1])});
    return out;
}

// The order is bin count, mean, standard deviation, and 1 or 0 for whether the call under test
// accepted its input.
std::vector<float> Histogram(_RatioHistogramData& data, bool accepted)
{
    std::vector<float> out{float(data.GetBinCounts().GetCount()), float(data.GetMean()),
                           float(data.GetSD()), accepted ? 1.0f : 0.0f};
    return out;
}

std::vector<float> Fit(const Values& x, const Values& y)
{
    FittingData fit;
    fit.Fit(x, y);
    return {fit.GetSlope(), fit.GetIntercept(), fit.GetCorrelation()};
}

// The result begins with the axis count, 1 or 0 for a positive total inertia, and 1 when that
// inertia is a finite number. Three results per item and kept axis follow, so an analysis without
// axes ends after the first three.
std::vector<float> Factorial(const std::vector<std::vector<float>>& rows, int runs)
{
    // Null MS-Runs serve as columns; runs is passed separately because rows may be empty.
    NDynamicArray<Gel*> gels;
    for (int j = 0; j < runs; ++j)
        gels.Add(nullptr);
    GroupDatas datas;
    datas.BuildFromValues(gels, rows, StatisticSettings(), false);
    NDynamicArray<int> all;
    for (int i = 0; i < datas.GetRowCount(); ++i)
        all.Add(i);
    // The analysis is reference counted, hence the plain new here and Release instead of delete at
    // the end.
    auto* analysis = new FactorialStatisticals();
    analysis->Compute(10, datas, all);
    // Doubles beyond the float range are told as 1 when they are numbers.
    auto number = [](double v) { return std::isfinite(v) ? 1.0f : NAN; };
    std::vector<float> out{float(analysis->GetAxisCount()), float(analysis->GetTotalInertia() > 0),
                           number(analysis->GetTotalInertia())};
    // GetQuality takes two axes; passing k twice asks for the quality on that axis alone.
    for (int i = 0; i < analysis->GetItemCount(); ++i)
        for (int k = 0; k < analysis->GetAxisCount(); ++k)
            out.insert(out.end(), {number(analysis->GetProjection(i, k)),
                                   float(analysis->GetContribution(i, k)),
                                   float(analysis->GetQuality(i, k, k))});
    analysis->Release();
    return out;
}

// Keeps the expected lists below short enough for one line per case.
const float U = kUndefinedTest;

// One line per case reads as a table.
// clang-format off
std::vector<DegenerateCase> Cases()
{
    // In the first case the empty class is left out: means 1.5 and 3.5 give F = 4 / 0.5 = 8, and U
    // and D against the empty sample are 0. With equal values each pair is a tie worth one half,
    // so 2 times 3 values give U = 3 and 2 times 4 give U = 4. One value per class leaves no
    // degrees of freedom within the classes, so F and p are undefined. Spread between but none
    // within leaves F undefined while p is 0.
    return {
        {"AnEmptyClass", [] { return Tests({{1, 2}, {}, {3, 4}}); }, {8, 0.105573f, 0, 0}},
        {"AllValuesEqual", [] { return Tests({{2, 2}, {2, 2, 2}}); }, {U, U, 3, 0}},
        {"AllZeros", [] { return Tests({{0, 0}, {0, 0, 0, 0}}); }, {U, U, 4, 0}},
        {"FewerValuesThanClasses", [] { return Tests({{1}, {}, {2}, {}}); }, {U, U, 0, 0}},
        {"NoValueAtAll", [] { return Tests({{}, {}}); }, {U, U, 0, 0}},
        {"OneValuePerClass", [] { return Tests({{1}, {5}, {9}}); }, {U, U, 0, 1}},
        {"SpreadBetweenNoneWithin", [] { return Tests({{1, 1}, {3, 3}}); }, {U, 0, 0, 1}},
        {"HugeValues", [] { return Tests({{1e30f, -1e30f}, {1e30f, 1e30f, -1e30f}}); }, {}},
        {"RatioValuesWithNegativeAndZero",
         [] {
             RatioStatistics s;
             return AllMeasures(s, {-2, 0, 4, 8});
         },
         {}},
        {"HugeMeasures",
         [] {
             // The values fit a float, but their squares do not: 1e30 squared is 1e60, and a float
             // ends near 3.4e38. Even the difference 3e38 - (-3e38) is too large for one.
             Statistics s;
             return AllMeasures(s, {1e30f, -1e30f, 1e30f, 3e38f, -3e38f});
         },
         {}},
        {"EmptyMeasures",
         [] {
             RatioStatistics s;
             return AllMeasures(s, {});
         },
         {}},
        {"FitOfSmallUnits", [] { return Fit({1e-6f, 2e-6f, 3e-6f}, {2e-6f, 4e-6f, 6e-6f}); },
         {2, 0, 1}},
        {"FitOfLargeUnits", [] { return Fit({1e6f, 2e6f, 3e6f}, {2e6f, 4e6f, 6e6f}); }, {2, 0, 1}},
        {"FitOfHugeValues", [] { return Fit({-1e30f, 1e30f, 3e38f}, {1e30f, -1e30f, -3e38f}); },
         {}},
        {"FitOfOnePointTwice", [] { return Fit({3, 3}, {3, 3}); }, {0, 3, 1}},
        {"AnalysisOfOneItem", [] { return Factorial({{1, 2, 3}}, 3); }, {0, 0}},
        {"AnalysisWithoutItems", [] { return Factorial({}, 3); }, {0, 0}},
        {"AnalysisWithoutMSRuns", [] { return Factorial({{}, {}}, 0); }, {0, 0}},
        {"AnalysisOfEqualItems", [] { return Factorial({{2, 2}, {2, 2}}, 2); }, {0, 0}},
        {"AnalysisOfHugeValues", [] { return Factorial({{1e30f, -1e30f}, {-3e38f, 3e38f}}, 2); },
         {}},
        {"RatioHistogramWithoutPairs",
         [] {
             // Each pair, 0 with 3 and 5 with 0, has a zero on one side and gives no ratio. That
             // is an accepted input with an empty histogram, not a failure.
             _RatioHistogramData data;
             const bool accepted = data.SetRatios(Values{0, 5}, Values{3, 0});
             return Histogram(data, accepted);
         },
         {0, 0, 0, 1}},
        {"RatioHistogramOfNegativeQuotients",
         [] {
             // The quotients -1/3 and 2/-4 are both negative, so no pair is left to count, and the
             // input is accepted all the same.
             _RatioHistogramData data;
             const bool accepted = data.SetRatios(Values{-1, 2}, Values{3, -4});
             return Histogram(data, accepted);
         },
         {0, 0, 0, 1}},
        {"RatioHistogramOfTinyWidth",
         [] {
             // The two ratios are 10 and 0.1. A bin width of 1e-12 would need an enormous number
             // of bins, so ComputeBins answers false and bin count, mean and deviation read 0.
             _RatioHistogramData data;
             (void)data.SetRatios(Values{10, 1}, Values{1, 10});
             const bool accepted = data.ComputeBins(1e-12f);
             return Histogram(data, accepted);
         },
         {0, 0, 0, 0}},
    };
}
// clang-format on

/// Every result is a number; the listed ones are as expected.
void CheckCase(const DegenerateCase& c)
{
    SCOPED_TRACE(c.name);
    const std::vector<float> results = c.compute();
    // The finite check covers the whole list, also past the end of the expected values.
    for (std::size_t i = 0; i < results.size(); ++i)
    {
        EXPECT_TRUE(std::isfinite(results[i])) << "result " << i;
        if (i < c.expected.size())
        {
            // The relative part serves large expectations, and the fixed 1e-6 keeps a usable
            // tolerance where 0 is expected.
            EXPECT_NEAR(results[i], c.expected[i], 1e-6 * std::fabs(c.expected[i]) + 1e-6)
                << "result " << i;
        }
    }
}
} // namespace

TEST(DegenerateInputs, GiveTheirUndefinedValuesNeverNaN)
{
    for (const DegenerateCase& c : Cases())
        CheckCase(c);
}

// The same table in a process where GSL's aborting handler is back in place after the
// statistics switched it off: nothing reaches GSL with values that would make it abort.
TEST(DegenerateInputsDeathTest, NeedNoErrorHandlerToSurvive)
{
    // In this style the child process starts the test program afresh instead of continuing from a
    // fork, so it does not inherit the state left by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first ANOVA makes the statistics switch GSL's handler off; restoring the default with a
    // null pointer has to come after that, or the statistics could switch it off again. An abort
    // ends the child by a signal and a result that is not finite ends it with code 2, and neither
    // matches the expected code 0. Exit codes are used because a failed EXPECT in the child would
    // not reach the parent.
    EXPECT_EXIT(
        {
            (void)AnovaPValue({Values{1, 2}, Values{3, 4}});
            gsl_set_error_handler(nullptr);
            for (const DegenerateCase& c : Cases())
                for (float v : c.compute())
                    if (!std::isfinite(v))
                        std::exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
