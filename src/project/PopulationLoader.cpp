#include "project/PopulationLoader.h"

#include "base/XMLNode.h"
#include "project/KeptXMLElement.h"
#include "project/LandmarkModel.h"
#include "project/MatchSet.h"
#include "project/NPopulation.h"

PopulationLoader::~PopulationLoader()
{
    UnloadAll();
}

int PopulationLoader::Find(const NPopulation* root) const
{
    for (int i = int(m_roots.size()) - 1; i >= 0; --i)
        if (m_roots[std::size_t(i)] == root)
            return i;
    return -1;
}

int PopulationLoader::GetMask(const NPopulation* root) const
{
    const int at = Find(root);
    return at < 0 ? 0 : m_masks[std::size_t(at)];
}

bool PopulationLoader::Load(NPopulation* root, int mask)
{
    NPopulation::RootData* data = root != nullptr ? root->GetRootData() : nullptr;
    if (data == nullptr)
        return false;
    const int at = Find(root);
    bool readLandmarks = false;
    if ((mask & kLandmarks) != 0)
        readLandmarks = data->landmarkUsers++ == 0;
    if ((mask & kMatches) != 0)
    {
        const bool hadMatches = data->matchUsers > 0;
        if (!hadMatches && !root->ReadStoredMatches(readLandmarks))
        {
            if ((mask & kLandmarks) != 0 && --data->landmarkUsers == 0)
                data->SetLandmarks(nullptr);
            return false;
        }
        ++data->matchUsers;
        // Matches read here came with the landmarks.
        readLandmarks = readLandmarks && hadMatches;
    }
    if (readLandmarks && root->StoredFileExists() && !root->LoadFile(kLandmarks))
    {
        // Nothing of this load stays: a later write must not lose what the file holds.
        if (--data->landmarkUsers == 0)
            data->SetLandmarks(nullptr);
        if ((mask & kMatches) != 0 && --data->matchUsers == 0)
            root->DropStoredMatches();
        return false;
    }
    if ((mask & kMatches) != 0 && data->GetMatchSet() == nullptr)
    {
        data->SetMatchSet(std::make_unique<MatchSet>(*root));
        const LoadedMatches* loaded = data->GetMatchSet()->GetLoaded();
        if (loaded != nullptr && !loaded->HoldsAllGels())
        {
            // An MS-Run of the match set could not be opened: nothing of this load stays.
            data->SetMatchSet(nullptr);
            if ((mask & kLandmarks) != 0 && --data->landmarkUsers == 0)
                data->SetLandmarks(nullptr);
            if (--data->matchUsers == 0)
                root->DropStoredMatches();
            return false;
        }
    }
    // A model made by this load takes the stored landmarks; a living one holds the latest.
    const bool hadModel = data->landmarkManager != nullptr;
    LandmarkModel* model = (mask & kLandmarks) != 0 ? LandmarkModel::Take(root) : nullptr;
    const int held = model != nullptr ? 1 : 0;
    if (model != nullptr && !hadModel)
    {
        XMLNode stored;
        if (const KeptXMLElement* landmarks = data->GetLandmarks())
            landmarks->GetElement().GetParent(stored);
        (void)model->Read(stored);
    }
    if (at < 0)
    {
        m_roots.push_back(root);
        m_masks.push_back(mask);
        m_loads.push_back(1);
        m_landmarkHolds.push_back(held);
    }
    else
    {
        m_masks[std::size_t(at)] = mask;
        ++m_loads[std::size_t(at)];
        m_landmarkHolds[std::size_t(at)] += held;
    }
    return true;
}

void PopulationLoader::Unload(NPopulation* root)
{
    const int at = Find(root);
    if (at < 0)
        return;
    const int mask = m_masks[std::size_t(at)];
    NPopulation::RootData* data = root->GetRootData();
    if (data != nullptr)
    {
        if (m_landmarkHolds[std::size_t(at)] > 0)
        {
            --m_landmarkHolds[std::size_t(at)];
            LandmarkModel::Release(data->landmarkManager);
        }
        if ((mask & kLandmarks) != 0 && data->landmarkUsers > 0 && --data->landmarkUsers == 0)
            data->SetLandmarks(nullptr);
        if ((mask & (kMatches | kReleaseMatches)) == (kMatches | kReleaseMatches) &&
            data->matchUsers > 0 && --data->matchUsers == 0)
        {
            data->SetMatchSet(nullptr);
            root->DropStoredMatches();
        }
    }
    // The entry goes with its last load, so that no unload gives back another user's reference.
    if (data == nullptr || --m_loads[std::size_t(at)] == 0 ||
        (data->landmarkUsers == 0 && data->matchUsers == 0))
        Erase(at);
}

void PopulationLoader::Erase(int at)
{
    // References of loads that are not given back one by one go with the entry.
    if (NPopulation::RootData* data = m_roots[std::size_t(at)]->GetRootData())
        for (; m_landmarkHolds[std::size_t(at)] > 0; --m_landmarkHolds[std::size_t(at)])
            LandmarkModel::Release(data->landmarkManager);
    m_roots.erase(m_roots.begin() + at);
    m_masks.erase(m_masks.begin() + at);
    m_loads.erase(m_loads.begin() + at);
    m_landmarkHolds.erase(m_landmarkHolds.begin() + at);
}

void PopulationLoader::UnloadAll()
{
    while (!m_roots.empty())
    {
        // Every load of the first root is given back before the next root.
        NPopulation* root = m_roots.front();
        while (!m_roots.empty() && m_roots.front() == root)
            Unload(root);
        if (root->GetParent() != nullptr && root->GetRootData() != nullptr &&
            &root->GetRootData()->GetLoader() != this)
            root->DropRootData();
    }
}

void PopulationLoader::Forget()
{
    m_roots.clear();
    m_masks.clear();
    m_loads.clear();
    m_landmarkHolds.clear();
}
