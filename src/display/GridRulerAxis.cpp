/*
 * Places the grid lines of one ruler axis. Setup stores the range and derives a label spacing from
 * the ruler font, then ComputeLines picks a round step through NiceStep, widens the range to whole
 * steps and thins the labels until they fit. The decade goes to the digits of the quantity shown,
 * so it depends on the ruler's inversion.
 */
#include "display/GridRulerAxis.h"

#include "base/NNumberStr.h"
#include "display/AdaptiveGelPaneGridRuler.h"
#include "display/GelPane.h"
#include "ui/QFont.h"

#include <algorithm>
#include <cmath>

double NiceStep(double x, int* decade)
{
    // x must be finite and non-zero, which ComputeLines checks first. For 37 the unit is 10 and f
    // is 3.7, so the candidates are 20 and 50, and 50 is nearer.
    const double magnitude = std::fabs(x);
    const int e = int(std::floor(std::log10(magnitude)));
    const double unit = std::pow(10.0, e);
    const double f = magnitude / unit;
    double lower = 1.0;
    double upper = 10.0; // f rounded up to 10
    if (f < 2.0)
    {
        lower = 1.0;
        upper = 2.0;
    }
    else if (f < 5.0)
    {
        lower = 2.0;
        upper = 5.0;
    }
    else if (f < 10.0)
    {
        lower = 5.0;
        upper = 10.0;
    }
    lower *= unit;
    upper *= unit;
    // Taken before rounding: 8 becomes step 10 but reports decade 0.
    if (decade != nullptr)
        *decade = e;
    const double chosen = magnitude - lower < upper - magnitude ? lower : upper;
    return x < 0.0 ? -chosen : chosen;
}

bool GridRulerAxis::ShowsImageX() const
{
    return (m_index == 0) != m_ruler.IsInverted();
}

int GridRulerAxis::GetLabelDigits() const
{
    return ShowsImageX() ? m_xLabelDigits : m_yLabelDigits;
}

void GridRulerAxis::Setup(double start, double end, int pixelLength, int requestedCount)
{
    m_start = start;
    m_end = end;
    m_pixelLength = pixelLength;
    m_requestedCount = requestedCount;
    int width = 0;
    int height = 0;
    BaseGelPaneGridRuler::GetFont().GetTextSize(width, height, NNumberStr(m_lastLine, 6, 3));
    const int spacing = 2 * (m_index == 0 ? width : height);
    int paneLength = 0;
    if (const GelPane* pane = m_ruler.GetPane())
        paneLength = m_index == 0 ? pane->GetSize().x : pane->GetSize().y;
    ComputeLines(paneLength, spacing);
}

void GridRulerAxis::ComputeLines(int paneLength, int labelSpacing)
{
    // Cleared first, so that an early return leaves no lines.
    m_lineCount = 0;
    m_labelMask = 0;
    const int divisions =
        m_requestedCount < 2 ? 2 : std::min(m_requestedCount, paneLength / 5);
    if (paneLength < 5 || divisions <= 0)
        return;
    const double raw = (m_end - m_start) / divisions;
    if (raw == 0.0 || !std::isfinite(raw))
        return;
    int decade = 0;
    m_step = NiceStep(raw, &decade);
    (ShowsImageX() ? m_xLabelDigits : m_yLabelDigits) = decade;
    // Rounding the quotients also serves descending ranges, whose step is negative: 97 to 3 with
    // step -10 gives lines from 100 to 0, 11 in all.
    m_firstLine = std::floor(m_start / m_step) * m_step;
    m_lastLine = std::ceil(m_end / m_step) * m_step;
    m_lineCount = int(std::lround((m_lastLine - m_firstLine) / m_step)) + 1;
    int n = m_lineCount;
    int k = 0;
    // With 11 lines, spacing 40 and 200 pixels, one halving leaves 5 labels and mask 1.
    while (std::int64_t(paneLength) < std::int64_t(n) * labelSpacing)
    {
        n /= 2;
        ++k;
    }
    m_labelMask = (1 << k) - 1;
}
