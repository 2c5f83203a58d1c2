#include "native/QGrayPixmap.h"

#include "base/QRect.h"
#include "numeric/MappingImageToPixmap.h"

#include <algorithm>
#include <array>
#include <new>

bool QLevelColorTable::Update(const MappingImageToPixmap& mapping)
{
    const NDynamicArray<std::int32_t>& levels = mapping.GetLevels();
    const DisplayColorTables::Table* table = DisplayColorTables::Get().GetTable(mapping.colorTable);
    if (levels.GetCount() == 0 || table == nullptr)
    {
        m_colors.clear();
        m_levels.clear();
        return false;
    }
    if (!m_colors.empty() && m_colorTable == mapping.colorTable && m_invert == mapping.invert &&
        std::equal(levels.begin(), levels.end(), m_levels.begin(), m_levels.end()) &&
        std::equal(table->begin(), table->end(), m_table.begin(),
                   [](const DisplayColorTables::Entry& a, const DisplayColorTables::Entry& b)
                   { return a.red == b.red && a.green == b.green && a.blue == b.blue; }))
        return true;

    // The palette has one entry per level and 256 at most: more would read past the colour
    // table and overflow the 8-bit level.
    const int levelCount = std::min(levels.GetCount(), MappingImageToPixmap::kLevelCount);
    std::array<std::uint32_t, MappingImageToPixmap::kLevelCount> palette{};
    for (int i = 0; i < levelCount; ++i)
    {
        const DisplayColorTables::Entry& entry =
            (*table)[std::size_t(mapping.invert ? 255 - i : i)];
        palette[std::size_t(i)] =
            std::uint32_t(entry.red) << 16 | std::uint32_t(entry.green) << 8 | entry.blue;
    }
    try
    {
        m_colors.resize(kSize);
        m_levels.assign(levels.begin(), levels.end());
    }
    catch (const std::bad_alloc&)
    {
        m_colors.clear();
        m_levels.clear();
        return false;
    }
    for (int value = 0; value < kSize; ++value)
        m_colors[std::size_t(value)] =
            palette[std::size_t(std::min(mapping.FindLevel(value), levelCount - 1))];
    m_colorTable = mapping.colorTable;
    m_invert = mapping.invert;
    m_table = *table;
    return true;
}

bool QGrayPixmap::Build(const NImage<std::uint16_t>& image, const MappingImageToPixmap& mapping,
                        const QRect& clip)
{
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
    for (int y = 0; y < size.y; ++y)
    {
        const std::uint16_t* from = image[region.top + y] + region.left;
        std::uint32_t* row = GetRow(y);
        for (int x = 0; x < size.x; ++x)
            row[x] = color[from[x]];
    }
    return true;
}
