#include "match/MatchSetUndo.h"

#include "command/NUndoList.h"
#include "match/BasePairTable.h"
#include "match/PopulationPairTable.h"
#include "project/NPopulation.h"

MatchSetUndo::MatchSetUndo(NCmd* command, BasePairTable& set) : NUndo(command), m_set(set) {}

MatchSetUndo::~MatchSetUndo() = default;

void MatchSetUndo::TakeSnapshots()
{
    m_taken = true;
    std::vector<NPopulation*> nodes;
    NPopulation::CollectAllNodes(m_set.GetRoot(), nodes);
    // The MS-Run leaves too: their rows tell which peak each stored entry names, and peaks
    // restored by the same command's peak records come back at the positions they had.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        if (PopulationPairTable::Of(*it) != nullptr)
            m_snapshots.push_back(std::make_unique<PairTableSnapShot>(*it));
}

void MatchSetUndo::SaveState()
{
    if (!m_taken)
        TakeSnapshots();
}

void MatchSetUndo::Apply()
{
    for (auto it = m_snapshots.rbegin(); it != m_snapshots.rend(); ++it)
        (*it)->Swap();
    m_set.ClearAndScheduleUpdate();
}

void PushMatchSetUndo(NCmd* command, BasePairTable* set, NUndoList& list)
{
    if (set == nullptr)
        return;
    auto record = std::make_unique<MatchSetUndo>(command, *set);
    record->TakeSnapshots();
    list.Push(std::move(record));
}
