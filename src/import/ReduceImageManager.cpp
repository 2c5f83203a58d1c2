/*
 * Turns the parser's temporary scan file into MS images and the MS-Run files built on them.
 * BuildImages walks the file through TmpReader and has WriteMSImage run Discretise twice over the
 * same scans: the first pass finds the bounds of the binned sums, the second writes rows scaled by
 * them. Both passes add up points in m_accumulator, which has to be clear again before the next
 * scan. SaveMSRun then completes and commits the file, either at once or later through MakeMSRuns.
 * After each image, built or failed, the reader must stand at the next image header.
 */
#include "import/ReduceImageManager.h"

#include "base/NException.h"
#include "base/NFile.h"
#include "base/SystemReason.h"
#include "base/WriteFailures.h"
#include "import/ImportMessages.h"
#include "import/ImportProgress.h"
#include "import/ParsedFileInformation.h"
#include "import/ParsedTmpFileManager.h"
#include "import/TmpFileInMemory.h"
#include "msrun/Gel.h"
#include "msrun/GelID.h"
#include "msrun/GelImage.h"
#include "msrun/MSAxis.h"
#include "msrun/MSDataAccess.h"
#include "msrun/MSImageAxes.h"
#include "msrun/MSImageFile.h"
#include "msrun/NewMSRunFile.h"
#include "numeric/MappingImageToPixmap.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
/// Bytes read from the temporary file at once.
constexpr int kReadSize = 1 << 20;

// Puts the number together from single bytes, lowest first, so neither the host's byte order nor
// alignment matters: 01 02 00 00 gives 1 + 2 * 256 = 513.
std::int32_t GetI32(const std::uint8_t* in)
{
    return std::int32_t(std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 |
                        std::uint32_t(in[2]) << 16 | std::uint32_t(in[3]) << 24);
}

double GetF64(const std::uint8_t* in)
{
    std::uint64_t bits = 0;
    // The file holds the lowest byte first, so a little-endian host copies the bytes as they are;
    // otherwise the loop starts at the last byte, which ends up highest.
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(&bits, in, sizeof bits);
    else
        for (int k = 7; k >= 0; --k)
            bits = bits << 8 | in[k];
    return std::bit_cast<double>(bits);
}

/// value cut to 0 .. 65535 (NaN stays NaN), without a branch.
double ClampToHistogram(double value)
{
    constexpr double kHighest = ReduceImageManager::kHistogramSize - 1;
#if defined(__SSE2__)
    // The compilers branch on the comparisons below, and the values are not foreseeable.
    const __m128d low = _mm_max_sd(_mm_set_sd(0.0), _mm_set_sd(value));
    // Both instructions return their second operand when either one is NaN, so the order of the
    // arguments is what lets NaN through.
    return _mm_cvtsd_f64(_mm_min_sd(_mm_set_sd(kHighest), low));
#else
    value = value > 0.0 ? value : 0.0;
    return value < kHighest ? value : kHighest;
#endif
}

/// Widens low .. high to the values of row and clears them. The values are never NaN.
void TakeBounds(double* row, int width, double& low, double& high)
{
    int k = 0;
#if defined(__SSE2__)
    // Two pairs of minima and maxima, so that each comparison does not wait on the one before;
    // min(x, low) takes x only when x < low, as std::min(low, x) does.
    __m128d low0 = _mm_set1_pd(low);
    __m128d low1 = low0;
    __m128d high0 = _mm_set1_pd(high);
    __m128d high1 = high0;
    const __m128d zero = _mm_setzero_pd();
    // Four columns are handled per round: at width 10 this loop takes columns 0 to 7 and the one
    // after it takes 8 and 9.
    for (; k + 4 <= width; k += 4)
    {
        const __m128d a = _mm_loadu_pd(row + k);
        const __m128d b = _mm_loadu_pd(row + k + 2);
        low0 = _mm_min_pd(a, low0);
        high0 = _mm_max_pd(a, high0);
        low1 = _mm_min_pd(b, low1);
        high1 = _mm_max_pd(b, high1);
        _mm_storeu_pd(row + k, zero);
        _mm_storeu_pd(row + k + 2, zero);
    }
    low0 = _mm_min_pd(low1, low0);
    high0 = _mm_max_pd(high1, high0);
    // The upper half of the register is copied down so that the two remaining candidates can be
    // compared as scalars.
    low = std::min(_mm_cvtsd_f64(low0), _mm_cvtsd_f64(_mm_unpackhi_pd(low0, low0)));
    high = std::max(_mm_cvtsd_f64(high0), _mm_cvtsd_f64(_mm_unpackhi_pd(high0, high0)));
#endif
    // Takes the columns left over, at most three, or the whole row where SSE2 is not available.
    for (; k < width; ++k)
    {
        low = std::min(low, row[k]);
        high = std::max(high, row[k]);
        row[k] = 0;
    }
}

void SetError(ImportMessages& messages, const std::string& text)
{
    messages.SetImportError(NStr(text.c_str()));
}

/// text, then the name of path's file and the reason of error (errno): "<text> <name>: <reason>";
/// text alone without a reason (error 0).
void SetWriteError(ImportMessages& messages, const char* text, const NFilePath& path, int error)
{
    if (error == 0)
    {
        messages.SetImportError(NStr(text));
        return;
    }
    NString name;
    path.GetNameOf(name);
    messages.SetImportError(NString(NStr(text), NStr(" "), name, NStr(": "), SystemReason(error)));
}
} // namespace

/// The temporary parse file read front to back through a buffer, with seeks back to a position
/// read before.
class ReduceImageManager::TmpReader
{
public:
    [[nodiscard]] bool Open(const NFilePath& path)
    {
        m_file = std::make_unique<NFile>(path);
        try
        {
            if (!m_file->OpenExisting(NFile::kRead, false))
                return false;
        }
        catch (const NException&)
        {
            return false;
        }
        m_buffer.resize(kReadSize);
        // An empty window at offset 0 makes the first Read or Peek load the buffer.
        m_start = m_used = m_filled = 0;
        return true;
    }

    /// The file's bytes held in memory instead, which must outlive the reader.
    void Open(const TmpFileInMemory& memory)
    {
        m_memory = &memory;
        m_buffer.resize(kReadSize);
        m_start = m_used = m_filled = 0;
    }

    [[nodiscard]] bool Close()
    {
        // A reader over memory has no file, so there is nothing that could fail to close.
        if (m_file == nullptr)
            return true;
        try
        {
            return m_file->Close();
        }
        catch (const NException&)
        {
            return false;
        }
    }

    // Counts the bytes handed out, not those loaded ahead, so the result can be given back to Seek
    // later.
    [[nodiscard]] std::int64_t Tell() const { return m_start + m_used; }

    [[nodiscard]] bool Seek(std::int64_t position)
    {
        // A target inside the buffer only moves m_used. With 500 bytes held from offset 1000,
        // positions 1000 to 1500 stay in the buffer; 1500 leaves nothing unread, and the next read
        // loads more.
        if (position >= m_start && position <= m_start + m_filled)
        {
            m_used = int(position - m_start);
            return true;
        }
        try
        {
            if (m_file != nullptr && !m_file->Seek(0, position))
                return false;
        }
        catch (const NException&)
        {
            return false;
        }
        // Reached only after the file has moved, so a failed seek leaves the buffer's state as it
        // was. In memory mode this offset alone directs the next load.
        m_start = position;
        m_used = m_filled = 0;
        return true;
    }

    /// Exactly size bytes (size at most kReadSize); false when the file ends before.
    [[nodiscard]] bool Read(std::uint8_t* out, int size)
    {
        if (m_filled - m_used < size && !Fill())
            return false;
        // Fill also succeeds at the end of the file, where it may add too little or nothing, so
        // the count is tested again.
        if (m_filled - m_used < size)
            return false;
        std::copy_n(m_buffer.data() + m_used, size, out);
        m_used += size;
        return true;
    }

    /// The next bytes in the buffer, at most size (size at most kReadSize), topped up from the
    /// file when fewer are held; available gets their count, which is below size only where the
    /// file ends or fails. Skip passes over what was used.
    [[nodiscard]] const std::uint8_t* Peek(int size, int& available)
    {
        if (m_filled - m_used < size && !Fill())
        {
            available = 0;
            return nullptr;
        }
        available = std::min(size, m_filled - m_used);
        // Points into the buffer itself, so it holds only until the next Read or Peek, which may
        // move the bytes.
        return m_buffer.data() + m_used;
    }

    // size must not exceed what the last Peek reported as available; ReadPoints passes the whole
    // points it has used.
    void Skip(int size) { m_used += size; }

private:
    /// Keeps the unread bytes and tops the buffer up from the file.
    [[nodiscard]] bool Fill()
    {
        // With 1048570 of 1048576 bytes used, the 6 unread bytes move to the front, m_start grows
        // by 1048570 and up to 1048570 new bytes follow them. A record cut by the buffer's end
        // thus becomes contiguous.
        const int left = m_filled - m_used;
        std::copy(m_buffer.begin() + m_used, m_buffer.begin() + m_filled, m_buffer.begin());
        m_start += m_used;
        m_used = 0;
        m_filled = left;
        int count = 0;
        if (m_memory != nullptr)
        {
            count = int(m_memory->Read(m_start + m_filled,
                                       {m_buffer.data() + m_filled,
                                        std::size_t(kReadSize - m_filled)}));
            m_filled += count;
            return true;
        }
        try
        {
            // The file's own position has to be just behind the buffered bytes. It stays there
            // because the file is moved only by this read and by Seek, which empties the buffer.
            if (!m_file->Read(m_buffer.data() + m_filled, kReadSize - m_filled, count))
                return false;
        }
        catch (const NException&)
        {
            return false;
        }
        m_filled += count;
        return true;
    }

    // Null when the bytes come from memory.
    std::unique_ptr<NFile> m_file;
    const TmpFileInMemory* m_memory = nullptr; // not owned; reads come from it when set
    std::vector<std::uint8_t> m_buffer;
    std::int64_t m_start = 0; // file offset of the buffer's first byte
    int m_used = 0;           // bytes of the buffer read
    int m_filled = 0;         // bytes of the buffer holding file data
};

/// The values of one pass over an image's scans.
struct ReduceImageManager::Pass
{
    // Tells Discretise and ReadPoints which pass is running; WriteMSImage sets it to false before
    // the second.
    bool first = true;
    int width = 0;
    int height = 0;
    bool rescale = false;
    // Taken off each stored intensity before scale is applied; both are used only when rescale is
    // set.
    double minIntensity = 0;
    double scale = 1;
    // Taken off each binned value in the second pass, already in scaled units, and only when
    // rescale is set.
    double valueOffset = 0;
    double massStep = 0;
    // Number of the bin shown in column 0, counted in mass steps from mass 0.
    double firstBin = 0;
    /// Smallest and largest binned value (first pass) or value written (second pass).
    double low = DBL_MAX;
    // The bounds start the wrong way round so that the first value replaces both.
    double high = -DBL_MAX;
    // Second pass only.
    MSImageFile::Writer* writer = nullptr;
    // This pointer, like the others of the second pass, refers to an object owned by WriteMSImage
    // for the length of that call.
    MSAxis* scanAxis = nullptr;
    NStringArray* labels = nullptr;
    std::vector<std::int32_t>* histogram = nullptr;
};

ReduceImageManager::BuiltImage::BuiltImage() = default;
ReduceImageManager::BuiltImage::BuiltImage(BuiltImage&&) noexcept = default;
ReduceImageManager::BuiltImage&
ReduceImageManager::BuiltImage::operator=(BuiltImage&&) noexcept = default;
ReduceImageManager::BuiltImage::~BuiltImage() = default;

ReduceImageManager::ReduceImageManager(ImportProgress* progress) : m_progress(progress)
{
}

// Defined below TmpReader, since destroying m_tmp needs the complete type.
ReduceImageManager::~ReduceImageManager() = default;

bool ReduceImageManager::OpenTmpFile(const NFilePath& path, ImportMessages& messages)
{
    CloseTmpFile();
    auto reader = std::make_unique<TmpReader>();
    // Bytes held in memory take precedence, and path is then not opened at all.
    if (m_memory != nullptr && m_memory->GetSize() > 0)
        reader->Open(*m_memory);
    else if (!reader->Open(path))
    {
        SetError(messages, "Cannot open file to read.");
        return false;
    }
    m_tmp = std::move(reader);
    return true;
}

void ReduceImageManager::CloseTmpFile()
{
    if (m_tmp != nullptr)
        (void)m_tmp->Close();
    m_tmp.reset();
}

// Decodes the fields from their fixed offsets. A negative pointCount is passed on: SkipScans
// refuses it, and ReadPoints takes it as a scan without points.
bool ReduceImageManager::ReadScanHeader(DataParser::ScanHeader& out, ImportMessages& messages)
{
    std::uint8_t bytes[DataParser::kScanHeaderSize];
    if (m_tmp == nullptr || !m_tmp->Read(bytes, sizeof bytes))
    {
        SetError(messages, "Error while reading MS header in tmp file");
        return false;
    }
    out.number = GetI32(bytes);
    out.retentionTime = GetF64(bytes + 8);
    out.pointCount = GetI32(bytes + 16);
    return true;
}

bool ReduceImageManager::Report(double fraction)
{
    if (m_progress == nullptr)
        return true;
    return m_progress->ReportBuildProgress(m_ranges.ToWhole(fraction));
}

// Reads the file header, then for each image its header followed by its scans. One failed image
// makes the result false but does not stop the others, so m_images and m_resultPaths may hold
// images even then.
bool ReduceImageManager::BuildImages(ParsedFileInformation& record, const NFilePath& tmpPath,
                                     double massStep, int massUnit, int scanUnit,
                                     const std::vector<DataParser::Precursor>& precursors)
{
    ImportMessages& messages = record.m_messages;
    m_images.clear();
    record.m_resultPaths.clear();
    m_ranges.Clear();
    std::uint8_t fileHeader[DataParser::kFileHeaderSize];
    if (!OpenTmpFile(tmpPath, messages) || !m_tmp->Read(fileHeader, sizeof fileHeader))
    {
        SetError(messages, "No data in tmp files");
        CloseTmpFile();
        return false;
    }
    const int count = GetI32(fileHeader + 260);
    record.m_imageCount = count;
    if (count < 1)
    {
        SetError(messages, "No image in tmp files");
        CloseTmpFile();
        return false;
    }
    bool allBuilt = true;
    for (int n = 0; n < count; ++n)
    {
        // Each image gets an equal share of the bar: of four images, the second runs from 0.25 to
        // 0.5. Every way out of the loop body pops it again.
        m_ranges.Push(double(n) / count, double(n + 1) / count);
        std::uint8_t bytes[DataParser::kImageHeaderSize];
        DataParser::ImageHeader header;
        const bool read = m_tmp->Read(bytes, sizeof bytes);
        if (read)
        {
            header.number = GetI32(bytes);
            header.minMass = GetF64(bytes + 8);
            header.maxMass = GetF64(bytes + 16);
            header.scanCount = GetI32(bytes + 24);
            header.minIntensity = GetF64(bytes + 32);
            header.maxIntensity = GetF64(bytes + 40);
        }
        // An image without scans ends the whole build, not just this image; those built before it
        // stay in m_images.
        if (!read || header.scanCount < 1)
        {
            SetError(messages, "This file contains no MS scans.");
            m_ranges.Pop();
            CloseTmpFile();
            return false;
        }
        NFilePath destination;
        ParsedTmpFileManager::GetImageFilePath(record, header.number, count, destination);
        BuiltImage image;
        // The offset of the image's first scan header, from which a failed image is walked again.
        const std::int64_t start = m_tmp->Tell();
        if (WriteMSImage(destination, massStep, massUnit, scanUnit, header, messages, image))
        {
            for (std::size_t i = 0; i < precursors.size(); ++i)
            {
                const DataParser::Precursor& precursor = precursors[i];
                const double values[2] = {precursor.precursorMass, precursor.retentionTime};
                int pixel[2];
                image.axes->ValueToPixel(values, pixel);
                // A precursor outside the axes is left out while the others keep their list index:
                // if the second of three falls outside, 0 and 2 remain.
                if (pixel[0] == kNoPixel || pixel[1] == kNoPixel)
                    continue;
                image.precursors.push_back(PrecursorPosition{int(i), precursor.label,
                                                             precursor.precursorMass,
                                                             precursor.retentionTime, pixel[0],
                                                             pixel[1]});
            }
            // The identifier exists here only if WriteMSImage has already saved the MS-Run. With
            // several images the record ends up with that of the last one saved.
            if (image.gelId != nullptr)
                record.m_gelId = std::make_unique<GelID>(*image.gelId);
            record.m_resultPaths.push_back(destination);
            m_images.push_back(std::move(image));
        }
        else
        {
            allBuilt = false;
            // Sent past Report, which would map the negative value into the current range.
            if (m_progress != nullptr)
                (void)m_progress->ReportBuildProgress(-1.0);
            // A failed image may stop anywhere in its scans: the next image header follows its
            // last point, found by walking the scan headers.
            if (!m_tmp->Seek(start) || !SkipScans(header.scanCount, messages))
            {
                m_ranges.Pop();
                CloseTmpFile();
                return false;
            }
        }
        m_ranges.Pop();
    }
    const bool closed = m_tmp->Close();
    m_tmp.reset();
    return closed && allBuilt;
}

// Reads just the scan headers and seeks over the points, leaving the reader behind the last scan.
bool ReduceImageManager::SkipScans(int scanCount, ImportMessages& messages)
{
    for (int i = 0; i < scanCount; ++i)
    {
        DataParser::ScanHeader scan;
        // The count is widened before the multiplication, because the points of one scan may take
        // more bytes than an int can hold.
        if (!ReadScanHeader(scan, messages) || scan.pointCount < 0 ||
            !m_tmp->Seek(m_tmp->Tell() + std::int64_t(scan.pointCount) * DataParser::kPointSize))
            return false;
    }
    return true;
}

// Expects the reader at the image's first scan header and, on success, leaves it behind the last
// point. Size and mass step are checked before memory is taken and the destination file is
// created.
bool ReduceImageManager::WriteMSImage(const NFilePath& destination, double massStep,
                                      int massUnit, int scanUnit,
                                      const DataParser::ImageHeader& header,
                                      ImportMessages& messages, BuiltImage& out)
{
    if (header.scanCount < 1)
        return false;
    // Written as a negation so that NaN is refused along with zero and negative steps.
    if (!(massStep > 0))
    {
        SetError(messages, "MS mass step is not greater than 0");
        return false;
    }
    if (!Report(0))
    {
        SetError(messages, "Interrupt by user");
        return false;
    }
    // Rounding outwards leaves room for both shares of a point. Masses 800.3 to 801.0 at step 0.5
    // give bins 1600 to 1602, a width of 3.
    const double firstBin = std::floor(header.minMass / massStep);
    const double lastBin = std::ceil(header.maxMass / massStep);
    const double bins = lastBin - firstBin + 1;
    // Tested while still a double, because converting an infinite or too large value to int is
    // undefined.
    if (!std::isfinite(bins) || bins > kMaxWidth)
    {
        char text[200];
        std::snprintf(text, sizeof text,
                      "MS image too wide: m/z %.4f to %.4f at mass step %g needs %.0f bins "
                      "(at most %d); choose a larger mass step",
                      header.minMass, header.maxMass, massStep, bins, kMaxWidth);
        SetError(messages, text);
        return false;
    }
    const int width = int(bins);
    const int height = header.scanCount;
    // The product is formed in 64 bits, as width times height may exceed an int.
    if (std::int64_t(width) * height > kMaxPixels)
    {
        char text[200];
        std::snprintf(text, sizeof text,
                      "MS image too large: %d bins by %d scans (at most %lld pixels); choose a "
                      "larger mass step",
                      width, height, static_cast<long long>(kMaxPixels));
        SetError(messages, text);
        return false;
    }

    Pass pass;
    pass.width = width;
    pass.height = height;
    const double intensityRange = header.maxIntensity - header.minIntensity;
    // Intensities spanning more than 16 bits are reduced before binning: a range of 0 to 655350
    // gives a scale of 0.1. Smaller ranges are first summed as they are, and the sums then decide.
    pass.rescale = intensityRange > 65535;
    pass.scale = pass.rescale ? 65535 / intensityRange : 1.0;
    pass.minIntensity = header.minIntensity;
    pass.massStep = massStep;
    pass.firstBin = firstBin;
    // Without an open file the 0 is not used, since the first pass then fails before the seek
    // back.
    const std::int64_t start = m_tmp != nullptr ? m_tmp->Tell() : 0;
    m_accumulator.assign(std::size_t(width), 0.0);
    m_row.assign(std::size_t(width), 0);
    if (!Discretise(pass, messages))
        return false;

    // Points sharing a bin add up, so the sums can exceed the range of single intensities and need
    // a factor of their own. A scale of 0.1 whose sums span 131070 gets v = 0.5 and becomes 0.05.
    // Equal sums have no range to divide by and take 1.
    const double range = pass.high - pass.low;
    const double v = range != 0 ? 65535 / range : 1.0;
    if (!pass.rescale && (range > 65535 || pass.high > 65535 || pass.low < 0))
    {
        // Scaled only now: the binned sums were taken as they are, so they are mapped as they are
        // (no intensity shift), which keeps every value within 0 .. 65535.
        pass.rescale = true;
        pass.minIntensity = 0;
        pass.scale = v;
    }
    else if (pass.rescale)
        pass.scale *= v;
    else
        pass.scale = v;
    // The second pass yields sums already multiplied by v, so the lowest sum must be multiplied
    // too before it is taken off.
    pass.valueOffset = pass.low * v;
    pass.first = false;
    pass.low = DBL_MAX;
    pass.high = -DBL_MAX;
    // The second pass has to read exactly the same scans, so the reader returns to the first of
    // them.
    if (!m_tmp->Seek(start))
    {
        SetError(messages, "Error while reading MS header in tmp file");
        return false;
    }

    // Image and MS-Run are written beside destination, which they replace only when complete.
    errno = 0;
    auto file = std::make_unique<NewMSRunFile>(destination);
    MSImageFile::Writer writer;
    writer.SetDirect(true);
    if (!file->IsOpen() || !writer.Open(file->GetPath(), QPoint(width, height), firstBin * massStep,
                                        massStep, -1.0, -1.0))
    {
        // errno was cleared before the file was created, so 0 here means that no system reason is
        // known.
        SetWriteError(messages, "Unable to create MS destination file", destination, errno);
        return false;
    }
    auto axes = std::make_unique<MSImageAxes>();
    auto massAxis = std::make_unique<MSAxis>();
    // The axis starts at the edge of the first bin, not at the smallest mass: 1600 * 0.5 = 800.0
    // for a minimum of 800.3.
    massAxis->SetRegular(massUnit, width, firstBin * massStep, massStep);
    auto scanAxis = std::make_unique<MSAxis>();
    scanAxis->Reset(scanUnit);
    // Four spare counters behind the histogram take the zeros while the rows are written.
    std::vector<std::int32_t> histogram(kHistogramSize + 4, 0);
    pass.writer = &writer;
    pass.scanAxis = scanAxis.get();
    pass.labels = &axes->GetRowLabels();
    pass.histogram = &histogram;
    // The image counts as written only when closing succeeds as well.
    if (!Discretise(pass, messages) || !writer.Close())
    {
        // Fetched before Abandon, whose own file calls may change errno; the writer's error goes
        // first.
        const int error = writer.GetError() != 0 ? writer.GetError() : errno;
        writer.Abandon();
        SetWriteError(messages, "Error while writing MS image file", destination, error);
        return false;
    }
    // The zeros counted in the spare counters go back to value 0, where they belong.
    for (int spare = kHistogramSize; spare < kHistogramSize + 4; ++spare)
        histogram[0] += histogram[std::size_t(spare)];
    // ComputeGrayLevels takes its highest value from the size, so the spare counters must be gone
    // by then.
    histogram.resize(kHistogramSize);
    axes->SetXAxis(std::move(massAxis));
    axes->SetYAxis(std::move(scanAxis));

    out.path = destination;
    out.width = width;
    out.height = height;
    out.calibrated = pass.rescale;
    if (pass.rescale)
    {
        // Factor and offset lead from a pixel value back to intensity. Sums of 100 to 131170 that
        // were scaled only after the first pass have scale 0.5 and valueOffset 50, hence factor 2
        // and offset 100: pixel 10 stands for 120.
        out.factor = float(1 / pass.scale);
        out.offset = float(pass.valueOffset / pass.scale);
    }
    // One hundredth of the highest value written, cut to an integer: 50000 gives 500.
    out.contrastMaximum = int(writer.GetMaximum() * 0.01);
    out.grayLevels = ComputeGrayLevels(histogram, writer.GetMinimum(), writer.GetMaximum());
    out.axes = std::move(axes);
    out.file = std::move(file);
    // Otherwise the finished image waits in out.file, not yet committed, until MakeMSRuns is
    // called.
    if (!m_makeMSRuns)
        return true;
    if (!SaveMSRun(out, messages))
    {
        // A file without its MS-Run parts is no MS-Run: it goes, and destination stays.
        out.file.reset();
        return false;
    }
    return true;
}

// Saves the images whose MS-Run has not been made yet. One that fails is dropped and the rest are
// still tried, so false can go with a partly successful result.
bool ReduceImageManager::MakeMSRuns(ParsedFileInformation& record, ImportMessages& messages)
{
    bool made = true;
    for (auto image = m_images.begin(); image != m_images.end();)
    {
        if (image->gelId == nullptr && !SaveMSRun(*image, messages))
        {
            made = false;
            image->file.reset();
            // The path goes together with the image, so that the record lists no file that was not
            // made.
            std::erase_if(record.m_resultPaths,
                          [&](const NFilePath& path) { return path.IsEqual(image->path); });
            // erase returns the following image, which is why this path skips the increment.
            image = m_images.erase(image);
            continue;
        }
        record.m_gelId = std::make_unique<GelID>(*image->gelId);
        ++image;
    }
    return made;
}

bool ReduceImageManager::SaveMSRun(BuiltImage& image, ImportMessages& messages)
{
    // A write that fails is told with the file's import error, not in a box of its own.
    WriteFailures failures;
    int error = 0;
    if (SaveMSRunParts(image, error))
        return true;
    const std::vector<WriteFailures::Failure> told = failures.Take();
    // A reason from the commit itself takes precedence; otherwise the first failure collected
    // during saving is told.
    if (error == 0 && !told.empty())
        error = told.front().error;
    SetWriteError(messages, "Error while saving MS image.", image.path, error);
    return false;
}

// Builds the MS-Run on the new file beside the destination and commits it last, so a failure in an
// earlier step leaves the destination as it was. error is set only when the commit fails.
bool ReduceImageManager::SaveMSRunParts(BuiltImage& image, int& error)
{
    if (image.file == nullptr)
        return false;
    // No row of the file is read here: its row index starts at the first region read.
    const MSImageFile::RowIndexPause noIndexing;
    Ptr<Gel> gel;
    CreateGelForNewFile(image.path, gel);
    if (image.calibrated)
        gel->SetIntensityScale(image.factor, image.offset);
    auto access = std::make_unique<MSDataAccess>();
    try
    {
        // Opened under the new file's own path, because the destination does not have this image
        // until the commit.
        if (!access->Open(image.file->GetPath()))
            return false;
    }
    catch (const NException&)
    {
        return false;
    }
    auto holder = std::make_unique<GelImage_big>();
    (void)holder->SetDataAccess(std::move(access));
    const MappingImageToPixmap mapping(0, image.contrastMaximum);
    gel->SetImage(std::move(holder), &mapping);
    for (const auto& [percent, value] : image.grayLevels)
        gel->AddGrayLevel(percent, value);
    // A clone, because BuildImages still needs the image's axes afterwards to place the
    // precursors.
    gel->SetAxes(image.axes->Clone());
    if (!gel->SaveNew(Gel::kDefaultParts, image.file->GetPath()))
        return false;
    if (!image.file->Commit())
    {
        // Read straight after the commit, before another call can change it.
        error = errno;
        return false;
    }
    image.file.reset();
    // Having an identifier marks the image as saved, and MakeMSRuns then leaves it alone.
    image.gelId = std::make_unique<GelID>(gel->GetId());
    return true;
}

// Runs one pass over the image's scans, row by row. The first pass only gathers the bounds of the
// sums; the second also fills the scan axis, labels and histogram and writes the rows.
bool ReduceImageManager::Discretise(Pass& pass, ImportMessages& messages)
{
    // Each pass takes half of the image's progress: with 10 scans the first reports 0.05 to 0.5
    // and the second 0.55 to 1.
    const int base = pass.first ? 1 : pass.height + 1;
    double* row = m_accumulator.data();
    const int width = pass.width;
    for (int i = 0; i < pass.height; ++i)
    {
        if (!Report(double(base + i) / (2.0 * pass.height)))
        {
            SetError(messages, "Interrupt by user");
            return false;
        }
        DataParser::ScanHeader scan;
        if (!ReadScanHeader(scan, messages))
            return false;
        // Done in one pass only, or each scan would appear twice on the axis.
        if (!pass.first)
        {
            (void)pass.scanAxis->GetValues().Add(scan.retentionTime);
            (void)pass.labels->Add(NStr(std::to_string(scan.number).c_str()));
        }
        if (!ReadPoints(pass, scan.pointCount, messages))
            return false;
        // Each bin is cleared as it is taken, ready for the next scan.
        if (pass.first)
        {
            TakeBounds(row, width, pass.low, pass.high);
            continue;
        }
        const double offset = pass.rescale ? pass.valueOffset : 0.0;
        std::int32_t* values = m_row.data();
        std::int32_t* counters = pass.histogram->data();
        // Most values are 0: they are counted in the four spare counters behind the histogram
        // in turn, so that one counter is not incremented back to back. No branch: the values
        // are not foreseeable.
        for (int k = width - 1; k >= 0; --k)
        {
            double value = row[k] - offset;
            row[k] = 0;
            // Rounding at either end of the range must not leave the 16-bit values.
            value = ClampToHistogram(value);
            // The conversion drops the fraction: 12.9 is stored as 12.
            const auto stored = std::int32_t(value);
            values[k] = stored;
            // All bits set for a zero and none otherwise. At k = 6 a zero is counted at
            // kHistogramSize + 2, while a stored 7 is counted at 7.
            const std::uint32_t spare = 0u - std::uint32_t(stored == 0);
            ++counters[std::uint32_t(stored) | (spare & std::uint32_t(kHistogramSize + (k & 3)))];
        }
        // No message is set here, since WriteMSImage reports the writer's error.
        if (!pass.writer->AddRow(std::span<const std::int32_t>(values, std::size_t(width))))
            return false;
    }
    if (!pass.first)
    {
        pass.low = pass.writer->GetMinimum();
        pass.high = pass.writer->GetMaximum();
    }
    return true;
}

// Splits each point between two neighbouring bins in proportion to its place between them and adds
// the shares to m_accumulator. The bins must be clear at the start of a scan, and the reader must
// stand at its first point.
bool ReduceImageManager::ReadPoints(const Pass& pass, int pointCount, ImportMessages& messages)
{
    double* row = m_accumulator.data();
    const int width = pass.width;
    const double massStep = pass.massStep;
    const double firstBin = pass.firstBin;
    // The number of whole points that fit in the buffer, so no Peek asks for more than kReadSize.
    constexpr int kBatch = kReadSize / DataParser::kPointSize;
    for (int left = pointCount; left > 0;)
    {
        const int wanted = std::min(left, kBatch);
        int available = 0;
        const std::uint8_t* bytes = m_tmp->Peek(wanted * DataParser::kPointSize, available);
        // A point cut off by the end of the file is not counted, which makes count fall short of
        // wanted below.
        const int count = available / DataParser::kPointSize;
        for (int p = 0; p < count; ++p, bytes += DataParser::kPointSize)
        {
            const double m = GetF64(bytes) / massStep - firstBin;
            const double floored = std::floor(m);
            // The share of the lower bin. Mass 800.9 at step 0.5 and first bin 1600 gives m = 1.8,
            // so bin 1 gets 0.2 of the intensity and bin 2 gets 0.8.
            const double d = (floored + 1) - m;
            // A point outside the image's bounds (a damaged file) has no bin.
            if (!(floored >= 0 && floored < width)) [[unlikely]]
            {
                SetError(messages, "Mass value not valid for discretisation");
                return false;
            }
            const int k = int(floored);
            const double stored = GetF64(bytes + 8);
            const double intensity =
                pass.rescale ? pass.scale * (stored - pass.minIntensity) : stored;
            row[k] += d * intensity;
            // A point exactly on a bin's start has d = 1 and no second share, so it may lie in the
            // last column, which has no neighbour.
            if (d < 1)
            {
                if (k + 1 >= width) [[unlikely]]
                {
                    SetError(messages, "Mass value not valid for discretisation");
                    return false;
                }
                row[k + 1] += (1 - d) * intensity;
            }
        }
        // Only now are the bytes given up, since the loop reads them in place.
        m_tmp->Skip(count * DataParser::kPointSize);
        if (count < wanted)
        {
            SetError(messages, "Error while reading data in tmp file");
            return false;
        }
        left -= count;
    }
    return true;
}

// Finds, for 0 to 100 percent in steps of 5, the value up to which that share of the non-zero
// pixels has been counted. With 10 pixels of value 1, 30 of 2 and 60 of 3, the steps 5 and 10 give
// 1, 15 to 40 give 2 and the later ones 3.
std::vector<std::pair<int, int>>
ReduceImageManager::ComputeGrayLevels(const std::vector<std::int32_t>& histogram, int low,
                                      int high)
{
    // Value 0 is left out, as the many empty pixels would otherwise dominate the shares.
    low = std::max(low, 1);
    // Keeps the loops below inside the histogram, whatever maximum the writer reports.
    high = std::clamp(high, 1, int(histogram.size()) - 1);
    double total = 0;
    for (int value = low; value <= high; ++value)
        total += histogram[std::size_t(value)];
    std::vector<std::pair<int, int>> levels;
    levels.reserve(kGrayLevelCount);
    double sum = 0;
    int next = low; // the next counter to add
    int index = 0;
    for (int percent = 0; percent <= 100; percent += 5)
    {
        const double target = std::trunc(total * percent * 0.01);
        // sum and next carry over from one percentage to the next, so the histogram is walked just
        // once. At 0 percent, or when no pixel counts, the loop does not run and the level stays
        // 0.
        while (sum < target && next <= high)
        {
            sum += histogram[std::size_t(next)];
            index = next++;
        }
        levels.emplace_back(percent, index);
    }
    return levels;
}
