#pragma once

#include "base/QRect.h"

class NBaseString;
class NBaseView;

// The system clipboard. Each call replaces what the clipboard held and leaves the data with the
// clipboard manager, when one runs, so that it outlives the program.

/// Renders the view's export area (GetExportArea: the whole view, intersected with area when
/// that is not empty) under the busy cursor and places it as a bitmap. False over the render
/// limit, for an empty view, or when the clipboard cannot be opened or take the bitmap.
[[nodiscard]] bool CopyViewAreaToClipboard(NBaseView& view, const QRect& area);

/// CopyViewAreaToClipboard of the model area mapped by the view and shrunk by one pixel on each
/// side, which leaves out the outline of a drawn selection.
[[nodiscard]] bool CopyPaneAreaToClipboard(NBaseView& view, const QRect& modelArea);

/// Places the text (UTF-8) as plain text; false when the clipboard cannot be opened or take it.
[[nodiscard]] bool CopyTextToClipboard(const NBaseString& text);
