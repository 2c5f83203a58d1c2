#pragma once

#include "base/NDynamicArray.h"

class GelPane;

/// Writes the selection box of each pane, the last first, to a crop-area file the user chooses
/// ("Export Crop Area for " + name); a pane without a proper box gets a warning instead.
void ExportCropAreas(const NDynamicArray<GelPane*>& panes);
/// Reads one crop-area file the user chooses and gives its box and anchor to every pane, the
/// last first, each clipping it to its own image; no undo record. False, no pane changed, when
/// cancelled or the file does not read.
bool ImportCropAreas(const NDynamicArray<GelPane*>& panes);
