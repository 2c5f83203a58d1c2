#pragma once

#include "base/QRect.h"

#include <cstdint>
#include <vector>

/// A 32-bit pixel raster, pixels 0x00RRGGBB, rows top to bottom; what every pane shows and
/// what exports read.
class XPixelBuffer
{
public:
    XPixelBuffer() = default;
    /// width x height pixels (0 for negative sides), all set to fill.
    XPixelBuffer(int width, int height, std::uint32_t fill = 0);

    void Resize(int width, int height, std::uint32_t fill = 0);
    /// Resize, for a buffer whose every pixel is fill already: only pixels past the present
    /// ones are written.
    void ResizeFilled(int width, int height, std::uint32_t fill);

    [[nodiscard]] int GetWidth() const { return m_width; }
    [[nodiscard]] int GetHeight() const { return m_height; }
    /// (0, 0, width - 1, height - 1).
    [[nodiscard]] QRect GetBounds() const { return QRect(0, 0, m_width - 1, m_height - 1); }
    [[nodiscard]] std::uint32_t* GetRow(int y)
    {
        return m_pixels.data() + std::size_t(y) * m_width;
    }
    [[nodiscard]] const std::uint32_t* GetRow(int y) const
    {
        return m_pixels.data() + std::size_t(y) * m_width;
    }
    /// The pixel; 0 outside.
    [[nodiscard]] std::uint32_t Get(int x, int y) const;
    [[nodiscard]] const std::vector<std::uint32_t>& GetPixels() const { return m_pixels; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint32_t> m_pixels;
};
