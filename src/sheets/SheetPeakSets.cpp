/*
 * Gathers peaks by set name or selection over a sheet's MS-Runs, widens them through the sheet's
 * matches and combines two such lists. CombinePeakSets drives the rest: each input is collected,
 * expanded and sorted by identifier, then the operator is applied run by run and the result is
 * selected and, if asked for, stored as a set. Lists hold borrowed peak pointers, and a failed
 * list growth throws QMemoryException.
 */
#include "sheets/SheetPeakSets.h"

#include "base/NException.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "command/CommandContext.h"
#include "display/GelPane.h"
#include "display/PaneMatchTable.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/PeakLists.h"
#include "msrun/SpotsSet.h"
#include "project/MatchSet.h"
#include "project/NPopulation.h"
#include "sheets/Sheet.h"
#include "sheets/SheetSelectionsUndo.h"
#include "view/NVisualObject.h"

#include <algorithm>
#include <vector>

namespace
{
// Room reserved in advance for the peaks of a whole sheet and of one run; these are starting
// sizes, not limits.
constexpr int kSheetCapacity = 10000;
constexpr int kRunCapacity = 1024;

bool IsCurrentSelection(const NBaseString& name)
{
    // Case is ignored, so "current selection" also means the selection, and a stored set of that
    // name cannot be reached through CombinePeakSets.
    return name.Matches(NStr(kCurrentSelection), false);
}

void Add(NDynamicArray<BaseSpot*>& list, BaseSpot* peak)
{
    if (!list.Add(peak))
        throw QMemoryException();
}

/// The peaks of one input: the selected peaks of the selected panes or the set of that name
/// over the sheet, through the matches, sorted by identifier.
void CollectInput(CommandContext& context, Sheet& sheet, const NBaseString& name,
                  NDynamicArray<BaseSpot*>& out)
{
    // A separate list is needed because ExpandPeaksThroughMatches empties its result before it
    // reads its input.
    NDynamicArray<BaseSpot*> peaks;
    // The selection is taken from the context's selected panes only, while a named set is taken
    // from all runs of the sheet.
    if (IsCurrentSelection(name))
        CollectSelectedPeaksOfPanes(context.GetSelectedPanes(), peaks);
    else
        CollectSheetSetPeaks(sheet, name, peaks);
    ExpandPeaksThroughMatches(sheet, peaks, out);
    SortPeaksByIdentifier(out);
}
} // namespace

void CollectSheetSetNames(const Sheet& sheet, NStringArray& names)
{
    NDynamicArray<Gel*> gels;
    sheet.GetAllGels(gels);
    for (int i = gels.GetCount() - 1; i >= 0; --i)
        gels[i]->GetSpotsSetManager().CollectNames(names);
}

void CollectSheetSetPeaks(const Sheet& sheet, const NBaseString& name,
                          NDynamicArray<BaseSpot*>& out)
{
    out.RemoveLast(out.GetCount());
    if (!out.Reserve(kSheetCapacity))
        throw QMemoryException();
    NDynamicArray<Gel*> gels;
    sheet.GetAllGels(gels);
    NDynamicArray<BaseSpot*> ofRun;
    if (!ofRun.Reserve(kRunCapacity))
        throw QMemoryException();
    for (int i = gels.GetCount() - 1; i >= 0; --i)
    {
        gels[i]->GetSpotsSetManager().GetSetPeaks(name, ofRun);
        if (!out.Append(ofRun))
            throw QMemoryException();
    }
}

void ExpandPeaksThroughMatches(Sheet& sheet, const NDynamicArray<BaseSpot*>& peaks,
                               NDynamicArray<BaseSpot*>& result)
{
    // Happens before peaks is read, so peaks and result must be different arrays.
    result.RemoveLast(result.GetCount());
    MatchSet* matchSet = sheet.GetMatchSet();
    auto* table =
        matchSet != nullptr ? dynamic_cast<PaneMatchTable*>(matchSet->GetLoaded()) : nullptr;
    if (table == nullptr)
    {
        // This plain copy keeps null entries, whereas the path with a table drops them.
        if (!result.Append(peaks))
            throw QMemoryException();
        return;
    }
    std::vector<int> rows;
    std::vector<BaseSpot*> alone;
    for (BaseSpot* peak : peaks)
    {
        const int row = peak != nullptr ? table->GetMatchIndex(*peak) : -1;
        if (row >= 0)
            rows.push_back(row);
        else if (peak != nullptr)
            alone.push_back(peak);
    }
    // unique removes only neighbouring equals, so the sort must come first. Rows 7, 3, 7 become 3,
    // 7 and are then walked backwards as 7, 3, so a match hit by two input peaks is added once.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    NDynamicArray<Gel*> gels;
    // Runs come from the root of the match set, not from the sheet, so the result can hold peaks
    // of runs the sheet does not show.
    matchSet->GetRoot().GetOpenGels(gels, false);
    NDynamicArray<BaseSpot*> inRun;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        for (int g = gels.GetCount() - 1; g >= 0; --g)
        {
            table->GetMatchesInGel(*row, *gels[g], inRun);
            if (!result.Append(inRun))
                throw QMemoryException();
        }
    for (auto peak = alone.rbegin(); peak != alone.rend(); ++peak)
        Add(result, *peak);
}

void SelectPeaksInSheet(Sheet& sheet, const NDynamicArray<BaseSpot*>& peaks)
{
    NDynamicArray<GelPane*> panes;
    sheet.GetAllPanes(panes);
    for (GelPane* pane : panes)
    {
        SpotOverlayManager& layer = pane->GetSpotOverlays();
        // Must be a named object: it lives until the end of this pane's turn and so spans all
        // state changes below, while a temporary would end at once.
        const SpotOverlayManager::RedrawBatch batch(layer);
        // Peaks are dereferenced untested, so the list must hold no nulls. Nothing is deselected
        // here, which lets CombinePeakSets call this once per run and add up the selection.
        for (BaseSpot* peak : peaks)
            if (peak->GetGel() == &pane->GetGel())
                if (BaseSpotOverlay* overlay = layer.GetOverlayOf(*peak))
                    overlay->ChangeState(NVisualObject::kSetSelected);
    }
}

void CombinePeakSets(NCmd& command, CommandContext& context, const NBaseString& first,
                     const NBaseString& second, const NBaseString& output, PeakSetOperator op)
{
    Sheet* sheet = context.GetSheet();
    if (sheet == nullptr)
        return;
    // Both inputs are read before the loop below changes the selection, since either may be the
    // current selection itself.
    NDynamicArray<BaseSpot*> a;
    NDynamicArray<BaseSpot*> b;
    CollectInput(context, *sheet, first, a);
    CollectInput(context, *sheet, second, b);
    const bool toSelection = IsCurrentSelection(output);
    PushSelectionsUndoOfSheet(sheet, &command, true, false);
    NDynamicArray<Gel*> gels;
    sheet->GetAllGels(gels);
    NDynamicArray<BaseSpot*> ofA;
    NDynamicArray<BaseSpot*> ofB;
    NDynamicArray<BaseSpot*> result;
    // Only runs of the sheet are visited, so peaks that the matches brought in from other runs are
    // dropped here.
    for (int g = gels.GetCount() - 1; g >= 0; --g)
    {
        Gel* gel = gels[g];
        FilterPeaksOfMSRun(a, gel, ofA);
        FilterPeaksOfMSRun(b, gel, ofB);
        // With peaks 1, 2, 3 in the first input and 2, 3, 4 in the second, And gives 2, 3; Or
        // gives 1 to 4; NotEqual gives 1, 4; Exclude gives 1. Only Exclude depends on the order of
        // the inputs.
        switch (op)
        {
        case PeakSetOperator::And:
            IntersectPeakLists(ofA, ofB, result);
            break;
        case PeakSetOperator::Or:
            UnitePeakLists(ofA, ofB, result);
            break;
        case PeakSetOperator::NotEqual:
            SymmetricDifferenceOfPeakLists(ofA, ofB, result);
            break;
        case PeakSetOperator::Exclude:
            SubtractPeakLists(ofA, ofB, result);
            break;
        }
        // Also done for an empty result, so the call is made for each run of the sheet.
        if (!toSelection)
            gel->GetSpotsSetManager().SetSpotsSet(&command, output, result);
        SelectPeaksInSheet(*sheet, result);
    }
}
