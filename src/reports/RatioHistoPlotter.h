#pragma once

#include "base/NDynamicArray.h"
#include "base/NString.h"
#include "reports/PointsPlotterPane.h"
#include "view/NGridCell.h"

class RatioHistogramData;

/// The ratio histogram of one MS-Run against the reference: the outline of the log-ratio bins
/// (counts on the left axis) and one selectable circle per pair at its log ratio, as high as
/// its measure value on the third axis. User-interface thread only.
class RatioHistoPlotter : public PointsPlotterPane
{
public:
    using RuntimeClass = TRuntimeClass<RatioHistoPlotter, NPlotterPane>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    static constexpr int kSize = 256;
    static constexpr int kLeftRoom = 40;

    /// The plot of data (not owned; it outlives the plot) in cell, with the measure.
    RatioHistoPlotter(NGridCell* cell, RatioHistogramData& data, int measure,
                      const NBaseString& measureName);
    ~RatioHistoPlotter() override;

    /// The measure values of the pairs, the third axis, and with redraw the points.
    void SetMeasure(int measure, const NBaseString& name, bool redraw);
    /// The point of pair i (own coordinates): (log ratio, count top × value / third-axis top); a
    /// third axis whose top is 0 puts the points on the base line.
    [[nodiscard]] QPoint GetPairPoint(int i) const;

    [[nodiscard]] RatioHistogramData& GetData() const { return m_data; }
    [[nodiscard]] const NDynamicArray<float>& GetMeasureValues() const { return m_measureValues; }
    [[nodiscard]] const NString& GetMeasureName() const { return m_measureName; }

    /// No value.
    [[nodiscard]] bool IsEmpty() const override;
    void Draw(QDrawContext& context, const QRect& rect) override;
    void Layout() override;

private:
    [[nodiscard]] int GetPointCount() const override;
    [[nodiscard]] QPoint GetPointAt(int i) const override;
    void GetPointObjects(const NDynamicArray<int>& keys, GelObjects& out) const override;

    RatioHistogramData& m_data; // not owned
    NDynamicArray<float> m_measureValues;
    NString m_measureName;
};

/// One page of the ratio histogram report: the plotter with its captions.
class RatioHistoCell : public NGridCell
{
public:
    using RuntimeClass = TRuntimeClass<RatioHistoCell, NGridCell>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    RatioHistoCell(RatioHistogramData& data, int index, int measure,
                   const NBaseString& measureName);

    [[nodiscard]] RatioHistoPlotter* GetPlotter() const;

    void Draw(QDrawContext& context, const QRect& rect) override;
    void OnResized() override;
    void GetPreferredExtents(ExtentTriple& widths, ExtentTriple& heights) override;
    void PlaceContent(bool framed) override;
    [[nodiscard]] bool IsEmpty() const override;
};
