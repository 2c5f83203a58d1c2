/*
 * Merges several values, or several vectors position by position, into one under a function code.
 * CombineVectors gathers each position and passes it to CombineValues, while VectorCombiner keeps
 * one running value per position and must be driven as Begin, Add for each vector, then Finish.
 */
#include "numeric/IntervalFunctions.h"

#include "base/NStr.h"
#include "base/NString.h"

#include <algorithm>

void GetIntervalFunctionName(int code, NString& out)
{
    // The order has to match the codes 0 to 3, which index this table.
    static const char* const kNames[] = {"Max", "Mean", "Median", "Sum"};
    out = NStr(code >= 0 && code < 4 ? kNames[code] : "No Type");
}

std::int64_t CombineValues(std::int32_t* values, int count, int code)
{
    if (count < 1)
        return 0;
    switch (code)
    {
    case IntervalFunction::kMax:
    {
        std::int64_t best = 0;
        for (int i = 0; i < count; ++i)
            best = std::max<std::int64_t>(best, values[i]);
        return best;
    }
    case IntervalFunction::kMean:
    case IntervalFunction::kSum:
    {
        std::int64_t sum = 0;
        for (int i = 0; i < count; ++i)
            sum += values[i];
        // Integer division drops the fraction towards zero: 7 / 2 gives 3 and -7 / 2 gives -3.
        return code == IntervalFunction::kSum ? sum : sum / count;
    }
    case IntervalFunction::kMedian:
        std::nth_element(values, values + count / 2, values + count);
        // An even count yields the upper of the two middle values: 1 2 3 4 gives index 2, the
        // value 3.
        return values[count / 2];
    default:
        return values[0];
    }
}

void CombineVectors(const std::vector<std::vector<std::int32_t>>& vectors, int code,
                    std::vector<std::int64_t>& out)
{
    if (vectors.empty())
        return;
    const std::size_t length = vectors.front().size();
    out.assign(length, 0);
    std::vector<std::int32_t> across(vectors.size());
    for (std::size_t i = 0; i < length; ++i)
    {
        // The buffer is refilled for each position, so the reordering done by Median does no harm.
        // Values beyond the first vector's length are ignored.
        for (std::size_t k = 0; k < vectors.size(); ++k)
            across[k] = i < vectors[k].size() ? vectors[k][i] : 0;
        out[i] = CombineValues(across.data(), int(across.size()), code);
    }
}

bool VectorCombiner::Begin(int length, int code)
{
    if (code == IntervalFunction::kMedian)
        return false;
    m_code = code;
    m_count = 0;
    m_values.assign(std::size_t(std::max(length, 0)), 0);
    return true;
}

void VectorCombiner::Add(const std::int32_t* values, int length)
{
    const int n = std::min(length, int(m_values.size()));
    std::int64_t* to = m_values.data();
    switch (m_code)
    {
    case IntervalFunction::kMax:
        // The running maximum starts at 0, which a shorter vector's missing values equal.
        for (int i = 0; i < n; ++i)
            to[i] = std::max<std::int64_t>(to[i], values[i]);
        break;
    case IntervalFunction::kMean:
    case IntervalFunction::kSum:
        for (int i = 0; i < n; ++i)
            to[i] += values[i];
        break;
    default:
        if (m_count == 0)
            std::copy(values, values + n, to);
        break;
    }
    // Short vectors count in full for Mean: 4 6 and 2 sum to 6 6 and finish as 3 3.
    ++m_count;
}

void VectorCombiner::Finish(std::vector<std::int64_t>& out)
{
    // Dividing once at the end keeps the remainders that dividing at every Add would lose.
    if (m_code == IntervalFunction::kMean && m_count > 0)
        for (std::int64_t& v : m_values)
            v /= m_count;
    out.swap(m_values);
    m_values.clear();
    m_count = 0;
}
