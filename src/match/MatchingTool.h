#pragma once

#include "base/NString.h"
#include "prefs/MSMatchingParameters.h"

#include <vector>

class BasePairTable;
class Gel;
class NPopulation;
class Sheet;

/// The matcher base: the selection of a match-set sheet (MS-Runs and match sets), one matching
/// of a child node's MS-Run against its partner's, the run over the selection and its reports.
/// Lives for one command.
class MatchingTool
{
public:
    /// title: the command's name; matchSet: the flat table of the sheet's match set (not owned,
    /// may be null).
    MatchingTool(const NBaseString& title, BasePairTable* matchSet, bool silent);
    virtual ~MatchingTool() = default;
    MatchingTool(const MatchingTool&) = delete;
    MatchingTool& operator=(const MatchingTool&) = delete;

    /// Matches run's MS-Run against partner's; false stops the whole run. The base: false.
    virtual bool Match(NPopulation* partner, NPopulation* run, int& created);

    /// The sheet's MS-Runs with peaks (the selected ones, else all) and the match sets to
    /// work in; false when there is nothing to do (told).
    bool GatherSelection(Sheet* sheet, bool forNormalization);
    /// Matches every chosen match set, then rebuilds, normalises and shows the vectors.
    void RunOnSelection();
    /// false stops the run over the selection.
    bool MatchNode(NPopulation* node);
    /// The warnings of a run: MS-Runs of different units, MS-Runs without peaks.
    void CheckSelection(const NBaseString& title, int differentUnits, int withoutPeaks);
    /// The closing message, only when the program runs interactively.
    void ReportResults();
    /// ConfirmClearingMatches over the chosen MS-Runs and match sets.
    bool ConfirmClearingMatches(const NBaseString& question);
    /// Removes the matches of every chosen MS-Run but its node's reference, then rebuilds.
    void UnmatchAgainstReference();
    /// Normalises each matched child against its partner where a match set asks for it.
    void NormalizeMatchedNodes();

    /// Normalises node's MS-Run against the partner normalisation given (the normalisation
    /// library installs it; without one nothing is normalised).
    using NodeNormalizer = void (*)(BasePairTable* matchSet, NPopulation* node,
                                    const void* normalization);
    static NodeNormalizer InstallNodeNormalizer(NodeNormalizer normalizer);

    NString title;
    Sheet* sheet = nullptr;
    BasePairTable* matchSet;
    std::vector<Gel*> runs;
    std::vector<NPopulation*> nodes;
    std::vector<NPopulation*> matchedNodes;
    int nodesDone = 0;
    int matchesCreated = 0;
    int runsMatched = 0;
    bool silent;
};

/// The children of node to match: those above a chosen MS-Run, the last child first; false,
/// with "Nothing to match", when there is none.
bool CollectRunsToMatch(const NBaseString& title, NPopulation* node, const std::vector<Gel*>& runs,
                        std::vector<NPopulation*>& out);
/// The match sets common to the MS-Runs (a single MS-Run with the one it is matched against),
/// chosen by the user when there are several; false when there is none (told) or the choice is
/// cancelled (nodes unchanged then).
bool ResolveCommonMatchSets(const NBaseString& title, Sheet* sheet, const std::vector<Gel*>& runs,
                            bool allowDige, std::vector<NPopulation*>& nodes, bool multiple,
                            bool normalizationMarks);
/// The nearest common match set of the MS-Runs above individually detected groups; null (told)
/// when there is none.
[[nodiscard]] NPopulation* FindCommonMatchSet(const NBaseString& title,
                                              const std::vector<Gel*>& runs);

/// The tolerances the dialog offers: the reference's stored set when defined, else that of the
/// last MS-Run of runs that has one, else twice the m/z step of a pixel and a tenth of
/// round(60 x y-axis span / rows) (0 without rows). Peptide modifications are kept.
[[nodiscard]] MatchTolerances OfferedMatchingTolerances(const Gel& reference,
                                                        const std::vector<Gel*>& runs);
