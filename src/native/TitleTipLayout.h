#pragma once

#include "base/QPoint.h"
#include "base/QRect.h"

#include <cstdint>
#include <optional>

/// The arithmetic and decisions of a title tip, apart from its window. Rectangles called native
/// have exclusive right and bottom edges; the work area is inclusive.
class TitleTipLayout
{
public:
    TitleTipLayout() = delete;

    /// The native hover rectangle for an item rectangle (native) and the caller's hover rectangle
    /// (native, or null), in the same coordinates: a given one with right and bottom 1 larger;
    /// without one the item grown by 1 on every side, and both offsets become 0.
    [[nodiscard]] static QRect MakeHoverRect(const QRect& itemRect, const QRect* hoverRect,
                                             int& xOffset, int& yOffset);

    /// Whether point lies in the native rectangle.
    [[nodiscard]] static bool IsInside(const QRect& nativeRect, const QPoint& point);

    /// The tip's native screen rectangle for a text of textSize (width, height) at the offsets
    /// from the item's native screen rectangle, moved left of (above) the item when it would
    /// leave the work area on the right (bottom). Nothing when the text fits in the item with its
    /// offsets and force is off.
    [[nodiscard]] static std::optional<QRect> Place(const QRect& itemOnScreen,
                                                    const QPoint& textSize, int xOffset,
                                                    int yOffset, bool force, const QRect& workArea);

    /// Whether a left press at now (milliseconds) makes a double click with the last one (a
    /// negative time: none) within doubleClickTime milliseconds.
    [[nodiscard]] static bool IsDoubleClick(std::int64_t lastPress, std::int64_t now,
                                            int doubleClickTime);
};
