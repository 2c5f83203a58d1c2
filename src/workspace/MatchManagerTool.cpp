/*
 * Carries the matches of moved MS-Runs across a drop. A snapshot is taken of a source root while
 * its matches are loaded; it stores peak ids with file identities instead of pointers, so it does
 * not depend on the old leaves. After the drop, RestoreMatches loads each target root once, looks
 * the stored ids up in the new leaves' peaks, records the matches found in the target's flat
 * table, sets the matched flags and writes the file. Snapshots are found by the source root's
 * identifier and leaves by lower-cased identity text, so both steps must use the same key form.
 */
#include "workspace/MatchManagerTool.h"

#include "base/NStr.h"
#include "base/NStringArray.h"
#include "match/LandmarkManager.h"
#include "match/LandmarkManagerSnapShot.h"
#include "match/LandmarkTransfers.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "match/PopulationPairTable.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "project/MatchSet.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/PopulationLoader.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace
{
// Identity texts are compared without regard to case, so each map insert and lookup here must go
// through this function. The cast to unsigned char is needed because std::tolower is undefined for
// negative values.
std::string Key(const NBaseString& text)
{
    std::string key(text.GetText(), std::size_t(text.GetLength()));
    for (char& c : key)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// Hashes the text exactly as it stands, without the lower-casing of Key. HasRootId compares two
// results of this function, so both sides must be hashed here.
std::size_t HashOf(const GlobalID& id)
{
    const NString& text = id.GetText();
    return std::hash<std::string_view>{}(
        std::string_view(text.GetText(), std::size_t(text.GetLength())));
}

/// The flat table of root's loaded matches, rebuilt now; null when they are not loaded.
BasePairTable* FlatTableOf(NPopulation* root, bool openNewRuns)
{
    // Each link of the chain may be missing: no root, no root data or no tables all end in a null
    // answer, which callers take as "matches not loaded".
    NPopulation::RootData* data = root != nullptr ? root->GetRootData() : nullptr;
    MatchSetTables* tables = data != nullptr ? MatchSetTables::Of(data->GetMatchSet()) : nullptr;
    if (tables == nullptr)
        return nullptr;
    // Leaves made since the matches were loaded need their MS-Runs open for their peaks.
    if (openNewRuns)
        (void)tables->SyncGels();
    tables->UpdateAllMatches();
    return &tables->GetTable();
}

constexpr int kLoadParts =
    PopulationLoader::kLandmarks | PopulationLoader::kMatches | PopulationLoader::kReleaseMatches;

/// Step 4 of the restore: the sub-match sets below the new leaves' common ancestor are matched
/// when their column shares a match with their parent's reference.
void MarkMatchedSubMatchSets(const std::vector<NPopulation*>& restored)
{
    // A null ancestor, as when nothing was restored, leaves all flags as they were.
    NPopulation* common = NPopulation::FindCommonAncestor(restored);
    if (common == nullptr)
        return;
    std::vector<NPopulation*> nodes;
    NPopulation::CollectAllNodes(common, nodes);
    for (NPopulation* node : nodes)
    {
        NPopulation* parent = node->GetParent();
        // The ancestor itself is left alone, since only sets below it are examined. Leaves are
        // skipped because RestoreSourceMatches has already marked those that contributed a peak.
        if (node == common || node->IsLeaf() || parent == nullptr)
            continue;
        NPopulation* reference = parent->GetReference();
        const NodePairTable* table = parent->GetMatchTable();
        if (reference == nullptr || table == nullptr)
            continue;
        // The test reads the parent's table: one match with a peak in both the reference's column
        // and this node's column is enough. The flag is only ever set here, never cleared.
        if (table->CountCommonPairs(table->FindGelColumn(reference), table->FindGelColumn(node)) >
            0)
            node->SetHasMatches(true);
    }
}

// Keeps the order of first insertion and ignores null, so the list size counts distinct peaks that
// were really found.
void AddOnce(std::vector<BaseSpot*>& list, BaseSpot* peak)
{
    if (peak != nullptr && std::find(list.begin(), list.end(), peak) == list.end())
        list.push_back(peak);
}

// Null covers a missing leaf, an MS-Run that is not open and an unknown id alike; the caller
// counts all three as a peak not found.
BaseSpot* PeakOf(NPopulationLeaf* leaf, std::int32_t id)
{
    Gel* gel = leaf != nullptr ? leaf->GetOpenGel() : nullptr;
    return gel != nullptr ? gel->GetSpotsManager()->FindSpot(id) : nullptr;
}

/// Restores source's matches into its loaded target; answers the matches not restored in full.
int RestoreSourceMatches(const MatchManagerTool::RestoreSource& source,
                         const MatchManagerTool::DataSnapShot& snapShot, BasePairTable& table,
                         const std::unordered_map<std::string, NPopulationLeaf*>& targetLeaves,
                         std::vector<NPopulation*>& restored)
{
    // The last of equal identities wins, as a search from the end finds it.
    std::unordered_map<std::string, std::size_t> fileIndex;
    for (std::size_t i = 0; i < source.files.size(); ++i)
        fileIndex[Key(source.files[i])] = i;
    int lost = 0;
    // Recorded together: pairing them one by one renews the parent links after each match.
    std::vector<std::vector<BaseSpot*>> lists;
    std::vector<BaseSpot*> list;
    std::vector<NPopulationLeaf*> contributors;
    for (const MatchManagerTool::PairsSnapShot::Match& match : snapShot.GetPairs().GetMatches())
    {
        list.clear();
        contributors.clear();
        int wanted = 0;
        for (const auto& entry : match)
        {
            // Peaks of MS-Runs that were not moved do not count towards wanted. The index check
            // guards the pairing of files[i] with leaves[i] when fewer leaves than files were
            // handed over.
            const auto found = fileIndex.find(Key(entry->file.GetText()));
            if (found == fileIndex.end() || found->second >= source.leaves.size())
                continue;
            ++wanted;
            // Inside one root the leaf already registered for this file contributes its peak too,
            // which joins the new leaf's peak to the match there. If both are the same leaf,
            // AddOnce keeps a single entry.
            if (source.sameRoot)
            {
                const auto leaf = targetLeaves.find(Key(entry->file.GetText()));
                if (leaf != targetLeaves.end())
                    AddOnce(list, PeakOf(leaf->second, entry->id));
            }
            NPopulationLeaf* newLeaf = source.leaves[found->second];
            BaseSpot* peak = PeakOf(newLeaf, entry->id);
            if (peak != nullptr)
            {
                AddOnce(list, peak);
                contributors.push_back(newLeaf);
            }
        }
        // A match can be counted as lost and still be recorded in part. With three moved peaks of
        // which two are found, wanted is 3 and the list holds 2: lost grows by one, and the two
        // peaks are paired below. With one moved peak nothing counts as lost.
        if (wanted >= 2 && int(list.size()) < wanted)
            ++lost;
        if (list.size() < 2)
            continue;
        lists.push_back(list);
        for (NPopulationLeaf* leaf : contributors)
        {
            // Flags are set only past the size check above, so a leaf whose peaks ended in no
            // recorded match stays unmarked. The list of restored leaves is shared by all sources
            // of one target and holds each leaf once.
            leaf->SetHasMatches(true);
            if (std::find(restored.begin(), restored.end(), leaf) == restored.end())
                restored.push_back(leaf);
        }
    }
    if (!lists.empty())
        table.PairPeakGroups(lists);
    return lost;
}
} // namespace

// Old contents go first, so a root without loaded matches leaves an empty snapshot rather than a
// stale one. New MS-Runs are not opened here, hence the false.
void MatchManagerTool::PairsSnapShot::Take(NPopulation* root)
{
    m_matches.clear();
    BasePairTable* table = FlatTableOf(root, false);
    if (table == nullptr)
        return;
    std::vector<BaseSpot*> peaks;
    m_matches.resize(std::size_t(table->GetPairCount()));
    for (int i = 0; i < table->GetPairCount(); ++i)
    {
        peaks.clear();
        table->GetPairPeaks(i, peaks);
        Match& match = m_matches[std::size_t(i)];
        // Walking backwards stores the last peak first. Peaks without a gel or leaf are left out,
        // so a stored match may be shorter than its table row, but it keeps the row's index.
        for (std::size_t p = peaks.size(); p-- > 0;)
        {
            Gel* gel = peaks[p]->GetGel();
            NPopulationLeaf* leaf = gel != nullptr ? gel->GetLeaf() : nullptr;
            if (leaf == nullptr)
                continue;
            match.push_back(std::make_unique<SpotSnapShot>(peaks[p]->GetId(), FileIdOf(*leaf)));
        }
    }
}

// The root must not be null. Its matches have to be loaded beforehand, otherwise the pairs stay
// empty.
MatchManagerTool::DataSnapShot::DataSnapShot(NPopulation* root)
    : m_rootId(root->GetIdentifier()), m_rootHash(HashOf(root->GetIdentifier()))
{
    m_pairs.Take(root);
    const NPopulation::RootData* data = root->GetRootData();
    // An object is made even without a landmark manager, so that GetLandmarks can dereference the
    // pointer at any time.
    m_landmarks = std::make_unique<LandmarkManagerSnapShot>(
        data != nullptr ? static_cast<const LandmarkManager*>(data->landmarkManager) : nullptr);
    // Landmarks know their MS-Runs by data file, drops by file identity.
    std::vector<NPopulationLeaf*> leaves;
    NPopulation::CollectLeavesOf(root, true, leaves);
    for (const NPopulationLeaf* leaf : leaves)
        m_dataIds[Key(FileIdOf(*leaf).GetText())] = leaf->GetDataID().GetIdentifier().GetText();
}

// Defined here because the header only forward-declares LandmarkManagerSnapShot, and unique_ptr
// needs the complete type to destroy it.
MatchManagerTool::DataSnapShot::~DataSnapShot() = default;

NString MatchManagerTool::DataSnapShot::DataIdOf(const NString& file) const
{
    const auto found = m_dataIds.find(Key(file));
    return found != m_dataIds.end() ? found->second : NString();
}

// The hash comparison rejects most other roots cheaply; equality is still decided by the
// identifier, as different texts may share a hash.
bool MatchManagerTool::DataSnapShot::HasRootId(const GlobalID& id, std::size_t idHash) const
{
    return m_rootHash == idHash && m_rootId == id;
}

// A snapshot already held is returned as it is, not taken again, so it keeps the state of the
// first call. The reference stays valid when more snapshots are added, because the vector holds
// pointers to them.
MatchManagerTool::DataSnapShot& MatchManagerTool::DataSnapShotManager::GetSnapShot(
    NPopulation* root)
{
    if (DataSnapShot* held = FindSnapShot(root->GetIdentifier()))
        return *held;
    m_snapShots.push_back(std::make_unique<DataSnapShot>(root));
    return *m_snapShots.back();
}

MatchManagerTool::DataSnapShot* MatchManagerTool::DataSnapShotManager::FindSnapShot(
    const GlobalID& rootId) const
{
    const std::size_t hash = HashOf(rootId);
    for (const auto& snapShot : m_snapShots)
        if (snapShot->HasRootId(rootId, hash))
            return snapShot.get();
    return nullptr;
}

const GlobalID& MatchManagerTool::FileIdOf(const NPopulationLeaf& leaf)
{
    return leaf.GetImageID().GetIdentifier();
}

int MatchManagerTool::RestoreMatches(const std::vector<RestoreSource>& sources,
                                     const DataSnapShotManager& manager)
{
    // Distinct targets are gathered first so that a root receiving MS-Runs from several sources is
    // loaded and written once, in order of first appearance.
    std::vector<NPopulation*> targets;
    for (const RestoreSource& source : sources)
        if (source.target != nullptr &&
            std::find(targets.begin(), targets.end(), source.target) == targets.end())
            targets.push_back(source.target);
    int lost = 0;
    for (NPopulation* target : targets)
    {
        // The loader is scoped to one pass of the loop, so each target has its own.
        PopulationLoader loader;
        const bool loaded = loader.Load(target, kLoadParts);
        BasePairTable* table = loaded ? FlatTableOf(target, true) : nullptr;
        std::unordered_map<std::string, NPopulationLeaf*> targetLeaves;
        std::vector<NPopulationLeaf*> leaves;
        NPopulation::CollectLeavesOf(target, true, leaves);
        // emplace keeps the first leaf when two share a file identity, unlike the file index of
        // RestoreSourceMatches, where the last one wins.
        for (NPopulationLeaf* leaf : leaves)
            (void)targetLeaves.emplace(Key(FileIdOf(*leaf).GetText()), leaf);
        std::vector<NPopulation*> restored;
        for (const RestoreSource& source : sources)
        {
            if (source.target != target)
                continue;
            // A source without a snapshot is passed over and adds nothing to the lost count, since
            // its former matches are unknown.
            const DataSnapShot* snapShot = manager.FindSnapShot(GlobalID(source.rootId));
            if (snapShot == nullptr)
                continue;
            if (loaded)
            {
                NStringArray dataIds;
                // One entry is added per file, an empty text where no data file is known, so the
                // list lines up with source.files and source.leaves.
                for (const NString& file : source.files)
                    (void)dataIds.Add(snapShot->DataIdOf(file));
                RestoreLandmarks(target, snapShot->GetLandmarks(), dataIds, source.leaves,
                                 source.sameRoot);
            }
            if (table == nullptr)
            {
                // Nothing can be recorded: every match of two moved peaks or more is lost.
                std::unordered_map<std::string, int> moved;
                for (const NString& file : source.files)
                    moved[Key(file)] = 1;
                for (const PairsSnapShot::Match& match : snapShot->GetPairs().GetMatches())
                {
                    int wanted = 0;
                    // For a match over files A, B and C with A and B moved, wanted becomes 2 and
                    // the match counts as lost; with only A moved it does not.
                    for (const auto& entry : match)
                        wanted += moved.count(Key(entry->file.GetText())) != 0 ? 1 : 0;
                    if (wanted >= 2)
                        ++lost;
                }
                continue;
            }
            lost += RestoreSourceMatches(source, *snapShot, *table, targetLeaves, restored);
        }
        if (table == nullptr)
            continue;
        // Runs after the last source of this target, when its list of restored leaves is complete,
        // and before the file is written so that the flags are already set by then.
        MarkMatchedSubMatchSets(restored);
        (void)target->WriteFile();
    }
    return lost;
}

void MatchManagerTool::LostMatchesText(int lost, NString& out)
{
    // Cleared first, so the caller gets an empty text for zero or a negative count whatever out
    // held before. A count of 1 gives "1 match of ...", 3 gives "3 matches of ...".
    out = NString();
    if (lost <= 0)
        return;
    const std::string text = std::to_string(lost) +
                             (lost == 1 ? " match of the moved MS-Runs could not be restored."
                                        : " matches of the moved MS-Runs could not be restored.");
    out = NString(text.c_str());
}
