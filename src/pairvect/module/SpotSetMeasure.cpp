// Measuring a spot set by hand: a polar contour drawn on a canvas, filled, quantified per image.

#include "pairvect/detect/CRawImg.h"
#include "pairvect/module/CCoContour.h"
#include "pairvect/module/CCoImage.h"
#include "pairvect/module/CCoSpot.h"
#include "pairvect/module/CCoSpotMap.h"
#include "pairvect/module/CCoSpotMapGroup.h"
#include "pairvect/module/CCoSpotSet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Drawn pixels may lie a row or column outside the canvas the contour's extent gives: the
// canvas gets this margin on every side, and the fill stays inside the extent.
constexpr int kMargin = 2;

/// v rounded away from zero as the sign of s says, then truncated.
int Rounded(float v, float s)
{
    // The sign comes from the cosine or sine, which with a positive radius is the sign of v. So
    // 2.6 gives int(3.1) = 3 and -2.6 gives int(-3.1) = -3.
    return int(s > 0.0f ? v + 0.5f : v - 0.5f);
}

/// The gel pixel under canvas pixel (i, j), truncated; false outside the image.
bool GelPixel(const CCoImage& image, int x, int y, std::int64_t* value)
{
    // On false the value is left untouched; callers set it to 0 beforehand.
    if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight())
        return false;
    *value = std::int64_t(image.GetPixel(x, y));
    return true;
}

} // namespace

// Takes the background from the gel pixels under the canvas pixels set so far. It has to run
// before FillSegment, while the canvas holds just the contour; afterwards the spot's inside would
// count too.
void CCoSpot::MeasureBackground(const CRawImg<int>* canvas, const CCoImage* image, int x0, int y0)
{
    // This 0 remains when the canvas or image is null or no contour pixel lies on the image.
    SetBackground(0);
    if (!canvas || !image)
        return;
    std::vector<unsigned> values;
    for (int x = 0; x < canvas->GetWidth(); ++x)
        for (int y = 0; y < canvas->GetHeight(); ++y)
        {
            std::int64_t value = 0;
            if (canvas->Pixels()[std::size_t(y) * canvas->GetWidth() + x] > 0
                && GelPixel(*image, x0 + x, y0 + y, &value))
                values.push_back(unsigned(value));
        }
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    // The value a tenth of the way up the sorted list: of 40 pixels it is values[4], the fifth
    // smallest. With fewer than 10 pixels it is the smallest.
    SetBackground(LONG(values[values.size() / 10]));
}

// Reads the background that MeasureBackground stored, so that must come first. (x0, y0) is the gel
// position of the canvas corner, (x, y) the gel pixel whose height is taken as the peak.
void CCoSpot::Quantify(const CRawImg<int>* canvas, const CCoImage* image, int x0, int y0, int x,
                       int y)
{
    SetVolume(0);
    SetPeakHeight(0);
    if (!canvas || !image)
        return;
    const std::int64_t background = GetBackground();
    std::int64_t peak = 0;
    GelPixel(*image, x, y, &peak);
    SetPeakHeight(LONG(std::max<std::int64_t>(peak - background, 0)));
    // Pixels darker than the background lower the sum: with background 100, the values 150 and 90
    // give 50 - 10 = 40. The sum is kept in 64 bits and clamped at the end, because a large spot
    // can exceed 32 bits.
    std::int64_t volume = 0;
    for (int j = 0; j < canvas->GetHeight(); ++j)
        for (int i = 0; i < canvas->GetWidth(); ++i)
        {
            std::int64_t value = 0;
            if (canvas->Pixels()[std::size_t(j) * canvas->GetWidth() + i] > 0
                && GelPixel(*image, x0 + i, y0 + j, &value))
                volume += value - background;
        }
    SetVolume(LONG(std::clamp<std::int64_t>(volume, INT32_MIN, INT32_MAX)));
    SetNormVolume(0.0f);
    SetSlope(0.0f);
}

// Turns the polar points into canvas points around (cx, cy) and marks the edges between neighbours
// with 1. No edge is drawn from the last point back to the first, so a closed outline must repeat
// its first point.
void CCoSpotSet::DrawContour(CRawImg<int>& canvas, int cx, int cy) const
{
    const CCoContour* contour = GetContour();
    const int n = contour ? contour->GetNoOfPoints() : 0;
    if (n <= 0 || !contour->GetRadii() || !contour->GetAngles())
        return;
    const float* r = contour->GetRadii();
    const float* a = contour->GetAngles();
    const auto point = [&](int k) {
        const float c = std::cos(a[k]);
        const float s = std::sin(a[k]);
        return std::pair{cx + Rounded(r[k] * c, c), cy + Rounded(r[k] * s, s)};
    };
    const auto set = [&canvas](int x, int y) {
        if (x >= 0 && y >= 0 && x < canvas.GetWidth() && y < canvas.GetHeight())
            *canvas.At(x, y) = 1;
    };
    auto [x0, y0] = point(0);
    for (int k = 1; k < n; ++k)
    {
        const auto [x1, y1] = point(k);
        // Points are pixel corners, and the pixel marked lies to the right of the direction of
        // travel, y growing downwards. A clockwise square (0,0), (2,0), (2,2), (0,2), (0,0)
        // therefore marks the four pixels it encloses, columns 0 to 1 and rows 1 to 2. A slanting
        // step marks nothing and just moves on.
        if (x1 == x0 && y1 < y0)
            for (int j = 0; j < y0 - y1; ++j)
                set(x0, y0 - j);
        else if (x1 == x0 && y1 > y0)
            for (int j = 0; j < y1 - y0; ++j)
                set(x0 - 1, y0 + 1 + j);
        else if (y1 == y0 && x1 > x0)
            for (int j = 0; j < x1 - x0; ++j)
                set(x0 + j, y0 + 1);
        else if (y1 == y0 && x1 < x0)
            for (int j = 0; j < x0 - x1; ++j)
                set(x0 - 1 - j, y0);
        x0 = x1;
        y0 = y1;
    }
}

// Flood fill from (cx, cy) over the four direct neighbours, stopped by contour pixels and by the
// given rectangle. The rectangle must lie inside the canvas, since the indices aren't checked.
void CCoSpotSet::FillSegment(CRawImg<int>& canvas, int cx, int cy, int left, int top, int right,
                             int bottom)
{
    const int width = canvas.GetWidth();
    const int height = canvas.GetHeight();
    const auto index = [width](int x, int y) { return std::size_t(y) * width + x; };
    std::vector<int> mask(canvas.PixelCount());
    std::vector<int> filled(canvas.PixelCount(), 0);
    std::vector<int> front(canvas.PixelCount(), 0);
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask[i] = canvas.Pixels()[i] == 0 ? 1 : 0;
    if (cx >= 0 && cy >= 0 && cx < width && cy < height)
        filled[index(cx, cy)] = 1;
    // One pass grows the area by one ring. New pixels wait in front until the pass is over, so
    // that it reads just the state before it; the fill ends when a pass finds nothing.
    for (bool changed = true; changed;)
    {
        changed = false;
        for (int y = top + 1; y <= bottom - 1; ++y)
            for (int x = left + 1; x <= right - 1; ++x)
                if (filled[index(x, y)] == 0 && mask[index(x, y)] > 0
                    && (filled[index(x - 1, y)] > 0 || filled[index(x + 1, y)] > 0
                        || filled[index(x, y - 1)] > 0 || filled[index(x, y + 1)] > 0))
                {
                    front[index(x, y)] = 1;
                    changed = true;
                }
        for (std::size_t i = 0; i < filled.size(); ++i)
        {
            if (filled[i] <= 0)
                filled[i] = front[i];
            front[i] = 0;
        }
    }
    // The inside becomes 2 while the contour stays 1, and later steps count both as belonging to
    // the spot.
    for (std::size_t i = 0; i < filled.size(); ++i)
        if (filled[i] > 0)
            canvas.Pixels()[i] = 2;
}

bool CCoSpotSet::Measure(const CCoSpotMapGroup& group)
{
    const CCoContour* contour = GetContour();
    if (!contour || !contour->GetRadii() || !contour->GetAngles())
        return false;
    const float* r = contour->GetRadii();
    const float* a = contour->GetAngles();
    // Starting from 0 keeps the centre inside the extent even when the contour lies to one side of
    // it.
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int k = 0; k < contour->GetNoOfPoints(); ++k)
    {
        const float px = r[k] * std::cos(a[k]);
        const float py = r[k] * std::sin(a[k]);
        if (px < float(minX))
            minX = int(px);
        if (px > float(maxX))
            maxX = int(px);
        if (py < float(minY))
            minY = int(py);
        if (py > float(maxY))
            maxY = int(py);
    }
    // The contour's extent (width x height, position at (cx, cy)) inside a margin.
    const int width = maxX - minX + 2;
    const int height = maxY - minY + 2;
    // Height goes first. With px from -3.4 to 2.8, minX is -3 and maxX 2, so width is 7, the
    // canvas 11 wide and cx 6.
    CRawImg<int> canvas(height + 2 * kMargin, width + 2 * kMargin);
    const int cx = 1 - minX + kMargin;
    const int cy = -minY + kMargin;
    DrawContour(canvas, cx, cy);
    const LONG x = GetXPosition();
    const LONG y = GetYPosition();
    // Puts canvas pixel (cx, cy) on the spot set's position: x = 100 and cx = 6 give x0 = 94.
    const int x0 = int(x) - cx;
    const int y0 = int(y) - cy;
    const SHORT spots = GetSpotCount();
    // Spots and spot maps count from 1 and belong together by number. A number without spot, map
    // or image is skipped and its spot keeps its old values.
    const auto eachSpot = [&](auto measure) {
        for (SHORT m = 1; m <= spots; ++m)
        {
            const CCoSpotMap* map = group.GetSpotMap(m);
            const CCoImage* image = map ? map->GetImage() : nullptr;
            if (CCoSpot* spot = GetSpot(m); spot && image)
                measure(*spot, *image);
        }
    };
    eachSpot([&](CCoSpot& spot, const CCoImage& image) {
        spot.MeasureBackground(&canvas, &image, x0, y0);
    });
    FillSegment(canvas, cx, cy, kMargin, kMargin, kMargin + width - 1, kMargin + height - 1);
    eachSpot([&](CCoSpot& spot, const CCoImage& image) {
        spot.Quantify(&canvas, &image, x0, y0, int(x), int(y));
    });
    const long area = long(std::count_if(canvas.Pixels(), canvas.Pixels() + canvas.PixelCount(),
                                         [](int value) { return value > 0; }));
    // Radius of the circle with the same area: 314 pixels give about 10. The area counts canvas
    // pixels, including those beyond the image's edge.
    SetRadius(float(std::sqrt(double(area) / 3.141592654)));
    SetArea(LONG(area));
    return true;
}

bool CCoSpotMapGroup::MeasureSpotSet(LONG k)
{
    CCoSpotSet* set = GetSpotSet(k);
    return set && set->Measure(*this);
}
