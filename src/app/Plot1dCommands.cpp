/*
 * Opens mass spectrum and chromatogram plots from the selection, from coordinates or from a mouse
 * click. Small functions fix the plot kind and its title and pass them to a shared helper or to
 * the click mode. The two helpers start with a null window and record history only when a plot
 * window came back.
 */
#include "app/Plot1dCommands.h"

#include "app/CommandExecutes.h"
#include "base/NStr.h"
#include "command/CommandContext.h"
#include "command/EmptyUndo.h"
#include "command/NUndoList.h"
#include "plots1d/Data1d.h"
#include "plots1d/Data1dPlotReport.h"
#include "plots1d/Plot1dCoordinates.h"
#include "plots1d/Plot1dHooks.h"
#include "plots1d/IntervalMouseTask.h"

namespace
{
bool PlotFromSelection(NCmd& command, CommandContext& context, int kind, const char* name)
{
    const NDynamicArray<GelPane*>& panes = context.GetSelectedPanes();
    // Stays null when no plot window is made; this pointer, not the ignored return value, decides
    // whether history is recorded.
    Data1dPlotReport* window = nullptr;
    (void)Data1dPlotReport::CreatePlotFromSelection(kind, NStr(name), panes, window);
    // Listed in each MS-Run's history.
    if (window != nullptr)
        RecordUndoForEach(panes, &command, &EmptyUndo::CreateForCommand);
    return true;
}

bool PlotByCoordinate(NCmd& command, CommandContext& context, int kind, const char* name)
{
    const NDynamicArray<GelPane*>& panes = context.GetSelectedPanes();
    if (panes.GetCount() == 0)
        return true;
    // CreateCoordinateObjects receives function and objects to fill, and both go on to
    // CreatePlotReport. If it answers false, the command ends with no window and no history entry.
    int function = -1;
    NDynamicArray<OverlayAnnotation*> objects;
    if (!CreateCoordinateObjects(kind, NStr(name), panes, function, objects))
        return true;
    Data1dPlotReport* window = nullptr;
    (void)Data1dPlotReport::CreatePlotReport(kind, NStr(name), objects, window, function);
    if (window != nullptr)
        RecordUndoForEach(panes, &command, &EmptyUndo::CreateForCommand);
    return true;
}

bool MassSpectrumByCoordinate(NCmd& command, CommandContext& context)
{
    return PlotByCoordinate(command, context, Data1d::kMassSpectrum, "Mass Spectrum");
}

bool ChromatogramByCoordinate(NCmd& command, CommandContext& context)
{
    return PlotByCoordinate(command, context, Data1d::kChromatogram, "Chromatogram");
}

// Just enters the mouse mode: no plot is made and no history recorded at this point, so command
// and context stay unused.
bool MassSpectrumFromMouse(NCmd&, CommandContext&)
{
    return NextClickMode::EnterMouseMode(Data1d::kMassSpectrum, NStr("Mass Spectrum"), nullptr);
}

bool ChromatogramFromMouse(NCmd&, CommandContext&)
{
    return NextClickMode::EnterMouseMode(Data1d::kChromatogram, NStr("Chromatogram"), nullptr);
}

bool MassSpectrumFromSelection(NCmd& command, CommandContext& context)
{
    return PlotFromSelection(command, context, Data1d::kMassSpectrum, "Mass Spectrum");
}

bool ChromatogramFromSelection(NCmd& command, CommandContext& context)
{
    return PlotFromSelection(command, context, Data1d::kChromatogram, "Chromatogram");
}
} // namespace

void InstallPlot1dExecutes()
{
    CommandExecutes::Set(40696, MassSpectrumFromSelection);
    CommandExecutes::Set(40699, ChromatogramFromSelection);
    CommandExecutes::Set(40697, MassSpectrumByCoordinate);
    CommandExecutes::Set(40700, ChromatogramByCoordinate);
    CommandExecutes::Set(40698, MassSpectrumFromMouse);
    CommandExecutes::Set(40701, ChromatogramFromMouse);
    InstallPlot1dHooks();
}
