/*
 * Keeps the shown interval ordered and inside the full range, which must be set first: until then
 * a shown interval is ignored, and each later full range clamps it again.
 */
#include "plots1d/Data1dInterval.h"

#include <algorithm>

void Data1dInterval::SetFullRange(double low, double high)
{
    const bool first = !m_set;
    m_set = true;
    m_fullLow = std::min(low, high);
    m_fullHigh = std::max(low, high);
    if (first)
    {
        m_low = m_fullLow;
        m_high = m_fullHigh;
    }
    else
        SetShown(m_low, m_high);
}

void Data1dInterval::SetShown(double low, double high)
{
    if (!m_set)
        return;
    // With a full range of 0 to 100, SetShown(120, 40) shows 40 to 100.
    m_low = std::clamp(std::min(low, high), m_fullLow, m_fullHigh);
    m_high = std::clamp(std::max(low, high), m_fullLow, m_fullHigh);
}

void Data1dInterval::GetInterval(double& low, double& high) const
{
    low = m_low;
    high = m_high;
}

void Data1dInterval::GetFullRange(double& low, double& high) const
{
    low = m_fullLow;
    high = m_fullHigh;
}

void Data1dInterval::Clear()
{
    *this = Data1dInterval();
}
