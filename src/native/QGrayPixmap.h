#pragma once

#include "native/QPixmap.h"
#include "numeric/QLevelColorTable.h"
#include "numeric/NImage.h"

#include <cstdint>

class MappingImageToPixmap;
class QRect;

/// A pixmap of a region of a 16-bit image, each pixel the colour of its display level.
class QGrayPixmap : public QPixmap
{
public:
    /// Builds from clip cut to the image (an empty clip means the whole image): rows as wide as
    /// DibRowWidth of the region's width, padded with 0, the size the region's; the colours are
    /// those of QLevelColorTable. False, and cleared, when the region is empty, the mapping has
    /// no levels or colour table, or the memory cannot be had. Keeps the colour table of the
    /// last mapping of its thread.
    [[nodiscard]] bool Build(const NImage<std::uint16_t>& image,
                             const MappingImageToPixmap& mapping, const QRect& clip);
    /// The same through a table already built; false, and cleared, for an empty table.
    [[nodiscard]] bool Build(const NImage<std::uint16_t>& image, const QLevelColorTable& colors,
                             const QRect& clip);
};
