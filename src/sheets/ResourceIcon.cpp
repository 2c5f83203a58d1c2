/*
 * Picks the icon number for a pane layout and draws bitmap resources with white as the transparent
 * colour. DrawResourceIcon gets a mask and an image from FindIcon, which splits each bitmap once
 * and keeps the pair for later calls.
 */
#include "sheets/ResourceIcon.h"

#include "base/QRect.h"
#include "native/QResourcePixmap.h"
#include "ui/QResource.h"
#include "view/QDrawContext.h"

#include <map>
#include <memory>

namespace
{
constexpr std::uint32_t kWhite = 0xFFFFFF;

/// A bitmap split for drawing with white transparent: the mask is ANDed in (white where the
/// bitmap is transparent, black elsewhere), then the image, black where transparent, ORed.
struct MaskedIcon
{
    QPixmap mask;
    QPixmap image;
};

/// Decoded once per identifier; null for a bitmap the program does not have.
const MaskedIcon* FindIcon(int identifier)
{
    static std::map<int, std::unique_ptr<MaskedIcon>> icons;
    const auto found = icons.find(identifier);
    // A stored null counts as found too, so a missing bitmap is not looked for again at each draw.
    if (found != icons.end())
        return found->second.get();
    std::unique_ptr<MaskedIcon> icon;
    QResourcePixmap bitmap;
    if (bitmap.Load(QResource(identifier), false))
    {
        icon = std::make_unique<MaskedIcon>();
        const QPoint size = bitmap.GetSize();
        if (!icon->mask.Create(size.x, size.y, size.x) ||
            !icon->image.Create(size.x, size.y, size.x))
            return nullptr;
        icon->mask.rasterOperation = QPixmap::kSrcAnd;
        icon->image.rasterOperation = QPixmap::kSrcPaint;
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
            {
                // The top byte is dropped before the comparison, so 0xFFFFFFFF counts as white. A
                // near white such as 0xFEFFFF stays opaque.
                const std::uint32_t pixel = bitmap.GetRow(y)[x] & kWhite;
                icon->mask.GetRow(y)[x] = pixel == kWhite ? kWhite : 0;
                icon->image.GetRow(y)[x] = pixel == kWhite ? 0 : pixel;
            }
    }
    return (icons[identifier] = std::move(icon)).get();
}
} // namespace

int GetLayoutIcon(const QPoint& layout, bool usable)
{
    const bool autoColumns = layout.x <= 0;
    const bool autoRows = layout.y <= 0;
    int icon = 460;
    if (layout.x == 1 && layout.y == 1)
        icon = 458;
    else if (autoColumns && autoRows)
        icon = 459;
    else if (autoColumns && layout.y == 1)
        icon = 461;
    else if (layout.x == 1 && autoRows)
        icon = 462;
    // Each usable icon has its counterpart below: a layout of (1, 1) gives 458 or 465, and (2, 3)
    // gives 460 or, through the default, 463.
    if (usable)
        return icon;
    switch (icon)
    {
    case 458:
        return 465;
    case 459:
        return 466;
    case 461:
        return 464;
    case 462:
        return 467;
    default:
        return 463;
    }
}

void DrawResourceIcon(QDrawContext& context, int identifier, const QPoint& topLeft)
{
    const MaskedIcon* icon = FindIcon(identifier);
    if (icon == nullptr)
        return;
    const QPoint size = icon->image.GetSize();
    const QRect source(0, 0, size.x - 1, size.y - 1);
    // The mask has to come first: a red pixel is blacked out by the AND and then set by the OR,
    // while a white one passes both steps unchanged.
    context.DrawPixmap(icon->mask, source, 1.0, 1.0, topLeft);
    context.DrawPixmap(icon->image, source, 1.0, 1.0, topLeft);
}
