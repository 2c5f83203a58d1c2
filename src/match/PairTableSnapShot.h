#pragma once

#include "base/NString.h"
#include "match/PopulationPairTable.h"
#include "msrun/GlobalID.h"

#include <cstdint>
#include <vector>

class NPopulation;

/// The rows of one node's pair table at a moment, exchanged with the node's rows on undo and
/// redo. The node is found again by its identifier, by its name only when no node has it. An
/// MS-Run leaf's table keeps only its peak identifiers: its row k is the peak at position k.
class PairTableSnapShot
{
public:
    /// Copies of the rows of node's table (node must have one).
    explicit PairTableSnapShot(NPopulation* node);
    virtual ~PairTableSnapShot();

    /// Exchanges the kept rows with the node's current rows; nothing when the node is gone.
    void Swap();
    /// The node of the snapshot in its tree now, or null.
    [[nodiscard]] NPopulation* FindNode() const;

private:
    NPopulation* m_root; // not owned
    NString m_name;
    GlobalID m_identifier;
    std::vector<PopulationPairTable::PairRow> m_rows;
    std::vector<std::int32_t> m_peakIds; // an MS-Run leaf's rows
    bool m_leaf = false;
};
