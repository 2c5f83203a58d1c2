/*
 * Computes the band lengths of a multi-level integer lifting transform and undoes its steps. SetUp
 * comes first: it fixes the lengths that the getters read and prepares a zeroed working row with
 * margins. InverseStep and HalveBand work in place on the caller's array.
 */
#include "msrun/VectorMultiResolution.h"

#include "base/NException.h"
#include "msrun/WrappingInt.h"

#include <algorithm>

VectorMultiResolution::VectorMultiResolution() = default;

VectorMultiResolution::~VectorMultiResolution() = default;

bool VectorMultiResolution::SetUp(int levelCount, int length)
{
    if (!SetUpLengths(levelCount, length))
        return false;
    if (!m_work.SetCount(m_length, 1))
        return false;
    // The mirrors of a band of two read the left margin before they write it.
    FillZeros(m_work.GetElements(), m_length);
    m_work.FillMargins(0);
    return true;
}

void VectorMultiResolution::FillZeros(std::int32_t* values, int n) const
{
    for (std::size_t done = 0; done < std::size_t(std::max(n, 0));)
    {
        CheckStop();
        const std::size_t piece = std::min(kFillPiece, std::size_t(n) - done);
        std::fill(values + done, values + done + piece, 0);
        done += piece;
    }
}

void VectorMultiResolution::ThrowStop()
{
    throw QAbortException();
}

bool VectorMultiResolution::SetUpLengths(int levelCount, int length)
{
    m_length = std::max(length, 0);
    m_lowLengths.SetCount(0);
    m_highLengths.SetCount(0);
    int n = m_length;
    // Length 5 with 3 levels gives high lengths 2, 1, 1 and low lengths 3, 2, 1; an odd element
    // stays in the low band.
    for (int i = 0; i < levelCount && n > 1; ++i)
    {
        const int high = n >> 1;
        n -= high;
        if (!m_highLengths.Add(high) || !m_lowLengths.Add(n))
            return false;
    }
    m_levelCount = m_lowLengths.GetCount();
    m_finalLowLength = n;
    return true;
}

void VectorMultiResolution::InverseStep(std::int32_t* v, int c, const std::int32_t* detail,
                                        int h) const
{
    // Must precede the loop, which overwrites v[c - 1]; v[h] still serves as right neighbour of
    // the last pair.
    if (c > h)
        v[2 * h] = v[c - 1];
    else
        v[h] = v[h - 2];
    v[-1] = v[1];
    // Runs downwards because pair k writes 2k and 2k + 1, above the inputs still needed. Coarse 5
    // with detail 3 and equal neighbours gives d = 3, even 4, odd 7.
    for (int k = h - 1; k >= 0; --k)
    {
        const std::int32_t d = WrapAdd(detail[k], WrapSub(v[k + 1], v[k - 1]) >> 2);
        const std::int32_t even = WrapSub(v[k], d >> 1);
        v[2 * k] = even;
        v[2 * k + 1] = WrapAdd(even, d);
    }
}

int VectorMultiResolution::GetResolutionLength(int r) const
{
    if (r <= 0)
        return m_length;
    if (r <= m_levelCount)
        return m_lowLengths[r - 1];
    int n = m_finalLowLength;
    for (int i = m_levelCount; i < r && n > 1; ++i)
        n -= n >> 1;
    return n;
}

int VectorMultiResolution::HalveBand(std::int32_t* v, int n, int count)
{
    for (int i = 0; i < count && n > 1; ++i)
    {
        const int pairs = n >> 1;
        // Index j is never ahead of the reads at 2j, so one array suffices: 1, 4, 9 becomes 2, 9,
        // then 5.
        for (int j = 0; j < pairs; ++j)
            v[j] = FloorMean(v[2 * j], v[2 * j + 1]);
        if (n & 1)
            v[pairs] = v[n - 1];
        n -= pairs;
    }
    return n;
}
