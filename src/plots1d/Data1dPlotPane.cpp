/*
 * Keeps a grid with a single plot cell for one report and hands data intervals on to it. The
 * constructor leaves the grid empty, so SetInterval has no effect until RebuildCell has run;
 * GetFirstCell returns null up to then.
 */
#include "plots1d/Data1dPlotPane.h"

#include "plots1d/Data1dPlotCell.h"
#include "plots1d/Data1dPlotReport.h"
#include "view/NGridPane.h"

const NRuntimeInfo Data1dPlotPane::s_runtimeInfo("Data1dPlotPane");

int Data1dPlotPane::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* Data1dPlotPane::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& Data1dPlotPane::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

Data1dPlotPane::Data1dPlotPane(Data1dPlotReport& report) : PaneWithGrid(report), m_report(report)
{
    SetGrid(new NGridPane(this, nullptr));
}

void Data1dPlotPane::RebuildCell()
{
    NGridPane* grid = GetGrid();
    // Clearing first keeps the grid at one cell however often this runs. A pointer from an earlier
    // GetFirstCell must be fetched again afterwards.
    grid->DeleteAllCells();
    grid->AddCell(new Data1dPlotCell(m_report));
    SetColumns(1);
}

Data1dPlotCell* Data1dPlotPane::GetFirstCell() const
{
    const NGridPane* grid = GetGrid();
    if (grid == nullptr || grid->GetCount() == 0)
        return nullptr;
    return static_cast<Data1dPlotCell*>(
        grid->GetCell(0)->RuntimeCast(Data1dPlotCell::s_runtimeInfo));
}

void Data1dPlotPane::SetInterval(double from, double to)
{
    Data1dPlotCell* cell = GetFirstCell();
    if (cell == nullptr)
        return;
    cell->OnResized();
    cell->SetDataRange(from, to);
    Invalidate();
}
