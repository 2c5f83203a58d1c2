#pragma once

#include "base/QPoint.h"
#include "base/UnsetAllocator.h"

#include <cstdint>
#include <vector>

/// A bitmap ready to be drawn by the drawing context: 32-bit pixels 0x00RRGGBB, rows of at
/// least the pixmap's width, with the raster operation and constant alpha of its drawing.
class QPixmap
{
public:
    /// Raster operations: the pixmap replaces, is ORed, ANDed or XORed into the destination.
    static constexpr int kSrcCopy = 0x00CC0020;
    static constexpr int kSrcPaint = 0x00EE0086;
    static constexpr int kSrcAnd = 0x008800C6;
    static constexpr int kSrcInvert = 0x00660046;
    /// Blend with the constant alpha.
    static constexpr int kAlphaBlend = -2;

    QPixmap() = default;
    QPixmap(const QPixmap&) = delete;
    QPixmap& operator=(const QPixmap&) = delete;
    virtual ~QPixmap() = default;

    /// No bitmap, size (0, 0).
    void Clear();
    /// A bitmap of rowWidth x height pixels (rowWidth at least width), filled with 0; the size
    /// becomes (width, height). False, and cleared, when a side is 0 or less or the memory
    /// cannot be had.
    bool Create(int width, int height, int rowWidth);
    /// As Create for a caller that writes every pixel of the size itself: a large enough buffer
    /// is kept and not filled (only the row padding is set to 0).
    bool CreateUnfilled(int width, int height, int rowWidth);

    [[nodiscard]] bool HasBitmap() const { return !m_pixels.empty(); }
    [[nodiscard]] const QPoint& GetSize() const { return m_size; }
    [[nodiscard]] int GetRowWidth() const { return m_rowWidth; }
    [[nodiscard]] std::uint32_t* GetRow(int y)
    {
        return m_pixels.data() + std::size_t(y) * m_rowWidth;
    }
    [[nodiscard]] const std::uint32_t* GetRow(int y) const
    {
        return m_pixels.data() + std::size_t(y) * m_rowWidth;
    }

    int rasterOperation = kSrcCopy;
    int alpha = 255;

private:
    QPoint m_size;
    int m_rowWidth = 0;
    std::vector<std::uint32_t, UnsetAllocator<std::uint32_t>> m_pixels; // resized unfilled
};

/// The width rounded up to the next multiple of 4.
[[nodiscard]] inline int DibRowWidth(int width)
{
    return (width + 3) & ~3;
}
