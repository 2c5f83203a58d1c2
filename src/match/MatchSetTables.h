#pragma once

#include "base/NDynamicArray.h"
#include "command/NUndoList.h"
#include "display/PaneMatchTable.h"
#include "match/BasePairTable.h"
#include "msrun/GelPtr.h"
#include "project/LoadedMatches.h"

#include <vector>

class Gel;
class MatchSet;
class NCmd;
class Sheet;

/// What a loaded match set holds here: the pair tables of its tree, read from the match-set
/// file when it is made and dropped with it, the flat table (whose rebuilds tell the match set's
/// listeners) and the undo list of the match-set undo records. The panes of its sheets read
/// the flat table through PaneMatchTable.
class MatchSetTables : public LoadedMatches, public PaneMatchTable
{
public:
    explicit MatchSetTables(MatchSet& set);
    ~MatchSetTables() override;

    /// Makes the tables of every match set loaded from now on (LoadedMatches::Install).
    static void Install();
    /// The tables of set; null for none.
    [[nodiscard]] static MatchSetTables* Of(const MatchSet* set);

    void UpdatePairTable(NPopulation* node) override;
    void CopyLeafMatches(NPopulationLeaf& source, NPopulationLeaf& copy) override;
    void ClearAndScheduleUpdate() override;
    void UpdateAllMatches() override;
    [[nodiscard]] bool HoldsAllGels() const override { return m_holdsAllGels; }
    /// Opens the MS-Runs of new leaves ("Loading error" when one cannot be opened) and lets
    /// go of those of leaves gone; the caller rebuilds the flat table.
    bool SyncGels() override;
    /// The MS-Runs held open while the matches are loaded.
    [[nodiscard]] const std::vector<Ptr<Gel>>& GetGels() const { return m_gels; }

    // What the panes read.
    [[nodiscard]] int GetMatchCount() const override { return m_table.GetPairCount(); }
    /// The matches drawn as vectors.
    [[nodiscard]] int GetOwnMatchCount() const override;
    [[nodiscard]] std::uint64_t GetModificationStamp() const override
    {
        return m_table.GetModificationStamp();
    }
    /// The match set.
    [[nodiscard]] NModificationNotifier::Object& GetNotifier() override
    {
        return m_table.GetNotifier();
    }
    void GetMatchesInGel(int match, const Gel& gel, NDynamicArray<BaseSpot*>& out) override;
    [[nodiscard]] int GetMatchIndex(const BaseSpot& spot) override
    {
        return m_table.FindPairOfPeak(&spot);
    }
    /// The free SelectPeakWithMatches.
    void SelectPeakWithMatches(Sheet& sheet, BaseSpot& peak, bool select) override;

    [[nodiscard]] BasePairTable& GetTable() { return m_table; }
    [[nodiscard]] NUndoList& GetUndoList() override { return m_undoList; }
    /// Whether the stored matches read whole.
    [[nodiscard]] bool IsLoaded() const { return m_loaded; }

private:
    /// CopyLeafMatches for a copy in another node of the tree, through the flat table.
    void CopyMatchesAcrossNodes(NPopulationLeaf& source, NPopulationLeaf& copy);

    MatchSet& m_set; // not owned; owns this
    bool m_loaded = false;
    bool m_holdsAllGels = false;
    std::vector<Ptr<Gel>> m_gels; // declared before the table, which lets go of them first
    BasePairTable m_table;
    NUndoList m_undoList{nullptr, nullptr};
};

/// The sheet's match set, when it shows one with tables.
[[nodiscard]] MatchSetTables* MatchSetTablesOfSheet(Sheet& sheet);
/// The sheet shows a match set with tables whose tree holds one of gels.
[[nodiscard]] bool AnyGelMatchedInSheet(Sheet& sheet, const NDynamicArray<Gel*>& gels);
/// Empties the flat table of the sheet's match set and schedules its rebuild.
void ClearMatchTableOfSheet(Sheet& sheet);
/// Records the sheet's stored matches before command changes them; nothing without a match set.
void PushMatchSetUndoOfSheet(NCmd* command, Sheet& sheet);
