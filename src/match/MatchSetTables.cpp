/*
 * Holds the matches of a loaded match set in two layers: a pair table per tree node and one flat
 * table over the whole tree. The constructor opens the MS-Runs, loads the node tables and then
 * updates the flat table; the destructor clears the flat table before it drops the node tables.
 * m_gels keeps the runs open meanwhile, and SyncGels brings it back in line when leaves have
 * changed. Copying a leaf's matches edits the node table directly or goes through the flat table,
 * and both ways end by scheduling an update of the latter. The functions taking a sheet reach the
 * tables through its match set.
 */
#include "match/MatchSetTables.h"

#include "match/MatchGroups.h"
#include "match/MatchSetUndo.h"
#include "match/PopulationPairTable.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "project/MatchSet.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "sheets/Sheet.h"

#include "base/NStr.h"
#include "base/NString.h"
#include "base/MessageBox.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace
{
std::unique_ptr<LoadedMatches> MakeTables(MatchSet& set)
{
    return std::make_unique<MatchSetTables>(set);
}
} // namespace

MatchSetTables::MatchSetTables(MatchSet& set) : m_set(set), m_table(&set.GetRoot(), &set)
{
    NPopulation* root = &set.GetRoot();
    // The MS-Runs stay open while the matches are loaded: the leaves' rows are their peaks.
    std::vector<NPopulationLeaf*> leaves;
    root->CollectAllLeaves(leaves, false);
    // Slot i belongs to leaf i only here; SyncGels later appends and erases, so m_gels must not be
    // indexed by leaf.
    m_gels.resize(leaves.size());
    for (std::size_t i = leaves.size(); i-- > 0;)
        if (!NPopulationLeaf::OpenGel(*leaves[i], m_gels[i]))
        {
            // A single run that cannot be opened ends the loading: the runs opened so far are let
            // go, m_holdsAllGels is not set and no pair table is loaded.
            m_gels.clear();
            return;
        }
    m_holdsAllGels = true;
    // The loader kept the stored elements as text: the tables read them instead.
    std::vector<NPopulation*> nodes;
    NPopulation::CollectAllNodes(root, nodes);
    for (NPopulation* node : nodes)
        node->SetPairTableLoaded(false);
    m_loaded = LoadPairTables(root);
    (void)m_table.UpdateAllMatches(false);
}

// The flat table goes first, while the node tables still exist. The runs in m_gels are released
// only after this body, as members are destroyed last, so they outlive the node tables.
MatchSetTables::~MatchSetTables()
{
    m_table.Clear();
    DropPairTables(&m_set.GetRoot());
    std::vector<NPopulation*> nodes;
    NPopulation::CollectAllNodes(&m_set.GetRoot(), nodes);
    for (NPopulation* node : nodes)
        node->SetPairTableLoaded(false);
}

// The leading :: reaches the free function of that name; without it the method would call itself.
void MatchSetTables::UpdatePairTable(NPopulation* node)
{
    ::UpdatePairTable(node);
}

void MatchSetTables::CopyLeafMatches(NPopulationLeaf& source, NPopulationLeaf& copy)
{
    NPopulation* parent = copy.GetParent();
    // SyncGels stands last because it can open runs and show an error message; that should happen
    // only when both leaves are in this tree and have parents.
    if (parent == nullptr || source.GetParent() == nullptr ||
        source.GetRoot() != &m_set.GetRoot() || copy.GetRoot() != &m_set.GetRoot() ||
        !SyncGels())
        return;
    // Leaves under different parents have no common node table with a column for each, so their
    // matches are copied by way of the flat table.
    if (source.GetParent() != parent)
    {
        CopyMatchesAcrossNodes(source, copy);
        return;
    }
    ::UpdatePairTable(parent);
    PopulationPairTable* table = PopulationPairTable::Of(parent);
    const PopulationPairTable* from = PopulationPairTable::Of(&source);
    PopulationPairTable* to = PopulationPairTable::Of(&copy);
    if (table == nullptr || from == nullptr || to == nullptr)
        return;
    // The copy's rows follow the peaks it was given after its table was made.
    std::vector<int> moved;
    to->Synchronise(moved);
    const int sourceColumn = table->FindGelColumn(&source);
    const int copyColumn = table->FindGelColumn(&copy);
    if (sourceColumn < 0 || copyColumn < 0)
        return;
    // A leaf's rows are its peaks by identifier, each row named by its peak's identifier.
    std::unordered_map<int, int> rowOfPeak;
    for (int row = 0; row < to->GetRowCount(); ++row)
        rowOfPeak.emplace(to->GetRow(row).id, row);
    bool added = false;
    // Entries are row numbers in the leaf tables and differ between source and copy, so they are
    // translated through the peak identifier. If identifier 17 is row 4 of the source and row 2 of
    // the copy, each parent row with 4 in the source's column gets 2 in the copy's column.
    for (int row = 0; row < table->GetRowCount(); ++row)
    {
        const PopulationPairTable::Cell& entries = table->GetCell(row, sourceColumn);
        for (const std::int32_t entry : entries)
        {
            if (entry < 0 || entry >= from->GetRowCount())
                continue;
            const auto found = rowOfPeak.find(from->GetRow(entry).id);
            // The copy may lack some of the source's peaks; their entries are left out.
            if (found == rowOfPeak.end())
                continue;
            PopulationPairTable::Cell& cell = table->GetCell(row, copyColumn);
            // Testing for the entry first means that copying twice adds nothing and does not mark
            // the table as modified.
            if (std::find(cell.begin(), cell.end(), found->second) == cell.end())
            {
                cell.push_back(found->second);
                added = true;
            }
        }
    }
    if (added)
    {
        // The cells were changed directly, so the parent links have to be rebuilt from them before
        // the table is used further.
        table->RebuildParentLinks();
        table->SetModified(true);
    }
    // Done even when no entry was added, since the update and synchronising above may already have
    // changed the node tables.
    m_table.ClearAndScheduleUpdate();
}

void MatchSetTables::CopyMatchesAcrossNodes(NPopulationLeaf& source, NPopulationLeaf& copy)
{
    Gel* original = source.GetOpenGel();
    Gel* derived = copy.GetOpenGel();
    if (original == nullptr || derived == nullptr)
        return;
    // The copy's node and those above it take the new nodes as columns; the copy's rows follow
    // the peaks it holds now.
    for (NPopulation* node = copy.GetParent(); node != nullptr; node = node->GetParent())
        ::UpdatePairTable(node);
    if (PopulationPairTable* rows = PopulationPairTable::Of(&copy))
    {
        std::vector<int> moved;
        rows->Synchronise(moved);
    }
    (void)m_table.UpdateAllMatches(false);
    // Each copied peak joins the match of the source peak of its identifier.
    const NDynamicArray<BaseSpot*>& peaks = derived->GetSpotsManager()->GetSpots();
    // All groups are gathered before PairPeakGroups is called, so the match indices are looked up
    // and used while the table is still unchanged.
    std::vector<std::vector<BaseSpot*>> groups;
    for (int i = peaks.GetCount() - 1; i >= 0; --i)
    {
        const BaseSpot* peak = original->GetSpotsManager()->FindSpot(peaks[i]->GetId());
        // A peak whose identifier the source does not have ends up with -1, as does one whose
        // source peak is unmatched, and both are skipped.
        const int match = peak != nullptr ? m_table.FindPairOfPeak(peak) : -1;
        if (match < 0)
            continue;
        std::vector<BaseSpot*> group;
        m_table.GetPairPeaks(match, group);
        // The group is the whole existing match plus the copied peak: a match of source peak 17
        // with a peak of another run becomes a group of three with the copy's 17.
        if (std::find(group.begin(), group.end(), peaks[i]) == group.end())
            group.push_back(peaks[i]);
        groups.push_back(std::move(group));
    }
    if (!groups.empty())
        m_table.PairPeakGroups(groups);
    m_table.ClearAndScheduleUpdate();
}

// Works in two steps, first taking hold of runs not yet held, then letting go of those no leaf has
// open. On failure it returns before the second step, and the runs taken so far stay held.
bool MatchSetTables::SyncGels()
{
    std::vector<NPopulationLeaf*> leaves;
    m_set.GetRoot().CollectAllLeaves(leaves, false);
    for (std::size_t i = leaves.size(); i-- > 0;)
    {
        Gel* open = leaves[i]->GetOpenGel();
        const auto holds = [open](const Ptr<Gel>& held) { return held.Get() == open; };
        // A run that is open but not held here is still taken through OpenGel, because otherwise
        // it could be closed while the tables use its peaks.
        if (open != nullptr && std::any_of(m_gels.begin(), m_gels.end(), holds))
            continue;
        Ptr<Gel> gel;
        if (!NPopulationLeaf::OpenGel(*leaves[i], gel))
        {
            NString name;
            leaves[i]->GetDataID().GetPath().GetBaseNameAndExtension(name);
            ShowMessage(nullptr, NMessageKind::Error, NStr("Load MatchSet"), NStr("Loading error"),
                        NString(NStr("The MS-Run '"), name, NStr("' could not be loaded.")), -1);
            return false;
        }
        m_gels.push_back(gel);
    }
    // Going backwards keeps the indices still to be visited valid when an element is erased.
    for (std::size_t i = m_gels.size(); i-- > 0;)
    {
        const Gel* held = m_gels[i].Get();
        const auto opens = [held](const NPopulationLeaf* leaf)
        { return leaf->GetOpenGel() == held; };
        if (std::none_of(leaves.begin(), leaves.end(), opens))
            m_gels.erase(m_gels.begin() + std::ptrdiff_t(i));
    }
    return true;
}

void MatchSetTables::ClearAndScheduleUpdate()
{
    m_table.ClearAndScheduleUpdate();
}

void MatchSetTables::UpdateAllMatches()
{
    (void)m_table.UpdateAllMatches(false);
}

int MatchSetTables::GetOwnMatchCount() const
{
    const int count = m_table.GetVectorPairCount();
    // A negative vector count means there is none to use, and the table's pair count is taken
    // instead; 0 is a valid count and is returned as it is.
    return count >= 0 ? count : m_table.GetPairCount();
}

void MatchSetTables::SelectPeakWithMatches(Sheet& sheet, BaseSpot& peak, bool select)
{
    ::SelectPeakWithMatches(&sheet, &peak, select);
}

void MatchSetTables::GetMatchesInGel(int match, const Gel& gel, NDynamicArray<BaseSpot*>& out)
{
    std::vector<BaseSpot*> peaks;
    m_table.GetMatchesInGel(match, &gel, peaks);
    // Removing as many elements as the array holds empties it, so results of an earlier call do
    // not remain.
    out.RemoveLast(out.GetCount());
    for (BaseSpot* peak : peaks)
        (void)out.Add(peak);
}

void MatchSetTables::Install()
{
    (void)LoadedMatches::Install(&MakeTables);
    (void)NodePairTable::Install(&PopulationPairTable::Make);
}

MatchSetTables* MatchSetTables::Of(const MatchSet* set)
{
    // The cast gives null both when nothing is loaded and when the loaded object is of another
    // type, so callers test one pointer for all cases.
    return set != nullptr ? dynamic_cast<MatchSetTables*>(set->GetLoaded()) : nullptr;
}

MatchSetTables* MatchSetTablesOfSheet(Sheet& sheet)
{
    return MatchSetTables::Of(sheet.GetMatchSet());
}

void PushMatchSetUndoOfSheet(NCmd* command, Sheet& sheet)
{
    if (MatchSetTables* tables = MatchSetTablesOfSheet(sheet))
        PushMatchSetUndo(command, &tables->GetTable(), tables->GetUndoList());
}

bool AnyGelMatchedInSheet(Sheet& sheet, const NDynamicArray<Gel*>& gels)
{
    MatchSetTables* tables = MatchSetTablesOfSheet(sheet);
    if (tables == nullptr)
        return false;
    const NPopulation* root = tables->GetTable().GetRoot();
    // A run counts as soon as its leaf is in this match set's tree; its pairs are not looked at.
    // Null entries and runs without a leaf are passed over.
    for (int i = 0; i < gels.GetCount(); ++i)
        if (NPopulationLeaf* leaf = gels[i] != nullptr ? gels[i]->GetLeaf() : nullptr)
            if (leaf->GetRoot() == root)
                return true;
    return false;
}

void ClearMatchTableOfSheet(Sheet& sheet)
{
    if (MatchSetTables* tables = MatchSetTablesOfSheet(sheet))
        tables->GetTable().ClearAndScheduleUpdate();
}
