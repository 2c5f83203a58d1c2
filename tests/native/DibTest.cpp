/*
 * Checks how device pixels are packed into a bitmap block, how such a block is measured and drawn,
 * and how it is written as a BMP file. Blocks come from two sources: GalvDIB packs them from a
 * pixel buffer or pixmap, while BlockDib wraps bytes laid out by hand, which reaches the indexed
 * forms and damaged blocks. Device pixels are 0xRRGGBB, but a block stores blue first and the
 * bottom row first, so the expected bytes look reversed. The file tests read back what was written
 * and compare it with the block.
 */
#include "native/Dib.h"

#include "base/NFilePath.h"
#include "base/NStr.h"
#include "native/GalvDIB.h"
#include "native/QPixmap.h"
#include "native/XPixelBuffer.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

/// A Dib over a hand-made block.
class BlockDib : public Dib
{
public:
    // Fills the inherited block directly, so that a test can hand over any bytes, even a block cut
    // short.
    explicit BlockDib(Bytes block) { m_block = std::move(block); }
};

// Writes the low count bytes of value, lowest first: 0x00FF0000 in 4 bytes becomes 00 00 FF 00,
// which a colour table reads as pure red. The caller keeps at + count within b.
void Put(Bytes& b, std::size_t at, std::uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        b[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// The reverse of Put, built from the highest byte down. The cast to std::uint8_t keeps a char of
// 0x80 or more from being sign-extended into the upper bits.
std::uint32_t Get(const std::string& b, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | std::uint8_t(b[at + std::size_t(i)]);
    return value;
}

/// A 40-byte header (or 12-byte core header) of the given width, height and bit count with a
/// colour table of colours entries, followed by rowBytes x rows pixel bytes of 0.
Bytes Block(std::uint32_t headerSize, int width, int height, int bits, int colours,
            std::size_t pixelBytes)
{
    // Colour table entries take 3 bytes after a core header and 4 otherwise, so 256 colours need
    // 768 or 1024 bytes.
    const std::size_t entry = headerSize == 12 ? 3 : 4;
    Bytes b(headerSize + std::size_t(colours) * entry + pixelBytes, 0);
    Put(b, 0, headerSize, 4);
    if (headerSize == 12)
    {
        // The core header keeps width and height in 2 bytes each, which moves the planes and bit
        // count to 8 and 10 instead of 12 and 14.
        Put(b, 4, std::uint32_t(width), 2);
        Put(b, 6, std::uint32_t(height), 2);
        Put(b, 8, 1, 2);
        Put(b, 10, std::uint32_t(bits), 2);
    }
    else
    {
        Put(b, 4, std::uint32_t(width), 4);
        Put(b, 8, std::uint32_t(height), 4);
        Put(b, 12, 1, 2);
        Put(b, 14, std::uint32_t(bits), 2);
    }
    return b;
}

TEST(GalvDIB, PacksDevicePixelsAs24BitRowsBottomUp)
{
    XPixelBuffer buffer(5, 3, 0);
    buffer.GetRow(0)[0] = 0x112233;
    buffer.GetRow(0)[4] = 0xA0B0C0;
    buffer.GetRow(2)[1] = 0xFF0080;
    const GalvDIB dib(buffer);
    const std::span<const std::uint8_t> b = dib.GetBlock();
    // 5 pixels of 3 bytes = 15, padded to 16; 3 rows.
    ASSERT_EQ(b.size(), 40u + 48u);
    const std::string bytes(b.begin(), b.end());
    EXPECT_EQ(Get(bytes, 0, 4), 40u);
    EXPECT_EQ(Get(bytes, 4, 4), 5u);
    EXPECT_EQ(Get(bytes, 8, 4), 3u);
    EXPECT_EQ(Get(bytes, 12, 2), 1u);
    EXPECT_EQ(Get(bytes, 14, 2), 24u);
    EXPECT_EQ(Get(bytes, 16, 4), 0u);
    EXPECT_EQ(Get(bytes, 20, 4), 48u);
    for (std::size_t at = 24; at < 40; ++at)
        EXPECT_EQ(b[at], 0) << at;
    // The top row is the last in the block, blue first.
    const std::size_t top = 40 + 2 * 16;
    EXPECT_EQ(Bytes(b.begin() + top, b.begin() + top + 3), (Bytes{0x33, 0x22, 0x11}));
    // Pixel 4 starts 4 x 3 = 12 bytes into the row; the fourth byte compared is the row's padding,
    // which must be 0.
    EXPECT_EQ(Bytes(b.begin() + top + 12, b.begin() + top + 16), (Bytes{0xC0, 0xB0, 0xA0, 0}));
    // Row 2 is the lowest and so starts at 40, which puts its pixel 1 at 43.
    EXPECT_EQ(Bytes(b.begin() + 43, b.begin() + 46), (Bytes{0x80, 0x00, 0xFF}));
    EXPECT_EQ(Dib::Bits(b), b.data() + 40);

    EXPECT_TRUE(GalvDIB(XPixelBuffer()).IsEmpty());
    EXPECT_TRUE(GalvDIB(QPixmap()).IsEmpty());
}

TEST(GalvDIB, PixmapPacksItsSizeNotItsPaddedRows)
{
    QPixmap pixmap;
    ASSERT_TRUE(pixmap.Create(2, 2, 4));
    pixmap.GetRow(0)[1] = 0x010203;
    pixmap.GetRow(0)[2] = 0xFFFFFF; // padding
    const GalvDIB dib(pixmap);
    const std::span<const std::uint8_t> b = dib.GetBlock();
    ASSERT_EQ(b.size(), 40u + 2u * 8u);
    EXPECT_EQ(b[4], 2);
    // Two pixels take 6 bytes, padded to 8, so the upper row starts at 40 + 8 = 48: a black pixel,
    // then 0x010203 blue first, then 2 bytes of padding. The white pixel beyond the width must not
    // appear.
    EXPECT_EQ(Bytes(b.begin() + 48, b.end()), (Bytes{0, 0, 0, 3, 2, 1, 0, 0}));
}

struct HeaderCase
{
    const char* name;
    std::uint32_t headerSize;
    int bits;
    int colours;
    // In bytes, where colours counts entries: 16 entries of 4 bytes give 64.
    int paletteSize;
};

TEST(Dib, ColourTableSizeFollowsTheBitCountAndHeaderKind)
{
    for (const HeaderCase& c :
         {HeaderCase{"1 bit", 40, 1, 2, 8}, HeaderCase{"4 bits", 40, 4, 16, 64},
          HeaderCase{"8 bits", 40, 8, 256, 1024}, HeaderCase{"16 bits", 40, 16, 0, 0},
          HeaderCase{"24 bits", 40, 24, 0, 0}, HeaderCase{"core 8 bits", 12, 8, 256, 768},
          HeaderCase{"core 1 bit", 12, 1, 2, 6}})
    {
        SCOPED_TRACE(c.name);
        const Bytes block = Block(c.headerSize, 4, 1, c.bits, c.colours, 16);
        EXPECT_EQ(Dib::ColourCount(block), c.colours);
        EXPECT_EQ(Dib::PaletteSize(block), c.paletteSize);
        EXPECT_EQ(Dib::Bits(block), block.data() + c.headerSize + c.paletteSize);
    }
    // 8 bits call for 256 entries, but only 255 are there: the block ends at 1060, before the
    // pixels could start at 1064.
    EXPECT_EQ(Dib::Bits(Block(40, 4, 1, 8, 255, 0)), nullptr); // table cut short
}

TEST(Dib, DrawStretchesTheWholeBitmapByNearestPixel)
{
    XPixelBuffer source(2, 2, 0);
    source.GetRow(0)[0] = 0x0000FF;
    source.GetRow(0)[1] = 0x00FF00;
    source.GetRow(1)[0] = 0xFF0000;
    source.GetRow(1)[1] = 0xFFFFFF;
    const GalvDIB dib(source);
    XPixelBuffer target(7, 6, 0x777777);
    ASSERT_TRUE(dib.Draw(target, 1, 1, 4, 4));
    const std::vector<std::string> expected = {
        "-------", //
        "-BBGG--", //
        "-BBGG--", //
        "-RRWW--", //
        "-RRWW--", //
        "-------",
    };
    // Turns pixels into letters, so that a failing row prints as a picture. A blended colour would
    // show as '?', since nearest-pixel stretching brings in no new colours.
    const auto letter = [](std::uint32_t pixel)
    {
        switch (pixel)
        {
        case 0x0000FF:
            return 'B';
        case 0x00FF00:
            return 'G';
        case 0xFF0000:
            return 'R';
        case 0xFFFFFF:
            return 'W';
        case 0x777777:
            return '-';
        default:
            return '?';
        }
    };
    for (int y = 0; y < 6; ++y)
    {
        std::string row;
        for (int x = 0; x < 7; ++x)
            row += letter(target.Get(x, y));
        EXPECT_EQ(row, expected[std::size_t(y)]) << "row " << y;
    }

    // Partly outside the target: only the part inside is drawn.
    XPixelBuffer small(2, 2, 0x777777);
    ASSERT_TRUE(dib.Draw(small, -1, -1, 4, 4));
    // Target pixel (0, 0) is pixel (1, 1) of the stretched 4 x 4 picture, which still shows source
    // pixel (0, 0); target (1, 1) is stretched (2, 2) and shows source (1, 1).
    EXPECT_EQ(small.Get(0, 0), 0x0000FFu);
    EXPECT_EQ(small.Get(1, 0), 0x00FF00u);
    EXPECT_EQ(small.Get(1, 1), 0xFFFFFFu);

    EXPECT_FALSE(dib.Draw(target, 0, 0, 0, 4));
    // A negative height is refused, not taken as a request to flip the picture.
    EXPECT_FALSE(dib.Draw(target, 0, 0, 4, -4));
    EXPECT_FALSE(GalvDIB(XPixelBuffer()).Draw(target, 0, 0, 4, 4));
}

TEST(Dib, DrawReadsIndexedRowsThroughTheColourTable)
{
    // 3 x 2 at 4 bits: rows of 2 bytes padded to 4. Colours 0 black, 1 red, 2 blue.
    Bytes block = Block(40, 3, 2, 4, 16, 8);
    const std::size_t table = 40;
    Put(block, table + 4, 0x00FF0000, 4); // entry 1 = red (B, G, R, 0)
    Put(block, table + 8, 0x000000FF, 4); // entry 2 = blue
    const std::size_t bits = 40 + 64;
    // The high four bits are the left pixel. The third pixel comes from the next byte, left at 0,
    // and so is black.
    block[bits] = 0x12;     // bottom row: 1, 2, 0
    block[bits + 4] = 0x21; // top row: 2, 1, 0
    XPixelBuffer target(3, 2, 0x777777);
    ASSERT_TRUE(BlockDib(block).Draw(target, 0, 0, 3, 2));
    EXPECT_EQ(target.Get(0, 0), 0x0000FFu);
    EXPECT_EQ(target.Get(1, 0), 0xFF0000u);
    EXPECT_EQ(target.Get(2, 0), 0u);
    EXPECT_EQ(target.Get(0, 1), 0xFF0000u);
    EXPECT_EQ(target.Get(1, 1), 0x0000FFu);

    // Rows that run past the block are not read.
    block.resize(block.size() - 1);
    // The byte taken away is only padding of the top row, yet the draw must fail: a row counts
    // with its padding.
    EXPECT_FALSE(BlockDib(block).Draw(target, 0, 0, 3, 2));
}

class DibFile : public ::testing::Test
{
protected:
    static NFilePath PathOf(const std::string& text)
    {
        return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
    }
    // GoogleTest makes a new fixture object for each test, so each has its own folder.
    TempFolder folder;
};

TEST_F(DibFile, BmpOf24BitsHasItsPixelsAfter54Bytes)
{
    XPixelBuffer buffer(5, 3, 0x102030);
    const GalvDIB dib(buffer);
    const std::string path = folder / "image.bmp";
    ASSERT_TRUE(dib.WriteBMP(PathOf(path)));
    const std::string bytes = TempFolder::ReadBytes(path);
    ASSERT_EQ(bytes.size(), 54u + 48u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(Get(bytes, 2, 4), 54u + 48u);
    EXPECT_EQ(Get(bytes, 6, 4), 0u);
    // The pixels start after a 14-byte file header and the 40-byte block header; from byte 14 on
    // the file is the block unchanged.
    EXPECT_EQ(Get(bytes, 10, 4), 54u);
    const std::span<const std::uint8_t> block = dib.GetBlock();
    EXPECT_EQ(bytes.substr(14), std::string(block.begin(), block.end()));
}

TEST_F(DibFile, BmpOf8BitsCarriesItsColourTable)
{
    Bytes block = Block(40, 4, 2, 8, 256, 8);
    Put(block, 20, 8, 4); // image size
    // Marks the first pixel byte, right after 256 entries of 4 bytes, to be found again at 14 +
    // 1064 in the file.
    block[40 + 1024] = 7;
    const std::string path = folder / "indexed.bmp";
    ASSERT_TRUE(BlockDib(block).WriteBMP(PathOf(path)));
    const std::string bytes = TempFolder::ReadBytes(path);
    ASSERT_EQ(bytes.size(), 14u + 1064u + 8u);
    EXPECT_EQ(Get(bytes, 2, 4), 14u + 1064u + 8u);
    EXPECT_EQ(Get(bytes, 10, 4), 14u + 1064u);
    EXPECT_EQ(bytes[14 + 1064], 7);
}

TEST_F(DibFile, FailedWriteLeavesNoFileBehind)
{
    const GalvDIB dib(XPixelBuffer(2, 2, 0));
    // A folder in the way of the target: the complete file cannot replace it.
    const std::string blocked = folder / "blocked.bmp";
    std::filesystem::create_directory(blocked);
    EXPECT_FALSE(dib.WriteBMP(PathOf(blocked)));
    EXPECT_FALSE(dib.WriteBMP(PathOf(folder / "missing/image.bmp")));
    EXPECT_FALSE(GalvDIB(XPixelBuffer()).WriteBMP(PathOf(folder / "empty.bmp")));
    // Listing the whole folder also catches a partly written file left under another name; only
    // the folder that blocked the target may remain.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"blocked.bmp"});
}
} // namespace
