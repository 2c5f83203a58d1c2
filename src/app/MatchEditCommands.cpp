/*
 * Carries out the commands that add, delete, select and label matches between the peaks of a
 * sheet's MS-Runs. InstallMatchEditExecutes links each command number to its function. The
 * functions that work on matches first find the sheet's BasePairTable, then collect peaks or
 * MS-Runs from the panes, and at last change the table or the overlays. Undo is recorded after the
 * questions and before the first change, so a command the user cancels leaves no undo step. True
 * is also returned when there was nothing to do.
 */
#include "app/MatchEditCommands.h"

#include "app/CommandExecutes.h"
#include "app/IdParam.h"
#include "base/MessageBox.h"
#include "base/NStr.h"
#include "base/QBusyState.h"
#include "base/QuestionKey.h"
#include "command/CommandContext.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "display/GelPane.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "match/BasePairTable.h"
#include "match/MatchGroups.h"
#include "match/MatchPartners.h"
#include "match/MatchSetTables.h"
#include "match/MatchedPeaksOfRuns.h"
#include "match/MatchingTool.h"
#include "match/PeptideRefinement.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "project/NPopulation.h"
#include "sheets/Sheet.h"
#include "sheets/SheetPeaksUndo.h"
#include "sheets/SheetSelectionsUndo.h"
#include "sheets/SheetUndo.h"
#include "sheets/SheetsManager.h"
#include "sheets/SpotsVisibilityUndo.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
constexpr int kAddMatches = 4851;
constexpr int kDeleteMatches = 4852;
constexpr int kUnmatchRuns = 7004;
constexpr int kSelectMatchesById = 5431;
constexpr int kSelectMultipleMatches = 5403;
constexpr int kSelectAllMatches = 5434;
constexpr int kShowHideVectors = 5901;
constexpr int kShowMatchId = 40094;
constexpr int kHideMatchId = 40095;
constexpr int kInverseMatchSelection = 40212;
constexpr int kShowMargin = 10;

// Null both for no sheet and for a sheet without match tables. The commands test only this result,
// and a result that is not null also tells them that sheet can be used.
BasePairTable* MatchSetOf(Sheet* sheet)
{
    MatchSetTables* tables = sheet != nullptr ? MatchSetTablesOfSheet(*sheet) : nullptr;
    return tables != nullptr ? &tables->GetTable() : nullptr;
}

NString NameOf(const NCmd& command)
{
    return NString(command.GetName().GetName());
}

// Keeps the order of first arrival, which AddMatches needs when it takes peaks.front(). Each call
// searches the list from its start, so the cost grows with the square of the number of different
// items.
template <class T> void AddOnce(std::vector<T>& list, T item)
{
    if (std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}

// A peak that is collected from several panes is listed once, so that the number in the question
// of DeleteMatches counts peaks and not their overlays.
std::vector<BaseSpot*> SelectedPeaks(const NDynamicArray<GelPane*>& panes)
{
    NDynamicArray<BaseSpot*> selected;
    CollectSelectedPeaksOfPanes(panes, selected);
    std::vector<BaseSpot*> out;
    for (BaseSpot* peak : selected)
        AddOnce(out, peak);
    return out;
}

// Two panes on the same MS-Run give one entry, so the size of the result is the number of
// different runs, which SelectAllMatches relies on.
std::vector<Gel*> GelsOfPanes(const NDynamicArray<GelPane*>& panes)
{
    std::vector<Gel*> out;
    for (GelPane* pane : panes)
        if (Gel* gel = &pane->GetGel())
            AddOnce(out, gel);
    return out;
}

std::string Decimal(std::size_t n)
{
    return std::to_string(n);
}

bool AskYesNo(const QuestionKey& key, const NBaseString& title, const NBaseString& text,
              const NBaseString& detail)
{
    return AskQuestion(nullptr, key, title, text, detail, NStr(""), true, NStr("Yes"), NStr("No"),
                       false, false);
}

/// Selects peak's overlay in every pane of panes that shows its MS-Run.
void SelectInPanes(const NDynamicArray<GelPane*>& panes, const BaseSpot& peak)
{
    // Goes on after a hit, since several panes can show the same MS-Run. A pane that has no
    // overlay for the peak is passed over.
    for (GelPane* pane : panes)
        if (&pane->GetGel() == peak.GetGel())
            if (BaseSpotOverlay* overlay = pane->GetSpotOverlays().GetOverlayOf(peak))
                overlay->ChangeState(NVisualObject::kSetSelected);
}

bool AddMatches(NCmd& command, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    BasePairTable* matchSet = MatchSetOf(sheet);
    if (matchSet == nullptr)
        return true;
    const std::vector<BaseSpot*> peaks = SelectedPeaks(context.GetSelectedPanes());
    if (peaks.empty())
        return true;
    // Recorded before PairPeaks, so that the undo step holds the matches as they were.
    PushMatchSetUndoOfSheet(&command, *sheet);
    std::vector<BaseSpot*> members;
    // Puts the group in place of each selected isotope, from the last peak to the first. With A1
    // and A2, both of parent A, and a plain peak B selected in that order, members becomes B, A.
    for (auto it = peaks.rbegin(); it != peaks.rend(); ++it)
    {
        BaseSpot* peak = (*it)->GetParent() != nullptr ? (*it)->GetParent() : *it;
        AddOnce(members, peak);
    }
    matchSet->PairPeaks(members);
    (void)matchSet->UpdateAllMatches(true);
    // The match holds the group of a selected isotope, not the isotope.
    const BaseSpot* first =
        peaks.front()->GetParent() != nullptr ? peaks.front()->GetParent() : peaks.front();
    std::vector<BaseSpot*> match;
    // The match is read back from the table through its first peak and not taken from members, so
    // the test below covers all that the table now holds in it.
    matchSet->GetPairPeaks(matchSet->FindPairOfPeak(first), match);
    const auto enabled =
        std::count_if(match.begin(), match.end(), [](const BaseSpot* p) { return p->IsEnabled(); });
    // Only a mixed match is changed. With 2 of 3 peaks enabled all three become enabled; with 0 or
    // 3 of 3 nothing happens, and an empty match stops here too.
    if (enabled > 0 && std::size_t(enabled) < match.size())
    {
        // The enabled state gets its own undo record under the same command, taken before the
        // first peak changes.
        RecordAllSpotsUndoOfSheet(*sheet, &command);
        for (BaseSpot* peak : match)
            peak->SetEnabled(true);
    }
    InvalidateMatchOverlays(sheet);
    return true;
}

bool DeleteMatches(NCmd& command, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    BasePairTable* matchSet = MatchSetOf(sheet);
    if (matchSet == nullptr)
        return true;
    const NString title = NameOf(command);
    NDynamicArray<GelPane*> panes;
    // Leaves out panes that are selected but hold no selected peak, so their MS-Runs neither count
    // in the question nor take part in the search for match sets.
    for (GelPane* pane : context.GetSelectedPanes())
        if (pane->GetSpotOverlays().GetSelectedCount() > 0)
            panes.Add(pane);
    const std::vector<Gel*> runs = GelsOfPanes(panes);
    if (runs.empty())
    {
        ShowMessage(nullptr, NMessageKind::Information, title, NStr("Nothing can be done"),
                    NStr("No matches are selected."), -1);
        return true;
    }
    const std::vector<BaseSpot*> peaks = SelectedPeaks(panes);
    std::vector<int> matches;
    // Serves only to find out whether there is anything to delete; the deletion itself works from
    // peaks and nodes.
    matchSet->GetPairsOfPeaks(peaks, matches);
    if (matches.empty())
    {
        ShowMessage(nullptr, NMessageKind::Warning, title, NStr("No match was deleted"),
                    NStr("No match was deleted because no one was selected"), -1);
        return true;
    }
    std::vector<NPopulation*> nodes;
    // A false answer ends the command before the question is asked and before any undo is
    // recorded.
    if (!ResolveCommonMatchSets(title, sheet, runs, false, nodes, true, false))
        return true;
    static const QuestionKey key(NStr("DeleteMatches"));
    const std::string detail = "You will remove matches between " + Decimal(peaks.size()) +
                               " peaks in " + Decimal(runs.size()) + " MS-Runs from " +
                               Decimal(nodes.size()) + " matchSets";
    if (!AskYesNo(key, title, NStr("Are you sure you want to delete matches?"),
                  NStr(detail.c_str())))
        return true;
    PushMatchSetUndoOfSheet(&command, *sheet);
    for (NPopulation* node : nodes)
        matchSet->UnmatchPeaks(node, peaks);
    return true;
}

bool UnmatchRuns(NCmd& command, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    BasePairTable* matchSet = MatchSetOf(sheet);
    if (matchSet == nullptr)
        return true;
    const NString title = NameOf(command);
    const std::vector<Gel*> runs = GelsOfPanes(context.GetSelectedPanes());
    if (runs.empty())
    {
        ShowMessage(nullptr, NMessageKind::Information, title, NStr("Nothing can be done"),
                    NStr("No MS-Runs are selected."), -1);
        return true;
    }
    // Takes all peaks of the runs, selected or not, where DeleteMatches takes the selected ones.
    // The runs are already distinct, so the slow search of AddOnce is not needed.
    std::vector<BaseSpot*> peaks;
    for (Gel* gel : runs)
        for (BaseSpot* peak : gel->GetSpotsManager()->GetSpots())
            peaks.push_back(peak);
    std::vector<int> matches;
    matchSet->GetPairsOfPeaks(peaks, matches);
    if (matches.empty())
    {
        ShowMessage(nullptr, NMessageKind::Warning, title, NStr("No match was deleted"),
                    NStr("No match was deleted because no one was found"), -1);
        return true;
    }
    std::vector<NPopulation*> nodes;
    if (!ResolveCommonMatchSets(title, sheet, runs, false, nodes, true, false))
        return true;
    if (!ConfirmClearingMatches(runs, nodes, NStr("Are you sure you want to delete matches?")))
        return true;
    PushMatchSetUndoOfSheet(&command, *sheet);
    std::vector<Gel*> listed;
    std::string text = "Peaks on following MS-Runs will be removed:\n";
    // Deletes the matches node by node and gathers, for the second question, the node's open
    // MS-Runs that are among the chosen ones. Several nodes can hold the same run, hence the
    // search in listed.
    for (NPopulation* node : nodes)
    {
        matchSet->UnmatchPeaks(node, peaks);
        NDynamicArray<Gel*> open;
        node->GetOpenGels(open, false);
        for (Gel* gel : open)
            if (std::find(runs.begin(), runs.end(), gel) != runs.end() &&
                std::find(listed.begin(), listed.end(), gel) == listed.end())
            {
                listed.push_back(gel);
                text += "- " + std::string(gel->GetName().GetText()) + "\n";
            }
    }
    static const QuestionKey key(NStr("RemoveMatchingPeaks"));
    // Concerns only the peaks. The matches are gone by now, and a "No" here does not bring them
    // back.
    if (AskYesNo(key, title, NStr("Do you want to remove peaks added by old matching?"),
                 NStr(text.c_str())))
        for (auto it = listed.rbegin(); it != listed.rend(); ++it)
            (void)ResetPeptideModifications(matchSet, **it, &command);
    return true;
}

bool SelectMatchesById(NCmd& command, CommandContext&)
{
    // Uses the current sheet, as this command leaves its context unused.
    Sheet* sheet = GetCurrentSheet();
    BasePairTable* matchSet = MatchSetOf(sheet);
    if (matchSet == nullptr)
        return true;
    int id = 0;
    // Without an identifier the command returns false, unlike the returns for nothing to do, and
    // the selection stays as it was.
    if (!IdParam::GetId(id, command.GetName().GetName(), NStr("Enter the match identifier.")))
        return false;
    PushSelectionsUndoOfSheet(sheet, &command, true, false);
    // Made after the prompt, so that the busy state does not cover it; it lasts until the function
    // returns.
    const QBusyState busy;
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    std::vector<BaseSpot*> match;
    matchSet->GetPairPeaks(id, match);
    for (BaseSpot* peak : match)
    {
        SelectInPanes(panes, *peak);
        // Brings the middle of the peak's box into view in each pane of its MS-Run. With left 100
        // and right 140 the point lies at 100 + 40 / 2 = 120. With several peaks on one run, the
        // pane is moved for each in turn, so the last call has the final say.
        const QRect& box = peak->GetBounds();
        for (GelPane* pane : panes)
            if (&pane->GetGel() == peak->GetGel())
                pane->ShowPoint(QPoint(box.left + (box.right - box.left) / 2,
                                       box.top + (box.bottom - box.top) / 2),
                                kShowMargin);
    }
    return true;
}

// Looks for matches that hold two or more peaks in one and the same MS-Run, and selects those
// peaks in the chosen panes. The whole table is searched again for each pane.
bool SelectMultipleMatches(NCmd& command, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    BasePairTable* matchSet = MatchSetOf(sheet);
    if (matchSet == nullptr)
        return true;
    PushSelectionsUndoOfSheet(sheet, &command, true, false);
    const NDynamicArray<GelPane*>& panes = context.GetSelectedPanes();
    std::vector<BaseSpot*> peaks;
    for (int p = panes.GetCount() - 1; p >= 0; --p)
    {
        GelPane* pane = panes[p];
        for (int m = matchSet->GetPairCount() - 1; m >= 0; --m)
        {
            matchSet->GetMatchesInGel(m, &pane->GetGel(), peaks);
            // One peak per MS-Run is the plain case and is left alone; with two or more, all of
            // them are selected, not just the extra ones.
            if (peaks.size() <= 1)
                continue;
            for (auto it = peaks.rbegin(); it != peaks.rend(); ++it)
                if (BaseSpotOverlay* overlay = pane->GetSpotOverlays().GetOverlayOf(**it))
                    overlay->ChangeState(NVisualObject::kSetSelected);
        }
    }
    return true;
}

bool SelectAllMatches(NCmd& command, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    BasePairTable* matchSet = MatchSetOf(sheet);
    if (matchSet == nullptr)
        return true;
    std::vector<Gel*> runs = GelsOfPanes(context.GetSelectedPanes());
    // Fewer than two chosen MS-Runs widen the command to all panes of the sheet. Two chosen panes
    // on the same run count as one here and widen it too.
    if (runs.size() <= 1)
    {
        NDynamicArray<GelPane*> all;
        sheet->GetAllPanes(all);
        runs = GelsOfPanes(all);
    }
    std::vector<NPopulation*> nodes;
    if (!ResolveCommonMatchSets(NameOf(command), sheet, runs, false, nodes, true, false))
        return true;
    std::vector<BaseSpot*> peaks;
    // Only saves early growth of the list; it sets no limit.
    peaks.reserve(1024);
    std::vector<BaseSpot*> found;
    for (NPopulation* node : nodes)
    {
        if (NPopulation::IsIndividuallyDetected(node))
            continue;
        CollectMatchedPeaksOfRuns(node, runs, found);
        // Different nodes can give the same peak, so peaks are gathered through AddOnce.
        for (BaseSpot* peak : found)
            AddOnce(peaks, peak);
    }
    PushSelectionsUndoOfSheet(sheet, &command, true, false);
    if (!peaks.empty())
    {
        // The selection is made over all panes of the sheet, even when the chosen panes alone
        // decided which runs were searched.
        NDynamicArray<GelPane*> all;
        sheet->GetAllPanes(all);
        SelectMatchedPeaks(sheet, peaks, all);
    }
    return true;
}

bool ShowHideVectors(NCmd& command, CommandContext&)
{
    if (Sheet* sheet = GetCurrentSheet())
    {
        PushSheetUndo(&command);
        // Takes the value from the command's toggle state instead of reversing the sheet's.
        // IsMatchToggleChecked reads the sheet's value back.
        sheet->SetShowVectors(command.GetToggleState());
    }
    return true;
}

bool ShowMatchId(NCmd& command, CommandContext& context)
{
    const NDynamicArray<GelPane*>& panes = context.GetAllPanes();
    // Recorded for all panes before the first label changes. Only selected overlays get the label,
    // while HideMatchId takes it from selected and unselected ones alike.
    RecordSelectedSpotsVisibilityUndos(panes, &command);
    for (GelPane* pane : panes)
    {
        NDynamicArray<BaseSpotOverlay*> selected;
        pane->GetSpotOverlays().GetSelectedOverlays(selected);
        for (BaseSpotOverlay* overlay : selected)
            overlay->SetLabel(BaseSpotOverlay::kMatchLabel, true);
    }
    return true;
}

bool HideMatchId(NCmd& command, CommandContext& context)
{
    const NDynamicArray<GelPane*>& panes = context.GetAllPanes();
    for (GelPane* pane : panes)
    {
        // One creator for each pane, which lasts for that pane's round of the loop.
        SpotsVisibilityUndoCreator creator(&command, *pane);
        SpotOverlayManager& layer = pane->GetSpotOverlays();
        for (int i = 0; i < layer.GetOverlayCount(); ++i)
        {
            BaseSpotOverlay* overlay = layer.GetOverlay(i);
            if (overlay == nullptr || !overlay->IsLabelShown(BaseSpotOverlay::kMatchLabel))
                continue;
            // Recorded just before the label is taken away. Overlays that did not show the label
            // were skipped above and stay out of the undo record.
            creator.Record(*overlay);
            overlay->SetLabel(BaseSpotOverlay::kMatchLabel, false);
        }
    }
    return true;
}

bool InverseMatchSelection(NCmd& command, CommandContext& context)
{
    Sheet* sheet = context.GetSheet();
    BasePairTable* matchSet = MatchSetOf(sheet);
    if (matchSet == nullptr)
        return true;
    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    // Read from all panes of the sheet and not only from the chosen ones, so a selected peak in
    // another pane also keeps its match out of the loop below.
    const std::vector<BaseSpot*> selected = SelectedPeaks(panes);
    if (selected.empty())
    {
        // With nothing selected, the select-all command does the work and records its own undo,
        // which is why this comes before the push below. The answer is false when that command is
        // not registered.
        NCmd* selectAll = NCommandManager::Instance().FindCommand(kSelectAllMatches);
        return selectAll != nullptr && selectAll->Execute(context);
    }
    // Recorded without clearing: the selection stays and the other matches join it.
    PushSelectionsUndosOfSheet(sheet, &command, true);
    std::vector<bool> flags;
    matchSet->FlagPairsOfPeaks(selected, flags);
    std::vector<BaseSpot*> match;
    for (int m = matchSet->GetPairCount() - 1; m >= 0; --m)
    {
        // A true flag marks a pair that already holds a selected peak. The flags may be fewer than
        // the pairs; with 3 flags and 5 pairs, pairs 3 and 4 count as not selected.
        if (std::size_t(m) < flags.size() && flags[std::size_t(m)])
            continue;
        matchSet->GetPairPeaks(m, match);
        // An entry with one peak or none joins nothing, so it is not selected as a match.
        if (match.size() <= 1)
            continue;
        for (BaseSpot* peak : match)
            SelectInPanes(panes, *peak);
    }
    return true;
}
} // namespace

// InverseMatchSelection starts kSelectAllMatches through the command manager, so that number must
// stay linked here for it to work.
void InstallMatchEditExecutes()
{
    CommandExecutes::Set(kAddMatches, AddMatches);
    CommandExecutes::Set(kDeleteMatches, DeleteMatches);
    CommandExecutes::Set(kUnmatchRuns, UnmatchRuns);
    CommandExecutes::Set(kSelectMatchesById, SelectMatchesById);
    CommandExecutes::Set(kSelectMultipleMatches, SelectMultipleMatches);
    CommandExecutes::Set(kSelectAllMatches, SelectAllMatches);
    CommandExecutes::Set(kShowHideVectors, ShowHideVectors);
    CommandExecutes::Set(kShowMatchId, ShowMatchId);
    CommandExecutes::Set(kHideMatchId, HideMatchId);
    CommandExecutes::Set(kInverseMatchSelection, InverseMatchSelection);
}

// The result counts only when handled comes back true. For kShowHideVectors without a current
// sheet, handled is true and the result false; for other numbers the sheet is not asked for at
// all.
bool IsMatchToggleChecked(int number, bool& handled)
{
    handled = number == kShowHideVectors;
    const Sheet* sheet = handled ? GetCurrentSheet() : nullptr;
    return sheet != nullptr && sheet->ShowsVectors();
}
