/*
 * Stateless arithmetic for a tip over an item: where it goes, what area counts as hovering, and
 * whether two presses pair up. Results depend on the arguments alone. MakeHoverRect may zero the
 * caller's offsets, so it must run before Place if both share them.
 */
#include "native/TitleTipLayout.h"

QRect TitleTipLayout::MakeHoverRect(const QRect& itemRect, const QRect* hoverRect, int& xOffset,
                                    int& yOffset)
{
    if (hoverRect != nullptr)
        return QRect(hoverRect->left, hoverRect->top, hoverRect->right + 1, hoverRect->bottom + 1);
    xOffset = 0;
    yOffset = 0;
    return QRect(itemRect.left - 1, itemRect.top - 1, itemRect.right + 1, itemRect.bottom + 1);
}

bool TitleTipLayout::IsInside(const QRect& nativeRect, const QPoint& point)
{
    return point.x >= nativeRect.left && point.x < nativeRect.right && point.y >= nativeRect.top &&
           point.y < nativeRect.bottom;
}

std::optional<QRect> TitleTipLayout::Place(const QRect& itemOnScreen, const QPoint& textSize,
                                           int xOffset, int yOffset, bool force,
                                           const QRect& workArea)
{
    const int w = textSize.x;
    const int h = textSize.y;
    QRect tip;
    tip.left = itemOnScreen.left + xOffset;
    tip.right = tip.left + w + 1;
    tip.top = itemOnScreen.top + yOffset;
    tip.bottom = tip.top + h + 1;
    // Only the width decides: an item from 10 to 60, offset 2 and text width 40 give a tip from 12
    // to 53, and 58 >= 53 means no tip.
    if (!force && itemOnScreen.right - xOffset >= tip.right)
        return std::nullopt;
    // Adding 1 turns the inclusive work area edge into an exclusive one like the tip's.
    if (tip.right > workArea.right + 1)
    {
        tip.right = itemOnScreen.left - xOffset;
        tip.left = tip.right - w - 1;
    }
    if (tip.bottom > workArea.bottom + 1)
    {
        tip.bottom = itemOnScreen.top - yOffset;
        tip.top = tip.bottom - h - 1;
    }
    return tip;
}

bool TitleTipLayout::IsDoubleClick(std::int64_t lastPress, std::int64_t now, int doubleClickTime)
{
    // A gap of exactly doubleClickTime still counts.
    return lastPress >= 0 && now >= lastPress && now - lastPress <= doubleClickTime;
}
