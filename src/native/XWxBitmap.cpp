#include "native/XWxBitmap.h"

#include "native/QPixmap.h"
#include "native/XPixelBuffer.h"

#include <wx/colour.h>
#include <wx/image.h>

wxBitmap ToWxBitmap(const std::uint32_t* first, std::size_t stride, int width, int height)
{
    if (width <= 0 || height <= 0)
        return wxBitmap();
    wxImage image(width, height, false);
    if (!image.IsOk())
        return wxBitmap();
    unsigned char* out = image.GetData();
    for (int y = 0; y < height; ++y)
    {
        const std::uint32_t* row = first + std::size_t(y) * stride;
        for (int x = 0; x < width; ++x, out += 3)
        {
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

std::uint32_t ToRGB(const wxColour& colour)
{
    return std::uint32_t(colour.Red()) << 16 | std::uint32_t(colour.Green()) << 8 |
           std::uint32_t(colour.Blue());
}
