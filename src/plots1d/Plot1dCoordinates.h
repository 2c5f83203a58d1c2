#pragma once

#include "base/NDynamicArray.h"
#include "base/QRect.h"

class Gel;
class GelPane;
class NBaseString;
class OverlayAnnotation;

/// The objects of a coordinate typed in the coordinate dialog (titled name, for the first
/// pane's MS-Run): on every pane's MS-Run (last to first) a new annotation spanning the chosen
/// coordinate or interval along the plot kind's axis, centred across it on the pane's visible
/// area, with its "Plot1d" label; an MS-Run that the coordinate misses is skipped. function is
/// the chosen merge function (-1 for a single line). False without panes or when cancelled.
bool CreateCoordinateObjects(int kind, const NBaseString& name,
                             const NDynamicArray<GelPane*>& panes, int& function,
                             NDynamicArray<OverlayAnnotation*>& objects);
/// The rectangle of such an object on run: along the axis between the two pixels (ordered and
/// clamped into the image), one pixel at centre across it.
[[nodiscard]] QRect CoordinateObjectRect(const Gel& run, bool alongX, int first, int last,
                                         int centre);
/// Asks an interval of reference's rows in the coordinate dialog titled title: its first and
/// last row (pixels true) or their retention times. False when cancelled.
bool ChooseRowIntervalOfRun(Gel& reference, const NBaseString& title, double& first,
                            double& last, bool& pixels);
