#pragma once

#include <memory>

class MatchSet;
class NUndoList;
class NPopulation;
class NPopulationLeaf;

/// What the matching library keeps for a loaded match set (its stored tables, flat table and
/// undo list). The tree only owns it; the library installs the maker at start-up.
class LoadedMatches
{
public:
    using Maker = std::unique_ptr<LoadedMatches> (*)(MatchSet& set);

    virtual ~LoadedMatches() = default;

    /// node's pair table follows its children: new children get columns, the columns of
    /// removed ones go with their entries.
    virtual void UpdatePairTable(NPopulation* node) = 0;
    /// copy, a new leaf of source's tree whose MS-Run holds copies of some of source's peaks
    /// with their identifiers, takes source's matches: the tables above it get its column (and
    /// its new nodes'), each match of a source peak gains the copy's peak of the same
    /// identifier, and the flat table's rebuild is scheduled. Nothing for leaves of another
    /// tree.
    virtual void CopyLeafMatches(NPopulationLeaf& source, NPopulationLeaf& copy) = 0;
    /// Empties the flat table and schedules its rebuild.
    virtual void ClearAndScheduleUpdate() = 0;
    /// Repairs the stored tables and rebuilds the flat table now, without progress.
    virtual void UpdateAllMatches() = 0;
    /// The undo list of the match-set records; the sheets showing the match set undo from it.
    [[nodiscard]] virtual NUndoList& GetUndoList() = 0;
    /// Whether every MS-Run of the match set opened when it was made; a match set that could
    /// not open one is not kept.
    [[nodiscard]] virtual bool HoldsAllGels() const { return true; }
    /// After the tree changed: opens the MS-Runs of new leaves and lets go of those that are no
    /// longer leaves of the match set; false when one could not be opened.
    virtual bool SyncGels() { return true; }

    /// Installs maker (null for none) and answers the one it replaces.
    static Maker Install(Maker maker);
    /// The installed maker, or null.
    [[nodiscard]] static Maker Get();
};
