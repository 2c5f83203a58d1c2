#pragma once

#include "statistics/Statistics.h"

/// The measures of ratio values: a geometric trimmed mean and the largest quotient.
class RatioStatistics : public Statistics
{
public:
    /// The largest quotient of sorted neighbours; kUndefined for a zero divisor.
    [[nodiscard]] float GetLargestStep() const override;
    [[nodiscard]] bool IsRatio() const override { return true; }
    /// Geometric: 0 when a kept value is 0 or below.
    void GetTrimmedMean(int percentage, float& mean) const override;
};
