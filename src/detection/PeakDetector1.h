#pragma once

#include "base/NDynamicArray.h"
#include "base/QPoint.h"
#include "base/QRect.h"
#include "numeric/NImage.h"
#include "numeric/NVector.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class BaseSpot;
class Gel;
struct MSDetectionValues;

/// The first detector's values in pixel units for one MS-Run.
struct DetectionWorkingParameters
{
    /// values for an MS-Run of scanCount rows, massStep m/z per column, timeStep scans per row.
    void Set(const MSDetectionValues& values, double massStep, double timeStep, int scanCount);

    std::int32_t rowCloseHalfWidth = 1;
    std::int32_t profileCloseHalfWidth = 0;
    std::int32_t rowOpenHalfWidth = 0;
    std::int32_t profileOpenHalfWidth = 0;
    std::int32_t contrast = 0;
    std::int32_t massWindow = 1;
    std::int32_t contextLength = 1;
};

/// A closing of half-width a then an opening of half-width b (each cut to n / 2); result takes
/// vector's count and may be vector itself.
void SmoothRow(const NVector<std::int32_t>& vector, int a, int b, NVector<std::int32_t>& result);
/// Reconstructs vector lowered by the contrast's share of range under vector, in at most
/// contextLength steps; result takes vector's count and may be vector itself.
void SubtractRowBackground(const NVector<std::int32_t>& vector, std::int64_t range,
                           const DetectionWorkingParameters& parameters,
                           NVector<std::int32_t>& result);
/// marks[i] = 128 for a maximum or maximal plateau of values, else 0; the first and last samples
/// are never marked.
void MarkRowMaxima(const std::int32_t* values, std::uint8_t* marks, int n);
/// Keeps the middle mark of each run of marks (the right one of two middles).
void ThinMaximaRuns(std::uint8_t* marks, int n);

/// One maximum followed through successive rows, with its profile over time.
class PeptideChain
{
public:
    /// Starts at (c, i) of image, after up to k context values of column c above it.
    PeptideChain(const NImage<std::int32_t>& image, int c, int i, int k);

    /// An own sample; its column lies within one of the current column.
    void AddSample(std::int32_t value, int x, int y);
    void AddContext(std::int32_t value) { values.push_back(value); }
    [[nodiscard]] int GetCurrentColumn() const { return m_currentX; }
    [[nodiscard]] int GetCurrentRow() const { return y0 + lastIndex - firstIndex; }
    /// The position of own sample index (firstIndex <= index <= lastIndex).
    [[nodiscard]] QPoint GetPosition(int index) const;
    /// The box of elution maximum n of an image width x height; sets peakStops[n]. The previous
    /// maximum's stop must be set.
    QRect PeakBox(int n, int windowWidth, int width, int height);

    bool continued = true;
    int firstIndex = -1;
    int lastIndex = -1;
    int x0 = 0;
    int y0 = 0;
    std::vector<std::int8_t> steps;
    // 32-bit: a chain may run through more than 65535 scans.
    std::vector<std::int32_t> peakIndices;
    std::vector<std::int32_t> peakStops;
    std::vector<std::int32_t> values;

private:
    int m_currentX = 0;
};

/// The first detector's state over one image, or over the successive strips of one MS-Run.
class DetectionPeptides
{
public:
    DetectionPeptides();
    DetectionPeptides(const DetectionPeptides&) = delete;
    DetectionPeptides& operator=(const DetectionPeptides&) = delete;
    ~DetectionPeptides();

    /// Appends to peaks the isotopes found in image, moved by origin (the MS-Run pixel of the
    /// image's top-left corner), whose chain position lies in limit (MS-Run pixels, edges
    /// included; an empty limit admits all). range is the MS-Run's largest minus smallest
    /// intensity. On Esc every peak of peaks is deleted and the cancel goes on.
    void Detect(const NImage<std::int32_t>& image, std::int64_t range,
                const DetectionWorkingParameters& parameters, const QPoint& origin,
                const QRect& limit, int windowWidth, NDynamicArray<BaseSpot*>& peaks);
    void ExtendChains(const NImage<std::int32_t>& image, const std::uint8_t* marks,
                      const std::int32_t* row, int i, int k);
    void CloseChains(const NImage<std::int32_t>& image, bool lastRow, std::int64_t range,
                     const DetectionWorkingParameters& parameters, const QPoint& origin,
                     const QRect& limit, int windowWidth, NDynamicArray<BaseSpot*>& peaks);

    bool stripMode = false;
    /// In strip mode, per peak appended: the row its chain closed on, the chain's first row and
    /// MS-Run column, and the maximum's number. The whole region lists its peaks in this order.
    std::vector<std::array<int, 4>> peakOrder;
    std::vector<std::unique_ptr<PeptideChain>> chains;
    std::vector<PeptideChain*> columnMap;

private:
    void ClearClaim(const PeptideChain& chain);
    void MakePeaks(PeptideChain& chain, const NImage<std::int32_t>& image, const QPoint& origin,
                   const QRect& limit, int windowWidth, NDynamicArray<BaseSpot*>& peaks);
};

/// The available physical memory in bytes, as the kernel's MemAvailable figure.
using AvailableMemoryReader = std::int64_t (*)();
/// Installs reader (null for the kernel's figure) and answers the one it replaces.
AvailableMemoryReader InstallAvailableMemoryReader(AvailableMemoryReader reader);
/// MemAvailable of the kernel's meminfo file in bytes; 0 when it cannot be read.
[[nodiscard]] std::int64_t ReadMemAvailable();
/// The installed reader's figure capped at 1 GB, in whole megabytes.
[[nodiscard]] std::int64_t GetAvailableMegabytes();
/// Whether a region of 4-byte pixels leaves 70 MB of the available memory.
[[nodiscard]] bool RegionFitsInMemory(const QRect& region);
/// The full-height columns of height rows that fit into the available memory less 70 MB.
[[nodiscard]] int StripColumns(int height);
/// The m/z width of one pixel; false without an m/z axis.
[[nodiscard]] bool GetMassStep(const Gel& msRun, double& step);

/// One column strip: the columns read and the columns whose peaks are kept (inclusive).
struct StripPlan
{
    int readFirst = 0;
    int readLast = -1;
    int keepFirst = 0;
    int keepLast = -1;
};
/// Strips of stripColumns kept columns over the region's columns first..last of an image
/// width wide, read with a margin on both sides within the image; the last strip takes the rest.
[[nodiscard]] std::vector<StripPlan> PlanStrips(int first, int last, int width, int stripColumns,
                                                int margin);

/// Detects region of msRun with the first detector, the region whole or in column strips as
/// memory allows; false, appending nothing, without an m/z axis, for a read that fails or when
/// not even one column fits. On an exception the peaks of found are deleted and it is emptied.
bool DetectOneMSRun(Gel& msRun, const MSDetectionValues& values, const QRect& region,
                    NDynamicArray<BaseSpot*>& found);
bool DetectWhole(Gel& msRun, const DetectionWorkingParameters& parameters, const QRect& region,
                 int windowWidth, NDynamicArray<BaseSpot*>& found);
bool DetectByStrips(Gel& msRun, const DetectionWorkingParameters& parameters,
                    const QRect& region, int windowWidth, NDynamicArray<BaseSpot*>& found);
