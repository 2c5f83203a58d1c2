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
    : m_root(node->GetRoot()), m_name(node->GetName()), m_identifier(node->GetIdentifier())
{
    if (const PopulationPairTable* table = PopulationPairTable::Of(node))
        m_rows.assign(table->GetRows().begin(), table->GetRows().end());
}

PairTableSnapShot::~PairTableSnapShot() = default;

NPopulation* PairTableSnapShot::FindNode() const
{
    // Names may repeat in a tree (two "Control" sub-sets); the identifier may not.
    if (!m_identifier.IsNil())
        if (NPopulation* node = FindById(m_root, m_identifier))
            return node;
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
    std::vector<PopulationPairTable::PairRow> current(table->GetRows());
    table->ClearRows();
    table->GetRows() = std::move(m_rows);
    m_rows = std::move(current);
}
