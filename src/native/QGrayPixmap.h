#pragma once

#include "native/QPixmap.h"
#include "numeric/NImage.h"

#include <cstdint>

class MappingImageToPixmap;
class QRect;

/// A pixmap of a region of a 16-bit image, each pixel the colour of its display level.
class QGrayPixmap : public QPixmap
{
public:
    /// Builds from clip cut to the image (an empty clip means the whole image): rows as wide as
    /// DibRowWidth of the region's width, padded with 0, the size the region's. Colour of level i
    /// is entry i of the mapping's display colour table (255 - i when inverted); at most 256
    /// levels count, and higher levels show the last one. False, and cleared, when the region
    /// is empty, the mapping has no levels or colour table, or the memory cannot be had.
    [[nodiscard]] bool Build(const NImage<std::uint16_t>& image,
                             const MappingImageToPixmap& mapping, const QRect& clip);
};
