/*
 * Allocates the pixel rows of a pixmap. Size and row width are set only once the memory is there,
 * so a failed call leaves the pixmap cleared. Create starts over with zeroed pixels, while
 * CreateUnfilled reuses a buffer of enough capacity and may leave earlier pixels for the caller to
 * overwrite.
 */
#include "native/QPixmap.h"

#include <algorithm>
#include <new>

void QPixmap::Clear()
{
    m_pixels.clear();
    m_pixels.shrink_to_fit();
    m_size = QPoint();
    m_rowWidth = 0;
}

bool QPixmap::Create(int width, int height, int rowWidth)
{
    Clear();
    if (width <= 0 || height <= 0)
        return false;
    const int row = rowWidth < width ? width : rowWidth;
    try
    {
        m_pixels.assign(std::size_t(row) * std::size_t(height), 0);
    }
    catch (const std::bad_alloc&)
    {
        Clear();
        return false;
    }
    m_rowWidth = row;
    m_size = QPoint(width, height);
    return true;
}

bool QPixmap::CreateUnfilled(int width, int height, int rowWidth)
{
    const int row = rowWidth < width ? width : rowWidth;
    if (width <= 0 || height <= 0)
        return Create(width, height, rowWidth);
    const std::size_t count = std::size_t(row) * std::size_t(height);
    if (count > m_pixels.capacity())
    {
        // A new buffer: nothing of the old one is kept, and the pixels stay unset.
        Clear();
        try
        {
            m_pixels.reserve(count);
        }
        catch (const std::bad_alloc&)
        {
            return false;
        }
    }
    m_pixels.resize(count);
    m_rowWidth = row;
    m_size = QPoint(width, height);
    // With width 5 and row 8, entries 5 to 7 of each row become 0.
    if (row > width)
        for (int y = 0; y < height; ++y)
            std::fill(GetRow(y) + width, GetRow(y) + row, 0u);
    return true;
}
