#pragma once

#include "base/QRect.h"

#include <wx/gdicmn.h>

class wxTopLevelWindow;

/// Rectangles on their way to the toolkit. GTK's regions take a negative width or height for a
/// fault (pixman's "Invalid rectangle passed") and wx takes -1 for "default size": every
/// rectangle handed on from here is at least empty, never negative.
namespace XRects
{
/// The inclusive rect as a wx one, (left, top) with right - left + 1 by bottom - top + 1; an
/// empty rect gives 0 wide or high.
[[nodiscard]] wxRect ToWx(const QRect& rect);
/// rect with a negative width or height made 0, its corner kept.
[[nodiscard]] wxRect Clamped(wxRect rect);
/// The top-level window's outer rectangle on the screen, where SetSize places it: its window
/// manager's frame once it shows (wx may tell the client area's corner of a shown window, which
/// put back creeps down by the title bar), else wx's own.
[[nodiscard]] wxRect OuterRect(const wxTopLevelWindow& top);
} // namespace XRects
