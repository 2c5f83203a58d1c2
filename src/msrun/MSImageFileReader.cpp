#include "msrun/MSImageFile.h"

#include "base/NException.h"
#include "base/NStr.h"
#include "msrun/WrappingInt.h"

#include <algorithm>
#include <string>

namespace
{
void AllocateOrThrow(NImage<std::int32_t>& image, const QPoint& size, int margin)
{
    if (!image.Allocate(size, margin, false))
        throw QMemoryException();
}

/// Undoes one vertical pair in place: even holds the mean, odd the difference.
void UndoPair(std::int32_t* even, std::int32_t* odd, int width)
{
    for (int x = 0; x < width; ++x)
    {
        const std::int32_t e = WrapSub(even[x], odd[x] >> 1);
        even[x] = e;
        odd[x] = WrapAdd(e, odd[x]);
    }
}
} // namespace

MSImageFile::Reader::Reader(ReaderInfo& info) : m_info(info), m_file(info.GetPath())
{
    if (!m_coder.SetUp(info.GetHorizontalLevelCount(), info.GetWidth()))
        throw QMemoryException();
}

MSImageFile::Reader::~Reader() = default;

int MSImageFile::Reader::CountHalvings(int& first, int& last, int target)
{
    int count = 0;
    // A range that already fits the target stays whole: halving a pair of columns that straddle
    // a pair boundary would keep two columns yet average them with their neighbours.
    if (last - first + 1 <= target)
        return 0;
    while ((last >> 1) - (first >> 1) + 1 >= target && first != last)
    {
        first >>= 1;
        last >>= 1;
        ++count;
    }
    return count;
}

bool MSImageFile::Reader::ReadRegion(const QRect& rect, const QPoint& target,
                                     NImage<std::int32_t>& out, int& horizontalLevel,
                                     int& verticalLevel)
{
    const int width = m_info.GetWidth();
    const int height = m_info.GetHeight();
    horizontalLevel = verticalLevel = 0;
    if (width < 1 || height < 1 || target.x <= 0 || target.y <= 0)
    {
        AllocateOrThrow(out, QPoint(0, 0), 0);
        return false;
    }
    const int x0 = std::clamp(rect.left, 0, width - 1);
    const int x1 = std::clamp(rect.right, 0, width - 1);
    const int y0 = std::clamp(rect.top, 0, height - 1);
    const int y1 = std::clamp(rect.bottom, 0, height - 1);
    if (x1 < x0 || y1 < y0)
    {
        AllocateOrThrow(out, QPoint(0, 0), 0);
        return false;
    }
    int xFirst = x0;
    int xLast = x1;
    int yFirst = y0;
    int yLast = y1;
    const int h = CountHalvings(xFirst, xLast, target.x);
    const int v = CountHalvings(yFirst, yLast, target.y);
    horizontalLevel = h;
    verticalLevel = v;

    if (!m_fileOpen)
    {
        if (!m_file.OpenExisting(NFile::kRead, false))
            return false;
        m_fileOpen = true;
    }
    m_info.FillCache(m_file, m_coder);
    m_level = h;
    m_xFirst = xFirst;
    m_xLast = xLast;
    const int columns = xLast - xFirst + 1;
    const int rows = yLast - yFirst + 1;
    const int top = m_info.GetVerticalLevelCount();
    const std::vector<int>& levelRows = m_info.m_levelRows;

    if (v > top)
    {
        // More reduction than the pyramid holds: average the top rows that cover the range.
        const int extra = v - top;
        const std::int64_t first = std::int64_t(yFirst) << extra;
        const std::int64_t end =
            std::min<std::int64_t>((std::int64_t(yLast) + 1) << extra, levelRows.back());
        const int count = int(end - first);
        AllocateOrThrow(m_topImage, QPoint(columns, count), 0);
        for (int j = 0; j < count; ++j)
            ReadRow(int(first) + j, m_topImage[j]);
        int n = count;
        for (int e = 0; e < extra && n > 1; ++e)
        {
            const int pairs = n >> 1;
            for (int j = 0; j < pairs; ++j)
            {
                std::int32_t* target0 = m_topImage[j];
                const std::int32_t* a = m_topImage[2 * j];
                const std::int32_t* b = m_topImage[2 * j + 1];
                for (int x = 0; x < columns; ++x)
                    target0[x] = FloorMean(a[x], b[x]);
            }
            if (n & 1)
                std::copy(m_topImage[n - 1], m_topImage[n - 1] + columns, m_topImage[pairs]);
            n -= pairs;
        }
        AllocateOrThrow(out, QPoint(columns, rows), 1);
        for (int j = 0; j < rows && j < n; ++j)
            std::copy(m_topImage[j], m_topImage[j] + columns, out[j]);
        return true;
    }

    AllocateOrThrow(out, QPoint(columns, rows), 1);
    const int firstTop = y0 >> top;
    const int lastTop = y1 >> top;
    for (int t = firstTop; t <= lastTop; ++t)
        ReadRow(t, out[t - firstTop]);
    for (int level = top - 1; level >= v; --level)
    {
        const int a = y0 >> level;
        const int b = y1 >> level;
        const int firstPair = a >> 1;
        const int lastPair = b >> 1;
        const int shift = a & 1; // an odd first row puts the first pair's mean in the margin
        for (int j = lastPair - firstPair; j >= 0; --j)
        {
            const int to = 2 * j - shift;
            if (to != j)
                std::copy(out[j], out[j] + columns, out[to]);
        }
        const int pairCount = levelRows[std::size_t(level)] >> 1;
        const int firstEntry = levelRows[std::size_t(level) + 1];
        const int lastRead = std::min(lastPair, pairCount - 1);
        for (int q = firstPair; q <= lastRead; ++q)
        {
            const int even = 2 * (q - firstPair) - shift;
            ReadRow(firstEntry + q, out[even + 1]);
            UndoPair(out[even], out[even + 1], columns);
        }
    }
    return true;
}

void MSImageFile::Reader::ReadRow(int entry, std::int32_t* destination)
{
    const int count = m_xLast - m_xFirst + 1;
    if (entry < int(m_info.m_cache.size()))
    {
        m_coder.RebuildRow(m_info.m_cache[std::size_t(entry)], m_row, m_level);
    }
    else
    {
        const RowInfo& row = m_info.m_rows[std::size_t(entry)];
        if (row.size == 0)
        {
            std::fill(destination, destination + count, 0);
            return;
        }
        if (!m_file.Seek(0, row.offset))
            throw NIOException(
                NStr("Damaged MS image file"), m_info.GetPath().GetString(),
                NStr(("row entry " + std::to_string(entry) + " cannot be reached").c_str()));
        m_coder.DecodeRow(m_row, m_level, m_file, row.size, false);
    }
    const std::int32_t* source = m_row.GetElements() + m_xFirst;
    std::copy(source, source + count, destination);
}
