#include "base/NStr.h"
#include "msrun/Gel.h"
#include "msrun/NormalizationParameter.h"
#include "msrun/SpotsManager.h"
#include "msrun/SpotsSet.h"
#include "project/DetectPeaksWindow.h"
#include "project/EnabledPeaks.h"
#include "project/MatchSet.h"
#include "project/LandmarkModel.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/PopulationLoader.h"
#include "ui/ShowProgress.h"

#include <algorithm>
#include <vector>

bool NPopulation::Load()
{
    if (m_rootData == nullptr || GetParent() != nullptr)
        return false;
    const bool hadMatches = m_rootData->matchUsers > 0;
    if (!m_rootData->GetLoader().Load(this, PopulationLoader::kLandmarks |
                                                PopulationLoader::kReleaseMatches |
                                                PopulationLoader::kMatches))
    {
        RemoveAllFusions(this);
        return false;
    }
    std::vector<NPopulation*> nodes;
    CollectAllNodes(this, nodes);
    for (NPopulation* node : nodes)
        node->m_matchesListener.Attach(m_rootData->GetMatchSet());
    for (NPopulation* node : nodes)
        CheckNormalizationReference(node);
    if (!hadMatches)
        LoadEnabledPeaks(*this, NStr(SpotsSetManager::kCurrentActivePeaks));
    return true;
}

void NPopulation::Unload()
{
    if (m_rootData != nullptr)
        m_rootData->GetLoader().Unload(this);
}

bool NPopulation::Save()
{
    if (IsDetectPeaksWindowOpen())
    {
        ShowDetectingPeaksRefusal();
        return false;
    }
    if (!IsModified())
        return true;
    SaveEnabledPeaks(*this, NStr(SpotsSetManager::kCurrentActivePeaks));
    std::vector<NPopulationLeaf*> leaves;
    CollectAllLeaves(leaves, false);
    std::vector<NPopulationLeaf*> listed;
    for (NPopulationLeaf* leaf : leaves)
        if (Gel* gel = leaf->GetOpenGel(); gel != nullptr && gel->IsModified())
            listed.push_back(leaf);
    const bool treeModified = Tree<NPopulation>::IsModified() || !NoPairTableModified() ||
                              (m_rootData != nullptr && m_rootData->GetClassRoot().IsModified());
    if (!treeModified && listed.empty())
        return true;
    ShowProgress progress(NStr("Save MS-Runs"), NStr("Saving MS-Runs. Please wait..."),
                          int(listed.size()) + (treeModified ? 1 : 0), false, 0.1, true, false, -1,
                          ShowProgress::kStatusBar);
    bool saved = true;
    for (NPopulationLeaf* leaf : listed)
    {
        saved = NPopulationLeaf::SaveMSRun(*leaf) && saved;
        progress.Step();
    }
    if (treeModified)
    {
        saved = WriteFile() && saved;
        progress.Step();
    }
    return saved;
}

void NPopulation::CheckNormalizationReference(NPopulation* node)
{
    NPopulationLeaf* reference = node->GetReferenceLeaf();
    if (reference == nullptr || reference == node)
        return;
    Gel* gel = reference->GetOpenGel();
    if (gel == nullptr)
        return;
    SpotsManager& spots = *gel->GetSpotsManager();
    const NormalizationParameter* record = spots.GetNormalizationRecord();
    if (record == nullptr)
        return;
    if (NPopulation* parent = node->GetParent())
        if (NPopulationLeaf* parentReference = parent->GetReferenceLeaf();
            parentReference != nullptr &&
            record->referenceId.IsEqual(parentReference->GetDataID().GetIdentifier().GetText()))
            return;
    spots.ResetNormalization();
}

void NPopulation::DropRootData()
{
    if (GetParent() != nullptr)
        m_rootData.reset();
}

void NPopulation::RemoveFusion(NPopulation* node)
{
    const RootData* data = node->GetTreeRootData();
    LoadedMatches* loaded = data != nullptr && data->GetMatchSet() != nullptr
                                ? data->GetMatchSet()->GetLoaded()
                                : nullptr;
    if (loaded != nullptr)
    {
        // The matches follow the tree without the fusion MS-Run.
        if (NPopulationLeaf* fusion = node->m_fusionLeaf)
        {
            node->m_fusionLeaf = nullptr;
            if (!node->RemoveChild(fusion, true, true))
                delete fusion;
        }
        node->m_fusionSources.clear();
        (void)loaded->SyncGels();
        loaded->UpdatePairTable(node);
        loaded->UpdateAllMatches();
        node->m_modified = true;
    }
    else
        SetFusionSimple(node, nullptr, {});
    if (data != nullptr && data->landmarkManager)
    {
        data->landmarkManager->SyncWithMatchSet();
        (void)data->landmarkManager->UpdateAll(false);
    }
    for (NPopulation* child : node->GetChildren())
        if (child->IsLeaf())
            static_cast<NPopulationLeaf*>(child)->SetPropagated(false);
}

void NPopulation::CollectFusionLeaves(NPopulation* node, std::vector<NPopulationLeaf*>& out,
                                      bool deep)
{
    std::vector<NPopulation*> nodes;
    if (deep)
        CollectAllNodes(node, nodes);
    else
        nodes.push_back(node);
    for (NPopulation* n : nodes)
        if (n->m_fusionLeaf != nullptr &&
            std::find(out.begin(), out.end(), n->m_fusionLeaf) == out.end())
            out.push_back(n->m_fusionLeaf);
}

void NPopulation::RemoveAllFusions(NPopulation* node)
{
    std::vector<NPopulationLeaf*> fusions;
    CollectFusionLeaves(node, fusions, true);
    for (NPopulationLeaf* fusion : fusions)
        if (NPopulation* parent = fusion->GetParent())
            RemoveFusion(parent);
}
