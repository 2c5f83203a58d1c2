/*
 * Turns a region of a 16-bit image into display colours by table lookup. The first Build brings a
 * colour table up to date from the mapping and hands over to the second, which clips, allocates
 * and fills the pixmap row by row.
 */
#include "native/QGrayPixmap.h"

#include "base/QRect.h"
#include "numeric/MappingImageToPixmap.h"
#include "numeric/StreamingStores.h"

#include <algorithm>
#include <array>
#include <new>

bool QGrayPixmap::Build(const NImage<std::uint16_t>& image, const MappingImageToPixmap& mapping,
                        const QRect& clip)
{
    // One table per thread is kept between calls, so threads do not share it and need no lock
    // here.
    thread_local QLevelColorTable colors;
    if (!colors.Update(mapping))
    {
        Clear();
        return false;
    }
    return Build(image, colors, clip);
}

bool QGrayPixmap::Build(const NImage<std::uint16_t>& image, const QLevelColorTable& colors,
                        const QRect& clip)
{
    const QRect whole(0, 0, image.GetWidth() - 1, image.GetHeight() - 1);
    // A clip that lies wholly outside the image leaves no region, which the size check below
    // catches.
    const QRect region = clip.IsEmpty() ? whole : QRect::Intersected(clip, whole);
    const QPoint size = region.GetSize();
    if (size.x <= 0 || size.y <= 0 || colors.IsEmpty())
    {
        Clear();
        return false;
    }
    // Every pixel is written below: a buffer large enough is kept, unfilled.
    if (!CreateUnfilled(size.x, size.y, DibRowWidth(size.x)))
        return false;
    const std::uint32_t* color = colors.GetColors();
    // A large pixmap is written around the cache: it does not fit there anyway.
    const bool stream =
        streaming::Pays(std::size_t(size.x) * std::size_t(size.y) * sizeof(std::uint32_t));
    for (int y = 0; y < size.y; ++y)
    {
        // Row y of the pixmap comes from image row region.top + y.
        const std::uint16_t* from = image[region.top + y] + region.left;
        std::uint32_t* row = GetRow(y);
        int x = 0;
        if (stream)
        {
            // Single pixels are written until the address is aligned for the four-pixel stores.
            for (; x < size.x && !streaming::Aligned(row + x); ++x)
                row[x] = color[from[x]];
            for (; x + 4 <= size.x; x += 4)
                streaming::Store4(row + x, color[from[x]], color[from[x + 1]],
                                  color[from[x + 2]], color[from[x + 3]]);
        }
        // Takes the up to three pixels left over, or the whole row when not streaming.
        for (; x < size.x; ++x)
            row[x] = color[from[x]];
    }
    // Streaming stores are weakly ordered; the fence makes them complete before later writes are
    // seen.
    if (stream)
        streaming::StreamFence();
    return true;
}
