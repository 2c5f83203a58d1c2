#pragma once

#include "numeric/NImage.h"

#include <cstdint>

class IntensityHistogram;
class QRect;

/// The 16-bit raster in which an MS-Run pane keeps the intensities of the region it shows.
class GalvImage : public NImage<std::uint16_t>
{
public:
    /// Adds the pixels of rect (cut to the image; the whole image when nothing of it is left) to
    /// histogram, row by row from the top.
    void AccumulateHistogram(IntensityHistogram& histogram, const QRect& rect) const;
};
