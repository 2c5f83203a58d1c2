#pragma once

#include "match/BaseMapping.h"
#include "numeric/NVector.h"

#include <vector>

class Gel;

/// Anchor pairs: a row of the reference and the corresponding row of the other MS-Run.
class AnchorList
{
public:
    void Add(int first, int second)
    {
        m_first.push_back(first);
        m_second.push_back(second);
    }
    void Get(int index, int& first, int& second) const
    {
        first = m_first[index];
        second = m_second[index];
    }
    [[nodiscard]] int GetCount() const { return static_cast<int>(m_first.size()); }

private:
    std::vector<int> m_first;
    std::vector<int> m_second;
};

/// Retention-time warp: per reference column and row, the column and row of the other MS-Run.
/// Table entries are whole numbers held as floats; the tables carry margins beyond both ends.
class Warp1D : public BaseMapping
{
public:
    /// Each coordinate through its table, rounded half away from zero; -32000 outside the
    /// table's domain (margins included).
    void Map(const QPoint& in, QPoint& out) const override;
    /// target becomes xTable count x yTable count pixels: source[floor yTable[r]][floor
    /// xTable[c]], interpolated by the fractions towards the next target row and column.
    /// Samples outside the source read as 0.
    [[nodiscard]] bool ApplyToImage(const NImage<std::uint16_t>& source,
                                    NImage<std::uint16_t>& target) const override;

    [[nodiscard]] NVector<float>& GetXTable() { return m_xTable; }
    [[nodiscard]] const NVector<float>& GetXTable() const { return m_xTable; }
    [[nodiscard]] NVector<float>& GetYTable() { return m_yTable; }
    [[nodiscard]] const NVector<float>& GetYTable() const { return m_yTable; }
    [[nodiscard]] bool IsXInAxisUnits() const { return m_xInAxisUnits; }
    [[nodiscard]] bool IsYInAxisUnits() const { return m_yInAxisUnits; }
    void SetXInAxisUnits(bool on) { m_xInAxisUnits = on; }
    void SetYInAxisUnits(bool on) { m_yInAxisUnits = on; }

private:
    NVector<float> m_xTable;
    NVector<float> m_yTable;
    bool m_xInAxisUnits = false;
    bool m_yInAxisUnits = false;
};

/// One direction of an MS-Run's pixel grid as the warp reads it.
struct WarpAxis
{
    int size = 0;
    int unit = 0;
    /// One value per pixel, ascending; empty when the MS-Run has no usable axis values.
    std::vector<double> values;
};

/// The two directions of an MS-Run's pixel grid.
struct WarpGrid
{
    WarpAxis x;
    WarpAxis y;

    /// The image size, axis units and axis values of gel; a direction whose axis does not give
    /// one finite value per pixel keeps no values.
    static WarpGrid FromGel(const Gel& gel);
};

/// A new empty warp, owned by the caller.
Warp1D* CreateWarp1D();

/// Fills forward (reference grid onto other grid) and, when given, inverse from row anchors.
/// Columns are only calibrated through the axis values. Anchors whose rows lie outside either
/// image take no part; foldovers, when given, receives the number of anchors dropped because
/// they ran backwards. False when a table cannot be sized.
bool ComputeWarp1DFromAnchors(Gel* reference, Gel* other, const AnchorList& anchors,
                              Warp1D* forward, Warp1D* inverse, int* foldovers);
/// The same over grids read already.
bool ComputeWarp1DFromGrids(const WarpGrid& reference, const WarpGrid& other,
                            const AnchorList& anchors, Warp1D* forward, Warp1D* inverse,
                            int* foldovers);
/// The warp from the rows of the landmarks placed on both MS-Runs (LandmarkManager::FromGel of
/// the reference); without such landmarks, the axis calibration alone. updateLandmarks: the
/// manager's pending update runs first.
bool ComputeWarp1DFromLandmarks(Gel* reference, Gel* other, Warp1D* forward, Warp1D* inverse,
                                bool updateLandmarks, int* foldovers);
