/*
 * Determines which node of the population tree another node is matched against, and uses this to
 * count the matches that a new matching would clear. ConfirmClearingMatches joins the parts: it
 * stamps the paths from the runs to the root, then looks only at stamped children and counts the
 * pairs each shares with its partner. The stamp is one counter for the whole program, so
 * IsStampedInPass answers for the latest StampAncestorsOfGels call and must be asked before the
 * next one.
 */
#include "match/MatchPartners.h"

#include "base/MessageBox.h"
#include "base/NString.h"
#include "base/QuestionKey.h"
#include "match/PopulationPairTable.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"

#include <string>

namespace
{
// Stamps run from a value no node carries at creation; each pass takes the next one.
std::int32_t s_pass = 0x4d000000;
} // namespace

NPopulation* GetMatchPartner(const NPopulation* node)
{
    const NPopulation* parent = node != nullptr ? node->GetParent() : nullptr;
    if (parent == nullptr)
        return nullptr;
    if (!parent->IsSeries())
    {
        NPopulation* reference = parent->GetReference();
        return reference == node ? nullptr : reference;
    }
    // In a series A, B, C the partner of C is B and that of B is A. The test for at > 0 turns away
    // A as well as a negative index.
    const int at = parent->IndexOfChild(node);
    return at > 0 ? parent->GetChild(at - 1) : nullptr;
}

Gel* GetReferenceGel(NPopulation* node)
{
    if (node == nullptr)
        return nullptr;
    NPopulationLeaf* leaf = node->GetReferenceLeaf();
    return leaf != nullptr ? leaf->GetOpenGel() : nullptr;
}

void StampAncestorsOfGels(const std::vector<Gel*>& runs)
{
    // A new number makes the marks of earlier passes stale at once, so no walk over the tree is
    // needed to reset them.
    ++s_pass;
    for (auto it = runs.rbegin(); it != runs.rend(); ++it)
        for (NPopulation* node = *it != nullptr ? (*it)->GetLeaf() : nullptr; node != nullptr;
             node = node->GetParent())
        {
            // Each walk runs up to the root unless it meets a mark of this pass, so a marked node
            // has marked ancestors and the rest of the path can be skipped.
            if (node->GetVisitMark() == s_pass)
                break;
            node->SetVisitMark(s_pass);
        }
}

bool IsStampedInPass(const NPopulation* node)
{
    return node->GetVisitMark() == s_pass;
}

bool ConfirmClearingMatches(const std::vector<Gel*>& runs, const std::vector<NPopulation*>& nodes,
                            const NBaseString& question)
{
    StampAncestorsOfGels(runs);
    long long total = 0;
    int runCount = 0;
    for (NPopulation* b : nodes)
    {
        const PopulationPairTable* table = PopulationPairTable::Of(b);
        if (table == nullptr)
            continue;
        const std::vector<NPopulation*>& children = b->GetChildren();
        for (auto c = children.rbegin(); c != children.rend(); ++c)
        {
            if (!IsStampedInPass(*c))
                continue;
            const NPopulation* partner = GetMatchPartner(*c);
            const int kc = table->FindGelColumn(*c);
            const int kp = partner != nullptr ? table->FindGelColumn(partner) : -1;
            // Both nodes need a column in the parent's table, otherwise there are no common pairs
            // to count.
            if (kc < 0 || kp < 0)
                continue;
            const int n = table->CountCommonPairs(kp, kc);
            if (n > 0)
            {
                // Two children sharing 120 and 80 pairs with their partners give a total of 200
                // and a runCount of 2; a child sharing none adds to neither.
                total += n;
                ++runCount;
            }
        }
    }
    if (runCount == 0)
        return true;
    static const QuestionKey key;
    const std::string detail = std::to_string(runCount) + " MS-Runs are already matched. The " +
                               std::to_string(total) + " matches will be cleared.";
    return AskQuestion(nullptr, key, NStr("Matching"), question, NStr(detail.c_str()), NStr(""),
                       true, NStr("Yes"), NStr("No"), false, false);
}

const NormalizationParameter* FindPartnerNormalization(NPopulation* partner)
{
    NPopulation* parent = partner != nullptr ? partner->GetParent() : nullptr;
    if (parent == nullptr)
        return nullptr;
    std::vector<NPopulationLeaf*> leaves;
    // The search covers everything below the partner's parent, so a sibling's record can be
    // returned before one of the partner's own leaves is reached.
    parent->CollectLeaves(leaves, true);
    for (NPopulationLeaf* leaf : leaves)
    {
        if (leaf->IsFusionLeaf())
            continue;
        Gel* gel = leaf->GetOpenGel();
        if (gel == nullptr)
            continue;
        if (const NormalizationParameter* record = gel->GetSpotsManager()->GetNormalizationRecord())
            return record;
    }
    return nullptr;
}

bool GelHasPeaks(Gel* ms)
{
    if (ms == nullptr || ms->GetSpotsManager()->GetCount() == 0)
        return false;
    (void)ms->UpdatePeaksPresentFlag();
    return true;
}
