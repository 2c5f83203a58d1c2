/*
 * Computes Mann-Whitney, Kolmogorov-Smirnov and one-way ANOVA values for class samples, one result
 * per row of a ClassDatas. ComputeGroupTest picks the test by kind and hands it as a function
 * pointer to one of two row loops, for two classes or for all of them. The two rank-based tests
 * sort into buffers kept per thread, and both ANOVA functions share ComputeAnova.
 */
#include "statistics/StatisticalTests.h"

#include "statistics/ClassData.h"
#include "statistics/ClassDatas.h"
#include "statistics/GroupData.h"
#include "statistics/StatisticsStartup.h"

#include <gsl/gsl_cdf.h>

#include <algorithm>
#include <cmath>

namespace
{
/// A sorted copy of sample in buffer (kept between calls: the tests run once per row).
const std::vector<float>& SortedCopy(TestSample sample, std::vector<float>& buffer)
{
    buffer.assign(sample.begin(), sample.end());
    // NaN sorts behind every number; a plain "less than" would not be a valid order for std::sort
    // with NaN present.
    std::sort(buffer.begin(), buffer.end(),
              [](float a, float b) { return !std::isnan(a) && (std::isnan(b) || a < b); });
    return buffer;
}

// Two buffers, because KolmogorovSmirnovD holds both sorted samples at once. A reference from
// SortedCopy is good only until the same buffer is filled again on that thread.
thread_local std::vector<float> s_first;
thread_local std::vector<float> s_second;

// The F ratio before it is narrowed to float, so that each caller can treat an infinite ratio in
// its own way.
struct AnovaRatio
{
    bool defined = false;
    double f = 0.0;
    int between = 0; // degrees of freedom
    int within = 0;
};

/// F with its degrees of freedom; F may be +infinity (spread between, none within).
AnovaRatio ComputeAnova(const std::vector<TestSample>& samples)
{
    AnovaRatio result;
    // Samples without values carry no information: counting them would divide 0 by 0.
    int k = 0;
    int n = 0;
    double total = 0.0;
    for (const TestSample& sample : samples)
    {
        if (sample.empty())
            continue;
        ++k;
        n += int(sample.size());
        for (float v : sample)
            total += v;
    }
    // Needs two groups and at least one degree of freedom within them: three samples of one value
    // each give n - k = 0 and stay undefined.
    if (k < 2 || n - k < 1)
        return result;
    const double grandMean = total / n;
    // Sums of squared deviations, equal to B - C and Q - B, but never below 0 by rounding.
    double betweenSquares = 0.0;
    double withinSquares = 0.0;
    for (const TestSample& sample : samples)
    {
        if (sample.empty())
            continue;
        double sum = 0.0;
        for (float v : sample)
            sum += v;
        const double mean = sum / double(sample.size());
        betweenSquares += double(sample.size()) * (mean - grandMean) * (mean - grandMean);
        for (float v : sample)
            withinSquares += (v - mean) * (v - mean);
    }
    result.between = k - 1;
    result.within = n - k;
    // For 1, 2, 3 and 3, 4, 5 the grand mean is 3, the squares are 6 between and 4 within, and F =
    // (6 / 1) / (4 / 4) = 6. No spread within gives +infinity, no spread at all gives 0 / 0, a NaN
    // that is reported as undefined.
    result.f = (betweenSquares / result.between) / (withinSquares / result.within);
    result.defined = !std::isnan(result.f);
    return result;
}

void EnsureStarted()
{
    // The initialiser of a local static runs once, even when several threads arrive together.
    static const bool started = []
    {
        StartStatistics();
        return true;
    }();
    (void)started;
}
} // namespace

float MannWhitneyU(TestSample a, TestSample b)
{
    if (a.empty() || b.empty())
        return 0.0f;
    const std::vector<float>& sortedB = SortedCopy(b, s_second);
    // Twice U1, so that half counts stay whole numbers.
    long long twiceU1 = 0;
    for (float v : a)
    {
        const auto below = std::lower_bound(sortedB.begin(), sortedB.end(), v);
        const auto above = std::upper_bound(below, sortedB.end(), v);
        // For a = 1, 3 and b = 2, 3 the value 1 adds 0 and the value 3 adds 2 * 1 + 1 for the tie,
        // so twiceU1 is 3. With twiceProduct = 8 the other side is 5, and U is 3 / 2 = 1.5.
        twiceU1 += 2 * (below - sortedB.begin()) + (above - below);
    }
    const long long twiceProduct = 2LL * (long long)a.size() * (long long)b.size();
    return float(double(std::min(twiceU1, twiceProduct - twiceU1)) / 2.0);
}

float KolmogorovSmirnovD(TestSample a, TestSample b)
{
    const std::vector<float>& x = SortedCopy(a, s_first);
    const std::vector<float>& y = SortedCopy(b, s_second);
    const std::size_t n1 = x.size();
    const std::size_t n2 = y.size();
    std::size_t i = 0;
    std::size_t j = 0;
    float d = 0.0f;
    // Stopping at the end of one sample is enough: its distribution is then at 1 and the other
    // only rises towards it. For 1, 2 against 2, 3 the distance is 0.5 after step 1 and again
    // after step 2, so D = 0.5.
    while (i < n1 && j < n2)
    {
        const float step = std::min(x[i], y[j]);
        while (i < n1 && x[i] == step)
            ++i;
        while (j < n2 && y[j] == step)
            ++j;
        // NaN equals nothing, so neither index has moved; without the break the loop would not
        // end.
        if (std::isnan(step))
            break;
        d = std::max(d, std::fabs(float(i) / float(n1) - float(j) / float(n2)));
    }
    return d;
}

float AnovaF(const std::vector<TestSample>& samples)
{
    const AnovaRatio ratio = ComputeAnova(samples);
    // An infinite F, or one too large for a float, counts as undefined here, whereas AnovaPValue
    // still turns it into a probability.
    if (!ratio.defined || !std::isfinite(ratio.f) || std::fabs(ratio.f) > FLT_MAX)
        return kUndefinedTest;
    return float(ratio.f);
}

float AnovaPValue(const std::vector<TestSample>& samples)
{
    const AnovaRatio ratio = ComputeAnova(samples);
    if (!ratio.defined)
        return kUndefinedTest;
    // Nothing lies above an infinite F, so the tail is 0 without asking GSL.
    if (std::isinf(ratio.f))
        return 0.0f;
    EnsureStarted();
    const double p = gsl_cdf_fdist_Q(ratio.f, ratio.between, ratio.within);
    return std::isfinite(p) ? float(p) : kUndefinedTest;
}

void ComputePairTestPerRow(PairTest test, const ClassDatas& classDatas, int class1, int class2,
                           std::vector<float>& values)
{
    const int rows = classDatas.GetRowCount();
    // Filled before the class check, so a class out of range still yields one undefined value per
    // row.
    values.assign(std::size_t(rows), kUndefinedTest);
    const int classes = classDatas.GetClassCount();
    if (class1 < 0 || class1 >= classes || class2 < 0 || class2 >= classes)
        return;
    for (int r = rows - 1; r >= 0; --r)
    {
        const ClassData& row = classDatas.GetRow(r);
        values[std::size_t(r)] =
            test(row.GetClass(class1).GetValues(), row.GetClass(class2).GetValues());
    }
}

void ComputeGroupsTestPerRow(GroupsTest test, const ClassDatas& classDatas,
                             std::vector<float>& values)
{
    values.assign(std::size_t(classDatas.GetRowCount()), kUndefinedTest);
    std::vector<TestSample> samples;
    for (int r = 0; r < classDatas.GetRowCount(); ++r)
    {
        const ClassData& row = classDatas.GetRow(r);
        samples.clear();
        for (int c = 0; c < row.GetClassCount(); ++c)
            samples.emplace_back(row.GetClass(c).GetValues());
        values[std::size_t(r)] = test(samples);
    }
}

void ComputeGroupTest(int kind, const ClassDatas& classDatas, int class1, int class2,
                      std::vector<float>& values)
{
    // ANOVA stores a p-value and ignores class1 and class2; the other two store the statistic
    // itself. A small U but a large D speaks for a difference, so the results of different kinds
    // cannot be compared or sorted alike.
    switch (kind)
    {
    case kTestMannWhitney:
        ComputePairTestPerRow(MannWhitneyU, classDatas, class1, class2, values);
        break;
    case kTestKolmogorov:
        ComputePairTestPerRow(KolmogorovSmirnovD, classDatas, class1, class2, values);
        break;
    case kTestAnova:
        ComputeGroupsTestPerRow(AnovaPValue, classDatas, values);
        break;
    default:
        values.assign(std::size_t(classDatas.GetRowCount()), kUndefinedTest);
        break;
    }
}
