/*
 * Writes 32-bit pixel views as BMP, PNG or RGB TIFF files, and reduces a view to at most 256
 * colours for a palette TIFF. The writers share one path: check the input, open a TempTarget for
 * the destination, encode into it, close it, and call Commit only when all earlier steps
 * succeeded. The palette route takes two calls, MakePaletteImage to fill an XPaletteImage and
 * WritePaletteTiff to store it. Only the first of these needs the gd library, which is loaded at
 * run time, so the other formats work without it.
 */
#include "native/XImageWriters.h"

#include "native/LittleEndian.h"
#include "native/TempTarget.h"

#include <dlfcn.h>
#include <gd.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <string>
#include <type_traits>

namespace
{
// 200 pixels a metre is the same as the 2 pixels a centimetre used for TIFF, so both formats state
// one physical size: 5 mm a pixel.
constexpr int kPngPixelsPerMetre = 200;
constexpr double kTiffPixelsPerCentimetre = 2.0;

// The stride counts pixels, not bytes. Requiring it to be at least the width also rules out
// negative strides, so rows run from the top down in memory.
[[nodiscard]] bool IsUsable(const XPixelView& image)
{
    return image.pixels != nullptr && image.width > 0 && image.height > 0 &&
           image.stride >= image.width;
}

[[nodiscard]] const std::uint32_t* Row(const XPixelView& image, int y)
{
    // Widened before the multiplication: row 50000 with a stride of 50000 is 2500000000, more than
    // a 32-bit int holds.
    return image.pixels + std::ptrdiff_t(y) * image.stride;
}

/// The palette library's calls, loaded when a palette image is first made: the library and the
/// image codecs it links stay out of the program's start.
struct PaletteLibrary
{
    // decltype takes the signatures from gd.h without referring to the functions, so the program
    // does not link against the library through these members.
    decltype(&gdImageCreate) create = nullptr;
    decltype(&gdImageDestroy) destroy = nullptr;
    decltype(&gdImageColorExact) colorExact = nullptr;
    decltype(&gdImageColorAllocate) colorAllocate = nullptr;
    decltype(&gdImageColorClosest) colorClosest = nullptr;
    decltype(&gdImageSetPixel) setPixel = nullptr;
    decltype(&gdImageGetPixel) getPixel = nullptr;

    /// Null when the library or one of its calls is missing (told once on the error stream).
    static const PaletteLibrary* Get()
    {
        // Load runs once, on the first call. A failure is remembered as well: later calls return
        // null without another attempt.
        static const PaletteLibrary* const library = Load();
        return library;
    }

private:
    static const PaletteLibrary* Load()
    {
        // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL
        // keeps the library's symbols from serving other libraries.
        void* handle = dlopen(SPX_GD_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        static PaletteLibrary calls;
        // Stores the named symbol in call, cast to that member's own type, and tells whether it
        // was found. With a null handle it does not call dlsym, so the dlerror text of the failed
        // dlopen is still there for the message below.
        const auto find = [handle](auto& call, const char* name)
        {
            call = handle != nullptr
                       ? reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(handle, name))
                       : nullptr;
            return call != nullptr;
        };
        const bool complete =
            find(calls.create, "gdImageCreate") && find(calls.destroy, "gdImageDestroy") &&
            find(calls.colorExact, "gdImageColorExact") &&
            find(calls.colorAllocate, "gdImageColorAllocate") &&
            find(calls.colorClosest, "gdImageColorClosest") &&
            find(calls.setPixel, "gdImageSetPixel") && find(calls.getPixel, "gdImageGetPixel");
        if (complete)
            return &calls; // the library stays loaded for the process
        std::fprintf(stderr, "%s could not be loaded: %s\n", SPX_GD_LIBRARY,
                     handle == nullptr ? dlerror() : "a call is missing");
        if (handle != nullptr)
            (void)dlclose(handle);
        return nullptr;
    }
};

// Pixels hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7; the narrowing cast drops
// what lies above. 0x00FF8040 gives red 255, green 128 and blue 64.
[[nodiscard]] std::uint8_t Red(std::uint32_t pixel)
{
    return std::uint8_t(pixel >> 16);
}
[[nodiscard]] std::uint8_t Green(std::uint32_t pixel)
{
    return std::uint8_t(pixel >> 8);
}
[[nodiscard]] std::uint8_t Blue(std::uint32_t pixel)
{
    return std::uint8_t(pixel);
}

// Writes an uncompressed 24-bit BMP: a 54-byte header, then the rows from the bottom up, which is
// the order a positive height in the header stands for.
[[nodiscard]] bool WriteBmpStream(std::FILE* file, const XPixelView& image)
{
    constexpr std::uint32_t kFileHeaderSize = 14;
    constexpr std::uint32_t kInfoHeaderSize = 40;
    constexpr std::uint16_t kBitCount = 24;
    // Rows are padded to a multiple of 4 bytes: width 5 needs 120 bits, (120 + 31) / 32 is 4, so
    // 16 bytes are stored for 15 bytes of colour.
    const std::uint64_t rowSize =
        (std::uint64_t(kBitCount) * std::uint64_t(image.width) + 31) / 32 * 4;
    const std::uint64_t imageSize = rowSize * std::uint64_t(image.height);
    const std::uint64_t fileSize = kFileHeaderSize + kInfoHeaderSize + imageSize;
    // The size fields of the header have 32 bits. The sums are made in 64 bits so that a larger
    // image is refused here, before a byte is written, instead of wrapping round.
    if (fileSize > 0xFFFFFFFFu)
        return false;

    std::uint8_t header[kFileHeaderSize + kInfoHeaderSize] = {};
    // Stored low byte first, this gives the letters "BM" that open a BMP file. Header fields not
    // set below stay 0, which for the compression field means none.
    PutLE16(header, 0x4D42);
    PutLE32(header + 2, std::uint32_t(fileSize));
    PutLE32(header + 10, kFileHeaderSize + kInfoHeaderSize);
    std::uint8_t* info = header + kFileHeaderSize;
    PutLE32(info, kInfoHeaderSize);
    PutLE32(info + 4, std::uint32_t(image.width));
    PutLE32(info + 8, std::uint32_t(image.height));
    PutLE16(info + 12, 1);
    PutLE16(info + 14, kBitCount);
    PutLE32(info + 20, std::uint32_t(imageSize));
    if (std::fwrite(header, sizeof header, 1, file) != 1)
        return false;

    // The zero fill also serves the padding: the loop writes just the first width * 3 bytes, so
    // the bytes after them stay 0 in each row.
    std::vector<std::uint8_t> row(rowSize, 0);
    for (int y = image.height - 1; y >= 0; --y)
    {
        const std::uint32_t* pixels = Row(image, y);
        for (int x = 0; x < image.width; ++x)
        {
            // BMP stores blue first, the reverse of the PNG and TIFF writers.
            row[std::size_t(x) * 3] = Blue(pixels[x]);
            row[std::size_t(x) * 3 + 1] = Green(pixels[x]);
            row[std::size_t(x) * 3 + 2] = Red(pixels[x]);
        }
        if (std::fwrite(row.data(), row.size(), 1, file) != 1)
            return false;
    }
    return true;
}

// Replaces libpng's default handler, which would print warnings to the error stream.
void PngWarning(png_structp, png_const_charp) {}

/// libpng reports errors by longjmp back here; no object with a destructor lives past setjmp.
[[nodiscard]] bool WritePngStream(std::FILE* file, const XPixelView& image,
                                  std::vector<png_byte>& row)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, PngWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Reached a second time, with a nonzero value, when a libpng call below fails. png and info
    // are set before this point and not changed until they are destroyed, so their values are
    // still valid after the jump. The row buffer belongs to the caller for the same reason: its
    // destructor cannot be jumped over. It must hold width * 3 bytes.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, kPngPixelsPerMetre, kPngPixelsPerMetre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    png_set_packing(png);
    for (int y = 0; y < image.height; ++y)
    {
        const std::uint32_t* pixels = Row(image, y);
        for (int x = 0; x < image.width; ++x)
        {
            row[std::size_t(x) * 3] = Red(pixels[x]);
            row[std::size_t(x) * 3 + 1] = Green(pixels[x]);
            row[std::size_t(x) * 3 + 2] = Blue(pixels[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

/// Opens a big-endian TIFF over the temporary file; the TIFF closes the descriptor.
[[nodiscard]] TIFF* OpenTiff(TempTarget& target)
{
    if (!target.IsOpen())
        return nullptr;
    const int fd = target.TakeFd();
    TIFF* tiff = TIFFFdOpen(fd, target.GetTempPath().c_str(), "wb");
    // TakeFd has handed the descriptor over, and libtiff does not close it when opening fails, so
    // it is closed here.
    if (tiff == nullptr)
        close(fd);
    return tiff;
}

/// Writes strips of rows filled by `fill` (buffer, first row, row count); the directory is
/// written before closing so that its failure is seen.
template <typename Fill>
[[nodiscard]] bool WriteStrips(TIFF* tiff, int height, std::size_t rowBytes,
                               std::uint32_t rowsPerStrip, Fill fill)
{
    std::vector<std::uint8_t> strip;
    // Running out of memory becomes a plain false, so the caller still reaches CloseTiff; an
    // exception would pass it by and leave the TIFF open.
    try
    {
        strip.resize(rowBytes * rowsPerStrip);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    tstrip_t number = 0;
    for (std::uint32_t first = 0; first < std::uint32_t(height); first += rowsPerStrip, ++number)
    {
        // The last strip may be shorter: height 100 with 48 rows a strip gives strips of 48, 48
        // and 4 rows.
        const std::uint32_t rows = std::min(rowsPerStrip, std::uint32_t(height) - first);
        fill(strip.data(), int(first), int(rows));
        if (TIFFWriteEncodedStrip(tiff, number, strip.data(), tmsize_t(rowBytes * rows)) < 0)
            return false;
    }
    return TIFFWriteDirectory(tiff) != 0;
}

// Closes the TIFF in either case and returns true only if ok was true and the data also reached
// the disk. The fsync has to come before TIFFClose, which closes the descriptor.
[[nodiscard]] bool CloseTiff(TIFF* tiff, bool ok)
{
    if (ok)
        ok = TIFFFlush(tiff) != 0 && fsync(TIFFFileno(tiff)) == 0;
    TIFFClose(tiff);
    return ok;
}
} // namespace

bool WriteBMP(const XPixelView& image, const char* path)
{
    if (!IsUsable(image))
        return false;
    TempTarget target(path);
    std::FILE* file = target.OpenStream();
    if (file == nullptr)
        return false;
    const bool written = WriteBmpStream(file, image);
    // CloseStream stands first so that the stream is closed after a failed write too; Commit is
    // reached only when it returns true.
    return TempTarget::CloseStream(file, written) && target.Commit();
}

bool WritePNG(const XPixelView& image, const char* path)
{
    if (!IsUsable(image))
        return false;
    TempTarget target(path);
    std::FILE* file = target.OpenStream();
    if (file == nullptr)
        return false;
    std::vector<png_byte> row(std::size_t(image.width) * 3);
    const bool written = WritePngStream(file, image, row);
    return TempTarget::CloseStream(file, written) && target.Commit();
}

bool WriteRGBTIFF(const XPixelView& image, const char* path)
{
    if (!IsUsable(image))
        return false;
    TempTarget target(path);
    TIFF* tiff = OpenTiff(target);
    if (tiff == nullptr)
        return false;
    // libtiff stores sizes above 65535 as 32-bit fields by itself.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(image.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(image.height));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    // The suggested strip size follows from the bytes in a row, so width, samples and bits have to
    // be set before this call.
    const std::uint32_t rowsPerStrip = TIFFDefaultStripSize(tiff, 0);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    // The predictor tag belongs to the LZW codec and is unknown to libtiff until this compression
    // is chosen, so the order of these two calls matters.
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_NONE);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, kTiffPixelsPerCentimetre);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, kTiffPixelsPerCentimetre);

    const std::size_t rowBytes = std::size_t(image.width) * 3;
    // The output pointer runs on from row to row, so the strip is packed without the gaps that a
    // stride wider than the image leaves in the source.
    const bool written = WriteStrips(tiff, image.height, rowBytes, rowsPerStrip,
                                     [&](std::uint8_t* out, int first, int rows)
                                     {
                                         for (int y = first; y < first + rows; ++y)
                                         {
                                             const std::uint32_t* pixels = Row(image, y);
                                             for (int x = 0; x < image.width; ++x)
                                             {
                                                 *out++ = Red(pixels[x]);
                                                 *out++ = Green(pixels[x]);
                                                 *out++ = Blue(pixels[x]);
                                             }
                                         }
                                     });
    return CloseTiff(tiff, written) && target.Commit();
}

// Draws the view into a gd palette image, then copies indices and colours out. Colours get their
// index in the order they are met, from the bottom right pixel leftwards and upwards, so index 0
// is the bottom right colour. With 300 different colours the first 256 are kept exactly and the
// other 44 take the closest of those; another direction would change the palette. When it returns
// false, out is untouched.
bool MakePaletteImage(const XPixelView& image, XPaletteImage& out)
{
    const PaletteLibrary* gd = PaletteLibrary::Get();
    if (!IsUsable(image) || gd == nullptr)
        return false;
    gdImagePtr palette = gd->create(image.width, image.height);
    if (palette == nullptr)
        return false;
    // Runs of one colour skip the palette search. The flag is needed because 0 is also a real
    // pixel, black: without it a black first pixel would use index 0 before any colour was
    // allocated.
    bool haveLast = false;
    std::uint32_t lastPixel = 0;
    int lastIndex = 0;
    for (int y = image.height - 1; y >= 0; --y)
    {
        const std::uint32_t* pixels = Row(image, y);
        for (int x = image.width - 1; x >= 0; --x)
        {
            // The top byte is dropped so that pixels differing only there count as one colour.
            const std::uint32_t pixel = pixels[x] & 0xFFFFFFu;
            if (!haveLast || pixel != lastPixel)
            {
                const int r = Red(pixel);
                const int g = Green(pixel);
                const int b = Blue(pixel);
                lastIndex = gd->colorExact(palette, r, g, b);
                if (lastIndex < 0)
                    lastIndex = gd->colorAllocate(palette, r, g, b);
                if (lastIndex < 0)
                    lastIndex = gd->colorClosest(palette, r, g, b);
                lastPixel = pixel;
                haveLast = true;
            }
            gd->setPixel(palette, x, y, lastIndex);
        }
    }

    out.width = image.width;
    out.height = image.height;
    out.indices.assign(std::size_t(image.width) * std::size_t(image.height), 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            out.indices[std::size_t(y) * std::size_t(image.width) + std::size_t(x)] =
                std::uint8_t(gd->getPixel(palette, x, y));
    // gdImageColorsTotal and the gdImageRed family are macros that read the image structure, so
    // they need no entry in PaletteLibrary.
    out.colourCount = gdImageColorsTotal(palette);
    out.red.fill(0);
    out.green.fill(0);
    out.blue.fill(0);
    for (int i = 0; i < out.colourCount; ++i)
    {
        out.red[std::size_t(i)] = std::uint8_t(gdImageRed(palette, i));
        out.green[std::size_t(i)] = std::uint8_t(gdImageGreen(palette, i));
        out.blue[std::size_t(i)] = std::uint8_t(gdImageBlue(palette, i));
    }
    gd->destroy(palette);
    return true;
}

bool WritePaletteTiff(const XPaletteImage& image, const char* path, double pixelWidth,
                      double pixelHeight)
{
    // The indices must fill the image exactly, without row padding, since the strips are copied
    // straight from them. The limit of 256 keeps the loop below inside the colour arrays.
    if (image.width <= 0 || image.height <= 0 || image.colourCount < 0 || image.colourCount > 256 ||
        image.indices.size() != std::size_t(image.width) * std::size_t(image.height))
        return false;
    TempTarget target(path);
    TIFF* tiff = OpenTiff(target);
    if (tiff == nullptr)
        return false;

    std::array<std::uint16_t, 256> red{};
    std::array<std::uint16_t, 256> green{};
    std::array<std::uint16_t, 256> blue{};
    // TIFF colour maps are 16-bit: 255 becomes 65535.
    constexpr std::uint16_t kComponentScale = 257;
    for (int i = 0; i < image.colourCount; ++i)
    {
        // 255 * 257 is 65535 and 128 * 257 is 32896, so the full 16-bit range is used. Entries
        // from colourCount on stay 0, black.
        red[std::size_t(i)] = std::uint16_t(image.red[std::size_t(i)] * kComponentScale);
        green[std::size_t(i)] = std::uint16_t(image.green[std::size_t(i)] * kComponentScale);
        blue[std::size_t(i)] = std::uint16_t(image.blue[std::size_t(i)] * kComponentScale);
    }
    // Both sizes must be positive, or the fixed resolution is used for both axes. They count in
    // micrometres, 10000 to the centimetre: a pixel width of 50 gives 200 pixels a centimetre.
    const bool sized = pixelWidth > 0 && pixelHeight > 0;
    const double xResolution = sized ? 10000.0 / pixelWidth : kTiffPixelsPerCentimetre;
    const double yResolution = sized ? 10000.0 / pixelHeight : kTiffPixelsPerCentimetre;

    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(image.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(image.height));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    const std::uint32_t rowsPerStrip = TIFFDefaultStripSize(tiff, 0);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // libtiff copies as many entries from each array as the bits per sample allow, 256 for 8 bits,
    // so that tag must be set earlier and the arrays must have their full length.
    TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, xResolution);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, yResolution);

    const std::size_t rowBytes = std::size_t(image.width);
    const bool written =
        WriteStrips(tiff, image.height, rowBytes, rowsPerStrip,
                    [&](std::uint8_t* out, int first, int rows)
                    {
                        // One byte a pixel and no gaps between rows make a strip a single block:
                        // at width 100, a strip from row 48 starts at index 4800.
                        std::copy_n(image.indices.data() + std::size_t(first) * rowBytes,
                                    std::size_t(rows) * rowBytes, out);
                    });
    return CloseTiff(tiff, written) && target.Commit();
}
