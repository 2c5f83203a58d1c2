/*
 * Carries changes to the peaks of an MS-Run over to the overlays that show them in panes. Some
 * calls reach the panes listed by the MS-Run, others just those of the current sheet or a list
 * from the caller; FindOverlay then looks up the peak's overlay, which may be missing in a pane.
 * BeginPeakChanges and EndPeakChanges bracket a run of changes with one redraw batch per pane,
 * kept on a stack, so the calls must be paired and nested.
 */
#include "display/PaneGelHost.h"

#include "command/CommandHost.h"
#include "display/GelPane.h"
#include "display/OverviewInset.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Charge.h"
#include "msrun/Gel.h"

namespace
{
/// The panes of the current sheet that show gel; none without a current sheet.
void CurrentSheetPanesShowing(Gel& gel, NDynamicArray<GelPane*>& out)
{
    CommandHost& commands = CommandHost::Get();
    Sheet* sheet = commands.GetCurrentSheet();
    if (sheet == nullptr)
        return;
    NDynamicArray<GelPane*> panes;
    commands.GetAllPanes(*sheet, panes);
    for (GelPane* pane : panes)
        if (&pane->GetGel() == &gel)
            (void)out.Add(pane);
}

BaseSpotOverlay* FindOverlay(GelPane& pane, const BaseSpot& spot)
{
    // Tries the layer's own lookup first, then compares addresses over all overlays, skipping
    // empty slots. Null when the pane has no overlay for the peak.
    SpotOverlayManager& layer = pane.GetSpotOverlays();
    if (BaseSpotOverlay* overlay = layer.GetOverlayOf(spot))
        return overlay;
    // A peak already out of the list no longer knows its index.
    for (int i = layer.GetOverlayCount() - 1; i >= 0; --i)
        if (BaseSpotOverlay* overlay = layer.GetOverlay(i))
            if (&overlay->GetSpot() == &spot)
                return overlay;
    return nullptr;
}
} // namespace

/// The redraw batches of the panes of one MS-Run.
struct PaneGelHost::Batches
{
    std::vector<std::unique_ptr<SpotOverlayManager::RedrawBatch>> open;
};

PaneGelHost::PaneGelHost() = default;
PaneGelHost::~PaneGelHost() = default;

void PaneGelHost::BeginPeakChanges(Gel& gel)
{
    // The panes are those listed at this moment; one that joins the MS-Run before the matching end
    // has no batch in this set.
    auto batches = std::make_unique<Batches>();
    const NDynamicArray<GelPane*>& panes = gel.GetPanes();
    batches->open.reserve(std::size_t(panes.GetCount()));
    for (GelPane* pane : panes)
        batches->open.push_back(
            std::make_unique<SpotOverlayManager::RedrawBatch>(pane->GetSpotOverlays()));
    m_batches.push_back(std::move(batches));
}

// Closes the set opened last, whichever MS-Run is passed. A call without an open set does nothing.
void PaneGelHost::EndPeakChanges(Gel&)
{
    if (m_batches.empty())
        return;
    // The batches close from the last opened, as scopes would.
    std::unique_ptr<Batches> last = std::move(m_batches.back());
    // Taken off the stack before its batches close, so anything their closing sets off finds only
    // the outer sets.
    m_batches.pop_back();
    while (!last->open.empty())
        last->open.pop_back();
}

void PaneGelHost::PeakLayersChanged(Gel& gel, bool added)
{
    SyncPeakLayersOf(gel, added);
}

void PaneGelHost::PeaksDetected(Gel& gel)
{
    const NDynamicArray<GelPane*>& panes = gel.GetPanes();
    for (int i = panes.GetCount() - 1; i >= 0; --i)
    {
        // The overlays are brought in line with the new peaks before the repaint is requested.
        panes[i]->GetSpotOverlays().SyncOverlays();
        panes[i]->InvalidateRect(panes[i]->GetLocalBounds(), false);
    }
}

void PaneGelHost::SetSpotOverlayState(GelPane& pane, BaseSpot& spot, int state)
{
    if (BaseSpotOverlay* overlay = FindOverlay(pane, spot))
        overlay->ChangeState(state);
}

// One pane with the peak's overlay selected is enough; a pane without an overlay counts as not
// selected.
bool PaneGelHost::IsSpotSelected(Gel& gel, const BaseSpot& spot)
{
    const NDynamicArray<GelPane*>& panes = gel.GetPanes();
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        if (const BaseSpotOverlay* overlay = FindOverlay(*panes[i], spot);
            overlay != nullptr && overlay->IsSelected())
            return true;
    return false;
}

// Deletes the peak's overlay in each pane of the MS-Run, so pointers to these overlays held
// elsewhere dangle afterwards. The peak itself is left alone.
void PaneGelHost::DestroySpotOverlays(Gel& gel, BaseSpot& spot)
{
    const NDynamicArray<GelPane*>& panes = gel.GetPanes();
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        if (BaseSpotOverlay* overlay = FindOverlay(*panes[i], spot))
        {
            overlay->ChangeState(NVisualObject::kClearBoth);
            delete overlay;
        }
}

void PaneGelHost::SpotEnabledChanged(Gel& gel, BaseSpot& spot)
{
    const NDynamicArray<GelPane*>& panes = gel.GetPanes();
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        if (BaseSpotOverlay* overlay = FindOverlay(*panes[i], spot))
            overlay->InvalidateArea();
}

void PaneGelHost::MarkPeaksForDeletion(const NDynamicArray<GelPane*>& panes,
                                       const NDynamicArray<BaseSpot*>& spots)
{
    for (GelPane* pane : panes)
    {
        for (BaseSpot* spot : spots)
        {
            // The peaks may come from several MS-Runs; each pane handles just those of its own.
            if (&pane->GetGel() != spot->GetGel())
                continue;
            BaseSpotOverlay* overlay = FindOverlay(*pane, *spot);
            if (overlay == nullptr)
                continue;
            overlay->ChangeState(NVisualObject::kSetSelected);
            // The links of a grouped isotope to its neighbours.
            BaseSpot* group = spot->GetParent();
            BaseSpotOverlay* found =
                group != nullptr ? pane->GetSpotOverlays().GetOverlayOf(*group) : nullptr;
            auto* groupOverlay =
                found != nullptr
                    ? static_cast<ChargeOverlay*>(found->RuntimeCast(ChargeOverlay::s_runtimeInfo))
                    : nullptr;
            if (groupOverlay == nullptr)
                continue;
            // Link n joins children n and n + 1. With 4 children, k = 1 adds links 0 and 1, k = 0
            // only link 0, and k = 3 only link 2.
            const int k = group->GetChildren().IndexOf(spot);
            if (k > 0)
                pane->GetSpotOverlays().AddChargeLink(*groupOverlay, k - 1);
            // The test for k >= 0 matters: a peak not found among the children would otherwise
            // pass with k + 1 = 0 and add link -1.
            if (k >= 0 && k + 1 < group->GetChildren().GetCount())
                pane->GetSpotOverlays().AddChargeLink(*groupOverlay, k);
        }
        pane->InvalidateRect(pane->GetLocalBounds(), false);
    }
}

void PaneGelHost::ClearHiddenChargeLinks(const NDynamicArray<GelPane*>& panes)
{
    for (GelPane* pane : panes)
        pane->GetSpotOverlays().ClearChargeLinks();
}

void PaneGelHost::ClearSheetSelectionShowing(Gel& gel)
{
    NDynamicArray<GelPane*> panes;
    CurrentSheetPanesShowing(gel, panes);
    UnselectAllObjectsOfPanes(panes);
}

// Adds to the selection without clearing it; ClearSheetSelectionShowing comes first when only
// these peaks shall be selected.
void PaneGelHost::SelectSpotsInSheet(Gel& gel, const NDynamicArray<BaseSpot*>& spots)
{
    NDynamicArray<GelPane*> panes;
    CurrentSheetPanesShowing(gel, panes);
    for (GelPane* pane : panes)
    {
        for (BaseSpot* spot : spots)
            if (BaseSpotOverlay* overlay = FindOverlay(*pane, *spot))
                overlay->ChangeState(NVisualObject::kSetSelected);
        pane->InvalidateRect(pane->GetLocalBounds(), false);
    }
}

bool PaneGelHost::ReloadPane(GelPane& pane)
{
    if (pane.GetDisplayImage() != nullptr)
        (void)pane.RefreshPixmap();
    // The thumbnail holds pixels read earlier, so it is dropped along with the refresh of the
    // pane's own image.
    pane.GetOverviewInset().ReleasePixmap();
    pane.InvalidateRect(pane.GetLocalBounds(), true);
    // The result is true even when RefreshPixmap fails, as its return value is discarded.
    return true;
}
