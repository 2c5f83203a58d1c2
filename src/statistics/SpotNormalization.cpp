/*
 * Estimates the linear transform that carries one MS-Run's peak values onto those of a reference
 * MS-Run. ComputeRunNormalization drives it: CollectNormalizationPairs turns the match table into
 * index-aligned value lists, then Compute fits slope and offset by the method number held in the
 * SpotNormalization object. Each method first decides which pairs count, remembering them as
 * indices into those lists, and then averages ratios or fits a line. The central-range methods and
 * the small-value filter take their percentage through BoundedFilterPercent.
 */
#include "statistics/SpotNormalization.h"

#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "match/BasePairTable.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/NormalizationParameter.h"
#include "prefs/StatisticSettings.h"
#include "statistics/Statistics.h"
#include "statistics/_RatioHistogramData.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Absolute limit on the sums of squares and products, not scaled to the data: values spaced by
// about 1e-6 already count as having no spread.
constexpr double kDegenerate = 1e-10;

// A reference value together with its position in the caller's value lists, so that sorting does
// not lose the way back to the matching run value.
struct Keyed
{
    float value;
    int index;
};

/// The indices of the pairs ordered by reference value ascending (ties by index).
std::vector<Keyed> OrderByReference(std::span<const float> referenceValues,
                                    std::span<const int> pairs)
{
    std::vector<Keyed> order;
    order.reserve(pairs.size());
    for (int i : pairs)
        order.push_back({referenceValues[std::size_t(i)], i});
    // std::sort is not stable; the index as second key makes the order, and so the pairs cut off
    // at the ends, the same on every call when reference values are equal.
    std::sort(order.begin(), order.end(),
              [](const Keyed& a, const Keyed& b)
              { return a.value < b.value || (a.value == b.value && a.index < b.index); });
    return order;
}

/// lo and hi of the central range of n sorted values at the settings' percentage.
void CentralRange(const NormalizationParameter& settings, int n, int& lo, int& hi)
{
    const int central = 100 - BoundedFilterPercent(settings.filterOutSmallestValuePercent);
    // The cut is symmetric: if lo comes to 2 for n = 10, hi is 7 and ranks 2 to 7 remain. For n =
    // 0, lo is 0 and hi is -1, so a loop from lo to hi does not run and the caller finds no pairs.
    lo = int(std::floor(Statistics::GetTrimFraction(central) * float(n)));
    hi = n - 1 - lo;
}

/// The pairs a ratio can be taken of: a run value that is not 0, both values finite.
std::vector<int> RatioPairs(std::span<const float> runValues,
                            std::span<const float> referenceValues)
{
    std::vector<int> pairs;
    for (std::size_t i = 0; i < runValues.size(); ++i)
    {
        const float a = referenceValues[i];
        const float b = runValues[i];
        // The quotient is tested too, because two finite floats can still overflow when the run
        // value is tiny. The ratio methods can therefore divide without checking again.
        if (b != 0.0f && std::isfinite(a) && std::isfinite(b) && std::isfinite(a / b))
            pairs.push_back(int(i));
    }
    return pairs;
}

std::vector<int> AllPairs(std::size_t n)
{
    std::vector<int> pairs(n);
    for (std::size_t i = 0; i < n; ++i)
        pairs[i] = int(i);
    return pairs;
}
} // namespace

NormalizationParameter& LastNormalizationSettings()
{
    // Built on the first call and handed out by reference, so a change made by one caller is what
    // the next caller reads.
    static NormalizationParameter settings(2);
    return settings;
}

int BoundedFilterPercent(int percent)
{
    // With 99 the central share is still 1 %, and the filter index in CollectNormalizationPairs
    // stays below the count: 99 * 200 / 100 = 198 for 200 values.
    return std::clamp(percent, 0, 99);
}

void OrthogonalRegression(std::span<const float> runValues, std::span<const float> referenceValues,
                          float& slope, float& offset)
{
    // Without pairs both means stay 0 and the degenerate branch gives slope 1, offset 0; a single
    // pair has no spread and gives slope 1 with the difference of the two values.
    const std::size_t n = std::min(runValues.size(), referenceValues.size());
    long double meanA = 0.0L;
    long double meanB = 0.0L;
    for (std::size_t i = 0; i < n; ++i)
    {
        meanA += referenceValues[i];
        meanB += runValues[i];
    }
    if (n > 0)
    {
        meanA /= (long double)n;
        meanB /= (long double)n;
    }
    long double saa = 0.0L;
    long double sbb = 0.0L;
    long double sab = 0.0L;
    for (std::size_t i = 0; i < n; ++i)
    {
        const long double a = referenceValues[i] - meanA;
        const long double b = runValues[i] - meanB;
        saa += a * a;
        sbb += b * b;
        sab += a * b;
    }
    if (std::fabs(sab) < kDegenerate || saa < kDegenerate || sbb < kDegenerate)
    {
        slope = 1.0f;
        offset = float(meanA - meanB);
        return;
    }
    // Closed form of the line with the least perpendicular distances; the slope takes the sign of
    // sab. Run 1, 2, 3 against reference 2, 4, 6 gives saa = 8, sbb = 2, sab = 4, so d = 6, the
    // root is 10 and the slope (6 + 10) / 8 = 2. The offset is then 4 - 2 * 2 = 0, as the line
    // passes through both means.
    const long double d = saa - sbb;
    slope = float((d + std::sqrt(d * d + 4.0L * sab * sab)) / (2.0L * sab));
    offset = float(meanA - (long double)slope * meanB);
}

bool SpotNormalization::Compute(std::span<const float> runValues,
                                std::span<const float> referenceValues, std::vector<int>* used,
                                const NormalizationParameter& settings)
{
    const std::size_t n = std::min(runValues.size(), referenceValues.size());
    // Both lists are cut to the common length, since the helpers take their count from one list
    // and index the other with it.
    runValues = runValues.first(n);
    referenceValues = referenceValues.first(n);
    pairCount = int(n);
    usedCount = 0;
    // Cleared before any early return, so that a failed call cannot leave the estimate of an
    // earlier one.
    result.Reset();
    std::vector<int> chosen;
    float slope = 1.0f;
    // Only the regression changes the offset; the ratio methods scale without a shift and leave it
    // at 0.
    float offset = 0.0f;
    switch (method)
    {
    case 1:
    case 2:
    {
        // The regression ranks every pair, including those with a run value of 0, because it never
        // divides by a single value.
        const std::vector<Keyed> order = OrderByReference(referenceValues, AllPairs(n));
        int lo;
        int hi;
        CentralRange(settings, int(n), lo, hi);
        std::vector<float> a;
        std::vector<float> b;
        for (int k = lo; k <= hi; ++k)
        {
            const int i = order[std::size_t(k)].index;
            chosen.push_back(i);
            a.push_back(referenceValues[std::size_t(i)]);
            b.push_back(runValues[std::size_t(i)]);
        }
        if (chosen.empty())
            return false;
        OrthogonalRegression(b, a, slope, offset);
        break;
    }
    case 3:
    {
        // Written as a negated comparison so that a NaN step is refused as well as a negative one.
        if (!(settings.histogramStep >= 0.0) || !std::isfinite(settings.histogramStep))
            return false;
        std::vector<int> pairs;
        std::vector<float> numerators;
        std::vector<float> denominators;
        for (int i : RatioPairs(runValues, referenceValues))
        {
            const float a = referenceValues[std::size_t(i)];
            const float b = runValues[std::size_t(i)];
            // A zero or a negative quotient has no logarithm.
            if (a == 0.0f || !std::isfinite(std::log10(b / a)))
                continue;
            // The histogram numbers its ratios from 0 in the order they are added; pairs leads
            // from that number back to the index in the value lists. All three lists must grow
            // together.
            pairs.push_back(i);
            numerators.push_back(b);
            denominators.push_back(a);
        }
        // The histogram is built on run / reference, whereas the slope below averages reference /
        // run, the factor that is applied to run values.
        _RatioHistogramData histogram;
        (void)histogram.SetRatios(numerators, denominators);
        if (!histogram.ComputeBins(float(settings.histogramStep)))
            return false;
        NDynamicArray<int> selected;
        histogram.SelectWithinSD(selected, float(settings.standardDeviationScale));
        double sum = 0.0;
        for (int k : selected)
        {
            const int i = pairs[std::size_t(k)];
            chosen.push_back(i);
            // The mean is taken over the plain ratios, not over their logarithms; the histogram
            // only decides which pairs take part.
            sum += double(referenceValues[std::size_t(i)]) / double(runValues[std::size_t(i)]);
        }
        if (chosen.empty())
            return false;
        slope = float(sum / double(chosen.size()));
        break;
    }
    case 4:
    {
        const std::vector<int> pairs = RatioPairs(runValues, referenceValues);
        // Pairs are ranked by reference value, not by ratio: the cut removes the weakest and
        // strongest peaks, and an extreme ratio at a middling intensity still counts.
        const std::vector<Keyed> order = OrderByReference(referenceValues, pairs);
        int lo;
        int hi;
        CentralRange(settings, int(order.size()), lo, hi);
        double sum = 0.0;
        for (int k = lo; k <= hi; ++k)
        {
            const int i = order[std::size_t(k)].index;
            chosen.push_back(i);
            sum += double(referenceValues[std::size_t(i)] / runValues[std::size_t(i)]);
        }
        if (chosen.empty())
            return false;
        slope = float(sum / double(chosen.size()));
        break;
    }
    case 5:
    case 6:
    {
        const std::vector<int> pairs = RatioPairs(runValues, referenceValues);
        if (pairs.empty())
            return false;
        // Here the ratios themselves are ranked, so the trimming removes extreme ratios whatever
        // the intensity of their peaks.
        std::vector<float> ratios;
        for (int i : pairs)
            ratios.push_back(referenceValues[std::size_t(i)] / runValues[std::size_t(i)]);
        Statistics statistics;
        statistics.SetValues(ratios);
        const int central = 100 - BoundedFilterPercent(settings.filterOutSmallestValuePercent);
        StatisticSettings location;
        location.SetLocation(method == 5 ? StatisticSettings::kMean : StatisticSettings::kMidrange,
                             central);
        slope = statistics.GetLocation(location);
        // The marker for an undefined location is tested first, before any index is reported
        // through used.
        if (slope == Statistics::kUndefined)
            return false;
        int lo;
        int hi;
        statistics.GetTrimBounds(central, lo, hi);
        // GetSortedIndex answers a position in ratios, which pairs translates into an index of the
        // value lists.
        for (int k = lo; k <= hi; ++k)
            chosen.push_back(pairs[std::size_t(statistics.GetSortedIndex(k))]);
        if (used != nullptr)
            used->insert(used->end(), chosen.begin(), chosen.end());
        if (!std::isfinite(slope))
            return false;
        // Derived from the percentage with integer division, not from chosen: 7 pairs at a central
        // share of 90 give 630 / 100 = 6.
        usedCount = int(pairs.size()) * central / 100;
        result.Set(slope, 0.0f);
        return true;
    }
    default:
        return false;
    }
    // Indices are appended before the finiteness check, so a refused estimate still reports the
    // pairs it was tried on, while usedCount stays 0.
    if (used != nullptr)
        used->insert(used->end(), chosen.begin(), chosen.end());
    if (!std::isfinite(slope) || !std::isfinite(offset))
        return false;
    usedCount = int(chosen.size());
    result.Set(slope, offset);
    return true;
}

void CollectNormalizationPairs(const BasePairTable& table, const Gel& reference, const Gel& run,
                               std::span<BaseSpot* const> referencePeaks,
                               const NormalizationParameter& settings, int method,
                               std::vector<BaseSpot*>& keptReferencePeaks,
                               std::vector<BaseSpot*>& keptRunPeaks,
                               std::vector<float>& referenceValues, std::vector<float>& runValues)
{
    (void)reference;
    keptReferencePeaks.clear();
    keptRunPeaks.clear();
    referenceValues.clear();
    runValues.clear();
    std::vector<BaseSpot*> matched;
    // A reference peak without a match in run adds nothing to any of the four lists, which keeps
    // them index-aligned.
    for (BaseSpot* peak : referencePeaks)
    {
        table.GetMatchesOfPeakInGel(peak, &run, matched);
        if (matched.empty())
            continue;
        keptReferencePeaks.push_back(peak);
        keptRunPeaks.push_back(matched.front());
        referenceValues.push_back(peak->GetCalibratedValue(settings.valueType));
        runValues.push_back(matched.front()->GetCalibratedValue(settings.valueType));
    }
    if (method != 3 || !settings.filterOutSmallestValue || referenceValues.empty())
        return;
    std::vector<float> sorted(referenceValues);
    std::sort(sorted.begin(), sorted.end());
    // Bounded below 100 %, k stays inside the list.
    const std::size_t k =
        std::size_t(BoundedFilterPercent(settings.filterOutSmallestValuePercent)) * sorted.size() /
        100;
    // With 10 values and 20 %, k is 2 and the two smallest pairs fall out. Values equal to the
    // threshold stay, so ties can reduce the cut: 5, 5, 5, 9 at 50 % gives threshold 5 and keeps
    // all four.
    const float threshold = sorted[k];
    std::size_t kept = 0;
    for (std::size_t i = 0; i < referenceValues.size(); ++i)
    {
        // The negated form also drops a NaN reference value, which a plain "less than" would keep.
        if (!(referenceValues[i] >= threshold))
            continue;
        // Compacts the four lists in place. kept never exceeds i, so no entry is overwritten
        // before it has been read.
        keptReferencePeaks[kept] = keptReferencePeaks[i];
        keptRunPeaks[kept] = keptRunPeaks[i];
        referenceValues[kept] = referenceValues[i];
        runValues[kept] = runValues[i];
        ++kept;
    }
    keptReferencePeaks.resize(kept);
    keptRunPeaks.resize(kept);
    referenceValues.resize(kept);
    runValues.resize(kept);
}

bool ComputeRunNormalization(const BasePairTable& table, const Gel& run, const Gel& reference,
                             const NormalizationParameter& settings,
                             std::span<BaseSpot* const> referencePeaks,
                             std::vector<BaseSpot*>& runPeaks, SpotNormalization& normalization,
                             std::vector<int>& used)
{
    used.clear();
    std::vector<BaseSpot*> referenceKept;
    std::vector<float> referenceValues;
    std::vector<float> runValues;
    CollectNormalizationPairs(table, reference, run, referencePeaks, settings, normalization.method,
                              referenceKept, runPeaks, referenceValues, runValues);
    // True says only that there were enough pairs. Compute may still refuse an estimate, so a
    // caller has to look at normalization.result.isSet before using the transform.
    if (runValues.size() >= 2)
    {
        (void)normalization.Compute(runValues, referenceValues, &used, settings);
        return true;
    }
    ShowNoPairsMessage(run, reference);
    return false;
}

void ShowNoPairsMessage(const Gel& run, const Gel& reference)
{
    ShowMessage(
        nullptr, NMessageKind::Error,
        NString(NStr("Normalizing '"), run.GetName(), NStr("'- '"), reference.GetName(), NStr("'")),
        NStr("No match are defined - Normalization can not be applied."), NStr(""), -1);
}
