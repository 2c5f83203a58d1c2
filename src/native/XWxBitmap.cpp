/*
 * Moves pixels between memory laid out as 0x00RRGGBB and wx drawing. The ToWxBitmap overloads end
 * in the pointer version, which copies the pixels through a wxImage. The two Direct functions work
 * on the DC's cairo context instead; they return false before drawing anything or resizing the
 * buffer, so a caller can still take another way.
 */
#include "native/XWxBitmap.h"

#include "native/QPixmap.h"
#include "native/XPixelBuffer.h"

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/image.h>

#include <cairo.h>

wxBitmap ToWxBitmap(const std::uint32_t* first, std::size_t stride, int width, int height)
{
    if (width <= 0 || height <= 0)
        return wxBitmap();
    // The false skips clearing the image, as the loop below writes every byte of it.
    wxImage image(width, height, false);
    if (!image.IsOk())
        return wxBitmap();
    unsigned char* out = image.GetData();
    for (int y = 0; y < height; ++y)
    {
        // The stride counts pixels, not bytes: with a stride of 100, row 2 starts 200 pixels after
        // first.
        const std::uint32_t* row = first + std::size_t(y) * stride;
        for (int x = 0; x < width; ++x, out += 3)
        {
            // wxImage keeps three bytes a pixel in the order red, green, blue: 0x00123456 becomes
            // 0x12, 0x34, 0x56.
            out[0] = static_cast<unsigned char>(row[x] >> 16);
            out[1] = static_cast<unsigned char>(row[x] >> 8);
            out[2] = static_cast<unsigned char>(row[x]);
        }
    }
    return wxBitmap(image);
}

wxBitmap ToWxBitmap(const XPixelBuffer& buffer)
{
    return ToWxBitmap(buffer.GetPixels().data(), std::size_t(buffer.GetWidth()),
                      buffer.GetWidth(), buffer.GetHeight());
}

wxBitmap ToWxBitmap(const XPixelBuffer& buffer, const wxRect& box)
{
    if (box.IsEmpty())
        return wxBitmap();
    // The stride stays the whole buffer's width, so each step lands in the same column of the next
    // row, however narrow the box.
    return ToWxBitmap(buffer.GetRow(box.y) + box.x, std::size_t(buffer.GetWidth()), box.width,
                      box.height);
}

wxBitmap ToWxBitmap(const QPixmap& pixmap)
{
    if (!pixmap.HasBitmap())
        return wxBitmap();
    const QPoint size = pixmap.GetSize();
    return ToWxBitmap(pixmap.GetRow(0), std::size_t(pixmap.GetRowWidth()), size.x, size.y);
}

bool DrawPixelsDirect(wxDC& dc, const XPixelBuffer& buffer, const wxRect& box)
{
    auto* cairo = static_cast<cairo_t*>(dc.GetHandle());
    if (cairo == nullptr || box.IsEmpty())
        return false;
    // Buffer pixels are cairo's RGB24 (0x00RRGGBB in native order): the surface borrows them.
    const int stride = buffer.GetWidth() * 4;
    // Refuses a box wider than a buffer row: 120 pixels need 480 bytes, but a buffer 100 wide has
    // rows of 400.
    if (cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, box.width) > stride)
        return false;
    auto* first =
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(buffer.GetRow(box.y) + box.x));
    cairo_surface_t* surface = cairo_image_surface_create_for_data(first, CAIRO_FORMAT_RGB24,
                                                                   box.width, box.height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return false;
    }
    // Save and restore keep the clip, source and operator set here out of later drawing on the DC.
    cairo_save(cairo);
    cairo_rectangle(cairo, box.x, box.y, box.width, box.height);
    cairo_clip(cairo);
    cairo_set_source_surface(cairo, surface, box.x, box.y);
    // SOURCE replaces what is there instead of blending. Without the clip it would also overwrite
    // everything outside the box with empty pixels.
    cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cairo);
    cairo_restore(cairo);
    // The surface must not outlive the paint: the buffer may change or move after it.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return true;
}

bool CopyPixelsDirect(wxDC& dc, int width, int height, XPixelBuffer& buffer)
{
    auto* cairo = static_cast<cairo_t*>(dc.GetHandle());
    if (cairo == nullptr || width <= 0 || height <= 0)
        return false;
    cairo_surface_t* surface = cairo_get_target(cairo);
    if (surface == nullptr || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24 ||
        cairo_image_surface_get_width(surface) < width ||
        cairo_image_surface_get_height(surface) < height)
        return false;
    // Drawing still pending in cairo lands in the pixels first.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (data == nullptr)
        return false;
    // This stride is in bytes and may include padding, so rows are found through the byte pointer.
    const int stride = cairo_image_surface_get_stride(surface);
    buffer.Resize(width, height);
    for (int y = 0; y < height; ++y)
    {
        const auto* from = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
        std::uint32_t* row = buffer.GetRow(y);
        // The unused top byte of a 24-bit pixel may hold anything.
        for (int x = 0; x < width; ++x)
            row[x] = from[x] & 0xFFFFFFu;
    }
    return true;
}

std::uint32_t ToRGB(const wxColour& colour)
{
    return std::uint32_t(colour.Red()) << 16 | std::uint32_t(colour.Green()) << 8 |
           std::uint32_t(colour.Blue());
}
