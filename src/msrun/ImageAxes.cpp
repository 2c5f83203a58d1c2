/*
 * Converts between image pixels and axis values over an x and a y axis. The work is done in axis
 * order, and a transposed image swaps only the pixel or size pair, never the value pair.
 * AxisWithArrayImplementation finds the index nearest to a value by binary search, so its array
 * must be sorted, rising or falling. Both axes are dereferenced without a check and must exist
 * before these calls.
 */
#include "msrun/ImageAxes.h"

#include <algorithm>
#include <cmath>

namespace
{

// An absolute distance: on an axis from 10 to 20, the value 20.0000005 still maps to the last
// index.
constexpr double kEndTolerance = 1e-6;

bool InAxis(const ImageAxes::Axis& axis, int index)
{
    return index >= 0 && index < axis.GetSize();
}

} // namespace

// Codes outside 0 to 11 give "Undefined".
const NStr& GetAxisUnitName(int code)
{
    static const NStr kNames[] = {"Undefined", "YPosAbs",   "XPixels", "YPixels",
                                  "SpecIndex", "MassIndex", "mn",      "sec",
                                  "m/z",       "pI",        "MW",      "Intensity"};
    constexpr int kCount = int(sizeof(kNames) / sizeof(kNames[0]));
    return kNames[code >= 0 && code < kCount ? code : 0];
}

void ImageAxes::PixelToValue(const int pixel[2], double value[2]) const
{
    const Axis& x = *GetXAxis();
    const Axis& y = *GetYAxis();
    // When transposed, pixel {3, 7} reads the x axis at 7 and the y axis at 3.
    const int first = m_transposed ? pixel[1] : pixel[0];
    const int second = m_transposed ? pixel[0] : pixel[1];
    value[0] = InAxis(x, first) ? x.GetValue(first) : kNoValue;
    value[1] = InAxis(y, second) ? y.GetValue(second) : kNoValue;
}

void ImageAxes::ValueToPixel(const double value[2], int pixel[2]) const
{
    const int first = GetXAxis()->GetIndex(value[0]);
    const int second = GetYAxis()->GetIndex(value[1]);
    pixel[0] = m_transposed ? second : first;
    pixel[1] = m_transposed ? first : second;
}

int ImageAxes::GetXUnit() const
{
    return GetXAxis()->GetUnit();
}

int ImageAxes::GetYUnit() const
{
    return GetYAxis()->GetUnit();
}

void ImageAxes::GetImageSize(int size[2]) const
{
    const int first = GetXAxis()->GetSize();
    const int second = GetYAxis()->GetSize();
    size[0] = m_transposed ? second : first;
    size[1] = m_transposed ? first : second;
}

int ImageAxes::AxisWithArrayImplementation::GetIndex(double value) const
{
    const int n = m_values.GetCount();
    // NaN is caught here because it fails every comparison below and would pass the range test.
    if (n == 0 || std::isnan(value))
        return kNoPixel;
    const double front = m_values[0];
    const double back = m_values[n - 1];
    if (std::fabs(front - value) < kEndTolerance)
        return 0;
    if (std::fabs(back - value) < kEndTolerance)
        return n - 1;
    // Testing against both ends covers rising and falling arrays alike.
    if ((value > front && value > back) || (value < front && value < back))
        return kNoPixel;
    const double* begin = m_values.GetItems();
    if (front <= back)
    {
        const int i = int(std::lower_bound(begin, begin + n, value) - begin);
        if (i <= 0)
            return i;
        // Picks the nearer neighbour; a tie goes to the larger value. In 10, 20, 30 the value 14
        // finds i = 1 and, as 4 < 6, answers 0, while 15 answers 1.
        return value - m_values[i - 1] < m_values[i] - value ? i - 1 : i;
    }
    // Descending: the values not below value form a prefix.
    const int j =
        int(std::partition_point(begin, begin + n, [value](double v) { return v >= value; }) -
            begin) -
        1;
    if (j >= n - 1)
        return j;
    // In 30, 20, 10 the value 24 gives j = 0 and, as 4 < 6, answers 1; a tie again goes to the
    // larger value.
    return value - m_values[j + 1] < m_values[j] - value ? j + 1 : j;
}

void ImageAxes::AxisWithArrayImplementation::Crop(int first, int last)
{
    // Limits beyond the ends are clamped, so Crop(-2, 3) keeps indices 0 to 3 of a longer axis.
    first = std::max(first, 0);
    last = std::min(last, GetSize() - 1);
    if (first > last)
    {
        m_values.SetCount(0);
        return;
    }
    const int count = last - first + 1;
    // The kept values move to the front before SetCount cuts the tail; the other order could lose
    // them.
    std::copy(m_values.begin() + first, m_values.begin() + last + 1, m_values.begin());
    m_values.SetCount(count);
}

std::unique_ptr<ImageAxes::Axis> ImageAxes::AxisWithArrayImplementation::Clone() const
{
    auto copy = std::make_unique<AxisWithArrayImplementation>();
    copy->m_unit = m_unit;
    copy->m_values = m_values;
    return copy;
}
