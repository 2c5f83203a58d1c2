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
    const int event = select ? NVisualObject::kSetSelected : NVisualObject::kClearSelected;
    NDynamicArray<GelPane*> panes;
    GetSheetPanesOf(pane, panes);
    PaneMatchTable* table = GelPaneHost::Get().GetMatchTable(pane);
    const int match = table != nullptr ? table->GetMatchIndex(spot) : -1;
    NDynamicArray<BaseSpot*> matched;
    for (GelPane* shown : panes)
    {
        SpotOverlayManager& layer = shown->GetSpotOverlays();
        if (&shown->GetGel() == spot.GetGel())
            if (BaseSpotOverlay* overlay = layer.GetOverlayOf(spot))
                overlay->ChangeState(event);
        if (match < 0)
            continue;
        table->GetMatchesInGel(match, shown->GetGel(), matched);
        for (BaseSpot* other : matched)
            if (other != &spot)
                if (BaseSpotOverlay* overlay = layer.GetOverlayOf(*other))
                    overlay->ChangeState(event);
    }
}
