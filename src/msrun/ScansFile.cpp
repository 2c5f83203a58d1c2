/*
 * Stores coded spectra in one file and reads them back singly or as an image of a region. The
 * Writer puts out a provisional head, appends a record for each spectrum and on Close adds an
 * index of record sizes and the final head. SpectraFile::Open checks head and index and turns the
 * sizes into record starts, which a Reader uses to find, decode and reduce the records asked for.
 * Numbers are stored little-endian whatever the host.
 */
#include "msrun/ScansFile.h"

#include "base/NException.h"
#include "base/NFile.h"
#include "base/NString.h"
#include "base/QPoint.h"
#include "msrun/ScanWriter.h"
#include "numeric/NImage.h"

#include <algorithm>
#include <cstdio>
#include <climits>
#include <cmath>
#include <limits>

namespace MSFile
{

namespace
{
constexpr int kIndexChunk = 16384; // index entries read or written at a time

std::uint16_t GetU16(const std::uint8_t* b)
{
    return std::uint16_t(b[0] | b[1] << 8);
}

std::uint32_t GetU32(const std::uint8_t* b)
{
    // Each byte is widened before the shift: 128 or more shifted by 24 would not fit into an int.
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

std::uint64_t GetU64(const std::uint8_t* b)
{
    return std::uint64_t(GetU32(b)) | std::uint64_t(GetU32(b + 4)) << 32;
}

void PutU16(std::uint8_t* b, std::uint16_t v)
{
    b[0] = std::uint8_t(v);
    b[1] = std::uint8_t(v >> 8);
}

void PutU32(std::uint8_t* b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[i] = std::uint8_t(v >> (8 * i));
}

void PutU64(std::uint8_t* b, std::uint64_t v)
{
    PutU32(b, std::uint32_t(v));
    PutU32(b + 4, std::uint32_t(v >> 32));
}

[[noreturn]] void Damaged(const NFilePath& path, const char* reason)
{
    throw NIOException(NStr("Damaged spectra file"), path.GetString(), NStr(reason));
}
} // namespace

// Only starts are kept, so a record ends where the next one begins, and the last one at the index.
// index must lie in 0 .. count - 1.
std::uint64_t SpectraFile::GetRecordSize(int index) const
{
    const std::uint64_t end =
        index + 1 < m_count ? m_spectra[std::size_t(index) + 1].start : m_indexOffset;
    return end - m_spectra[std::size_t(index)].start;
}

// Answers false for a file that cannot be opened, is of another kind or holds no spectra, and
// throws NIOException for a damaged one. The count stays 0 until every check has passed, so a
// failed Open leaves no spectra behind.
bool SpectraFile::Open(const NFilePath& path)
{
    m_path = path;
    m_count = 0;
    m_spectra.clear();
    NFile file(path);
    if (!file.OpenExisting(NFile::kRead, false))
        return false;
    std::uint8_t head[kFirstRecord];
    // Only the header is read at first, so that a short file of another kind is turned down here
    // and not reported as damaged.
    if (!file.ReadExact(head, kHeaderSize) || GetU16(head) != kMagic)
        return false; // no spectra file
    if (!file.Seek(2, 0))
        Damaged(path, "its size cannot be read");
    const std::int64_t fileSize = file.Tell();
    if (fileSize < kFirstRecord || !file.Seek(0, 0) || !file.ReadExact(head, kFirstRecord))
        Damaged(path, "the file ends inside its description");
    const std::uint64_t size = std::uint64_t(fileSize);
    const std::uint64_t indexOffset = GetU64(head + 8);
    const std::uint64_t tagDirectoryOffset = GetU64(head + 16);
    const std::uint8_t* d = head + kHeaderSize;
    const std::int32_t count = std::int32_t(GetU32(d));
    const int shift = d[4];
    MassScaleParams scale;
    scale.octaveBits = d[8];
    // The cast brings back negative thresholds from the stored byte.
    scale.threshold = std::int8_t(d[9]);
    scale.binOffset = std::int32_t(GetU32(d + 12));
    const std::int32_t binCount = std::int32_t(GetU32(d + 16));
    const std::int32_t minimum = std::int32_t(GetU32(d + 20));
    const std::int32_t maximum = std::int32_t(GetU32(d + 24));

    // A file without spectra is not opened, as one of another kind is not.
    if (count <= 0)
        return false;
    if (shift < kMinShift || shift > kMaxShift)
        Damaged(path, "its block size is out of range");
    if (binCount < 1 || binCount > MassScale::kMaxBinCount)
        Damaged(path, "its bin count is out of range");
    // Every bin of the file must have a bin number of the scale.
    if (scale.octaveBits > OctaveTable::kMaxBits ||
        std::int64_t(scale.binOffset) + binCount - 1 > std::numeric_limits<std::int32_t>::max())
        Damaged(path, "its mass scale is out of range");
    if (minimum > maximum)
        Damaged(path, "its intensity range is inverted");
    // indexOffset > size is tested first because size - indexOffset would wrap around. In a file
    // of 1000 bytes with the index at 900, at most 25 entries of 4 bytes fit.
    if (indexOffset < std::uint64_t(kFirstRecord) || indexOffset > size ||
        std::uint64_t(count) > (size - indexOffset) / 4)
        Damaged(path, "its index lies outside the file");
    const std::uint64_t indexEnd = indexOffset + 4 * std::uint64_t(count);
    // Equality is allowed at both ends: Writer::Close sets this offset to the end of the index,
    // which is then the end of the file as well.
    if (tagDirectoryOffset < indexEnd || tagDirectoryOffset > size)
        Damaged(path, "its tag directory lies outside the file");
    // Each record holds at least one byte.
    if (std::uint64_t(count) > indexOffset - kFirstRecord)
        Damaged(path, "its records do not fit before the index");

    // Filled apart from m_spectra and swapped in at the end. The checks above have tied count to
    // the file size, which limits this allocation.
    std::vector<SpectrumInfo> spectra(static_cast<std::size_t>(count));
    std::vector<std::uint8_t> chunk;
    if (!file.Seek(0, std::int64_t(indexOffset)))
        Damaged(path, "its index cannot be reached");
    std::uint64_t start = kFirstRecord;
    for (std::int32_t i = 0; i < count; i += kIndexChunk)
    {
        const int n = std::min(kIndexChunk, count - i);
        chunk.resize(std::size_t(n) * 4);
        if (!file.ReadExact(chunk.data(), n * 4))
            Damaged(path, "its index cannot be read");
        for (int j = 0; j < n; ++j)
        {
            const std::uint32_t recordSize = GetU32(chunk.data() + 4 * j);
            if (recordSize == 0)
                Damaged(path, "a spectrum record is empty");
            // A running sum turns sizes into starts: sizes 10, 20 and 5 start 0, 10 and 30 bytes
            // after kFirstRecord.
            spectra[std::size_t(i + j)].start = start;
            start += recordSize;
            if (start > indexOffset)
                Damaged(path, "its records run into the index");
        }
    }
    // GetRecordSize takes the index offset as the end of the last record, so the sum must meet it
    // exactly.
    if (start != indexOffset)
        Damaged(path, "its record sizes do not add up to the index offset");

    if (!m_massScale.SetUpFromParams(scale))
        Damaged(path, "its mass scale is out of range");
    m_indexOffset = indexOffset;
    m_tagDirectoryOffset = tagDirectoryOffset;
    m_shift = shift;
    m_binCount = binCount;
    m_minimum = minimum;
    m_maximum = maximum;
    m_spectra.swap(spectra);
    m_count = count;
    return true;
}

// Moves the position of file, which must be open. The offset is passed on as stored, without the
// range checks of Open, and is 0 on failure.
bool SpectraFile::GetTagDirectoryOffset(NFile& file, std::uint64_t& offset)
{
    offset = 0;
    std::uint8_t head[kHeaderSize];
    if (!file.Seek(0, 0) || !file.ReadExact(head, kHeaderSize) || GetU16(head) != kMagic)
        return false;
    offset = GetU64(head + 16);
    return true;
}

// bytes needs room for kFirstRecord bytes. The positions must agree with those SpectraFile::Open
// reads, and bytes not set here are stored as 0. Negative numbers go out as their 32-bit pattern,
// which Open casts back.
void SpectraFile::EncodeHead(std::uint8_t* bytes) const
{
    std::fill(bytes, bytes + kFirstRecord, std::uint8_t(0));
    PutU16(bytes, kMagic);
    PutU64(bytes + 8, m_indexOffset);
    PutU64(bytes + 16, m_tagDirectoryOffset);
    std::uint8_t* d = bytes + kHeaderSize;
    const MassScaleParams scale = m_massScale.GetParams();
    PutU32(d, std::uint32_t(m_count));
    d[4] = std::uint8_t(m_shift);
    d[8] = scale.octaveBits;
    d[9] = std::uint8_t(scale.threshold);
    PutU32(d + 12, std::uint32_t(scale.binOffset));
    PutU32(d + 16, std::uint32_t(m_binCount));
    PutU32(d + 20, std::uint32_t(m_minimum));
    PutU32(d + 24, std::uint32_t(m_maximum));
}

// Looks at the header alone, so SpectraFile::Open may still refuse a file accepted here or find it
// damaged.
bool IsSpectraFile(const NFilePath& path)
{
    NFile file(path);
    if (!file.OpenExisting(NFile::kRead, false))
        return false;
    std::uint64_t offset = 0;
    return SpectraFile::GetTagDirectoryOffset(file, offset);
}

SpectraFile::Writer::Writer() = default;

// Destroying an open Writer completes its file; Abandon must be called first to drop it.
SpectraFile::Writer::~Writer()
{
    // A destructor cannot report: callers that care call Close themselves.
    (void)Close();
}

bool SpectraFile::Writer::Write(const std::uint8_t* bytes, std::uint64_t count)
{
    while (count > 0)
    {
        // The count is passed as an int, so long data go out in pieces of at most 2^30 bytes.
        const int n = int(std::min<std::uint64_t>(count, 1 << 30));
        if (!m_file->Write(bytes, n))
        {
            // Remembered so that Close fails even when a caller ignores this result.
            m_failed = true;
            return false;
        }
        bytes += n;
        count -= std::uint64_t(n);
    }
    return true;
}

// Answers false with no file left open when the masses, the bin count or the file do not allow
// writing.
bool SpectraFile::Writer::Open(const NFilePath& path, const TRange<double>& masses,
                               const TRange<double>& resolutions, int blockSize)
{
    // A file left open before is finished as well as it can be; its result is its own.
    (void)Close();
    if (!std::isfinite(masses.first) || !std::isfinite(masses.last) || !(masses.last > 0.0) ||
        masses.first >= masses.last)
        return false;
    MassScale scale;
    // A resolution out of reach still leaves the nearest scale that fits.
    (void)scale.SetUpFromRange(masses.first, masses.last, MassScale::kMaxBinCount,
                               resolutions.first, resolutions.last);
    // Bins count from 0, so the bin of the upper mass is the last one. The sum is made in 64 bits
    // so that the + 1 cannot overflow.
    const std::int64_t binCount = std::int64_t(scale.ToBin(masses.last)) + 1;
    if (binCount < 1 || binCount > MassScale::kMaxBinCount)
        return false;

    m_path = path;
    m_massScale = scale;
    m_binCount = std::int32_t(binCount);
    // The block size is rounded up to a power of two, from 8 to 2^kMaxShift: 1000 gives
    // BitLength(999) = 10 and so 1024 bins, and 1024 gives the same.
    m_shift = std::min(BitLength(std::uint64_t(std::max(blockSize, 8)) - 1), kMaxShift);
    m_count = 0;
    m_minimum = m_maximum = 0;
    m_indexOffset = m_tagDirectoryOffset = 0;
    m_spectra.clear();
    m_sizes.clear();
    m_sizes.reserve(1024);
    m_failed = false;

    // Spectra go to a part file beside the target: an existing file is only replaced by a
    // complete one.
    m_file = std::make_unique<NFile>(
        m_direct ? path
                 : NFilePath(NFilePath::Empty(), NString(NStr(path.GetText()), NStr(".part"))));
    if (!m_file->OpenWrite(false))
    {
        m_file.reset();
        return false;
    }
    // Zero offsets until Close: an unfinished file is refused by readers.
    std::uint8_t head[kFirstRecord];
    EncodeHead(head);
    if (!Write(head, kFirstRecord))
    {
        (void)m_file->Close();
        if (!m_direct)
            (void)std::remove(m_file->GetPath().GetText());
        m_file.reset();
        return false;
    }
    // Counts the bytes written so far; Close takes it as the index offset.
    m_position = kFirstRecord;
    return true;
}

// A spectrum refused for its size, a negative value or a full count changes nothing, and the
// Writer can go on. A record that is too large or cannot be written sets m_failed, after which
// Close can only fail.
bool SpectraFile::Writer::AddSpectrum(std::span<const std::int32_t> spectrum)
{
    if (!m_file || spectrum.size() != std::size_t(m_binCount) ||
        m_count == std::numeric_limits<std::int32_t>::max())
        return false;
    // Open made sure of at least one bin, so both iterators point to a value.
    const auto [low, high] = std::minmax_element(spectrum.begin(), spectrum.end());
    if (*low < 0)
        return false;
    const std::uint64_t size = EncodeSpectrum(spectrum, m_shift, m_record);
    if (size > std::numeric_limits<std::uint32_t>::max() || !Write(m_record.data(), size))
    {
        m_failed = true;
        return false;
    }
    // The first spectrum sets the range by itself; compared with the initial 0, a lowest value of
    // 5 would be lost.
    m_minimum = m_count == 0 ? *low : std::min(m_minimum, *low);
    m_maximum = m_count == 0 ? *high : std::max(m_maximum, *high);
    m_sizes.push_back(std::uint32_t(size));
    m_position += size;
    ++m_count;
    return true;
}

// Answers true when no file is open, which includes the time after Abandon or a failed Open.
bool SpectraFile::Writer::Close()
{
    if (!m_file)
        return true;
    bool ok = !m_failed;
    m_indexOffset = m_position;
    std::vector<std::uint8_t> chunk;
    for (std::size_t i = 0; ok && i < m_sizes.size(); i += kIndexChunk)
    {
        const std::size_t n = std::min<std::size_t>(kIndexChunk, m_sizes.size() - i);
        chunk.resize(n * 4);
        for (std::size_t j = 0; j < n; ++j)
            PutU32(chunk.data() + 4 * j, m_sizes[i + j]);
        ok = Write(chunk.data(), chunk.size());
    }
    // No tags are written here, so the directory offset marks the end of the index and of the
    // file.
    m_tagDirectoryOffset = m_indexOffset + 4 * std::uint64_t(m_sizes.size());
    std::uint8_t head[kFirstRecord];
    EncodeHead(head);
    // The head is completed last. Until then its count and offsets are 0, so a file cut short is
    // turned down by SpectraFile::Open.
    ok = ok && m_file->Seek(0, 0) && Write(head, kFirstRecord);
    // Close stands first in the expression so that the file is closed after a failure too.
    ok = m_file->Close() && ok;
    const char* partPath = m_file->GetPath().GetText();
    if (!m_direct)
    {
        // partPath comes from m_file, which must therefore live until this step is done. In direct
        // mode there is no part file, and a failed file stays where it is.
        ok = ok && std::rename(partPath, m_path.GetText()) == 0;
        if (!ok)
            (void)std::remove(partPath);
    }
    m_file.reset();
    m_sizes.clear();
    return ok;
}

// Drops the file without writing index or head. An existing target stays as it was, except in
// direct mode, where the incomplete file remains in its place.
void SpectraFile::Writer::Abandon()
{
    if (!m_file)
        return;
    (void)m_file->Close();
    if (!m_direct)
        (void)std::remove(m_file->GetPath().GetText());
    m_file.reset();
    m_sizes.clear();
}

// A file that cannot be opened is not reported here; the read methods then answer false.
SpectraFile::Reader::Reader(const SpectraFile& info) : m_info(info)
{
    m_file = std::make_unique<NFile>(info.GetPath());
    m_open = info.GetCount() > 0 && m_file->OpenExisting(NFile::kRead, false);
}

SpectraFile::Reader::~Reader() = default;

// Halves the range level by level while it keeps at least target values, and leaves the reduced
// range in bins. For 1000 bins, the range 100 .. 899 and target 150, it goes to 50 .. 450 and then
// 25 .. 225, which is 201 values. The next step, 12 .. 113, has only 102, so the answer is level
// 2.
int SpectraFile::Reader::ChooseLevel(TRange<std::int64_t>& bins, std::int64_t binCount,
                                     std::int64_t target)
{
    int level = 0;
    if (bins.GetCount() <= target)
        return level;
    for (;;)
    {
        // Rounded up because an unpaired last value goes up as well, as in
        // VectorMultiResolution::SetUp.
        const std::int64_t n = (binCount + 1) / 2;
        const TRange<std::int64_t> reduced(bins.first >> 1, std::min((bins.last + 1) >> 1, n - 1));
        // The second test ends the loop for targets of 1 or less, since the range 0 .. 0 would
        // halve to itself for ever.
        if (reduced.GetCount() < target || reduced.GetCount() <= 1)
            return level;
        binCount = n;
        bins = reduced;
        ++level;
    }
}

// Spreads n entries over m groups and lists the first entry of each; when m is not positive or not
// below n, each entry is a group of its own. For n = 10 and m = 4, entry i goes to group round(i /
// 3), so the starts are 0, 2, 5 and 8.
void SpectraFile::Reader::BuildIndexMap(int n, int m, std::vector<int>& starts)
{
    starts.clear();
    if (m > 0 && m < n)
    {
        std::int64_t previous = -1;
        for (int i = 0; i < n; ++i)
        {
            // 0 < m < n makes n at least 2, so the divisor is not 0. The group rises by at most 1
            // per entry, so none is skipped and exactly m starts result.
            const std::int64_t r = std::llround(double(std::int64_t(i) * (m - 1)) / (n - 1));
            if (r != previous)
                starts.push_back(i);
            previous = r;
        }
        return;
    }
    starts.resize(std::size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        starts[std::size_t(i)] = i;
}

// columnStarts must be the map of the range that ChooseLevel produces here for the same bins and
// target, as ReadRegion builds it. A bad index or an unopened file answers false, while a damaged
// record throws NIOException.
bool SpectraFile::Reader::ReadSpectrum(int index, const TRange<int>& bins, int target,
                                       std::span<const int> columnStarts,
                                       std::vector<std::int32_t>& out)
{
    out.clear();
    if (!m_open || index < 0 || index >= m_info.GetCount())
        return false;
    TRange<std::int64_t> range(bins.first, bins.last);
    const int level = ChooseLevel(range, m_info.GetBinCount(), target);
    m_decoder.SetSource(*m_file, m_info.GetRecordStart(index), m_info.GetRecordSize(index), index);
    DecodeSpectrumRange(m_decoder, m_info.GetShift(), m_info.GetBinCount(), level, range.first,
                        range.last, m_decoded);
    const std::size_t decoded = m_decoded.size();
    if (columnStarts.size() == decoded && (decoded == 0 || columnStarts.back() == int(decoded) - 1))
    {
        // One bin per column: the increasing starts are 0 .. n - 1.
        out.swap(m_decoded);
        return true;
    }
    out.assign(columnStarts.size(), 0);
    for (std::size_t j = 0; j < columnStarts.size(); ++j)
    {
        // Both ends are clamped, so columns starting past the decoded values stay 0. With the
        // starts 0, 2, 5 and 8, column 1 takes the largest of values 2 .. 4. The pyramid keeps
        // maxima too, so a narrow peak survives both reductions.
        const std::size_t from = std::min<std::size_t>(std::size_t(columnStarts[j]), decoded);
        const std::size_t to =
            j + 1 < columnStarts.size()
                ? std::min<std::size_t>(std::size_t(columnStarts[j + 1]), decoded)
                : decoded;
        if (from < to)
            out[j] = *std::max_element(m_decoded.begin() + from, m_decoded.begin() + to);
    }
    return true;
}

// Gives each pixel the largest value among the spectra of its row and the bins of its column. The
// region is clipped to the file, and the image gets fewer rows or columns than target when there
// are not enough values, as nothing is enlarged.
bool SpectraFile::Reader::ReadRegion(const TRange<int>& x, const TRange<int>& y,
                                     const QPoint& target, NImage<int>& image)
{
    if (!m_open || target.x <= 0 || target.y <= 0)
        return false;
    const TRange<int> bins(std::max(x.first, 0), std::min(x.last, m_info.GetBinCount() - 1));
    const TRange<int> spectra(std::max(y.first, 0), std::min(y.last, m_info.GetCount() - 1));
    if (bins.IsEmpty() || spectra.IsEmpty())
        return false;

    std::vector<int> rowStarts;
    BuildIndexMap(spectra.GetCount(), target.y, rowStarts);
    // ReadSpectrum repeats this reduction with the same arguments; here it only tells how many
    // values the columns are to share.
    TRange<std::int64_t> reduced(bins.first, bins.last);
    (void)ChooseLevel(reduced, m_info.GetBinCount(), target.x);
    std::vector<int> columnStarts;
    BuildIndexMap(int(reduced.GetCount()), target.x, columnStarts);
    const int rows = int(rowStarts.size());
    const int columns = int(columnStarts.size());
    if (!image.Allocate(QPoint(columns, rows), image.GetMargin(), false))
        return false;

    std::vector<std::int32_t> spectrum;
    for (int row = rows - 1; row >= 0; --row)
    {
        int* pixels = image[row];
        std::fill(pixels, pixels + columns, 0);
        // A row covers the spectra up to the first one of the next row, and the last row those up
        // to the end of the region.
        const int end = row + 1 < rows ? rowStarts[std::size_t(row) + 1] : spectra.GetCount();
        for (int s = rowStarts[std::size_t(row)]; s < end; ++s)
        {
            // Rows are filled from the last one, so a failure leaves the rows before this one
            // unfilled.
            if (!ReadSpectrum(spectra.first + s, bins, target.x, columnStarts, spectrum))
                return false;
            for (int c = 0; c < columns; ++c)
                pixels[c] = std::max(pixels[c], spectrum[std::size_t(c)]);
        }
    }
    return true;
}

// Gives values at full resolution, without reduction to a target. When it answers false, out is
// empty and scale is as it was passed.
bool SpectraFile::Reader::ReadSpectrumInMassRange(int index, const TRange<double>& masses,
                                                  std::vector<std::int32_t>& out, MassScale& scale)
{
    out.clear();
    if (!m_open || index < 0 || index >= m_info.GetCount())
        return false;
    const std::int32_t from = scale.ToBin(masses.first);
    const std::int32_t to = scale.ToBin(masses.last);
    if (from == MassScale::kNoBin || to == MassScale::kNoBin)
        return false;
    // Bins outside the file are cut off, and a range with nothing left is a failure.
    const std::int32_t first = std::max(from, 0);
    const std::int32_t last = std::min(to, m_info.GetBinCount() - 1);
    if (first > last)
        return false;
    m_decoder.SetSource(*m_file, m_info.GetRecordStart(index), m_info.GetRecordSize(index), index);
    DecodeSpectrumRange(m_decoder, m_info.GetShift(), m_info.GetBinCount(), 0, first, last, out);
    // The answered scale is the file's, moved so that its bin 0 is out[0]: with first = 100 the
    // bin offset grows by 100.
    scale = m_info.GetMassScale();
    // Within the file's bins: Open made sure f0 + N - 1 fits.
    scale.SetBinOffset(scale.GetBinOffset() + first);
    return true;
}

} // namespace MSFile
