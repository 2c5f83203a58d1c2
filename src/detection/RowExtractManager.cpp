/*
 * Supplies the rows of a region one at a time while reading them from the data access in bands.
 * Prepare must run first: it sets the number of columns per row and their scale to image pixels,
 * then finds a band height that can be read and loads the first band. GetRow copies from the
 * buffered band and loads another when the row lies outside it, so ascending rows cost the fewest
 * reads. CoordinatesManager uses the scale to turn columns back into image pixels.
 */
#include "detection/RowExtractManager.h"

#include "base/NException.h"
#include "msrun/Gel.h"
#include "msrun/MSDataAccess.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

RowExtractManager::RowExtractManager(Gel& msRun)
    : m_msRun(msRun), m_dataAccess(msRun.GetDataAccess())
{
}

RowExtractManager::~RowExtractManager() = default;

bool RowExtractManager::Prepare(const QRect& region, double massStep)
{
    m_region = region;
    m_band = region;
    if (m_dataAccess != nullptr && m_dataAccess->IsSpectraFile())
    {
        double first[2] = {};
        double last[2] = {};
        m_msRun.PixelToValue(QPoint(region.left, region.top), first);
        m_msRun.PixelToValue(QPoint(region.right, region.bottom), last);
        // Spectra are resampled to columns of massStep each: from 400 to 410 at a step of 0.5
        // gives 20 columns. If the region spans 10 pixels from left to right, the scale is 0.5
        // pixels per column.
        const double columns = std::round((last[0] - first[0]) / massStep);
        m_targetWidth = std::isfinite(columns) && columns > 0
                            ? int(std::min(columns, double(std::numeric_limits<int>::max())))
                            : 0;
        const double span = region.IsEmpty() ? -1.0 : double(region.right - region.left);
        m_columnScale = m_targetWidth != 0 ? float(span / m_targetWidth) : 1.0f;
    }
    else
    {
        m_targetWidth = std::max(region.right - region.left + 1, 0);
        m_columnScale = 1.0f;
    }
    // Without columns there is nothing to read; this counts as success, and GetRow then refuses
    // every row.
    if (m_targetWidth == 0)
        return true;
    const int height = std::max(region.bottom - region.top + 1, 0);
    // A band never exceeds the byte limit: a huge allocation may seem to succeed and fail later.
    const std::int64_t rowBytes = std::int64_t(m_targetWidth) * std::int64_t(sizeof(std::int32_t));
    m_bandRows = height;
    // With a limit of 1000000 bytes, 1000 rows of 4000 bytes are halved to 500 and then to 250. If
    // even one row exceeds the limit, the height reaches 0 and Prepare fails.
    while (m_bandRows > 0 && std::int64_t(m_bandRows) * rowBytes > m_bandBytes)
        m_bandRows /= 2;
    m_wholeRegion = m_bandRows == height;
    while (m_bandRows > 0)
    {
        m_band = QRect(region.left, region.top, region.right,
                       std::min(region.top + m_bandRows - 1, region.bottom));
        // A failed read halves the band and tries again. The band that succeeds stays in the
        // buffer and serves the first rows.
        if (ReadCurrentBand())
            return true;
        m_wholeRegion = false;
        m_bandRows /= 2;
    }
    return false;
}

bool RowExtractManager::GetRow(int r, NVector<std::int32_t>& row)
{
    if (m_targetWidth <= 0 || r < 0 || r > m_region.bottom - m_region.top)
        return false;
    const int y = m_region.top + r;
    if (!m_wholeRegion && (y < m_band.top || y > m_band.bottom))
    {
        // The new band starts at the wanted row and runs downwards, so stepping back to a row
        // above it costs another read.
        m_band = QRect(m_region.left, y, m_region.right,
                       std::min(y + m_bandRows - 1, m_region.bottom));
        if (!ReadCurrentBand())
        {
            // The band is unknown: the next row reads again.
            m_band = QRect(0, 0, -1, -1);
            return false;
        }
    }
    const int bufferRow = y - m_band.top;
    if (bufferRow >= m_buffer.GetHeight())
        return false;
    if (row.GetCount() != m_targetWidth && !row.SetCount(m_targetWidth))
        throw QMemoryException();
    // A reader that gives fewer columns than asked leaves the rest empty.
    const int columns = std::min(m_buffer.GetWidth(), m_targetWidth);
    const std::int32_t* source = m_buffer[bufferRow];
    std::copy(source, source + columns, row.GetElements());
    std::fill(row.GetElements() + columns, row.GetElements() + m_targetWidth, 0);
    return true;
}

bool RowExtractManager::ReadBand(const QRect& rect, const QPoint& target,
                                 NImage<std::int32_t>& image)
{
    return m_dataAccess != nullptr &&
           m_dataAccess->ReadRegion(rect.left, rect.top, rect.right, rect.bottom, target, image,
                                    nullptr);
}

bool RowExtractManager::ReadCurrentBand()
{
    // The height must match exactly, since GetRow finds its row by the distance from the band's
    // top. Running out of memory is reported as a failed read, which lets Prepare try a smaller
    // band.
    const QPoint target(m_targetWidth, m_band.bottom - m_band.top + 1);
    try
    {
        return ReadBand(m_band, target, m_buffer) && m_buffer.GetWidth() > 0 &&
               m_buffer.GetHeight() == target.y;
    }
    catch (const QMemoryException&)
    {
        return false;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

int CoordinatesManager::ToImageColumn(int column) const
{
    return int(std::lround(double(m_columnScale) * column));
}

QRect CoordinatesManager::ToImageBox(const QRect& box) const
{
    // The width is scaled on its own and the right edge derived from it: at scale 0.5, columns 10
    // to 19 give left 5, width 5 and right 9. Rows are not scaled, and an inverted side comes out
    // empty.
    const int left = ToImageColumn(box.left);
    const int width = box.right < box.left
                          ? 0
                          : int(std::lround(double(m_columnScale) * (box.right - box.left + 1)));
    return QRect(left, box.top, width + left - 1, box.bottom < box.top ? box.top - 1 : box.bottom);
}
