#include "project/MatchSetsOfGels.h"

#include "base/MessageBox.h"
#include "base/NStr.h"
#include "msrun/Gel.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"

NPopulation* GetCommonMatchSetNode(const NDynamicArray<Gel*>& gels, const NBaseString& title)
{
    std::vector<NPopulation*> leaves;
    bool missing = gels.GetCount() == 0;
    for (Gel* gel : gels)
    {
        NPopulation* leaf = gel != nullptr ? gel->GetLeaf() : nullptr;
        if (leaf == nullptr)
            missing = true;
        else
            leaves.push_back(leaf);
    }
    NPopulation* node = missing ? nullptr : NPopulation::FindCommonAncestor(leaves);
    while (node != nullptr && NPopulation::IsIndividuallyDetected(node))
        node = node->GetParent();
    if (node == nullptr)
        ShowMessage(nullptr, NMessageKind::Warning, title, NStr("Cannnot be done"),
                    NStr("The selected MS-Runs are not in the same matchSet."), -1);
    return node;
}
