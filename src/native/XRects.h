#pragma once

#include "base/QRect.h"

#include <wx/gdicmn.h>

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
} // namespace XRects
