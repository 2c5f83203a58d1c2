/*
 * Flattens the match rows stored per population node into one list of entries, match after match,
 * with an index per column from peak position back to match. Edits go to the stored tables, empty
 * the flat one at once and leave a delayed call that rebuilds it, so queries made in between find
 * no matches. A rebuild repairs the root's stored table, sets up one column per open MS-Run, then
 * walks the tree and follows each row down to its peaks. Parent links have to be renewed around
 * edits, since adding matches reads them.
 */
#include "match/BasePairTable.h"

#include "match/PopulationPairTable.h"
#include "base/NStr.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "project/DetectPeaksWindow.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/ShowProgress.h"

#include <algorithm>
#include <functional>
#include <unordered_set>
#include <utility>

namespace
{
// The cast is unchecked, so callers test IsLeaf first; the result is null for an MS-Run that is
// not open.
Gel* OpenGelOf(const NPopulation* node)
{
    return static_cast<const NPopulationLeaf*>(node)->GetOpenGel();
}

// Follows a row down the tree. Under a leaf column a cell value is a peak position, under a group
// column it is a row number of that group's own table, which is followed in turn. Peaks are
// appended to out, which is neither emptied nor searched for duplicates.
void CollectRowPeaksOf(const NPopulation* node, const PopulationPairTable& table, int row,
                       std::vector<BaseSpot*>& out)
{
    const PopulationPairTable::PairRow& r = table.GetRow(row);
    for (const PairCells::Entry& entry : r.cells.Entries())
    {
        const int c = entry.column;
        // Leaving the loop instead of skipping the entry relies on the entries being in ascending
        // column order.
        if (c >= table.GetColumnCount())
            break;
        const NPopulation* child = table.GetColumns()[std::size_t(c)];
        if (child->IsLeaf())
        {
            Gel* gel = OpenGelOf(child);
            // Stored positions refer to the regular peak list, so they must not be applied while
            // temporary peaks stand in its place.
            if (gel == nullptr || gel->AreTemporarySpotsInstalled())
                continue;
            const NDynamicArray<BaseSpot*>& peaks = gel->GetSpotsManager()->GetSpots();
            for (std::int32_t v : entry.cell)
                if (v >= 0 && v < peaks.GetCount())
                    out.push_back(peaks[v]);
            continue;
        }
        const PopulationPairTable* sub = PopulationPairTable::Of(child);
        if (sub == nullptr)
            continue;
        for (std::int32_t v : entry.cell)
            if (v >= 0 && v < sub->GetRowCount())
                CollectRowPeaksOf(child, *sub, v, out);
    }
    (void)node;
}
} // namespace

// Appends to out without emptying it, so a caller can gather several rows; an invalid row or a
// node without a table adds nothing.
void CollectRowPeaks(NPopulation* node, int row, std::vector<BaseSpot*>& out)
{
    const PopulationPairTable* table = PopulationPairTable::Of(node);
    if (table != nullptr && row >= 0 && row < table->GetRowCount())
        CollectRowPeaksOf(node, *table, row, out);
}

BasePairTable::SpotsListener::SpotsListener(BasePairTable& table, SpotsManager* spots)
    : NModificationListener<SpotsManager>(spots), m_table(table)
{
}

// Runs inside this listener's own notification, while ClearAndScheduleUpdate takes the columns
// apart. Clear therefore only unlinks and sets aside the listener; deleting it there would destroy
// the object whose method is still running.
void BasePairTable::SpotsListener::OnNotify()
{
    if (GetObject() != nullptr)
        m_table.ClearAndScheduleUpdate();
}

BasePairTable::BasePairTable(NPopulation* root, NModificationNotifier::Object* told)
    : m_root(root), m_told(told != nullptr ? told : &m_notifier)
{
}

BasePairTable::~BasePairTable()
{
    // A call left pending would later run with a pointer to the destroyed table.
    QDelayedCallbackManager::Get().RemoveAll(this);
    Clear();
}

// Changes.

void BasePairTable::PairPeaks(const std::vector<BaseSpot*>& peaks)
{
    // New matches are stored in the root's table, whichever MS-Runs the peaks come from.
    PopulationPairTable* table = PopulationPairTable::Of(m_root);
    if (table == nullptr || peaks.empty())
        return;
    (void)table->AddMatch(peaks, 0);
    // The next AddMatch reads these links, so they must describe the row just added or extended.
    table->RebuildParentLinks();
    ClearAndScheduleUpdate();
}

void BasePairTable::PairPeakGroups(const std::vector<std::vector<BaseSpot*>>& groups)
{
    PopulationPairTable* table = PopulationPairTable::Of(m_root);
    if (table == nullptr)
        return;
    // Over MS-Runs only, AddMatch reads the links of the peaks it is given: a group of peaks
    // that no match lists appends a row and leaves every link right but its own peaks'. Those
    // are renewed before a later group meets them; a group meeting a match renews them at once.
    const bool flat = table->HasOnlyLeafColumns();
    // Peaks of rows appended since the last renewal, whose links are still out of date. For
    // example, with only leaf columns and none of the peaks matched yet, the groups {p, q}, {r,
    // s}, {q, t} collect p, q, r and s; the third group contains q, so the links are renewed
    // before it is added, and again afterwards because it meets a match. That makes two renewals
    // instead of three.
    std::unordered_set<const BaseSpot*> unlinked;
    bool changed = false;
    for (const std::vector<BaseSpot*>& peaks : groups)
    {
        if (peaks.empty())
            continue;
        if (flat && !unlinked.empty())
            for (const BaseSpot* peak : peaks)
                if (unlinked.contains(peak))
                {
                    table->RebuildParentLinks();
                    unlinked.clear();
                    break;
                }
        // Asked before AddMatch, since afterwards the table would list these peaks in any case.
        // With group columns every group counts as meeting a match, so the links are renewed each
        // time.
        const bool meets = !flat || table->ListsAnyPeak(peaks);
        (void)table->AddMatch(peaks, 0);
        changed = true;
        if (meets)
        {
            table->RebuildParentLinks();
            unlinked.clear();
        }
        else
            unlinked.insert(peaks.begin(), peaks.end());
    }
    if (!changed)
        return;
    // Covers the rows appended after the last renewal in the loop.
    if (!unlinked.empty())
        table->RebuildParentLinks();
    ClearAndScheduleUpdate();
}

// Removes the peaks from node's own table only. The parent links are not renewed here, so a caller
// that goes on to add matches does that itself, as ReplaceMatches does. Individually detected
// nodes are left untouched.
void BasePairTable::UnmatchPeaks(NPopulation* node, const std::vector<BaseSpot*>& peaks)
{
    if (node == nullptr || NPopulation::IsIndividuallyDetected(node))
        return;
    if (PopulationPairTable* table = PopulationPairTable::Of(node))
        table->RemovePeaks(peaks);
    ClearAndScheduleUpdate();
}

void BasePairTable::UnmatchGel(NPopulation* node, Gel* ms)
{
    if (ms == nullptr)
        return;
    const NDynamicArray<BaseSpot*>& all = ms->GetSpotsManager()->GetSpots();
    // Works on a copy of the list. The test for an empty list avoids taking the address of an
    // element that does not exist; two null pointers give an empty vector.
    std::vector<BaseSpot*> peaks(all.GetCount() > 0 ? &all[0] : nullptr,
                                 all.GetCount() > 0 ? &all[0] + all.GetCount() : nullptr);
    UnmatchPeaks(node, peaks);
}

void BasePairTable::AddMatchesByIds(NPopulation* node, Gel* msA, Gel* msB,
                                    const std::vector<std::int32_t>& idsA,
                                    const std::vector<std::int32_t>& idsB, int mode)
{
    // Surplus identifiers of the longer list are ignored: 5 in idsA and 3 in idsB give 3 pairs.
    const std::size_t n = std::min(idsA.size(), idsB.size());
    ReplaceMatches(
        node, msA, msB, n,
        [&](std::size_t i, BaseSpot*& a, BaseSpot*& b)
        {
            // Needs no null test for the MS-Runs, because ReplaceMatches returns before its first
            // call of this function when either is null.
            a = msA->GetSpotsManager()->FindSpot(idsA[i]);
            b = msB->GetSpotsManager()->FindSpot(idsB[i]);
        },
        mode);
}

namespace
{
/// The peak of gel with peak's identifier: peak itself when gel holds it, found by its place,
/// else looked up.
BaseSpot* PeakOfGel(Gel& gel, BaseSpot* peak)
{
    SpotsManager& spots = *gel.GetSpotsManager();
    const NDynamicArray<BaseSpot*>& all = spots.GetSpots();
    // The slot is compared with the peak itself, so a position that is out of range or now holds
    // another peak leads to the lookup by identifier. The same happens for a peak that belongs to
    // another Gel object.
    if (peak->GetGel() == &gel)
        if (const int at = peak->GetIndex(); at >= 0 && at < all.GetCount() && all[at] == peak)
            return peak;
    return spots.FindSpot(peak->GetId());
}
} // namespace

void BasePairTable::AddMatchesOfPeaks(NPopulation* node, Gel* msA, Gel* msB,
                                      const std::vector<BaseSpot*>& peaksA,
                                      const std::vector<BaseSpot*>& peaksB, int mode)
{
    const std::size_t n = std::min(peaksA.size(), peaksB.size());
    ReplaceMatches(
        node, msA, msB, n,
        [&](std::size_t i, BaseSpot*& a, BaseSpot*& b)
        {
            // The peaks in both lists must not be null, as PeakOfGel reads them; a peak with no
            // counterpart in its MS-Run comes back null and drops its pair.
            a = PeakOfGel(*msA, peaksA[i]);
            b = PeakOfGel(*msB, peaksB[i]);
        },
        mode);
}

// Takes msB's peaks out of node's table first, then adds the new pairs to the root's table, so
// node limits what is removed and not where the pairs are stored. With n = 0 it only removes.
void BasePairTable::ReplaceMatches(
    NPopulation* node, Gel* msA, Gel* msB, std::size_t n,
    const std::function<void(std::size_t, BaseSpot*&, BaseSpot*&)>& pairAt, int mode)
{
    if (node == nullptr || NPopulation::IsIndividuallyDetected(node) || msA == nullptr ||
        msB == nullptr)
        return;
    UnmatchGel(node, msB);
    PopulationPairTable* table = PopulationPairTable::Of(m_root);
    if (table == nullptr)
        return;
    // UnmatchGel may have changed rows without renewing the links, so they are put right before
    // the pairs are added, and once more afterwards.
    table->RebuildParentLinks();
    std::vector<std::pair<BaseSpot*, BaseSpot*>> pairs;
    pairs.reserve(n);
    // Pairs are handed on last first: n = 3 gives the order 2, 1, 0, less those with a peak that
    // was not found.
    for (std::size_t i = n; i-- > 0;)
    {
        BaseSpot* a = nullptr;
        BaseSpot* b = nullptr;
        pairAt(i, a, b);
        if (a != nullptr && b != nullptr)
            pairs.emplace_back(a, b);
    }
    table->AddPairs(pairs, mode);
    table->RebuildParentLinks();
    ClearAndScheduleUpdate();
}

void BasePairTable::ClearAndScheduleUpdate()
{
    // Done at once and not left to the rebuild, because the entries hold raw peak pointers that
    // may not outlast the change being reported.
    Clear();
    if (IsDetectPeaksWindowOpen())
        return;
    QDelayedCallbackManager::Get().Schedule(0, &UpdateAllMatchesCallback, this);
}

// Rebuild.

void BasePairTable::UpdateAllMatchesCallback(void* data)
{
    (void)static_cast<BasePairTable*>(data)->UpdateAllMatches(true);
}

bool BasePairTable::UpdateAllMatches(bool withProgress)
{
    // This run does the work of a scheduled call, so a pending one would only rebuild the same
    // table again.
    QDelayedCallbackManager::Get().RemoveAll(this);
    std::unique_ptr<ShowProgress> progress;
    if (withProgress)
        progress = std::make_unique<ShowProgress>(
            NStr("Update Matches"), NStr("Updating all matches. Please wait..."), 1, false, 0.1,
            true, false, -1, ShowProgress::kStatusBar);
    if (PopulationPairTable* t = PopulationPairTable::Of(m_root))
    {
        // Synchronise reads no parent links, and the second pass only compacts what
        // RemoveSingletonRows emptied: links are rebuilt only where rows moved.
        std::vector<int> map;
        t->Synchronise(map);
        t->RebuildParentLinks();
        t->RemoveSingletonRows();
        if (t->Resynchronise(map))
            t->RebuildParentLinks();
    }
    std::vector<NPopulationLeaf*> leaves;
    m_root->CollectAllLeaves(leaves, false);
    std::vector<Gel*> gels;
    // MS-Runs that are not open get no column, and the flat table leaves their peaks out.
    for (NPopulationLeaf* leaf : leaves)
        if (Gel* gel = leaf->GetOpenGel())
            gels.push_back(gel);
    SetColumns(gels);
    BuildFromPopulation(m_root);
    ++m_updateCount;
    ++m_stamp;
    // Comes last, so that whoever is told finds the new matches, counts and stamp in place.
    m_told->Changed();
    return true;
}

// Unlinks each listener before its column goes and keeps the object in m_retired until SetColumns,
// since the call may come from that very listener.
void BasePairTable::Clear()
{
    for (PairGel& column : m_columns)
    {
        column.listener->Unlink();
        m_retired.push_back(std::move(column.listener));
    }
    m_entries.clear();
    // The single 0 is where the first match will start, so GetPairCount gives 1 - 1 = 0.
    m_pairStart.assign(1, 0);
    m_columns.clear();
    m_columnOfFile.clear();
    // FindPairOfPeak uses the remembered column as an index into m_columns, so it must not outlive
    // the columns.
    m_lastGel = nullptr;
    m_lastColumn = -1;
    ++m_stamp;
}

// The order of gels becomes the column numbering used by the entries and the queries.
void BasePairTable::SetColumns(const std::vector<Gel*>& gels)
{
    Clear();
    // Deletes the listeners set aside by Clear, including those from the call just above. For that
    // reason this method must not be reached from a SpotsListener's notification.
    m_retired.clear();
    m_columns.reserve(gels.size());
    int largest = 0;
    for (Gel* gel : gels)
    {
        PairGel& column = m_columns.emplace_back();
        column.gel = gel;
        SpotsManager* spots = gel->GetSpotsManager();
        column.spots = spots;
        // Peak positions index pairOfPeak, so the peaks are numbered before the index gets one
        // slot for each.
        spots->Reindex();
        column.pairOfPeak.assign(std::size_t(spots->GetCount()), -1);
        column.listener = std::make_unique<SpotsListener>(*this, spots);
        largest = std::max(largest, int(gel->GetId().GetEntry()));
    }
    // A direct table from file entry to column: entries 3 and 7 give 8 slots, with slot 3 holding
    // 0, slot 7 holding 1 and the rest -1. A negative entry gets no slot, and FindColumnOfGel
    // answers -1 for it.
    m_columnOfFile.assign(std::size_t(largest) + 1, -1);
    for (std::size_t c = 0; c < m_columns.size(); ++c)
    {
        const int entry = m_columns[c].gel->GetId().GetEntry();
        if (entry >= 0)
            m_columnOfFile[std::size_t(entry)] = int(c);
    }
}

// Walks the tree level by level. An individually detected node is put aside with everything below
// it, since its children are queued only when it is processed itself. The second loop then adds
// these nodes, and those below them, after all other matches.
void BasePairTable::BuildFromPopulation(NPopulation* root)
{
    m_childColumns.clear();
    std::vector<NPopulation*> queue{root};
    std::vector<NPopulation*> later;
    // The vector grows during the loop, so it is walked by index; an iterator would not survive
    // push_back.
    for (std::size_t i = 0; i < queue.size(); ++i)
    {
        NPopulation* node = queue[i];
        if (node->IsLeaf())
            continue;
        if (NPopulation::IsIndividuallyDetected(node))
        {
            later.push_back(node);
            continue;
        }
        AddPairsOfPopulation(node, queue);
    }
    // Taken between the two passes: with 40 matches so far and 10 from the nodes put aside,
    // indices 0 to 39 lie below the limit and 40 to 49 do not.
    m_vectorPairCount = GetPairCount();
    for (std::size_t i = 0; i < later.size(); ++i)
        if (!later[i]->IsLeaf())
            AddPairsOfPopulation(later[i], later);
}

void BasePairTable::AddPairsOfPopulation(NPopulation* node, std::vector<NPopulation*>& queue)
{
    if (const PopulationPairTable* table = PopulationPairTable::Of(node))
    {
        const bool hasParent = node->GetParent() != nullptr;
        for (int i = 0; i < table->GetRowCount(); ++i)
        {
            // A row with a parent row is already part of the match that AddRowEntries built from
            // above; adding it here would list its peaks twice.
            if (hasParent && table->GetParentRow(i) != -1)
                continue;
            const int match = GetPairCount();
            AddRowEntries(node, *table, i, match);
            // A row that led to no usable peak leaves no empty match, and its number goes to the
            // next row. With starts {0, 3, 5}, a row adding two entries makes {0, 3, 5, 7}, while
            // a row adding none leaves them as they are.
            if (m_entries.size() > m_pairStart.back())
                m_pairStart.push_back(m_entries.size());
        }
    }
    for (NPopulation* child : node->GetChildren())
        queue.push_back(child);
}

// Looks up the children's MS-Runs, columns and peak lists once per node and rebuild.
// BuildFromPopulation empties this store first, because the peak list pointers in it are good only
// for the current columns.
const std::vector<BasePairTable::ChildColumn>& BasePairTable::ColumnsOf(
    const NPopulation* node, const PopulationPairTable& table)
{
    // Few nodes: a search from the last is cheaper than a map.
    for (auto it = m_childColumns.rbegin(); it != m_childColumns.rend(); ++it)
        if (it->first == node)
            return it->second;
    std::vector<ChildColumn> columns;
    columns.reserve(table.GetColumns().size());
    for (const NPopulation* child : table.GetColumns())
    {
        ChildColumn info{child, nullptr, -1};
        if (child->IsLeaf())
        {
            Gel* gel = OpenGelOf(child);
            info.column = FindColumnOfGel(gel);
            // A column of 0 or more also proves that gel is not null, so the test order matters.
            if (info.column >= 0 && !gel->AreTemporarySpotsInstalled())
                info.peaks = &gel->GetSpotsManager()->GetSpots();
        }
        columns.push_back(info);
    }
    m_childColumns.emplace_back(node, std::move(columns));
    return m_childColumns.back().second;
}

// The same descent as CollectRowPeaksOf, but it also records the match in the reverse index. For
// example, the value 4 under a group column leads to row 4 of that group's table, and a 12 under a
// leaf column there adds the peak at position 12. Both levels write the same match number.
void BasePairTable::AddRowEntries(const NPopulation* node, const PopulationPairTable& table,
                                  int row, int match)
{
    const std::vector<ChildColumn>& columns = ColumnsOf(node, table);
    const PopulationPairTable::PairRow& r = table.GetRow(row);
    for (const PairCells::Entry& entry : r.cells.Entries())
    {
        const std::size_t c = std::size_t(entry.column);
        if (c >= columns.size())
            break;
        const ChildColumn& info = columns[c];
        if (info.child->IsLeaf())
        {
            // Peaks of MS-Runs that are not open here have no column and are left out.
            if (info.peaks == nullptr)
                continue;
            std::vector<int>& pairOfPeak = m_columns[std::size_t(info.column)].pairOfPeak;
            for (std::int32_t v : entry.cell)
            {
                if (v < 0 || v >= info.peaks->GetCount())
                    continue;
                m_entries.push_back({info.column, (*info.peaks)[v]});
                if (std::size_t(v) >= pairOfPeak.size())
                    pairOfPeak.resize(std::size_t(v) + 1, -1);
                // If a peak occurs in more than one match, each lists it, but the index names the
                // one added last.
                pairOfPeak[std::size_t(v)] = match;
            }
            continue;
        }
        const PopulationPairTable* sub = PopulationPairTable::Of(info.child);
        if (sub == nullptr)
            continue;
        for (std::int32_t v : entry.cell)
            if (v >= 0 && v < sub->GetRowCount())
                AddRowEntries(info.child, *sub, v, match);
    }
}

// Always completes a match, even an empty one when none of the peaks has a column, unlike
// AddPairsOfPopulation. The peaks must not be null. One with a negative position is listed but
// cannot be found through FindPairOfPeak.
void BasePairTable::AddPair(const std::vector<BaseSpot*>& peaks)
{
    const int index = GetPairCount();
    for (BaseSpot* peak : peaks)
    {
        const int column = FindColumnOfGel(peak->GetGel());
        if (column < 0)
            continue;
        m_entries.push_back({column, peak});
        std::vector<int>& pairOfPeak = m_columns[std::size_t(column)].pairOfPeak;
        const int position = peak->GetIndex();
        if (position >= 0)
        {
            if (std::size_t(position) >= pairOfPeak.size())
                pairOfPeak.resize(std::size_t(position) + 1, -1);
            pairOfPeak[std::size_t(position)] = index;
        }
    }
    m_pairStart.push_back(m_entries.size());
}

// Queries.

int BasePairTable::FindColumnOfGel(const Gel* ms) const
{
    if (ms == nullptr)
        return -1;
    const int entry = ms->GetId().GetEntry();
    if (entry < 0 || std::size_t(entry) >= m_columnOfFile.size())
        return -1;
    const int column = m_columnOfFile[std::size_t(entry)];
    // Compares the object as well, so another Gel with the same file entry does not pass for the
    // column's own.
    return column >= 0 && m_columns[std::size_t(column)].gel.Get() == ms ? column : -1;
}

int BasePairTable::FindPairOfPeak(const BaseSpot* peak) const
{
    if (peak == nullptr)
        return -1;
    // Lookups come in runs of peaks of one MS-Run.
    const Gel* gel = peak->GetGel();
    // A peak without an MS-Run ends at -1 either way: null matches the initial m_lastGel with
    // column -1, or FindColumnOfGel returns -1 for it.
    if (gel != m_lastGel)
    {
        m_lastColumn = FindColumnOfGel(gel);
        m_lastGel = gel;
    }
    const int column = m_lastColumn;
    if (column < 0)
        return -1;
    // The table may lag behind the peaks until the pending rebuild: answer none there.
    const PairGel& pairGel = m_columns[std::size_t(column)];
    const std::vector<int>& pairOfPeak = pairGel.pairOfPeak;
    // The peak's MS-Run is the column's: its list is indexed here, as GetIndex would.
    pairGel.spots->Reindex();
    const int position = peak->GetNumberedIndex();
    if (position < 0 || std::size_t(position) >= pairOfPeak.size())
        return -1;
    return pairOfPeak[std::size_t(position)];
}

void BasePairTable::GetPairPeaks(int match, std::vector<BaseSpot*>& out) const
{
    out.clear();
    if (match < 0 || match >= GetPairCount())
        return;
    const std::size_t begin = m_pairStart[std::size_t(match)];
    // There is always one start more than there are matches, so this is in range for the last
    // match too.
    const std::size_t end = m_pairStart[std::size_t(match) + 1];
    // Goes through the match once per column instead of sorting. Entries in columns 0, 2, 0 come
    // out as the one of column 2, then the two of column 0 in the order they were added.
    for (int c = GetColumnCount() - 1; c >= 0; --c)
        for (std::size_t e = begin; e < end; ++e)
            if (m_entries[e].column == c)
                out.push_back(m_entries[e].peak);
}

void BasePairTable::GetCellSpots(int match, int column, std::vector<BaseSpot*>& out) const
{
    out.clear();
    if (match < 0 || match >= GetPairCount() || column < 0 || column >= GetColumnCount())
        return;
    for (std::size_t e = m_pairStart[std::size_t(match)]; e < m_pairStart[std::size_t(match) + 1];
         ++e)
        if (m_entries[e].column == column)
            out.push_back(m_entries[e].peak);
}

void BasePairTable::GetMatchesInGel(int match, const Gel* ms, std::vector<BaseSpot*>& out) const
{
    // An MS-Run without a column gives -1, for which GetCellSpots leaves out empty.
    GetCellSpots(match, FindColumnOfGel(ms), out);
}

void BasePairTable::GetMatchesOfPeakInGel(const BaseSpot* peak, const Gel* ms,
                                          std::vector<BaseSpot*>& out) const
{
    // A peak without a match passes -1 on, which also ends in an empty out.
    GetMatchesInGel(FindPairOfPeak(peak), ms, out);
}

void BasePairTable::FlagPairsOfPeaks(const std::vector<BaseSpot*>& peaks,
                                     std::vector<bool>& flags) const
{
    flags.assign(std::size_t(GetPairCount()), false);
    for (const BaseSpot* peak : peaks)
    {
        const int match = FindPairOfPeak(peak);
        if (match >= 0)
            flags[std::size_t(match)] = true;
    }
}

// Going through flags gives the order and removes repeats: peaks in matches 5, 2 and 5 yield 2, 5.
void BasePairTable::GetPairsOfPeaks(const std::vector<BaseSpot*>& peaks,
                                    std::vector<int>& out) const
{
    std::vector<bool> flags;
    FlagPairsOfPeaks(peaks, flags);
    out.clear();
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i])
            out.push_back(int(i));
}

bool BasePairTable::HasMatchesInGel(const Gel* ms) const
{
    const int column = FindColumnOfGel(ms);
    if (column < 0)
        return false;
    // Reads the entries of all matches until one fits, so the cost grows with the whole table.
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [column](const Entry& e) { return e.column == column; });
}

void BasePairTable::GetGels(std::vector<Gel*>& out) const
{
    out.clear();
    // Keeps column order, so a position in out is also a column number.
    for (const PairGel& column : m_columns)
        out.push_back(column.gel.Get());
}

// Reads the stored table and not the flat one, so it also answers while a rebuild is pending.
void BasePairTable::CollectMatchedPeaks(NPopulation* node, std::vector<BaseSpot*>& out) const
{
    out.clear();
    const PopulationPairTable* table = PopulationPairTable::Of(node);
    if (table == nullptr)
        return;
    for (int i = 0; i < table->GetRowCount(); ++i)
        if (table->GetRow(i).CountFilledCells() >= 2)
            CollectRowPeaksOf(node, *table, i, out);
}
