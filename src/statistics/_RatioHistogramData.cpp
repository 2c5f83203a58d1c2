/*
 * Turns value pairs into log10 ratios, bins them on a grid symmetric around 0 and takes mean and
 * standard deviation from the bins. SetRatios collects through AddValue, whose bounds fix the
 * grid; ComputeBins then rebuilds the bins and ends in ComputeMeanAndSD. SelectWithinSD applies
 * the binned statistics to the unbinned values.
 */
#include "statistics/_RatioHistogramData.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

bool _RatioHistogramData::SetRatios(std::span<const float> numerators,
                                    std::span<const float> denominators)
{
    m_values.SetCount(0);
    // The surplus of the longer span is ignored.
    const std::size_t n = std::min(numerators.size(), denominators.size());
    for (std::size_t i = 0; i < n; ++i)
    {
        if (numerators[i] == 0.0f || denominators[i] == 0.0f)
            continue;
        const float ratio = std::log10(numerators[i] / denominators[i]);
        // A negative quotient has no logarithm; an overflowing one no finite logarithm.
        if (std::isfinite(ratio))
            AddValue(ratio);
    }
    return ComputeBins(0.0f);
}

void _RatioHistogramData::AddValue(float value)
{
    m_values.Add(value);
    m_minValue = std::min(m_minValue, value);
    m_maxValue = std::max(m_maxValue, value);
}

void _RatioHistogramData::ResetValues()
{
    m_values.SetCount(0);
    m_minValue = FLT_MAX;
    m_maxValue = -FLT_MAX;
}

bool _RatioHistogramData::ComputeBins(float width)
{
    m_binCentres.SetCount(0);
    m_binCounts.SetCount(0);
    bool accepted = true;
    float w = width;
    if (w == 0.0f)
    {
        // 99 steps span the bounds: -1 to 0.98 gives 0.02. The difference is taken in double
        // because it can exceed the float range.
        w = float((double(m_maxValue) - double(m_minValue)) / 99.0);
        // Equal bounds would give a width of 0, by which the code below divides.
        if (w == 0.0f)
            w = 0.02f;
    }
    // Without a value the bounds are those of an empty set, and their products overflow.
    if (m_values.GetCount() > 0 && w > 0.0f && std::isfinite(w))
    {
        // Both bounds are rounded outwards to multiples of w, and the larger distance serves both
        // sides. Bounds -0.25 and 0.5 with w 0.25 give range 0.5 and five centres from -0.5 to
        // 0.5.
        const float hi = std::fabs(std::ceil(m_maxValue / w) * w);
        const float lo = std::fabs(std::floor(m_minValue / w) * w);
        const float range = std::max(hi, lo);
        const double count = std::round(double(2.0f * range / w)) + 1.0;
        if (!std::isfinite(range) || !std::isfinite(count) || count > kMaxBins)
            accepted = false;
        else if (count > 0.0)
        {
            const int n = int(count);
            m_binCentres.SetCount(n);
            m_binCounts.SetCount(n);
            for (int i = 0; i < n; ++i)
            {
                m_binCentres[i] = -range + float(i) * w;
                m_binCounts[i] = 0;
            }
            for (int i = m_values.GetCount() - 1; i >= 0; --i)
            {
                // With range 0.5 and w 0.25 a value of 0.3 gives 3.2, so bin 3 with centre 0.25.
                const float position = std::round((m_values[i] + range) / w);
                // Within 0 .. n - 1 by construction; the clamp guards against rounding only.
                const int k = int(std::clamp(position, 0.0f, float(n - 1)));
                ++m_binCounts[k];
            }
        }
    }
    // Also runs when there are no bins, which sets mean and deviation to 0 instead of keeping old
    // ones.
    ComputeMeanAndSD();
    return accepted;
}

void _RatioHistogramData::ComputeMeanAndSD()
{
    m_sd = 0.0;
    m_mean = 0.0;
    long long count = 0;
    long long weighted = 0;
    for (int i = 0; i < m_binCounts.GetCount(); ++i)
    {
        count += m_binCounts[i];
        weighted += (long long)i * m_binCounts[i];
    }
    // Integer division picks a bin: counts 1, 0, 2 give 4 / 3 = 1, the middle centre.
    if (count > 0)
        m_mean = m_binCentres[int(weighted / count)];
    for (int i = 0; i < m_binCounts.GetCount(); ++i)
    {
        const double d = double(m_binCentres[i]) - m_mean;
        // m_sd holds the sum of squares until the root is taken below.
        m_sd += m_binCounts[i] * d * d;
    }
    if (count > 0)
        m_sd = std::sqrt(m_sd / double(count));
}

void _RatioHistogramData::SelectWithinSD(NDynamicArray<int>& out, float k) const
{
    // Both limits are inclusive. With mean and deviation at 0 only values of exactly 0 are
    // selected.
    const float low = float(m_mean - k * m_sd);
    const float high = float(m_mean + k * m_sd);
    for (int i = 0; i < m_values.GetCount(); ++i)
        if (low <= m_values[i] && m_values[i] <= high)
            out.Add(i);
}
