#pragma once

#include "base/NString.h"
#include "base/QPoint.h"
#include "ui/NColumn.h"
#include "view/NPlotterPane.h"

#include <vector>

class NTableControl;

/// The plot of one table column's values: one bin per pixel column of the value axis, drawn as
/// a histogram or one of three cumulative curves (percent on the left axis, counts on the
/// right), with the table's selected values, its current value, optional mean and median
/// lines, a crosshair that snaps to the curve, and a drag that selects the rows of a range.
/// User-interface thread only.
class CumulativeHistogramPlotter : public NPlotterPane
{
public:
    using RuntimeClass = TRuntimeClass<CumulativeHistogramPlotter, NPlotterPane>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Display modes.
    static constexpr int kHistogram = 0;
    static constexpr int kCumulative = 1;
    static constexpr int kInverseCumulative = 2;
    static constexpr int kSymmetricCumulative = 3;
    /// No current value.
    static constexpr double kNoValue = -3.4028235e38;
    /// No bin, no point.
    static constexpr int kNone = -32000;
    /// Room left of the plot area for the percent axis, and right of the plotter for the count
    /// axis.
    static constexpr int kLeftRoom = 44;
    static constexpr int kRightRoom = 44;

    /// The display state shared by every cumulative histogram while the program runs.
    struct SharedState
    {
        int mode = kSymmetricCumulative;
        bool mean = false;
        bool median = false;
    };
    [[nodiscard]] static SharedState& Shared();

    /// What a drag asks the table to select: low and high with the flags of the select-by-value
    /// dialog.
    struct Range
    {
        double low = 0;
        double high = 0;
        bool lowActive = false;
        bool highActive = false;
    };
    /// The range of a drag from value a to value b over pixels of half width h, for values of
    /// minimum and maximum; with outside the bounds and flags are exchanged.
    [[nodiscard]] static Range DragRange(double a, double b, double h, double minimum,
                                         double maximum, bool outside);

    /// Three axes; the content of cell.
    explicit CumulativeHistogramPlotter(NGridCell* cell);
    ~CumulativeHistogramPlotter() override;

    /// The column's numbers over every row of table become the values.
    void SetColumn(NTableControl* table, const NColumn& column);
    /// Stores table (may be null) and column, sorts the values, computes the measures, then the
    /// bins, the layout, the selection and the current value.
    void SetValues(std::vector<double> values, NTableControl* table, const NColumn* column);
    /// From the table's selected rows; nothing more without a table.
    void UpdateSelection();
    /// From the table's focused row; nothing more without a table.
    void UpdateCurrentValue();
    /// Values outside the bins are left out.
    void SetSelectedValues(std::vector<double> values);
    /// kNoValue: none.
    void SetCurrentValue(double value);

    void RebuildBins();
    void BinSelected();
    void UpdateCurrentBin();
    /// The axis ranges of the shared mode.
    void SetupVerticalAxes();

    /// f(i) of the shared mode, in values (not percent).
    [[nodiscard]] double CurveValue(int bin) const;
    /// The bin of value, or kNone outside the bins.
    [[nodiscard]] int BinOf(double value) const;
    /// The crosshair point for a mouse point (own coordinates): on the curve, with its value x,
    /// level (percent) and half pixel h. False without bins.
    bool SnapToCurve(const QPoint& mouse, QPoint& snapped, double& x, double& level,
                     double& h) const;
    /// The information sentence of the shared mode.
    [[nodiscard]] NString InformationText(double x, double level, double h) const;

    /// The mouse crosshair follows point (kUnsetPoint: none): the last one is erased, the new
    /// one drawn, both exclusive-or, and the information line follows.
    void MoveCrosshair(const QPoint& point);

    [[nodiscard]] int GetBinCount() const { return int(m_x.size()); }
    [[nodiscard]] const std::vector<double>& GetBinPositions() const { return m_x; }
    [[nodiscard]] const std::vector<int>& GetBinCounts() const { return m_counts; }
    [[nodiscard]] const std::vector<double>& GetCumulativeCounts() const { return m_cumulative; }
    [[nodiscard]] const std::vector<int>& GetSelectedCounts() const { return m_selectedCounts; }
    [[nodiscard]] int GetValueCount() const { return int(m_values.size()); }
    [[nodiscard]] double GetMin() const { return m_min; }
    [[nodiscard]] double GetMax() const { return m_max; }
    [[nodiscard]] double GetMean() const { return m_mean; }
    [[nodiscard]] double GetMedian() const { return m_median; }
    [[nodiscard]] int GetMeanBin() const { return m_meanBin; }
    [[nodiscard]] int GetMedianBin() const { return m_medianBin; }
    [[nodiscard]] int GetCurrentBin() const { return m_currentBin; }
    [[nodiscard]] double GetStep() const { return m_step; }
    [[nodiscard]] const QPoint& GetDrawnPoint() const { return m_drawnPoint; }
    [[nodiscard]] NTableControl* GetTable() const { return m_table; }
    [[nodiscard]] const NColumn& GetColumn() const { return m_column; }
    [[nodiscard]] bool HasColumn() const { return m_hasColumn; }
    /// The column's caption; "Value" without a column.
    [[nodiscard]] NString GetCaption() const;

    [[nodiscard]] bool IsEmpty() const override;
    void Draw(QDrawContext& context, const QRect& rect) override;
    void OnResized() override;
    void OnMouseMove(const NMouseEvent& event, bool& handled) override;
    void OnMouseLeave() override;
    bool OnMouseDown(const NMouseEvent& event) override;

    /// The exclusive-or crosshair at snapped (own coordinates) into context.
    void DrawCrosshair(QDrawContext& context, const QPoint& snapped) const;
    /// Toggles the drag highlight of pixel column x.
    void ToggleColumn(QDrawContext& context, int x) const;
    /// The select-by-value dialog of the shown table report for the column, preset to range.
    void SelectRange(const Range& range);

private:
    class DragTask;

    /// The pixel level of bin's curve.
    [[nodiscard]] int CurvePixel(int bin) const;
    /// percent of the left axis at f.
    [[nodiscard]] double Percent(double f) const;
    /// The information line of the cell, or none.
    void ShowInformation(const NBaseString& text);

    NTableControl* m_table = nullptr; // not owned
    NColumn m_column;
    bool m_hasColumn = false;
    std::vector<double> m_values; // ascending
    std::vector<double> m_selected;
    double m_min = 0;
    double m_max = 0;
    double m_mean = 0;
    double m_median = 0;
    double m_current = kNoValue;
    std::vector<double> m_x;
    std::vector<int> m_counts;
    std::vector<double> m_cumulative;
    std::vector<int> m_selectedCounts;
    double m_lo = 0;
    double m_hi = 0;
    double m_step = 1;
    int m_meanBin = 0;
    int m_medianBin = 0;
    int m_currentBin = kNone;
    QPoint m_mousePoint = kUnsetPoint;
    QPoint m_drawnPoint = kUnsetPoint; // the snapped point of the crosshair in the buffer
};
