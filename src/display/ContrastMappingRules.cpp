/*
 * Converts between grey values, fractions of a range, bar columns and percents, and follows a drag
 * of the range handles. Values reach the bar through Fraction and HandlePosition and come back
 * through PositionFraction and ValueOfFraction. HandleDrag needs Press before Move: Move works
 * from the positions stored at the press, and the origin getters then tell which end moved and
 * which stayed.
 */
#include "display/ContrastMappingRules.h"

#include "base/NNumberStr.h"
#include "display/ConstrastMappingParam.h"

#include <algorithm>
#include <cmath>

namespace ContrastMappingRules
{
namespace
{
int Round(double v)
{
    return int(std::lround(v));
}
} // namespace

double BendingOfTrackBar(int b)
{
    // The two sides are reciprocal: position 5 gives 3.0 and position -5 gives 1/3.
    return b >= 0 ? 1.0 + b / 2.5 : 1.0 / (1.0 + std::abs(b) / 2.5);
}

int TrackBarOfBending(double x)
{
    // Raised first because 1.0 / x below must not divide by zero.
    x = ConstrastMappingParam::ValidBending(float(x));
    // Inverse of BendingOfTrackBar: 3.0 gives 5 and 1/3 gives -5. Bendings beyond the bar's reach
    // end at its limits: 10.0 comes to 23 and is clamped to 10.
    const int b = x >= 1.0 ? Round((x - 1.0) * 2.5) : -Round((1.0 / x - 1.0) * 2.5);
    return std::clamp(b, kTrackMin, kTrackMax);
}

double Fraction(std::int32_t value, std::int32_t first, std::int32_t last)
{
    if (last <= first)
        return 0.0;
    // Subtracted as doubles, since the distance between two 32-bit values can overflow an int.
    return std::clamp((double(value) - first) / (double(last) - first), 0.0, 1.0);
}

void HandleFractions(std::int32_t minGray, std::int32_t maxGray, std::int32_t first,
                     std::int32_t last, double& f1, double& f2)
{
    f1 = Fraction(minGray, first, last);
    f2 = Fraction(maxGray, first, last);
    f1 = std::min(f1, f2);
}

int HandlePosition(int left, int right, double f)
{
    return left + Round((right - left) * f);
}

double PositionFraction(int left, int right, int x)
{
    if (right <= left)
        return 0.0;
    return std::clamp(double(x - left) / (right - left), 0.0, 1.0);
}

std::int32_t ValueOfFraction(double f, std::int32_t first, std::int32_t last)
{
    return std::int32_t(first + std::llround(f * (double(last) - first)));
}

int HandleWidth(int xmin, int xmax)
{
    const int distance = xmax - xmin;
    return distance <= kNarrowHandles ? distance / 2 : kHandleWidth;
}

int RampEntry(int x, int xmin, int xmax, bool invert)
{
    // With handles at 10 and 20 the divisor is 9: column 15 gives 142, column 19 already reaches
    // 255, and column 20 would give 283 without the clamp.
    int entry = 0;
    if (x < xmin)
        entry = 0;
    else if (x > xmax)
        entry = 255;
    else if (xmax - xmin - 1 <= 0)
        entry = 0; // no room for a ramp: one colour
    else
        entry = std::clamp(Round(double(x - xmin) * 255.0 / (xmax - xmin - 1)), 0, 255);
    return invert ? 255 - entry : entry;
}

int StripColumnEnd(int left, int c, int width)
{
    // Each end is rounded from the whole width, not added up from rounded column widths, so no
    // error accumulates and column 255 ends exactly at left + width. On a strip narrower than 256
    // pixels some columns are empty: at width 100, column 0 ends at left.
    return left + Round(double(c + 1) * width / 256.0);
}

NString PercentText(std::int32_t value, std::int32_t first, std::int32_t last, bool isMax)
{
    double p = isMax ? 100.0 : 0.0;
    if (last > first)
        p = 100.0 * (double(value) - first) / (double(last) - first);
    return NString(NNumberStr(p, 3, 3));
}

std::int32_t ValueOfPercent(double p, std::int32_t first, std::int32_t last)
{
    return std::int32_t(first + std::llround((double(last) - first) * p / 100.0));
}

HandleDrag::HandleDrag(int left, int right, int xmin, int xmax)
    : m_left(left), m_right(right), m_xmin(xmin), m_xmax(xmax)
{
}

HandleDrag::Grab HandleDrag::Press(int x)
{
    m_startMin = m_xmin;
    m_startMax = m_xmax;
    m_pressX = x;
    const int toMin = std::abs(x - m_xmin);
    const int toMax = std::abs(x - m_xmax);
    // When both handles share a column the max one is taken; it can still be dragged to either
    // side, because Move sorts the pair.
    if (toMax <= kGrabDistance && toMax <= toMin)
    {
        m_grab = Grab::Max;
        m_fixedOrigin = kWasMin;
        m_dragged = m_xmax;
    }
    else if (toMin <= kGrabDistance)
    {
        m_grab = Grab::Min;
        m_fixedOrigin = kWasMax;
        m_dragged = m_xmin;
    }
    else if (x > m_xmin && x < m_xmax)
    {
        m_grab = Grab::Both;
    }
    else
    {
        m_grab = Grab::None;
    }
    return m_grab;
}

bool HandleDrag::Move(int x)
{
    const int oldMin = m_xmin;
    const int oldMax = m_xmax;
    switch (m_grab)
    {
    case Grab::None:
        return false;
    case Grab::Both:
    {
        // One clamped offset serves both handles, so their distance is kept at the bar's ends.
        // With a bar of 0 to 100 and handles at 20 and 50, the offset stays within -20 to 50. The
        // handles must lie on the bar for these limits to be in order.
        const int d = std::clamp(x - m_pressX, m_left - m_startMin, m_right - m_startMax);
        m_xmin = m_startMin + d;
        m_xmax = m_startMax + d;
        break;
    }
    case Grab::Min:
    case Grab::Max:
    {
        // The handles may cross: with 40 fixed as the old min, dragging the max from 60 to 30
        // gives the pair 30 and 40. GetMinOrigin then answers kMoved and GetMaxOrigin answers
        // kWasMin.
        const int fixed = m_fixedOrigin == kWasMin ? m_startMin : m_startMax;
        m_dragged = std::clamp(x, m_left, m_right);
        m_xmin = std::min(fixed, m_dragged);
        m_xmax = std::max(fixed, m_dragged);
        break;
    }
    }
    return m_xmin != oldMin || m_xmax != oldMax;
}

int HandleDrag::GetMinOrigin() const
{
    switch (m_grab)
    {
    case Grab::None:
        return kWasMin;
    case Grab::Both:
        return m_xmin == m_startMin ? kWasMin : kMoved;
    default:
        break;
    }
    const int fixed = m_fixedOrigin == kWasMin ? m_startMin : m_startMax;
    // The fixed handle is the min one unless the dragged one lies below it.
    return m_dragged < fixed ? kMoved : m_fixedOrigin;
}

int HandleDrag::GetMaxOrigin() const
{
    switch (m_grab)
    {
    case Grab::None:
        return kWasMax;
    case Grab::Both:
        return m_xmax == m_startMax ? kWasMax : kMoved;
    default:
        break;
    }
    const int fixed = m_fixedOrigin == kWasMin ? m_startMin : m_startMax;
    return m_dragged < fixed ? m_fixedOrigin : kMoved;
}
} // namespace ContrastMappingRules
