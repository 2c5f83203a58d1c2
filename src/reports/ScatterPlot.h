#pragma once

#include "reports/PointsPlotterPane.h"
#include "view/NGridCell.h"

class ScatterData;
class ScatterDatas;

/// The plot of one ScatterData: its points (selectable, both ways with the sheet), the fitted
/// line or the log-ratio guide lines, and the formula box. User-interface thread only.
class ScatterPlot : public PointsPlotterPane
{
public:
    using RuntimeClass = TRuntimeClass<ScatterPlot, NPlotterPane>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kSize = 256;
    static constexpr int kLeftRoom = 40;

    /// The plot of cell index of datas (not owned; they outlive the plot) in cell.
    ScatterPlot(NGridCell* cell, ScatterDatas& datas, int index);
    ~ScatterPlot() override;

    [[nodiscard]] ScatterData& GetData() const;
    /// "Norm.:" and the x MS-Run's formula while it has an active normalisation (value source
    /// 1 only), then the data's formula with correlation and count, one per line.
    [[nodiscard]] NString GetFormulaBox() const;

    /// No point.
    [[nodiscard]] bool IsEmpty() const override;
    void Draw(QDrawContext& context, const QRect& rect) override;
    /// The points follow the axes.
    void Layout() override;

private:
    [[nodiscard]] int GetPointCount() const override;
    [[nodiscard]] QPoint GetPointAt(int i) const override;
    void GetPointObjects(const NDynamicArray<int>& keys, GelObjects& out) const override;

    ScatterDatas& m_datas; // not owned
    int m_index;
};

/// One cell of the scatter grid: the plot with the axis titles around it.
class ScatterCell : public NGridCell
{
public:
    using RuntimeClass = TRuntimeClass<ScatterCell, NGridCell>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    ScatterCell(ScatterDatas& datas, int index);

    [[nodiscard]] ScatterPlot* GetPlot() const;

    void Draw(QDrawContext& context, const QRect& rect) override;
    void OnResized() override;
    void GetPreferredExtents(ExtentTriple& widths, ExtentTriple& heights) override;
    void PlaceContent(bool framed) override;
    [[nodiscard]] bool IsEmpty() const override;
};
