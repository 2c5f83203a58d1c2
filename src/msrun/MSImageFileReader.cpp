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

/// Undoes one vertical pair: even receives the pair's first row from the mean and the
/// difference in odd, which becomes the second row.
void UndoPair(const std::int32_t* mean, std::int32_t* even, std::int32_t* odd, int width)
{
    for (int x = 0; x < width; ++x)
    {
        const std::int32_t e = WrapSub(mean[x], odd[x] >> 1);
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

    // Row by row, top to bottom: each level keeps the pair it rebuilt last, so every stored row
    // is read and undone once and the rows of all levels stay in the cache.
    AllocateOrThrow(out, QPoint(columns, rows), 1);
    m_pairs.resize(std::size_t(top));
    for (LevelPair& pair : m_pairs)
    {
        pair.pair = -1;
        pair.even.resize(std::size_t(columns));
        pair.odd.resize(std::size_t(columns));
    }
    if (!m_topRow.SetCount(columns))
        throw QMemoryException();
    m_topIndex = -1;
    if (!m_spare.SetCount(columns))
        throw QMemoryException();
    // The rows of level v go straight into out; a row of a pair that lies outside the range is
    // rebuilt aside.
    for (int y = yFirst; y <= yLast;)
    {
        if (v == top)
        {
            ReadRow(y, out[y - yFirst]);
            ++y;
            continue;
        }
        const int pair = y >> 1;
        std::int32_t* even = 2 * pair >= yFirst ? out[2 * pair - yFirst] : m_spare.GetElements();
        std::int32_t* odd =
            2 * pair + 1 <= yLast ? out[2 * pair + 1 - yFirst] : m_spare.GetElements();
        RebuildPair(v, pair, even, odd);
        y = 2 * pair + 2;
    }
    return true;
}

void MSImageFile::Reader::RebuildPair(int level, int pair, std::int32_t* even, std::int32_t* odd)
{
    const std::int32_t* mean = RowOfLevel(level + 1, pair);
    const int columns = m_xLast - m_xFirst + 1;
    const std::vector<int>& levelRows = m_info.m_levelRows;
    if (2 * pair + 1 < levelRows[std::size_t(level)])
    {
        ReadRow(levelRows[std::size_t(level) + 1] + pair, odd);
        UndoPair(mean, even, odd, columns);
    }
    else
    {
        // A last row without a pair goes down unchanged.
        std::copy(mean, mean + columns, even);
    }
}

const std::int32_t* MSImageFile::Reader::RowOfLevel(int level, int row)
{
    if (level == m_info.GetVerticalLevelCount())
    {
        if (m_topIndex != row)
        {
            ReadRow(row, m_topRow.GetElements());
            m_topIndex = row;
        }
        return m_topRow.GetElements();
    }
    LevelPair& kept = m_pairs[std::size_t(level)];
    const int pair = row >> 1;
    if (kept.pair != pair)
    {
        RebuildPair(level, pair, kept.even.data(), kept.odd.data());
        kept.pair = pair;
    }
    return (row & 1) != 0 ? kept.odd.data() : kept.even.data();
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
        m_coder.DecodeRange(m_row, m_level, m_file, row.size, m_xFirst, m_xLast);
    }
    const std::int32_t* source = m_row.GetElements() + m_xFirst;
    std::copy(source, source + count, destination);
}
