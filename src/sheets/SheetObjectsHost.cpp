/*
 * Answers questions about a sheet's panes, stacks and current peak by forwarding them to the
 * sheet, the panes and the peak layer, and keeps no state of its own. Ensure has to run before
 * GelObjectsHost::Get() leads here. The pointers handed out stay owned by the sheet and its runs.
 */
#include "sheets/SheetObjectsHost.h"

#include "command/NUndoList.h"
#include "display/GelMoveZoomUndo.h"
#include "display/GelPane.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "project/DetectPeaksWindow.h"
#include "sheets/GelStackPane.h"
#include "sheets/Sheet.h"
#include "sheets/SheetSelectionsUndo.h"

// Can be called repeatedly. The host is a function-local static, so the pointer given to Install
// stays valid after the return.
void SheetObjectsHost::Ensure()
{
    static SheetObjectsHost host;
    // The test is on type, so a host derived from SheetObjectsHost also counts as installed, while
    // a host of another kind is replaced.
    if (dynamic_cast<SheetObjectsHost*>(&GelObjectsHost::Get()) == nullptr)
        (void)GelObjectsHost::Install(&host);
}

void SheetObjectsHost::FindPanesOfGel(Sheet& sheet, const Gel& gel, NDynamicArray<GelPane*>& out)
{
    sheet.FindPanesOfGel(gel, out);
}

GelPane* SheetObjectsHost::GetCurrentPane(Sheet& sheet)
{
    NDynamicArray<GelPane*> selected;
    sheet.GetSelectedPanes(selected);
    return selected.GetCount() > 0 ? selected[0] : nullptr;
}

BaseSpot* SheetObjectsHost::GetCurrentPeak(Sheet& sheet)
{
    // The current peak is kept as a run and an identifier, so it is looked up on each call;
    // without a run or a spots manager the result is null.
    const Sheet::CurrentObject& current = sheet.GetCurrentPeak();
    if (current.gel == nullptr)
        return nullptr;
    SpotsManager* spots = current.gel->GetSpotsManager();
    return spots != nullptr ? spots->FindSpot(current.id) : nullptr;
}

void SheetObjectsHost::ClearStackSelections(Sheet& sheet)
{
    NDynamicArray<GelStackPane*> stacks;
    sheet.GetStacks(stacks);
    for (GelStackPane* stack : stacks)
        stack->SelectAllPanes(false);
}

void SheetObjectsHost::PushSelectionsUndo(Sheet& sheet, NCmd& command)
{
    PushSelectionsUndoOfSheet(&sheet, &command, false, false);
}

void SheetObjectsHost::RefreshPanes(Sheet&, const NDynamicArray<GelPane*>& panes)
{
    // The entries are dereferenced untested, so the list must hold no null pane.
    for (GelPane* pane : panes)
        pane->Invalidate();
}

void SheetObjectsHost::ShowPanesInStacks(const NDynamicArray<GelPane*>& panes)
{
    ::ShowPanesInStacks(panes);
}

bool SheetObjectsHost::IsDetectPeaksWindowOpen()
{
    // The leading :: reaches the free function; without it the method would call itself without
    // end.
    return ::IsDetectPeaksWindowOpen();
}

void SheetObjectsHost::GetSelectionOfPane(GelPane& pane, NDynamicArray<BaseSpot*>& peaks,
                                          NDynamicArray<SelectableAnnotation*>& annotations)
{
    pane.GetSpotOverlays().GetSelectedPeaks(peaks);
    // Emptied so that a caller reusing one array for several panes keeps no older entries.
    annotations.RemoveLast(annotations.GetCount());
}

void SheetObjectsHost::RecordViewUndo(const NDynamicArray<GelPane*>& panes, NCmd& command)
{
    RecordUndoForEach(panes, &command, &GelMoveZoomUndo::Create);
}

QRect SheetObjectsHost::GetVisibleImageRect(GelPane& pane)
{
    return pane.ViewToModelRect(pane.GetLocalBounds());
}

void SheetObjectsHost::ShowPoint(GelPane& pane, const QPoint& point, int margin)
{
    pane.ShowPoint(point, margin);
}

void SheetObjectsHost::SynchronizeOnCenter(GelPane& reference, const NDynamicArray<GelPane*>& panes)
{
    reference.SynchronizeOnPoint(panes, reference.GetVisibleCenter());
}
