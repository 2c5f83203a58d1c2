// The MS-Run pane's presses in the "Selection" mode: peaks and annotations selected by a click
// or a rubber band, an annotation made by a double click, with the selection of the sheet's
// panes recorded for undo.

#include "display/GelPane.h"

#include "display/PaneAnnotationLayer.h"
#include "command/ClickCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "display/SelectionBoxMouseTask.h"
#include "display/SelectionsUndo.h"
#include "display/SheetPeakSelection.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/BaseSpot.h"
#include "view/NMouseEvent.h"

#include <set>
#include <tuple>
#include <utility>

namespace
{
/// View pixels around the press searched for a peak.
constexpr int kPressReach = 5;
/// The rubber band's minimum size in view pixels.
constexpr int kMinimumBox = 10;
// The double-click path looks this command up and records the sheet's old selection under it.
constexpr int kUnselectAllCommand = 5441;

/// The selected peaks (false) and annotations (true) of the panes, by pane and identifier.
std::set<std::tuple<const GelPane*, bool, std::int32_t>> SelectedObjects(
    const NDynamicArray<GelPane*>& panes)
{
    // Being an ordered set, it makes two snapshots comparable with ==, whatever order the overlays
    // report their identifiers in.
    std::set<std::tuple<const GelPane*, bool, std::int32_t>> selected;
    NDynamicArray<std::int32_t> ids;
    for (const GelPane* pane : panes)
    {
        // The array is reused for each pane and kind, so it is emptied first; an identifier left
        // over from the previous pane would otherwise be entered under this one.
        ids.RemoveLast(ids.GetCount());
        pane->GetSpotOverlays().GetSelectedPeakIds(ids);
        for (const std::int32_t id : ids)
            selected.emplace(pane, false, id);
        // Peak identifiers must be gone before the annotations are read, or they would be stored
        // again with the flag true.
        ids.RemoveLast(ids.GetCount());
        pane->GetAnnotationOverlays().GetSelectedAnnotationIds(ids);
        for (const std::int32_t id : ids)
            selected.emplace(pane, true, id);
    }
    return selected;
}
} // namespace

// A plain left press replaces the selection, a left press with a modifier key adds to it or
// toggles a peak, and a right press takes objects out of it. A double click goes to the
// annotations instead and leaves early. The undo records are pushed before the selection changes
// and dropped at the end if the press turned out to change nothing.
bool GelPane::SelectionPress(const NMouseEvent& event)
{
    const bool right = event.button == NMouseEvent::kRight;
    const bool modified =
        (event.keys & (NMouseEvent::kShift | NMouseEvent::kControl | NMouseEvent::kAlt)) != 0;
    NDynamicArray<GelPane*> panes;
    GetSheetPanesOf(*this, panes);
    NMouseEvent press = event;
    // Detection works on the copy because the event is const; a right press skips it and keeps the
    // flag it arrived with.
    if (!right)
        press.DetectDoubleClick();
    if (press.doubleClick)
    {
        // An annotation object already under the pointer may use the double click itself; a new
        // annotation is made only when none takes it.
        if (m_annotationOverlays->TakePress(press))
            return true;
        {
            NCmd* unselectAll = NCommandManager::Instance().FindCommand(kUnselectAllCommand);
            // The inner block ends this record before the annotation is made, so the two steps are
            // not recorded under the same command.
            const NCommandManager::Record record(unselectAll);
            PushSelectionsUndoOfPanes(panes, unselectAll, false, true);
        }
        // Recorded under its own click command, after the selection records.
        m_annotationOverlays->AnnotateAtImagePoint(ViewToModelPoint(press.GetPositionIn(*this)));
        return true;
    }

    const bool fresh = !modified && !right;
    NCmd& command = GetClickCommand(fresh ? ClickAction::NewUserSelection
                                          : ClickAction::ModifyUserSelection);
    const NCommandManager::Record record(&command);
    // Taken ahead of the undo push and the clearing below, as it is the reference for the
    // comparison at the end.
    const auto before = SelectedObjects(panes);
    PushSelectionsUndos(panes, &command, fresh);
    if (fresh)
    {
        // In this pane the step clears the peaks alone, since the annotation layer has yet to see
        // the press; the other panes drop all their objects.
        m_spotOverlays->UnselectAll();
        for (GelPane* pane : panes)
            if (pane != this)
                pane->UnselectAllObjects();
    }

    // The reach is measured on the screen and then converted, so it feels the same at any zoom: a
    // press at (100, 40) searches view columns 95 to 105 and rows 35 to 45.
    const QPoint inPane = event.GetPositionIn(*this);
    const QRect square = ViewToModelRect(QRect(inPane.x - kPressReach, inPane.y - kPressReach,
                                               inPane.x + kPressReach, inPane.y + kPressReach));
    NDynamicArray<BaseSpotOverlay*> near;
    m_spotOverlays->GetOverlaysInRegion(square, near);
    // The first overlay found is the fallback, but the last one in the list that is an isotope
    // peak wins. With a non-isotope, two isotopes and another non-isotope, near[2] is hit; with no
    // isotope it is near[0].
    BaseSpotOverlay* hit = near.GetCount() > 0 ? near[0] : nullptr;
    for (int i = near.GetCount() - 1; i >= 0; --i)
        if ((near[i]->GetSpot().GetKind() &
             (BaseSpot::kGroupedIsotope | BaseSpot::kLoneIsotope)) != 0)
        {
            hit = near[i];
            break;
        }

    // The annotation objects take the press first; the rubber band runs only without them.
    if (!m_annotationOverlays->TakePress(press))
    {
        SelectionBoxMouseTask task(*this, kEmptyRect, QPoint(kMinimumBox, kMinimumBox));
        task.Run(inPane);
        const QRect box = task.GetBox();
        // An empty box means that no rubber band was drawn, so the press counts as a click on the
        // peak found above.
        if (box.IsEmpty())
        {
            if (hit != nullptr)
            {
                // A modified click toggles: a selected peak is taken out in the whole sheet, an
                // unselected one is selected. After a fresh press the peak was just cleared, so it
                // ends up selected.
                if ((modified && hit->IsSelected()) || right)
                    SetPeakSelectionInSheet(*this, hit->GetSpot(), false);
                else
                    hit->ChangeState(NVisualObject::kSetSelected);
            }
            else if (right)
            {
                for (GelPane* pane : panes)
                    pane->UnselectAllObjects();
            }
        }
        else if (right)
        {
            // The selected peaks are listed before the region is cleared, because afterwards
            // nothing tells which ones lost their selection. With P, Q and R selected and a box
            // around Q, only Q is then deselected in the rest of the sheet.
            NDynamicArray<BaseSpot*> selected;
            m_spotOverlays->GetSelectedPeaks(selected);
            if (m_spotOverlays->ApplyEventInRegion(box, true, NVisualObject::kClearSelected))
                for (BaseSpot* spot : selected)
                    if (BaseSpotOverlay* overlay = m_spotOverlays->GetOverlayOf(*spot))
                        if (!overlay->IsSelected())
                            SetPeakSelectionInSheet(*this, *spot, false);
            (void)m_annotationOverlays->SelectInImageRect(box, NVisualObject::kClearSelected);
        }
        else
        {
            (void)m_spotOverlays->ApplyEventInRegion(box, true, NVisualObject::kSetSelected);
            (void)m_annotationOverlays->SelectInImageRect(box, NVisualObject::kSetSelected);
        }
    }

    const auto after = SelectedObjects(panes);
    // An unchanged left press loses its undo batch, for example a plain click on the sheet's one
    // selected peak, which is cleared and selected again. An unchanged right press loses it only
    // if nothing was selected before.
    if (after == before && !(!before.empty() && (right || after.empty())))
        for (GelPane* pane : panes)
            pane->GetUndoList().DropBatch(NUndoList::GetBatchNumber());
    // A pane holding selected objects must itself be selected in the sheet.
    if (HasSelectedObjects() && !IsSelected())
        SelectInSheet(fresh ? 0 : 2);
    return true;
}
