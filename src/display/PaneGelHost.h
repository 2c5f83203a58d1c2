#pragma once

#include "project/ProjectGelHost.h"

/// The MS-Run host with the panes' part: panes follow their MS-Run's contrast, peak layers the
/// peak lists and the peaks' states. The application's host derives from it.
class PaneGelHost : public ProjectGelHost
{
public:
    /// The pane's pixmap is rebuilt through the MS-Run's present contrast, its overview
    /// thumbnail dropped to be read again, and the pane redrawn.
    bool ReloadPane(GelPane& pane) override;
    void PeakLayersChanged(Gel& gel, bool added) override;
    void PeaksDetected(Gel& gel) override;
    void SetSpotOverlayState(GelPane& pane, BaseSpot& spot, int state) override;
    void DestroySpotOverlays(Gel& gel, BaseSpot& spot) override;
    [[nodiscard]] bool IsSpotSelected(Gel& gel, const BaseSpot& spot) override;
    void SpotEnabledChanged(Gel& gel, BaseSpot& spot) override;
    void MarkPeaksForDeletion(const NDynamicArray<GelPane*>& panes,
                              const NDynamicArray<BaseSpot*>& spots) override;
    void ClearHiddenChargeLinks(const NDynamicArray<GelPane*>& panes) override;
    void ClearSheetSelectionShowing(Gel& gel) override;
    void SelectSpotsInSheet(Gel& gel, const NDynamicArray<BaseSpot*>& spots) override;
};
