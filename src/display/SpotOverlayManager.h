#pragma once

#include "base/NDynamicArray.h"
#include "base/NModificationNotifier.h"
#include "base/QColor.h"
#include "base/QRect.h"
#include "display/GelPaneDrawMapping.h"
#include "display/KeptLayerDrawing.h"
#include "view/DelayedRefreshRequest.h"
#include "view/NOverlayLayer.h"
#include "view/SelectedObjectsOutliner.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

class BaseSpot;
class BaseSpotOverlay;
class ChargeOverlay;
class Gel;
class GelPane;
class NBaseView;
class QDrawContext;
class QFont;
class SpotOverlayManager;
class XBufferDrawContext;

/// The outline boxes of a pane's selected peaks in its visible area.
class SelectedSpotsOutliner : public SelectedObjectsOutliner
{
public:
    /// Outline colour of a pane that is not selected.
    static constexpr std::uint32_t kUnselectedPaneRGB = 0xBEBEBE;

    explicit SelectedSpotsOutliner(SpotOverlayManager& layer);
    ~SelectedSpotsOutliner() override;

    /// In effective mode 2 the pixel at the peak's position, else the overlay's bounds.
    [[nodiscard]] QRect GetBounds(NVisualObject& object) override;
    [[nodiscard]] int GetCount() override;
    [[nodiscard]] NVisualObject* GetObject(int index) override;
    /// The peak meets the pane's visible image rectangle.
    [[nodiscard]] bool IsOutlined(NVisualObject& object) override;
    /// The overlay's slot.
    [[nodiscard]] std::int64_t GetKey(int index) override;

    /// While "Selection Outliner" is on: the boxes, 3 pixels wide, green when the pane is
    /// selected, else grey.
    void DrawBoxes(QDrawContext& context);
    /// Flags the boxes as out of date and repaints the union of the old and new boxes.
    void Refresh();
    /// As Refresh, after selection changes told by NoteFlip alone: while the pane shows the
    /// peaks as before, the boxes follow those overlays.
    void RefreshSelection();
    /// The overlay's selection changed.
    void NoteFlip(BaseSpotOverlay& overlay);
    /// Overlays came, went or moved: the next boxes are computed as a whole.
    void ForgetFlips();
    /// Past this many changed overlays the boxes are computed as a whole.
    static constexpr std::size_t kMaxFlips = 32;
    /// The boxes DrawBoxes draws now, whether or not the outliner is on.
    void GetCurrentBoxes(std::vector<QRect>& boxes);
    /// The same with their keys.
    void GetCurrentBoxes(std::vector<KeyedBox>& boxes);

private:
    /// Repaints the union of the boxes before and after a change.
    class RefreshRequest : public DelayedRefreshRequest
    {
    public:
        explicit RefreshRequest(SelectedSpotsOutliner& outliner) : m_outliner(outliner) {}
        [[nodiscard]] QRect GetRefreshRect() override;

    private:
        SelectedSpotsOutliner& m_outliner;
    };

    /// Everything the boxes depend on besides the selection.
    struct ViewKey
    {
        int mode = 0;
        std::uint64_t geometryEpoch = 0;
        std::uint64_t mappingEpoch = 0;
        float zoomX = 0;
        float zoomY = 0;
        QPoint offset;
        QPoint size;
        QRect extraction;
        const void* mapper = nullptr;
        const void* warp = nullptr;
        bool operator==(const ViewKey&) const = default;
    };
    [[nodiscard]] ViewKey MakeViewKey() const;

    /// The boxes again when they are out of date (force: always); the old ones join the area
    /// the refresh request repaints.
    void Update(bool force);
    /// The boxes follow the changed overlays; false when they are to be computed as a whole.
    bool FollowFlips();
    [[nodiscard]] QRect GetBoxesArea() const;

    SpotOverlayManager& m_spots;
    RefreshRequest m_request;
    QRect m_visibleImage = kEmptyRect;
    QRect m_staleArea = kEmptyRect; // old boxes not repainted yet
    bool m_stale = false;
    bool m_wholly = true; // something besides the flips changed
    std::vector<BaseSpotOverlay*> m_flips; // changed since the boxes were computed
    ViewKey m_viewKey; // of the boxes
};

/// The peak layer of an MS-Run pane: one overlay per peak at the peak's index in the MS-Run's
/// peak list, their states, the shape mode, the drawing and the queries on them.
/// User-interface thread only.
class SpotOverlayManager : public NOverlayLayer
{
    friend class SelectedSpotsOutliner; // outlines the selected overlays

public:
    using RuntimeClass = TRuntimeClass<SpotOverlayManager, NOverlayLayer>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// Shape modes.
    static constexpr int kModeNone = -1;
    static constexpr int kModeOutlinedOrFilled = 0;
    static constexpr int kModeFilled = 1;
    static constexpr int kModeCrossed = 2;
    static constexpr int kModeOutlined = 3;
    static constexpr int kModeSmallCross = 4;
    static constexpr int kModeAdaptive = 5;

    /// Mode 3, an overlay for every peak of the pane's MS-Run, all shown.
    explicit SpotOverlayManager(GelPane& pane);
    ~SpotOverlayManager() override;

    // Upkeep.
    /// The array follows the MS-Run's peak count; existing overlays move to their peaks'
    /// indices, and the peaks without one get one.
    void SyncOverlays();
    /// Drops the empty slots, keeping the order.
    void CompactOverlays();
    /// Event 9 to every overlay, then deletes them.
    void DeleteAllOverlays();
    /// The overlay's slot is cleared and its state uncounted; a child that is no peak overlay
    /// is a conversion error.
    void RemoveChild(NVisualObject* child) override;
    bool UpdateFromParent() override;
    /// The event to every overlay, then to the hidden flag.
    void ChangeState(int event) override;
    /// Counts, then notes the overlay's area as changed in the kept drawings.
    void OnChildStateChanged(NOverlay& child, int oldState, int newState) override;

    // Shape mode.
    void SetShapeMode(int mode);
    [[nodiscard]] int GetShapeMode() const { return m_mode; }
    [[nodiscard]] bool IsShapeMode(int mode) const { return m_mode == mode; }
    /// The mode, with 5 resolved from the pixels per x-axis unit.
    [[nodiscard]] int GetEffectiveShapeMode() const;
    /// Mode 5 at d pixels per x-axis unit and factor f.
    [[nodiscard]] static int ResolveAdaptiveMode(double pixelsPerUnit, double factor);
    /// The program-wide factor of mode 5 (0 to 1, initially 0.5).
    [[nodiscard]] static double GetVisibilityFactor();
    static void SetVisibilityFactor(double factor);

    // State and selection.
    /// ChangeState, then the pane tells that its peak display changed.
    void SetPeaksVisibility(int event);
    void UnselectAll();
    /// The event to every overlay, the first first, in one redraw batch. Every overlay takes it
    /// alone: a group's members get the same event from their own slots.
    void ApplyEventToAll(int event);
    [[nodiscard]] bool HasSelectedOverlays() const { return GetSelectedCount() > 0; }
    bool ApplyEventInRegion(const QRect& imageRegion, bool visibleOnly, int event);
    bool GetOverlaysInRegion(const QRect& imageRegion, NDynamicArray<BaseSpotOverlay*>& out);
    [[nodiscard]] BaseSpotOverlay* FindOverlayAt(const QPoint& imagePoint, bool visibleOnly);
    /// The search of a press, over one look-up of region (which must hold imagePoint): the
    /// peak of FindOverlayAt(imagePoint, true) when its kind is in mask; else, of the overlays
    /// GetOverlaysInRegion(region) lists, the peak of a kind in mask nearest to imagePoint (the
    /// last listed of equally near ones); null when none.
    [[nodiscard]] BaseSpot* FindPeakNear(const QPoint& imagePoint, const QRect& region, int mask);
    [[nodiscard]] BaseSpotOverlay* FindSelectedOverlayNear(const QRect& imageRect);
    [[nodiscard]] BaseSpotOverlay* GetOverlayOfPeakId(std::int32_t id) const;
    [[nodiscard]] BaseSpotOverlay* GetOverlayOf(const BaseSpot& spot) const;
    void GetSelectedOverlays(NDynamicArray<BaseSpotOverlay*>& out) const;
    void AppendSelectedOverlays(NDynamicArray<BaseSpotOverlay*>& out) const;
    void GetSelectedPeaks(NDynamicArray<BaseSpot*>& out) const;
    void AppendSelectedPeaks(NDynamicArray<BaseSpot*>& out) const;
    /// Appends the identifiers of the selected peaks, the last overlay first.
    void GetSelectedPeakIds(NDynamicArray<std::int32_t>& out) const;
    /// Selects the overlay of the peak; false when the layer has none for it.
    bool SelectPeak(std::int32_t id);

    /// While a batch lives, the first kPreciseRedraws overlays that change invalidate their
    /// own areas; past that the pane is invalidated once as a whole. A selection change is
    /// told once, when the outermost batch ends.
    class RedrawBatch
    {
    public:
        explicit RedrawBatch(SpotOverlayManager& layer);
        RedrawBatch(const RedrawBatch&) = delete;
        RedrawBatch& operator=(const RedrawBatch&) = delete;
        ~RedrawBatch();

    private:
        SpotOverlayManager& m_layer;
    };
    static constexpr int kPreciseRedraws = 64;
    /// Whether a changed overlay is to invalidate its own area (false: the pane is covered).
    bool AdmitOverlayRedraw();

    // Charge links shown by the peak editing tools.
    void AddChargeLink(ChargeOverlay& charge, int k);
    void ClearChargeLinks();

    // Drawing.
    /// The peaks under rect (view coordinates of mapping); the overlapped pass draws every
    /// peak in colour 5 without outlines; without outlines the normal pass leaves out the
    /// selection outlines. With replays, a kept drawing joins them to be written later; what
    /// they hold is written first when the pass draws into context itself.
    void DrawPeaks(QDrawContext& context, const QRect& rect, const NBaseView& mapping,
                   bool overlapped, bool outlines = true, KeptReplayBatch* replays = nullptr);
    /// The shown labels that meet rect; nothing while no label is shown. replays as DrawPeaks.
    void DrawLabels(QDrawContext& context, const QRect& rect, KeptReplayBatch* replays = nullptr);
    /// A label of that index of overlay was shown (1) or hidden (-1); the first match label
    /// listens to the sheet's match table until the last is hidden.
    void CountLabel(BaseSpotOverlay& overlay, int index, int change);
    /// The overlay goes: it is no longer listed among those with a label.
    void ForgetLabelled(BaseSpotOverlay& overlay)
    {
        m_labelled.erase(&overlay);
        TouchKept();
    }
    [[nodiscard]] int GetPeakLabelCount() const { return m_peakLabels; }
    [[nodiscard]] int GetMatchLabelCount() const { return m_matchLabels; }
    [[nodiscard]] bool HasMatchListener() const { return m_matchListener != nullptr; }
    /// The labels' font: the framework's default face and size.
    [[nodiscard]] static const QFont& GetLabelFont();
    /// The selection outline is redrawn with the pane's next redraw.
    void FlagOutlineForRedraw() { RefreshOutlines(); }
    void RefreshOutlines();
    /// An overlay's selection changed; within a batch, told when the batch ends.
    void OnSelectionChanged();
    /// An overlay's selected bit changed: the selected overlays are listed again when asked.
    void ForgetSelectedOverlays() { m_selectedValid = false; }
    /// The overlay's selected bit changed: a short list of the selected overlays follows it
    /// outside batches; else it is listed again when asked.
    void NoteSelectionFlip(BaseSpotOverlay& overlay, bool selected);

    [[nodiscard]] GelPane& GetPane() const { return m_pane; }
    [[nodiscard]] int GetOverlayCount() const { return m_overlays.GetCount(); }
    [[nodiscard]] BaseSpotOverlay* GetOverlay(int index) const { return m_overlays[index]; }
    [[nodiscard]] SelectedSpotsOutliner& GetOutliner() const { return *m_outliner; }
    /// The pane's visible image rectangle.
    [[nodiscard]] QRect GetVisibleImageRect() const;
    /// Whether the queries and the drawing of a small area look overlays up through a grid
    /// over the peaks' rectangles (the answers are those of a scan of all overlays); tests and
    /// benchmarks compare both.
    void SetGridEnabled(bool enabled) { m_gridEnabled = enabled; }
    /// Whether peak shapes that cover few pixels are drawn as one pixel mask each (the same
    /// pixels as their pieces drawn one by one, as while it is off); tests compare both.
    void SetQuickShapesEnabled(bool enabled) { m_quickShapes = enabled; }
    [[nodiscard]] bool AreQuickShapesEnabled() const { return m_quickShapes; }
    /// Whether a pass over many overlays into a pixel buffer draws horizontal bands of the
    /// buffer on several threads at once (on by default; the same pixels as one thread draws,
    /// which tests compare).
    void SetParallelDrawEnabled(bool enabled) { m_parallelDraw = enabled; }
    /// The fewest overlays a pass lists for it to draw on bands.
    static constexpr int kParallelOverlays = 10000;
    /// The most bands a pass draws on at once.
    static constexpr int kMostBands = 8;
    /// For tests: the fewest overlays for bands, and the bands (0: one per core, up to
    /// kMostBands).
    void SetParallelDrawLimits(int overlays, int bands)
    {
        m_parallelOverlays = overlays;
        m_parallelBands = bands;
    }
    /// The passes drawn on bands so far.
    [[nodiscard]] int GetBandedPasses() const { return m_bandedPasses; }
    /// Of those, the passes that measured their overlays' rows afresh (the others took the
    /// rows an earlier pass measured under the same view, listing and states).
    [[nodiscard]] int GetBandMeasurings() const { return m_bandMeasurings; }

    /// Whether draws of the whole pane into a pixel buffer keep what each pass and the labels
    /// wrote, to write it again while nothing they show changed (on by default; tests compare
    /// both ways; while off, what is kept stays and follows the changes). A pass after
    /// overlays changed state draws again only around them.
    void SetKeepDrawings(bool enabled);
    /// Bytes all kept drawings of the layer may hold together; past it the layer draws as if
    /// it kept nothing.
    static constexpr std::size_t kKeptBytesCap = std::size_t(4) << 20;
    /// Bytes the kept drawings hold.
    [[nodiscard]] std::size_t GetKeptBytes() const;
    /// Bytes the composition of the kept drawings written together holds (within what the cap
    /// leaves to the kept drawings).
    [[nodiscard]] std::size_t GetComposedBytes() const { return m_composition.GetBytes(); }
    /// Whether a drawing of that part (0 the overlapped pass, 1 the normal pass, 2 the labels)
    /// is kept.
    [[nodiscard]] bool IsDrawingKept(int part) const
    {
        return m_kept[std::size_t(part)].drawing.IsKept();
    }
    /// Whether the last draw of that part recorded what it wrote, for the next draw of the same
    /// view to keep without drawing again.
    [[nodiscard]] bool IsRecordingRetained(int part) const;
    /// Bytes the recordings of all layers' first draws hold, whether retained or waiting to
    /// record again.
    [[nodiscard]] static std::size_t GetRetainedScratchBytes();
    /// Bytes those recordings may hold together (tests; 32 MB otherwise).
    static void SetRetainedScratchLimit(std::size_t bytes);
    /// Something the layer draws changed: no kept drawing is written again.
    void TouchKept() { ++m_keptEpoch; }
    /// A shown label changed: the kept labels are not written again.
    void TouchKeptLabels() { ++m_keptLabelsEpoch; }

    /// While the layer draws, the pane's mapping fixed for the draw; else null.
    [[nodiscard]] const GelPaneDrawMapping* GetDrawMapping() const { return m_drawMapping.get(); }
    /// While the layer draws, the part of the pane that shows the image.
    [[nodiscard]] const std::optional<QRect>& GetDrawImageArea() const { return m_drawImageArea; }

    /// While the outermost one lives, the draws share the pane's mapping, fixed at the first
    /// (the pane holds one over the passes and labels of a repaint).
    class DrawScope
    {
    public:
        explicit DrawScope(SpotOverlayManager& layer);
        DrawScope(const DrawScope&) = delete;
        DrawScope& operator=(const DrawScope&) = delete;
        ~DrawScope();

    private:
        SpotOverlayManager& m_layer;
    };

private:

    /// Repaints the pane while match labels are shown when the match table changes.
    class GroupsIdListener : public NModificationNotifier::Listener
    {
    public:
        GroupsIdListener(SpotOverlayManager& layer, NModificationNotifier::Object* table)
            : Listener(table), m_layer(layer)
        {
        }
        void OnNotify() override;

    private:
        SpotOverlayManager& m_layer;
    };

    struct ChargeLink
    {
        ChargeOverlay* charge;
        int k;
    };

    /// Everything a kept drawing shows besides the overlays' states: it is written again only
    /// while all of it stays the same.
    struct KeptKey
    {
        QRect rect;
        int mode = kModeNone;
        bool any = false;
        bool outlines = false;
        bool outliner = false;
        bool paneSelected = false;
        std::uint64_t epoch = 0;
        std::uint64_t labelsEpoch = 0;
        std::uint64_t peakEpoch = 0;
        std::uint64_t mappingEpoch = 0;
        float zoomX = 0;
        float zoomY = 0;
        QPoint size;
        QRect extraction;
        const void* mapper = nullptr;
        QRect image;
        QRect imageArea;
        QRect visible;
        double factor = 0;
        std::array<QColor, 12> colours{};
        bool operator==(const KeptKey&) const = default;
    };
    /// A kept drawing of one part, and the overlays whose state changed since it was drawn.
    struct KeptPart
    {
        KeptKey key;
        bool keyed = false;   // key is that of the last draw
        bool refused = false; // too big or too colourful under this key
        bool stale = false;   // too many changes to draw again around them
        bool retained = false; // a recording of the draw under key waits, untaken, to be kept
        std::vector<BaseSpotOverlay*> changed;
        std::vector<SelectedObjectsOutliner::KeyedBox> boxes; // the outline boxes drawn, sorted
        KeptLayerDrawing drawing;
    };
    static constexpr int kKeptOverlapped = 0;
    static constexpr int kKeptPeaks = 1;
    static constexpr int kKeptLabels = 2;
    /// Past this many overlays changed, a kept pass is drawn again as a whole.
    static constexpr std::size_t kKeptChanges = 64;

    /// A draw of part over the whole pane into a pixel buffer under a clip inside the pane:
    /// the second with the same key keeps what draw(context, rect) writes (what the first
    /// recorded on bands, while no overlay changed state since), later ones write it again,
    /// drawn again first around the overlays that changed (or add it to replays). False when
    /// draw is to run on context itself.
    template <class DrawFn>
    bool DrawKept(int part, QDrawContext& context, const QRect& rect, const KeptKey& key,
                  DrawFn draw, KeptReplayBatch* replays);
    /// The outline boxes the part draws under key, sorted.
    void KeepBoxes(KeptPart& kept, const KeptKey& key);
    [[nodiscard]] KeptKey MakeKeptKey(int part, const QRect& rect, int mode, bool any,
                                      bool outlines) const;
    /// How far (pane pixels) a peak's drawing may reach out of its rectangle.
    [[nodiscard]] int KeptReach();
    /// The shapes of a pass, the charge links and outlines of the normal one.
    void DrawPass(QDrawContext& context, const QRect& rect, const NBaseView& mapping,
                  bool overlapped, bool outlines, int mode, bool any);
    /// What the rows of a banded pass's overlays depend on besides the overlays' states
    /// (their changes forget the rows) and the grid's candidates listed: the listing, the
    /// pass's filter and the mapping to pane rows.
    struct MeasureKey;
    /// A pass drawn on bands into a scratch (recording, pixel (0, 0) at pane pixel (0, 0))
    /// instead of its target: each band clears its rows of the scratch first when asked, then
    /// writes the pixels it drew into target.
    struct BandTee
    {
        XBufferDrawContext* recording = nullptr; // once started
        XBufferDrawContext* target = nullptr;
        std::function<XBufferDrawContext*()> start; // the recording; null when none can be
        bool clear = false;
        bool recorded = false; // the pass was drawn on bands into the scratch
    };
    /// The listed overlays that pass (listed in drawing order, overlayAt(k) the k-th) drawn
    /// with DrawShape on horizontal bands of the target's buffer at once, each band by its own
    /// thread and context, in the same order; false when the pass is left to one thread. The
    /// rows measured under key (null: none) serve the next passes under the same key and
    /// candidates (null: the whole list).
    template <class OverlayAt, class Passes>
    bool DrawOnBands(XBufferDrawContext& target, int listed, OverlayAt overlayAt, Passes passes,
                     int mode, bool overlapped, const MeasureKey* key, const int* candidates);
    /// The shown labels that meet rect.
    void DrawShownLabels(QDrawContext& context, const QRect& rect);

    /// The overlays whose peak rectangle, grown by 3, may meet area, from the last to the
    /// first; false when the grid does not serve (all overlays are to be scanned).
    bool GetCandidates(const QRect& area, int mode, std::vector<int>& out);

    /// ApplyOwnEvent(event) on every overlay, the last first or the first first.
    void ApplyOwnEvents(int event, bool lastFirst);
    /// The mode a pass draws with (5 resolved).
    [[nodiscard]] int PassMode(bool overlapped) const;
    /// mode, with 5 resolved at the pane's zoom.
    [[nodiscard]] int Resolve(int mode) const;
    /// The selected overlays, the first first, listed again after a change.
    const std::vector<BaseSpotOverlay*>& SelectedOverlays() const;
    /// Within a draw scope, fixes the pane's mapping unless fixed already.
    void FixDrawMapping();

    NDynamicArray<BaseSpotOverlay*> m_overlays; // owned; null where a peak has none
    std::vector<ChargeLink> m_chargeLinks;
    GelPane& m_pane;
    int m_drawScopes = 0; // draw scopes alive
    std::unique_ptr<GelPaneDrawMapping> m_drawMapping;
    /// What a draw mapping depends on: the next draw takes the last one, with the frame
    /// positions it looked up, while all of it stays the same.
    struct MappingKey
    {
        std::uint64_t mappingEpoch = 0;
        float zoomX = 0;
        float zoomY = 0;
        QRect extraction;
        const void* mapper = nullptr;
        const void* axes = nullptr;
        QRect image;
        bool operator==(const MappingKey&) const = default;
    };
    std::unique_ptr<GelPaneDrawMapping> m_lastMapping; // of the last draw, unless warped
    MappingKey m_lastMappingKey;
    struct MeasureKey
    {
        bool grid = false;
        int listed = 0;
        const void* overlays = nullptr;
        int overlayCount = 0;
        std::uint64_t epoch = 0;
        std::uint64_t peakEpoch = 0;
        bool any = false;
        QRect clip;
        MappingKey mapping;
        QPoint size;
        QPoint offset;
        bool operator==(const MeasureKey&) const = default;
    };
    /// Where the bands of a measured pass lay.
    struct BandLayout
    {
        QRect device;
        int originY = 0;
        int bands = 0;
        bool operator==(const BandLayout&) const = default;
    };
    std::optional<QRect> m_drawImageArea;
    int m_mode = kModeOutlined;
    std::unique_ptr<SelectedSpotsOutliner> m_outliner;
    std::unique_ptr<GroupsIdListener> m_matchListener;
    // The grid of overlay indices: cells of kGridCell image pixels over the image.
    static constexpr int kGridCell = 64;
    bool m_gridEnabled = true;
    bool m_quickShapes = true;
    bool m_parallelDraw = true;
    int m_parallelOverlays = kParallelOverlays;
    int m_parallelBands = 0;
    int m_bandedPasses = 0;
    int m_bandMeasurings = 0;
    std::vector<std::pair<int, int>> m_bandRows; // device rows drawn, under m_bandLayout
    // The pane rows of the overlays a banded pass listed (first > last: not drawn), valid while
    // m_measuredValid under m_measuredKey and, for the grid, m_measuredCandidates.
    std::vector<std::pair<int, int>> m_measuredRows;
    std::vector<int> m_measuredCandidates;
    MeasureKey m_measuredKey;
    bool m_measuredValid = false;
    // The bands of the measured rows: m_bandRows, the first row of each band and the overlays
    // (their places in the listing) each band draws.
    BandLayout m_bandLayout;
    std::vector<int> m_bandFirstRows;
    std::vector<std::vector<int>> m_bandLists;
    bool m_bandLayoutValid = false;
    bool m_gridValid = false;
    std::uint64_t m_gridEpoch = 0;
    QRect m_gridExtent = kEmptyRect;
    int m_gridColumns = 0;
    int m_gridRows = 0;
    std::vector<std::vector<int>> m_gridCells;
    std::vector<int> m_gridOutside; // overlays with no rectangle in the image
    std::vector<std::uint64_t> m_candidateBits; // scratch of GetCandidates
    std::vector<int> m_pressCandidates;         // scratch of FindPeakNear
    mutable std::vector<BaseSpotOverlay*> m_selected; // valid while m_selectedValid
    mutable std::vector<int> m_selectedSlots;          // their indices, rising
    mutable bool m_selectedValid = false;
    std::array<KeptPart, 3> m_kept;
    std::vector<SelectedObjectsOutliner::KeyedBox> m_boxesBefore; // scratch of DrawKept
    std::vector<QRect> m_boxesMoved;                                // scratch of DrawKept
    KeptComposition m_composition; // of the kept drawings written together
    bool m_keepDrawings = true;
    BandTee* m_bandTee = nullptr; // while DrawKept records a first draw
    std::uint64_t m_keptEpoch = 0;
    std::uint64_t m_keptLabelsEpoch = 0;
    std::uint64_t m_reachEpoch = ~std::uint64_t(0); // geometry epoch of m_reachModel
    double m_reachModel = 0; // farthest a peak's position lies from its rectangle (image px)
    int m_peakLabels = 0;
    int m_matchLabels = 0;
    std::unordered_set<BaseSpotOverlay*> m_labelled; // the overlays showing a label
    int m_batchDepth = 0;
    int m_batchRedraws = 0; // overlays that changed in the outermost batch
    bool m_batchSelectionChanged = false;
};

/// The number of peaks of that kind.
[[nodiscard]] int CountPeaksOfKind(const NDynamicArray<BaseSpot*>& spots, int kind);
void SetShapeModeOfPanes(const NDynamicArray<GelPane*>& panes, int mode);
void SendEventToPeakLayers(const NDynamicArray<GelPane*>& panes, int event);
void UnselectAllPeaksOfPanes(const NDynamicArray<GelPane*>& panes);
/// Each peak once, in the order met.
void CollectSelectedPeaksOfPanes(const NDynamicArray<GelPane*>& panes,
                                 NDynamicArray<BaseSpot*>& out);
void CollectSelectedOverlaysOfPanes(const NDynamicArray<GelPane*>& panes,
                                    NDynamicArray<BaseSpotOverlay*>& out);
void CollectSelectedPeaksOfMSRun(const NDynamicArray<GelPane*>& panes, const Gel& gel,
                                 NDynamicArray<BaseSpot*>& out);
/// The selected peaks of gel's panes that are themselves selected.
void CollectSelectedPeaksOfSelectedPanes(Gel& gel, NDynamicArray<BaseSpot*>& out);
/// Selects, in every pane, the charge groups of the selected grouped isotopes and all their
/// members, after unselecting everything else.
void SelectRelatedPeaksOfPanes(const NDynamicArray<GelPane*>& panes);
[[nodiscard]] int CountSelectedPeaksOfPanes(const NDynamicArray<GelPane*>& panes);
void PanesWithSelectedPeaks(const NDynamicArray<GelPane*>& panes, NDynamicArray<GelPane*>& out);
/// Drops each isotope overlay whose group's overlay in the same pane is listed too.
void DropIsotopesOfListedCharges(NDynamicArray<BaseSpotOverlay*>& overlays);

/// The layers of every pane of gel follow its peak list (added: new peaks, else deletions).
void SyncPeakLayersOf(Gel& gel, bool added);
