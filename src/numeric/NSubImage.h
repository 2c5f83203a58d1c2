#pragma once

#include "base/NDynamicArray.h"
#include "base/QRect.h"
#include "numeric/NBaseImage.h"

#include <algorithm>
#include <cstdint>

/// An image as a table of row pointers; owns no pixels. As a view of another image it is valid
/// as long as that image's pixels. Rows and columns are addressed from -margin.
template <class T>
class NSubImage : public NBaseImage
{
public:
    NSubImage() = default;
    NSubImage(const NSubImage&) = delete;
    NSubImage& operator=(const NSubImage&) = delete;
    virtual ~NSubImage() = default;

    /// Makes this a view (margin 0) of the rectangle at origin with the given size, cut to the
    /// source. False when the row table cannot be had (the view is then empty).
    [[nodiscard]] bool SetToRegion(const NSubImage& source, const QPoint& origin,
                                   const QPoint& size)
    {
        // 64-bit: origin + size may leave the int range before the cut.
        const std::int64_t left = std::max<std::int64_t>(origin.x, 0);
        const std::int64_t top = std::max<std::int64_t>(origin.y, 0);
        const std::int64_t right = std::min<std::int64_t>(std::int64_t(origin.x) + size.x - 1,
                                                          source.m_width - 1);
        const std::int64_t bottom = std::min<std::int64_t>(std::int64_t(origin.y) + size.y - 1,
                                                           source.m_height - 1);
        const int width = int(std::max<std::int64_t>(right - left + 1, 0));
        const int rowCount = int(std::max<std::int64_t>(bottom - top + 1, 0));
        const int sourceMargin = source.m_margin;
        const int sourceStride = source.m_stride;
        // A view without columns keeps its row pointers inside the source rows.
        const int column = width > 0 ? int(left) : 0;
        if (!m_rows.SetCount(rowCount, false))
        {
            m_width = m_height = m_margin = m_stride = 0;
            return false;
        }
        // Forward order also serves a view of itself: entry i reads source entry >= i.
        for (int i = 0; i < rowCount; ++i)
            m_rows[i] = source.m_rows[sourceMargin + int(top) + i] + column;
        m_margin = 0;
        m_width = width;
        m_height = rowCount;
        m_stride = sourceStride;
        return true;
    }

    /// Buffer offset of pixel p from pixel (0, 0): p.y x stride + p.x.
    [[nodiscard]] int GetPixelOffset(const QPoint& p) const
    {
        return int(std::int64_t(p.y) * m_stride + p.x);
    }

    /// Row y, addressed from column -margin; y from -margin to height + margin - 1.
    T* operator[](int y) { return m_rows[m_margin + y]; }
    const T* operator[](int y) const { return m_rows[m_margin + y]; }
    T& At(int x, int y) { return m_rows[m_margin + y][x]; }
    const T& At(int x, int y) const { return m_rows[m_margin + y][x]; }

    /// First element of row entry 0 (row -margin, column -margin); null without rows.
    [[nodiscard]] const T* GetFirstRowStart() const
    {
        return m_rows.GetCount() > 0 ? m_rows[0] - m_margin : nullptr;
    }

protected:
    NDynamicArray<T*> m_rows; // height + 2 x margin entries, entry j = row j - margin
};
