/*
 * Counts intensities in one bin per value and regroups them for display. SetRange has to come
 * before Add, which does nothing without bins; TrimEmptyEnds may then shrink the range, and
 * SumCounts and BinByMapping read whatever range is left.
 */
#include "numeric/IntensityHistogram.h"

#include "base/NException.h"
#include "numeric/MappingImageToPixmap.h"

#include <algorithm>
#include <climits>

void IntensityHistogram::SetRange(std::int32_t first, std::int32_t last)
{
    const std::int64_t count = std::max<std::int64_t>(std::int64_t(last) - first + 1, 0);
    if (count > INT_MAX || !m_counts.SetCount(int(count), false))
        throw QMemoryException();
    m_first = first;
    Clear();
}

void IntensityHistogram::Clear()
{
    std::fill(m_counts.begin(), m_counts.end(), 0);
    m_total = 0;
    m_nonEmpty = 0;
}

void IntensityHistogram::Add(std::int32_t value)
{
    const int count = m_counts.GetCount();
    if (count == 0)
        return;
    // The subtraction is done in 64 bits, as value - m_first can exceed the 32-bit range.
    const std::int64_t bin = std::clamp<std::int64_t>(std::int64_t(value) - m_first, 0, count - 1);
    std::int32_t& counted = m_counts[int(bin)];
    if (counted == 0)
        ++m_nonEmpty;
    ++counted;
    ++m_total;
}

void IntensityHistogram::TrimEmptyEnds()
{
    const std::int32_t* begin = m_counts.begin();
    const std::int32_t* end = m_counts.end();
    const std::int32_t* firstCounted = std::find_if(begin, end, [](std::int32_t c) { return c > 0; });
    if (firstCounted == end)
    {
        (void)m_counts.SetCount(0);
        return;
    }
    const std::int32_t* lastCounted = end - 1;
    // This stops at firstCounted at the latest, since that bin is above 0.
    while (*lastCounted == 0)
        --lastCounted;
    const int skipped = int(firstCounted - begin);
    const int kept = int(lastCounted - firstCounted) + 1;
    // The counts move down before the array shrinks. With first value 10 and counts 0 0 5 0 2 0,
    // two bins are skipped, three are kept and the first value becomes 12.
    std::copy(firstCounted, lastCounted + 1, m_counts.begin());
    (void)m_counts.SetCount(kept);
    m_first += skipped;
}

std::int32_t IntensityHistogram::SumCounts(std::int64_t from, std::int64_t to) const
{
    from = std::max<std::int64_t>(from, m_first);
    to = std::min<std::int64_t>(to, std::int64_t(GetLast()) + 1);
    std::int64_t sum = 0;
    for (std::int64_t v = from; v < to; ++v)
        sum += m_counts[int(v - m_first)];
    return std::int32_t(sum);
}

void IntensityHistogram::BinByMapping(const GrayMapping& mapping, int count,
                                      NDynamicArray<std::int32_t>& out) const
{
    GrayMapping inverted = mapping;
    // BuildLevelTable uses 1 / bending as its exponent, so the inverse makes the original bending
    // the exponent.
    inverted.bending = 1.0f / mapping.bending;
    BuildLevelTable(inverted, count, out);
    const std::int64_t top = std::int64_t(GetLast()) + 1;
    if (out.GetCount() == 1)
    {
        out[0] = SumCounts(m_first, top);
        return;
    }
    if (out.GetCount() < 2)
        return;
    // out holds the thresholds and is overwritten with counts in place, so the last threshold read
    // is kept in previous. Thresholds 10, 20, 30, 65535 give bins below 10, 10 to 19, 20 to 29,
    // and 30 up.
    std::int32_t previous = out[0];
    out[0] = SumCounts(m_first, previous);
    for (int i = 1; i < out.GetCount() - 1; ++i)
    {
        const std::int32_t threshold = out[i];
        out[i] = previous < threshold ? SumCounts(previous, threshold) : 0;
        previous = threshold;
    }
    out[out.GetCount() - 1] = SumCounts(previous, top);
}
