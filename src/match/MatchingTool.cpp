/*
 * Carries a matching from the user's selection to the updated match set. GatherSelection fills the
 * sheet, the runs that have peaks and the nodes to work on, so it comes before RunOnSelection.
 * That method hands each node to MatchNode, which lets the virtual Match pair one child at a time
 * with its partner and adds up the totals. The matches are then rebuilt once for the whole run,
 * and children that gained pairs go through the installed normalizer when their partner's side is
 * normalized. The free functions answer the questions on the way: which nodes the runs share,
 * which children take part and which tolerances to offer.
 */
#include "match/MatchingTool.h"

#include "base/MessageBox.h"
#include "base/NNumberStr.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "base/QuestionKey.h"
#include "base/Vocabulary.h"
#include "command/NCommandManager.h"
#include "match/BasePairTable.h"
#include "match/MatchPartners.h"
#include "match/PopulationPairTable.h"
#include "msrun/Gel.h"
#include "msrun/MSImageAxes.h"
#include "msrun/SpotsManager.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/SelectionPresenter.h"
#include "sheets/Sheet.h"
#include "ui/ApplicationQuestion.h"
#include "ui/ShowProgress.h"

#include <algorithm>
#include <cmath>

namespace
{
// Shared by all tools and null until one is installed; NormalizeMatchedNodes then leaves the
// matched nodes as they are.
MatchingTool::NodeNormalizer s_normalizer = nullptr;

NPopulationLeaf* LeafOf(const Gel* gel)
{
    return gel != nullptr ? gel->GetLeaf() : nullptr;
}

// Counts the steps up to the root: 0 for the root, 1 for its children. A null node also gives 0.
int DepthOf(const NPopulation* node)
{
    int depth = 0;
    for (; node != nullptr && node->GetParent() != nullptr; node = node->GetParent())
        ++depth;
    return depth;
}

bool HasNormalization(Gel* gel)
{
    SpotsManager* spots = gel != nullptr ? gel->GetSpotsManager() : nullptr;
    return spots != nullptr && spots->GetNormalizationRecord() != nullptr;
}

/// The candidate label of a match set in the chooser.
NString CandidateLabel(NPopulation* node, const std::vector<Gel*>& runs, bool normalizationMarks)
{
    // Builds, for example, "Set A   ( Ref, ~*Run 2)": the reference first, then the children
    // taking part, with "~" for no pairs with the reference and "*" for no normalization.
    NString label(node->GetName());
    NPopulation* reference = node->GetReference();
    label.Append(NStr("   ( "), reference != nullptr ? reference->GetName() : NString::Empty());
    const PopulationPairTable* table = PopulationPairTable::Of(node);
    const int referenceColumn = table != nullptr ? table->FindGelColumn(reference) : -1;
    for (NPopulation* child : node->GetChildren())
    {
        if (child == reference)
            continue;
        // Only children whose reference gel is among the runs are listed, so the label shows what
        // the choice would affect rather than the whole node.
        Gel* gel = GetReferenceGel(child);
        if (gel == nullptr || std::find(runs.begin(), runs.end(), gel) == runs.end())
            continue;
        label.Append(NStr(", "));
        // Without a table there are no columns to compare, and the child gets the "~" just as one
        // with zero common pairs does.
        const int column = table != nullptr ? table->FindGelColumn(child) : -1;
        if (table == nullptr || table->CountCommonPairs(referenceColumn, column) == 0)
            label.Append(NStr("~"));
        if (normalizationMarks && !HasNormalization(gel))
            label.Append(NStr("*"));
        label.Append(child->GetName());
    }
    label.Append(NStr(")"));
    return label;
}

const QuestionKey& RunQuestionKey()
{
    // Built on first use and kept, so the question about clearing matches goes out under the same
    // key for each run and node.
    static const QuestionKey key;
    return key;
}

int UnitsNoticeKey()
{
    static const QuestionKey key;
    return key.GetNumber();
}

int PeaksNoticeKey()
{
    static const QuestionKey key;
    return key.GetNumber();
}
} // namespace

MatchingTool::MatchingTool(const NBaseString& title, BasePairTable* matchSet, bool silent)
    : title(title), matchSet(matchSet), silent(silent)
{
}

// The base class pairs nothing. Its false makes MatchNode stop and RunOnSelection leave the
// remaining nodes, so a tool that matches has to override it.
bool MatchingTool::Match(NPopulation* /*partner*/, NPopulation* /*run*/, int& /*created*/)
{
    return false;
}

// Hands back the normalizer that was in place, so that a caller can restore it later. Null
// uninstalls.
MatchingTool::NodeNormalizer MatchingTool::InstallNodeNormalizer(NodeNormalizer normalizer)
{
    const NodeNormalizer previous = s_normalizer;
    s_normalizer = normalizer;
    return previous;
}

// Leaves runs with peaks only, and is false when none remain or no node is settled. The runs are
// cleared first but the nodes are not: their old entries become the preselection in the chooser.
bool MatchingTool::GatherSelection(Sheet* from, bool forNormalization)
{
    sheet = from;
    runs.clear();
    if (sheet == nullptr || sheet->GetMatchSet() == nullptr)
        return false;
    NDynamicArray<Gel*> gels;
    sheet->GetSelectedGels(gels);
    // With nothing selected, the whole sheet counts as the selection.
    if (gels.GetCount() == 0)
        sheet->GetAllGels(gels);
    for (Gel* gel : gels)
        runs.push_back(gel);
    bool removed = false;
    // Goes backwards so that erasing a run doesn't shift those still to be looked at. Testing
    // before decrementing keeps the unsigned index from wrapping: three runs give 2, 1, 0.
    for (std::size_t i = runs.size(); i-- > 0;)
    {
        SpotsManager* spots = runs[i]->GetSpotsManager();
        if (spots == nullptr || spots->GetSpots().GetCount() == 0)
        {
            runs.erase(runs.begin() + std::ptrdiff_t(i));
            removed = true;
        }
    }
    // One message covers however many runs were dropped, and the work goes on with the others.
    if (removed)
        ShowMessage(nullptr, NMessageKind::Error, title,
                    forNormalization ? NStr("Some selected MS-Runs cannot be normalized")
                                     : NStr("Some selected MS-Runs cannot be matched"),
                    forNormalization
                        ? NStr("The peaks need to be detected before performing normalization.")
                        : NStr("The peaks need to be detected before matching."),
                    -1);
    if (runs.empty())
        return false;
    return ResolveCommonMatchSets(title, sheet, runs, false, nodes, true, forNormalization);
}

// Takes the common ancestor of each pair of runs as a candidate; a single candidate is used at
// once, several are offered for choice. On entry nodes holds the rows to preselect, on success the
// result, and on false it is unchanged.
bool ResolveCommonMatchSets(const NBaseString& title, Sheet* /*sheet*/,
                            const std::vector<Gel*>& runs, bool allowDige,
                            std::vector<NPopulation*>& nodes, bool multiple,
                            bool normalizationMarks)
{
    // A lone run may get a counterpart added below; the copy keeps the caller's list as it was.
    std::vector<Gel*> copy = runs;
    if (copy.size() == 1)
    {
        NPopulationLeaf* leaf = LeafOf(copy[0]);
        NPopulation* parent = leaf != nullptr ? leaf->GetParent() : nullptr;
        if (leaf != nullptr && (parent == nullptr || !parent->IsDige()))
        {
            // Climbs past the nodes this run itself stands for, up to the first with another
            // reference leaf, whose open gel becomes the second run. If the run is the reference
            // all the way up, node ends null, nothing is added and the warning below asks for more
            // runs.
            NPopulation* node = leaf;
            while (node != nullptr && node->GetReferenceLeaf() == leaf)
                node = node->GetParent();
            NPopulationLeaf* other = node != nullptr ? node->GetReferenceLeaf() : nullptr;
            if (Gel* gel = other != nullptr ? other->GetOpenGel() : nullptr)
                copy.push_back(gel);
        }
    }
    std::vector<NPopulation*> candidates;
    for (std::size_t i = 0; i < copy.size(); ++i)
        for (std::size_t j = i + 1; j < copy.size(); ++j)
        {
            NPopulationLeaf* a = LeafOf(copy[i]);
            NPopulationLeaf* b = LeafOf(copy[j]);
            if (a == nullptr || b == nullptr)
                continue;
            NPopulation* common = NPopulation::FindCommonAncestor({a, b});
            if (common == nullptr || common->IsLeaf() || (common->IsDige() && !allowDige))
                continue;
            // Several pairs often meet in the same node: three runs directly under one node make
            // three pairs but one candidate.
            if (std::find(candidates.begin(), candidates.end(), common) == candidates.end())
                candidates.push_back(common);
        }
    // Nodes nearest the root come first, and equal depths keep the order in which they were found.
    // This has to precede the building of the rows, because the chosen indices refer to this
    // order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const NPopulation* a, const NPopulation* b)
                     { return DepthOf(a) < DepthOf(b); });
    if (candidates.empty())
    {
        ShowMessage(nullptr, NMessageKind::Warning, title, NStr("Cannot be done"),
                    copy.size() == 1 ? NStr("You have to select more than one MS-Runs.")
                                     : NStr("The selected MS-Runs are not in the same matchSet."),
                    -1);
        return false;
    }
    if (candidates.size() == 1)
    {
        nodes.assign(1, candidates[0]);
        return true;
    }
    NDynamicArray<NStringArray*> rows;
    // The rows hold bare pointers, so this vector keeps the arrays alive until the chooser has
    // returned.
    std::vector<std::unique_ptr<NStringArray>> owned;
    std::vector<int> selected;
    for (std::size_t i = 0; i < candidates.size(); ++i)
    {
        owned.push_back(std::make_unique<NStringArray>());
        (void)owned.back()->Add(CandidateLabel(candidates[i], runs, normalizationMarks));
        (void)rows.Add(owned.back().get());
        if (std::find(nodes.begin(), nodes.end(), candidates[i]) != nodes.end())
            selected.push_back(int(i));
    }
    std::vector<int> chosen;
    // Cancelling and choosing nothing are treated alike: false, with the earlier nodes kept.
    if (!SelectionPresenter::Get().SelectRows(title, NStr("Please choose the MatchSet."), rows,
                                              selected, multiple, nullptr, chosen) ||
        chosen.empty())
        return false;
    nodes.clear();
    for (int index : chosen)
        nodes.push_back(candidates[std::size_t(index)]);
    return true;
}

// Looks for one node above all the runs together, where ResolveCommonMatchSets works pair by pair.
// Null comes with a message already shown, so callers need not add one.
NPopulation* FindCommonMatchSet(const NBaseString& title, const std::vector<Gel*>& runs)
{
    std::vector<NPopulation*> leaves;
    for (Gel* gel : runs)
        if (NPopulationLeaf* leaf = LeafOf(gel))
            leaves.push_back(leaf);
    // Gels without a leaf were skipped above, so a shorter list means that some run lies outside
    // the tree, and the whole request fails rather than going on with a part of the runs.
    NPopulation* node =
        leaves.size() == runs.size() ? NPopulation::FindCommonAncestor(leaves) : nullptr;
    // MatchNode does nothing for individually detected nodes, so the search moves up to the first
    // ancestor it would work on.
    while (node != nullptr && NPopulation::IsIndividuallyDetected(node))
        node = node->GetParent();
    if (node == nullptr)
        ShowMessage(nullptr, NMessageKind::Information, title, NStr("Cannnot be done"),
                    NStr("The selected MS-Runs are not in the same matchSet."), -1);
    return node;
}

// Appends the children to take part, last child first. The vector should arrive empty, since an
// old entry would make the result true and hold back the message.
bool CollectRunsToMatch(const NBaseString& title, NPopulation* node, const std::vector<Gel*>& runs,
                        std::vector<NPopulation*>& out)
{
    // Sets the stamps that IsStampedInPass reads in the loop, so it must run first.
    StampAncestorsOfGels(runs);
    const std::vector<NPopulation*>& children = node->GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (IsStampedInPass(*it))
            out.push_back(*it);
    if (!out.empty())
        return true;
    ShowMessage(nullptr, NMessageKind::Information, title, NStr("Nothing to match"),
                NStr("The reference do not need to be matched."), -1);
    return false;
}

// True lets RunOnSelection go on to the next node, even when there was nothing to do here. False
// ends the whole run: a Match failed or the user cancelled the question.
bool MatchingTool::MatchNode(NPopulation* node)
{
    if (NPopulation::IsIndividuallyDetected(node))
        return true;
    std::vector<NPopulation*> children;
    if (!CollectRunsToMatch(title, node, runs, children))
        return true;
    std::unique_ptr<ShowProgress> progress;
    // Shown at once: the refinement and match updates of each run nest in it, so that one
    // window stays up from the first run to the last instead of one coming and going per run.
    if (!silent)
        progress = std::make_unique<ShowProgress>(
            title, NString(NStr("Matching "), GetRunsTerm(), NStr(". Please wait...")),
            int(children.size()), true, 0.1, true, false, -1, ShowProgress::kStatusBar);
    PopulationPairTable* table = PopulationPairTable::Of(node);
    int withoutPeaks = 0;
    bool ok = true;
    for (NPopulation* child : children)
    {
        if (progress && progress->EscapePressed())
            break;
        NPopulation* partner = GetMatchPartner(child);
        if (partner == nullptr || table == nullptr)
            continue;
        // Both sides need a column in this node's table; without one there is nowhere to write
        // pairs, and the child is passed over.
        const int childColumn = table->FindGelColumn(child);
        const int partnerColumn = table->FindGelColumn(partner);
        if (childColumn < 0 || partnerColumn < 0)
            continue;
        Gel* childGel = GetReferenceGel(child);
        Gel* partnerGel = GetReferenceGel(partner);
        if (!GelHasPeaks(childGel) || !GelHasPeaks(partnerGel))
        {
            // Only counted here, so that one notice after the loop covers all such runs. A silent
            // run has no progress and shows none.
            ++withoutPeaks;
            continue;
        }
        // Pairs already there are not replaced without asking. The number counted here is the one
        // the question says will be cleared.
        if (const int n = table->CountCommonPairs(partnerColumn, childColumn); n > 0)
        {
            const NString detail(NStr("The MS-Runs '"), partnerGel->GetName(), NStr("' and '"),
                                 childGel->GetName(), NStr("' are already matched. The "),
                                 NNumberStr(n, 0), NStr(" pairs will be cleared."));
            if (!AskApplicationQuestionRememberedWithDefault(
                    RunQuestionKey(), NString(NStr("Matching "), node->GetName()),
                    NStr("Do you want to clear your matches before rematching?"), detail, false,
                    NStr("Yes"), NStr("No")))
            {
                // The question gives false both for No and for a cancel. No skips just this run; a
                // cancel ends the matching.
                if (IsApplicationQuestionCancelled())
                {
                    ok = false;
                    break;
                }
                continue;
            }
        }
        int created = 0;
        if (!Match(partner, child, created))
        {
            ok = false;
            break;
        }
        // A run that gained no pairs is neither counted nor noted for normalization.
        if (created > 0)
        {
            matchesCreated += created;
            matchedNodes.push_back(child);
            ++runsMatched;
        }
        if (progress)
            progress->Step();
    }
    if (progress)
    {
        (void)progress->End();
        CheckSelection(title, 0, withoutPeaks);
        progress.reset();
    }
    // Counts nodes that were not broken off, whether or not they gained matches.
    if (ok)
        ++nodesDone;
    return ok;
}

void MatchingTool::RunOnSelection()
{
    for (NPopulation* node : nodes)
        if (!MatchNode(node))
            break;
    // Any progress calls for the rebuild, even after a stop. If the first run made 40 pairs and
    // the question for the second was cancelled, the sum is 1 + 40 + 0 = 41, and those pairs still
    // reach the matches.
    if (runsMatched + matchesCreated + nodesDone > 0 && matchSet != nullptr)
        (void)matchSet->UpdateAllMatches(true);
    // Comes after the rebuild, so that the normalizer meets the updated matches.
    NormalizeMatchedNodes();
    if (sheet != nullptr)
        sheet->SetShowVectors(true);
}

// The counts only decide whether a notice appears; zero keeps it away. Each notice goes out under
// its own key.
void MatchingTool::CheckSelection(const NBaseString& checkTitle, int differentUnits,
                                  int withoutPeaks)
{
    if (differentUnits > 0)
        ShowMessage(
            nullptr, NMessageKind::Warning, checkTitle,
            NString(NStr("You are comparing "), GetRunsTerm(), NStr(" with different units.")),
            NStr(""), UnitsNoticeKey());
    if (withoutPeaks > 0)
        ShowMessage(nullptr, NMessageKind::Error, checkTitle,
                    NStr("Some selected MS-Runs cannot be matched"),
                    NStr("The peaks need to be detected before matching."), PeaksNoticeKey());
}

void MatchingTool::ReportResults()
{
    // The summary is for interactive use only. Its figures are the totals MatchNode has added up,
    // so it belongs after RunOnSelection.
    if (!NCommandManager::Instance().IsInteractive())
        return;
    const NString detail(NNumberStr(matchesCreated, 0), NStr(" matches have been created to "),
                         NNumberStr(runsMatched, 0), NStr(" MS-Runs in "), NNumberStr(nodesDone, 0),
                         NStr(" matchSets."));
    ShowMessage(nullptr, NMessageKind::Information, title, NStr("Matching MS-Runs is finished"),
                detail, -1);
}

bool MatchingTool::ConfirmClearingMatches(const NBaseString& question)
{
    // The leading :: selects the free function. Without it the name would find this member, which
    // takes a single argument, and the call would not compile.
    return ::ConfirmClearingMatches(runs, nodes, question);
}

void MatchingTool::UnmatchAgainstReference()
{
    if (matchSet == nullptr)
        return;
    for (NPopulation* node : nodes)
    {
        // The node's own reference is what the others are matched against, so it is left out. The
        // matches are rebuilt once after all nodes instead of after each gel.
        Gel* reference = GetReferenceGel(node);
        for (auto it = runs.rbegin(); it != runs.rend(); ++it)
            if (*it != reference)
                matchSet->UnmatchGel(node, *it);
    }
    (void)matchSet->UpdateAllMatches(true);
}

void MatchingTool::NormalizeMatchedNodes()
{
    for (NPopulation* node : matchedNodes)
    {
        NPopulation* partner = GetMatchPartner(node);
        if (partner == nullptr)
            continue;
        bool normalized = false;
        // One normalized node anywhere from the partner up to the root is enough.
        for (const NPopulation* n = partner; n != nullptr && !normalized; n = n->GetParent())
            normalized = NPopulation::IsNormalized(n);
        if (!normalized)
            continue;
        const NormalizationParameter* normalization = FindPartnerNormalization(partner);
        if (normalization != nullptr && s_normalizer != nullptr)
            s_normalizer(matchSet, node, normalization);
    }
}

// Offers the first defined set of stored tolerances, asking the reference and then the runs from
// last to first. Only if none has any are values estimated from the reference's grid.
MatchTolerances OfferedMatchingTolerances(const Gel& reference, const std::vector<Gel*>& runs)
{
    MatchTolerances values;
    const MSMatchingParameters* stored = reference.GetMatchingParameters();
    // The test on stored comes before each step, so the search ends at the first defined set. A
    // null run resets stored to null and the search continues.
    for (auto it = runs.rbegin(); (stored == nullptr || !stored->IsDefined()) && it != runs.rend();
         ++it)
        stored = *it != nullptr ? (*it)->GetMatchingParameters() : nullptr;
    if (stored != nullptr && stored->IsDefined())
    {
        values.massTolerance = stored->tolerances.massTolerance;
        values.timeTolerance = stored->tolerances.timeTolerance;
        return values;
    }
    // Two pixels of the reference's grid in m/z.
    values.massTolerance = 2.0 * reference.GetMzStepPerPixel();
    const MSImageAxes* axes = reference.GetAxes();
    const ImageAxes::Axis* y = axes != nullptr ? axes->GetYAxis() : nullptr;
    // The time tolerance is six times the span per row, rounded to one decimal: 400 rows from 0 to
    // 100 give 60 * 100 / 400 = 15, hence 1.5. Without an axis or rows the default of
    // MatchTolerances stays.
    const int n = y != nullptr ? y->GetSize() : 0;
    // No rows: no span to divide.
    if (n > 0)
        values.timeTolerance =
            std::round(60.0 * (y->GetValue(n - 1) - y->GetValue(0)) / double(n)) / 10.0;
    return values;
}
