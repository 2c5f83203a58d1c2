/*
 * Keeps the chosen reference of a node as a bare pointer beside its children, checks it against
 * them at each use, and matches peaks between sibling MS-Runs by identifier.
 */
#include "project/Dige.h"

#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "project/NPopulationLeaf.h"

const NRuntimeInfo Dige::s_runtimeInfo("Dige");

Dige::Dige(NProject* project) : NPopulation(project, kDige) {}

void Dige::SetReference(NPopulation* child)
{
    m_modified = true;
    // The fusion leaf can't be the reference, even when it is a child. Null drops the choice.
    if (child == nullptr || (IndexOfChild(child) >= 0 && child != GetFusionLeaf()))
        m_reference = child;
}

NPopulation* Dige::GetReference() const
{
    // A chosen child that left the node (deleted or moved) no longer counts.
    if (m_reference != nullptr && IndexOfChild(m_reference) >= 0)
        return m_reference;
    // With no valid choice the base class decides.
    return NPopulation::GetReference();
}

void Dige::DeleteChildren()
{
    // Forgotten first: a later child allocated at the same address would otherwise pass for the
    // chosen one.
    m_reference = nullptr;
    NPopulation::DeleteChildren();
}

Dige* Dige::GetParentDige(const NPopulation* node)
{
    if (node == nullptr || node->GetParent() == nullptr || !node->GetParent()->IsDige())
        return nullptr;
    // The IsDige test above is what makes this cast valid.
    return static_cast<Dige*>(node->GetParent());
}

bool Dige::IsReferenceMSRun(const Gel* gel)
{
    const NPopulationLeaf* leaf = gel != nullptr ? gel->GetLeaf() : nullptr;
    const Dige* dige = Dige::GetParentDige(leaf);
    return dige != nullptr && dige->GetReference() == leaf;
}

void Dige::GetCorrespondingPeaks(const NPopulation& node, BaseSpot& spot,
                                 std::vector<BaseSpot*>& out)
{
    out.assign(std::size_t(node.CountChildren()), nullptr);
    Gel* owner = spot.GetGel();
    std::size_t column = 0;
    for (NPopulation* child : node.GetChildren())
    {
        // The fusion leaf takes no column, so the children after it move up by one.
        if (child == node.GetFusionLeaf())
            continue;
        // A child that is no leaf, or whose MS-Run is not open, keeps its null entry.
        Gel* gel = child->IsLeaf() ? static_cast<NPopulationLeaf*>(child)->GetOpenGel() : nullptr;
        if (gel != nullptr && gel == owner)
            out[column] = &spot;
        else if (gel != nullptr)
            out[column] = gel->GetSpotsManager()->FindSpot(spot.GetId());
        ++column;
    }
}
