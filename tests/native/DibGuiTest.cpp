/*
 * Draws a two-pixel bitmap through a wxMemoryDC and checks the result pixel by pixel. The target
 * is first filled with grey 0x777777, so that samples beside the drawn rectangle show whether the
 * stretch stayed inside it. A draw of zero width and a draw of an empty bitmap must both answer
 * false.
 */
#include "native/Dib.h"

#include "native/GalvDIB.h"
#include "native/XPixelBuffer.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <cstdint>
#include <tuple>

namespace
{
std::uint32_t Rgb(const wxImage& image, int x, int y)
{
    return std::uint32_t(image.GetRed(x, y)) << 16 | std::uint32_t(image.GetGreen(x, y)) << 8 |
           image.GetBlue(x, y);
}

TEST(DibGui, DrawStretchesOntoAToolkitDeviceContext)
{
    XPixelBuffer source(2, 1, 0);
    source.GetRow(0)[0] = 0xFF0000;
    source.GetRow(0)[1] = 0x0000FF;
    const GalvDIB dib(source);

    wxBitmap bitmap(6, 4, 24);
    {
        // The device context has a block of its own: its end releases the bitmap before the pixels
        // are read back.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(wxColour(0x77, 0x77, 0x77)));
        dc.Clear();
        ASSERT_TRUE(dib.Draw(dc, 1, 1, 4, 2));
        EXPECT_FALSE(dib.Draw(dc, 0, 0, 0, 2));
        EXPECT_FALSE(GalvDIB(XPixelBuffer()).Draw(dc, 0, 0, 4, 2));
    }
    const wxImage image = bitmap.ConvertToImage();
    // Each source pixel covers 2 x 2 target pixels from (1, 1).
    for (const auto& [x, y, rgb] :
         {std::tuple{1, 1, 0xFF0000u}, std::tuple{2, 2, 0xFF0000u}, std::tuple{3, 1, 0x0000FFu},
          std::tuple{4, 2, 0x0000FFu}, std::tuple{0, 1, 0x777777u}, std::tuple{5, 2, 0x777777u},
          std::tuple{1, 3, 0x777777u}, std::tuple{1, 0, 0x777777u}})
        EXPECT_EQ(Rgb(image, x, y), rgb) << x << "," << y;
}
} // namespace
