#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/GelHost.h"
#include "msrun/SpotsManager.h"
#include "project/MatchSetsOfGels.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NodePairTable.h"
#include "ui/ApplicationQuestion.h"

#include <algorithm>
#include <vector>

// Matches of a node.

bool NPopulation::IsMatchSelected(int match)
{
    const NodePairTable* table = m_matchTable.get();
    if (table == nullptr)
        return false;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
    {
        NPopulation* child = *it;
        const int column = table->FindGelColumn(child);
        for (const std::int32_t entry : table->GetEntries(match, column))
            if (child->IsMatchSelected(entry))
                return true;
    }
    return false;
}

void NPopulation::CollectMatchPeaks(int match, std::vector<BaseSpot*>& peaks)
{
    const NodePairTable* table = m_matchTable.get();
    if (table == nullptr)
        return;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
    {
        NPopulation* child = *it;
        const int column = table->FindGelColumn(child);
        for (const std::int32_t entry : table->GetEntries(match, column))
            child->CollectMatchPeaks(entry, peaks);
    }
}

namespace
{
/// The peak at position of the leaf's open MS-Run; null outside its peaks.
BaseSpot* PeakAt(const NPopulationLeaf& leaf, int position)
{
    Gel* gel = leaf.GetOpenGel();
    if (gel == nullptr || position < 0)
        return nullptr;
    const NDynamicArray<BaseSpot*>& spots = gel->GetSpotsManager()->GetSpots();
    return position < spots.GetCount() ? spots[position] : nullptr;
}
} // namespace

bool NPopulationLeaf::IsMatchSelected(int match)
{
    const BaseSpot* peak = PeakAt(*this, match);
    return peak != nullptr && GelHost::Get().IsSpotSelected(*GetOpenGel(), *peak);
}

void NPopulationLeaf::CollectMatchPeaks(int match, std::vector<BaseSpot*>& peaks)
{
    // The preview peaks of a detection are not the positions the tables hold.
    if (Gel* gel = GetOpenGel(); gel == nullptr || gel->AreTemporarySpotsInstalled())
        return;
    if (BaseSpot* peak = PeakAt(*this, match))
        peaks.push_back(peak);
}

void NPopulation::MatchesListener::OnNotify()
{
    if (GetObject() == nullptr)
        return;
    if (const NPopulation* parent = m_node.GetParent())
        if (const NodePairTable* table = parent->GetMatchTable())
        {
            const int column = table->FindGelColumn(&m_node);
            m_node.m_hasMatches = column >= 0 && table->CountFilledRows(column) > 0;
        }
    m_node.m_view.Refresh();
}

void NPopulation::NotifyPeakListeners(NPopulation* root)
{
    NDynamicArray<Gel*> gels;
    root->GetOpenGels(gels, true);
    for (int i = 0; i < gels.GetCount(); ++i)
        gels[i]->GetSpotsManager()->Notify();
}

// Choosing a match set.

void FindMatchSetsOfGels(const std::vector<Gel*>& gels, std::vector<NPopulation*>& nodes,
                         std::vector<NString>* names, bool allowDige)
{
    struct Found
    {
        NPopulation* node;
        int depth;
    };
    std::vector<Found> found;
    for (std::size_t i = gels.size(); i-- > 0;)
        for (std::size_t j = i; j-- > 0;)
        {
            NPopulation* a = gels[i] != nullptr ? gels[i]->GetLeaf() : nullptr;
            NPopulation* b = gels[j] != nullptr ? gels[j]->GetLeaf() : nullptr;
            NPopulation* node =
                a != nullptr && b != nullptr ? NPopulation::CommonAncestor(a, b) : nullptr;
            if (node == nullptr || node->IsLeaf() || (node->IsDige() && !allowDige))
                continue;
            if (std::any_of(found.begin(), found.end(),
                            [node](const Found& f) { return f.node == node; }))
                continue;
            int depth = 0;
            for (const NPopulation* up = node->GetParent(); up != nullptr; up = up->GetParent())
                ++depth;
            found.push_back({node, depth});
        }
    // By depth; within a depth the last found first.
    std::reverse(found.begin(), found.end());
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& x, const Found& y) { return x.depth < y.depth; });
    nodes.clear();
    if (names != nullptr)
        names->clear();
    for (const Found& f : found)
    {
        nodes.push_back(f.node);
        if (names != nullptr)
            names->push_back(f.node->GetName());
    }
}

void NPopulation::ListCandidateMatchSets(const std::vector<Gel*>& gels,
                                         std::vector<NPopulation*>& nodes,
                                         std::vector<NString>& labels, bool allowDige,
                                         bool markUnnormalised)
{
    std::vector<NPopulation*> found;
    FindMatchSetsOfGels(gels, found, nullptr, allowDige);
    for (NPopulation* node : found)
    {
        NPopulation* reference = node->GetReference();
        NString label(node->GetName(), NStr("   ( "));
        if (reference != nullptr)
        {
            NString name;
            reference->GetFileName(name);
            label.Append(name);
        }
        const NodePairTable* table = node->GetMatchTable();
        const int referenceColumn =
            table != nullptr && reference != nullptr ? table->FindGelColumn(reference) : -1;
        for (NPopulation* child : node->GetChildren())
        {
            if (child == reference)
                continue;
            NPopulationLeaf* leaf = child->GetReferenceLeaf();
            Gel* gel = leaf != nullptr ? leaf->GetOpenGel() : nullptr;
            if (gel == nullptr || std::find(gels.begin(), gels.end(), gel) == gels.end())
                continue;
            label.Append(NStr(", "));
            if (table != nullptr &&
                table->CountCommonPairs(referenceColumn, table->FindGelColumn(child)) == 0)
                label.Append(NStr("~"));
            if (markUnnormalised && !gel->GetSpotsManager()->IsNormalized())
                label.Append(NStr("*"));
            NString name;
            child->GetFileName(name);
            label.Append(name);
        }
        label.Append(NStr(")"));
        nodes.push_back(node);
        labels.push_back(label);
    }
}

bool AskMatchSetQuestion(const NBaseString& title, const NBaseString& text,
                         const NBaseString& detail, const NBaseString& yesText,
                         const NBaseString& noText, bool allowCancel)
{
    return AskQuestion(nullptr, GetApplicationQuestionKey(), title, text, detail, NStr(""), true,
                       yesText, noText, true, allowCancel);
}
