#pragma once

#include <memory>

class MatchSet;
class NPopulation;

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
    /// Empties the flat table and schedules its rebuild.
    virtual void ClearAndScheduleUpdate() = 0;

    /// Installs maker (null for none) and answers the one it replaces.
    static Maker Install(Maker maker);
    /// The installed maker, or null.
    [[nodiscard]] static Maker Get();
};
