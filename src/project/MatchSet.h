#pragma once

#include "base/NModificationNotifier.h"
#include "project/LoadedMatches.h"

#include <memory>

class NPopulation;

/// The loaded matches of a match-set tree, held in the root's data while a user has the
/// matches loaded (PopulationLoader). What the matching library makes of them (the installed
/// LoadedMatches maker) lives as long as it does. Its listeners are told when it goes.
/// User-interface thread only.
class MatchSet : public NModificationNotifier::Object
{
public:
    /// The match set of root's tree; root outlives it.
    explicit MatchSet(NPopulation& root)
        : m_root(root), m_loaded(LoadedMatches::Get() != nullptr ? LoadedMatches::Get()(*this)
                                                                 : nullptr)
    {
    }
    MatchSet(const MatchSet&) = delete;
    MatchSet& operator=(const MatchSet&) = delete;

    [[nodiscard]] NPopulation& GetRoot() const { return m_root; }
    /// The matching library's part; null when none is installed.
    [[nodiscard]] LoadedMatches* GetLoaded() const { return m_loaded.get(); }

private:
    NPopulation& m_root; // not owned
    std::unique_ptr<LoadedMatches> m_loaded;
};
