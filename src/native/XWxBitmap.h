#pragma once

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

#include <cstddef>
#include <cstdint>

class QPixmap;
class wxColour;
class wxDC;
class XPixelBuffer;

/// width x height pixels (0x00RRGGBB) from rows stride pixels apart as a wx bitmap; not OK
/// when a side is not above 0 or memory runs out.
[[nodiscard]] wxBitmap ToWxBitmap(const std::uint32_t* first, std::size_t stride, int width,
                                  int height);
[[nodiscard]] wxBitmap ToWxBitmap(const XPixelBuffer& buffer);
/// The part box of buffer (inside it).
[[nodiscard]] wxBitmap ToWxBitmap(const XPixelBuffer& buffer, const wxRect& box);
[[nodiscard]] wxBitmap ToWxBitmap(const QPixmap& pixmap);

/// Draws the part box of buffer (inside it) at the same place on dc straight from the buffer's
/// memory, through the DC's cairo context; false, drawing nothing, when the DC has none.
bool DrawPixelsDirect(wxDC& dc, const XPixelBuffer& buffer, const wxRect& box);

/// The width x height pixels at the top left of what dc draws into, into buffer (resized to
/// them), read straight from the DC's cairo image surface; false, leaving buffer as it was,
/// when the DC draws into no such surface of 24-bit pixels at least that large.
bool CopyPixelsDirect(wxDC& dc, int width, int height, XPixelBuffer& buffer);

/// A wx colour as a buffer pixel, 0x00RRGGBB.
[[nodiscard]] std::uint32_t ToRGB(const wxColour& colour);
