#pragma once

#include "statistics/FittingData.h"

#include <vector>

class Gel;
class GelObjects;

/// The points of one MS-Run (x) against the reference MS-Run (y), one per matched peak with a
/// value in both, with their fit and the points as the display mode plots them.
class ScatterData : public FittingData
{
public:
    /// The plotted x and y of point index.
    void GetPoint(int index, float& x, float& y) const override;

    /// Fit (which stores the values), then the MS-Runs, rows and titles.
    void Set(Gel* xRun, Gel* yRun, const std::vector<int>& rows, std::span<const float> x,
             std::span<const float> y, const NBaseString& xTitle, const NBaseString& yTitle);
    void SetPlotValues(std::span<const float> x, std::span<const float> y);
    /// The peaks that the listed points' matches hold in the two MS-Runs, tagged with the point,
    /// through the current sheet's match set; nothing without one.
    void SelectObjects(const std::vector<int>& points, GelObjects& selection) const;

    [[nodiscard]] Gel* GetXRun() const { return m_xRun; }
    [[nodiscard]] Gel* GetYRun() const { return m_yRun; }
    [[nodiscard]] const std::vector<int>& GetRows() const { return m_rows; }
    [[nodiscard]] const NDynamicArray<float>& GetPlotX() const { return m_plotX; }
    [[nodiscard]] const NDynamicArray<float>& GetPlotY() const { return m_plotY; }

private:
    Gel* m_xRun = nullptr; // not owned
    Gel* m_yRun = nullptr; // not owned; the reference
    std::vector<int> m_rows;
    NDynamicArray<float> m_plotX;
    NDynamicArray<float> m_plotY;
};
