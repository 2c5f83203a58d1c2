/*
 * Works out the band lengths of the pyramid for one vector length and grows the working buffers,
 * which are reused from block to block.
 */
#include "msrun/ScanVectorCoder.h"

namespace MSFile
{

void VectorMultiResolution::SetUp(int length)
{
    m_length = length;
    m_lowLengths.clear();
    m_highLengths.clear();
    int m = length;
    while (m > 1)
    {
        // Length 5 gives the highs 2, 1, 1 and the lows 3, 2, 1: three levels with four details.
        const int high = m >> 1;
        m -= high;
        m_highLengths.push_back(high);
        m_lowLengths.push_back(m);
    }
}

int VectorMultiResolution::GetBandLength(int level) const
{
    if (level >= GetLevelCount())
        return m_length > 0 ? 1 : 0;
    return m_lowLengths[level] + m_highLengths[level];
}

void VectorCoder::Reserve(int n, bool withCoefficients)
{
    if (int(m_work.size()) < n + 2)
        m_work.resize(std::size_t(n) + 2);
    if (int(m_states.size()) < n)
        m_states.resize(std::size_t(n));
    if (withCoefficients && int(m_coefficients.size()) < n)
        m_coefficients.resize(std::size_t(n));
}

} // namespace MSFile
