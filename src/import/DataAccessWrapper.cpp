/*
 * Reads spectra through the vendor component and turns its failures into plain return values. The
 * constructor creates the component, and each call first tests that it exists and then catches
 * standard exceptions, so callers see false or 0. GetSpectrum passes the returned array to
 * SafeArrayToDoubles, which checks type, shape and size before it copies anything.
 */
#include "import/DataAccessWrapper.h"

#include "base/NFilePath.h"
#include "import/VendorComponents.h"

#include <climits>
#include <exception>

DataAccessWrapper::DataAccessWrapper() : m_access(VendorComponents::CreateVoyagerDataAccess())
{
}

DataAccessWrapper::~DataAccessWrapper() = default;

bool DataAccessWrapper::OpenFile(const NFilePath& path)
{
    if (m_access == nullptr)
        return false;
    try
    {
        return m_access->OpenFile(path.GetString()) == 1;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

int DataAccessWrapper::GetSpectrumCount()
{
    if (m_access == nullptr)
        return 0;
    try
    {
        const long count = m_access->GetSpectrumCount();
        // A negative count or one too large for an int becomes 0, so the cast cannot change the
        // number.
        return count > 0 && count <= INT_MAX ? int(count) : 0;
    }
    catch (const std::exception&)
    {
        return 0;
    }
}

bool DataAccessWrapper::GetSpectrumText(int spectrum, const NBaseString& name, NString& text)
{
    text.Clear();
    if (m_access == nullptr)
        return false;
    try
    {
        return m_access->GetSpectrumProperty(spectrum, name, text) != 0;
    }
    catch (const std::exception&)
    {
        // The call may have filled part of the text before it threw, so it is emptied again.
        text.Clear();
        return false;
    }
}

int DataAccessWrapper::GetSpectrum(int spectrum, std::vector<double>& masses,
                                   std::vector<double>& intensities)
{
    masses.clear();
    intensities.clear();
    if (m_access == nullptr)
        return 0;
    VendorArray data;
    long count = 0;
    try
    {
        count = m_access->GetSpectrumData(spectrum, data);
    }
    catch (const std::exception&)
    {
        return 0;
    }
    if (count <= 0 || count > INT_MAX)
        return 0;
    // Both values are above 0 and so act as demands: the array must have two dimensions, two
    // columns and exactly count rows, or the spectrum is refused.
    int columns = 2;
    int points = int(count);
    std::vector<std::vector<double>> values;
    if (!SafeArrayToDoubles(data, columns, points, values))
        return 0;
    masses = std::move(values[0]);
    intensities = std::move(values[1]);
    return points;
}

bool SafeArrayToDoubles(const VendorArray& array, int& columns, int& points,
                        std::vector<std::vector<double>>& out)
{
    out.clear();
    const int dimensions = array.GetDimensionCount();
    if (array.GetType() != VendorArray::Type::kDoubles || dimensions < 1 || dimensions > 2)
        return false;
    const VendorArray::Bound rows = array.GetBound(1);
    if (rows.count > std::uint32_t(INT_MAX) || (points > 0 && int(rows.count) != points))
        return false;
    int columnCount = 1;
    if (dimensions == 2)
    {
        const VendorArray::Bound across = array.GetBound(2);
        if (across.count > std::uint32_t(INT_MAX) || (columns > 0 && int(across.count) != columns))
            return false;
        columnCount = int(across.count);
    }
    else if (columns > 1)
        return false;
    // Every element must be there before anything is allocated.
    if (array.GetElementCount() < std::int64_t(rows.count) * columnCount)
        return false;
    out.assign(std::size_t(columnCount), std::vector<double>(rows.count));
    const std::int64_t lower2 = dimensions == 2 ? array.GetBound(2).lower : 0;
    for (int c = 0; c < columnCount; ++c)
        for (std::uint32_t j = 0; j < rows.count; ++j)
        {
            // Indexes start at the array's own lower bounds: with both at 1, row 0 of column 1 is
            // read at {1, 2}. For one dimension the span passes just the first index.
            const std::int64_t indexes[2] = {std::int64_t(rows.lower) + j, lower2 + c};
            if (!array.GetDouble(std::span(indexes, std::size_t(dimensions)),
                                 out[std::size_t(c)][j]))
            {
                out.clear();
                return false;
            }
        }
    // The in-out arguments change only here, after every element was read, so a false return
    // leaves the caller's columns and points alone.
    points = int(rows.count);
    columns = columnCount;
    return true;
}
