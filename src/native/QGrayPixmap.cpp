#include "native/QGrayPixmap.h"

#include "base/QRect.h"
#include "numeric/DisplayColorTables.h"
#include "numeric/MappingImageToPixmap.h"

#include <algorithm>
#include <array>

bool QGrayPixmap::Build(const NImage<std::uint16_t>& image, const MappingImageToPixmap& mapping,
                        const QRect& clip)
{
    Clear();
    const QRect whole(0, 0, image.GetWidth() - 1, image.GetHeight() - 1);
    const QRect region = clip.IsEmpty() ? whole : QRect::Intersected(clip, whole);
    const QPoint size = region.GetSize();
    if (size.x <= 0 || size.y <= 0)
        return false;

    // The palette has one entry per level and 256 at most: more would read past the colour
    // table and overflow the 8-bit level.
    const int levelCount =
        std::min(mapping.GetLevels().GetCount(), MappingImageToPixmap::kLevelCount);
    const DisplayColorTables::Table* table = DisplayColorTables::Get().GetTable(mapping.colorTable);
    if (levelCount == 0 || table == nullptr)
        return false;
    std::array<std::uint32_t, MappingImageToPixmap::kLevelCount> palette{};
    for (int i = 0; i < levelCount; ++i)
    {
        const DisplayColorTables::Entry& entry =
            (*table)[std::size_t(mapping.invert ? 255 - i : i)];
        palette[std::size_t(i)] =
            std::uint32_t(entry.red) << 16 | std::uint32_t(entry.green) << 8 | entry.blue;
    }

    if (!Create(size.x, size.y, DibRowWidth(size.x)))
        return false;
    for (int y = 0; y < size.y; ++y)
    {
        const std::uint16_t* from = image[region.top + y] + region.left;
        std::uint32_t* row = GetRow(y);
        for (int x = 0; x < size.x; ++x)
        {
            const int level = std::min(mapping.FindLevel(from[x]), levelCount - 1);
            row[x] = palette[std::size_t(level)];
        }
    }
    return true;
}
