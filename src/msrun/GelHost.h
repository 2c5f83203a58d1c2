#pragma once

#include "base/NDynamicArray.h"

class Annotation;
class BaseSpot;
class Gel;
class GelPane;
class NCmd;
class NFilePath;
class NPopulationLeaf;
class QRect;
class Sheet;
class SpotsManager;

/// What an MS-Run and its peaks need of the subsystems above them: the panes that show it,
/// the match-set leaf that opened it, the sheets, and the peak undo records of peak editing.
/// Each subsystem fills its part when it exists; the base answers what holds until then: an
/// MS-Run has no pane and no leaf, and no sheet is shown. User-interface thread only.
class GelHost
{
public:
    /// The click commands that the peak operations record under.
    enum class Click
    {
        DeletePeak,
        EditSpotsSet,
    };

    virtual ~GelHost() = default;

    /// The installed host, or the base one.
    [[nodiscard]] static GelHost& Get();
    /// Installs host (null: the base one again) and answers the one it replaces; not owned.
    static GelHost* Install(GelHost* host);

    // Commands.
    /// The click command of that action; null while the command table does not exist (the
    /// operations then record no undo).
    [[nodiscard]] virtual NCmd* GetClickCommand(Click click);

    // Panes.
    /// Reloads and redraws the pane's image; false when that failed.
    virtual bool ReloadPane(GelPane& pane);
    /// When the pane is the current pane of a sheet showing a dual-colour or blink comparison,
    /// redraws the sheet's other panes.
    virtual void RedrawComparedPanes(GelPane& pane);
    virtual void UpdatePaneTitle(GelPane& pane);
    /// Drops the alignment of every pane aligned on a current pane that shows gel (the MS-Run
    /// is going).
    virtual void UnalignPanesOn(Gel& gel);
    /// The peaks of gel were added (added) or removed: the panes' peak layers follow.
    virtual void PeakLayersChanged(Gel& gel, bool added);
    /// A detection replaced the peaks of gel: the panes' peak layers are redrawn.
    virtual void PeaksDetected(Gel& gel);
    /// Gives state to the peak's overlay in the pane, when it has one.
    virtual void SetSpotOverlayState(GelPane& pane, BaseSpot& spot, int state);
    /// The peak leaves its MS-Run: its overlays are destroyed.
    virtual void DestroySpotOverlays(Gel& gel, BaseSpot& spot);
    /// The peak's overlay is selected in a pane showing gel; false without panes.
    [[nodiscard]] virtual bool IsSpotSelected(Gel& gel, const BaseSpot& spot);
    /// The peak's enabled flag changed: its overlays are redrawn.
    virtual void SpotEnabledChanged(Gel& gel, BaseSpot& spot);
    /// Many peaks of gel are about to change: until the matching EndPeakChanges, the panes
    /// showing it redraw as one batch. Calls nest.
    virtual void BeginPeakChanges(Gel& gel);
    virtual void EndPeakChanges(Gel& gel);

    // The match-set leaf of an MS-Run.
    /// The path of the image file recorded for the leaf; false when it records none.
    virtual bool GetLeafImagePath(NPopulationLeaf& leaf, NFilePath& out);
    /// Marks the leaf's match set as changed (its root's change operation).
    virtual void MarkMatchSetChanged(NPopulationLeaf& leaf);
    /// Calls the change notifier of the data of the leaf's root match set (when the leaf has a
    /// parent node).
    virtual void NotifyMatchSetData(NPopulationLeaf& leaf);
    /// Crops the landmark anchors that the leaf's match set keeps for gel to region (gel's old
    /// pixels) and moves them by its origin. Nothing while matching keeps no landmarks.
    virtual void CropLandmarks(NPopulationLeaf& leaf, Gel& gel, const QRect& region);
    /// Inserts spots at the front of the leaf's ring of peak managers.
    virtual void LinkSpotsManager(NPopulationLeaf& leaf, SpotsManager& spots);
    /// The detection type of the leaf's root match set (256: MS-Run by MS-Run).
    [[nodiscard]] virtual int GetDetectionType(NPopulationLeaf& leaf);
    /// The open MS-Runs of the leaf's root match set; none without one.
    virtual void GetMatchSetGels(NPopulationLeaf& leaf, NDynamicArray<Gel*>& out);
    /// When the leaf's parent is a DIGE node: the peaks it links to spot in its other MS-Runs,
    /// and true. False otherwise.
    virtual bool GetDigeLinkedSpots(NPopulationLeaf& leaf, BaseSpot& spot,
                                    NDynamicArray<BaseSpot*>& out);

    // Sheets ("Delete Peak").
    /// Replaces out by the sheet's panes that show one of gels.
    virtual void GetSheetPanesShowing(Sheet& sheet, const NDynamicArray<Gel*>& gels,
                                      NDynamicArray<GelPane*>& out);
    /// Pushes the sheet's selection undo for the command.
    virtual void PushSelectionsUndo(Sheet& sheet, NCmd* command);
    /// Marks the peaks to delete in the panes (state 4, the charge links to hide) and redraws.
    virtual void MarkPeaksForDeletion(const NDynamicArray<GelPane*>& panes,
                                      const NDynamicArray<BaseSpot*>& spots);
    /// Empties the panes' lists of charge links to hide.
    virtual void ClearHiddenChargeLinks(const NDynamicArray<GelPane*>& panes);
    /// True when the sheet has a match table to which one of gels belongs.
    [[nodiscard]] virtual bool IsMatchedInSheet(Sheet& sheet, const NDynamicArray<Gel*>& gels);
    /// Pushes the match-set undo of the sheet for the command.
    virtual void PushMatchSetUndo(Sheet& sheet, NCmd& command);
    /// Clears the sheet's match table and schedules its rebuilding.
    virtual void ClearMatchTable(Sheet& sheet);

    // Peak undo records (peak editing).
    /// Pushes, on gel's undo list, a record of the present state of spots for the command
    /// (RecordSpotsUndo).
    virtual void PushPeaksUndo(Gel& gel, NCmd& command, const NDynamicArray<BaseSpot*>& spots);
    /// Pushes, on gel's undo list, one record of the new charges made by the command, so that
    /// undoing removes them (SpotsUndoCreator::RecordCreation).
    virtual void PushNewChargesUndo(Gel& gel, NCmd& command,
                                    const NDynamicArray<BaseSpot*>& charges);
    /// When a sheet is current, unselects the annotation labels and peak overlays of its panes
    /// that show gel (a peak record is being applied).
    virtual void ClearSheetSelectionShowing(Gel& gel);
    /// When a sheet is current, selects the overlays of spots in its panes that show gel.
    virtual void SelectSpotsInSheet(Gel& gel, const NDynamicArray<BaseSpot*>& spots);
    /// The identifier of the annotation; -1 while annotations are not known here.
    [[nodiscard]] virtual int GetAnnotationId(Annotation& annotation);
    /// Links to spot each annotation of ids found among spot's links or else in gel's
    /// annotations; identifiers that find nothing are ignored.
    virtual void LinkAnnotations(Gel& gel, BaseSpot& spot, const NDynamicArray<int>& ids);
    /// Pushes the undo record of a detection run on gel's undo list; completed by
    /// CompleteDetectionUndo once the new peaks are in place.
    virtual void PushDetectionUndo(Gel& gel, NCmd* command);
    virtual void CompleteDetectionUndo(Gel& gel);
};
