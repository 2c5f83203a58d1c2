#pragma once

#include "base/NModificationNotifier.h"

class NPopulation;

/// The loaded matches of a match-set tree, held in the root's data while a user has the
/// matches loaded (PopulationLoader). It holds no match yet: the stored pair tables stay as the
/// file holds them. Its listeners are told when it goes. User-interface thread only.
class MatchSet : public NModificationNotifier::Object
{
public:
    /// The match set of root's tree; root outlives it.
    explicit MatchSet(NPopulation& root) : m_root(root) {}
    MatchSet(const MatchSet&) = delete;
    MatchSet& operator=(const MatchSet&) = delete;

    [[nodiscard]] NPopulation& GetRoot() const { return m_root; }

private:
    NPopulation& m_root; // not owned
};
