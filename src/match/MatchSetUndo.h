#pragma once

#include "command/NUndo.h"
#include "match/PairTableSnapShot.h"

#include <memory>
#include <vector>

class BasePairTable;
class NCmd;
class NUndoList;

/// The undo record of a command that changes stored matches: the rows of every node table of
/// the match set, exchanged with the current ones when applied (the same record undoes and
/// redoes), after which the flat table is emptied and its rebuild scheduled.
class MatchSetUndo : public NUndo
{
public:
    /// A record of command for set (not owned; it outlives its undo list).
    MatchSetUndo(NCmd* command, BasePairTable& set);
    ~MatchSetUndo() override;

    /// One snapshot per node with a table that is not an MS-Run leaf, the last node first.
    void TakeSnapshots();
    void Apply() override;
    /// Takes the snapshots when none were taken.
    void SaveState() override;
    [[nodiscard]] int GetSnapshotCount() const { return int(m_snapshots.size()); }

private:
    BasePairTable& m_set;
    std::vector<std::unique_ptr<PairTableSnapShot>> m_snapshots;
    bool m_taken = false;
};

/// Records the stored matches of set before command changes them, on list; nothing for a
/// null set.
void PushMatchSetUndo(NCmd* command, BasePairTable* set, NUndoList& list);
