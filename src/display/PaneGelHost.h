#pragma once

#include "project/ProjectGelHost.h"

/// The MS-Run host with the panes' part: peak layers follow the peak lists and the peaks'
/// states. The application's host derives from it.
class PaneGelHost : public ProjectGelHost
{
public:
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
