#pragma once

#include <cstdint>
#include <vector>

class NString;

/// How the values across an interval are merged into one: 0 Max, 1 Mean, 2 Median, 3 Sum; any
/// other code takes the first vector's value ("No Type").
namespace IntervalFunction
{
inline constexpr int kNone = -1;
inline constexpr int kMax = 0;
inline constexpr int kMean = 1;
inline constexpr int kMedian = 2;
inline constexpr int kSum = 3;
} // namespace IntervalFunction

/// "Max", "Mean", "Median", "Sum", or "No Type" for any other code.
void GetIntervalFunctionName(int code, NString& out);

/// One value out of count values (the first for "No Type", 0 for none). Sums are 64-bit, so
/// a wide interval never wraps; Max never falls below 0. Median reorders values.
[[nodiscard]] std::int64_t CombineValues(std::int32_t* values, int count, int code);

/// Element-wise CombineValues: out gets the length of the first vector; a shorter vector counts
/// as 0 at the positions it lacks. Nothing when there is no vector.
void CombineVectors(const std::vector<std::vector<std::int32_t>>& vectors, int code,
                    std::vector<std::int64_t>& out);

/// CombineVectors fed a few vectors at a time, for every code but Median (which needs all the
/// values of a position at once): running 64-bit sums or maxima.
class VectorCombiner
{
public:
    /// Starts a merge of vectors of length under code; Median is refused (false).
    bool Begin(int length, int code);
    /// Adds the next vector (length values; a shorter one counts as 0 beyond its end).
    void Add(const std::int32_t* values, int length);
    /// The merged values; the combiner is empty again.
    void Finish(std::vector<std::int64_t>& out);

private:
    std::vector<std::int64_t> m_values;
    int m_code = IntervalFunction::kNone;
    std::int64_t m_count = 0;
};
