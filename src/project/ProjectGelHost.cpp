/*
 * Forwards gel requests to the population tree around a leaf: landmark and detection settings come
 * from the root data, change notices and the list of open gels go through the root, and linked
 * spots come from the enclosing Dige. The host keeps no state of its own, so one static object
 * serves every leaf. A leaf without a parent sends no notice and gets an empty gel list.
 */
#include "project/ProjectGelHost.h"

#include "base/NFilePath.h"
#include "msrun/BaseSpot.h"
#include "project/Dige.h"
#include "project/LandmarkModel.h"
#include "project/NPopulationLeaf.h"

#include <typeinfo>
#include <vector>

void ProjectGelHost::InstallIfNone()
{
    static ProjectGelHost host;
    GelHost& current = GelHost::Get();
    if (&current == &host || dynamic_cast<ProjectGelHost*>(&current) != nullptr)
        return;
    // The exact type is compared, since a dynamic_cast to GelHost would succeed for a derived host
    // too and this one would then push it out.
    if (typeid(current) == typeid(GelHost))
        (void)GelHost::Install(&host);
}

bool ProjectGelHost::GetLeafImagePath(NPopulationLeaf& leaf, NFilePath& out)
{
    if (leaf.GetImageID().GetEntry() == 0)
        return false;
    out = leaf.GetImageID().GetPath();
    return !out.IsEmpty();
}

void ProjectGelHost::CropLandmarks(NPopulationLeaf& leaf, Gel& gel, const QRect& region)
{
    const NPopulation::RootData* data = leaf.GetRoot()->GetRootData();
    if (data != nullptr && data->landmarkManager != nullptr)
        data->landmarkManager->CropGel(gel, region);
}

void ProjectGelHost::MarkMatchSetChanged(NPopulationLeaf& leaf)
{
    if (leaf.GetParent() != nullptr)
        leaf.GetRoot()->NotifyRootChanged();
}

void ProjectGelHost::NotifyMatchSetData(NPopulationLeaf& leaf)
{
    if (leaf.GetParent() != nullptr)
        leaf.GetRoot()->NotifyRootChanged();
}

void ProjectGelHost::LinkSpotsManager(NPopulationLeaf& leaf, SpotsManager& spots)
{
    leaf.LinkSpotsManager(spots);
}

int ProjectGelHost::GetDetectionType(NPopulationLeaf& leaf)
{
    const NPopulation::RootData* data = leaf.GetTreeRootData();
    return data != nullptr ? data->detectionType : NPopulation::kDetectEachRun;
}

void ProjectGelHost::GetMatchSetGels(NPopulationLeaf& leaf, NDynamicArray<Gel*>& out)
{
    (void)out.SetCount(0);
    if (leaf.GetParent() != nullptr)
        leaf.GetRoot()->GetOpenGels(out, false);
}

bool ProjectGelHost::GetDigeLinkedSpots(NPopulationLeaf& leaf, BaseSpot& spot,
                                        NDynamicArray<BaseSpot*>& out)
{
    (void)out.SetCount(0);
    const Dige* dige = Dige::GetParentDige(&leaf);
    if (dige == nullptr)
        return false;
    std::vector<BaseSpot*> peaks;
    Dige::GetCorrespondingPeaks(*dige, spot, peaks);
    // The spot itself and null entries are left out, so true with an empty list means a Dige
    // without other linked spots, while false means no Dige.
    for (BaseSpot* peak : peaks)
        if (peak != nullptr && peak != &spot)
            (void)out.Add(peak);
    return true;
}
