#pragma once

#include "base/QRect.h"
#include "numeric/NImage.h"
#include "numeric/NVector.h"

#include <cstdint>

class Gel;
class MSDataAccess;

/// Reads the rows of a region of an MS-Run for the second detector: the whole region at once
/// when it fits, else in bands of rows, halving the band while reads fail. Rows of an MS-Run with
/// a spectra file are read at the mass step (one column per step).
class RowExtractManager
{
public:
    /// The largest band buffer, in bytes: a run larger than it reads in bands, each band's
    /// rows decoded once.
    static constexpr std::int64_t kDefaultBandBytes = std::int64_t(16) << 20;

    explicit RowExtractManager(Gel& msRun);
    RowExtractManager(const RowExtractManager&) = delete;
    RowExtractManager& operator=(const RowExtractManager&) = delete;
    virtual ~RowExtractManager();

    /// Sizes the rows and reads the first band; false when no band down to one row reads.
    /// Succeeds without reading when a row has no column.
    [[nodiscard]] bool Prepare(const QRect& region, double massStep);
    /// Region row r (asked in increasing order) into row: targetWidth values, zero beyond the
    /// columns the data access gave.
    [[nodiscard]] bool GetRow(int r, NVector<std::int32_t>& row);

    [[nodiscard]] int GetTargetWidth() const { return m_targetWidth; }
    [[nodiscard]] int GetBandRows() const { return m_bandRows; }
    [[nodiscard]] float GetColumnScale() const { return m_columnScale; }
    [[nodiscard]] bool HoldsWholeRegion() const { return m_wholeRegion; }
    /// The columns of the band read last.
    [[nodiscard]] int GetReadWidth() const { return m_buffer.GetWidth(); }
    /// The band size limit (tests lower it).
    void SetBandByteLimit(std::int64_t bytes) { m_bandBytes = bytes; }

protected:
    /// Reads rect of the MS-Run at target columns and rows into image; false on failure.
    [[nodiscard]] virtual bool ReadBand(const QRect& rect, const QPoint& target,
                                        NImage<std::int32_t>& image);

private:
    /// Reads m_band; false on failure or lack of memory.
    [[nodiscard]] bool ReadCurrentBand();

    Gel& m_msRun;
    MSDataAccess* m_dataAccess;
    NImage<std::int32_t> m_buffer;
    QRect m_region;
    QRect m_band;
    int m_targetWidth = 0;
    int m_bandRows = 0;
    float m_columnScale = 1.0f;
    bool m_wholeRegion = false;
    std::int64_t m_bandBytes = kDefaultBandBytes;
};

/// Converts boxes of read columns to MS-Run pixel columns.
class CoordinatesManager
{
public:
    explicit CoordinatesManager(float columnScale) : m_columnScale(columnScale) {}

    /// Columns scaled (rounded half away from zero); rows kept, an inverted box made empty.
    [[nodiscard]] QRect ToImageBox(const QRect& box) const;
    [[nodiscard]] int ToImageColumn(int column) const;

private:
    float m_columnScale;
};
