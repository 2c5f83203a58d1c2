/*
 * Makes a single Isotope at the strongest pixel near a given rectangle. Both entry points grow the
 * rectangle by margins, cut it to the image, read it at full resolution and search it column by
 * column. They differ in the box they give the peak and in what they return when nothing can be
 * read: one a peak of value 0, the other null.
 */
#include "detection/PeakFromBox.h"

#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "msrun/MSDataAccess.h"
#include "numeric/NImage.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
/// rect cut to image; empty when they do not meet.
QRect Clip(const QRect& rect, const QRect& image)
{
    return QRect(std::max(rect.left, image.left), std::max(rect.top, image.top),
                 std::min(rect.right, image.right), std::min(rect.bottom, image.bottom));
}

// The target size equals the size of rect, and a result of another size counts as a failure. One
// image pixel is thus one MS-Run pixel, and callers can add an offset in image to the corner of
// rect.
bool Read(Gel& msRun, const QRect& rect, NImage<std::int32_t>& image)
{
    MSDataAccess* access = msRun.GetDataAccess();
    return access != nullptr && !rect.IsEmpty() &&
           access->ReadRegion(rect.left, rect.top, rect.right, rect.bottom, rect.GetSize(), image,
                              nullptr) &&
           image.GetWidth() == rect.GetSize().x && image.GetHeight() == rect.GetSize().y;
}

/// The largest value of image and its place; column by column, then row by row, so that equal
/// maxima keep the first met.
std::int32_t Strongest(const NImage<std::int32_t>& image, QPoint& at)
{
    // Only a greater value moves at, so it keeps the caller's value if every pixel holds the
    // lowest 32-bit number; callers set it beforehand.
    std::int32_t best = std::numeric_limits<std::int32_t>::min();
    for (int x = 0; x < image.GetWidth(); ++x)
        for (int y = 0; y < image.GetHeight(); ++y)
            if (image[y][x] > best)
            {
                best = image[y][x];
                at = QPoint(x, y);
            }
    return best;
}
} // namespace

std::unique_ptr<Isotope> CreatePeakFromBox(Gel& msRun, const QRect& box, int columnMargin,
                                           int rowMargin)
{
    QRect provisional = box;
    if (box.IsEmpty() || (box.left == box.right && box.top == box.bottom))
        provisional = QRect(box.left - 5, box.top - 5, box.left + 5, box.top + 5);
    const QPoint size = box.GetSize();
    const QPoint centre(box.left + size.x / 2, box.top + size.y / 2);
    const QRect whole = msRun.GetImageRect();
    // The margins are added to box, not to provisional: a one-pixel box with margins of 2 is
    // searched over 5 x 5 pixels, although its peak gets a box of 11 x 11.
    const QRect search = Clip(QRect(box.left - columnMargin, box.top - rowMargin,
                                    box.right + columnMargin, box.bottom + rowMargin),
                              whole);

    auto peak = std::make_unique<Isotope>();
    NImage<std::int32_t> image;
    if (!Read(msRun, search, image))
    {
        peak->SetMeasures(0.0f, 0.0f, 0.0f, 0.0f);
        peak->SetPositionAndBox(centre, provisional);
        return peak;
    }
    QPoint at(0, 0);
    const std::int32_t best = Strongest(image, at);
    const QPoint position(search.left + at.x, search.top + at.y);
    // The box moves by the distance from centre to position: columns 10 to 16 with centre 13 and
    // the strongest pixel at 15 become 12 to 18. It may reach beyond the image.
    const QRect peakBox(provisional.left + position.x - centre.x,
                        provisional.top + position.y - centre.y,
                        provisional.right + position.x - centre.x,
                        provisional.bottom + position.y - centre.y);
    double volume = 0.0;
    NImage<std::int32_t> inBox;
    // Only the part of the box inside the image is summed; if it cannot be read, the volume stays
    // 0. The sum is a double because many 32-bit values could overflow an integer of that size.
    if (Read(msRun, Clip(peakBox, whole), inBox))
        for (int y = 0; y < inBox.GetHeight(); ++y)
            for (int x = 0; x < inBox.GetWidth(); ++x)
                volume += inBox[y][x];
    peak->SetMeasures(float(best), float(volume), 0.0f, 0.0f);
    peak->SetPositionAndBox(position, peakBox);
    return peak;
}

std::unique_ptr<Isotope> CreatePeakAround(Gel& msRun, const QRect& rect, int halfWidth,
                                          int halfHeight)
{
    const QRect search = Clip(QRect(rect.left - halfWidth, rect.top - halfHeight,
                                    rect.right + halfWidth, rect.bottom + halfHeight),
                              msRun.GetImageRect());
    NImage<std::int32_t> image;
    if (!Read(msRun, search, image))
        return nullptr;
    QPoint at(0, 0);
    const std::int32_t best = Strongest(image, at);
    const QPoint position(search.left + at.x, search.top + at.y);
    auto peak = std::make_unique<Isotope>();
    // The box is one pixel, so its volume equals its value.
    peak->SetMeasures(float(best), float(best), 0.0f, 0.0f);
    peak->SetPositionAndBox(position, QRect(position.x, position.y, position.x, position.y));
    return peak;
}
