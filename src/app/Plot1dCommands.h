#pragma once

/// Installs the executes of "Mass Spectrum From Selection" (40696) and "Chromatogram From
/// Selection" (40699), and the program-wide hooks of the 1D plots: their refresh after a change
/// of a sheet's display mass step and the "Plot1d" links.
void InstallPlot1dExecutes();
