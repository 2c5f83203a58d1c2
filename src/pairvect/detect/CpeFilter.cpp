#include "pairvect/detect/CpeFilter.h"

#include "pairvect/detect/CBaseImg.h"

#include <algorithm>
#include <cstring>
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
constexpr int kSize = CpeFilter::kSize;

/// The window sums from column c on, kLanes x kVectors columns at a time (lines: the nine padded
/// source rows): each column's window summed rows outer and columns inner from +0, in registers,
/// without fused multiply-adds. Returns the first column left over.
template <typename V, int kVectors>
[[gnu::always_inline]] inline int SumBlocks(const double* const* lines, const double* kernel,
                                            double* sums, int columns, int c)
{
    constexpr int kLanes = int(sizeof(V) / sizeof(double));
    for (; c + kLanes * kVectors <= columns; c += kLanes * kVectors)
    {
        V acc[kVectors] = {};
        for (int i = 0; i < kSize; ++i)
        {
            const double* line = lines[i] + c;
            for (int j = 0; j < kSize; ++j)
            {
                const V weight = V{} + kernel[i * kSize + j];
                for (int k = 0; k < kVectors; ++k)
                {
                    V values;
                    std::memcpy(&values, line + j + k * kLanes, sizeof values);
                    acc[k] += weight * values;
                }
            }
        }
        std::memcpy(sums + c, acc, sizeof acc);
    }
    return c;
}

/// The window sums of columns c .. columns - 1 one at a time, in the same order.
[[gnu::always_inline]] inline void SumColumnsFrom(const double* const* lines,
                                                  const double* kernel, double* sums, int columns,
                                                  int c)
{
    for (; c < columns; ++c)
    {
        double sum = 0.0;
        for (int i = 0; i < kSize; ++i)
            for (int j = 0; j < kSize; ++j)
                sum += kernel[i * kSize + j] * lines[i][c + j];
        sums[c] = sum;
    }
}

#if defined(__x86_64__)
/// Four values a register with AVX2, the same operations on each value.
__attribute__((target("avx2"))) void SumRowWide(const double* const* lines, const double* kernel,
                                                double* sums, int columns)
{
    using Double4 = double __attribute__((vector_size(32)));
    int c = SumBlocks<Double4, 4>(lines, kernel, sums, columns, 0);
    c = SumBlocks<Double4, 1>(lines, kernel, sums, columns, c);
    SumColumnsFrom(lines, kernel, sums, columns, c);
}

const bool s_hasAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

void SumRow(const double* const* lines, const double* kernel, double* sums, int columns)
{
#if defined(__x86_64__)
    if (s_hasAvx2)
    {
        SumRowWide(lines, kernel, sums, columns);
        return;
    }
#endif
    using Double2 = double __attribute__((vector_size(16)));
    int c = SumBlocks<Double2, 4>(lines, kernel, sums, columns, 0);
    c = SumBlocks<Double2, 1>(lines, kernel, sums, columns, c);
    SumColumnsFrom(lines, kernel, sums, columns, c);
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
        const double* lines[kSize];
        for (int i = 0; i < kSize; ++i)
            lines[i] = &ring[std::size_t((y + i) % kSize) * stride];
        SumRow(lines, m_kernel.data(), sums.data(), columns);
        m_destination->WriteRow(y, 0, sums.data(), columns);
    }
    m_destination->UpdateMinMax();
    Report("Filtering image");
    return Continue();
}
