#pragma once

#include "base/NDynamicArray.h"

#include <cstdint>

class GrayMapping;

/// Counts of intensities, one bin per value from the first value on; values outside the range
/// count in the end bins.
class IntensityHistogram
{
public:
    /// No bins; first value, total and non-empty count 0.
    IntensityHistogram() = default;

    /// Bins for first .. last (none when last is below first), all 0; total and non-empty count
    /// 0. Throws QMemoryException when the bins cannot be had.
    void SetRange(std::int32_t first, std::int32_t last);
    /// Zeroes every bin, the total and the non-empty count.
    void Clear();
    /// Counts value in its bin, clamped to the first and the last; nothing without bins.
    void Add(std::int32_t value);
    /// Drops the empty bins at both ends (all bins when none counts); the first value moves
    /// with them, total and non-empty count stay.
    void TrimEmptyEnds();

    [[nodiscard]] std::int32_t GetFirst() const { return m_first; }
    /// First value + bin count - 1.
    [[nodiscard]] std::int32_t GetLast() const { return m_first + m_counts.GetCount() - 1; }
    [[nodiscard]] int GetBinCount() const { return m_counts.GetCount(); }
    [[nodiscard]] std::int32_t GetCount(int bin) const { return m_counts[bin]; }
    /// Values added since the last clear.
    [[nodiscard]] std::int32_t GetTotal() const { return m_total; }
    /// Bins above 0.
    [[nodiscard]] std::int32_t GetNonEmptyCount() const { return m_nonEmpty; }

    /// The counted values v with from <= v < to, the range cut to the histogram.
    [[nodiscard]] std::int32_t SumCounts(std::int64_t from, std::int64_t to) const;
    /// Regroups the counts into count display bins: with thresholds t built by BuildLevelTable
    /// for the mapping with its bending inverted, bin 0 holds the values below t0, bin i those
    /// from t(i - 1) up to t(i) (0 when t(i - 1) is not below t(i)), and the last bin the values
    /// from t(count - 2) up. One bin holds everything; out is empty for a count below 1.
    void BinByMapping(const GrayMapping& mapping, int count,
                      NDynamicArray<std::int32_t>& out) const;

private:
    NDynamicArray<std::int32_t> m_counts;
    std::int32_t m_first = 0;
    std::int32_t m_total = 0;
    std::int32_t m_nonEmpty = 0;
};
