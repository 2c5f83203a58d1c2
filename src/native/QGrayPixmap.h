#pragma once

#include "native/QPixmap.h"
#include "numeric/DisplayColorTables.h"
#include "numeric/NImage.h"

#include <cstdint>
#include <vector>

class MappingImageToPixmap;
class QRect;

/// The pixel colour of every 16-bit intensity under a mapping: the colour of its level
/// (MappingImageToPixmap::FindLevel), entry i of the mapping's display colour table for level i
/// (255 - i when inverted); at most 256 levels count, and higher levels show the last one.
/// Built once per mapping, so that a pixmap is one look-up per pixel.
class QLevelColorTable
{
public:
    static constexpr int kSize = 65536;

    /// Rebuilds the table unless it was built from the same levels, colour table number, invert
    /// flag and table colours. False, and emptied, when the mapping has no levels or no colour
    /// table, or the memory cannot be had.
    [[nodiscard]] bool Update(const MappingImageToPixmap& mapping);

    [[nodiscard]] bool IsEmpty() const { return m_colors.empty(); }
    /// kSize colours, indexed by intensity; valid while not empty.
    [[nodiscard]] const std::uint32_t* GetColors() const { return m_colors.data(); }

private:
    std::vector<std::int32_t> m_levels;
    std::int32_t m_colorTable = -1;
    bool m_invert = false;
    DisplayColorTables::Table m_table{};
    std::vector<std::uint32_t> m_colors;
};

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
