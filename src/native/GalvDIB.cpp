#include "native/GalvDIB.h"

#include "native/QPixmap.h"
#include "native/XPixelBuffer.h"

#include <new>

namespace
{
constexpr std::uint32_t kHeaderSize = 40;
// 32-bit device pixels: planes x bits per pixel above 8 gives 24 bits per pixel.
constexpr std::uint32_t kBitCount = 24;

void PutU16(std::uint8_t* out, std::uint32_t value)
{
    out[0] = std::uint8_t(value);
    out[1] = std::uint8_t(value >> 8);
}

void PutU32(std::uint8_t* out, std::uint32_t value)
{
    PutU16(out, value);
    PutU16(out + 2, value >> 16);
}
} // namespace

GalvDIB::GalvDIB(const XPixelBuffer& bitmap)
{
    Pack(bitmap.GetPixels().data(), bitmap.GetWidth(), bitmap.GetHeight(), bitmap.GetWidth());
}

GalvDIB::GalvDIB(const QPixmap& bitmap)
{
    if (bitmap.HasBitmap())
        Pack(bitmap.GetRow(0), bitmap.GetSize().x, bitmap.GetSize().y, bitmap.GetRowWidth());
}

void GalvDIB::Pack(const std::uint32_t* pixels, int width, int height, int stride)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    const std::uint64_t rowSize = (std::uint64_t(kBitCount) * std::uint64_t(width) + 31) / 32 * 4;
    const std::uint64_t imageSize = rowSize * std::uint64_t(height);
    if (imageSize > 0xFFFFFFFFu - kHeaderSize)
        return;
    try
    {
        m_block.assign(kHeaderSize + imageSize, 0);
    }
    catch (const std::bad_alloc&)
    {
        m_block.clear();
        return;
    }
    std::uint8_t* header = m_block.data();
    PutU32(header, kHeaderSize);
    PutU32(header + 4, std::uint32_t(width));
    PutU32(header + 8, std::uint32_t(height));
    PutU16(header + 12, 1);
    PutU16(header + 14, kBitCount);
    PutU32(header + 20, std::uint32_t(imageSize));
    // Bottom-up: the block's first row is the bitmap's last.
    std::uint8_t* out = header + kHeaderSize;
    for (int y = height - 1; y >= 0; --y, out += rowSize)
    {
        const std::uint32_t* row = pixels + std::ptrdiff_t(y) * stride;
        for (int x = 0; x < width; ++x)
        {
            out[std::size_t(x) * 3] = std::uint8_t(row[x]);
            out[std::size_t(x) * 3 + 1] = std::uint8_t(row[x] >> 8);
            out[std::size_t(x) * 3 + 2] = std::uint8_t(row[x] >> 16);
        }
    }
}
