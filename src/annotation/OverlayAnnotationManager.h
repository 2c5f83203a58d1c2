#pragma once

#include "base/Listener.h"
#include "base/NDynamicArray.h"
#include "display/PaneAnnotationLayer.h"
#include "view/DisplayLayer.h"
#include "view/NLayerManager.h"
#include "view/NOverlayLayer.h"

#include <memory>
#include <vector>

class Annotation;
class AnnotationCategory;
class AnnotationContainer;
class AnnotationLabel;
class AnnotationManager;
class BaseSpot;
class BaseSpotOverlay;
class Gel;
class CategoryLabel;
class NBaseString;
class NString;
class OverlayAnnotation;
class OverlayAnnotationContainer;
class OverlayAnnotationLabel;
class OverlayAnnotationManager;

/// Colour-table entries of the annotation overlays.
inline constexpr int kAnnotationSelectionColor = 4;
inline constexpr int kAnnotationDefaultColor = 10;
inline constexpr int kLandmarkGapColor = 44;

/// A category of the MS-Run as one pane shows it: shown or hidden there.
class OverlayAnnotationCategory
{
public:
    OverlayAnnotationCategory(OverlayAnnotationManager& manager, AnnotationCategory& category);
    OverlayAnnotationCategory(const OverlayAnnotationCategory&) = delete;
    OverlayAnnotationCategory& operator=(const OverlayAnnotationCategory&) = delete;
    virtual ~OverlayAnnotationCategory() = default;

    /// Shows or hides the category in the pane: its labels follow, and for a category that
    /// hides labels the annotations that carry them.
    void SetState(int event);
    /// The definition's "Is Hidden by Default".
    [[nodiscard]] bool HidesLabels() const;
    /// The definition's place among the program-wide definitions; orders a label block.
    [[nodiscard]] int GetOrderIndex() const;
    [[nodiscard]] GelPane& GetPane() const;
    [[nodiscard]] AnnotationManager& GetAnnotationManager() const;
    /// Every label of the category in the pane redraws.
    void RedrawLabels();

    [[nodiscard]] AnnotationCategory& GetCategory() const { return m_category; }
    [[nodiscard]] bool IsVisible() const { return m_visible != 0; }

private:
    OverlayAnnotationManager& m_manager;
    AnnotationCategory& m_category;
    unsigned char m_visible = 1;
};

/// What a drag of an annotation changes: the kind (1 anchor, 2 label block, edge bits 4 top,
/// 8 bottom, 16 left, 32 right), the rectangle (image), the label-block offset and size, and the
/// press point (pane).
struct AnnotationMove
{
    static constexpr int kAnchor = 1;
    static constexpr int kLabels = 2;
    static constexpr int kTop = 4;
    static constexpr int kBottom = 8;
    static constexpr int kLeft = 16;
    static constexpr int kRight = 32;

    int kind = 0;
    QRect rect{0, 0, 0, 0};
    QPoint press{0, 0};
    QPoint textOffset{0, 0};
    QPoint blockSize{0, 0};
};

/// The label overlays of one annotation in one pane and its symbol, frame or landmark line.
class OverlayAnnotation : public NOverlay, public Listener::Target
{
public:
    using RuntimeClass = TRuntimeClass<OverlayAnnotation, NOverlay>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    /// The point standing for no anchor.
    static constexpr int kNone = -32000;

    OverlayAnnotation(OverlayAnnotationContainer& container, Annotation& annotation);
    ~OverlayAnnotation() override;

    void ChangeState(int event) override;
    /// Straight to the layer: the container and the display layer above only pass it on.
    bool InvalidateObject(NDrawable& drawable) override;
    [[nodiscard]] bool CanOrderChildren() const override { return true; }
    void SetChildOrderPending(bool pending) override;
    void OnStateChanged(int previousState) override;
    void GetChildren(RBaseArray& children) const override;
    void RemoveChild(NVisualObject* child) override;
    [[nodiscard]] QRect GetBoundsIn(NBaseView& view) const override;
    [[nodiscard]] bool HitTest(const QPoint& point, NBaseView& view) const override;
    void DrawChildren(QDrawContext& context, const QRect& rect) override;
    void Draw(QDrawContext& context, const QDrawArea& area) override;
    void GetDrawChildren(RBaseArray& children) const override;
    [[nodiscard]] NDrawable* FindChildDrawableAt(const QPoint& point, NBaseView& view,
                                                 int minimumState) override;
    /// Rebuilds the label block: visibility, order by category, layout.
    void SortChildren() override;
    /// SortChildren now, or at the end of the layer's batch when the layer defers sorts and
    /// the sort would not change the overlay's visibility.
    void SortSoon();
    /// HandlePress.
    bool OnClicked(const NMouseEvent& event) override;
    /// Runs the drag the press point chooses (label block, anchor or edges), then spreads the
    /// selection over the match of the linked peak; false when the press misses them. moved
    /// tells whether anything was dragged.
    bool HandlePress(const NMouseEvent& event, bool& moved);
    /// After a press: with the annotation linked to a matched peak shown in the pane, a selected
    /// overlay pressed without modifiers selects the annotations of every peak of the match in
    /// the panes of the sheet; otherwise those peaks are selected there.
    void SpreadSelectionOverMatch(const NMouseEvent& event);

    /// The move kind of a press at the pane point; -1 when the press misses the label block, the
    /// anchor and the outline.
    [[nodiscard]] int ChooseMoveKind(const QPoint& point) const;
    /// The name of a label's category that forbids moving the annotation (attribute bit 7
    /// missing), searched from the last label; false when none does.
    [[nodiscard]] bool FindForbiddingCategory(NString& name) const;
    /// The annotation's rectangle, the text offset, block size and press point into move.
    void CopyToMoveTask(AnnotationMove& move, const QPoint& press) const;
    /// The move's rectangle or text offset for the pointer at the pane point.
    void TrackMove(AnnotationMove& move, const QPoint& point) const;
    /// Applies a finished drag: the label block's offset (display undo under "Move Labels") or
    /// the annotation's rectangle.
    void EndMove(const AnnotationMove& move);
    /// Moves or resizes the annotation, asking about peak links; undo under "Move Annotation".
    void ApplyMove(const QRect& rect);
    /// The annotation may be gone: from now on the overlay answers from what it last computed.
    void Forget() { m_dying = true; }
    OverlayAnnotationLabel& AddLabelOverlay(AnnotationLabel& label);
    /// Deletes the label overlay at index.
    void RemoveLabelOverlay(int index);
    [[nodiscard]] GelPane& GetPane() const;
    /// The overlay's area redraws.
    void Invalidate();
    /// The linked peak's overlay in this pane; null when not linked.
    [[nodiscard]] BaseSpotOverlay* GetLinkedPeakOverlay() const;
    void SetColor(int color);
    void SetTextOffset(int x, int y);
    [[nodiscard]] OverlayAnnotationLabel* FindLabelOfCategory(const NBaseString& name) const;
    [[nodiscard]] OverlayAnnotationLabel* FindLabelOf(const AnnotationLabel& label) const;
    /// The pane point p of the anchor (kNone, kNone for none) and its image point q.
    void ComputeAnchor(const QRect& imageRect, QPoint& p, QPoint* q) const;
    [[nodiscard]] QPoint GetLabelBlockOrigin() const;
    /// Places the shown labels one under the other and sizes the block; the texts are measured.
    void LayoutLabelBlock();
    /// The block as the labels now stand: a sort leaves its layout to the first use, so that
    /// many overlays changed in a batch measure their texts when they are drawn.
    void EnsureLayout() const
    {
        if (m_layoutPending)
            const_cast<OverlayAnnotation*>(this)->LayoutLabelBlock();
    }
    [[nodiscard]] bool IsAnchorVisible() const;
    [[nodiscard]] bool IsSortDeferred() const { return m_sortDeferred; }
    /// The end of the layer's batch: the deferred sort, when still due.
    void EndDeferredSort();
    [[nodiscard]] bool IsNearAnchor(const QPoint& point) const;

    [[nodiscard]] Annotation& GetAnnotation() const { return m_annotation; }
    [[nodiscard]] OverlayAnnotationContainer& GetContainer() const { return m_container; }
    [[nodiscard]] int GetLabelCount() const { return int(m_labels.size()); }
    [[nodiscard]] OverlayAnnotationLabel* GetLabel(int index) const;
    [[nodiscard]] const NDynamicArray<NVisualObject*>& GetDrawLabels() const
    {
        return m_drawLabels;
    }
    [[nodiscard]] QPoint GetBlockSize() const
    {
        EnsureLayout();
        return {m_blockWidth, m_blockHeight};
    }
    [[nodiscard]] QPoint GetTextOffset() const { return {m_textOffsetX, m_textOffsetY}; }
    [[nodiscard]] QPoint GetAnchorImagePoint() const { return {m_anchorX, m_anchorY}; }
    [[nodiscard]] int GetColor() const { return m_color; }

private:
    /// The anchor's pane point now; kNone when none.
    [[nodiscard]] QPoint CurrentAnchor() const;
    /// The anchor of the annotation's rectangle and that rectangle in the pane, kept for the
    /// manager's drawing or hit-testing pass while the mapping stays.
    void Locate(QPoint& p, QPoint* q, QRect* mapped) const;
    void ComputeAnchorIn(const QRect& b, const QRect& v, const QRect& r, const QRect& mapped,
                         QPoint& p, QPoint* q) const;
    /// Whether SortChildren would make the overlay visible: a label selected or of a shown
    /// category.
    [[nodiscard]] bool WantsVisible() const;

    OverlayAnnotationContainer& m_container;
    std::vector<NVisualObject*> m_labels; // owned OverlayAnnotationLabels
    Annotation& m_annotation;
    NDynamicArray<NVisualObject*> m_drawLabels; // not owned
    int m_blockWidth = 0;
    int m_blockHeight = 0;
    int m_textOffsetX = 4;
    int m_textOffsetY = 8;
    int m_anchorX = 0;
    int m_anchorY = 0;
    int m_color = kAnnotationDefaultColor;
    bool m_sorting = false;
    bool m_dying = false;
    bool m_layoutPending = false;
    bool m_sortDeferred = false; // the layer sorts it when its batch ends
    int m_deferredAt = -1;       // its place in the layer's deferred sorts; -1: not listed
    unsigned char m_sorts = 0; // sorts done or deferred, wrapping: tells whether a call sorted
    // What Locate found in the pass of the manager's mapping stamp.
    mutable int m_locatedStamp = -1;
    mutable QRect m_locatedRect;
    mutable QRect m_locatedMapped;
    mutable QPoint m_locatedP;
    mutable QPoint m_locatedQ;
    mutable QRect m_lastBounds{0, 0, -1, -1};
};

/// The box of one label of an annotation in one pane.
class OverlayAnnotationLabel : public NOverlay
{
public:
    using RuntimeClass = TRuntimeClass<OverlayAnnotationLabel, NOverlay>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    OverlayAnnotationLabel(OverlayAnnotation& annotation, AnnotationLabel& label);
    ~OverlayAnnotationLabel() override;

    void OnStateChanged(int previousState) override;
    /// Through its annotation's overlay.
    bool InvalidateObject(NDrawable& drawable) override;
    [[nodiscard]] QRect GetBoundsIn(NBaseView& view) const override;
    [[nodiscard]] bool HitTest(const QPoint& point, NBaseView& view) const override;
    void Draw(QDrawContext& context, const QDrawArea& area) override;
    /// Inside a block: the category's order index.
    [[nodiscard]] int GetOrderKey() const override;

    /// The block origin plus the offsets.
    [[nodiscard]] QPoint GetPosition() const;
    /// A press on the label drags its block; a double click without a move opens its value or
    /// edits the label; otherwise the selection spreads over the match of the linked peak.
    bool OnClicked(const NMouseEvent& event) override;
    /// With the annotation linked to a matched peak shown in the pane: a selected label pressed
    /// without modifiers selects the labels of its category (and unselects the others) of the
    /// annotations of every peak of the match in the panes of the sheet; those peaks are
    /// selected there in every case.
    void SpreadSelectionOverMatch(const NMouseEvent& event);
    [[nodiscard]] CategoryLabel& GetCategoryLabel() const;
    [[nodiscard]] AnnotationCategory& GetCategory() const;
    [[nodiscard]] OverlayAnnotationCategory* GetOverlayCategory() const;
    [[nodiscard]] GelPane& GetPane() const;
    [[nodiscard]] AnnotationLabel& GetLabel() const { return m_label; }
    [[nodiscard]] OverlayAnnotation& GetAnnotationOverlay() const { return m_annotation; }
    void SetOffsets(int x, int y);
    [[nodiscard]] QPoint GetOffsets() const
    {
        m_annotation.EnsureLayout();
        return {m_offsetX, m_offsetY};
    }
    /// The visible bit set directly, without the label's own reaction to a state change.
    void SetVisibleDirectly(bool visible);

private:
    OverlayAnnotation& m_annotation;
    bool m_quiet = false;
    AnnotationLabel& m_label;
    int m_offsetX = 0;
    int m_offsetY = 0;
};

/// The annotation overlays of one pane, at their annotations' indices.
class OverlayAnnotationContainer : public NOverlayLayer
{
public:
    using RuntimeClass = TRuntimeClass<OverlayAnnotationContainer, NOverlayLayer>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    OverlayAnnotationContainer(OverlayAnnotationManager& manager, AnnotationContainer& annotations);
    ~OverlayAnnotationContainer() override;

    /// The event to every overlay, the last first.
    void ChangeState(int event) override;
    bool UpdateFromParent() override;
    void GetChildren(RBaseArray& children) const override;
    void RemoveChild(NVisualObject* child) override;
    /// Scans the overlays in place, from the first, stopping at a selected one.
    [[nodiscard]] bool HasSelectedChild() const override;

    OverlayAnnotation& AddOverlay(Annotation& annotation);
    /// Deletes the overlays at indices (ascending) and closes the gaps in one pass.
    void RemoveOverlays(const std::vector<int>& indices);
    /// The overlays follow their annotations' new order: the one at from[i] goes to index i.
    void ArrangeOverlays(const std::vector<int>& from);
    [[nodiscard]] OverlayAnnotation* FindOverlayOfAnnotation(int id) const;
    /// The event to every overlay whose last anchor lies in the image rectangle.
    bool SelectInRect(const QRect& imageRect, int event);
    /// The selected overlay nearest to the image rectangle and its point.
    bool FindNearestSelected(const QRect& imageRect, OverlayAnnotation*& overlay,
                             QPoint& point) const;
    void CollectSelectedOverlays(NDynamicArray<OverlayAnnotation*>& out) const;
    void GetSelectedOverlays(NDynamicArray<OverlayAnnotation*>& out) const;
    void CollectSelectedAnnotations(NDynamicArray<Annotation*>& out) const;
    void GetSelectedAnnotations(NDynamicArray<Annotation*>& out) const;
    void CollectOverlaysInRect(const QRect& imageRect,
                               NDynamicArray<OverlayAnnotation*>& out) const;

    [[nodiscard]] int GetCount() const { return int(m_overlays.size()); }
    [[nodiscard]] OverlayAnnotation* GetOverlay(int index) const
    {
        return static_cast<OverlayAnnotation*>(m_overlays[std::size_t(index)]);
    }
    [[nodiscard]] OverlayAnnotationManager& GetManager() const { return m_manager; }

private:
    std::vector<NVisualObject*> m_overlays; // owned OverlayAnnotations
    OverlayAnnotationManager& m_manager;
    AnnotationContainer& m_annotations;
    int m_removingSlot = -1; // the slot being deleted by RemoveOverlays
};

/// The annotation layer of one MS-Run pane: the pane's overlay categories, the annotation
/// overlays and the display list of the shown and selected ones.
class OverlayAnnotationManager : public NLayerManager, public PaneAnnotationLayer
{
public:
    using RuntimeClass = TRuntimeClass<OverlayAnnotationManager, NLayerManager>;
    static const NRuntimeInfo s_runtimeInfo;
    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    OverlayAnnotationManager(Sheet* sheet, GelPane& pane);
    ~OverlayAnnotationManager() override;

    /// The layer of pane when it is one of these; null otherwise.
    [[nodiscard]] static OverlayAnnotationManager* Of(GelPane& pane);

    bool InvalidateObject(NDrawable& drawable) override;
    void OnChildStateChanged(NOverlay& child, int oldState, int newState) override;

    // PaneAnnotationLayer.
    using NLayerManager::Draw;
    void Draw(QDrawContext& context, const QRect& rect) override;
    void UnselectAll() override;
    [[nodiscard]] bool HasSelectedAnnotations() const override;
    [[nodiscard]] bool HasShownAnnotations() const override;
    void GetSelectedAnnotationIds(NDynamicArray<std::int32_t>& out) const override;
    [[nodiscard]] int GetSelectedCount() const override;
    [[nodiscard]] bool IsPeakShownSelected(std::int32_t peakId) const override;
    /// Whether the overlay of an annotation linked to peak is selected.
    [[nodiscard]] bool IsPeakShownSelected(const BaseSpot& peak) const;
    bool SelectAnnotation(std::int32_t id) override;
    [[nodiscard]] bool AreAnnotationsHidden() const override;
    void SetAnnotationsState(int event) override;
    void HideUnflaggedCategories() override;
    bool FindNearestSelected(const QRect& imageArea, QPoint& point) const override;
    void GetSelectedRects(NDynamicArray<QRect>& out) const override;
    bool TakePress(const NMouseEvent& event) override;
    bool SelectInImageRect(const QRect& imageRect, int event) override;
    void AnnotateAtImagePoint(const QPoint& point) override;

    [[nodiscard]] AnnotationManager* GetAnnotationManager() const;
    /// Appends the pane's overlay categories whose names out does not hold yet, from the last.
    void CollectCategories(NDynamicArray<OverlayAnnotationCategory*>& out) const;
    void AddCategory(AnnotationCategory& category);
    void RemoveCategory(int index);
    /// The overlay at from moves to index to, as its category did.
    void MoveCategory(int from, int to);
    [[nodiscard]] OverlayAnnotationCategory* FindOverlayCategory(const NBaseString& name) const;
    [[nodiscard]] OverlayAnnotationCategory*
    FindOverlayCategoryByName(const NBaseString& name) const;
    [[nodiscard]] OverlayAnnotationCategory*
    GetOverlayCategory(const AnnotationCategory& category) const;
    [[nodiscard]] int GetCategoryCount() const { return int(m_categories.size()); }
    [[nodiscard]] OverlayAnnotationCategory& GetCategory(int index) const
    {
        return *m_categories[std::size_t(index)];
    }
    /// Null when the pane's MS-Run has no annotation model.
    [[nodiscard]] OverlayAnnotationContainer* GetContainer() const { return m_container.get(); }
    [[nodiscard]] DisplayLayer& GetDisplayLayer() const { return *m_display; }
    using PaneAnnotationLayer::GetPane;

    /// The pane's bounds and visible image area fixed for one drawing or hit-testing pass.
    struct Pass
    {
        QRect bounds;
        QRect visible;
        int stamp = 0;
    };
    /// The current pass; null outside one.
    [[nodiscard]] const Pass* GetPass() const { return m_passDepth > 0 ? &m_pass : nullptr; }
    /// Fixes the pass until the matching EndPass (passes nest); the pane's mapping must not
    /// change meanwhile.
    void BeginPass();
    void EndPass() { --m_passDepth; }

    /// Many overlays changing state at once: one pass, and past the first kPreciseRedraws
    /// areas the pane is invalidated once as a whole instead of area by area. The peaks that
    /// follow the annotations' selection change in a batch of the pane's peak layer.
    class ChangeBatch
    {
    public:
        explicit ChangeBatch(OverlayAnnotationManager& layer) : m_layer(layer)
        {
            m_layer.BeginChanges();
        }
        ChangeBatch(const ChangeBatch&) = delete;
        ChangeBatch& operator=(const ChangeBatch&) = delete;
        ~ChangeBatch() { m_layer.EndChanges(); }

    private:
        OverlayAnnotationManager& m_layer;
    };
    /// What a ChangeBatch does, for callers that cannot hold one; calls pair and nest.
    void BeginChanges();
    void EndChanges();
    static constexpr int kPreciseRedraws = 256;
    /// Past the precise redraws of a batch, label blocks are sorted once, when it ends.
    [[nodiscard]] bool DefersSorts() const
    {
        return m_batchDepth > 0 && m_batchRedraws > kPreciseRedraws && !m_flushingSorts;
    }
    /// The overlay's sort waits for the end of the batch; its place in the list.
    int DeferSort(OverlayAnnotation& overlay)
    {
        m_deferredSorts.push_back(&overlay);
        return int(m_deferredSorts.size()) - 1;
    }
    /// An overlay going before the end of the batch leaves the list at its place.
    void ForgetSort(int at) { m_deferredSorts[std::size_t(at)] = nullptr; }
    [[nodiscard]] NDrawable* FindDrawableAt(const QPoint& point, NBaseView& view,
                                            int minimumState) override;
    /// Grows with every invalidation and state report in the layer: what was measured at an
    /// equal count (and pass stamp) still holds.
    [[nodiscard]] unsigned GetChangeCount() const { return m_changes; }

private:
    std::vector<std::unique_ptr<OverlayAnnotationCategory>> m_categories;
    std::unique_ptr<DisplayLayer> m_display;
    std::unique_ptr<OverlayAnnotationContainer> m_container;
    bool m_building = false; // no invalidation or notice while built or taken down
    Pass m_pass;
    int m_passDepth = 0;
    int m_batchDepth = 0;
    int m_batchRedraws = 0; // areas invalidated in the outermost batch
    struct PeakBatch;
    std::unique_ptr<PeakBatch> m_peakBatch; // open while the outermost batch lives
    std::vector<OverlayAnnotation*> m_deferredSorts; // sorted when the outermost batch ends;
                                                     // null: gone
    bool m_flushingSorts = false;
    unsigned m_changes = 0;
};

/// The event to each pane's annotation container.
void SetAnnotationLayersState(const NDynamicArray<GelPane*>& panes, int event);
/// OverlayAnnotationCategory::SetState of every category of every pane.
void SetAllCategoriesStateOfPanes(const NDynamicArray<GelPane*>& panes, int event);
bool AnyPaneHasSelectedAnnotations(const NDynamicArray<GelPane*>& panes);
bool FindOnlyPaneWithSelectedAnnotations(const NDynamicArray<GelPane*>& panes, GelPane*& pane);
void GetSelectedAnnotationsOfPanes(const NDynamicArray<GelPane*>& panes,
                                   NDynamicArray<Annotation*>& out);
/// True and the MS-Run when every pane with selected annotations shows that one MS-Run.
bool FindOnlyRunWithSelectedAnnotations(const NDynamicArray<GelPane*>& panes, Gel*& run);
/// Replaces out by the selected overlays of the panes, from the last pane.
void GetSelectedOverlaysOfPanes(const NDynamicArray<GelPane*>& panes,
                                NDynamicArray<OverlayAnnotation*>& out);
/// The first overlay category of that name, the panes from the last; null when none.
[[nodiscard]] OverlayAnnotationCategory*
FindOverlayCategoryInPanes(const NDynamicArray<GelPane*>& panes, const NBaseString& name);
/// Replaces out by the overlay categories of the panes, one per name, the panes from the last.
void CollectCategoriesOfPanes(const NDynamicArray<GelPane*>& panes,
                              NDynamicArray<OverlayAnnotationCategory*>& out);

/// Installs the panes' annotation layer and the model's overlay correspondence.
void InstallAnnotationOverlays();
