#pragma once

#include "base/NModificationListener.h"
#include "base/NModificationNotifier.h"
#include "base/NDynamicArray.h"
#include "msrun/GelPtr.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class BaseSpot;
class Gel;
class GelID;
class NPopulation;
class PopulationPairTable;
class SpotsManager;

/// The flat table of a match set's matches: one entry per match listing its peaks per open
/// MS-Run, rebuilt from the node tables of the tree, and a per-peak index that finds the match
/// of a peak in constant time. Every change of the stored matches or of a column's peaks
/// empties it and schedules one rebuild. User-interface thread only.
class BasePairTable
{
public:
    /// The flat table of root's tree; root outlives it. Rebuilds tell told (not owned), or the
    /// table's own notifier without one.
    explicit BasePairTable(NPopulation* root, NModificationNotifier::Object* told = nullptr);
    /// Cancels the scheduled rebuild and unregisters from the MS-Runs.
    virtual ~BasePairTable();
    BasePairTable(const BasePairTable&) = delete;
    BasePairTable& operator=(const BasePairTable&) = delete;

    [[nodiscard]] NPopulation* GetRoot() const { return m_root; }
    /// Told after every rebuild, at the next delivery of pending notifications.
    [[nodiscard]] NModificationNotifier::Object& GetNotifier() { return *m_told; }

    // Changes of the stored matches; each ends with ClearAndScheduleUpdate.
    void PairPeaks(const std::vector<BaseSpot*>& peaks);
    /// PairPeaks for each group in turn, with one rebuild at the end: the parent links are
    /// renewed between groups only where a group meets a match.
    void PairPeakGroups(const std::vector<std::vector<BaseSpot*>>& groups);
    void UnmatchPeaks(NPopulation* node, const std::vector<BaseSpot*>& peaks);
    void UnmatchGel(NPopulation* node, Gel* ms);
    /// Replaces the matches of msB within node by the pairs idsA[i] (in msA) with idsB[i].
    void AddMatchesByIds(NPopulation* node, Gel* msA, Gel* msB,
                         const std::vector<std::int32_t>& idsA,
                         const std::vector<std::int32_t>& idsB, int mode);
    /// AddMatchesByIds with the identifiers of the peaks; a peak that its MS-Run holds is
    /// taken as it is, without a lookup.
    void AddMatchesOfPeaks(NPopulation* node, Gel* msA, Gel* msB,
                           const std::vector<BaseSpot*>& peaksA,
                           const std::vector<BaseSpot*>& peaksB, int mode);
    /// Empties the flat table and schedules one rebuild at the next firing of delayed calls;
    /// while a "Detect Peaks" window is open nothing is scheduled.
    void ClearAndScheduleUpdate();

    // Rebuild.
    /// Repairs the stored tables and rebuilds the flat table from them; true.
    bool UpdateAllMatches(bool withProgress);
    /// The delayed call of ClearAndScheduleUpdate; data is the table.
    static void UpdateAllMatchesCallback(void* data);
    /// Deletes every match and column.
    void Clear();
    /// Columns for the open MS-Runs of the identities, in order.
    void SetColumns(const std::vector<Gel*>& gels);
    /// Adds the matches of the stored tables, breadth first; individually detected nodes last.
    void BuildFromPopulation(NPopulation* root);
    /// Appends one match of the peaks (peaks of MS-Runs without a column are left out).
    void AddPair(const std::vector<BaseSpot*>& peaks);

    // Queries.
    [[nodiscard]] int GetPairCount() const { return int(m_pairStart.size()) - 1; }
    [[nodiscard]] int GetColumnCount() const { return int(m_columns.size()); }
    /// Matches below this index are drawn as vectors; -1 before the first rebuild.
    [[nodiscard]] int GetVectorPairCount() const { return m_vectorPairCount; }
    /// Index of the match holding the peak; -1 for none, for a peak of an MS-Run without a
    /// column and for a position the table has no entry for.
    [[nodiscard]] int FindPairOfPeak(const BaseSpot* peak) const;
    /// The peaks of the match, the last column first; empty for an index out of range.
    void GetPairPeaks(int match, std::vector<BaseSpot*>& out) const;
    void GetMatchesInGel(int match, const Gel* ms, std::vector<BaseSpot*>& out) const;
    void GetMatchesOfPeakInGel(const BaseSpot* peak, const Gel* ms,
                               std::vector<BaseSpot*>& out) const;
    /// One flag per match: it holds one of the peaks.
    void FlagPairsOfPeaks(const std::vector<BaseSpot*>& peaks, std::vector<bool>& flags) const;
    /// The matches holding any of the peaks, ascending, each once.
    void GetPairsOfPeaks(const std::vector<BaseSpot*>& peaks, std::vector<int>& out) const;
    [[nodiscard]] int FindColumnOfGel(const Gel* ms) const;
    /// The peaks of one cell; empty when out of range.
    void GetCellSpots(int match, int column, std::vector<BaseSpot*>& out) const;
    [[nodiscard]] bool HasMatchesInGel(const Gel* ms) const;
    void GetGels(std::vector<Gel*>& out) const;
    /// The peaks below every row of node's stored table that has entries in two columns or more.
    void CollectMatchedPeaks(NPopulation* node, std::vector<BaseSpot*>& out) const;
    /// Grows at every emptying and every rebuild.
    [[nodiscard]] std::uint64_t GetModificationStamp() const { return m_stamp; }
    /// How many rebuilds ran; for the tests and the benchmark.
    [[nodiscard]] int GetUpdateCount() const { return m_updateCount; }

private:
    /// The work of AddMatchesByIds for the n pairs that pairAt(i, a, b) gives (a null peak
    /// leaves its pair out).
    void ReplaceMatches(NPopulation* node, Gel* msA, Gel* msB, std::size_t n,
                        const std::function<void(std::size_t, BaseSpot*&, BaseSpot*&)>& pairAt,
                        int mode);

    class SpotsListener : public NModificationListener<SpotsManager>
    {
    public:
        SpotsListener(BasePairTable& table, SpotsManager* spots);
        void OnNotify() override;

    private:
        BasePairTable& m_table;
    };

    struct PairGel
    {
        Ptr<Gel> gel;
        SpotsManager* spots = nullptr; // gel's, which lives as long as gel
        std::vector<int> pairOfPeak;   // by peak position; -1 for none
        std::unique_ptr<SpotsListener> listener;
    };

    struct Entry
    {
        int column;
        BaseSpot* peak; // not owned
    };

    /// What a rebuild needs of one column of a node's table.
    struct ChildColumn
    {
        const NPopulation* child;
        const NDynamicArray<BaseSpot*>* peaks; // a leaf's usable peaks, else null
        int column;                            // a leaf's flat column, else -1
    };

    void AddPairsOfPopulation(NPopulation* node, std::vector<NPopulation*>& queue);
    const std::vector<ChildColumn>& ColumnsOf(const NPopulation* node,
                                              const PopulationPairTable& table);
    /// Appends the entries below row of node's table to the match being built.
    void AddRowEntries(const NPopulation* node, const PopulationPairTable& table, int row,
                       int match);

    NPopulation* m_root; // not owned
    NModificationNotifier::Object m_notifier;
    NModificationNotifier::Object* m_told; // not owned
    std::vector<PairGel> m_columns;
    // Listeners of columns cleared while their MS-Run was notifying; deleted at the next rebuild.
    std::vector<std::unique_ptr<SpotsListener>> m_retired;
    std::vector<int> m_columnOfFile;
    std::vector<Entry> m_entries;           // every match's peaks, match after match
    std::vector<std::size_t> m_pairStart{0}; // match i holds entries [start[i], start[i + 1])
    // A deque: a rebuild walks one node's columns while it adds those of the nodes below.
    std::deque<std::pair<const NPopulation*, std::vector<ChildColumn>>> m_childColumns;
    // The column of the MS-Run last looked up; reset with the columns.
    mutable const Gel* m_lastGel = nullptr;
    mutable int m_lastColumn = -1;
    int m_vectorPairCount = -1;
    int m_updateCount = 0;
    std::uint64_t m_stamp = 0;
};

/// The peaks below row of node's stored table: a leaf entry is the peak at that position of
/// the leaf's open MS-Run (none when the MS-Run shows preview peaks or has fewer).
void CollectRowPeaks(NPopulation* node, int row, std::vector<BaseSpot*>& out);
