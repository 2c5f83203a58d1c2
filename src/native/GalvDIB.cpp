/*
 * Converts 32-bit device pixels into a 24-bit packed bitmap. Both constructors pass their source
 * to Pack, which gets a zeroed block from CreateBlock and fills it.
 */
#include "native/GalvDIB.h"

#include "native/QPixmap.h"
#include "native/XPixelBuffer.h"

#include <cstddef>

namespace
{
// The device's 32-bit pixels keep their 24 colour bits.
constexpr std::uint32_t kBitCount = 24;
} // namespace

GalvDIB::GalvDIB(const XPixelBuffer& bitmap)
{
    // The rows follow each other without padding, so the width is also the stride.
    Pack(bitmap.GetPixels().data(), bitmap.GetWidth(), bitmap.GetHeight(), bitmap.GetWidth());
}

GalvDIB::GalvDIB(const QPixmap& bitmap)
{
    if (bitmap.HasBitmap())
        Pack(bitmap.GetRow(0), bitmap.GetSize().x, bitmap.GetSize().y, bitmap.GetRowWidth());
}

void GalvDIB::Pack(const std::uint32_t* pixels, int width, int height, int stride)
{
    // The object then simply stays empty.
    if (pixels == nullptr)
        return;
    std::uint8_t* out = CreateBlock(width, height, kBitCount);
    if (out == nullptr)
        return;
    // Includes the padding, whose bytes keep CreateBlock's zeros.
    const std::uint64_t rowSize = RowSize(width, kBitCount);
    // Bottom-up: the block's first row is the bitmap's last.
    for (int y = height - 1; y >= 0; --y, out += rowSize)
    {
        const std::uint32_t* row = pixels + std::ptrdiff_t(y) * stride;
        for (int x = 0; x < width; ++x)
        {
            // Stored blue, green, red: 0x00112233 becomes 33 22 11.
            out[std::size_t(x) * 3] = std::uint8_t(row[x]);
            out[std::size_t(x) * 3 + 1] = std::uint8_t(row[x] >> 8);
            out[std::size_t(x) * 3 + 2] = std::uint8_t(row[x] >> 16);
        }
    }
}
