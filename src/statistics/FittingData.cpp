/*
 * Fits a straight line through paired values by orthogonal regression and writes it out as text.
 * Fit stores the points, sums their squared deviations and cross products about the means in
 * double, and keeps slope, intercept and correlation as floats. AppendFormula only reads those
 * results, so before a Fit it shows the initial slope 1 and intercept 0.
 */
#include "statistics/FittingData.h"

#include "base/NNumberStr.h"

#include <cmath>
#include <string>

void FittingData::Fit(std::span<const float> x, std::span<const float> y)
{
    if (x.size() != y.size())
        return;
    SetValues(x, y);
    // A single point is joined to the origin: (2, 4) gives slope 2 and intercept 0. Without
    // points, both blocks run and the line is y = x.
    if (m_x.GetCount() < 2)
    {
        m_x.Add(0.0f);
        m_y.Add(0.0f);
    }
    if (m_x.GetCount() < 2)
    {
        m_x.Add(1.0f);
        m_y.Add(1.0f);
    }
    const int n = m_x.GetCount();
    double mx = 0.0;
    double my = 0.0;
    for (int i = 0; i < n; ++i)
    {
        mx += m_x[i];
        my += m_y[i];
    }
    mx /= n;
    my /= n;
    double sxx = 0.0;
    double syy = 0.0;
    double sxy = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double dx = m_x[i] - mx;
        const double dy = m_y[i] - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    // Relative to the spread of the data, so that the unit of the values does not matter.
    const double scale = 1e-10 * (sxx + syy);
    double slope = 0.0;
    double correlation = 1.0;
    if (std::fabs(sxy) > scale && sxx > scale && syy > scale)
    {
        // The plus root gives the slope the sign of sxy. For (0, 0) and (1, 1) all three sums are
        // 0.5, so the slope is (0 + 1) / 1 = 1.
        slope = (syy - sxx + std::sqrt((syy - sxx) * (syy - sxx) + 4.0 * sxy * sxy)) / (2.0 * sxy);
        correlation = sxy / std::sqrt(sxx * syy);
    }
    double intercept = my - slope * mx;
    // Checked after narrowing, since a finite double can overflow a float.
    if (!std::isfinite(float(slope)) || !std::isfinite(float(intercept)) ||
        !std::isfinite(correlation))
    {
        slope = 0.0;
        correlation = 1.0;
        intercept = std::isfinite(float(my)) ? my : 0.0;
    }
    m_slope = float(slope);
    m_intercept = float(intercept);
    m_correlation = float(correlation);
}

void FittingData::AppendFormula(bool showCorrelation, bool showCount, bool newLines,
                                NString& text) const
{
    const NStr separator(newLines ? "\n" : ", ");
    text.Append(NNumberStr(m_slope, 3, 3), NStr(" *X "), NStr(m_intercept >= 0.0f ? "+" : "-"),
                NStr(" "), NNumberStr(std::fabs(m_intercept), 3, 3));
    if (showCorrelation)
        text.Append(separator, NStr("Corr: "), NNumberStr(m_correlation, 4, 3));
    if (showCount)
        text.Append(separator, NStr("Count: "), NStr(std::to_string(m_count).c_str()));
}
