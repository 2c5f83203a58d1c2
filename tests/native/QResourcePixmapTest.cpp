/*
 * Checks loading a registered PNG into a pixmap without colour mapping. The fixture builds a small
 * PNG with libpng and keeps it registered for the length of one test. One test compares the size
 * and each pixel; the other loads bad bitmaps over a good one and expects an empty pixmap.
 */
#include "native/QResourcePixmap.h"

#include "resources/BitmapResources.h"
#include "ui/QResource.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr int kBitmapId = 990201;

/// A 3 x 2 RGB PNG made by libpng: the three standard greys, then red, green, blue.
std::vector<std::uint8_t> MakePng()
{
    const std::uint8_t rgb[] = {128, 128, 128, 192, 192, 192, 223, 223, 223,
                                255, 0,   0,   0,   255, 0,   0,   0,   255};
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 2;
    image.format = PNG_FORMAT_RGB;
    // The first write has no buffer and only fills in the size, which the second write then uses.
    // A row stride of 0 tells libpng that the rows are packed, here 9 bytes each.
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgb, 0, nullptr));
    std::vector<std::uint8_t> bytes(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb, 0, nullptr));
    // The second call sets size to the bytes really written, so the vector is cut to exactly the
    // PNG.
    bytes.resize(size);
    return bytes;
}

/// Registers the PNG as bitmap kBitmapId for one test.
class QResourcePixmapTest : public ::testing::Test
{
protected:
    QResourcePixmapTest() { BitmapResources::Add({kBitmapId, png}); }
    ~QResourcePixmapTest() override { BitmapResources::Remove(kBitmapId); }

    std::vector<std::uint8_t> png = MakePng();
};

TEST_F(QResourcePixmapTest, LoadsTheBitmapsPixelsAndSize)
{
    QResourcePixmap pixmap;
    ASSERT_TRUE(pixmap.Load(QResource(kBitmapId), false));
    EXPECT_EQ(pixmap.GetSize(), QPoint(3, 2));
    const std::uint32_t expected[2][3] = {{0x808080, 0xC0C0C0, 0xDFDFDF},
                                          {0xFF0000, 0x00FF00, 0x0000FF}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pixmap.GetRow(y)[x], expected[y][x]) << x << "," << y;
}

TEST_F(QResourcePixmapTest, UnknownOrDamagedBitmapAnswersFalseAndClears)
{
    // The eight-byte PNG signature and two more bytes: recognisable as a PNG, but it ends before
    // the first chunk's length is complete.
    static const std::uint8_t cut[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0};
    BitmapResources::Add({kBitmapId + 1, cut});
    // The first id has the damaged data, the second was never registered.
    for (const int id : {kBitmapId + 1, kBitmapId + 2})
    {
        SCOPED_TRACE(id);
        QResourcePixmap pixmap;
        // A good load comes first, so that the checks below show the failed load clearing an
        // earlier picture rather than a pixmap that was empty anyway.
        ASSERT_TRUE(pixmap.Load(QResource(kBitmapId), false));
        EXPECT_FALSE(pixmap.Load(QResource(id), false));
        EXPECT_FALSE(pixmap.HasBitmap());
        EXPECT_EQ(pixmap.GetSize(), QPoint(0, 0));
    }
    BitmapResources::Remove(kBitmapId + 1);
}
} // namespace
