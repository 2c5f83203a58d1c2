/*
 * Copies a match set, as a new root or below another node, with its leaves, sub-match sets, stored
 * match rows, landmarks and, for a root source, classes. The caller first collects the file paths,
 * then a Create function picks a free name, makes the empty node and has CopyMatchSetContent fill
 * it. CopyState runs through the recursion and relates each source node to its copy, which is how
 * rows and classes are translated afterwards. Leaf data files are staged and committed together,
 * and a failure removes the new node. CopyRunMatches is separate: it extends existing matches to a
 * leaf derived from another.
 */
#include "workspace/MatchSetCopy.h"

#include "base/NFileBatch.h"
#include "base/NFilePath.h"
#include "base/NFilePathArray.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "match/BasePairTable.h"
#include "match/LandmarkTransfers.h"
#include "match/MatchSetTables.h"
#include "match/PopulationPairTable.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/MSRunRecordCache.h"
#include "msrun/SpotsManager.h"
#include "project/MatchSet.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationContainer.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NameRules.h"
#include "project/PopulationLoader.h"
#include "base/MessageBox.h"
#include "ui/ShowProgress.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace
{
// Shared by all copies in the process; null means no hook is consulted.
CopyFailureHook s_failureHook = nullptr;

/// What one copy keeps while it runs.
struct CopyState
{
    // Held by reference, so the caller's paths must outlive the state.
    const CopyPaths& paths;
    NString suffix;
    NProject* project;
    // Parallel to newLeaves: the leaf at index i was copied to newLeaves[i]. Both grow together
    // and only after a copy succeeded, which CopyClass relies on.
    std::vector<NPopulationLeaf*> oldLeaves;
    std::vector<NPopulationLeaf*> newLeaves;
    std::map<const NPopulation*, NPopulation*> copies; // source node to its copy
    std::vector<NPopulation*> createdTables;
    NFileBatch* dataFiles = nullptr; // where the leaves' data files are staged
};

// Searches from the end, so the last of equal paths wins; -1 tells CopyTree to leave the leaf out.
int FindOldPath(const CopyPaths& paths, const NFilePath& path)
{
    for (std::size_t i = paths.oldPaths.size(); i-- > 0;)
        if (paths.oldPaths[i].IsEqual(path))
            return int(i);
    return -1;
}

// The function answers a reference, so a missing project needs a list that outlives the call.
NStringArray& MatchSetNamesOf(NProject* project)
{
    static NStringArray none;
    return project != nullptr ? project->GetMatchSetNames() : none;
}

// Needs the children of s to have been copied already, since the columns are translated through
// state.copies.
void CopyStoredRows(NPopulation* s, NPopulation* n, CopyState& state)
{
    const PopulationPairTable* from = PopulationPairTable::Of(s);
    if (from == nullptr || NPopulation::IsIndividuallyDetected(s))
        return;
    // Loading the source's tables may have given the new node, already in a tree, an empty one.
    const bool had = n->GetMatchTable() != nullptr;
    n->CreatePairTable();
    PopulationPairTable* to = PopulationPairTable::Of(n);
    if (to == nullptr)
        return;
    // A table that was there before is only brought into line with the children made since. One
    // created here is noted, so that CopyMatchSetContent drops it at the end.
    if (had)
        to->FollowChildren();
    else
        state.createdTables.push_back(n);
    // The copy's columns follow its own children: map each source column to the copy's.
    std::vector<int> columnOf(std::size_t(from->GetColumnCount()), -1);
    // Columns whose child was not copied keep -1. If the source has columns A, B, C, B was left
    // out and the copy holds A at 0 and C at 1, the map reads 0, -1, 1.
    for (int c = 0; c < from->GetColumnCount(); ++c)
    {
        const NPopulation* child = from->GetColumns()[std::size_t(c)];
        const auto copy = state.copies.find(child);
        if (copy != state.copies.end())
            columnOf[std::size_t(c)] = to->FindGelColumn(copy->second);
    }
    for (int r = 0; r < from->GetRowCount(); ++r)
    {
        const PopulationPairTable::PairRow& row = from->GetRow(r);
        // The row keeps its id and is added before its cells are looked at, so a row whose columns
        // were all left out still exists in the copy, without cells.
        PopulationPairTable::PairRow& made = to->AddRow(row.id);
        made.cells.Reserve(row.cells.Entries().size());
        for (const PairCells::Entry& entry : row.cells.Entries())
        {
            const std::size_t c = std::size_t(entry.column);
            if (c < columnOf.size() && columnOf[c] >= 0 && !entry.cell.empty())
                made.cells[std::size_t(columnOf[c])] = entry.cell;
        }
    }
}

// Works depth first: a sub-match set is filled, rows included, before its next sibling is made. A
// child that cannot be created is skipped with everything below it and does not stop the copy.
void CopyTree(NPopulation* s, NPopulation* n, CopyState& state)
{
    NPopulation* reference = s->GetReference();
    // Sub-match sets are placed one after another from position 0, while leaves are appended at
    // the end. For children leaf, S1, S2 the sets ask for positions 0 and 1, so they keep their
    // order among themselves.
    int lastSub = -1;
    // Iterates over a copy of the child list, so nodes made during the loop cannot invalidate the
    // iteration.
    for (NPopulation* child : std::vector<NPopulation*>(s->GetChildren()))
    {
        // Fusion leaves get no copy and no entry in state.copies, so a column of theirs is dropped
        // by CopyStoredRows.
        if (child->IsFusionLeaf())
            continue;
        if (child->IsLeaf())
        {
            auto* leaf = static_cast<NPopulationLeaf*>(child);
            // Only leaves whose file is in the collected paths are copied; a file that was not
            // brought into the target project leaves its leaf out.
            const int at = FindOldPath(state.paths, leaf->GetImageID().GetPath());
            if (at < 0)
                continue;
            NPopulationLeaf* made =
                NPopulation::CopyLeafInto(n, *leaf, state.paths.newPaths[std::size_t(at)], false,
                                          Tree<NPopulation>::kLast, state.dataFiles);
            if (made == nullptr)
                continue;
            state.oldLeaves.push_back(leaf);
            state.newLeaves.push_back(made);
            state.copies[leaf] = made;
            // The copy's reference is set only when the reference child itself was copied;
            // otherwise n keeps what it had.
            if (child == reference)
                n->SetReference(made);
            made->SetHasMatches(leaf->HasMatches());
            continue;
        }
        NString name;
        NString suffix;
        // The common suffix is already part of the requested name: "Sub" with suffix "_2" asks for
        // "Sub_2". The suffix returned here is ignored, so deeper levels still use the one in
        // state.
        MakeUniqueNameWithSuffix(MatchSetNamesOf(state.project),
                                 NString(child->GetName(), state.suffix), name, suffix, nullptr);
        NPopulation* made = n->CreateLike(name, *child, lastSub + 1);
        if (made == nullptr)
            continue;
        // The index is read back from the tree instead of being assumed, so the next set follows
        // the place this one really got.
        lastSub = n->IndexOfChild(made);
        state.copies[child] = made;
        if (child == reference)
            n->SetReference(made);
        made->SetHasMatches(child->HasMatches());
        CopyTree(child, made, state);
    }
    // Must come after the loop, when each copied child has its entry in state.copies.
    CopyStoredRows(s, n, state);
}

// state.project must not be null here; the caller checks it. A class that cannot be created is
// left out together with its subclasses and their MS-Runs.
void CopyClass(NClass* from, NClass* to, CopyState& state)
{
    for (NClass* child : std::vector<NClass*>(from->GetChildren()))
    {
        NString name;
        MakeUniqueName(state.project->GetClassNames(), child->GetName(), name);
        NClass* made = to->CreateChild(name, child->GetComment(), Tree<NClass>::kLast, false);
        if (made != nullptr)
            CopyClass(child, made, state);
    }
    for (const auto& entry : from->GetGels())
    {
        // Entries whose leaf was not copied are skipped. The search runs from the end, so the
        // index has to be turned round: with three leaves and a hit on the last one, rend() - it
        // is 3 and at becomes 2.
        const auto it = std::find(state.oldLeaves.rbegin(), state.oldLeaves.rend(), entry->GetLeaf());
        if (it == state.oldLeaves.rend())
            continue;
        const std::size_t at = std::size_t(state.oldLeaves.rend() - it - 1);
        (void)to->AddGel(state.newLeaves[at], Tree<NClass>::kLast);
    }
}

void DeleteSubtree(NPopulation* node)
{
    if (node != nullptr)
        node->Delete();
}
} // namespace

// Answers the hook that was installed before, so a caller can put it back afterwards.
CopyFailureHook InstallCopyFailureHook(CopyFailureHook hook)
{
    const CopyFailureHook previous = s_failureHook;
    s_failureHook = hook;
    return previous;
}

bool CollectFilesForCopy(NPopulation* source, NProject& target, CopyPaths& paths, bool ask)
{
    std::vector<NPopulationLeaf*> leaves;
    source->CollectAllLeaves(leaves, true);
    paths.oldPaths.clear();
    paths.newPaths.clear();
    // Inside one project no file is copied: both lists are the same, with one entry per leaf even
    // if leaves share a file.
    if (source->GetProject() == &target)
    {
        for (NPopulationLeaf* leaf : leaves)
            paths.oldPaths.push_back(leaf->GetImageID().GetPath());
        paths.newPaths = paths.oldPaths;
        return true;
    }
    NFilePathArray sources;
    for (NPopulationLeaf* leaf : leaves)
        (void)sources.AddUnique(leaf->GetImageID().GetPath());
    NFilePathArray copied;
    NFilePathArray made;
    const bool done = target.CopyImagesIn(NStr("Copy MatchSet"), sources, copied, made, ask);
    // Pairs are taken up to the shorter list. They are filled in even when the file copy reports
    // failure, so callers must go by the answer and not by whether paths is empty.
    for (int i = 0; i < copied.GetCount() && i < made.GetCount(); ++i)
    {
        paths.oldPaths.push_back(*copied[i]);
        paths.newPaths.push_back(*made[i]);
    }
    return done;
}

// The names of all sub-match sets take part in the choice, because CopyTree later puts the same
// suffix on each of them.
void MakeCopyName(NPopulation* source, NProject& project, NString& name, NString& suffix)
{
    std::vector<NPopulation*> subs;
    source->CollectSubMatchSets(subs);
    NStringArray extra;
    for (NPopulation* sub : subs)
        (void)extra.Add(sub->GetName());
    suffix = NString();
    MakeUniqueNameWithSuffix(project.GetMatchSetNames(), source->GetName(), name, suffix, &extra);
}

// The order of steps matters: load the source's tables, build the tree, commit the data files,
// load the new tables, copy landmarks, write the file, and only then drop the tables and unload.
bool CopyMatchSetContent(NPopulation* source, NPopulation*& newNode, const CopyPaths& paths,
                         const NBaseString& suffix, bool landmarksNotCopied)
{
    ShowProgress progress(NStr("Copy MatchSet"), NStr("Copying matchSet. Please wait..."), 1,
                          false, 0.1, false, false, -1, ShowProgress::kStatusBar);
    // Each copied MS-Run's records are read once, however often its files are checked.
    const MSRunRecordCache records;
    // Every data file made lies in the few folders of the copy: each is resolved once while
    // the copy is made (not for the removal of a failed one).
    std::optional<ResolvedFolders> folders(std::in_place);
    // The landmarks of both trees, for the time of the copy.
    PopulationLoader landmarks;
    (void)landmarks.Load(source->GetRoot(), PopulationLoader::kLandmarks);
    if (newNode->GetRoot() != source->GetRoot())
        (void)landmarks.Load(newNode->GetRoot(), PopulationLoader::kLandmarks);
    // The leaves' data files go to disk together, in one commit, before anything reads them;
    // a copy that fails before the commit has written none of them.
    auto dataFiles = std::make_unique<NFileBatch>();
    // Initialised by position: the four empty braces stand for oldLeaves, newLeaves, copies and
    // createdTables, so a new field in CopyState has to be matched here.
    CopyState state{paths, NString(suffix), newNode->GetProject(), {}, {}, {}, {},
                    dataFiles.get()};
    std::vector<NPopulation*> builtSource;
    std::vector<NPopulation*> builtTarget;
    bool ok = NPopulation::LoadPairTables(source, builtSource);
    if (ok)
    {
        CopyTree(source, newNode, state);
        // Evaluated left to right and stopped at the first failure: the new node's tables are
        // loaded only after the commit has put the leaves' files on disk.
        ok = (s_failureHook == nullptr || !s_failureHook()) && dataFiles->Commit() &&
             NPopulation::LoadPairTables(newNode, builtTarget);
    }
    // Cleared before the batch is destroyed, since state outlives it and would keep a dangling
    // pointer.
    state.dataFiles = nullptr;
    dataFiles.reset(); // what was staged and not committed is removed
    if (ok)
    {
        // A copy made below a parent needs its own column in the parent's table if one is loaded;
        // a root copy has no parent.
        if (NodePairTable* parentTable =
                newNode->GetParent() != nullptr ? newNode->GetParent()->GetMatchTable() : nullptr)
            parentTable->FollowChildren();
        // The file written next holds the copied anchors.
        if (!landmarksNotCopied)
            CopyLandmarks(source, newNode, state.oldLeaves, state.newLeaves, false);
        // A failed write counts as a failed copy, so the node is removed below although its tree
        // was complete.
        ok = newNode->GetRoot()->WriteFile();
    }
    // Dropped on success and failure alike, and before the node is deleted, because the lists
    // point to nodes of the new tree.
    NPopulation::DeletePairTables(builtTarget);
    NPopulation::DeletePairTables(state.createdTables);
    NPopulation::DeletePairTables(builtSource);
    landmarks.UnloadAll(); // before a failed copy's nodes go
    folders.reset();
    if (!ok)
    {
        // The name is copied out before the node is deleted, as the message still needs it.
        // newNode is the caller's own pointer and becomes null.
        NString name(newNode->GetName());
        DeleteSubtree(newNode);
        newNode = nullptr;
        ShowMessage(nullptr, NMessageKind::Error, NStr("Copy MatchSet"),
                    NString(NStr("The match set '"), name, NStr("' could not be copied.")),
                    NStr(""), -1);
        return false;
    }
    // Only a source that is itself a root brings classes. They go to the root above the new node,
    // which is the target's root when the copy was made as a child. Classes that could not be
    // created do not change the answer.
    if (source->GetParent() == nullptr && source->GetRootData() != nullptr &&
        state.project != nullptr)
    {
        NClassRoot& classes = newNode->GetRoot()->GetRootData()->GetClassRoot();
        CopyClass(&source->GetRootData()->GetClassRoot(), &classes, state);
    }
    return true;
}

NPopulation* CreateRootCopy(NProject& project, NPopulation* source, const CopyPaths& paths,
                            int position)
{
    NString name;
    NString suffix;
    MakeCopyName(source, project, name, suffix);
    NPopulation* made = project.GetContainer().CreateMatchSet(
        name, source->GetKind(), true, source->GetComment(), source->IsSeries(), position);
    if (made == nullptr)
        return nullptr;
    // On failure the node has already been deleted inside the call, so made must not be used
    // again.
    if (!CopyMatchSetContent(source, made, paths, suffix, false))
        return nullptr;
    return made;
}

NPopulation* CreateChildCopy(NPopulation* target, NPopulation* source, const CopyPaths& paths,
                             int position, bool landmarksNotCopied)
{
    // Names are checked against the target's project, which may differ from the source's; without
    // a project no copy is made.
    NProject* project = target->GetProject();
    if (project == nullptr)
        return nullptr;
    NString name;
    NString suffix;
    MakeCopyName(source, *project, name, suffix);
    NPopulation* made = target->CreateLike(name, *source, position);
    if (made == nullptr)
        return nullptr;
    if (!CopyMatchSetContent(source, made, paths, suffix, landmarksNotCopied))
        return nullptr;
    return made;
}

// Both leaves must lie under roots that have root data, as it is dereferenced unchecked. If tables
// or an open MS-Run are missing, nothing changes, not even the matched flag.
void CopyRunMatches(NPopulationLeaf& source, NPopulationLeaf& derived)
{
    MatchSetTables* from = MatchSetTables::Of(source.GetRoot()->GetRootData()->GetMatchSet());
    MatchSetTables* to = MatchSetTables::Of(derived.GetRoot()->GetRootData()->GetMatchSet());
    Gel* a = source.GetOpenGel();
    Gel* b = derived.GetOpenGel();
    if (from == nullptr || to == nullptr || a == nullptr || b == nullptr)
        return;
    from->UpdateAllMatches();
    const NDynamicArray<BaseSpot*>& peaks = b->GetSpotsManager()->GetSpots();
    std::vector<std::vector<BaseSpot*>> lists;
    for (int i = peaks.GetCount(); i-- > 0;)
    {
        // Peaks correspond by id: a derived peak belongs to the match of the source peak with the
        // same id. Without such a peak, or if it is unmatched, the derived peak stays unpaired.
        BaseSpot* original = a->GetSpotsManager()->FindSpot(peaks[i]->GetId());
        const int match = original != nullptr ? from->GetTable().FindPairOfPeak(original) : -1;
        if (match < 0)
            continue;
        std::vector<BaseSpot*> list;
        from->GetTable().GetPairPeaks(match, list);
        // The derived peak joins the whole match: if source peak 7 is matched with q, the list
        // becomes 7, q and the derived peak 7.
        if (std::find(list.begin(), list.end(), peaks[i]) == list.end())
            list.push_back(peaks[i]);
        lists.push_back(std::move(list));
    }
    // Recorded only after all matches have been read. Both leaves may share a root, and pairing
    // during the loop above would then change the table being read.
    for (const std::vector<BaseSpot*>& list : lists)
        to->GetTable().PairPeaks(list);
    derived.SetHasMatches(source.HasMatches());
}
