#pragma once

#include "statistics/OutlierManager.h"

struct StatisticSettings;

/// Robust location, dispersion and ratio of a value set: each measure works on the central
/// N % of the sorted values, with fractional weights for the two values on the cut.
class Statistics : public OutlierManager
{
public:
    /// The value of a quotient whose divisor is 0, and of any measure that is not a number.
    static constexpr float kUndefined = 1000000.0f;

    /// location, then dispersion around it.
    void Compute(const StatisticSettings& settings, float& location, float& dispersion) const;

    [[nodiscard]] virtual float GetLocation(const StatisticSettings& settings) const;
    /// The spread around location (not around the mean), divided by the total weight.
    [[nodiscard]] virtual float GetDispersion(const StatisticSettings& settings,
                                              float location) const;
    /// The largest difference between sorted neighbours; 0 for fewer than two values.
    [[nodiscard]] virtual float GetLargestStep() const;
    /// H / L of the central range at the ratio percentage; kUndefined when L is 0.
    [[nodiscard]] virtual float GetRatio(const StatisticSettings& settings) const;
    [[nodiscard]] virtual bool IsRatio() const { return false; }
    /// The mean of the central percentage of the values, summed in single precision.
    virtual void GetTrimmedMean(int percentage, float& mean) const;

    /// min(100 - percentage, 99) / 200; never above 0.495, never below 0.
    [[nodiscard]] static float GetTrimFraction(int percentage);
    /// The first and last sorted position kept at percentage (lo <= hi when there are values).
    void GetTrimBounds(int percentage, int& lo, int& hi) const;
    /// The low and high boundary of the central values, interpolated towards the inside when
    /// at least three positions are kept; (0, 0) without values.
    void GetCentralRange(int percentage, float& low, float& high) const;
    /// The weight of the two boundary values and the total weight.
    void GetTrimWeights(int percentage, float& weight, float& total) const;

    void SetReferenceValue(float value) { m_referenceValue = value; }
    [[nodiscard]] float GetReferenceValue() const { return m_referenceValue; }

private:
    float m_referenceValue = 0.0f;
};
