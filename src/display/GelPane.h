#pragma once

#include "base/Listener.h"
#include "base/NModificationNotifier.h"
#include "base/NString.h"
#include "display/GelPaneMS.h"
#include "view/DelayedRefreshRequest.h"
#include "view/ImagePaneExport.h"
#include "view/NDelegateDrawing.h"

#include <cstdint>
#include <memory>

class GelPaneGridRuler;
class NPopulation;
class NCmd;
class NUndoList;
class PaneAnnotationLayer;
class OverviewInset;
class PairsDisplay;
class QBaseWindow;
class SelectionBox;
class Sheet;
class SpotOverlayManager;

/// The view of one MS-Run in a sheet: the frame layer below it reads and installs the image,
/// this class draws it through the MS-Run's contrast (with the dual-colour and blink overlay of
/// the sheet's reference pane) and its overlays in a fixed order, coalesces invalidations into
/// an image and an overlay rectangle drawn at idle time, keeps the visible centre when zooming,
/// holds the selection box and the pane's own undo list. A pane not placed in a cell has no
/// sheet: every sheet rule reads as off. User-interface thread only.
class GelPane : public GelPaneMS, public ImagePaneExport
{
public:
    using RuntimeClass = TRuntimeClass<GelPane, NView>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Dual-colour kinds 1 to 6 show through these colour tables (one more when the reference's
    /// mapping is inverted).
    static constexpr int kDualColorTables[6] = {17, 15, 19, 21, 23, 25};
    /// The colour of the region-of-interest mask, ANDed with the image.
    static constexpr std::uint32_t kRegionMaskRGB = 0x646464;
    /// Colour-table entries of the display reference pane's frame: selected, not selected.
    static constexpr int kReferenceSelectedColor = 61;
    static constexpr int kReferenceColor = 62;

    /// A pane showing gel for sheet (null: none); added to the MS-Run's panes.
    GelPane(Gel& gel, Sheet* sheet);
    /// Leaves the refresh thread first, then the stack, the MS-Run and the parent view.
    ~GelPane() override;

    /// GelMS::CreatePane makes GelPanes from now on.
    static void InstallFactory();

    /// Told when a pane's peak display changes (its peak layer's shape mode or shown state);
    /// the report windows install it to redraw the tables of the pane's sheet.
    using PeakDisplayHook = void (*)(GelPane& pane);
    /// Installs hook (null: none) and answers the one it replaces.
    static PeakDisplayHook InstallPeakDisplayHook(PeakDisplayHook hook);
    /// The peak layer calls it after its display changed.
    void OnPeakDisplayChanged();

    /// Takes the presses in mouse mode 6 (the 1D plots' next click); true when handled.
    using PlotClickHandler = bool (*)(GelPane& pane, const NMouseEvent& event);
    /// Installs handler (null: none, such presses go nowhere) and answers the one it replaces.
    static PlotClickHandler InstallPlotClickHandler(PlotClickHandler handler);

    // Views.
    void SetSelected(bool selected) override;
    void OnStateChanged(int previousState) override;
    [[nodiscard]] bool IsSelectable() const override;
    [[nodiscard]] int GetStateColor(bool alternate) const override;
    void OnMoved(NBaseView* view) override;
    /// The pixmap (or the background without a frame), then the overlays; pending rectangles
    /// inside rect are dropped.
    void Draw(QDrawContext& context, const QRect& rect) override;
    /// A full invalidation.
    void InvalidateRect(const QRect& rect) override;
    /// While shown: rect, clipped to the pane, joins the pending image rectangle (full) or the
    /// pending overlay rectangle, and the pane is queued for the idle redraw.
    void InvalidateRect(const QRect& rect, bool full);
    /// Draws what is pending: the refresh requests' rectangles and the image rectangle in
    /// full, the overlay rectangle's overlays.
    void Redraw(QDrawContext& context) override;
    /// Keeps the image point at the centre of the visible area.
    void SetZoom(const ZoomScale& zoom) override;
    /// Then the sheet's reference pane over the drawn area in dual colour or blink.
    void DrawPixmap(QDrawContext& context, const QRect& rect, bool inImage, const ZoomScale& scale,
                    const QPoint& offset, QRect* drawn) override;
    /// The overlays over rect (view coordinates), in their fixed order.
    virtual void DrawOverlays(QDrawContext& context, const QRect& rect);
    /// The layers below the region mask over rect, through the context's mapping view;
    /// mapping is that view (the pane itself, or a zoomed area that shows the pane, which
    /// gets the peaks, labels, annotations, delegates and landmarks).
    void DrawOverlayLayers(QDrawContext& context, const QRect& rect, const NBaseView& mapping);

    // Frames.
    /// Rebuilds the pixmap from the frame (warped, in the dual-colour table when the sheet shows
    /// dual colour), or a blank one of the image's size without a frame; false only when the
    /// frame went between its two reads.
    bool RefreshPixmap() override;
    /// The cell's texts and label, when the pane is in a cell.
    void UpdateTitle() override;
    /// The title and subtitle the pane's cell shows.
    void GetTitleTexts(NString& title, NString& subtitle) const;

    // ImagePaneExport.
    [[nodiscard]] bool GetImagePixelSize(float& width, float& height) const override;

    /// The match-set leaf that holds the MS-Run; null for a loose file.
    [[nodiscard]] NPopulation* GetPopulation() const;
    /// The MS-Run's entry in the file registry.
    [[nodiscard]] std::int32_t GetFileEntry() const;

    // The sheet.
    [[nodiscard]] Sheet* GetSheet() const;
    [[nodiscard]] GelPane* GetDisplayReference() const;
    /// The sheet is aligned and this pane is not its display reference.
    [[nodiscard]] bool IsAlignedToReference() const;
    /// The MS-Run is a DIGE MS-Run, or the pane is in an image-pool stack other than "Files".
    [[nodiscard]] bool FollowsStack() const;
    /// Replaces out by the panes that move and zoom with this one (never itself): all panes of
    /// the sheet with all or Shift or Ctrl in keys, else the stack's other panes when the pane
    /// follows its stack, else none.
    void GetFollowers(NDynamicArray<GelPane*>& out, int keys, bool all) const;

    // Mouse.
    /// The commands under which the mouse's moves and zooms are recorded and replayed.
    static constexpr int kMoveImageCommand = 39900;
    static constexpr int kZoomImageCommand = 39901;

    /// A middle-button press scrolls; then the landmark manager, the delegate drawings and the
    /// handler of the application's mouse mode are offered the press. False for the modes the
    /// pane does not handle.
    bool OnMouseDown(const NMouseEvent& event) override;
    /// Whether peaks may be edited in the pane: not in an aligned sheet (a warning), nor, with
    /// checkDige and without allowOnDige, on a DIGE MS-Run (an error box over parent).
    [[nodiscard]] bool CheckPeakEditing(bool allowOnDige, bool checkDige,
                                        QBaseWindow* parent) const;
    /// Mode 16: a drag from one isotope to another links them (a new peptide, an isotope added
    /// or two peptides merged, each after a question); a press without two isotopes is a
    /// selection click (ToggleClickedPeakSelection).
    bool AddIsotopes(const NMouseEvent& event);
    /// Mode 17: the clicked isotope or link of a peptide is cut out after a question; false
    /// when the click found no peptide.
    bool RemoveIsotopes(const NMouseEvent& event);
    /// The peak exactly at the image point becomes the only selected one (any of Shift, Ctrl
    /// and Alt in keys: its selection toggles), across the sheet with its matches; nothing hit
    /// unselects.
    void ToggleClickedPeakSelection(const QPoint& imagePoint, int keys);
    /// The measure reference shared by every pane, in MS-Run pixels; kUnsetPoint until set.
    [[nodiscard]] static QPoint GetMeasureReference();
    static void SetMeasureReference(const QPoint& point);

    // Read-outs.
    /// What lies under the pointer: the MS-Run pixel, its two axis values (negative: none) and
    /// units (the program's unit names), the raw and calibrated intensities (-1 without a
    /// loaded pixel) and the spectrum identifier of its row.
    struct CursorData
    {
        QPoint point;
        double values[2] = {-1.0, -1.0};
        float raw = -1.0f;
        float calibrated = -1.0f;
        NStr xUnit;
        NStr yUnit;
        NString spectrumId;
    };

    /// The texts of the pointer's pane, the mouse mode's cursor (unless a mouse task runs; the
    /// region mode's shapes are the region code's), then the read-outs: the x, y and intensity
    /// texts in the cursor status pane. Nothing while the pane's frame is being extracted.
    void OnMouseMove(const NMouseEvent& event, bool& handled) override;
    /// The read-out panes are emptied, the profiles erased and the pointer pane cleared.
    void OnMouseLeave() override;
    /// The read-outs of the view point; nothing when it lies outside the MS-Run's image. The
    /// pane becomes the pointer pane.
    virtual void UpdateCursorReadout(const QPoint& viewPoint);
    /// The pane under the pointer, until the pointer leaves it or it goes; null when none.
    [[nodiscard]] static GelPane* GetPointerPane();
    /// imagePoint: MS-Run pixel; paneImagePoint: the same in the pane's frame image. On an
    /// inverted axis the coordinates, values and units are exchanged. Without withSpectrumId
    /// the spectrum identifier is left empty.
    [[nodiscard]] CursorData GetCursorData(const QPoint& imagePoint, const QPoint& paneImagePoint,
                                           bool withSpectrumId = true) const;
    /// The x, y and intensity texts of data in the user's coordinate unit.
    static void FormatCursorTexts(const CursorData& data, NString& xText, NString& yText,
                                  NString& intensityText);
    /// The three lines of cursor information of an MS-Run pixel (x, y and intensity, as the
    /// cursor read-out formats them), the pixel mapped to the pane's own image first.
    void GetCursorInfo(const QPoint& imagePoint, NString lines[3]) const;

    /// The extent of an image rectangle in the user's coordinate unit: xText, yText and
    /// "Delta " xText " " yText; swap exchanges the two texts.
    void FormatDelta(const QRect& rect, bool swap, NString& xText, NString& yText,
                     NString& text) const;
    /// The whole delta text of rect (swapped on an inverted axis) in the measure status pane.
    void ShowDelta(const QRect& rect) const;
    /// Empties the measure status pane.
    static void ClearDeltaStatus();

    /// Profiles: drawn at most once per interval (seconds) in strips of at most kProfileStrip
    /// pixels, curves and marks in these colour-table entries, texts in a 12-point font.
    static constexpr double kProfileInterval = 0.1;
    static constexpr int kProfileStrip = 100;
    static constexpr int kProfileFontSize = 12;
    static constexpr int kProfileCurveColor = 7;
    static constexpr int kProfileMarkColor = 19;
    static constexpr int kProfileTextBackground = 28;
    /// The intensities of the frame's column and row through the image point, over the
    /// visible part of the image, as curves along the right and bottom edges with their
    /// minimum and maximum. The pane and point are kept; a drawing sooner than the interval
    /// after the last one is left to a delayed redraw at the latest point. A point outside the
    /// visible image erases the profiles.
    void DrawProfiles(QDrawContext& context, const QPoint& imagePoint);
    /// The pane that drew profiles last redraws its two strips; the profile state is cleared.
    static void EraseProfiles();
    /// DrawProfiles at the kept point when pane is still the profile pane.
    static void RedrawProfilesLater(GelPane* pane);
    /// The pane and image point of the last profile drawing; null and (-1, -1) when none.
    [[nodiscard]] static GelPane* GetProfilePane();
    [[nodiscard]] static QPoint GetProfilePoint();

    /// The magnifier square is the view rectangle it covers last; empty when none.
    static constexpr int kMagnifierSize = 256;
    static constexpr int kMagnifierFrameColor = 1;
    /// A 256 x 256 square centred on the view point showing the image around it at twice the
    /// pane's zoom with the peaks over it; the uncovered parts of the previous square are
    /// repainted. A point outside the pane repaints the previous square and shows none.
    void DrawMagnifier(const QPoint& viewPoint);
    void DrawMagnifier(QDrawContext& context, const QPoint& viewPoint);
    /// Forgets the square and redraws the whole image now.
    void ResetMagnifier();
    [[nodiscard]] const QRect& GetMagnifierRect() const { return m_magnifierRect; }

    // Zoom and synchronisation.
    /// The wheel zooms by 2 (notches away from the user) or by 1/2 about the image point under
    /// the pointer, which stays there; the followers for the event's keys come to that point.
    bool OnMouseWheel(const NMouseEvent& event) override;
    /// The zoom times factor (1 / factor without multiply) with imagePoint shown at viewPoint
    /// (pane coordinates); a zoom-out that would make the pane smaller than 4 pixels either way
    /// does nothing.
    void ZoomBy(const QPoint& imagePoint, const QPoint& viewPoint, float factor, bool multiply);
    /// Each other pane whose MS-Run has this one's file kind shows imagePoint where this pane
    /// shows it, through a MapPointCmd; Esc stops.
    void SynchronizeOnPoint(const NDynamicArray<GelPane*>& panes, const QPoint& imagePoint);

    /// SynchronizeOnPoint at this pane's visible centre.
    void SynchronizeOnCenter(const NDynamicArray<GelPaneMS*>& panes) override;

    // Alignment.
    /// Warps the pane onto reference's image (null: UnalignImages), keeping a warp made against
    /// the same reference; false, unaligned, when no warp can be made.
    bool AlignImages(GelPane* reference, bool synchronize);
    /// Removes the pane's warp; true.
    bool UnalignImages(bool synchronize);
    /// What follows either: the reference brings the pane to its centre (synchronize), the
    /// title, and the grid lines.
    void AfterAlignmentChange(bool synchronize);
    /// The last RefreshPixmap had a warp that made no image.
    [[nodiscard]] bool HasWarpFailed() const { return m_warpFailed; }

    // Visible area.
    /// The image point under the centre of the pane's visible part.
    [[nodiscard]] QPoint GetVisibleCenter() const;
    /// Moves the pane so that the image point lands at the centre of its parent.
    void CenterOn(const QPoint& point);
    /// Scrolls so that the image point is shown, margin pixels inside the visible part.
    void ShowPoint(const QPoint& point, int margin);

    // Selection box.
    [[nodiscard]] const SelectionBox& GetSelectionBox() const { return *m_selectionBox; }
    /// The box is non-empty and not a single pixel.
    [[nodiscard]] bool HasSelectionBox() const;
    /// rect is cut to the image; nothing when rect and anchor are the box's already.
    void SetSelectionBox(const QRect& rect, const QPoint& anchor);
    void ClearSelectionBox(bool notify);
    /// Set while a mouse task edits the box.
    void SetSelectionBoxEditing(bool editing);
    /// rect cut to the MS-Run's image; kEmptyRect when they do not meet.
    [[nodiscard]] QRect ClipToImage(const QRect& rect) const;
    [[nodiscard]] NModificationNotifier::Object& GetSelectionBoxNotifier()
    {
        return m_selectionBoxNotifier;
    }

    // Objects shown.
    /// Brings the selected peak nearest to the visible area (exact: to its centre) into view,
    /// 50 pixels inside (exact: as far inside as it goes); false when none is selected.
    bool ShowPeakAtCenter(bool exact);
    /// Fits the union of the selected peaks' rectangles, each grown by margin (a single point
    /// by at least 10), recording the move; false when none is selected.
    bool FitSelectedPeaks(int margin);
    /// ShowPeakAtCenter over the selected annotations.
    bool ShowAnnotationAtCenter(bool exact);
    /// FitSelectedPeaks over the rectangles of the selected annotations.
    bool FitSelectedAnnotations(int margin);
    /// The union of the selected annotations' rectangles (a single pixel grown by
    /// max(margin, 10) on each side, the others by a positive margin); kEmptyRect when none.
    [[nodiscard]] QRect GetSelectedAnnotationsArea(int margin) const;
    /// That area becomes the selection box; false, nothing changed, when none is selected.
    bool SetSelectionBoxAroundSelection(int margin);
    [[nodiscard]] bool HasSelectedObjects() const;
    /// Unselects every annotation, then every peak.
    void UnselectAllObjects();
    [[nodiscard]] SpotOverlayManager& GetSpotOverlays() const { return *m_spotOverlays; }
    [[nodiscard]] PairsDisplay& GetPairsDisplay() const { return *m_pairs; }
    /// The thumbnail of the whole MS-Run drawn over the pane's clipping pane.
    [[nodiscard]] OverviewInset& GetOverviewInset() const { return *m_overview; }
    [[nodiscard]] PaneAnnotationLayer& GetAnnotationOverlays() const
    {
        return *m_annotationOverlays;
    }
    /// Takes object; drawn with the overlays.
    void AddDelegateDrawing(std::unique_ptr<NDelegateDrawing::Object> object);

    /// Links request into the ring of pending requests while shown (queuing the redraw); takes
    /// it out (deleting it when the ring owns it) while hidden.
    void QueueRefreshRequest(DelayedRefreshRequest& request);

    // Undo.
    [[nodiscard]] NUndoList& GetUndoList() const { return *m_undo; }
    /// Replaces out by the pane's undo list, then those of the delegate drawings, last first.
    void GetUndoLists(NDynamicArray<NUndoList*>& out) const;

    // Grid lines.
    /// Hiding drops the grid ruler; showing keeps or replaces it through the installed ruler
    /// maker (none: no grid is drawn). The pane is invalidated.
    void ShowGrid(bool show);
    [[nodiscard]] bool HasGridRuler() const { return m_gridRuler != nullptr; }
    /// Null while the grid is hidden.
    [[nodiscard]] const GelPaneGridRuler* GetGridRuler() const { return m_gridRuler.get(); }

    // Name and display settings the sheet gives.
    /// The own name, or the MS-Run's when it is empty.
    [[nodiscard]] NString GetName() const;
    void SetName(const NBaseString& name) { m_name = name; }
    [[nodiscard]] int GetDualColorKind() const { return m_dualColorKind; }
    void SetDualColorKind(int kind) { m_dualColorKind = kind; }
    [[nodiscard]] std::uint8_t GetBlinkAlpha() const { return m_blinkAlpha; }
    void SetBlinkAlpha(std::uint8_t alpha) { m_blinkAlpha = alpha; }

    [[nodiscard]] const QRect& GetPendingImageRect() const { return m_pendingImage; }
    [[nodiscard]] const QRect& GetPendingOverlayRect() const { return m_pendingOverlay; }
    [[nodiscard]] NModificationNotifier::Object& GetViewNotifier() { return m_viewNotifier; }
    /// The listeners of the close notifier are asked before the pane closes.
    [[nodiscard]] NModificationNotifier::Object& GetCloseNotifier() { return m_closeNotifier; }
    /// No isotope edit is pending in the pane and every listener of the close notifier agrees.
    [[nodiscard]] bool CanClose()
    {
        return !IsPeakEditPending() && m_closeNotifier.AllListenersAgree();
    }
    /// An isotope edit runs in the pane: from its press until its question is answered.
    [[nodiscard]] bool IsPeakEditPending() const;
    /// What observing pointers to the pane observe.
    [[nodiscard]] Listener::Target& GetWatchers() { return m_watchers; }

protected:
    /// A move and zoom undo record on the pane's list, under "Move - Zoom MS-Run".
    void RecordMoveAndZoomUndo() override;

private:
    /// Clears the pointer pane when it is pane.
    static void ForgetPointerPane(const GelPane& pane);
    /// Clears the profile state when pane drew the profiles.
    static void ForgetProfilePane(const GelPane& pane);
    /// Ends the pending isotope edit of pane.
    static void ForgetPeakEditingPane(const GelPane& pane);
    // The press handlers of the mouse modes; each answers handled.
    bool ScrollPress(const NMouseEvent& event);
    bool MagnifyPress(const NMouseEvent& event);
    bool MeasurePress(const NMouseEvent& event);
    bool RegionPress(const NMouseEvent& event);
    bool SelectionPress(const NMouseEvent& event);
    /// Selects the pane in its sheet: alone (mode 0) or in addition (mode 2).
    void SelectInSheet(int mode);
    /// A move/zoom undo record for command on the pane's own list.
    void PushMoveZoomUndo(NCmd* command);
    /// Takes back the record that the press pushed, when it is still on top.
    void DropPressUndo();
    /// The image point zoomed about: point, or its reference point when the pane is aligned.
    [[nodiscard]] QPoint ToReference(const QPoint& point) const;
    /// The zoom about the press's image point with the followers brought to it, recorded under
    /// "Zoom Image" (the caller holds the recording).
    void ZoomAtPress(const QPoint& inPane, bool zoomIn, int keys, NCmd* command);

    /// Draws what is pending in rect (cleared): clipped to it, draw(rect); whether it drew.
    template <class DrawPart> bool DrawPending(QDrawContext& context, QRect& rect, DrawPart draw);
    /// The region-of-interest mask over the image outside the region.
    void DrawRegionMask(QDrawContext& context);
    void DrawDelegates(QDrawContext& context, const QRect& rect);
    /// The request's rectangle joins the pending image rectangle; it leaves the ring.

    // Declaration order is the order of construction.
    Listener::Target m_watchers; // the observing pointers to the pane; cleared last
    std::unique_ptr<SelectionBox> m_selectionBox;
    NModificationNotifier::Object m_selectionBoxNotifier;
    std::unique_ptr<GelPaneGridRuler> m_gridRuler; // null while the grid is hidden
    QRect m_magnifierRect = kEmptyRect;
    std::unique_ptr<SpotOverlayManager> m_spotOverlays;
    std::unique_ptr<PaneAnnotationLayer> m_annotationOverlays;
    QRect m_pendingImage = kEmptyRect;
    QRect m_pendingOverlay = kEmptyRect;
    DelayedRefreshRequest::Ring m_requests; // the pending refresh requests
    NDelegateDrawing::List m_delegates;     // owned
    int m_dualColorKind = 0;
    std::uint8_t m_blinkAlpha = 0;
    std::unique_ptr<NUndoList> m_undo;
    std::unique_ptr<OverviewInset> m_overview;
    NString m_name;
    std::unique_ptr<PairsDisplay> m_pairs;
    NModificationNotifier::Object m_closeNotifier;
    NModificationNotifier::Object m_viewNotifier;
    bool m_warpFailed = false; // the last RefreshPixmap had a warp that made no image
};

/// Unaligns (without synchronising) each pane, the last first, that is aligned in its sheet on
/// a display reference showing gel.
void UnalignPanesOnReference(Gel& gel, const NDynamicArray<GelPane*>& panes);
/// Whether some pane of the array has a proper selection box.
[[nodiscard]] bool AnyPaneHasSelectionBox(const NDynamicArray<GelPane*>& panes);
/// GelPane::ShowPeakAtCenter for each pane, the last first, then the panes are shown in their
/// stacks.
void ShowPeakAtCenterOfPanes(const NDynamicArray<GelPane*>& panes, bool exact);
/// GelPane::FitSelectedPeaks for each pane, the last first, then the panes are shown in their
/// stacks.
void FitSelectedPeaksOfPanes(const NDynamicArray<GelPane*>& panes, int margin);
/// GelPane::ShowAnnotationAtCenter for each pane, the last first, then the panes are shown in
/// their stacks.
void ShowAnnotationAtCenterOfPanes(const NDynamicArray<GelPane*>& panes, bool exact);
/// GelPane::FitSelectedAnnotations for each pane, the last first, then the panes are shown in
/// their stacks.
void FitSelectedAnnotationsOfPanes(const NDynamicArray<GelPane*>& panes, int margin);
/// Each pane, the last first, scrolls to its selected annotations (centred: centres on their
/// area); then the panes that have some are shown in their stacks.
void ShowSelectedAnnotations(const NDynamicArray<GelPane*>& panes, bool centred);
/// GelPane::SetSelectionBoxAroundSelection for each pane, the last first; then the panes whose
/// box changed are shown in their stacks.
void SetSelectionBoxToAnnotations(const NDynamicArray<GelPane*>& panes, int margin);
/// GelPane::UnselectAllObjects for each pane, the last first.
void UnselectAllObjectsOfPanes(const NDynamicArray<GelPane*>& panes);
