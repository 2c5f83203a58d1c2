/*
 * Checks that loading a bitmap with colour mapping swaps three particular greys for the desktop's
 * system colours and keeps other pixels. A one-row PNG is built in memory, registered, and loaded
 * once with mapping and once without, so both results come from the same bytes.
 */
#include "native/QResourcePixmap.h"

#include "resources/BitmapResources.h"
#include "ui/QResource.h"

#include <gtest/gtest.h>
#include <png.h>
#include <wx/settings.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr int kBitmapId = 990301;

std::uint32_t Rgb(wxSystemColour index)
{
    const wxColour colour = wxSystemSettings::GetColour(index);
    // Packs the colour as 0xRRGGBB, the form the pixmap's rows are compared in: 192, 192, 192
    // becomes 0xC0C0C0.
    return std::uint32_t(colour.Red()) << 16 | std::uint32_t(colour.Green()) << 8 | colour.Blue();
}

TEST(QResourcePixmapGui, MappingReplacesTheThreeGreysBySystemColours)
{
    // The three standard greys, a grey that is none of them, and red.
    const std::uint8_t rgb[] = {128, 128, 128, 192, 192, 192, 223, 223,
                                223, 191, 191, 191, 255, 0,   0};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 5;
    image.height = 1;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed; the second call writes the PNG into
    // a buffer of that size.
    ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgb, 0, nullptr));
    std::vector<std::uint8_t> png(size);
    ASSERT_TRUE(png_image_write_to_memory(&image, png.data(), &size, 0, rgb, 0, nullptr));
    BitmapResources::Add({kBitmapId, png});

    QResourcePixmap mapped;
    ASSERT_TRUE(mapped.Load(QResource(kBitmapId), true));
    QResourcePixmap plain;
    ASSERT_TRUE(plain.Load(QResource(kBitmapId), false));
    BitmapResources::Remove(kBitmapId);

    EXPECT_EQ(mapped.GetRow(0)[0], Rgb(wxSYS_COLOUR_3DSHADOW));
    EXPECT_EQ(mapped.GetRow(0)[1], Rgb(wxSYS_COLOUR_3DFACE));
    EXPECT_EQ(mapped.GetRow(0)[2], Rgb(wxSYS_COLOUR_3DLIGHT));
    // 191 is one below the mapped grey 192, so this shows that only exact matches are replaced.
    EXPECT_EQ(mapped.GetRow(0)[3], 0xBFBFBFu);
    EXPECT_EQ(mapped.GetRow(0)[4], 0xFF0000u);
    EXPECT_EQ(plain.GetRow(0)[1], 0xC0C0C0u);
}
} // namespace
