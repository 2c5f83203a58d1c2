#include "native/QPixmap.h"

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
