/*
 * Carries out the peak commands: showing, hiding, labelling, selecting, shaping and deleting
 * peaks, and drawing a region around them. InstallPeakCommandExecutes ties each function to its
 * command number; the function then takes its panes, runs or sheet from the CommandContext. Where
 * a command records undo itself, it does so before it touches the overlays, since the record needs
 * the old state. "Show All" and "Hide All" are built from other commands, run through
 * ExecuteNested. Showing, hiding and shaping also store the default peak shape or visibility, and
 * IsPeakToggleChecked reports which of the toggles is on.
 */
#include "app/PeakCommands.h"

#include "app/CommandExecutes.h"
#include "app/IdDialog.h"
#include "app/IdParam.h"
#include "base/NStr.h"
#include "base/QBusyState.h"
#include "command/CommandContext.h"
#include "command/EmptyUndo.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/GelPane.h"
#include "display/GelPaneHost.h"
#include "display/PaneAnnotationLayer.h"
#include "display/SelectionsUndo.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/BaseSpot.h"
#include "msrun/DeletePeaks.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "msrun/SpotsUndo.h"
#include "prefs/NUserPreferences.h"
#include "sheets/MatchSetSheet.h"
#include "sheets/SheetSelectionsUndo.h"
#include "sheets/SheetUndo.h"
#include "sheets/SheetsManager.h"
#include "sheets/SpotShapeUndo.h"
#include "sheets/SpotsVisibilityDialog.h"
#include "sheets/SpotsVisibilityUndo.h"

#include <algorithm>
#include <memory>
#include <new>
#include <unordered_set>

namespace
{
// These numbers are the keys for registering an execute and for finding a command in
// ExecuteNested, so they have to agree with the command table.
constexpr int kShowAll = 6101;
constexpr int kHideAll = 6102;
constexpr int kShowAllPeaks = 5711;
constexpr int kHideAllPeaks = 5712;
constexpr int kShowOnlyEnabled = 41024;
constexpr int kShowPeakId = 5713;
constexpr int kHidePeakId = 5714;
constexpr int kSelectById = 5201;
constexpr int kInverseSelection = 5208;
constexpr int kSelectAll = 5203;
constexpr int kSelectEnabled = 41020;
constexpr int kSelectPeptidesForPeak = 40887;
constexpr int kDeletePeaks = 4603;
constexpr int kRegionFromPeaks = 40994;
constexpr int kShapeCrossed = 40190;
constexpr int kShapeOutlined = 40188;
constexpr int kShapeFilled = 40189;
constexpr int kShapeOutlinedFilled = 40410;
constexpr int kShapeNone = 41026;
constexpr int kShapeAdaptive = 41051;
constexpr int kDeletePeptides = 40881;
constexpr int kSelectAllPeptides = 40882;
// Run inside "Show All" and "Hide All" when registered.
constexpr int kShowAllAnnotations = 40131;
constexpr int kHideAllAnnotations = 40090;
constexpr int kHideMatchId = 40095;

constexpr int kPeakIdLabel = 1;
constexpr int kRegionGrowth = 10;
constexpr int kShowMargin = 10;

struct ShapeCommand
{
    int number;
    int mode;
};
// One row serves three places: the lookup in ShapeModeOf, the check mark in IsPeakToggleChecked
// and the registration in InstallPeakCommandExecutes. kShapeNone stays out because it hides the
// layers and sets no mode.
constexpr ShapeCommand kShapeCommands[] = {
    {kShapeCrossed, SpotOverlayManager::kModeCrossed},
    {kShapeOutlined, SpotOverlayManager::kModeOutlined},
    {kShapeFilled, SpotOverlayManager::kModeFilled},
    {kShapeOutlinedFilled, SpotOverlayManager::kModeOutlinedOrFilled},
    {kShapeAdaptive, SpotOverlayManager::kModeAdaptive},
};

int ShapeModeOf(int number)
{
    for (const ShapeCommand& entry : kShapeCommands)
        if (entry.number == number)
            return entry.mode;
    return SpotOverlayManager::kModeNone;
}

/// The sheet as a match-set sheet; null for any other sheet or none.
MatchSetSheet* AsMatchSetSheet(Sheet* sheet)
{
    return sheet != nullptr
               ? static_cast<MatchSetSheet*>(sheet->RuntimeCast(MatchSetSheet::s_runtimeInfo))
               : nullptr;
}

/// Runs a command of the table inside another one: its execute alone, with the same context.
bool ExecuteNested(int number, CommandContext& context)
{
    // A number that is not in the command table gives false. ShowAll and HideAll ignore the
    // result, so a missing command is passed over and the remaining steps still run.
    NCmd* command = NCommandManager::Instance().FindCommand(number);
    return command != nullptr && command->Execute(context);
}

// Records no undo, so the callers record an AllSpotsVisibilityUndo for the same panes first.
void SetPeakLayersShown(const NDynamicArray<GelPane*>& panes, bool shown)
{
    SendEventToPeakLayers(panes, shown ? NVisualObject::kSetVisible : NVisualObject::kClearVisible);
}

int DefaultPeakShape()
{
    const NUserPreferences* preferences = Sheet::GetUserPreferences();
    return preferences != nullptr ? preferences->defaultPeakShape : SpotOverlayManager::kModeOutlined;
}

/// The body of the shape commands; false without a pane.
bool SetPeakShapeOfPanes(NCmd& command, CommandContext& context, int mode)
{
    // Setting a shape also brings peaks into view: panes without a visible peak are shown first,
    // then the mode is set on all panes. Both defaults are stored last, so a call without panes
    // leaves them as they were.
    const NDynamicArray<GelPane*>& panes = context.GetAllPanes();
    if (panes.GetCount() == 0)
        return false;
    NDynamicArray<GelPane*> hidden;
    // Only panes showing no peak at all are collected. A pane with 3 of its 10 peaks visible is
    // not sent the show event, so a partial choice there survives a change of shape.
    for (GelPane* pane : panes)
        if (pane->GetSpotOverlays().GetVisibleCount() < 1)
            hidden.Add(pane);
    if (hidden.GetCount() > 0)
    {
        RecordUndoForEach(hidden, &command, AllSpotsVisibilityUndo::Create);
        SetPeakLayersShown(hidden, true);
    }
    RecordUndoForEach(panes, &command, SpotShapeUndo::Create);
    SetShapeModeOfPanes(panes, mode);
    StoreDefaultPeakShape(mode);
    StoreDefaultPeakVisibility(true);
    return true;
}

bool ShowAllPeaks(NCmd& command, CommandContext& context)
{
    const NDynamicArray<GelPane*>& panes = context.GetAllPanes();
    RecordUndoForEach(panes, &command, AllSpotsVisibilityUndo::Create);
    SetPeakLayersShown(panes, true);
    // The first pane decides: its shape is applied to all the panes below, and without a pane the
    // stored default is used.
    const int mode = panes.GetCount() > 0
                         ? panes[0]->GetSpotOverlays().GetEffectiveShapeMode()
                         : DefaultPeakShape();
    // Not redundant with the stores in SetPeakShapeOfPanes, which returns early when there are no
    // panes; these two lines are what updates the defaults in that case.
    StoreDefaultPeakShape(mode);
    StoreDefaultPeakVisibility(true);
    (void)SetPeakShapeOfPanes(command, context, mode);
    return true;
}

bool HideAllPeaks(NCmd& command, CommandContext& context)
{
    const NDynamicArray<GelPane*>& panes = context.GetAllPanes();
    RecordUndoForEach(panes, &command, AllSpotsVisibilityUndo::Create);
    SetPeakLayersShown(panes, false);
    // The default shape is left untouched, so hiding the peaks does not lose it.
    StoreDefaultPeakVisibility(false);
    return true;
}

bool ShowAll(NCmd&, CommandContext& context)
{
    (void)ExecuteNested(kShowAllPeaks, context);
    // OpenBatch goes between one nested step and the next, not after the last. A further step
    // added here needs its own call before it.
    NUndoList::OpenBatch();
    (void)ExecuteNested(kShowAllAnnotations, context);
    return true;
}

bool HideAll(NCmd& command, CommandContext& context)
{
    (void)ExecuteNested(kHideAllPeaks, context);
    NUndoList::OpenBatch();
    (void)ExecuteNested(kHideAllAnnotations, context);
    NUndoList::OpenBatch();
    Sheet* sheet = context.GetSheet();
    // Without a sheet, or with the vectors already off, this step is skipped together with its
    // undo entry and its OpenBatch call.
    if (sheet != nullptr && sheet->ShowsVectors())
    {
        // Recorded as "Show/Hide Vectors" records its switch, so that undo shows them again.
        sheet->GetUndoList().Push(
            std::unique_ptr<NUndo>(new (std::nothrow) SheetUndo(&command, sheet)));
        // Must follow the push above, so that the undo object is built while the vectors are still
        // on.
        sheet->SetShowVectors(false);
        NUndoList::OpenBatch();
    }
    (void)ExecuteNested(kHidePeakId, context);
    NUndoList::OpenBatch();
    (void)ExecuteNested(kHideMatchId, context);
    return true;
}

bool ShowOnlyEnabledPeaks(NCmd& command, CommandContext& context)
{
    (void)EmptyUndo::Create(&command);  // pushes itself on the global list
    // The undo entry is made before this test, so it is recorded for other kinds of sheet too, and
    // the command succeeds there without changing anything.
    MatchSetSheet* sheet = AsMatchSetSheet(context.GetSheet());
    if (sheet == nullptr)
        return true;
    // A toggle: running the command twice restores the flag. The flag is set first because
    // ApplyEnabledPeaksFilter takes no argument.
    sheet->SetShowOnlyEnabledPeaks(!sheet->ShowsOnlyEnabledPeaks());
    sheet->ApplyEnabledPeaksFilter();
    return true;
}

bool ShowPeakId(NCmd& command, CommandContext& context)
{
    const NDynamicArray<GelPane*>& panes = context.GetSelectedPanes();
    // Works on the selected peaks of the selected panes, while HidePeakId clears the label from
    // all the peaks of those panes, selected or not.
    RecordSelectedSpotsVisibilityUndos(panes, &command);
    for (GelPane* pane : panes)
    {
        NDynamicArray<BaseSpotOverlay*> selected;
        pane->GetSpotOverlays().GetSelectedOverlays(selected);
        for (BaseSpotOverlay* overlay : selected)
            overlay->SetLabel(kPeakIdLabel, true);
    }
    return true;
}

bool HidePeakId(NCmd& command, CommandContext& context)
{
    const NDynamicArray<GelPane*>& panes = context.GetSelectedPanes();
    for (int p = panes.GetCount() - 1; p >= 0; --p)
    {
        // One creator per pane. It is given just the overlays whose label is about to go, each
        // before its change, so peaks without the label stay out of the undo record.
        SpotsVisibilityUndoCreator creator(&command, *panes[p]);
        SpotOverlayManager& layer = panes[p]->GetSpotOverlays();
        for (int i = layer.GetOverlayCount() - 1; i >= 0; --i)
        {
            BaseSpotOverlay* overlay = layer.GetOverlay(i);
            if (overlay == nullptr || !overlay->IsLabelShown(kPeakIdLabel))
                continue;
            creator.Record(*overlay);
            overlay->SetLabel(kPeakIdLabel, false);
        }
    }
    return true;
}

bool SelectPeaksById(NCmd& command, CommandContext& context)
{
    int id = 0;
    // Asked before anything is recorded or unselected, so leaving the dialog without an identifier
    // keeps the selection as it is.
    if (!IdParam::GetId(id, command.GetName().GetName(), NStr("Enter the peak identifier.")))
        return false;
    // Besides recording, this clears the sheet's old selection, so the peaks found below are the
    // new one. An identifier that no pane holds therefore ends with nothing selected, and still
    // with success.
    PushSelectionsUndoOfSheet(context.GetSheet(), &command, false, false);
    // Set after the dialog has closed, so the busy state covers the search and not the wait for
    // input.
    QBusyState busy;
    const NDynamicArray<GelPane*>& panes = context.GetSelectedPanes();
    for (int p = panes.GetCount() - 1; p >= 0; --p)
    {
        SpotOverlayManager& layer = panes[p]->GetSpotOverlays();
        BaseSpotOverlay* overlay = layer.GetOverlayOfPeakId(id);
        if (overlay == nullptr)
            continue;
        overlay->ChangeState(NVisualObject::kSetSelected);
        const QRect& box = overlay->GetSpot().GetBounds();
        // Brings the middle of the peak's box into view. With left 100 and right 141 the middle is
        // 100 + 41 / 2 = 120; halving the width, not the sum of both edges, keeps the addition
        // from overflowing.
        panes[p]->ShowPoint(QPoint(box.left + (box.right - box.left) / 2,
                                   box.top + (box.bottom - box.top) / 2),
                            kShowMargin);
    }
    return true;
}

void ScheduleSelectionUpdate(CommandContext& context)
{
    if (Sheet* sheet = context.GetSheet())
        sheet->PostGroupSelection();
}

bool InversePeakSelection(NCmd& command, CommandContext& context)
{
    // All panes are recorded, not just the selected ones, because the unselected panes lose their
    // selection below.
    PushSelectionsUndos(context.GetAllPanes(), &command, true);
    const NDynamicArray<GelPane*>& selected = context.GetSelectedPanes();
    std::unordered_set<const GelPane*> isSelected(selected.begin(), selected.end());
    // Inverts within the selected panes: with 3 of 10 peaks selected, the other 7 are selected
    // afterwards. Panes outside the selection end with nothing selected.
    for (GelPane* pane : selected)
        pane->GetSpotOverlays().ApplyEventToAll(NVisualObject::kToggleSelected);
    for (GelPane* pane : context.GetAllPanes())
        if (isSelected.count(pane) == 0)
            pane->UnselectAllObjects();
    ScheduleSelectionUpdate(context);
    return true;
}

bool SelectAllPeaks(NCmd& command, CommandContext& context)
{
    // As PushSelectionsUndoOfSheet, except that the peaks of the selected panes are not
    // unselected first: every one of them is selected next.
    const NDynamicArray<GelPane*>& selected = context.GetSelectedPanes();
    if (Sheet* sheet = context.GetSheet())
    {
        const std::unordered_set<const GelPane*> isSelected(selected.begin(), selected.end());
        NDynamicArray<GelPane*> panes;
        sheet->GetAllPanes(panes);
        for (int i = panes.GetCount() - 1; i >= 0; --i)
        {
            GelPane& pane = *panes[i];
            if (!pane.HasSelectedObjects())
                continue;
            // Recorded before the unselecting that follows, while the old selection can still be
            // read.
            PushSelectionsUndo(pane, &command, false);
            // A selected pane gives up just its annotation selection here, as its peaks are all
            // selected below; any other pane gives up everything.
            if (isSelected.count(&pane) != 0)
                pane.GetAnnotationOverlays().UnselectAll();
            else
                pane.UnselectAllObjects();
        }
    }
    for (GelPane* pane : selected)
        pane->GetSpotOverlays().ApplyEventToAll(NVisualObject::kSetSelected);
    ScheduleSelectionUpdate(context);
    return true;
}

bool SelectEnabledPeaks(NCmd& command, CommandContext& context)
{
    PushSelectionsUndoOfSheet(context.GetSheet(), &command, false, false);
    // Runs over all panes of the context, whichever are selected, unlike SelectAllPeaks.
    for (GelPane* pane : context.GetAllPanes())
    {
        SpotOverlayManager& layer = pane->GetSpotOverlays();
        // The batch object lives to the end of this pane's turn, so it spans all the state changes
        // in the layer.
        const SpotOverlayManager::RedrawBatch batch(layer);
        for (int i = 0; i < layer.GetOverlayCount(); ++i)
        {
            BaseSpotOverlay* overlay = layer.GetOverlay(i);
            if (overlay != nullptr && overlay->GetSpot().IsEnabled())
                overlay->ChangeState(NVisualObject::kSetSelected);
        }
    }
    return true;
}

bool SelectPeptidesForPeak(NCmd& command, CommandContext& context)
{
    const NDynamicArray<GelPane*>& panes = context.GetSelectedPanes();
    if (panes.GetCount() == 0)
        return false;
    PushSelectionsUndos(panes, &command, true);
    NDynamicArray<BaseSpot*> selected;
    // The selected peaks must be gathered before UnselectAllPeaksOfPanes, which would leave
    // nothing to start from.
    CollectSelectedPeaksOfPanes(panes, selected);
    NDynamicArray<BaseSpot*> groups;
    std::unordered_set<const BaseSpot*> seen;
    for (BaseSpot* peak : selected)
    {
        if (peak->GetKind() != BaseSpot::kGroupedIsotope)
            continue;
        BaseSpot* top = peak;
        // Climbs to the topmost ancestor, however many levels there are, and not merely to the
        // direct parent.
        while (top->GetParent() != nullptr)
            top = top->GetParent();
        // A peak without a parent is its own top and adds nothing. Two isotopes under the same top
        // add it once, because the second insert into seen fails.
        if (top != peak && seen.insert(top).second)
            groups.Add(top);
    }
    // Happens even when no group was found, so a selection without grouped isotopes ends up empty.
    UnselectAllPeaksOfPanes(panes);
    for (GelPane* pane : panes)
        for (BaseSpot* group : groups)
            if (BaseSpotOverlay* overlay = pane->GetSpotOverlays().GetOverlayOf(*group))
                overlay->ChangeState(NVisualObject::kSetSelected);
    return true;
}

bool DeleteSelectedPeaks(NCmd&, CommandContext& context)
{
    NDynamicArray<BaseSpot*> peaks;
    CollectSelectedPeaksOfPanes(context.GetSelectedPanes(), peaks);
    // With nothing selected the command ends with false, and DeletePeaks is never called with an
    // empty list.
    if (peaks.GetCount() == 0)
        return false;
    return DeletePeaks(context.GetSheet(), peaks, false,
                       NCommandManager::Instance().IsInteractive());
}

bool RegionFromPeaks(NCmd&, CommandContext& context)
{
    NDynamicArray<GelPane*> boxed;
    for (GelPane* pane : context.GetSelectedPanes())
    {
        NDynamicArray<BaseSpot*> peaks;
        pane->GetSpotOverlays().GetSelectedPeaks(peaks);
        if (peaks.GetCount() == 0)
            continue;
        // This start value has to count as empty, so that the first peak's box replaces it. Merged
        // as a real rectangle, it would stretch the region to the origin.
        QRect region(0, 0, -1, -1);
        for (const BaseSpot* peak : peaks)
        {
            QRect box = peak->GetBounds();
            // A box that is a single point is widened by 10 on each side, so that a lone peak at
            // (50, 70) gives the region 40, 60 to 60, 80. A box with extent in either direction is
            // kept as it is.
            if (box.left == box.right && box.top == box.bottom)
                box = QRect(box.left - kRegionGrowth, box.top - kRegionGrowth,
                            box.right + kRegionGrowth, box.bottom + kRegionGrowth);
            if (region.IsEmpty())
                region = box;
            else
                region = QRect(std::min(region.left, box.left), std::min(region.top, box.top),
                               std::max(region.right, box.right),
                               std::max(region.bottom, box.bottom));
        }
        // The region encloses the boxes of all selected peaks in the pane: 10, 20 to 30, 40 and
        // 25, 5 to 50, 35 give 10, 5 to 50, 40. Panes without selected peaks were skipped above
        // and keep the box they had.
        pane->SetSelectionBox(region, QPoint(region.left, region.top));
        (void)boxed.Add(pane);
    }
    if (boxed.GetCount() == 0)
        return false;
    GelPaneHost::Get().ShowPanesInStacks(boxed);
    return true;
}

bool ShapeCommandExecute(NCmd& command, CommandContext& context)
{
    // One execute serves all rows of kShapeCommands and tells them apart by the command's number.
    // Without a pane it stops here, so the dialog below does not open either.
    if (!SetPeakShapeOfPanes(command, context, ShapeModeOf(command.GetId())))
        return false;
    if (command.GetId() == kShapeAdaptive)
        ShowSpotsVisibilityDialog();
    return true;
}

bool ShowPeakShapeNone(NCmd&, CommandContext& context)
{
    // Hides the peaks instead of storing a "none" mode, so the default shape remains for the next
    // time they are shown.
    return ExecuteNested(kHideAllPeaks, context);
}

bool SelectAllPeptides(NCmd&, CommandContext& context)
{
    const NDynamicArray<GelPane*>& panes = context.GetSelectedPanes();
    for (int p = panes.GetCount() - 1; p >= 0; --p)
    {
        SpotOverlayManager& layer = panes[p]->GetSpotOverlays();
        const SpotOverlayManager::RedrawBatch batch(layer);
        // Clears the peaks of other kinds too, so that the charge groups alone are selected at the
        // end.
        layer.ApplyEventToAll(NVisualObject::kClearSelected);
        for (int i = 0; i < layer.GetOverlayCount(); ++i)
        {
            BaseSpotOverlay* overlay = layer.GetOverlay(i);
            if (overlay != nullptr && overlay->GetSpot().GetKind() == BaseSpot::kCharge)
                overlay->ChangeState(NVisualObject::kSetSelected);
        }
    }
    return true;
}

bool DeletePeptides(NCmd& command, CommandContext& context)
{
    const NDynamicArray<Gel*>& gels = context.GetSelectedGels();
    const NDynamicArray<GelPane*>& panes = context.GetSelectedPanes();
    // Sized once and never grown, because listOf keeps pointers to the elements and a reallocation
    // would leave them dangling.
    std::vector<NDynamicArray<BaseSpot*>> lists(std::size_t(gels.GetCount()));
    NDynamicArray<const NDynamicArray<BaseSpot*>*> listOf;
    for (int g = gels.GetCount() - 1; g >= 0; --g)
        CollectSelectedPeaksOfMSRun(panes, *gels[g], lists[std::size_t(g)]);
    // Runs upwards, unlike the loops around it: Add appends, and entry g of listOf has to belong
    // to gels[g].
    for (int g = 0; g < gels.GetCount(); ++g)
        listOf.Add(&lists[std::size_t(g)]);
    // Recorded for all runs in one call, before the first AddSpots changes any of them.
    RecordSpotsUndoForEach(gels, listOf, &command);
    for (int g = gels.GetCount() - 1; g >= 0; --g)
    {
        NDynamicArray<BaseSpot*> groups;
        // The kind is tested as a bit mask, so other selected peaks, such as ones without a bit of
        // kCharge, are left out. A run with no match is not touched.
        for (BaseSpot* peak : lists[std::size_t(g)])
            if ((peak->GetKind() & BaseSpot::kCharge) != 0)
                groups.Add(peak);
        if (groups.GetCount() > 0)
            (void)gels[g]->AddSpots(&groups, NDynamicArray<BaseSpot*>(), false, false);
    }
    return true;
}
} // namespace

bool IsPeakShapeShown(const NDynamicArray<GelPane*>& panes, int mode)
{
    if (panes.GetCount() == 0)
        return false;
    // The first pane speaks for all of them. A layer hidden as a whole shows no shape, although
    // its mode is still set, so the shape commands and "none" are not checked together.
    const SpotOverlayManager& layer = panes[0]->GetSpotOverlays();
    return !layer.IsHiddenAsAWhole() && layer.GetShapeMode() == mode;
}

bool IsPeakToggleChecked(int number, bool& handled)
{
    // Set up front so that each early return below counts as an answer; it is taken back at the
    // end for numbers that are not toggles of this group.
    handled = true;
    Sheet* sheet = GetCurrentSheet();
    NDynamicArray<GelPane*> panes;
    // Without a sheet the pane list stays empty, and each test below then answers false.
    if (sheet != nullptr)
        sheet->GetAllPanes(panes);
    if (number == kShowOnlyEnabled)
    {
        const MatchSetSheet* matchSet = AsMatchSetSheet(sheet);
        return matchSet != nullptr && matchSet->ShowsOnlyEnabledPeaks();
    }
    if (number == kShapeNone)
        return panes.GetCount() > 0 && panes[0]->GetSpotOverlays().IsHiddenAsAWhole();
    for (const ShapeCommand& entry : kShapeCommands)
        if (entry.number == number)
            return IsPeakShapeShown(panes, entry.mode);
    handled = false;
    return false;
}

void InstallPeakCommandExecutes()
{
    // "Select Peaks by Id" asks in the program's identifier dialog.
    InstallIdDialog();
    CommandExecutes::Set(kShowAll, ShowAll);
    CommandExecutes::Set(kHideAll, HideAll);
    CommandExecutes::Set(kShowAllPeaks, ShowAllPeaks);
    CommandExecutes::Set(kHideAllPeaks, HideAllPeaks);
    CommandExecutes::Set(kShowOnlyEnabled, ShowOnlyEnabledPeaks);
    CommandExecutes::Set(kShowPeakId, ShowPeakId);
    CommandExecutes::Set(kHidePeakId, HidePeakId);
    CommandExecutes::Set(kSelectById, SelectPeaksById);
    CommandExecutes::Set(kInverseSelection, InversePeakSelection);
    CommandExecutes::Set(kSelectAll, SelectAllPeaks);
    CommandExecutes::Set(kSelectEnabled, SelectEnabledPeaks);
    CommandExecutes::Set(kSelectPeptidesForPeak, SelectPeptidesForPeak);
    CommandExecutes::Set(kDeletePeaks, DeleteSelectedPeaks);
    CommandExecutes::Set(kRegionFromPeaks, RegionFromPeaks);
    // Registers all shapes from the table, so a new row needs no line here. kShapeNone follows
    // separately with its own execute.
    for (const ShapeCommand& entry : kShapeCommands)
        CommandExecutes::Set(entry.number, ShapeCommandExecute);
    CommandExecutes::Set(kShapeNone, ShowPeakShapeNone);
    CommandExecutes::Set(kDeletePeptides, DeletePeptides);
    CommandExecutes::Set(kSelectAllPeptides, SelectAllPeptides);
}
