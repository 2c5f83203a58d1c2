#pragma once

#include "msrun/GelHost.h"

/// What an MS-Run asks of the match-set leaf that opened it, answered by the leaf's tree.
/// Installed with the first leaf unless another host is installed; later hosts derive from it.
class ProjectGelHost : public GelHost
{
public:
    /// Installs the one host of this kind when the base host is still in place.
    static void InstallIfNone();

    bool GetLeafImagePath(NPopulationLeaf& leaf, NFilePath& out) override;
    void MarkMatchSetChanged(NPopulationLeaf& leaf) override;
    void NotifyMatchSetData(NPopulationLeaf& leaf) override;
    void CropLandmarks(NPopulationLeaf& leaf, Gel& gel, const QRect& region) override;
    void LinkSpotsManager(NPopulationLeaf& leaf, SpotsManager& spots) override;
    [[nodiscard]] int GetDetectionType(NPopulationLeaf& leaf) override;
    void GetMatchSetGels(NPopulationLeaf& leaf, NDynamicArray<Gel*>& out) override;
    bool GetDigeLinkedSpots(NPopulationLeaf& leaf, BaseSpot& spot,
                            NDynamicArray<BaseSpot*>& out) override;
};
