/*
 * Answers the command library's questions about sheets, panes and display modes by passing them on
 * to the manager, sheet or pane concerned, and keeps no state of its own. Most answers are plain
 * forwards. The others count distinct selected annotations, stop at the first pane or stack that
 * meets a test, or map a command number to a display switch.
 */
#include "sheets/SheetsCommandHost.h"

#include "display/ContrastWindowHost.h"
#include "display/GelPane.h"
#include "display/PaneAnnotationLayer.h"
#include "display/SpotOverlayManager.h"
#include "project/DetectPeaksWindow.h"
#include "project/NPopulation.h"
#include "sheets/GelStackPane.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "view/NGridPane.h"

#include <set>
#include <utility>

SheetsManager* SheetsCommandHost::GetSheetsManager()
{
    // The leading colons pick the free function; without them the member would call itself without
    // end.
    return ::GetSheetsManager();
}

Sheet* SheetsCommandHost::GetCurrentSheet()
{
    return ::GetCurrentSheet();
}

int SheetsCommandHost::GetSheetKind(Sheet& sheet)
{
    return sheet.GetKind();
}

void SheetsCommandHost::GetSelectedPanes(Sheet& sheet, NDynamicArray<GelPane*>& out)
{
    sheet.GetSelectedPanes(out);
}

void SheetsCommandHost::GetAllPanes(Sheet& sheet, NDynamicArray<GelPane*>& out)
{
    sheet.GetAllPanes(out);
}

void SheetsCommandHost::CollectSheetUndoLists(Sheet& sheet, NDynamicArray<NUndoList*>& out)
{
    sheet.GetUndoLists(out);
}

Gel* SheetsCommandHost::GetPaneGel(GelPane& pane)
{
    return &pane.GetGel();
}

bool SheetsCommandHost::HasSelectionBox(GelPane& pane)
{
    return pane.HasSelectionBox();
}

int SheetsCommandHost::GetPeakOverlayCount(GelPane& pane)
{
    return pane.GetSpotOverlays().GetOverlayCount();
}

int SheetsCommandHost::CountSelectedPeaks(const NDynamicArray<GelPane*>& panes)
{
    return CountSelectedPeaksOfPanes(panes);
}

int SheetsCommandHost::CountSelectedAnnotations(const NDynamicArray<GelPane*>& panes)
{
    // Keyed by MS-Run and identifier because several panes can show one run: identifier 5 selected
    // in two panes of the same run counts once, in panes of two different runs twice.
    std::set<std::pair<const Gel*, std::int32_t>> seen;
    NDynamicArray<std::int32_t> ids;
    for (GelPane* pane : panes)
    {
        // Emptied for each pane, so that identifiers of the previous pane are not paired with this
        // pane's MS-Run.
        ids.RemoveLast(ids.GetCount());
        pane->GetAnnotationOverlays().GetSelectedAnnotationIds(ids);
        for (const std::int32_t id : ids)
            (void)seen.insert({&pane->GetGel(), id});
    }
    return int(seen.size());
}

bool SheetsCommandHost::AnyPaneHasAnnotations(const NDynamicArray<GelPane*>& panes)
{
    for (GelPane* pane : panes)
        if (pane->GetAnnotationOverlays().HasShownAnnotations())
            return true;
    return false;
}

bool SheetsCommandHost::AnyPaneHasSelectedAnnotations(const NDynamicArray<GelPane*>& panes)
{
    for (GelPane* pane : panes)
        if (pane->GetAnnotationOverlays().HasSelectedAnnotations())
            return true;
    return false;
}

NUndoList& SheetsCommandHost::GetPaneUndoList(GelPane& pane)
{
    return pane.GetUndoList();
}

void SheetsCommandHost::CollectPaneUndoLists(GelPane& pane, NDynamicArray<NUndoList*>& out)
{
    pane.GetUndoLists(out);
}

bool SheetsCommandHost::IsDisplaySwitchOn(int number)
{
    const SheetsManager* manager = ::GetSheetsManager();
    if (manager == nullptr)
        return false;
    // The current sheet's display modes.
    const Sheet* sheet = manager->GetCurrentSheet();
    // The sheet's modes are tried first and answer false without a current sheet; other numbers
    // leave through the default and go on to the manager's switches.
    switch (number)
    {
    case kDualColorSwitch:
        return sheet != nullptr && sheet->IsDualColor();
    case kBlinkSwitch:
        return sheet != nullptr && sheet->IsTransparentBlink();
    // The three overlapped-shape commands exclude one another: shape 3 turns on
    // kOverlappedOutlined alone, and a value such as 0 none of them.
    case kOverlappedCrossed:
        return sheet != nullptr && sheet->GetOverlappedShape() == 2;
    case kOverlappedOutlined:
        return sheet != nullptr && sheet->GetOverlappedShape() == 3;
    case kOverlappedNone:
        return sheet != nullptr && sheet->GetOverlappedShape() == -1;
    default:
        break;
    }
    // These switches belong to the manager, so they are answered even when no sheet is open.
    switch (number)
    {
    case kGridLinesSwitch:
        return manager->GetShowGridLines();
    case kOverviewSwitch:
        return manager->GetShowOverview();
    case kScrollbarsSwitch:
        return manager->GetShowScrollbars();
    case kProfilesSwitch:
        return manager->GetShowProfiles();
    case kRunLabelsSwitch:
        return manager->GetShowRunLabels();
    default:
        return false;
    }
}

bool SheetsCommandHost::IsToolWindowShown(int number)
{
    // Only the contrast window is known at this level; other numbers go to the base class.
    if (number == kContrastWindow)
        return ContrastWindowHost::Get().IsShown();
    return MSRunCommandHost::IsToolWindowShown(number);
}

bool SheetsCommandHost::IsDetectionWindowOpen()
{
    return ::IsDetectPeaksWindowOpen();
}

int SheetsCommandHost::GetClassCount(Sheet& sheet)
{
    // RuntimeCast is asked for the very class named in the static_cast, since a void pointer may
    // only be cast back to the type it was made from. A sheet of another kind gives null and so a
    // count of 0.
    auto* analysis =
        static_cast<AnalysisSetSheet*>(sheet.RuntimeCast(AnalysisSetSheet::s_runtimeInfo));
    return analysis != nullptr ? analysis->GetClasses().GetCount() : 0;
}

bool SheetsCommandHost::ShowsDigeMatchSet(Sheet& sheet)
{
    const NPopulation* node = sheet.GetPopulation();
    return node != nullptr && node->IsDige();
}

bool SheetsCommandHost::IsSwitchedStackShown()
{
    const NGridPane* grid = NGridPane::GetLastMoveGrid();
    return grid != nullptr && grid->IsVisible();
}

bool SheetsCommandHost::HasSelectedMultiRunStack(Sheet& sheet)
{
    NDynamicArray<GelStackPane*> stacks;
    sheet.GetStacks(stacks);
    // Both conditions must hold for the same stack: a selected stack of one pane beside an
    // unselected stack of three gives false.
    for (int i = 0; i < stacks.GetCount(); ++i)
        if (stacks[i]->IsSelected() && stacks[i]->GetPaneCount() > 1)
            return true;
    return false;
}
