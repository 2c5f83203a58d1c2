#pragma once

#include "native/XPixelBuffer.h"

#include <array>
#include <cstdint>
#include <vector>

/// A read-only view of rendered 32-bit pixels, 0x00RRGGBB (red in bits 16..23, blue in the low
/// byte, top byte ignored); rows top-down, `stride` pixels apart.
struct XPixelView
{
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

/// The whole buffer.
[[nodiscard]] inline XPixelView ViewOf(const XPixelBuffer& buffer)
{
    return XPixelView{buffer.GetPixels().data(), buffer.GetWidth(), buffer.GetHeight(),
                      buffer.GetWidth()};
}

/// An 8-bit palette image: one index per pixel, rows top-down, and up to 256 palette colours.
struct XPaletteImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices; // width x height, row by row
    int colourCount = 0;               // palette entries in use
    std::array<std::uint8_t, 256> red{};
    std::array<std::uint8_t, 256> green{};
    std::array<std::uint8_t, 256> blue{};
};

// Image file writers. Paths are UTF-8. Each writes to a temporary file in the target's folder and
// renames it over the target only when complete: on false no file (new or temporary) is left and an
// existing target is untouched.

/// 24-bit BMP, rows bottom-up padded to 4 bytes, 40-byte information header.
[[nodiscard]] bool WriteBMP(const XPixelView& image, const char* path);

/// 8-bit RGB PNG, not interlaced, physical pixel size 200 per metre.
[[nodiscard]] bool WritePNG(const XPixelView& image, const char* path);

/// 8-bit RGB TIFF, big-endian, LZW, 2 pixels per centimetre.
[[nodiscard]] bool WriteRGBTIFF(const XPixelView& image, const char* path);

/// Palette image of the pixels (exact colour, else a newly allocated one, else the closest once 256
/// are in use); false when the image is empty or cannot be made.
[[nodiscard]] bool MakePaletteImage(const XPixelView& image, XPaletteImage& out);

/// Uncompressed palette TIFF; pixel sizes in micrometres give the resolution (2 pixels per
/// centimetre when either is not above 0).
[[nodiscard]] bool WritePaletteTiff(const XPaletteImage& image, const char* path, double pixelWidth,
                                    double pixelHeight);
