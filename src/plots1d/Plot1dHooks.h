#pragma once

#include "base/NDynamicArray.h"

#include <vector>

class CategoryLabel;
class GelPane;
class Data1dPlotReport;

/// The 1D plots' program-wide hooks: the refresh of every open plot after a change of a sheet's
/// display mass step, and the "Plot1d" links. The shell installs them at start-up.
void InstallPlot1dHooks();
/// Every open 1D plot window of every sheet.
void GetOpenPlotWindows(NDynamicArray<Data1dPlotReport*>& out);
/// Every open plot prepares its curves of MS-Runs with a spectra file again (data unused).
void RefreshPlotsForMassStep(void* data);
/// Every open plot synchronised from the images takes its interval from pane (0.3 s after the
/// pane's visible area changed).
void FollowPaneInPlots(GelPane& pane);
/// Every open plot follows a change of the display orientation.
void SwitchOrientationOfOpenPlots();
/// "Plot 1d": the kind chosen, a plot of the annotations labelled with values as the current
/// sheet's panes show them; the run is listed in each pane's history.
void OpenPlotOfLabels(const std::vector<CategoryLabel*>& values);
