/*
 * Computes location, dispersion, largest step and ratio of a sorted value set. GetTrimFraction
 * turns a percentage into the share cut off at either end; GetTrimBounds, GetTrimWeights and
 * GetCentralRange build on it, and the measures build on those. Count and sorted values come from
 * GetCount and GetSorted, so the positions here are ranks in ascending order. RatioStatistics
 * replaces the step by a quotient and the trimmed mean by a geometric one, which GetLocation
 * reaches through the virtual call.
 */
#include "statistics/Statistics.h"

#include "prefs/StatisticSettings.h"
#include "statistics/RatioStatistics.h"

#include <algorithm>
#include <cmath>

namespace
{
// Turns NaN and both infinities, minus infinity too, into the large positive kUndefined, so that a
// measure comes out as a finite number.
float Checked(float value)
{
    return std::isfinite(value) ? value : Statistics::kUndefined;
}
} // namespace

void Statistics::Compute(const StatisticSettings& settings, float& location,
                         float& dispersion) const
{
    // Location has to come first, since the dispersion is measured around it.
    location = GetLocation(settings);
    dispersion = GetDispersion(settings, location);
}

float Statistics::GetTrimFraction(int percentage)
{
    // The cut is shared by both ends, hence 200: 95 % gives 5 / 200 = 0.025 per end. The upper
    // clamp of 99 keeps the cut under one half, so at least one position survives even at 0 %.
    return float(std::clamp(100 - percentage, 0, 99)) / 200.0f;
}

void Statistics::GetTrimBounds(int percentage, int& lo, int& hi) const
{
    const int n = GetCount();
    // Ten values at 50 %: 0.25 * 10 = 2.5, so lo is 2 and hi is 7. The half position lost by
    // rounding down comes back as a fractional weight or an interpolation.
    lo = int(std::floor(GetTrimFraction(percentage) * float(n)));
    hi = n - 1 - lo;
}

void Statistics::GetCentralRange(int percentage, float& low, float& high) const
{
    const int n = GetCount();
    if (n <= 0)
    {
        low = high = 0.0f;
        return;
    }
    int lo;
    int hi;
    GetTrimBounds(percentage, lo, hi);
    low = GetSorted(lo);
    high = GetSorted(hi);
    // Interpolation needs an inner neighbour that is not the other boundary.
    if (hi - lo >= 2)
    {
        const float f = GetTrimFraction(percentage) * float(n);
        // g is the fractional part of the cut: for ten values at 50 % it is 0.5, which puts low
        // halfway between sorted positions 2 and 3 and high halfway between 7 and 6.
        const float g = f - std::floor(f);
        low += g * (GetSorted(lo + 1) - GetSorted(lo));
        high += g * (GetSorted(hi - 1) - GetSorted(hi));
    }
}

void Statistics::GetTrimWeights(int percentage, float& weight, float& total) const
{
    int lo;
    int hi;
    GetTrimBounds(percentage, lo, hi);
    const float f = GetTrimFraction(percentage) * float(GetCount());
    // Ten values at 50 %: the cut is 2.5, so the boundary values weigh 0.5, and with the four
    // inner ones the total is 5, half of the set. The weight stays above 0, so the total can serve
    // as a divisor.
    weight = 1.0f - (f - std::floor(f));
    total = hi - lo >= 2 ? float(hi - lo - 1) + 2.0f * weight : 2.0f * weight;
}

void Statistics::GetTrimmedMean(int percentage, float& mean) const
{
    if (GetCount() <= 0)
    {
        mean = 0.0f;
        return;
    }
    int lo;
    int hi;
    GetTrimBounds(percentage, lo, hi);
    float weight;
    float total;
    GetTrimWeights(percentage, weight, total);
    // With lo equal to hi the one value enters twice, which the total of twice the weight evens
    // out.
    float sum = weight * (GetSorted(lo) + GetSorted(hi));
    for (int i = lo + 1; i < hi; ++i)
        sum += GetSorted(i);
    mean = sum / total;
}

float Statistics::GetLocation(const StatisticSettings& settings) const
{
    const int n = GetCount();
    if (n <= 0)
        return 0.0f;
    // A single value is its own location, even when the reference value is selected.
    if (n == 1)
        return Checked(GetSorted(0));
    // Percentage 0 selects the median, for an even count the lower of the two middle values: four
    // values give position 1.
    if (settings.locationPercentage == 0)
        return Checked(GetSorted((n - 1) / 2));
    switch (settings.location)
    {
    case StatisticSettings::kMean:
    {
        float mean;
        GetTrimmedMean(settings.locationPercentage, mean);
        return Checked(mean);
    }
    case StatisticSettings::kMidrange:
    {
        float low;
        float high;
        GetCentralRange(settings.locationPercentage, low, high);
        return Checked((low + high) / 2.0f);
    }
    case StatisticSettings::kReference:
        return Checked(m_referenceValue);
    default:
        return 0.0f;
    }
}

float Statistics::GetDispersion(const StatisticSettings& settings, float location) const
{
    const int percentage = settings.dispersionPercentage;
    // Checked before the trimming, because GetTrimFraction would still keep a little of the middle
    // at 0 %.
    if (GetCount() < 2 || percentage == 0)
        return 0.0f;
    int lo;
    int hi;
    GetTrimBounds(percentage, lo, hi);
    float weight;
    float total;
    GetTrimWeights(percentage, weight, total);
    switch (settings.dispersion)
    {
    case StatisticSettings::kMsd:
    {
        // Squared in double: a float square of 1e30 would overflow.
        const double dLo = GetSorted(lo) - location;
        const double dHi = GetSorted(hi) - location;
        double sum = 0.0;
        for (int i = lo + 1; i < hi; ++i)
        {
            const double d = double(GetSorted(i)) - double(location);
            sum += d * d;
        }
        sum += double(weight) * (dLo * dLo + dHi * dHi);
        // Divides by the total weight itself, with no one subtracted.
        return Checked(float(std::sqrt(sum / double(total))));
    }
    case StatisticSettings::kMad:
    {
        double sum = 0.0;
        for (int i = lo + 1; i < hi; ++i)
            sum += std::fabs(double(GetSorted(i)) - double(location));
        sum += double(weight) *
               (std::fabs(GetSorted(lo) - location) + std::fabs(GetSorted(hi) - location));
        return Checked(float(sum / double(total)));
    }
    case StatisticSettings::kRange:
    {
        float low;
        float high;
        GetCentralRange(percentage, low, high);
        // Half the width of the central range; location plays no part here.
        return Checked((high - low) / 2.0f);
    }
    default:
        return 0.0f;
    }
}

float Statistics::GetLargestStep() const
{
    float largest = 0.0f;
    for (int i = 1; i < GetCount(); ++i)
        largest = std::max(largest, GetSorted(i) - GetSorted(i - 1));
    return Checked(largest);
}

float Statistics::GetRatio(const StatisticSettings& settings) const
{
    float low;
    float high;
    GetCentralRange(settings.ratioPercentage, low, high);
    if (low == 0.0f)
        return kUndefined;
    return Checked(high / low);
}

float RatioStatistics::GetLargestStep() const
{
    float largest = 0.0f;
    for (int i = 1; i < GetCount(); ++i)
    {
        const float divisor = GetSorted(i - 1);
        // A zero divisor counts as kUndefined, so a zero with a neighbour above it in the order
        // lifts the result to at least that value.
        largest = std::max(largest, divisor == 0.0f ? kUndefined : GetSorted(i) / divisor);
    }
    return Checked(largest);
}

void RatioStatistics::GetTrimmedMean(int percentage, float& mean) const
{
    if (GetCount() <= 0)
    {
        mean = 0.0f;
        return;
    }
    int lo;
    int hi;
    // Only the kept positions are tested below, so a zero that the trimming cuts off does not
    // force the mean to 0.
    GetTrimBounds(percentage, lo, hi);
    // The logarithm of a missing peak (0) is minus infinity and makes the mean 0; a negative
    // value, whose logarithm is not a number, counts as such a 0.
    for (int i = lo; i <= hi; ++i)
        if (!(GetSorted(i) > 0.0f))
        {
            mean = 0.0f;
            return;
        }
    float weight;
    float total;
    GetTrimWeights(percentage, weight, total);
    // Averaging logarithms gives the geometric mean: 1, 10 and 100 untrimmed give 10.
    float sum = weight * (std::log(GetSorted(lo)) + std::log(GetSorted(hi)));
    for (int i = lo + 1; i < hi; ++i)
        sum += std::log(GetSorted(i));
    mean = std::exp(sum / total);
}
