#pragma once

#include "base/NFilePath.h"
#include "base/TRange.h"
#include "msrun/MassScale.h"
#include "msrun/ScanReader.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class NFile;
class QPoint;
template <class T> class NImage;

namespace MSFile
{

/// The description of a spectra file: every spectrum of an MS-Run coded over the bins of a mass
/// scale, one record per spectrum, with the record sizes at the end. Little-endian layout: a
/// 24-byte header (magic, index offset, tag-directory offset), a 28-byte description, the
/// records from byte 52, the index of u32 record sizes; the tag store follows.
class SpectraFile
{
public:
    static constexpr std::uint16_t kMagic = 27994;
    static constexpr int kHeaderSize = 24;
    static constexpr int kDescriptionSize = 28;
    static constexpr int kFirstRecord = kHeaderSize + kDescriptionSize;
    static constexpr int kMaxShift = 30;
    static constexpr int kMinShift = 3;

    struct SpectrumInfo
    {
        std::uint64_t start = 0; // byte offset of the record
    };

    class Writer;
    class Reader;

    SpectraFile() = default;
    SpectraFile(const SpectraFile&) = delete;
    SpectraFile& operator=(const SpectraFile&) = delete;
    virtual ~SpectraFile() = default;

    /// Reads the header, description and index of the file at path. False when the file cannot
    /// be opened, does not begin with a spectra header or holds no spectrum; throws NIOException
    /// naming the file when a field does not fit the file or the writer's limits.
    [[nodiscard]] bool Open(const NFilePath& path);

    /// The tag-directory offset (64 bits) from the header of an open spectra file; false, with
    /// offset 0, when the file does not begin with a spectra header.
    [[nodiscard]] static bool GetTagDirectoryOffset(NFile& file, std::uint64_t& offset);

    [[nodiscard]] const NFilePath& GetPath() const { return m_path; }
    [[nodiscard]] std::int32_t GetCount() const { return m_count; }
    [[nodiscard]] std::int32_t GetBinCount() const { return m_binCount; }
    [[nodiscard]] int GetShift() const { return m_shift; }
    [[nodiscard]] std::int32_t GetMinimum() const { return m_minimum; }
    [[nodiscard]] std::int32_t GetMaximum() const { return m_maximum; }
    [[nodiscard]] const MassScale& GetMassScale() const { return m_massScale; }
    [[nodiscard]] std::uint64_t GetIndexOffset() const { return m_indexOffset; }
    [[nodiscard]] std::uint64_t GetTagDirectoryOffset() const { return m_tagDirectoryOffset; }
    /// Start and byte size of record index (0 .. count - 1).
    [[nodiscard]] std::uint64_t GetRecordStart(int index) const { return m_spectra[index].start; }
    [[nodiscard]] std::uint64_t GetRecordSize(int index) const;

protected:
    /// The 52 bytes of header and description.
    void EncodeHead(std::uint8_t* bytes) const;

    NFilePath m_path;
    std::uint64_t m_indexOffset = 0;
    std::uint64_t m_tagDirectoryOffset = 0;
    std::int32_t m_count = 0;
    int m_shift = 0;
    std::int32_t m_binCount = 0;
    std::int32_t m_minimum = 0;
    std::int32_t m_maximum = 0;
    MassScale m_massScale;
    std::vector<SpectrumInfo> m_spectra;
};

/// Writes a spectra file: Open, AddSpectrum for every scan in order, Close.
class SpectraFile::Writer : public SpectraFile
{
public:
    Writer();
    ~Writer() override; // closes

    /// Creates the file for masses masses.first .. masses.last (0 <= first < last, finite) with
    /// the relative half widths resolutions.first below the mass scale's threshold and
    /// resolutions.last above it (not positive: not given), at most 10^8 bins, in blocks of
    /// blockSize bins (raised to a power of two of at least 8). A file still open is closed first.
    [[nodiscard]] bool Open(const NFilePath& path, const TRange<double>& masses,
                            const TRange<double>& resolutions, int blockSize);
    /// Appends the next spectrum: GetBinCount() intensities, none negative. False for another
    /// length, a negative intensity, no open file or a failing write.
    [[nodiscard]] bool AddSpectrum(std::span<const std::int32_t> spectrum);
    /// Writes the index and the final header; true at once when no file is open. False when any
    /// write of the file failed.
    [[nodiscard]] bool Close();
    /// Stops writing without finishing: the part file goes and the target stays as it was.
    void Abandon();
    /// Set before Open: the file is written straight into the path given to Open (a temporary
    /// of the caller's, who places it), without a part file; Close does not rename it and a
    /// failure does not remove it.
    void SetDirect(bool direct) { m_direct = direct; }

private:
    bool Write(const std::uint8_t* bytes, std::uint64_t count);

    std::unique_ptr<NFile> m_file;
    std::vector<std::uint32_t> m_sizes;
    std::vector<std::uint8_t> m_record;
    std::uint64_t m_position = 0;
    bool m_failed = false;
    bool m_direct = false;
};

/// One read operation over an opened SpectraFile (not owned, which must outlive it), with its
/// own file. Reads throw NIOException when a record turns out to be damaged.
class SpectraFile::Reader
{
public:
    explicit Reader(const SpectraFile& info);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    /// The bins x and spectra y (inclusive, cut to the file) as an image of at most target
    /// columns and rows, reduced by the maximum: a pixel holds the largest intensity of the bins
    /// and spectra it stands for. False for an empty cut range, a target without area, a file
    /// that did not open, or an image that cannot be sized.
    [[nodiscard]] bool ReadRegion(const TRange<int>& x, const TRange<int>& y, const QPoint& target,
                                  NImage<int>& image);
    /// Spectrum index over bins at the level for target columns, merged by the maximum onto
    /// groups starting at columnStarts (positions in the reduced range, increasing). False, with
    /// out empty, for an index outside the file.
    [[nodiscard]] bool ReadSpectrum(int index, const TRange<int>& bins, int target,
                                    std::span<const int> columnStarts,
                                    std::vector<std::int32_t>& out);
    /// The bins of spectrum index from mass masses.first to masses.last at full resolution,
    /// the masses taken to bins by scale; scale then becomes the file's scale whose bin 0 is the
    /// first bin read. False, with out empty and scale unchanged, for an index outside the
    /// file or masses that cover no bin of it.
    [[nodiscard]] bool ReadSpectrumInMassRange(int index, const TRange<double>& masses,
                                               std::vector<std::int32_t>& out, MassScale& scale);

    /// The level for target bins from bins of a spectrum of binCount bins, and the range at
    /// that level.
    static int ChooseLevel(TRange<std::int64_t>& bins, std::int64_t binCount, std::int64_t target);
    /// The first source position of each of at most m groups of n positions (one group per
    /// position when m >= n or m < 1).
    static void BuildIndexMap(int n, int m, std::vector<int>& starts);

private:
    const SpectraFile& m_info;
    std::unique_ptr<NFile> m_file;
    bool m_open = false;
    SpectrumReader m_decoder;
    std::vector<std::int32_t> m_decoded;
};

/// The file at path begins with a spectra file's header.
[[nodiscard]] bool IsSpectraFile(const NFilePath& path);

} // namespace MSFile
