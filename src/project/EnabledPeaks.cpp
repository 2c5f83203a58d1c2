/*
 * Copies the enabled states of peaks into named peak sets and back, for the open MS-Runs of a
 * match set. The reserved name ties both directions to the enabled-changed flag of the spots
 * manager: saving skips MS-Runs without unsaved changes, and loading skips those with them.
 */
#include "project/EnabledPeaks.h"

#include "base/NDynamicArray.h"
#include "base/NStr.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "msrun/SpotsSet.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"

#include <algorithm>
#include <vector>

namespace
{
bool IsReserved(const NBaseString& name)
{
    return name.Matches(NStr(SpotsSetManager::kCurrentActivePeaks), false);
}
} // namespace

void SaveEnabledPeaks(NPopulation& matchSet, const NBaseString& name)
{
    const bool reserved = IsReserved(name);
    std::vector<NPopulationLeaf*> leaves;
    matchSet.CollectAllLeaves(leaves, true);
    for (auto it = leaves.rbegin(); it != leaves.rend(); ++it)
    {
        Gel* gel = (*it)->GetOpenGel();
        // The flag matters for the reserved name only; under another name each open MS-Run is
        // saved.
        if (gel == nullptr || (reserved && !gel->GetSpotsManager()->IsEnabledChanged()))
            continue;
        NDynamicArray<BaseSpot*> enabled;
        (void)gel->GetSpotsManager()->GetEnabledSpots(enabled);
        SpotsSetManager& sets = gel->GetSpotsSetManager();
        sets.GetOrCreateSet(name).SetPeaks(gel, enabled);
        // Only sets under a name of the user's mark the set manager modified here; the reserved
        // one does not.
        if (!reserved)
            sets.SetModified(true);
    }
}

void LoadEnabledPeaks(NPopulation& matchSet, const NBaseString& name)
{
    const bool reserved = IsReserved(name);
    NDynamicArray<Gel*> gels;
    matchSet.GetOpenGels(gels, true);
    for (int i = gels.GetCount() - 1; i >= 0; --i)
    {
        Gel* gel = gels[i];
        SpotsManager& spots = *gel->GetSpotsManager();
        // Loading here would overwrite states that no set holds yet.
        if (reserved && spots.IsEnabledChanged())
            continue;
        NDynamicArray<BaseSpot*> kept;
        gel->GetSpotsSetManager().GetSetPeaks(name, kept);
        std::vector<BaseSpot*> enabled(kept.begin(), kept.end());
        // Sorted by address for the binary search below. A missing or empty set leaves the list
        // empty, which disables all peaks.
        std::sort(enabled.begin(), enabled.end());
        // Only the peaks whose state differs change: an MS-Run already in that state stays
        // unmodified.
        const NDynamicArray<BaseSpot*>& all = spots.GetSpots();
        for (int k = 0; k < all.GetCount(); ++k)
            all[k]->SetEnabled(std::binary_search(enabled.begin(), enabled.end(), all[k]));
        // The states now equal the stored set, so nothing is left to save.
        if (reserved)
            spots.SetEnabledChanged(false);
    }
}
