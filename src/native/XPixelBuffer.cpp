/*
 * Holds the pixel storage in one contiguous block of rows, with negative sides taken as 0.
 */
#include "native/XPixelBuffer.h"

XPixelBuffer::XPixelBuffer(int width, int height, std::uint32_t fill)
{
    Resize(width, height, fill);
}

void XPixelBuffer::Resize(int width, int height, std::uint32_t fill)
{
    m_width = width < 0 ? 0 : width;
    m_height = height < 0 ? 0 : height;
    // Multiplied as size_t, since large sides could overflow int.
    m_pixels.assign(std::size_t(m_width) * std::size_t(m_height), fill);
}

void XPixelBuffer::ResizeFilled(int width, int height, std::uint32_t fill)
{
    m_width = width < 0 ? 0 : width;
    m_height = height < 0 ? 0 : height;
    // Existing pixels keep their linear position, not their x and y, when the width changes.
    m_pixels.resize(std::size_t(m_width) * std::size_t(m_height), fill);
}

std::uint32_t XPixelBuffer::Get(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_pixels[std::size_t(y) * m_width + x];
}
