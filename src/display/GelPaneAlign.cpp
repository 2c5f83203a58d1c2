// The MS-Run pane's alignment: the warp onto the sheet's display reference, made, renewed and
// removed, and what follows a change of it.

#include "display/GelPane.h"

#include "base/MessageBox.h"
#include "base/NNumberStr.h"
#include "base/QBusyState.h"
#include "base/QuestionKey.h"
#include "display/GelPaneHost.h"
#include "display/SpotOverlayManager.h"
#include "display/WarpingManager.h"
#include "msrun/Gel.h"

namespace
{
/// Each message has its own notify key, made on first use.
int WarpFailedKey()
{
    static const QuestionKey key;
    return key.GetNumber();
}

int FoldoverKey()
{
    static const QuestionKey key;
    return key.GetNumber();
}

int UnalignFailedKey()
{
    static const QuestionKey key;
    return key.GetNumber();
}
} // namespace

bool GelPane::AlignImages(GelPane* reference, bool synchronize)
{
    if (reference == nullptr)
        return UnalignImages(synchronize);
    ResetDisplayArea(reference->GetGel().GetImageRect());
    // The point kept in view: the landmark nearest to the visible centre, else that centre,
    // at the place in the parent where it shows before the warp changes (a pane not laid out
    // yet has none).
    const ZoomScale zoom = GetPaneZoom();
    const NBaseView* parent = GetParentView();
    const bool keepPoint = parent != nullptr && !GetLocalBounds().IsEmpty() && zoom.x > 0.0f &&
                           zoom.y > 0.0f;
    QPoint kept;
    if (keepPoint)
    {
        kept = GetVisibleCenter();
        QPoint landmark;
        if (GelPaneHost::Get().FindNearestLandmark(*this, kept, landmark))
            kept = landmark;
    }
    const QPoint keptAt = keepPoint ? MapPointTo(ModelToViewPoint(kept), parent) : QPoint();
    std::unique_ptr<WarpingManager> made;
    if (GetWarp() == nullptr || GetWarpReference() != reference)
    {
        made = WarpingManager::Make(*reference, *this);
        // No warp can be made here: nothing changes.
        if (made == nullptr)
            return false;
    }
    GelPaneHost& host = GelPaneHost::Get();
    if (host.ShowsGridLines() && HasGridRuler())
        ShowGrid(false);
    if (made != nullptr)
    {
        ClearWarp();
        SetWarp(std::move(made), reference);
    }
    RenewWarpTime();

    const NStr title("Align Images");
    if (!RefreshPixmap() || m_warpFailed)
    {
        ShowMessage(nullptr, NMessageKind::Error, title,
                    NStr("An error has occured during the warping."), NStr(""), WarpFailedKey());
        ClearWarp();
        (void)RefreshPixmap();
    }
    else if (const int foldovers = GetWarp()->GetFoldoverCount(); foldovers > 0)
    {
        NString text(NStr("The resulting warping from "));
        text.Append(GetName(), NStr(" to "), reference->GetName(), NStr(" has "));
        text.Append(NNumberStr(foldovers, 0), NStr(" foldover triangles."));
        ShowMessage(nullptr, NMessageKind::Warning, title, text, NStr(""), FoldoverKey());
    }

    // An aligned pane's zoom and offset place the reference grid: the kept point goes there
    // through the warp.
    if (keepPoint)
    {
        const WarpingManager* warp = GetWarp();
        ShowImagePointAt(warp != nullptr ? warp->ImageToReference(kept) : kept, keptAt, zoom);
    }

    if (Sheet* sheet = GetSheet())
    {
        NDynamicArray<GelPane*> panes;
        host.GetSheetPanes(*sheet, panes);
        UnalignPanesOnReference(GetGel(), panes);
    }
    AfterAlignmentChange(synchronize);
    // The unwarped frame goes: the next one is read for the new geometry.
    DropFrame();
    RequestFrame();
    return true;
}

bool GelPane::UnalignImages(bool synchronize)
{
    if (GetWarp() == nullptr)
        return true;
    ClearWarp();
    if (!RefreshPixmap())
        ShowMessage(nullptr, NMessageKind::Error, NStr("Unalign MS-Runs"),
                    NStr("An error has occured."), NStr(""), UnalignFailedKey());
    AfterAlignmentChange(synchronize);
    return true;
}

void GelPane::AfterAlignmentChange(bool synchronize)
{
    GelPaneHost& host = GelPaneHost::Get();
    if (synchronize)
    {
        GelPane* reference = host.GetSheetState(*this).reference;
        if (reference != nullptr && reference != this)
        {
            NDynamicArray<GelPane*> self;
            (void)self.Add(this);
            reference->SynchronizeOnPoint(self, reference->GetVisibleCenter());
        }
    }
    UpdateTitle();
    GetSpotOverlays().FlagOutlineForRedraw();
    if (host.ShowsGridLines())
        ShowGrid(true);
}

void UnalignPanesOnReference(Gel& gel, const NDynamicArray<GelPane*>& panes)
{
    const QBusyState busy;
    GelPaneHost& host = GelPaneHost::Get();
    for (int i = panes.GetCount() - 1; i >= 0; --i)
    {
        GelPane& pane = *panes[i];
        const GelPaneHost::SheetState state = host.GetSheetState(pane);
        if (state.aligned && state.reference != nullptr && state.reference != &pane &&
            &state.reference->GetGel() == &gel)
            (void)pane.UnalignImages(false);
    }
}
