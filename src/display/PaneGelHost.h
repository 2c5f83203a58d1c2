#pragma once

#include "project/ProjectGelHost.h"

#include <memory>
#include <vector>

/// The MS-Run host with the panes' part: panes follow their MS-Run's contrast, peak layers the
/// peak lists and the peaks' states. The application's host derives from it.
class PaneGelHost : public ProjectGelHost
{
public:
    PaneGelHost();
    ~PaneGelHost() override;
    PaneGelHost(const PaneGelHost&) = delete;
    PaneGelHost& operator=(const PaneGelHost&) = delete;

    /// The pane's pixmap is rebuilt through the MS-Run's present contrast, its overview
    /// thumbnail dropped to be read again, and the pane redrawn.
    bool ReloadPane(GelPane& pane) override;
    void PeakLayersChanged(Gel& gel, bool added) override;
    void PeaksDetected(Gel& gel) override;
    void SetSpotOverlayState(GelPane& pane, BaseSpot& spot, int state) override;
    void DestroySpotOverlays(Gel& gel, BaseSpot& spot) override;
    [[nodiscard]] bool IsSpotSelected(Gel& gel, const BaseSpot& spot) override;
    void SpotEnabledChanged(Gel& gel, BaseSpot& spot) override;
    /// Opens a redraw batch on each pane showing gel; the end closes the last ones opened.
    void BeginPeakChanges(Gel& gel) override;
    void EndPeakChanges(Gel& gel) override;
    void MarkPeaksForDeletion(const NDynamicArray<GelPane*>& panes,
                              const NDynamicArray<BaseSpot*>& spots) override;
    void ClearHiddenChargeLinks(const NDynamicArray<GelPane*>& panes) override;
    void ClearSheetSelectionShowing(Gel& gel) override;
    void SelectSpotsInSheet(Gel& gel, const NDynamicArray<BaseSpot*>& spots) override;

private:
    struct Batches;
    std::vector<std::unique_ptr<Batches>> m_batches; // the open ones, the last opened last
};
