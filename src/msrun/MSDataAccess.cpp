#include "msrun/MSDataAccess.h"

#include "base/MessageBox.h"
#include "base/NException.h"
#include "base/NFile.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "msrun/MSRunIdentifierRecord.h"
#include "msrun/GelInfo.h"
#include "msrun/ScansFile.h"
#include "msrun/TagStore.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
constinit std::atomic<MSDataAccess::DiskWatch> s_diskWatch{nullptr};

void ScheduleDiskWatch()
{
    if (const MSDataAccess::DiskWatch watch = s_diskWatch.load())
        watch();
}

/// a + (b - a) x fraction, truncated toward zero; stays between a and b.
std::int32_t Interpolate(std::int32_t a, std::int32_t b, double fraction)
{
    // The conversion truncates: the value lies between a and b, within range.
    return std::int32_t(double(a) + (double(b) - double(a)) * fraction);
}

/// Four values at once, each exactly as Interpolate makes it.
using Int4 = std::int32_t __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));

Int4 Interpolate4(Int4 a, Int4 b, Double4 fraction)
{
    const Double4 low = __builtin_convertvector(a, Double4);
    const Double4 high = __builtin_convertvector(b, Double4);
    return __builtin_convertvector(low + (high - low) * fraction, Int4);
}

Int4 Load4(const std::int32_t* values)
{
    Int4 v;
    std::memcpy(&v, values, sizeof v);
    return v;
}

void Store4(std::int32_t* values, Int4 v)
{
    std::memcpy(values, &v, sizeof v);
}

#if defined(__x86_64__)
const bool s_hasAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

/// ColumnSources::Apply four columns at a time, for processors with AVX2: the same operations
/// on each value, so the same results. Answers the first column it left.
__attribute__((target("avx2"))) int ApplyWide(std::int32_t* row, const int* source,
                                              const double* fraction, int columns)
{
    int j = 0;
    for (; j + 4 <= columns; j += 4)
    {
        // (a, b) of each column side by side, then the four a and the four b apart.
        const __m128d first = _mm_loadh_pd(
            _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + source[j]))),
            reinterpret_cast<const double*>(row + source[j + 1]));
        const __m128d second = _mm_loadh_pd(
            _mm_castsi128_pd(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + source[j + 2]))),
            reinterpret_cast<const double*>(row + source[j + 3]));
        const __m128i a = _mm_castps_si128(_mm_shuffle_ps(
            _mm_castpd_ps(first), _mm_castpd_ps(second), _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i b = _mm_castps_si128(_mm_shuffle_ps(
            _mm_castpd_ps(first), _mm_castpd_ps(second), _MM_SHUFFLE(3, 1, 3, 1)));
        const __m256d low = _mm256_cvtepi32_pd(a);
        const __m256d high = _mm256_cvtepi32_pd(b);
        const __m256d value = _mm256_add_pd(
            low, _mm256_mul_pd(_mm256_sub_pd(high, low), _mm256_loadu_pd(fraction + j)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + j), _mm256_cvttpd_epi32(value));
    }
    return j;
}

/// The rows between a and b at fraction into out, four columns at a time, for processors with
/// AVX2; answers the first column it left.
__attribute__((target("avx2"))) int InterpolateRowWide(const std::int32_t* a,
                                                       const std::int32_t* b, std::int32_t* out,
                                                       int columns, double fraction)
{
    const __m256d f = _mm256_set1_pd(fraction);
    int x = 0;
    for (; x + 4 <= columns; x += 4)
    {
        const __m256d low =
            _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x)));
        const __m256d high =
            _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x)));
        const __m256d value = _mm256_add_pd(low, _mm256_mul_pd(_mm256_sub_pd(high, low), f));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_cvttpd_epi32(value));
    }
    return x;
}
#endif

/// Where each output column of a row resampled to fewer columns takes its value: the source
/// column and the fraction toward the next one, worked out once for all rows.
class ColumnSources
{
public:
    /// For rows of width values down to columns (fewer than width, at least 1); a last column
    /// past the end takes the last value (fraction 0 from the last column).
    void Plan(int width, int columns)
    {
        const double step = double(width - 1) / columns;
        m_sources.resize(std::size_t(columns));
        m_fractions.resize(std::size_t(columns));
        double p = 0.0;
        for (int j = 0; j < columns; ++j, p += step)
        {
            const int i = int(p);
            const bool inside = i + 1 < width;
            m_sources[std::size_t(j)] = inside ? i : width - 2;
            m_fractions[std::size_t(j)] = inside ? p - i : 1.0;
        }
    }

    /// Resamples row in place into its first columns values.
    void Apply(std::int32_t* row) const
    {
        const int columns = int(m_sources.size());
        const int* source = m_sources.data();
        const double* fraction = m_fractions.data();
        // Written in place: output j never lies after source column j, and outputs are stored
        // only after their sources are read.
        int j = 0;
#if defined(__x86_64__)
        if (s_hasAvx2)
            j = ApplyWide(row, source, fraction, columns);
#endif
#if defined(__SSE2__)
        // Two at a time: each source pair is one load and one conversion to (a, b).
        for (; j + 2 <= columns; j += 2)
        {
            const __m128d first = _mm_cvtepi32_pd(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + source[j])));
            const __m128d second = _mm_cvtepi32_pd(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + source[j + 1])));
            const __m128d a = _mm_unpacklo_pd(first, second);
            const __m128d b = _mm_unpackhi_pd(first, second);
            const __m128d value =
                _mm_add_pd(a, _mm_mul_pd(_mm_sub_pd(b, a), _mm_loadu_pd(fraction + j)));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row + j), _mm_cvttpd_epi32(value));
        }
#endif
        for (; j + 4 <= columns; j += 4)
        {
            const int* i = source + j;
            const Int4 a{row[i[0]], row[i[1]], row[i[2]], row[i[3]]};
            const Int4 b{row[i[0] + 1], row[i[1] + 1], row[i[2] + 1], row[i[3] + 1]};
            Double4 f;
            std::memcpy(&f, fraction + j, sizeof f);
            Store4(row + j, Interpolate4(a, b, f));
        }
        for (; j < columns; ++j)
        {
            const int i = source[j];
            row[j] = Interpolate(row[i], row[i + 1], fraction[j]);
        }
    }

private:
    std::vector<int> m_sources;
    std::vector<double> m_fractions;
};

/// The row between a and b at fraction into out (which may start at or before a).
void InterpolateRow(const std::int32_t* a, const std::int32_t* b, std::int32_t* out,
                    int columns, double fraction)
{
    const Double4 f{fraction, fraction, fraction, fraction};
    int x = 0;
#if defined(__x86_64__)
    if (s_hasAvx2)
        x = InterpolateRowWide(a, b, out, columns, fraction);
#endif
    for (; x + 4 <= columns; x += 4)
        Store4(out + x, Interpolate4(Load4(a + x), Load4(b + x), f));
    for (; x < columns; ++x)
        out[x] = Interpolate(a[x], b[x], fraction);
}

/// Resamples image in place down to at most target columns and rows (MSDataAccess::Resample).
/// With rowsDone, every row was already resampled across into its first columns values by
/// columns (planned for the image's width); else columns is planned here.
void ResampleImage(NImage<std::int32_t>& image, const QPoint& target, ColumnSources& sources,
                   bool rowsDone)
{
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    const int columns = std::min(width, std::max(target.x, 0));
    const int rows = std::min(height, std::max(target.y, 0));
    if ((columns == width && rows == height) || columns < 1 || rows < 1)
        return;
    // In place: every output position lies at or before the input positions still to be read.
    if (columns < width && !rowsDone)
    {
        sources.Plan(width, columns);
        for (int y = 0; y < height; ++y)
            sources.Apply(image[y]);
    }
    // The kept pixels go to narrower rows in the same buffer (a new one would be mapped page by
    // page again on every read), each toward the buffer's start, and the image takes the new
    // size keeping its elements in buffer order. Rows resampled down are written there at once:
    // output row j lies before input row i >= j, ending before row i + 1 starts, and each of its
    // values is stored after the value of row i at its column is read.
    const int margin = image.GetMargin();
    std::int32_t* buffer = image[-margin] - margin;
    const std::int64_t stride = columns + 2 * margin;
    const auto kept = [&](int y) { return buffer + (y + margin) * stride + margin; };
    if (rows < height)
    {
        const double step = double(height - 1) / rows;
        double p = 0.0;
        for (int j = 0; j < rows; ++j, p += step)
        {
            const int i = int(p);
            std::int32_t* out = kept(j);
            if (i + 1 >= height)
            {
                std::copy(image[height - 1], image[height - 1] + columns, out);
                continue;
            }
            // out starts at or before row i, and after the rows before it.
            InterpolateRow(image[i], image[i + 1], out, columns, p - i);
        }
    }
    else if (columns < width)
    {
        for (int y = 0; y < rows; ++y)
            std::copy(image[y], image[y] + columns, kept(y));
    }
    if (!image.Allocate(QPoint(columns, rows), margin, true))
        throw QMemoryException();
}

/// The rows of a read resampled down handed to a visitor as they are made: each row of the
/// result as ResampleImage makes it from the rows of the read (already resampled across), as
/// soon as the rows it comes from are in. The rows of the read must come top to bottom; the
/// first that does not breaks the order for good, and nothing more is handed over.
class InOrderRows
{
public:
    explicit InOrderRows(const QPoint& target) : m_target(target) {}

    /// Row y of the read, count values, wide as the target or less, of a read height rows
    /// high. Any thread, one at a time or not.
    void Visit(int height, int y, std::int32_t* values, int count,
               const MSImageFile::RowVisitor& rows)
    {
        if (m_broken.load(std::memory_order_relaxed))
            return;
        std::scoped_lock lock(m_lock);
        if (m_broken.load(std::memory_order_relaxed) || y != m_next)
        {
            m_broken.store(true, std::memory_order_relaxed);
            return;
        }
        const int columns = std::min(count, m_target.x);
        const int kept = std::min(height, m_target.y);
        if (y == 0)
        {
            m_rows = kept;
            m_step = double(height - 1) / kept;
            m_row.resize(std::size_t(columns));
        }
        ++m_next;
        if (kept == height)
        {
            rows(y, values, columns);
            m_visited = y + 1;
            return;
        }
        // Output j comes from rows i = (int)(j x step) and i + 1 (the last row alone past the
        // end); i grows by one or more from output to output.
        for (; m_visited < kept; ++m_visited, m_position += m_step)
        {
            const int i = int(m_position);
            if (i + 1 < height)
            {
                if (i + 1 != y)
                    break;
                InterpolateRow(m_previous, values, m_row.data(), columns, m_position - i);
            }
            else
            {
                if (y != height - 1)
                    break;
                std::copy(values, values + columns, m_row.data());
            }
            rows(m_visited, m_row.data(), columns);
        }
        // The read leaves a row as it is while it hands over the next one.
        m_previous = values;
    }

    /// Whether every row of the result was handed over.
    [[nodiscard]] bool IsComplete() const
    {
        return !m_broken.load() && m_next > 0 && m_visited == m_rows;
    }
    /// The rows of the result handed over: the first ones.
    [[nodiscard]] int GetVisited() const { return m_visited; }

private:
    QPoint m_target;
    std::mutex m_lock;
    std::atomic<bool> m_broken{false};
    int m_next = 0;    // the read's row expected next
    int m_rows = 0;    // of the result
    int m_visited = 0; // rows of the result handed over
    double m_step = 0.0;
    double m_position = 0.0;
    const std::int32_t* m_previous = nullptr; // the read's row before
    std::vector<std::int32_t> m_row;
};
} // namespace

MSDataAccess::MSDataAccess() = default;

MSDataAccess::~MSDataAccess() = default;

MSDataAccess::DiskWatch MSDataAccess::InstallDiskWatch(DiskWatch watch)
{
    return s_diskWatch.exchange(watch);
}

bool MSDataAccess::ReadFileIdentifier(const NFilePath& path, GlobalID& identifier)
{
    identifier.SetNil();
    std::int32_t kind = 0;
    GelInfo info;
    // A file that does not read names no identifier: it counts as another one.
    return ReadMSRunIdentifierRecord(path, identifier, kind, info) && !identifier.IsNil();
}

bool MSDataAccess::Open(const NFilePath& path)
{
    if (!path.Exists())
    {
        NString name;
        path.GetNameOf(name);
        ShowMessage(nullptr, NMessageKind::Error, NStr("File error"),
                    NString(NStr("File path error for file "), name, NStr(".")), NString(), -1);
        return false;
    }
    {
        std::scoped_lock lock(m_stateLock);
        (void)ReadFileIdentifier(path, m_identifier);
        path.GetLastWriteTime(m_time);
    }
    m_spectra = MSFile::IsSpectraFile(path);
    if (m_spectra)
        return OpenSpectraFile(path);
    return ReaderInfo::Open(path);
}

bool MSDataAccess::IsCurrent()
{
    // One look at the file in the usual case: only a file without a time may be gone.
    NTime time;
    m_path.GetLastWriteTime(time);
    if (time == NTime::MakeNull() && !m_path.Exists())
    {
        ScheduleDiskWatch();
        return false;
    }
    {
        std::scoped_lock lock(m_stateLock);
        if (time == m_time)
            return true;
        GlobalID identifier;
        (void)ReadFileIdentifier(m_path, identifier);
        if (identifier == m_identifier)
        {
            // Rewritten in place, not replaced.
            m_time = time;
            return true;
        }
    }
    ScheduleDiskWatch();
    return false;
}

bool MSDataAccess::ReadRegion(int x0, int y0, int x1, int y1, const QPoint& target,
                              NImage<std::int32_t>& image, float* mergeFactor,
                              const RowVisitor* rows, bool rowsOnly)
{
    if (x0 > x1 || y0 > y1 || !IsCurrent())
        return false;
    // The rows of the image from row first on.
    const auto visitFrom = [&image, rows](int first)
    {
        if (rows != nullptr)
            for (int y = first; y < image.GetHeight(); ++y)
                (*rows)(y, image[y], image.GetWidth());
    };
    if (m_spectra)
    {
        if (!ReadSpectraRegion(x0, y0, x1, y1, target, image))
            return false;
        visitFrom(0);
        return true;
    }
    // A region within the target is read as it is: its rows are final as they are read.
    const bool asRead = x1 - x0 + 1 <= target.x && y1 - y0 + 1 <= target.y;
    // Else a row wider than the target is resampled across by the thread that read it, while
    // it is in the cache; every row has the same width.
    ColumnSources sources;
    std::once_flag planned;
    std::atomic<bool> across{false};
    const auto narrow = [&](std::int32_t* values, int count)
    {
        if (count <= target.x)
            return;
        std::call_once(planned, [&] { sources.Plan(count, target.x); });
        across.store(true, std::memory_order_relaxed);
        sources.Apply(values);
    };
    // A resampled read whose rows only the visitor wants hands each row of the result over as
    // soon as the rows it comes from are read, while they are in the cache: when the rows come
    // top to bottom (one reading thread at a time). From a row out of order on, the rest is
    // resampled and handed over after the read. Read on one thread, the rows read are only
    // scratch, and are read again after a row out of order.
    InOrderRows inOrder(target);
    const bool fused = !asRead && rows != nullptr && rowsOnly;
    const bool scratch = fused && ReaderInfo::GetReadThreads() == 1;
    const QPoint levelSize = scratch ? GetLevelRegionSize(x0, y0, x1, y1, target) : QPoint(0, 0);
    const RowVisitor readRows = [&](int y, std::int32_t* values, int count)
    {
        narrow(values, count);
        if (fused)
            inOrder.Visit(scratch ? levelSize.y : image.GetHeight(), y, values, count, *rows);
    };
    int h = 0;
    int v = 0;
    if (!ReaderInfo::ReadRegion(QRect(x0, y0, x1, y1), target, image, h, v,
                                asRead ? rows : &readRows, asRead ? rowsOnly : scratch))
        return false;
    if (mergeFactor != nullptr)
        *mergeFactor = float(std::ldexp(1.0, h + v));
    if (asRead && rowsOnly && rows != nullptr)
        return true;
    if (fused && inOrder.IsComplete())
        return true;
    if (scratch)
    {
        const RowVisitor again = [&](int, std::int32_t* values, int count)
        { narrow(values, count); };
        if (!ReaderInfo::ReadRegion(QRect(x0, y0, x1, y1), target, image, h, v, &again, false))
            return false;
    }
    ResampleImage(image, target, sources, across.load());
    if (!asRead)
        visitFrom(fused ? inOrder.GetVisited() : 0);
    return true;
}

QPoint MSDataAccess::GetRegionSize(int x0, int y0, int x1, int y1, const QPoint& target) const
{
    const QPoint read = GetLevelRegionSize(x0, y0, x1, y1, target);
    return QPoint(std::min(read.x, target.x), std::min(read.y, target.y));
}

QPoint MSDataAccess::GetLevelRegionSize(int x0, int y0, int x1, int y1,
                                        const QPoint& target) const
{
    const int width = GetWidth();
    const int height = GetHeight();
    if (x0 > x1 || y0 > y1 || width < 1 || height < 1 || target.x <= 0 || target.y <= 0)
        return QPoint(0, 0);
    // As the reader plans the read.
    int xFirst = std::clamp(x0, 0, width - 1);
    int xLast = std::clamp(x1, 0, width - 1);
    int yFirst = std::clamp(y0, 0, height - 1);
    int yLast = std::clamp(y1, 0, height - 1);
    (void)Reader::CountHalvings(xFirst, xLast, target.x);
    (void)Reader::CountHalvings(yFirst, yLast, target.y);
    return QPoint(xLast - xFirst + 1, yLast - yFirst + 1);
}

void MSDataAccess::Resample(NImage<std::int32_t>& image, const QPoint& target)
{
    thread_local ColumnSources columns;
    ResampleImage(image, target, columns, false);
}
