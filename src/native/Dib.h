#pragma once

#include <cstdint>
#include <span>
#include <vector>

class NFilePath;
class XPixelBuffer;
class wxDC;

/// A packed device-independent bitmap in one block: the information header (40 bytes, or a
/// 12-byte core header), the colour table, then the pixel rows bottom-up (top-down when the
/// height is negative), each padded to 4 bytes.
class Dib
{
public:
    Dib() = default;
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;
    virtual ~Dib() = default;

    [[nodiscard]] bool IsEmpty() const { return m_block.empty(); }
    [[nodiscard]] std::span<const std::uint8_t> GetBlock() const { return m_block; }

    /// Stretches the whole bitmap into the rectangle at (x, y) of width x height pixels of the
    /// target (nearest pixel, plain copy, clipped to the target). False when empty, when a side is
    /// not positive, or for a block that is not uncompressed 1, 4, 8, 24 or 32 bits per pixel.
    [[nodiscard]] bool Draw(XPixelBuffer& target, int x, int y, int width, int height) const;
    /// The same onto a toolkit device context (a printer's); false also when the toolkit cannot
    /// make the bitmap.
    [[nodiscard]] bool Draw(wxDC& dc, int x, int y, int width, int height) const;

    /// Writes a BMP file: a 14-byte file header, then the header, colour table and pixel rows of
    /// the block. The file is replaced only once it is complete. False when empty or when the
    /// file cannot be written; NFile's failure policy applies (it may throw NIOException).
    [[nodiscard]] bool WriteBMP(const NFilePath& path) const;

    /// 2, 16 or 256 for 1, 4 or 8 bits per pixel, else 0; 0 for a block too short for a header.
    [[nodiscard]] static int ColourCount(std::span<const std::uint8_t> header);
    /// Bytes of the colour table: 4 per colour, 3 with a core header.
    [[nodiscard]] static int PaletteSize(std::span<const std::uint8_t> header);
    /// The first pixel byte, after the header and the colour table; null when the block ends
    /// before it.
    [[nodiscard]] static const std::uint8_t* Bits(std::span<const std::uint8_t> header);

    /// Bytes of a row of width pixels at bitCount bits per pixel, padded to 4.
    [[nodiscard]] static std::uint64_t RowSize(std::int64_t width, std::uint32_t bitCount);

protected:
    /// Makes the block an uncompressed bitmap of width x height pixels at bitCount bits per
    /// pixel with a 40-byte header, no colour table and zero pixels, rows bottom-up. Returns the
    /// first pixel byte; null, leaving the block empty, when a side is not positive, the bitmap
    /// is too large for a block or memory runs out.
    std::uint8_t* CreateBlock(int width, int height, std::uint32_t bitCount);

    std::vector<std::uint8_t> m_block; // empty when there is no bitmap
};
