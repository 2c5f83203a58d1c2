#pragma once

#include "numeric/DisplayColorTables.h"

#include <cstdint>
#include <vector>

class MappingImageToPixmap;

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
