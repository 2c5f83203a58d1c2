#pragma once

#include <utility>
#include <vector>

/// Nested sub-ranges of one progress bar: a fraction reported inside the innermost range becomes
/// a fraction of the whole.
class ProgressRanges
{
public:
    void Clear() { m_ranges.clear(); }
    /// from .. to of the current range (fractions) becomes the current range.
    void Push(double from, double to)
    {
        const auto [start, end] = Current();
        m_ranges.emplace_back(start + (end - start) * from, start + (end - start) * to);
    }
    void Pop()
    {
        if (!m_ranges.empty())
            m_ranges.pop_back();
    }
    [[nodiscard]] double ToWhole(double fraction) const
    {
        const auto [from, to] = Current();
        return from + (to - from) * fraction;
    }

private:
    [[nodiscard]] std::pair<double, double> Current() const
    {
        return m_ranges.empty() ? std::pair(0.0, 1.0) : m_ranges.back();
    }

    std::vector<std::pair<double, double>> m_ranges; // absolute bounds
};
