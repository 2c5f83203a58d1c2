/*
 * Stores points as two parallel arrays, with titles and ranges that are set separately and not
 * derived from the points.
 */
#include "statistics/XYData.h"

void XYData::GetPoint(int index, float& x, float& y) const
{
    x = m_x[index];
    y = m_y[index];
}

void XYData::SetValues(std::span<const float> x, std::span<const float> y)
{
    m_x.CopyFrom(x.data(), int(x.size()));
    m_y.CopyFrom(y.data(), int(y.size()));
    // The count follows x alone, so y must be at least as long.
    m_count = int(x.size());
}

void XYData::SetRange(float minimum, float maximum, bool horizontal)
{
    (horizontal ? m_xMin : m_yMin) = minimum;
    (horizontal ? m_xMax : m_yMax) = maximum;
}

void XYData::SetTitles(const NBaseString& xTitle, const NBaseString& yTitle)
{
    m_xTitle = xTitle;
    m_yTitle = yTitle;
}
