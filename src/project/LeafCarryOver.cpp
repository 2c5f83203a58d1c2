/*
 * Brings the cut copy of an MS-Run in line with its source: landmark anchors, then peak flags,
 * then named peak sets. Source peaks are looked up in the copy by identifier, and those the cut
 * left out are passed over.
 */
#include "project/LeafCarryOver.h"

#include "base/NDynamicArray.h"
#include "base/QRect.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "msrun/SpotsSet.h"
#include "project/LandmarkModel.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"

void CarryOverLeafData(NPopulationLeaf& source, NPopulationLeaf& copy, const QRect& box)
{
    Gel* from = source.GetOpenGel();
    Gel* to = copy.GetOpenGel();
    if (from == nullptr || to == nullptr)
        return;

    const NPopulation::RootData* data = copy.GetRoot()->GetRootData();
    // Both leaves must share a root, because the model holds the columns of one tree. Anchors are
    // copied before the crop, which then shifts the column they were put in.
    if (LandmarkModel* landmarks = data != nullptr ? data->landmarkManager : nullptr;
        landmarks != nullptr && source.GetRoot() == copy.GetRoot())
    {
        landmarks->CopyAnchors(source, copy);
        landmarks->CropGel(*to, box);
    }

    SpotsManager& peaks = *to->GetSpotsManager();
    const NDynamicArray<BaseSpot*>& originals = from->GetSpotsManager()->GetSpots();
    for (int i = originals.GetCount() - 1; i >= 0; --i)
        if (BaseSpot* peak = peaks.FindSpot(originals[i]->GetId()))
            peak->SetEnabled(originals[i]->IsEnabled());

    SpotsSetManager& sets = to->GetSpotsSetManager();
    sets.DeleteAllSets();
    const SpotsSetManager& named = from->GetSpotsSetManager();
    for (int s = named.GetCount() - 1; s >= 0; --s)
    {
        const SpotsSet& set = named.GetAt(s);
        NDynamicArray<BaseSpot*> members;
        set.GetPeaks(members);
        NDynamicArray<BaseSpot*> copies;
        for (BaseSpot* member : members)
            if (BaseSpot* peak = peaks.FindSpot(member->GetId()))
                (void)copies.Add(peak);
        // A set with no peak inside the cut is not made, so the copy gets no empty sets.
        if (copies.GetCount() > 0)
            sets.SetSpotsSet(nullptr, set.GetName(), copies);
    }
}
