#include "plots1d/ProfileExtraction.h"

#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "msrun/MSDataAccess.h"
#include "msrun/MSImageAxes.h"
#include "numeric/IntervalFunctions.h"
#include "numeric/NImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{

/// The lines across the object (columns of a chromatogram, rows of a mass spectrum) between
/// lineLow and lineHigh, each over the profile pixels profileLow..profileHigh at most count
/// points long.
class LineReader
{
public:
    LineReader(MSDataAccess& access, int kind)
        : m_access(access), m_kind(kind), m_image(StripImage())
    {
    }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    /// A strip within the strip size stays allocated for the next extraction of the thread
    /// (a drag repeats them): its pages are not faulted in again. A larger read is freed.
    ~LineReader()
    {
        if (std::int64_t(m_image.GetWidth()) * m_image.GetHeight() >
            ProfileExtraction::kStripValues)
            m_image.Free();
    }

    /// rows, for a chromatogram, sees each scan as it is read, and the strip keeps none.
    bool Read(int lineLow, int lineHigh, int profileLow, int profileHigh, int count,
              const MSImageFile::RowVisitor* rows = nullptr)
    {
        const int lines = lineHigh - lineLow + 1;
        if (m_kind == ProfileExtraction::kChromatogram)
            return m_access.ReadRegion(lineLow, profileLow, lineHigh, profileHigh,
                                       QPoint(lines, count), m_image, nullptr, rows,
                                       rows != nullptr);
        return m_access.ReadRegion(profileLow, lineLow, profileHigh, lineHigh, QPoint(count, lines),
                                   m_image, nullptr);
    }
    [[nodiscard]] int Lines() const
    {
        return m_kind == ProfileExtraction::kChromatogram ? m_image.GetWidth()
                                                          : m_image.GetHeight();
    }
    [[nodiscard]] int Points() const
    {
        return m_kind == ProfileExtraction::kChromatogram ? m_image.GetHeight()
                                                          : m_image.GetWidth();
    }
    /// Line k of the strip as a contiguous vector.
    const std::int32_t* Line(int k)
    {
        if (m_kind == ProfileExtraction::kMassSpectrum)
            return m_image[k];
        m_line.resize(std::size_t(Points()));
        for (int p = 0; p < Points(); ++p)
            m_line[std::size_t(p)] = m_image[p][k];
        return m_line.data();
    }
    /// Every line's value at point p, contiguous and free to reorder (a chromatogram's row in
    /// place, else copied into out).
    std::int32_t* Across(int p, std::vector<std::int32_t>& out)
    {
        if (m_kind == ProfileExtraction::kChromatogram)
            return m_image[p];
        out.resize(std::size_t(Lines()));
        for (int k = 0; k < Lines(); ++k)
            out[std::size_t(k)] = m_image[k][p];
        return out.data();
    }

private:
    static NImage<std::int32_t>& StripImage()
    {
        static thread_local NImage<std::int32_t> image;
        return image;
    }

    MSDataAccess& m_access;
    int m_kind;
    NImage<std::int32_t>& m_image;
    std::vector<std::int32_t> m_line;
};

int ClampLevel(std::int64_t value)
{
    return int(std::clamp<std::int64_t>(value, 0, 65535));
}

/// The display mass step that applies to run's columns: the current sheet's, for an MS-Run
/// with a spectra file whose bins fit 32 bits; 0 otherwise.
double MassStepOf(const Gel& run)
{
    const double step = GelMS::GetActiveDisplayMassStep();
    const MSImageAxes* axes = run.GetAxes();
    if (!(step > 0) || !run.HasSpectraFile() || axes == nullptr || axes->GetXAxis() == nullptr)
        return 0.0;
    const ImageAxes::Axis& x = *axes->GetXAxis();
    const double bins =
        std::floor(x.GetValue(x.GetSize() - 1) / step) - std::floor(x.GetValue(0) / step);
    return std::fabs(bins) < double(std::numeric_limits<std::int32_t>::max()) ? step : 0.0;
}

/// Widens low and high to the first and last columns of their display bins.
void WidenToBins(const Gel& run, double step, int& low, int& high)
{
    const int width = run.GetImageRect().right + 1;
    int first = 0;
    int middle = 0;
    int last = 0;
    const int lowBin = run.GetMassStepColumn(low, step);
    if (lowBin != kNoPixel)
    {
        run.GetMassStepColumnRange(lowBin, step, first, middle, last);
        low = std::clamp(first, 0, width - 1);
    }
    const int highBin = run.GetMassStepColumn(high, step);
    if (highBin != kNoPixel)
    {
        run.GetMassStepColumnRange(highBin, step, first, middle, last);
        high = std::clamp(last, 0, width - 1);
    }
}

/// Every point of a mass spectrum takes the largest value of the run of points in its display
/// bin.
void TakeBinMaxima(const Gel& run, double step, int first, int last,
                   std::vector<std::int64_t>& merged)
{
    const int n = int(merged.size());
    const float ratio = n > 1 ? float(last - first) / float(n - 1) : 0.0f;
    std::vector<int> bins(merged.size());
    for (int i = 0; i < n; ++i)
        bins[std::size_t(i)] = run.GetMassStepColumn(int(first + i * ratio), step);
    for (int begin = 0; begin < n;)
    {
        int end = begin + 1;
        while (end < n && bins[std::size_t(end)] == bins[std::size_t(begin)])
            ++end;
        const std::int64_t top = *std::max_element(merged.begin() + begin, merged.begin() + end);
        std::fill(merged.begin() + begin, merged.begin() + end, top);
        begin = end;
    }
}

/// ExtractLevels, with a mass spectrum's first and last widened to display bins.
bool ReadLevels(Gel& run, const QRect& object, int kind, int function, int& first, int& last,
                int count, std::vector<int>& levels, int stripValues)
{
    MSDataAccess* access = run.GetDataAccess();
    const QRect image = run.GetImageRect();
    if (access == nullptr || image.IsEmpty() || count < 1 || first > last)
        return false;
    const bool chromatogram = kind == ProfileExtraction::kChromatogram;
    int lineLow =
        std::max(chromatogram ? object.left : object.top, chromatogram ? image.left : image.top);
    int lineHigh = std::min(chromatogram ? object.right : object.bottom,
                            chromatogram ? image.right : image.bottom);
    if (lineLow > lineHigh)
        return false;
    int code = function >= 0 && function <= 3 ? function : IntervalFunction::kNone;
    // With the display mass step, the column bounds cover whole display bins.
    const double massStep = MassStepOf(run);
    if (massStep > 0 && chromatogram)
    {
        WidenToBins(run, massStep, lineLow, lineHigh);
        if (code == IntervalFunction::kNone)
            code = IntervalFunction::kMax;
    }
    else if (massStep > 0)
    {
        WidenToBins(run, massStep, first, last);
    }
    const int lineCount = lineHigh - lineLow + 1;
    LineReader reader(*access, kind);
    std::vector<std::int64_t> merged;
    const int span = last - first + 1;
    // Strips along the profile read the storage row by row and hold every value of a point
    // at once, but only where nothing is resampled: a resampled strip would not be a piece of
    // the resampled whole. Elsewhere strips of lines feed running sums.
    const bool fullResolution = count >= span;
    if (code != IntervalFunction::kMedian && (!fullResolution || code == IntervalFunction::kNone))
    {
        // The first vector is the last line: a function that takes it reads that line alone.
        const int low = code == IntervalFunction::kNone ? lineHigh : lineLow;
        const int strip = std::max(stripValues / std::max(std::min(count, span), 1), 1);
        VectorCombiner combiner;
        bool begun = false;
        for (int high = lineHigh; high >= low; high -= strip)
        {
            const int from = std::max(low, high - strip + 1);
            if (!reader.Read(from, high, first, last, count))
                return false;
            if (!begun)
                begun = combiner.Begin(reader.Points(), code);
            for (int k = reader.Lines() - 1; k >= 0; --k)
                combiner.Add(reader.Line(k), reader.Points());
        }
        combiner.Finish(merged);
    }
    else
    {
        // A chromatogram's scans are merged by the threads that read them, while each scan is
        // in the cache; each writes its own point, and no strip holds them.
        const bool mergeWhileReading = chromatogram && fullResolution;
        const int pointStrip = mergeWhileReading ? span
                               : fullResolution  ? std::max(stripValues / lineCount, 1)
                                                 : span;
        std::vector<std::int32_t> across;
        std::int64_t* into = nullptr;
        const MSImageFile::RowVisitor mergeScan =
            [&into, code](int row, std::int32_t* values, int count)
        { into[row] = CombineValues(values, count, code); };
        std::size_t filled = 0;
        if (mergeWhileReading)
            merged.resize(std::size_t(span));
        for (int from = first; from <= last; from += pointStrip)
        {
            const int to = std::min(last, from + pointStrip - 1);
            into = merged.data() + filled;
            if (!reader.Read(lineLow, lineHigh, from, to, std::min(count, to - from + 1),
                             mergeWhileReading ? &mergeScan : nullptr))
                return false;
            if (mergeWhileReading)
            {
                filled += std::size_t(std::max(
                    std::min(to, image.bottom) - std::max(from, image.top) + 1, 0));
                continue;
            }
            for (int p = 0; p < reader.Points(); ++p)
                merged.push_back(CombineValues(reader.Across(p, across), reader.Lines(), code));
        }
        if (mergeWhileReading)
            merged.resize(filled);
    }
    if (massStep > 0 && !chromatogram)
        TakeBinMaxima(run, massStep, first, last, merged);
    levels.resize(merged.size());
    std::transform(merged.begin(), merged.end(), levels.begin(), ClampLevel);
    return true;
}

} // namespace

bool ProfileExtraction::ExtractLevels(Gel& run, const QRect& object, int kind, int function,
                                      int first, int last, int count, std::vector<int>& levels,
                                      int stripValues)
{
    return ReadLevels(run, object, kind, function, first, last, count, levels, stripValues);
}

bool ProfileExtraction::Extract(Gel& run, const QRect& object, int kind, int function, int first,
                                int last, int count, std::vector<double>& x, std::vector<double>& y,
                                int stripValues)
{
    std::vector<int> levels;
    if (!ReadLevels(run, object, kind, function, first, last, count, levels, stripValues))
        return false;
    const int n = int(levels.size());
    const long double factor = run.GetIntensityFactor();
    const long double offset = run.GetIntensityOffset();
    std::vector<double> intensities(levels.size());
    for (int i = 0; i < n; ++i)
        intensities[std::size_t(i)] = double(levels[std::size_t(i)] * factor + offset);
    // Pixels spread evenly from first to last, accumulated step by step; one point at first.
    std::vector<double> positions(levels.size());
    const double step = n > 1 ? double(last - first) / (n - 1) : 0.0;
    double p = first;
    for (int i = 0; i < n; ++i, p += step)
    {
        const int pixel = int(std::lround(p));
        double values[2];
        if (kind == kChromatogram)
        {
            run.PixelToValue(QPoint(0, pixel), values);
            positions[std::size_t(i)] = values[1];
        }
        else
        {
            run.PixelToValue(QPoint(pixel, 0), values);
            positions[std::size_t(i)] = values[0];
        }
    }
    x.swap(positions);
    y.swap(intensities);
    return true;
}
