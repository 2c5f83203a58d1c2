#pragma once

#include "statistics/XYData.h"

/// Points with the straight line fitted through them by orthogonal regression.
class FittingData : public XYData
{
public:
    /// Stores the points and fits y = slope x + intercept minimising perpendicular distances.
    /// Arrays of unequal length change nothing. With fewer than two points the stored arrays
    /// are completed with (0, 0), then (1, 1); the count stays the real number. Data without
    /// spread in x or y, or without covariance, relative to the data's own spread, give slope 0
    /// and correlation 1.
    void Fit(std::span<const float> x, std::span<const float> y);
    /// "1.02 *X + 35.4", then optionally "Corr: 0.9871" and "Count: 812", separated by ", " or
    /// new lines.
    void AppendFormula(bool showCorrelation, bool showCount, bool newLines, NString& text) const;

    [[nodiscard]] float GetSlope() const { return m_slope; }
    [[nodiscard]] float GetIntercept() const { return m_intercept; }
    [[nodiscard]] float GetCorrelation() const { return m_correlation; }

protected:
    float m_slope = 1.0f;
    float m_intercept = 0.0f;
    float m_correlation = 0.0f;
};
