/*
 * Flattens a mapping's intensity-to-level search and level-to-colour table into one array indexed
 * by intensity. Update compares the mapping with the copies kept from the last build and rebuilds
 * only on a difference. A failure empties the colours, so the next call cannot take the early
 * return.
 */
#include "numeric/QLevelColorTable.h"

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
        // Inverted, level 0 takes entry 255 and level 10 entry 245, even with fewer than 256
        // levels.
        const DisplayColorTables::Entry& entry =
            (*table)[std::size_t(mapping.invert ? 255 - i : i)];
        palette[std::size_t(i)] =
            std::uint32_t(entry.red) << 16 | std::uint32_t(entry.green) << 8 | entry.blue;
    }
    try
    {
        m_colors.resize(kSize);
        // The full list is kept, even past 256 levels, because the comparison above runs over its
        // whole length.
        m_levels.assign(levels.begin(), levels.end());
    }
    catch (const std::bad_alloc&)
    {
        m_colors.clear();
        m_levels.clear();
        return false;
    }
    // With 300 levels, levelCount is 256 and level 280 takes palette entry 255.
    for (int value = 0; value < kSize; ++value)
        m_colors[std::size_t(value)] =
            palette[std::size_t(std::min(mapping.FindLevel(value), levelCount - 1))];
    m_colorTable = mapping.colorTable;
    m_invert = mapping.invert;
    m_table = *table;
    return true;
}
