#pragma once
// The pixels of one label of a segment image.

#include <vector>

/// Entry k of xs and ys is one pixel (columns and rows truncated to 16 bits), in raster order.
struct CSegment
{
    std::vector<unsigned> xs;
    std::vector<unsigned> ys;
    int count = 0;
};
