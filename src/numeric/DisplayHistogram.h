#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

/// Intensity histogram of the image display: one bin per value from the lowest value on;
/// values outside the range count in the end bins.
class DisplayHistogram
{
public:
    /// binCount bins (at least one) from lowest.
    DisplayHistogram(int lowest, int binCount)
        : m_lowest(lowest), m_counts(std::size_t(std::max(binCount, 1)), 0)
    {
    }

    [[nodiscard]] int GetLowest() const { return m_lowest; }
    [[nodiscard]] int GetBinCount() const { return int(m_counts.size()); }
    [[nodiscard]] int GetHighest() const { return m_lowest + GetBinCount() - 1; }
    [[nodiscard]] std::uint64_t GetCount(int bin) const { return m_counts[std::size_t(bin)]; }

    /// Counts value, clamped into lowest .. highest.
    void Add(int value)
    {
        const std::int64_t bin = std::clamp<std::int64_t>(std::int64_t(value) - m_lowest, 0,
                                                          std::int64_t(m_counts.size()) - 1);
        ++m_counts[std::size_t(bin)];
    }

private:
    int m_lowest = 0;
    std::vector<std::uint64_t> m_counts;
};
