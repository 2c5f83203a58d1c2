/*
 * Collects ranges within inclusive bounds and derives the gaps between them from their neighbours'
 * ends.
 */
#include "base/NRanges.h"

#include <utility>

NRanges::NRanges(int low, int high) : NDynamicArray<TRange<int>>(15), m_low(low), m_high(high)
{
}

bool NRanges::AddRange(const TRange<int>& range)
{
    if (range.first < m_low || range.first > m_high || range.last < m_low || range.last > m_high)
        return false;
    return Add(range);
}

void NRanges::GetGap(int i, int j, TRange<int>& out) const
{
    if (j < i)
        std::swap(i, j);
    const int count = GetCount();
    // With bounds 0 to 9 and the single range 3 to 5, gap (-1, 0) is 0 to 2 and gap (0, 1) is 6 to
    // 9.
    out.first = i < 0 ? m_low : (i < count ? (*this)[i].last + 1 : m_high + 1);
    out.last = j < 0 ? m_low - 1 : (j < count ? (*this)[j].first - 1 : m_high);
}

void NRanges::SetBounds(int low, int high)
{
    // Ranges already stored are not checked again.
    m_low = low;
    m_high = high;
}
