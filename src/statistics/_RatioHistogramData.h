#pragma once

#include "base/NDynamicArray.h"

#include <span>

/// The histogram of base-10 log ratios of value pairs, symmetric around 0, with the centre of
/// its mean bin and the standard deviation of the binned values around it.
class _RatioHistogramData
{
public:
    /// More bins than this are refused: a width that small is a mistake, not a histogram.
    static constexpr int kMaxBins = 1000000;

    virtual ~_RatioHistogramData() = default;

    /// The values become log10(a[i] / b[i]) for every pair whose quotient is a positive number
    /// (a 0 on either side leaves the pair out); the bounds grow with them (they are not reset);
    /// then ComputeBins(0). Answers ComputeBins'.
    bool SetRatios(std::span<const float> numerators, std::span<const float> denominators);
    /// Bins of width (0: automatic) centred on multiples of it, then ComputeMeanAndSD. Without a
    /// value there is no bin. False when the width would make more than kMaxBins bins: then
    /// there is no bin either.
    [[nodiscard]] bool ComputeBins(float width);
    /// mean: the centre of the bin at the truncated count-weighted mean index; sd around it.
    void ComputeMeanAndSD();
    /// Appends the index of every value within k standard deviations of the mean.
    void SelectWithinSD(NDynamicArray<int>& out, float k) const;

    [[nodiscard]] const NDynamicArray<float>& GetValues() const { return m_values; }
    [[nodiscard]] const NDynamicArray<float>& GetBinCentres() const { return m_binCentres; }
    [[nodiscard]] const NDynamicArray<int>& GetBinCounts() const { return m_binCounts; }
    [[nodiscard]] float GetMinValue() const { return m_minValue; }
    [[nodiscard]] float GetMaxValue() const { return m_maxValue; }
    [[nodiscard]] double GetMean() const { return m_mean; }
    [[nodiscard]] double GetSD() const { return m_sd; }

protected:
    /// Appends value and widens the bounds to it.
    void AddValue(float value);
    /// Empties the values and sets the bounds so that any value replaces both.
    void ResetValues();

private:
    NDynamicArray<float> m_values;
    NDynamicArray<float> m_binCentres;
    NDynamicArray<int> m_binCounts;
    float m_minValue = 0.0f;
    float m_maxValue = -1.0f;
    double m_sd = 0.0;
    double m_mean = 0.0;
};
