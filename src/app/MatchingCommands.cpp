/*
 * Runs the matching of MS-Runs as an undoable command and binds the matching and normalisation
 * command numbers to their executes. Control goes from the sheet's selection to the reference run,
 * from there to tolerances the user accepts, and then to unmatching, matching and reporting. The
 * early returns all lie before the undo push and the unmatching.
 */
#include "app/MatchingCommands.h"

#include "app/CommandExecutes.h"
#include "command/CommandContext.h"
#include "command/NCmd.h"
#include "match/MatchSetTables.h"
#include "match/MatchTolerancesDialog.h"
#include "match/MatchingMS.h"
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "msrun/MSImageAxes.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "sheets/Sheet.h"
#include "statistics/NormalizationCommands.h"

namespace
{
constexpr int kMatchMSRuns = 7003;
constexpr int kNormalizePeaks = 41053;
constexpr int kResetNormalization = 41054;
constexpr int kEditNormalization = 41055;

/// "Match MS-Runs": asks the tolerances, then matches the chosen MS-Runs against their partners
/// in every chosen match set. Ends successfully whatever it did.
bool MatchMSRuns(NCmd& command, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    if (sheet == nullptr)
        return true;
    MatchSetTables* tables = MatchSetTablesOfSheet(*sheet);
    MatchingMS matcher(command.GetName().GetName(),
                       tables != nullptr ? &tables->GetTable() : nullptr, false);
    if (!matcher.GatherSelection(sheet, false) || matcher.nodes.empty())
        return true;
    // Only the first node supplies the reference whose axes and parameters the dialog offers.
    // Indexing it needs the test above, which leaves on an empty selection.
    NPopulation* referenceChild = matcher.nodes[0]->GetReference();
    NPopulationLeaf* leaf =
        referenceChild != nullptr ? referenceChild->GetReferenceLeaf() : nullptr;
    Gel* reference = leaf != nullptr ? leaf->GetOpenGel() : nullptr;
    // Without the reference's axes and parameters there is nothing to offer.
    if (reference == nullptr)
        return true;
    const MSImageAxes* axes = reference->GetAxes();
    const NStr xUnit = GetAxisUnitName(axes != nullptr ? axes->GetXUnit() : 0);
    const NStr yUnit = GetAxisUnitName(axes != nullptr ? axes->GetYUnit() : 0);
    MatchTolerances values = OfferedMatchingTolerances(*reference, matcher.runs);
    if (!AskMatchingTolerances(values, xUnit, yUnit))
        return true;
    matcher.tolerances = values;
    matcher.command = &command;
    if (!matcher.ConfirmClearingMatches(
            NStr("Do you want to clear your matches before rematching?")))
        return true;
    // The push comes after the last question, so a declined command adds no undo step, and before
    // the unmatching, so that the saved state still has the old matches.
    PushMatchSetUndoOfSheet(&command, *sheet);
    // The old matches go first, because the new run starts from nodes already released from the
    // reference; the report comes last, once the results exist.
    matcher.UnmatchAgainstReference();
    matcher.RunOnSelection();
    matcher.ReportResults();
    return true;
}
} // namespace

void InstallMatchingExecutes()
{
    CommandExecutes::Set(kMatchMSRuns, MatchMSRuns);
    CommandExecutes::Set(kNormalizePeaks, NormalizePeaksCommand);
    CommandExecutes::Set(kResetNormalization, ResetNormalizationCommand);
    CommandExecutes::Set(kEditNormalization, EditNormalizationCommand);
    InstallMatchedNodeNormalizer();
}
