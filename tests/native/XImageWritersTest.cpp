/*
 * Runs the BMP, PNG, RGB TIFF and palette TIFF writers on small images and checks the files they
 * leave on disk. Most tests write the 5 x 3 image from FixedImage into a temporary folder owned by
 * the fixture, read the file back as raw bytes, through libpng or libtiff, or with outside tools,
 * and compare each pixel with Expected. The palette step is also tested on its own, without a
 * file, because its index order and its handling of a full palette are part of the result. The
 * failure tests send the four writers through one common signature and look at both the answer and
 * what is left in the folder.
 */
#include "native/XImageWriters.h"

#include "ImageTools.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <tiffio.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// 5 x 3 pixels, 0x00RRGGBB, stored with a stride of 7 so that the padding must be skipped. Width 5
// makes 15-byte BMP rows padded to 16.
constexpr int kWidth = 5;
constexpr int kHeight = 3;
constexpr int kStride = 7;
// Its low 24 bits, 0xADBEEF, match no pixel of the image, so a writer that runs into the padding
// produces a colour the comparisons catch.
constexpr std::uint32_t kPad = 0xDEADBEEF;
// The fifteen visible colours are distinct, and the palette tests count on it: a repeated colour
// would lower colourCount and shift the expected indices.
const std::vector<std::uint32_t> kPixels = {
    0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0xFFFFFF, kPad, kPad,
    0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, kPad, kPad,
    0x010203, 0x7F8081, 0xFEFDFC, 0x00FFFF, 0xFF00FF, kPad, kPad,
};

// The view points into kPixels, which has static storage, so the pointer stays valid for the whole
// of each test.
XPixelView FixedImage()
{
    return XPixelView{kPixels.data(), kWidth, kHeight, kStride};
}

// Steps by the stride and not the width: pixel (1, 2) is element 2 * 7 + 1 = 15, 0x7F8081.
std::uint32_t Expected(int x, int y)
{
    return kPixels[std::size_t(y * kStride + x)] & 0xFFFFFF;
}

// A file that cannot be opened gives an empty vector, so callers assert the size before they index
// into the result.
std::vector<std::uint8_t> ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts at the highest byte and shifts down to the lowest, so the bytes 42 4D give 0x4D42. The
// count may be at most 4, and the range is not checked against the vector's size.
std::uint32_t LE(const std::vector<std::uint8_t>& bytes, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[at + std::size_t(i)];
    return value;
}

/// Reads a TIFF's pixels top-down as 0x00RRGGBB; empty when libtiff cannot.
std::vector<std::uint32_t> ReadTiffPixels(const fs::path& path, int& width, int& height)
{
    std::vector<std::uint32_t> pixels;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr)
        return pixels;
    // TIFFGetField takes untyped variable arguments, so these must be 32-bit integers and cannot
    // be the caller's int references.
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    // Set before decoding: an undecodable image still reports its size with an empty result, while
    // a file that does not open leaves both untouched.
    width = int(w);
    height = int(h);
    std::vector<std::uint32_t> raster(std::size_t(w) * h);
    // The orientation is given because libtiff's plain RGBA reader puts the bottom row first. Each
    // raster value holds red in its lowest byte, hence the repacking below.
    if (TIFFReadRGBAImageOriented(tiff, w, h, raster.data(), ORIENTATION_TOPLEFT, 0))
        for (const std::uint32_t abgr : raster)
            pixels.push_back(TIFFGetR(abgr) << 16 | TIFFGetG(abgr) << 8 | TIFFGetB(abgr));
    TIFFClose(tiff);
    return pixels;
}

// Gives each test a new, empty folder, so a test can compare the complete folder listing and
// notice a leftover temporary file.
class XImageWriters : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing X's in place, so it needs a writable buffer, and pattern
        // holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "spx-imagewriters-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { fs::remove_all(m_folder); }

    // Directory order is unspecified, so the result suits comparisons with no name or a single
    // one; a test expecting several would have to sort first.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path m_folder;
};

// Checks the format byte by byte, without a decoder that might tolerate a wrong header field. The
// two headers take 14 + 40 = 54 bytes and the rows 3 * 16 = 48, so the file is 102 bytes long.
TEST_F(XImageWriters, BmpHasBottomUpPaddedRowsAndHeaderFields)
{
    const fs::path path = m_folder / "image.bmp";
    ASSERT_TRUE(WriteBMP(FixedImage(), path.c_str()));
    const std::vector<std::uint8_t> bytes = ReadAll(path);
    const std::size_t rowSize = 16;
    const std::size_t imageSize = rowSize * kHeight;
    ASSERT_EQ(bytes.size(), 54 + imageSize);
    // The letters "BM" read as a little-endian number.
    EXPECT_EQ(LE(bytes, 0, 2), 0x4D42u);
    EXPECT_EQ(LE(bytes, 2, 4), 54 + imageSize);
    EXPECT_EQ(LE(bytes, 6, 4), 0u);
    EXPECT_EQ(LE(bytes, 10, 4), 54u);
    EXPECT_EQ(LE(bytes, 14, 4), 40u);
    EXPECT_EQ(LE(bytes, 18, 4), std::uint32_t(kWidth));
    // A positive height is what tells BMP readers that the bottom row comes first; a negative one
    // would mean top-down.
    EXPECT_EQ(LE(bytes, 22, 4), std::uint32_t(kHeight));
    EXPECT_EQ(LE(bytes, 26, 2), 1u);
    EXPECT_EQ(LE(bytes, 28, 2), 24u);
    EXPECT_EQ(LE(bytes, 30, 4), 0u);
    EXPECT_EQ(LE(bytes, 34, 4), imageSize);
    // Resolution and palette counts, which stay zero.
    for (std::size_t at = 38; at < 54; ++at)
        EXPECT_EQ(bytes[at], 0) << "header byte " << at;
    for (int y = 0; y < kHeight; ++y)
    {
        // Row 0 of the image is the last in the file, at 54 + 2 * 16 = 86, and row 2 comes first,
        // at 54.
        const std::size_t row = 54 + std::size_t(kHeight - 1 - y) * rowSize;
        for (int x = 0; x < kWidth; ++x)
        {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            const std::size_t at = row + std::size_t(x) * 3;
            // BMP stores blue, green, red, so the red byte is the third.
            EXPECT_EQ(std::uint32_t(bytes[at + 2]) << 16 | bytes[at + 1] << 8 | bytes[at],
                      Expected(x, y));
        }
        EXPECT_EQ(bytes[row + 15], 0) << "padding of row " << y;
    }
    EXPECT_NE(RunTool("file -b '" + path.string() + "'").find("5 x 3 x 24"), std::string::npos);
}

TEST_F(XImageWriters, PngReadsBackThroughLibpng)
{
    const fs::path path = m_folder / "image.png";
    ASSERT_TRUE(WritePNG(FixedImage(), path.c_str()));
    EXPECT_NE(RunTool("file -b '" + path.string() + "'")
                  .find("PNG image data, 5 x 3, 8-bit/color RGB, non-interlaced"),
              std::string::npos);

    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    ASSERT_NE(png, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    // The identity transform leaves samples as stored, so the loop below can rely on three bytes
    // per pixel once the colour type and depth are confirmed.
    png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    EXPECT_EQ(png_get_image_width(png, info), png_uint_32(kWidth));
    EXPECT_EQ(png_get_image_height(png, info), png_uint_32(kHeight));
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png_get_bit_depth(png, info), 8);
    png_uint_32 xRes = 0;
    png_uint_32 yRes = 0;
    int unit = -1;
    ASSERT_TRUE(png_get_pHYs(png, info, &xRes, &yRes, &unit));
    // PNG counts pixels per metre: 200 is the same density as the 2 pixels per centimetre expected
    // of the RGB TIFF.
    EXPECT_EQ(xRes, 200u);
    EXPECT_EQ(yRes, 200u);
    EXPECT_EQ(unit, PNG_RESOLUTION_METER);
    // The rows belong to the libpng structures, so they must be read before
    // png_destroy_read_struct.
    png_bytepp rows = png_get_rows(png, info);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const png_bytep p = rows[y] + x * 3;
            EXPECT_EQ(std::uint32_t(p[0]) << 16 | p[1] << 8 | p[2], Expected(x, y))
                << "pixel " << x << "," << y;
        }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
}

TEST_F(XImageWriters, RgbTiffIsBigEndianLzwAndReadsBack)
{
    const fs::path path = m_folder / "image.tif";
    ASSERT_TRUE(WriteRGBTIFF(FixedImage(), path.c_str()));
    const std::vector<std::uint8_t> bytes = ReadAll(path);
    ASSERT_GE(bytes.size(), 2u);
    // "MM" marks a big-endian TIFF. The raw bytes are checked because libtiff swaps silently and
    // would read either order.
    EXPECT_EQ(bytes[0], 'M');
    EXPECT_EQ(bytes[1], 'M');
    const std::string info = RunTool("tiffinfo '" + path.string() + "' 2>&1");
    EXPECT_NE(info.find("Image Width: 5 Image Length: 3"), std::string::npos) << info;
    EXPECT_NE(info.find("Resolution: 2, 2 pixels/cm"), std::string::npos) << info;
    EXPECT_NE(info.find("Compression Scheme: LZW"), std::string::npos) << info;
    EXPECT_NE(info.find("Photometric Interpretation: RGB color"), std::string::npos) << info;

    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> pixels = ReadTiffPixels(path, width, height);
    // These are fatal checks because the loop below indexes pixels by the expected size.
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);
    ASSERT_EQ(pixels.size(), std::size_t(kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            EXPECT_EQ(pixels[std::size_t(y * kWidth + x)], Expected(x, y))
                << "pixel " << x << "," << y;
}

TEST_F(XImageWriters, PixelBufferExportsWhole)
{
    XPixelBuffer buffer(3, 2, 0x336699);
    // Only the bottom-right pixel differs from the fill, so a flip, a mirror or a lost last row or
    // column changes the result.
    buffer.GetRow(1)[2] = 0xFF8000;
    const fs::path path = m_folder / "buffer.tif";
    ASSERT_TRUE(WriteRGBTIFF(ViewOf(buffer), path.c_str()));
    int width = 0;
    int height = 0;
    const std::vector<std::uint32_t> expected = {0x336699, 0x336699, 0x336699,
                                                 0x336699, 0x336699, 0xFF8000};
    EXPECT_EQ(ReadTiffPixels(path, width, height), expected);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
}

// An index is the position at which its colour is first met, walking from the last pixel back to
// the first. Pixel (4, 2) gets 0, (3, 2) gets 1 and (0, 0) gets 14.
TEST(XPaletteImage, IndicesFollowBottomUpRightToLeftOrder)
{
    XPaletteImage palette;
    ASSERT_TRUE(MakePaletteImage(FixedImage(), palette));
    // Fifteen distinct colours; the bottom-right pixel is met first and gets index 0.
    ASSERT_EQ(palette.colourCount, 15);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            // Indices are packed by width; the source's stride does not carry over.
            const int index = palette.indices[std::size_t(y * kWidth + x)];
            EXPECT_EQ(index, (kHeight - 1 - y) * kWidth + (kWidth - 1 - x));
            EXPECT_EQ(std::uint32_t(palette.red[std::size_t(index)]) << 16 |
                          palette.green[std::size_t(index)] << 8 | palette.blue[std::size_t(index)],
                      Expected(x, y));
        }
}

// The 257th colour finds no free entry and must share one. Red 10 differs from (10, 0, 3) only by
// 3 in blue, while reds 9 and 11 are off in red as well.
TEST(XPaletteImage, FullPaletteTakesTheClosestColour)
{
    // 257 colours in one row: read right to left, reds 255..0 fill the palette, then the
    // leftmost pixel (10, 0, 3) must take red 10.
    std::vector<std::uint32_t> pixels(257);
    for (int x = 1; x < 257; ++x)
        pixels[std::size_t(x)] = std::uint32_t(x - 1) << 16;
    pixels[0] = 0x0A0003;
    XPaletteImage palette;
    ASSERT_TRUE(MakePaletteImage(XPixelView{pixels.data(), 257, 1, 257}, palette));
    EXPECT_EQ(palette.colourCount, 256);
    const int index = palette.indices[0];
    EXPECT_EQ(palette.red[std::size_t(index)], 10);
    EXPECT_EQ(palette.green[std::size_t(index)], 0);
    EXPECT_EQ(palette.blue[std::size_t(index)], 0);
    // Pixel 11 is the one that brought red 10 into the palette (11 - 1 = 10), so both pixels must
    // share its entry.
    EXPECT_EQ(palette.indices[11], index);
}

// Pixel sizes are in micrometres and the expected value in pixels per centimetre, 10000 / size: 50
// gives 200 and 5000 gives 2. One expected value serves both axes.
struct ResolutionCase
{
    const char* name;
    double pixelWidth;
    double pixelHeight;
    float expected;
};

class XPaletteTiff : public XImageWriters, public testing::WithParamInterface<ResolutionCase>
{
};

TEST_P(XPaletteTiff, KeepsPaletteAndResolution)
{
    XPaletteImage palette;
    ASSERT_TRUE(MakePaletteImage(FixedImage(), palette));
    const fs::path path = m_folder / "palette.tif";
    ASSERT_TRUE(
        WritePaletteTiff(palette, path.c_str(), GetParam().pixelWidth, GetParam().pixelHeight));

    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tiff, nullptr);
    // The variable types must match what libtiff stores for each tag: 16-bit integers here, float
    // for the resolutions.
    std::uint16_t photometric = 0;
    std::uint16_t bits = 0;
    std::uint16_t compression = 0;
    std::uint16_t unit = 0;
    float xRes = 0;
    float yRes = 0;
    // libtiff fills these with pointers to its own colour map arrays, which go away with the
    // handle, so they are read before TIFFClose.
    std::uint16_t* red = nullptr;
    std::uint16_t* green = nullptr;
    std::uint16_t* blue = nullptr;
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &xRes);
    TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &yRes);
    ASSERT_TRUE(TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue));
    EXPECT_EQ(photometric, PHOTOMETRIC_PALETTE);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(compression, COMPRESSION_NONE);
    EXPECT_EQ(unit, RESUNIT_CENTIMETER);
    EXPECT_FLOAT_EQ(xRes, GetParam().expected);
    EXPECT_FLOAT_EQ(yRes, GetParam().expected);
    // 16-bit components (255 -> 65535); entries past the colours in use are 0.
    for (int i = 0; i < 256; ++i)
    {
        SCOPED_TRACE(i);
        const bool used = i < palette.colourCount;
        // Multiplying by 257 repeats the byte in both halves, 0x10 becoming 0x1010, so 0 and 255
        // reach the exact ends of the 16-bit range.
        EXPECT_EQ(red[i], used ? palette.red[std::size_t(i)] * 257 : 0);
        EXPECT_EQ(green[i], used ? palette.green[std::size_t(i)] * 257 : 0);
        EXPECT_EQ(blue[i], used ? palette.blue[std::size_t(i)] * 257 : 0);
    }
    TIFFClose(tiff);

    int width = 0;
    int height = 0;
    // Reads the file again through the colour map. Since 65535 = 255 * 257, scaling back to 8 bits
    // is exact and the pixels can be compared without tolerance.
    const std::vector<std::uint32_t> pixels = ReadTiffPixels(path, width, height);
    ASSERT_EQ(pixels.size(), std::size_t(kWidth * kHeight));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            EXPECT_EQ(pixels[std::size_t(y * kWidth + x)], Expected(x, y))
                << "pixel " << x << "," << y;
}

// In the last case the height alone would give 200, yet both axes must fall back to 2: one
// unusable size drops the pair.
INSTANTIATE_TEST_SUITE_P(Sizes, XPaletteTiff,
                         testing::Values(ResolutionCase{"Micrometres50", 50, 50, 200.0f},
                                         ResolutionCase{"Micrometres5000", 5000, 5000, 2.0f},
                                         ResolutionCase{"ZeroWidthFallsBack", 0, 50, 2.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

// What other readers see of a 16-colour palette TIFF: the full 16-bit colour map and the exact
// colours of every pixel.
TEST_F(XImageWriters, PaletteTiffOfSixteenColoursReadsRightInOtherTools)
{
    XPaletteImage palette;
    palette.width = 8;
    palette.height = 4;
    palette.colourCount = 16;
    // Entry 0 is (0, 255, 255) and entry 15 is (255, 0, 0). Red rises while green falls, so a
    // swapped channel shows in the listings checked below.
    for (int i = 0; i < 16; ++i)
    {
        palette.red[std::size_t(i)] = std::uint8_t(i * 17); // 0 .. 255
        palette.green[std::size_t(i)] = std::uint8_t(255 - i * 17);
        palette.blue[std::size_t(i)] = std::uint8_t(i % 2 == 0 ? 255 : 0);
    }
    // Rows 0 and 1 run through indices 0 to 15 and rows 2 and 3 repeat them, so each entry is used
    // twice.
    for (int y = 0; y < palette.height; ++y)
        for (int x = 0; x < palette.width; ++x)
            palette.indices.push_back(std::uint8_t((x + 8 * y) % 16));
    const fs::path path = m_folder / "palette16.tif";
    ASSERT_TRUE(WritePaletteTiff(palette, path.c_str(), 50, 50));

    const std::string info = RunTool("tiffinfo -c '" + path.string() + "' 2>&1");
    EXPECT_NE(info.find("Photometric Interpretation: palette color (RGB from colormap)"),
              std::string::npos)
        << info;
    EXPECT_NE(info.find("Resolution: 200, 200 pixels/cm"), std::string::npos) << info;
    EXPECT_NE(info.find("Color Map:"), std::string::npos) << info;
    // tiffinfo prints each entry as "index: red green blue".
    EXPECT_NE(info.find("   0:     0 65535 65535"), std::string::npos) << info;
    EXPECT_NE(info.find("  15: 65535     0     0"), std::string::npos) << info;
    // The map is always 256 entries long, and those past the sixteen in use must be black and not
    // leftover data.
    for (int i = 16; i < 256; ++i)
    {
        char line[40];
        std::snprintf(line, sizeof line, "%4d:     0     0     0", i);
        EXPECT_NE(info.find(line), std::string::npos) << line;
    }

    // ImageMagick's text dump: one line per pixel, "x,y: (...)  #RRGGBB ...".
    const std::string text = RunTool("convert '" + path.string() + "' txt:- 2>&1");
    for (int y = 0; y < palette.height; ++y)
        for (int x = 0; x < palette.width; ++x)
        {
            const int i = (x + 8 * y) % 16;
            char pixel[40];
            // Coordinates here have one digit, so "1,0: " cannot match inside a longer one such as
            // "11,0: ".
            std::snprintf(pixel, sizeof pixel, "%d,%d: ", x, y);
            const std::size_t at = text.find(pixel);
            ASSERT_NE(at, std::string::npos) << pixel << text;
            char colour[16];
            // For i = 3 this gives #33CC00: 51, 204 and, for an odd index, no blue.
            std::snprintf(colour, sizeof colour, "#%02X%02X%02X", i * 17, 255 - i * 17,
                          i % 2 == 0 ? 255 : 0);
            // The search stays within this pixel's line, as the same colour also appears on
            // another one.
            const std::size_t lineEnd = text.find('\n', at);
            EXPECT_NE(text.substr(at, lineEnd - at).find(colour), std::string::npos)
                << text.substr(at, lineEnd - at) << " wants " << colour;
        }
}

using Writer = std::function<bool(const XPixelView&, const char*)>;

struct WriterCase
{
    const char* name;
    Writer write;
};

// Joins the two palette steps into the signature the other writers have, so the failure tests can
// treat it alike. No file is attempted when the palette cannot be made.
bool WritePaletteTiffOf(const XPixelView& image, const char* path)
{
    XPaletteImage palette;
    return MakePaletteImage(image, palette) && WritePaletteTiff(palette, path, 50, 50);
}

class XImageWritersFailure : public XImageWriters, public testing::WithParamInterface<WriterCase>
{
};

// The writer must not create the missing folder itself, so the listing has to stay empty.
TEST_P(XImageWritersFailure, MissingFolderAnswersFalse)
{
    const fs::path path = m_folder / "missing" / "image";
    EXPECT_FALSE(GetParam().write(FixedImage(), path.c_str()));
    EXPECT_TRUE(FolderEntries().empty());
}

// Forces a write to fail partway through a file size limit, then checks that the previous file is
// intact. The image needs 196608 bytes as RGB or 65536 as palette indices, far more than the 4096
// allowed.
TEST_P(XImageWritersFailure, FailedWriteLeavesOldFileAndNoTemporary)
{
    // Noise that no compression shrinks below the file size limit set below.
    std::vector<std::uint32_t> noise(256 * 256);
    std::uint32_t seed = 12345;
    for (std::uint32_t& pixel : noise)
    {
        // Unsigned arithmetic wraps, so the noise is the same on each run; the shift by 8 leaves a
        // 24-bit colour.
        seed = seed * 1103515245u + 12345u;
        pixel = seed >> 8;
    }
    const fs::path path = m_folder / "image";
    {
        // The temporary stream closes at the end of the statement, so the old content is on disk
        // before the limit applies.
        std::ofstream(path) << "old";
    }

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write return an error that the
    // writer can report.
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered, as a process may raise it again up to the unchanged hard
    // limit.
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = GetParam().write(XPixelView{noise.data(), 256, 256, 256}, path.c_str());
    // The limit covers the whole process, so it is lifted before any check that could return early
    // or print to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_FALSE(written);
    // Exactly one entry means that no temporary file was left beside the old one.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"image"});
    const std::vector<std::uint8_t> old = ReadAll(path);
    EXPECT_EQ(std::string(old.begin(), old.end()), "old");
}

// Only the width is zero; the pointer, height and stride are usable, so the refusal has to come
// from the size.
TEST_P(XImageWritersFailure, EmptyImageAnswersFalse)
{
    const fs::path path = m_folder / "image";
    EXPECT_FALSE(GetParam().write(XPixelView{kPixels.data(), 0, kHeight, kStride}, path.c_str()));
    EXPECT_TRUE(FolderEntries().empty());
}

INSTANTIATE_TEST_SUITE_P(Writers, XImageWritersFailure,
                         testing::Values(WriterCase{"Bmp", WriteBMP}, WriterCase{"Png", WritePNG},
                                         WriterCase{"RgbTiff", WriteRGBTIFF},
                                         WriterCase{"PaletteTiff", WritePaletteTiffOf}),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
