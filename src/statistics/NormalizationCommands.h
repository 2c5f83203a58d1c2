#pragma once

#include "base/NDynamicArray.h"
#include "command/NParameterList.h"

class BasePairTable;
class CommandContext;
class Gel;
class GelPane;
class MatchingTool;
class NBaseString;
class NCmd;
class NPopulation;
class NormalizationParameter;

/// The peak set that holds the peaks an automatic normalisation was estimated from.
inline constexpr const char* kNormalizationSetName = "Normalization";

/// The script parameters of "Edit Normalization": "Slope" (1) and "Offset" (0), each within
/// the finite single-precision range.
class SlopeOffsetParam : public NParameterList::Def
{
public:
    SlopeOffsetParam();
    [[nodiscard]] static const SlopeOffsetParam& Get();
};

/// Normalises each chosen MS-Run under node against its match partner with the settings; the
/// peaks of the pairs used go to its peak set "Normalization" (makePeakSet) and are selected in
/// panes (selectPeaks). Runs without peaks are reported together; a run without two matched
/// pairs, or whose estimate fails, is told once and left unchanged. Then the matches are
/// rebuilt. True.
bool NormalizeMatchSetRuns(BasePairTable* matchSet, MatchingTool& matcher,
                           const NDynamicArray<GelPane*>* panes, NPopulation* node,
                           bool makePeakSet, bool selectPeaks,
                           const NormalizationParameter& settings);

/// Normalises a freshly matched node like the runs of its match set (template: the partner's
/// normalisation); false when the node has no partner or is not in its parent's stored table.
bool NormalizeMatchedNode(BasePairTable* matchSet, NPopulation* node,
                          const NormalizationParameter& normalizationTemplate);

/// A transform entered by hand (type 0, recording identified's identifier); the peak set
/// "Normalization" goes.
void SetManualNormalization(Gel& run, const Gel& identified, float slope, float offset);

/// The slope and offset from the running script, else from the dialog (showing run's current
/// ones), recorded as the command's parameters; false on Cancel.
bool AskSlopeOffset(const SlopeOffsetParam& schema, const NBaseString& title,
                    const NBaseString& text, float& slope, float& offset, Gel& run);

/// "Normalize Peaks", "Reset Normalization" and "Edit Normalization".
bool NormalizePeaksCommand(NCmd& command, CommandContext& context);
bool ResetNormalizationCommand(NCmd& command, CommandContext& context);
bool EditNormalizationCommand(NCmd& command, CommandContext& context);

/// Installs NormalizeMatchedNode as the matcher's normaliser of matched nodes.
void InstallMatchedNodeNormalizer();
