#pragma once

#include "base/QPoint.h"

class QDrawContext;

/// The 16 x 16 image of a layout of (columns, rows), a count of 0 or less being automatic,
/// when its layout menu can be used (usable) or not: 458 to 462, or 463 to 467.
[[nodiscard]] int GetLayoutIcon(const QPoint& layout, bool usable);

/// Draws the bitmap resource with its top-left corner at topLeft, its white pixels left
/// transparent; nothing when the program has no such bitmap.
void DrawResourceIcon(QDrawContext& context, int identifier, const QPoint& topLeft);
