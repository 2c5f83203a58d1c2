/*
 * Spreads peak selection and its undo over the panes of one sheet. The panes are fetched afresh on
 * each call, with the pane itself as fallback. A selection change goes through the match table
 * when there are both a table and a sheet, and otherwise straight to the overlays.
 */
#include "display/SheetPeakSelection.h"

#include "display/GelPane.h"
#include "display/GelPaneHost.h"
#include "display/PaneMatchTable.h"
#include "display/SelectionsUndo.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/BaseSpot.h"
#include "view/NVisualObject.h"

void GetSheetPanesOf(GelPane& pane, NDynamicArray<GelPane*>& out)
{
    out.RemoveLast(out.GetCount());
    if (Sheet* sheet = pane.GetSheet())
        GelPaneHost::Get().GetSheetPanes(*sheet, out);
    // This also covers a sheet that reports no panes.
    if (out.GetCount() == 0)
        (void)out.Add(&pane);
}

void PushSelectionsUndoOfSheetOf(GelPane& pane, NCmd* command, bool forced, bool keep)
{
    NDynamicArray<GelPane*> panes;
    GetSheetPanesOf(pane, panes);
    PushSelectionsUndoOfPanes(panes, command, forced, keep);
}

void SetPeakSelectionInSheet(GelPane& pane, BaseSpot& spot, bool select)
{
    Sheet* sheet = pane.GetSheet();
    if (PaneMatchTable* table = GelPaneHost::Get().GetMatchTable(pane);
        table != nullptr && sheet != nullptr)
    {
        table->SelectPeakWithMatches(*sheet, spot, select);
        return;
    }
    const int event = select ? NVisualObject::kSetSelected : NVisualObject::kClearSelected;
    NDynamicArray<GelPane*> panes;
    GetSheetPanesOf(pane, panes);
    // Gels are compared by address, and a pane without an overlay for the peak is passed over.
    for (GelPane* shown : panes)
        if (&shown->GetGel() == spot.GetGel())
            if (BaseSpotOverlay* overlay = shown->GetSpotOverlays().GetOverlayOf(spot))
                overlay->ChangeState(event);
}
