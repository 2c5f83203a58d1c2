/*
 * Estimates a slope and offset for runs from the peaks they share with a reference run, and offers
 * commands to apply, reset or hand-edit them. Each command gathers the chosen runs from the
 * current match set sheet, records undo for them and only then changes anything. The automatic
 * path collects value pairs, runs several methods over them and stores method 3's transform
 * together with parameters that tell how it was made. The parameter type links the paths: 0 is
 * entered by hand, 1 comes from a chosen set of reference peaks, 2 from all reference peaks.
 * Freshly matched nodes reach the same estimate through a hook installed in the matcher.
 */
#include "statistics/NormalizationCommands.h"

#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "base/QuestionKey.h"
#include "base/Vocabulary.h"
#include "command/CommandContext.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "match/BasePairTable.h"
#include "match/MatchPartners.h"
#include "match/MatchSetTables.h"
#include "match/MatchingTool.h"
#include "match/PopulationPairTable.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/GlobalID.h"
#include "msrun/NormalizationParameter.h"
#include "msrun/SpotsManager.h"
#include "msrun/SpotsSet.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "sheets/Sheet.h"
#include "statistics/NormalizeDialog.h"
#include "statistics/SpotNormalization.h"
#include "statistics/SpotNormalizationUndo.h"
#include "ui/ApplicationQuestion.h"
#include "ui/ShowProgress.h"

#include <algorithm>
#include <cfloat>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace
{
constexpr const char* kMatcherTitle = "Normalize spots value";

// One static key serves every run's question, so an answer remembered under it can hold for the
// later runs of the loop.
const QuestionKey& SelectedPeaksKey()
{
    static const QuestionKey key;
    return key;
}

// The span only views the list, so the list must outlive it and must not be resized while it is in
// use.
std::span<BaseSpot* const> SpanOf(const NDynamicArray<BaseSpot*>& list)
{
    return {list.begin(), std::size_t(list.GetCount())};
}

NString IdentifierText(const Gel& gel)
{
    return NString(gel.GetId().GetIdentifier().GetText());
}

// The set is looked up by its fixed name, so normalising a run again refills the same set. The
// manager is then marked as modified, as its content has changed.
void SetPeakSet(Gel& gel, const NDynamicArray<BaseSpot*>& peaks)
{
    SpotsSetManager& sets = gel.GetSpotsSetManager();
    sets.GetOrCreateSet(NStr(kNormalizationSetName)).SetPeaks(&gel, peaks);
    sets.SetModified(true);
}

void RemovePeakSet(Gel& gel)
{
    gel.GetSpotsSetManager().DeleteSet(nullptr, NStr(kNormalizationSetName));
}

/// One run's estimate: the methods in order over the same pairs, method 3's transform applied,
/// the pairs of the last method kept. False, with one message, when the run has fewer than two
/// pairs or no estimate could be made; nothing is to be applied then.
bool EstimateRun(const BasePairTable& table, Gel& run, Gel& reference,
                 const NormalizationParameter& settings, std::span<BaseSpot* const> referencePeaks,
                 std::initializer_list<int> methods, SpotValueNormalization& transform,
                 std::vector<BaseSpot*>& usedRunPeaks)
{
    // Cleared before the first exit, so the caller finds an empty list whenever false is returned.
    // The transform has no such guarantee and is to be read only after true.
    usedRunPeaks.clear();
    // Every method but the filtered histogram reads the same pairs: they are collected once.
    std::vector<BaseSpot*> referenceKept;
    std::vector<BaseSpot*> runPeaks;
    std::vector<float> referenceValues;
    std::vector<float> runValues;
    CollectNormalizationPairs(table, reference, run, referencePeaks, settings, 2, referenceKept,
                              runPeaks, referenceValues, runValues);
    // Without two pairs one message says so, where each method would repeat it.
    if (runValues.size() < 2)
    {
        ShowNoPairsMessage(run, reference);
        return false;
    }
    std::vector<int> used;
    bool applied = false;
    // The order of the list matters: used is emptied for each method, so after {2, 3, 6, 5, 4} it
    // holds what method 4 chose, while the transform still comes from method 3.
    for (int method : methods)
    {
        SpotNormalization normalization(method);
        used.clear();
        if (method == 3 && settings.filterOutSmallestValue)
        {
            std::vector<BaseSpot*> filteredReference;
            std::vector<BaseSpot*> filteredRun;
            std::vector<float> filteredReferenceValues;
            std::vector<float> filteredRunValues;
            CollectNormalizationPairs(table, reference, run, referencePeaks, settings, 3,
                                      filteredReference, filteredRun, filteredReferenceValues,
                                      filteredRunValues);
            // The filter can leave fewer than two pairs although the unfiltered count passed the
            // test above. The run is then given up at once and the remaining methods are not
            // tried.
            if (filteredRunValues.size() < 2)
            {
                ShowNoPairsMessage(run, reference);
                return false;
            }
            (void)normalization.Compute(filteredRunValues, filteredReferenceValues, &used,
                                        settings);
        }
        else
            (void)normalization.Compute(runValues, referenceValues, &used, settings);
        if (method == 3)
        {
            // The return value of Compute is ignored for every method; whether method 3 succeeded
            // is read from its result instead. The other methods' results are dropped with their
            // objects.
            applied = normalization.result.isSet;
            transform = normalization.result;
        }
    }
    // Also reached when the list of methods does not contain 3, since only that method can set
    // applied.
    if (!applied)
    {
        ShowMessage(nullptr, NMessageKind::Error,
                    NString(NStr("Normalizing '"), run.GetName(), NStr("'- '"), reference.GetName(),
                            NStr("'")),
                    NStr("No normalization can be computed from the matched values."),
                    NStr("Check the histogram step and the matched peak values."), -1);
        return false;
    }
    for (auto it = used.rbegin(); it != used.rend(); ++it)
        usedRunPeaks.push_back(runPeaks[std::size_t(*it)]);
    return true;
}

// A finished estimate that waits to be applied. The run is only pointed to, while the parameters
// are owned here until they are moved into the run.
struct Pending
{
    Gel* run;
    SpotValueNormalization transform;
    std::unique_ptr<NormalizationParameter> parameters;
};

// Null counts as no match set, so the commands can pass the context's sheet on unchecked.
bool IsMatchSetSheet(const Sheet* sheet)
{
    return sheet != nullptr && sheet->GetKind() == 1;
}

/// The matcher over the current sheet's selection; false when there is nothing to work on.
bool Gather(Sheet& sheet, MatchingTool& matcher)
{
    return matcher.GatherSelection(&sheet, true);
}

// Null when the sheet has no match set tables; NormalizeMatchSetRuns accepts that and does
// nothing.
BasePairTable* TableOf(Sheet& sheet)
{
    MatchSetTables* tables = MatchSetTablesOfSheet(sheet);
    return tables != nullptr ? &tables->GetTable() : nullptr;
}

// Reads matcher.runs, so it has to follow Gather, and it has to precede the first change to a run.
void PushUndos(MatchingTool& matcher, NCmd& command)
{
    NDynamicArray<Gel*> runs;
    for (Gel* gel : matcher.runs)
        (void)runs.Add(gel);
    RecordUndoForEachGel(runs, &command, &SpotNormalizationUndo::Create);
}

// Accepts null, which lets callers pass the gel of a node without testing it first.
bool IsChosen(const MatchingTool& matcher, const Gel* gel)
{
    return gel != nullptr &&
           std::find(matcher.runs.begin(), matcher.runs.end(), gel) != matcher.runs.end();
}

// The matcher hands the settings over as an untyped pointer, which must point to a
// NormalizationParameter because the cast cannot check it. The hook returns nothing, so the answer
// of NormalizeMatchedNode ends here.
void NodeNormalizerHook(BasePairTable* matchSet, NPopulation* node, const void* normalization)
{
    (void)NormalizeMatchedNode(matchSet, node,
                               *static_cast<const NormalizationParameter*>(normalization));
}
} // namespace

// The order is part of the contract: AskSlopeOffset reads and writes the slope at position 0 and
// the offset at position 1. The lower limit is -FLT_MAX because FLT_MIN is the smallest positive
// normal number, not the most negative one.
SlopeOffsetParam::SlopeOffsetParam()
{
    AddFloat(NStr("Slope"), 1.0, -FLT_MAX, FLT_MAX);
    AddFloat(NStr("Offset"), 0.0, -FLT_MAX, FLT_MAX);
}

const SlopeOffsetParam& SlopeOffsetParam::Get()
{
    static const SlopeOffsetParam instance;
    return instance;
}

// Works in two passes: the first estimates every run and queues the results, the second applies
// them. No estimate can therefore see a transform that this same call gave to another run. Missing
// input is not an error and also answers true.
bool NormalizeMatchSetRuns(BasePairTable* matchSet, MatchingTool& matcher,
                           const NDynamicArray<GelPane*>* panes, NPopulation* node,
                           bool makePeakSet, bool selectPeaks,
                           const NormalizationParameter& settings)
{
    std::vector<NPopulation*> children;
    if (matchSet == nullptr || node == nullptr ||
        !CollectRunsToMatch(matcher.title, node, matcher.runs, children))
        return true;
    const PopulationPairTable* table = PopulationPairTable::Of(node);
    std::vector<Pending> pending;
    int withoutPeaks = 0;
    {
        // The inner block ends the progress display before CheckSelection reports the runs without
        // peaks.
        ShowProgress progress(
            matcher.title, NString(NStr("Normalizing "), GetRunsTerm(), NStr(". Please wait...")),
            int(children.size()), true, 0.1, false, false, -1, ShowProgress::kStatusBar);
        for (NPopulation* child : children)
        {
            // Escape only stops further estimates; runs already queued are still applied below.
            if (progress.EscapePressed())
                break;
            NPopulation* partner = GetMatchPartner(child);
            // Both the run and its partner need a column in the stored pair table. A child that
            // fails this is passed over without being counted or reported.
            if (partner == nullptr || table == nullptr || table->FindGelColumn(child) < 0 ||
                table->FindGelColumn(partner) < 0)
                continue;
            Gel* run = GetReferenceGel(child);
            Gel* reference = GetReferenceGel(partner);
            // Only counted here, so that one report after the loop covers all such runs instead of
            // a message for each.
            if (!GelHasPeaks(run) || !GelHasPeaks(reference))
            {
                ++withoutPeaks;
                continue;
            }
            NDynamicArray<BaseSpot*> referencePeaks;
            int type = 2;
            if (panes != nullptr)
                CollectSelectedPeaksOfMSRun(*panes, *reference, referencePeaks);
            // The question comes up only when the reference has selected peaks in the panes.
            // Without a selection, or when the answer is no, the list is replaced by all spots of
            // the reference and type stays 2.
            if (referencePeaks.GetCount() > 0 &&
                AskApplicationQuestionRemembered(
                    SelectedPeaksKey(), matcher.title,
                    NStr("Do you want to use selected peaks for normalization ?"), NStr(""),
                    NStr("Yes"), NStr("No")))
                type = 1;
            else
                referencePeaks = reference->GetSpotsManager()->GetSpots();
            // The selected peaks take the place of all peaks: the same methods run over the
            // pairs they form.
            SpotValueNormalization transform;
            std::vector<BaseSpot*> usedPeaks;
            if (EstimateRun(*matchSet, *run, *reference, settings, SpanOf(referencePeaks),
                            {2, 3, 6, 5, 4}, transform, usedPeaks))
            {
                NDynamicArray<BaseSpot*> peaks;
                for (BaseSpot* peak : usedPeaks)
                    (void)peaks.Add(peak);
                if (makePeakSet)
                    SetPeakSet(*run, peaks);
                if (selectPeaks && panes != nullptr)
                    for (GelPane* pane : *panes)
                    {
                        // The used peaks belong to the normalised run, so panes that show other
                        // runs, the reference included, are left alone.
                        if (&pane->GetGel() != run)
                            continue;
                        SpotOverlayManager& layer = pane->GetSpotOverlays();
                        // The batch lives until the end of this pane's iteration and so spans all
                        // its state changes.
                        const SpotOverlayManager::RedrawBatch batch(layer);
                        // A peak without an overlay in this pane is skipped.
                        for (BaseSpot* peak : usedPeaks)
                            if (BaseSpotOverlay* overlay = layer.GetOverlayOf(*peak))
                                overlay->ChangeState(NVisualObject::kSetSelected);
                    }
                // The settings are copied for type 2 only; a type 1 record holds its type and the
                // reference's identifier.
                auto parameters = std::make_unique<NormalizationParameter>(type);
                if (type == 2)
                    parameters->CopySettings(settings);
                parameters->referenceId = IdentifierText(*reference);
                pending.push_back({run, transform, std::move(parameters)});
            }
            progress.Step();
        }
        (void)progress.End();
    }
    matcher.CheckSelection(matcher.title, 0, withoutPeaks);
    // The matches are rebuilt once, after the last transform is set, rather than after each run.
    for (Pending& p : pending)
        p.run->SetNormalization(p.transform.slope, p.transform.offset, std::move(p.parameters));
    (void)matchSet->UpdateAllMatches(true);
    return true;
}

// Differs from NormalizeMatchSetRuns in that it handles a single node, asks nothing, applies the
// transform at once and leaves the matches as they are. False is kept for a node that cannot be
// paired with a reference run.
bool NormalizeMatchedNode(BasePairTable* matchSet, NPopulation* node,
                          const NormalizationParameter& normalizationTemplate)
{
    // A template entered by hand offers no method to repeat, so there is nothing to do and that
    // counts as success.
    if (normalizationTemplate.type == 0)
        return true;
    NPopulation* parent = node != nullptr ? node->GetParent() : nullptr;
    NPopulationLeaf* partnerLeaf = parent != nullptr ? parent->GetReferenceLeaf() : nullptr;
    const PopulationPairTable* table = PopulationPairTable::Of(parent);
    if (partnerLeaf == nullptr || table == nullptr || table->FindGelColumn(node) < 0 ||
        table->FindGelColumn(partnerLeaf) < 0 || matchSet == nullptr)
        return false;
    Gel* run = GetReferenceGel(node);
    Gel* reference = GetReferenceGel(partnerLeaf);
    if (run == nullptr || reference == nullptr)
        return false;
    int type = 1;
    NDynamicArray<BaseSpot*> referencePeaks;
    if (normalizationTemplate.type == 1)
        reference->GetSpotsSetManager().GetSetPeaks(NStr(kNormalizationSetName), referencePeaks);
    // Covers two cases: a template that is not of type 1, for which no set was read, and a type 1
    // template whose reference has no peaks in its set. Both fall back to all spots, and the
    // record then says type 2.
    if (referencePeaks.GetCount() == 0)
    {
        referencePeaks = reference->GetSpotsManager()->GetSpots();
        type = 2;
    }
    SpotValueNormalization transform;
    std::vector<BaseSpot*> usedPeaks;
    // EstimateRun has already shown its message, so the failure is not passed on as false; the run
    // stays unchanged.
    if (!EstimateRun(*matchSet, *run, *reference, normalizationTemplate, SpanOf(referencePeaks),
                     {2, 3}, transform, usedPeaks))
        return true;
    NDynamicArray<BaseSpot*> peaks;
    for (BaseSpot* peak : usedPeaks)
        (void)peaks.Add(peak);
    SetPeakSet(*run, peaks);
    auto parameters = std::make_unique<NormalizationParameter>(type);
    if (type == 2)
        parameters->CopySettings(normalizationTemplate);
    parameters->referenceId = IdentifierText(*reference);
    run->SetNormalization(transform.slope, transform.offset, std::move(parameters));
    return true;
}

// Type 0 is what makes NormalizeMatchedNode leave other nodes alone when this run's parameters
// serve as template. The peak set is deleted because no peak pairs stand behind values typed in by
// hand.
void SetManualNormalization(Gel& run, const Gel& identified, float slope, float offset)
{
    auto parameters = std::make_unique<NormalizationParameter>(0);
    parameters->referenceId = IdentifierText(identified);
    run.SetNormalization(slope, offset, std::move(parameters));
    RemovePeakSet(run);
}

bool AskSlopeOffset(const SlopeOffsetParam& schema, const NBaseString& title,
                    const NBaseString& text, float& slope, float& offset, Gel& run)
{
    const std::unique_ptr<NParameterList> list = schema.NewList();
    NCommandManager& commands = NCommandManager::Instance();
    // A running script without parameters for this command falls through to the dialog. Values
    // taken from a script are not recorded again.
    if (commands.IsScriptRunning() && commands.GetScriptParameters(*list))
    {
        slope = list->GetAt(0)->GetFloat();
        offset = list->GetAt(1)->GetFloat();
        return true;
    }
    // Shown in the dialog when the run has no spots manager to ask. Working on copies leaves the
    // caller's slope and offset untouched on Cancel.
    float newSlope = 1.0f;
    float newOffset = 0.0f;
    if (SpotsManager* spots = run.GetSpotsManager())
        spots->GetNormalization(newSlope, newOffset);
    if (!NormalizationPrompts::Get().AskSlopeOffset(title, text, newSlope, newOffset))
        return false;
    slope = newSlope;
    offset = newOffset;
    list->GetAt(0)->SetFloat(slope);
    list->GetAt(1)->SetFloat(offset);
    commands.RecordParameters(*list);
    return true;
}

// False means only that the selection gave nothing to work on; a wrong kind of sheet and a
// cancelled dialog both answer true.
bool NormalizePeaksCommand(NCmd& command, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    if (!IsMatchSetSheet(sheet))
        return true;
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    BasePairTable* table = TableOf(*sheet);
    MatchingTool matcher(NStr(kMatcherTitle), table, false);
    if (!Gather(*sheet, matcher))
        return false;
    PushUndos(matcher, command);
    // Held by reference, so the prompt works on the kept settings themselves and not on a copy.
    NormalizationParameter& settings = LastNormalizationSettings();
    if (!NormalizationPrompts::Get().AskSettings(settings))
        return true;
    for (NPopulation* node : matcher.nodes)
        (void)NormalizeMatchSetRuns(table, matcher, &panes, node, true, true, settings);
    return true;
}

namespace
{
/// Visits the chosen runs of each node other than its reference; a false answer skips the
/// node's remaining runs.
template <class Visit> void ForEachChosenRun(const MatchingTool& matcher, Visit visit)
{
    for (NPopulation* node : matcher.nodes)
    {
        NPopulationLeaf* reference = node->GetReferenceLeaf();
        for (NPopulation* child : node->GetChildren())
        {
            // Skips the child that leads to the node's own reference leaf, as the reference is
            // what the other runs are measured against.
            if (child->GetReferenceLeaf() == reference)
                continue;
            Gel* run = GetReferenceGel(child);
            if (!IsChosen(matcher, run))
                continue;
            // The break leaves only the inner loop, so the visits go on with the next node.
            if (!visit(*node, *run))
                break;
        }
    }
}
} // namespace

bool ResetNormalizationCommand(NCmd& command, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    if (!IsMatchSetSheet(sheet))
        return true;
    MatchingTool matcher(NStr(kMatcherTitle), TableOf(*sheet), false);
    if (!Gather(*sheet, matcher))
        return false;
    PushUndos(matcher, command);
    // The peak set is removed even when the run has no spots manager, and the constant true takes
    // the visit through every chosen run.
    ForEachChosenRun(matcher, [](NPopulation&, Gel& run) {
        if (SpotsManager* spots = run.GetSpotsManager())
            spots->ResetNormalization();
        RemovePeakSet(run);
        return true;
    });
    return true;
}

bool EditNormalizationCommand(NCmd& command, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    if (!IsMatchSetSheet(sheet))
        return true;
    MatchingTool matcher(NStr(kMatcherTitle), TableOf(*sheet), false);
    if (!Gather(*sheet, matcher))
        return false;
    PushUndos(matcher, command);
    ForEachChosenRun(matcher, [](NPopulation& node, Gel& run) {
        NPopulationLeaf* reference = node.GetReferenceLeaf();
        // The reference may not be open; the prompt then shows an empty name before the dash.
        Gel* referenceRun = reference != nullptr ? reference->GetOpenGel() : nullptr;
        const NString text(NStr("Set Normalisation Slope and Offset\n"),
                           referenceRun != nullptr ? referenceRun->GetName() : NString::Empty(),
                           NStr(" - "), run.GetName());
        // Placeholders only: AskSlopeOffset takes the values it shows from the run and writes
        // these two on success alone.
        float slope = 1.0f;
        float offset = 0.0f;
        if (!AskSlopeOffset(SlopeOffsetParam::Get(), NStr("Edit Normalization"), text, slope,
                            offset, run))
            return false; // the next node's runs are still asked
        SetManualNormalization(run, run, slope, offset);
        return true;
    });
    return true;
}

void InstallMatchedNodeNormalizer()
{
    (void)MatchingTool::InstallNodeNormalizer(&NodeNormalizerHook);
}
