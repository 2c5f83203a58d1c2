#pragma once

#include "base/NFilePath.h"
#include "base/NTime.h"
#include "base/QPoint.h"
#include "msrun/GlobalID.h"
#include "msrun/MSImageFile.h"
#include "numeric/NImage.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace MSFile
{
class SpectraFile;
}

/// Read access to the data file of one MS-Run, an MS image file or a spectra file: the region
/// read that every view, detector and plot asks for. It keeps the file's identifier and time to
/// notice a file replaced on disk. Region reads may run on several threads at once.
class MSDataAccess : public MSImageFile::ReaderInfo
{
public:
    /// Runs the disk watch of the open MS-Runs; it is called on whatever thread noticed the
    /// change, so it must hand the work over to the user-interface thread itself.
    using DiskWatch = void (*)();

    MSDataAccess();
    ~MSDataAccess() override;

    /// Opens path as a spectra file when it begins with a spectra header, else as an MS image
    /// file. A missing file is reported ("File error") and gives false. Throws NIOException for
    /// a damaged file.
    [[nodiscard]] bool Open(const NFilePath& path);
    /// False when the file is gone or was replaced by another MS-Run's file; the disk watch is
    /// then scheduled. A file rewritten in place (same identifier) takes the new time.
    [[nodiscard]] bool IsCurrent();
    /// The rectangle (x0, y0) - (x1, y1) of the full image, inclusive, as an image of at most
    /// target columns and rows. mergeFactor, when given, receives the number of source pixels
    /// each pixel of the MS image file's reduced image stands for (its values are means). False
    /// for an inverted rectangle, a target without area, or a file that is no longer current.
    /// Throws NIOException when the file turns out to be damaged. rows, when given, sees every
    /// row of the result; of an MS image file read without reduction, on the reading threads
    /// while each row is in the cache. With rowsOnly, image may then be left as scratch; a read
    /// of an MS image file resampled down then hands each row over as soon as the rows it comes
    /// from are read, one row at a time, while they are read in order.
    [[nodiscard]] bool ReadRegion(int x0, int y0, int x1, int y1, const QPoint& target,
                                  NImage<std::int32_t>& image, float* mergeFactor,
                                  const RowVisitor* rows = nullptr, bool rowsOnly = false);
    /// The size of the image ReadRegion gives an MS image file for the same arguments; (0, 0)
    /// when it reads nothing.
    [[nodiscard]] QPoint GetRegionSize(int x0, int y0, int x1, int y1, const QPoint& target) const;
    [[nodiscard]] bool IsSpectraFile() const { return m_spectra; }
    /// The open spectra file; null for an MS image file.
    [[nodiscard]] const MSFile::SpectraFile* GetSpectraFile() const
    {
        return m_spectra ? m_spectraFile.get() : nullptr;
    }

    /// Resamples image in place down to at most target columns and rows by linear
    /// interpolation (values truncated toward zero); a dimension within the target is kept.
    static void Resample(NImage<std::int32_t>& image, const QPoint& target);

    /// Installs the disk watch (null for none) and answers the one it replaces.
    static DiskWatch InstallDiskWatch(DiskWatch watch);
    /// Reads the identifier that an MS-Run file stores among its saved parts; false, with a nil
    /// identifier, when it has none that reads.
    static bool ReadFileIdentifier(const NFilePath& path, GlobalID& identifier);

private:
    /// The size of the reduced level an MS image file's region read reads, before resampling.
    [[nodiscard]] QPoint GetLevelRegionSize(int x0, int y0, int x1, int y1,
                                            const QPoint& target) const;
    // The spectra file branch.
    [[nodiscard]] bool OpenSpectraFile(const NFilePath& path);
    [[nodiscard]] bool ReadSpectraRegion(int x0, int y0, int x1, int y1, const QPoint& target,
                                         NImage<std::int32_t>& image);

    std::mutex m_stateLock; // guards the recorded time and identifier
    NTime m_time;
    GlobalID m_identifier;
    bool m_spectra = false;
    std::unique_ptr<MSFile::SpectraFile> m_spectraFile;
};
