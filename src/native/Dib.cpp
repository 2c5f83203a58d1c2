/*
 * Reads, builds, draws and saves packed bitmaps kept in m_block. ReadLayout turns the header into
 * a Layout, whose row stride and pixel offset serve PixelReader, Bits and WriteBMP, so the header
 * forms are told apart mostly there. Both Draw methods open a PixelReader on the block, which
 * hides bit depth, colour table and row order behind one pixel lookup. CreateBlock is the way in
 * for derived classes: it lays out header and zeroed rows and hands back the place to fill.
 */
#include "native/Dib.h"

#include "base/NFilePath.h"
#include "native/LittleEndian.h"
#include "native/TempTarget.h"
#include "native/XPixelBuffer.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace
{
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionBitFields = 3;

[[nodiscard]] std::uint32_t U16(std::span<const std::uint8_t> b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8;
}

[[nodiscard]] std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at)
{
    // The caller must have checked that four bytes exist at this offset; neither reader tests the
    // span's length.
    return U16(b, at) | U16(b, at + 2) << 16;
}

/// The header fields of a block, checked against its length.
struct Layout
{
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0; // rows; negative for top-down rows
    std::uint32_t bitCount = 0;
    std::uint32_t compression = kCompressionNone;
    std::uint32_t imageSize = 0; // as stored; 0 is allowed for uncompressed rows
    // Bytes from one row to the next, padding included.
    std::uint64_t stride = 0;
    // Counted from the start of the block, just past the header and the colour table.
    std::uint64_t bitsOffset = 0;
};

/// False when the block is too short for its header and colour table.
[[nodiscard]] bool ReadLayout(std::span<const std::uint8_t> block, Layout& out)
{
    // The size field takes four bytes and must be read before the header's form is known.
    if (block.size() < 4)
        return false;
    out.headerSize = U32(block, 0);
    // Below 40 bytes only the 12-byte core header is accepted, and its fields are 16 bits wide at
    // other offsets.
    if (out.headerSize < kInfoHeaderSize)
    {
        if (out.headerSize != kCoreHeaderSize || block.size() < kCoreHeaderSize)
            return false;
        // Core sizes are unsigned, so such a bitmap can't be top-down.
        out.width = U16(block, 4);
        out.height = U16(block, 6);
        out.bitCount = U16(block, 10);
    }
    else
    {
        if (block.size() < kInfoHeaderSize)
            return false;
        // The casts through a signed type keep a negative height, which marks top-down rows.
        out.width = std::int32_t(U32(block, 4));
        out.height = std::int32_t(U32(block, 8));
        out.bitCount = U16(block, 14);
        out.compression = U32(block, 16);
        out.imageSize = U32(block, 20);
    }
    out.stride = Dib::RowSize(out.width, out.bitCount);
    out.bitsOffset = std::uint64_t(out.headerSize) + std::uint64_t(Dib::PaletteSize(block));
    // A block that ends exactly here still passes, with no pixel bytes at all. Users of the pixels
    // must check for those themselves.
    return out.bitsOffset <= block.size();
}

/// Reads the pixels of an uncompressed block as 0x00RRGGBB, rows from the top.
class PixelReader
{
public:
    /// False for a format it cannot read or rows that run past the block.
    [[nodiscard]] bool Open(std::span<const std::uint8_t> block)
    {
        // Width must be positive and height non-zero here, since the stride is a divisor below and
        // the size is used to scale.
        if (!ReadLayout(block, m_layout) || m_layout.compression != kCompressionNone ||
            m_layout.width <= 0 || m_layout.height == 0)
            return false;
        const std::uint32_t bits = m_layout.bitCount;
        if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
            return false;
        const std::uint64_t rows = std::uint64_t(std::abs(m_layout.height));
        // Dividing the remaining bytes by the stride bounds the rows without multiplying stored
        // values. ReadLayout has ensured that the offset is within the block, so the subtraction
        // can't wrap.
        if (rows > (block.size() - m_layout.bitsOffset) / m_layout.stride)
            return false;
        const int colours = Dib::ColourCount(block);
        // Core colour entries have 3 bytes; the others have 4, of which the last is skipped.
        const std::size_t entry = m_layout.headerSize < kInfoHeaderSize ? 3 : 4;
        for (int i = 0; i < colours; ++i)
        {
            const std::size_t at = m_layout.headerSize + std::size_t(i) * entry;
            // Entries are stored blue, green, red. At 24 and 32 bits there are no colours and the
            // loop does nothing.
            m_palette[std::size_t(i)] =
                std::uint32_t(block[at + 2]) << 16 | std::uint32_t(block[at + 1]) << 8 | block[at];
        }
        m_block = block;
        return true;
    }
    [[nodiscard]] int GetWidth() const { return int(m_layout.width); }
    [[nodiscard]] int GetHeight() const { return int(std::abs(m_layout.height)); }

    /// Pixel x of row y counted from the top.
    [[nodiscard]] std::uint32_t Get(int x, int y) const
    {
        // Bottom-up rows are counted backwards: with height 3, y 0 reads stored row 2. Neither x
        // nor y is checked, so callers must stay within GetWidth and GetHeight.
        const std::int64_t row = m_layout.height > 0 ? m_layout.height - 1 - y : y;
        const std::uint8_t* bytes =
            m_block.data() + m_layout.bitsOffset + std::uint64_t(row) * m_layout.stride;
        switch (m_layout.bitCount)
        {
        case 1:
            // The leftmost pixel is the top bit: x 10 is in byte 1, shifted right by 5.
            return m_palette[(bytes[x / 8] >> (7 - x % 8)) & 1];
        case 4:
            // The even pixel is the high half of the byte: x 3 is the low half of byte 1.
            return m_palette[(bytes[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF];
        case 8:
            return m_palette[bytes[x]];
        case 24:
            bytes += std::size_t(x) * 3;
            break;
        default:
            bytes += std::size_t(x) * 4;
            break;
        }
        // Reached for 24 and 32 bits only; the fourth byte of a 32-bit pixel is left out.
        return std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[1]) << 8 | bytes[0];
    }

private:
    // Not owned: the reader must not outlive the block or be used after the block changes.
    std::span<const std::uint8_t> m_block;
    Layout m_layout;
    // 256 entries cover every index that 1, 4 or 8 bits can give; those not filled stay 0.
    std::array<std::uint32_t, 256> m_palette{};
};

} // namespace

std::uint64_t Dib::RowSize(std::int64_t width, std::uint32_t bitCount)
{
    // Rounds the bits up to whole 32-bit units. For 5 pixels of 24 bits: (120 + 31) / 32 = 4
    // units, so 16 bytes, one of them padding. A negative width counts as 0.
    return (std::uint64_t(bitCount) * std::uint64_t(std::max<std::int64_t>(width, 0)) + 31) / 32 *
           4;
}

std::uint8_t* Dib::CreateBlock(int width, int height, std::uint32_t bitCount)
{
    // Cleared first, so that each early return leaves the block empty.
    m_block.clear();
    if (width <= 0 || height <= 0)
        return nullptr;
    const std::uint64_t imageSize = RowSize(width, bitCount) * std::uint64_t(height);
    // Keeps header and pixels together within a 32-bit size.
    if (imageSize > 0xFFFFFFFFu - kInfoHeaderSize)
        return nullptr;
    try
    {
        // The zero fill also sets the header fields not written below, among them the compression,
        // where 0 means uncompressed.
        m_block.assign(kInfoHeaderSize + imageSize, 0);
    }
    catch (const std::bad_alloc&)
    {
        m_block.clear();
        return nullptr;
    }
    std::uint8_t* header = m_block.data();
    PutLE32(header, kInfoHeaderSize);
    PutLE32(header + 4, std::uint32_t(width));
    // A positive height declares the rows bottom-up; whoever fills the block must write the last
    // row first.
    PutLE32(header + 8, std::uint32_t(height));
    PutLE16(header + 12, 1);
    PutLE16(header + 14, bitCount);
    PutLE32(header + 20, std::uint32_t(imageSize));
    return header + kInfoHeaderSize;
}

int Dib::ColourCount(std::span<const std::uint8_t> header)
{
    if (header.size() < 4)
        return 0;
    const std::uint32_t size = U32(header, 0);
    // The bit count is at byte 10 of a core header and at byte 14 of the longer ones.
    const std::size_t at = size < kInfoHeaderSize ? 10 : 14;
    if (header.size() < at + 2)
        return 0;
    switch (U16(header, at))
    {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

int Dib::PaletteSize(std::span<const std::uint8_t> header)
{
    const bool core = header.size() >= 4 && U32(header, 0) < kInfoHeaderSize;
    return ColourCount(header) * (core ? 3 : 4);
}

const std::uint8_t* Dib::Bits(std::span<const std::uint8_t> header)
{
    Layout layout;
    // ReadLayout lets a block without pixels through, but a pointer to its end would have no byte
    // to read.
    if (!ReadLayout(header, layout) || layout.bitsOffset == header.size())
        return nullptr;
    return header.data() + layout.bitsOffset;
}

bool Dib::Draw(XPixelBuffer& target, int x, int y, int width, int height) const
{
    PixelReader reader;
    if (width <= 0 || height <= 0 || !reader.Open(m_block))
        return false;
    // The edges of a QRect are inclusive, hence the - 1.
    const QRect dest(x, y, int(std::int64_t(x) + width - 1), int(std::int64_t(y) + height - 1));
    const QRect visible = QRect::Intersected(dest, target.GetBounds());
    const std::int64_t sourceWidth = reader.GetWidth();
    const std::int64_t sourceHeight = reader.GetHeight();
    for (int dy = visible.top; dy <= visible.bottom; ++dy)
    {
        // Offsets count from the unclipped corner, so clipping does not shift the picture. Drawing
        // 4 rows into 8, offset 5 gives 5 * 4 / 8 = 2. The 64-bit product can't overflow, and the
        // result stays below the source height.
        const int sy = int((std::int64_t(dy) - y) * sourceHeight / height);
        std::uint32_t* row = target.GetRow(dy);
        for (int dx = visible.left; dx <= visible.right; ++dx)
            row[dx] = reader.Get(int((std::int64_t(dx) - x) * sourceWidth / width), sy);
    }
    return true;
}

bool Dib::Draw(wxDC& dc, int x, int y, int width, int height) const
{
    PixelReader reader;
    if (width <= 0 || height <= 0 || !reader.Open(m_block) || !dc.IsOk())
        return false;
    // The image need not be cleared, as the loop writes each of its bytes.
    wxImage image(reader.GetWidth(), reader.GetHeight(), false);
    if (!image.IsOk())
        return false;
    unsigned char* rgb = image.GetData();
    for (int sy = 0; sy < reader.GetHeight(); ++sy)
    {
        for (int sx = 0; sx < reader.GetWidth(); ++sx)
        {
            const std::uint32_t pixel = reader.Get(sx, sy);
            *rgb++ = static_cast<unsigned char>(pixel >> 16);
            *rgb++ = static_cast<unsigned char>(pixel >> 8);
            *rgb++ = static_cast<unsigned char>(pixel);
        }
    }
    // Scaling happens after the copy, so the loop above works in source pixels only.
    image.Rescale(width, height, wxIMAGE_QUALITY_NEAREST);
    const wxBitmap bitmap(image);
    if (!image.IsOk() || !bitmap.IsOk())
        return false;
    dc.DrawBitmap(bitmap, x, y, false);
    return true;
}

bool Dib::WriteBMP(const NFilePath& path) const
{
    Layout layout;
    if (!ReadLayout(m_block, layout))
        return false;
    // The colour masks follow the header only when the rows are stored as bit fields.
    std::uint64_t headerSize = layout.bitsOffset;
    // bitsOffset leaves out the three 4-byte masks; without this the file's pixel offset would
    // point at them instead of the rows.
    if (layout.compression == kCompressionBitFields && layout.headerSize == kInfoHeaderSize &&
        (layout.bitCount == 16 || layout.bitCount == 32))
        headerSize += 12;
    const std::uint64_t rows = std::uint64_t(std::abs(layout.height));
    // With no stored size the rows must be bounded before stride and rows are multiplied.
    if (layout.imageSize == 0 && layout.stride > 0 && rows > m_block.size() / layout.stride)
        return false;
    const std::uint64_t imageSize = layout.imageSize != 0 ? layout.imageSize : layout.stride * rows;
    // Everything to be written must lie in the block, and the file's total size must fit its
    // 32-bit field.
    if (headerSize + imageSize > m_block.size() ||
        kFileHeaderSize + headerSize + imageSize > 0xFFFFFFFFu)
        return false;

    std::uint8_t fileHeader[kFileHeaderSize] = {};
    // Low byte first, this gives the letters BM that open a BMP file.
    PutLE16(fileHeader, 0x4D42);
    // A 2 x 2 bitmap of 24 bits has 16 pixel bytes, so the file size is 14 + 40 + 16 = 70 and the
    // pixel offset 54.
    PutLE32(fileHeader + 2, std::uint32_t(kFileHeaderSize + headerSize + imageSize));
    PutLE32(fileHeader + 10, std::uint32_t(kFileHeaderSize + headerSize));

    TempTarget target(path.GetText());
    std::FILE* file = target.OpenStream();
    if (file == nullptr)
        return false;
    const bool written =
        std::fwrite(fileHeader, 1, kFileHeaderSize, file) == kFileHeaderSize &&
        std::fwrite(m_block.data(), 1, std::size_t(headerSize + imageSize), file) ==
            std::size_t(headerSize + imageSize);
    // The stream is closed even after a failed write, but Commit runs only when CloseStream
    // reports success.
    return TempTarget::CloseStream(file, written) && target.Commit();
}
