/*
 * Gives peak and MS-Run code one place to call for panes, match sets, sheets and undo records. Get
 * answers the installed host or, without one, a static base object, so callers need no null test
 * on the host. Most base methods do nothing or give a neutral answer; those for peak and detection
 * undo do real work, which an override replaces unless it calls the base method.
 */
#include "msrun/GelHost.h"

#include "command/CommandHost.h"
#include "command/NUndoList.h"
#include "msrun/SpotsDetectionUndo.h"
#include "msrun/SpotsUndo.h"

namespace
{
// User-interface thread only.
GelHost s_base;
// Not owned: an installed host must outlive its use here, so install another one or null before
// destroying it.
GelHost* s_host = nullptr;

template <class T> void Empty(NDynamicArray<T>& array)
{
    // Clears an output array, so that entries left from an earlier call cannot pass for the
    // answer.
    array.RemoveLast(array.GetCount());
}
} // namespace

GelHost& GelHost::Get()
{
    return s_host != nullptr ? *s_host : s_base;
}

GelHost* GelHost::Install(GelHost* host)
{
    // Handing the result back to Install restores the former state: after Install(&a), Install(&b)
    // answers a's address. When the base host was in use the answer is null, which selects the
    // base again.
    GelHost* previous = s_host;
    s_host = host;
    return previous;
}

NCmd* GelHost::GetClickCommand(Click)
{
    return nullptr;
}

bool GelHost::ReloadPane(GelPane&)
{
    // With no pane to reload, nothing has failed, so callers go on as after a successful reload.
    return true;
}

void GelHost::RedrawComparedPanes(GelPane&) {}
void GelHost::UpdatePaneTitle(GelPane&) {}
void GelHost::UnalignPanesOn(Gel&) {}
void GelHost::PeakLayersChanged(Gel&, bool) {}
void GelHost::PeaksDetected(Gel&) {}
void GelHost::SetSpotOverlayState(GelPane&, BaseSpot&, int) {}
void GelHost::DestroySpotOverlays(Gel&, BaseSpot&) {}
void GelHost::SpotEnabledChanged(Gel&, BaseSpot&) {}
void GelHost::BeginPeakChanges(Gel&) {}
void GelHost::EndPeakChanges(Gel&) {}
bool GelHost::GetLeafImagePath(NPopulationLeaf&, NFilePath&)
{
    // The output path is left as the caller passed it, so it has meaning only after true.
    return false;
}

void GelHost::MarkMatchSetChanged(NPopulationLeaf&) {}
void GelHost::NotifyMatchSetData(NPopulationLeaf&) {}

bool GelHost::IsSpotSelected(Gel&, const BaseSpot&)
{
    return false;
}
void GelHost::CropLandmarks(NPopulationLeaf&, Gel&, const QRect&) {}
void GelHost::LinkSpotsManager(NPopulationLeaf&, SpotsManager&) {}

int GelHost::GetDetectionType(NPopulationLeaf&)
{
    return 0;
}

void GelHost::GetMatchSetGels(NPopulationLeaf&, NDynamicArray<Gel*>& out)
{
    Empty(out);
}

bool GelHost::GetDigeLinkedSpots(NPopulationLeaf&, BaseSpot&, NDynamicArray<BaseSpot*>& out)
{
    // Emptied although the answer is false, so a caller that ignores the result finds no linked
    // peaks.
    Empty(out);
    return false;
}

void GelHost::GetSheetPanesShowing(Sheet&, const NDynamicArray<Gel*>&, NDynamicArray<GelPane*>& out)
{
    Empty(out);
}

void GelHost::PushSelectionsUndo(Sheet&, NCmd*) {}
void GelHost::MarkPeaksForDeletion(const NDynamicArray<GelPane*>&, const NDynamicArray<BaseSpot*>&)
{
}
void GelHost::ClearHiddenChargeLinks(const NDynamicArray<GelPane*>&) {}

bool GelHost::IsMatchedInSheet(Sheet&, const NDynamicArray<Gel*>&)
{
    return false;
}

void GelHost::PushMatchSetUndo(Sheet&, NCmd&) {}
void GelHost::ClearMatchTable(Sheet&) {}
void GelHost::PushPeaksUndo(Gel& gel, NCmd& command, const NDynamicArray<BaseSpot*>& spots)
{
    RecordSpotsUndo(gel, spots, &command);
}

void GelHost::PushNewChargesUndo(Gel&, NCmd& command, const NDynamicArray<BaseSpot*>& charges)
{
    // One creator serves the whole loop, which keeps all charges of the command together; it is
    // given only the command and the charges, hence the unnamed MS-Run parameter.
    SpotsUndoCreator creator(&command);
    for (BaseSpot* charge : charges)
        creator.RecordCreation(*charge);
}

void GelHost::ClearSheetSelectionShowing(Gel&) {}
void GelHost::SelectSpotsInSheet(Gel&, const NDynamicArray<BaseSpot*>&) {}

int GelHost::GetAnnotationId(Annotation&)
{
    return -1;
}

void GelHost::LinkAnnotations(Gel&, BaseSpot&, const NDynamicArray<int>&) {}
void GelHost::PushDetectionUndo(Gel& gel, NCmd* command)
{
    (void)RecordDetectionUndo(command, gel);
}

void GelHost::CompleteDetectionUndo(Gel& gel)
{
    // Works only while the detection record is still the last on this MS-Run's undo list. If
    // another kind of record was pushed after PushDetectionUndo, or there is none, the cast gives
    // null and nothing is added.
    if (auto* record = dynamic_cast<SpotsDetectionUndo*>(CommandHost::Get().GetGelUndoList(gel).GetLast()))
        record->AddNewPeaks(gel);
}
