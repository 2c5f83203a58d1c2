/*
 * Feeds the pixels of a rectangle with inclusive edges into a histogram.
 */
#include "msrun/GalvImage.h"

#include "base/QRect.h"
#include "numeric/IntensityHistogram.h"

#include <algorithm>

void GalvImage::AccumulateHistogram(IntensityHistogram& histogram, const QRect& rect) const
{
    // In an image 100 pixels wide, a right edge of 150 becomes 99, the last column.
    QRect area(std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, GetWidth() - 1),
               std::min(rect.bottom, GetHeight() - 1));
    if (area.IsEmpty())
        area = QRect(0, 0, GetWidth() - 1, GetHeight() - 1);
    for (int y = area.top; y <= area.bottom; ++y)
    {
        const std::uint16_t* row = (*this)[y];
        for (int x = area.left; x <= area.right; ++x)
            histogram.Add(row[x]);
    }
}
