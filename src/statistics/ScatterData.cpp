#include "statistics/ScatterData.h"

void ScatterData::GetPoint(int index, float& x, float& y) const
{
    x = m_plotX[index];
    y = m_plotY[index];
}

void ScatterData::Set(Gel* xRun, Gel* yRun, const std::vector<int>& rows,
                      std::span<const float> x, std::span<const float> y,
                      const NBaseString& xTitle, const NBaseString& yTitle)
{
    Fit(x, y);
    m_xRun = xRun;
    m_yRun = yRun;
    m_rows = rows;
    SetTitles(xTitle, yTitle);
}

void ScatterData::SetPlotValues(std::span<const float> x, std::span<const float> y)
{
    m_plotX.CopyFrom(x.data(), int(x.size()));
    m_plotY.CopyFrom(y.data(), int(y.size()));
}
