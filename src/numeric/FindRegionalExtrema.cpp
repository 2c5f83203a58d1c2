#include "numeric/FindRegionalExtrema.h"

#include "numeric/ValueRange.h"

#include <array>

namespace
{
// The neighbours of one side (codes 4, 4 - step, ... > 0), as image and mask offsets.
struct HalfNeighbourhood
{
    std::array<int, 4> image{};
    std::array<int, 4> mask{};
    int count = 0;
};

template <bool kMaxima>
bool Beats(int neighbour, int v)
{
    return kMaxima ? neighbour > v : neighbour < v;
}

// Rejected when a neighbour beats v, or equals it while its mask is already 0.
template <bool kMaxima>
bool IsRejected(const int* pixel, const std::uint8_t* maskPixel, const HalfNeighbourhood& side)
{
    const int v = *pixel;
    for (int j = 0; j < side.count; ++j)
    {
        const int neighbour = pixel[side.image[j]];
        if (Beats<kMaxima>(neighbour, v) || (neighbour == v && maskPixel[side.mask[j]] == 0))
            return true;
    }
    return false;
}

template <bool kMaxima>
void Label(NImage<int>& image, NImage<std::uint8_t>& mask, std::uint8_t label,
           bool eightConnected)
{
    std::array<int, 8> imageOffsets{};
    std::array<int, 8> maskOffsets{};
    int step = 1;
    image.GetNeighbourhood(eightConnected, imageOffsets, step);
    mask.GetNeighbourhood(eightConnected, maskOffsets, step);
    HalfNeighbourhood before;
    HalfNeighbourhood after;
    for (int k = 4; k > 0; k -= step)
    {
        before.image[before.count] = imageOffsets[k];
        before.mask[before.count++] = maskOffsets[k];
        after.image[after.count] = -imageOffsets[k];
        after.mask[after.count++] = -maskOffsets[k];
    }
    const int width = image.GetWidth();
    const int height = image.GetHeight();

    // Forward: the neighbours already passed (left, up-left, up, up-right).
    for (int y = 0; y < height; ++y)
    {
        const int* row = image[y];
        std::uint8_t* maskRow = mask[y];
        for (int x = 0; x < width; ++x)
            maskRow[x] = IsRejected<kMaxima>(row + x, maskRow + x, before) ? 0 : label;
    }
    // Backward: the opposite neighbours, for the survivors only.
    for (int y = height - 1; y >= 0; --y)
    {
        const int* row = image[y];
        std::uint8_t* maskRow = mask[y];
        for (int x = width - 1; x >= 0; --x)
        {
            if (maskRow[x] != 0 && IsRejected<kMaxima>(row + x, maskRow + x, after))
                maskRow[x] = 0;
        }
    }
    if (label == 0)
        return;
    // Plateaus: a labelled area touching an equal pixel that was rejected is not an extremum.
    const int maskStride = mask.GetStride();
    for (int y = height - 1; y >= 0; --y)
    {
        const int* row = image[y];
        const std::uint8_t* maskRow = mask[y];
        for (int x = 0; x < width; ++x)
        {
            if (maskRow[x] != label)
                continue;
            for (int k = 0; k < 8; k += step)
            {
                if (maskRow[x + maskOffsets[k]] == 0 && row[x + imageOffsets[k]] == row[x])
                {
                    mask.FloodFill(y * maskStride + x, 0, eightConnected);
                    break;
                }
            }
        }
    }
}
} // namespace

bool FindRegionalExtrema(NImage<int>& image, NImage<std::uint8_t>& mask, std::uint8_t label,
                         bool eightConnected, bool maxima)
{
    // The margin ring replaces every edge test: no margin pixel beats an image pixel.
    if (!image.EnlargeMargin(1))
        return false;
    constexpr TRange<int> range = ValueRange<int>();
    image.FillMargin(maxima ? range.first : range.last);
    if (!mask.Allocate(image.GetSize(), 1, false))
        return false;
    mask.FillMargin(0);
    if (maxima)
        Label<true>(image, mask, label, eightConnected);
    else
        Label<false>(image, mask, label, eightConnected);
    return true;
}
