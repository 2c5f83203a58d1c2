#pragma once

#include "reports/PaneWithGrid.h"

class Data1dPlotCell;
class Data1dPlotReport;

/// The root pane of a 1D plot window: a grid of exactly one plot cell.
class Data1dPlotPane : public PaneWithGrid
{
public:
    using RuntimeClass = TRuntimeClass<Data1dPlotPane, PaneWithGrid>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// With its grid, no cell yet.
    explicit Data1dPlotPane(Data1dPlotReport& report);

    /// One new cell for the report, in one column.
    void RebuildCell();
    /// Null without a cell.
    [[nodiscard]] Data1dPlotCell* GetFirstCell() const;
    /// The cell is laid out and its plot shows [from, to].
    void SetInterval(double from, double to);

private:
    Data1dPlotReport& m_report; // owns the pane's window
};
