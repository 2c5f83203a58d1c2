#include "pairvect/detect/CpeFilter.h"

#include "pairvect/detect/CBaseImg.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

CpeFilter::CpeFilter(CBaseImg* source, CBaseImg* destination, IPairvectJob* owner)
    : CprocessEvent(nullptr, owner), m_source(source), m_destination(destination)
{
}

void CpeFilter::Sum(int row, int column, int rowFrom, int rowTo, int columnFrom, int columnTo)
{
    double sum = 0.0;
    for (int i = rowFrom; i <= rowTo; ++i)
    {
        for (int j = columnFrom; j <= columnTo; ++j)
            sum += Kernel(i, j) * m_source->GetPixel(column + j, row + i);
    }
    m_destination->SetPixel(column, row, sum);
}

void CpeFilter::FilterInner(int row, int column)
{
    Sum(row, column, -kHalfWidth, kHalfWidth, -kHalfWidth, kHalfWidth);
}

void CpeFilter::FilterBorder(int row, int column)
{
    const int rows = m_source->GetHeight();
    const int columns = m_source->GetWidth();
    Sum(row, column, std::max(-kHalfWidth, -row), std::min(kHalfWidth, rows - 1 - row),
        std::max(-kHalfWidth, -column), std::min(kHalfWidth, columns - 1 - column));
}

namespace
{
/// acc[c] += weight * source[c] for a row; the vectoriser keeps each element's own order.
void AddWeighted(double* __restrict acc, const double* __restrict source, double weight, int count)
{
    for (int c = 0; c < count; ++c)
        acc[c] += weight * source[c];
}
} // namespace

CprocessEvent::Outcome CpeFilter::Execute()
{
    const int rows = m_source->GetHeight();
    const int columns = m_source->GetWidth();
    if (m_destination->GetHeight() != rows || m_destination->GetWidth() != columns)
        throw std::invalid_argument("filter images differ in size");
    // The source surrounded by a band of zeros: a zero outside adds +0 to a sum, exactly as
    // leaving the pixel out does, so every pixel takes one path and nothing outside is read.
    // Nine padded rows are kept in a ring: padded row s (source row s - 4) is in slot s % 9.
    const int stride = columns + 2 * kHalfWidth;
    std::vector<double> ring(std::size_t(stride) * kSize, 0.0);
    const auto load = [&](int padded)
    {
        double* line = &ring[std::size_t(padded % kSize) * stride];
        const int y = padded - kHalfWidth;
        std::fill(line, line + stride, 0.0);
        if (y >= 0 && y < rows)
            m_source->ReadRow(y, 0, line + kHalfWidth, columns);
    };
    for (int padded = 0; padded < kSize - 1; ++padded)
        load(padded);
    std::vector<double> sums(std::size_t(std::max(columns, 0)));
    for (int y = 0; y < rows; ++y)
    {
        load(y + kSize - 1);
        std::fill(sums.begin(), sums.end(), 0.0);
        for (int i = 0; i < kSize; ++i)
        {
            const double* line = &ring[std::size_t((y + i) % kSize) * stride];
            for (int j = 0; j < kSize; ++j)
                AddWeighted(sums.data(), line + j, m_kernel[std::size_t(i * kSize + j)], columns);
        }
        m_destination->WriteRow(y, 0, sums.data(), columns);
    }
    m_destination->UpdateMinMax();
    Report("Filtering image");
    return Continue();
}
