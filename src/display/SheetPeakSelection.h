#pragma once

#include "base/NDynamicArray.h"

class BaseSpot;
class GelPane;
class NCmd;

// The selection of peaks across the panes of a pane's sheet (the pane alone when it is in no
// sheet). User-interface thread only.

/// Replaces out by the panes of pane's sheet, or by pane alone.
void GetSheetPanesOf(GelPane& pane, NDynamicArray<GelPane*>& out);
/// Saves and clears the selection of every pane of pane's sheet (PushSelectionsUndoOfPanes).
void PushSelectionsUndoOfSheetOf(GelPane& pane, NCmd* command, bool forced, bool keep);
/// Selects (event 4) or unselects (event 5) the peak's overlay in every pane of pane's sheet
/// that shows its MS-Run; with the sheet's match table, the table's SelectPeakWithMatches.
void SetPeakSelectionInSheet(GelPane& pane, BaseSpot& spot, bool select);
