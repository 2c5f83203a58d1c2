/*
 * Exchanges a kept copy of one node's pair rows with the rows the node has now. The constructor
 * copies them, and Swap looks the node up from the root again and moves rows both ways, so one
 * object serves undo and redo in turn. The root is held by plain pointer and has to outlive the
 * snapshot.
 */
#include "match/PairTableSnapShot.h"

#include "project/NPopulation.h"

#include <strings.h>

namespace
{
bool SameNameIgnoringCase(const NBaseString& a, const NBaseString& b)
{
    return a.GetLength() == b.GetLength() && strcasecmp(a.GetText(), b.GetText()) == 0;
}

/// The first descendant named name: every child of a node before the nodes below each child.
NPopulation* FindByName(NPopulation* node, const NBaseString& name)
{
    for (NPopulation* child : node->GetChildren())
        if (SameNameIgnoringCase(child->GetName(), name))
            return child;
    for (NPopulation* child : node->GetChildren())
        if (NPopulation* found = FindByName(child, name))
            return found;
    return nullptr;
}

NPopulation* FindById(NPopulation* node, const GlobalID& identifier)
{
    if (node->GetIdentifier() == identifier)
        return node;
    for (NPopulation* child : node->GetChildren())
        if (NPopulation* found = FindById(child, identifier))
            return found;
    return nullptr;
}
} // namespace

PairTableSnapShot::PairTableSnapShot(NPopulation* node)
    : m_root(node->GetRoot()), m_name(node->GetName()), m_identifier(node->GetIdentifier()),
      m_leaf(node->IsLeaf())
{
    const PopulationPairTable* table = PopulationPairTable::Of(node);
    if (table == nullptr)
        return;
    // The form is settled at construction; Swap follows m_leaf and does not ask the node again.
    if (m_leaf)
    {
        m_peakIds.reserve(table->GetRows().size());
        for (const PopulationPairTable::PairRow& row : table->GetRows())
            m_peakIds.push_back(row.id);
    }
    else
        m_rows.assign(table->GetRows().begin(), table->GetRows().end());
}

PairTableSnapShot::~PairTableSnapShot() = default;

NPopulation* PairTableSnapShot::FindNode() const
{
    // Names may repeat in a tree (two "Control" sub-sets); the identifier may not.
    if (!m_identifier.IsNil())
        if (NPopulation* node = FindById(m_root, m_identifier))
            return node;
    // FindByName looks below its argument, so the root's own name needs this separate test.
    if (SameNameIgnoringCase(m_root->GetName(), m_name))
        return m_root;
    return FindByName(m_root, m_name);
}

void PairTableSnapShot::Swap()
{
    NPopulation* node = FindNode();
    PopulationPairTable* table = node != nullptr ? PopulationPairTable::Of(node) : nullptr;
    if (table == nullptr)
        return;
    if (m_leaf)
    {
        // The restored rows of the parents name peaks by these positions; the rebuild finds
        // each peak again by its identifier.
        std::vector<PopulationPairTable::PairRow>& rows = table->GetRows();
        std::vector<std::int32_t> current;
        current.reserve(rows.size());
        for (const PopulationPairTable::PairRow& row : rows)
            current.push_back(row.id);
        rows.clear();
        rows.reserve(m_peakIds.size());
        // Row k gets one cell with the single entry k: identifiers {70, 42} become row 70 holding
        // 0 and row 42 holding 1.
        for (std::size_t k = 0; k < m_peakIds.size(); ++k)
            rows.emplace_back(1, m_peakIds[k]).cells[0].push_back(std::int32_t(k));
        m_peakIds = std::move(current);
        return;
    }
    // Copied before ClearRows empties the table and kept in m_rows afterwards, so a second Swap
    // brings this state back.
    std::vector<PopulationPairTable::PairRow> current(table->GetRows());
    table->ClearRows();
    table->GetRows() = std::move(m_rows);
    m_rows = std::move(current);
}
