/*
 * Shows the annotations of one MS-Run in a pane as a tree of overlays. The manager owns a display
 * layer, the category overlays and a container whose slots follow the model's annotation indices;
 * each annotation overlay owns its label overlays in the same way. Model changes arrive through
 * PaneOverlayHost, presses through TakePress. A label that appears or goes makes its annotation
 * sort the drawn labels, and the block is laid out when next needed. Passes let overlays reuse
 * located anchors, and change batches put off sorts and merge redraws.
 */
#include "annotation/OverlayAnnotationManager.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationMouseTask.h"
#include "annotation/AnnotationOverlayHost.h"
#include "annotation/AnnotationUndo.h"
#include "annotation/AnnotationsVisibilityUndo.h"
#include "annotation/CategoryLabel.h"
#include "annotation/LabelClicks.h"
#include "base/NNumberStr.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "command/ClickCmd.h"
#include "display/GelPane.h"
#include "display/GelPaneHost.h"
#include "display/PaneMatchTable.h"
#include "display/SheetPeakSelection.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/BaseSpot.h"
#include "msrun/Gel.h"
#include "msrun/SpotsManager.h"
#include "prefs/CategoryData.h"
#include "ui/ApplicationQuestion.h"
#include "view/NMouseEvent.h"
#include "view/NView.h"
#include "view/QDrawContext.h"

#include <algorithm>
#include <typeinfo>
#include <cstdlib>

namespace
{
// In view units: how far from the anchor or a rectangle's edge a press still counts. GetBoundsIn
// grows by the same amount, so the bounds test of the display layer does not reject such a press.
constexpr int kNearDistance = 4;
constexpr int kCrossHalfSize = 5;
constexpr int kDottedPen = 2;

// Edges are inclusive, so rectangles that share a border line meet, and so does a rectangle
// without extent: the point 5,5 meets a rectangle from 5,0 to 9,9.
bool Meets(const QRect& a, const QRect& b)
{
    return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

// ComputeAnchorIn sets both coordinates to kNone together when an annotation has no place in the
// pane; a single kNone does not count.
bool IsNone(const QPoint& p)
{
    return p.x == OverlayAnnotation::kNone && p.y == OverlayAnnotation::kNone;
}

/// How far the scans over every overlay fetch ahead: the overlays lie apart in memory.
constexpr int kScanAhead = 8;

// The index alone is not enough: while model and overlays are out of step, the slot may hold
// another annotation's overlay, so the annotation behind it is compared too. Null also when the
// pane has no annotation overlays of this kind.
OverlayAnnotation* OverlayOf(GelPane& pane, const Annotation& annotation)
{
    OverlayAnnotationManager* manager = OverlayAnnotationManager::Of(pane);
    if (manager == nullptr || manager->GetContainer() == nullptr)
        return nullptr;
    OverlayAnnotationContainer& container = *manager->GetContainer();
    const int index = annotation.GetIndex();
    if (index < 0 || index >= container.GetCount())
        return nullptr;
    OverlayAnnotation* overlay = container.GetOverlay(index);
    return &overlay->GetAnnotation() == &annotation ? overlay : nullptr;
}

/// The panes of pane's sheet and the peaks of the match that holds peak in their MS-Runs;
/// false when the sheet has no match table or the peak no match.
bool FindMatchedPeaks(GelPane& pane, const BaseSpot& peak, NDynamicArray<GelPane*>& panes,
                      std::vector<BaseSpot*>& peaks)
{
    PaneMatchTable* table = GelPaneHost::Get().GetMatchTable(pane);
    // A missing table and an unmatched peak both end as -1, so one test covers them.
    const int match = table != nullptr ? table->GetMatchIndex(peak) : -1;
    if (match < 0)
        return false;
    GetSheetPanesOf(pane, panes);
    std::vector<const Gel*> runs;
    NDynamicArray<BaseSpot*> cell;
    for (GelPane* shown : panes)
    {
        // Several panes can show the same MS-Run; its peaks are taken once.
        const Gel& gel = shown->GetGel();
        if (std::find(runs.begin(), runs.end(), &gel) != runs.end())
            continue;
        runs.push_back(&gel);
        table->GetMatchesInGel(match, gel, cell);
        peaks.insert(peaks.end(), cell.begin(), cell.end());
    }
    return true;
}

/// The peak's overlay in each pane of its MS-Run, from the last pane, selected without the
/// follow-up of a selection change.
void SelectPeakInPanes(BaseSpot& peak, const NDynamicArray<GelPane*>& panes)
{
    // Panes of other MS-Runs are skipped, and a pane without an overlay for the peak is passed
    // over.
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        if (&panes[i]->GetGel() == peak.GetGel())
            if (BaseSpotOverlay* overlay = panes[i]->GetSpotOverlays().GetOverlayOf(peak))
                overlay->ApplyEvent(NVisualObject::kSetSelected, false);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// OverlayAnnotationCategory

OverlayAnnotationCategory::OverlayAnnotationCategory(OverlayAnnotationManager& manager,
                                                     AnnotationCategory& category)
    : m_manager(manager), m_category(category)
{
}

// Sets the category's flag and passes the event on to its labels in this pane. A pure selection
// event such as kSetSelected leaves m_visible alone, while combined events such as kSetBoth change
// it as well.
void OverlayAnnotationCategory::SetState(int event)
{
    using V = NVisualObject;
    if (event == V::kSetVisible || event == V::kVisibleNotSelected || event == V::kSetBoth)
        m_visible = 1;
    else if (event == V::kClearVisible || event == V::kClearBoth || event == V::kSelectedNotVisible)
        m_visible = 0;
    const bool hides = HidesLabels();
    int labelEvent = event;
    // A category that hides its labels turns the event around for them: kSetVisible becomes
    // kClearVisible and kSetBoth becomes kSetSelected, so its labels show up by selection and not
    // by switching the category on.
    if (hides)
    {
        if (event == V::kSetSelected || event == V::kSelectedNotVisible || event == V::kSetBoth)
            labelEvent = V::kSetSelected;
        else if (event == V::kSetVisible || event == V::kClearVisible)
            labelEvent = V::kClearVisible;
        else if (event == V::kClearSelected || event == V::kClearBoth ||
                 event == V::kVisibleNotSelected)
            labelEvent = V::kClearSelected;
    }
    OverlayAnnotationContainer* container = m_manager.GetContainer();
    if (container == nullptr)
        return;
    // Within the batch an annotation is sorted once at the end, however often its labels change,
    // unless the annotation itself has to appear or go.
    const OverlayAnnotationManager::ChangeBatch batch(m_manager);
    for (int i = container->GetCount() - 1; i >= 0; --i)
    {
        OverlayAnnotation& overlay = *container->GetOverlay(i);
        for (int l = overlay.GetLabelCount() - 1; l >= 0; --l)
        {
            OverlayAnnotationLabel* label = overlay.GetLabel(l);
            if (&label->GetCategory() != &m_category)
                continue;
            // The annotation takes the untranslated event: its symbol can be shown although the
            // label, which gets labelEvent, stays hidden.
            if (hides)
                overlay.ChangeState(event);
            label->ChangeState(labelEvent);
            // The first label of the category met from the end is the one that is changed; the
            // annotation's other labels are not looked at.
            break;
        }
    }
}

bool OverlayAnnotationCategory::HidesLabels() const
{
    return m_category.GetDefinition().hiddenByDefault;
}

int OverlayAnnotationCategory::GetOrderIndex() const
{
    return m_category.GetDefinition().GetRegistryIndex();
}

GelPane& OverlayAnnotationCategory::GetPane() const
{
    return m_manager.GetPane();
}

AnnotationManager& OverlayAnnotationCategory::GetAnnotationManager() const
{
    return m_category.GetManager();
}

// Asks for a redraw and nothing else. A change that alters a label's size needs
// SetChildOrderPending on the annotation, which lays the block out again.
void OverlayAnnotationCategory::RedrawLabels()
{
    OverlayAnnotationContainer* container = m_manager.GetContainer();
    if (container == nullptr)
        return;
    for (int i = container->GetCount() - 1; i >= 0; --i)
        if (OverlayAnnotationLabel* label =
                container->GetOverlay(i)->FindLabelOfCategory(m_category.GetName()))
            (void)label->InvalidateObject(*label);
}

// ---------------------------------------------------------------------------------------------
// OverlayAnnotation

const NRuntimeInfo OverlayAnnotation::s_runtimeInfo("OverlayAnnotation");

int OverlayAnnotation::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* OverlayAnnotation::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& OverlayAnnotation::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// The label overlays are added in the model's order, because FindLabelOf and RemoveLabelOverlay
// use the label's index as the slot.
OverlayAnnotation::OverlayAnnotation(OverlayAnnotationContainer& container, Annotation& annotation)
    : NOverlay(&container), m_container(container), m_annotation(annotation)
{
    // Set while there are no labels yet, so nothing has to be passed on, and AddLabelOverlay below
    // already meets an annotation in its normal state.
    NVisualObject::ChangeState(kVisibleNotSelected);
    m_labels.reserve(std::size_t(std::max(annotation.GetLabelCount(), Annotation::kFewLabels)));
    for (int i = 0; i < annotation.GetLabelCount(); ++i)
        (void)AddLabelOverlay(*annotation.GetLabel(i));
}

// The order matters: leave the list of deferred sorts, take the bounds while annotation and labels
// can still be asked, mark as dying, clear the states, detach, and delete the labels last.
OverlayAnnotation::~OverlayAnnotation()
{
    // The manager keeps a pointer to this overlay until the batch ends; without this, EndChanges
    // would call a destroyed overlay.
    if (m_deferredAt >= 0)
        m_container.GetManager().ForgetSort(m_deferredAt);
    if (!m_dying)
        (void)GetBoundsIn(GetPane()); // the area to redraw once the overlay is gone
    // From here on GetBoundsIn and Locate answer with stored values, and the labels' state changes
    // below no longer start a sort.
    m_dying = true;
    for (NVisualObject* label : m_labels)
        label->ChangeState(kClearBoth);
    NVisualObject::ChangeState(kClearBoth);
    Detach();
    // The list is emptied before the labels are deleted, so that a label destructor reaching back
    // here finds no half-destroyed siblings.
    std::vector<NVisualObject*> labels;
    labels.swap(m_labels);
    m_drawLabels.RemoveLast(m_drawLabels.GetCount());
    for (auto it = labels.rbegin(); it != labels.rend(); ++it)
        delete static_cast<OverlayAnnotationLabel*>(*it);
}

OverlayAnnotationLabel* OverlayAnnotation::GetLabel(int index) const
{
    return static_cast<OverlayAnnotationLabel*>(m_labels[std::size_t(index)]);
}

// Showing and selecting are tied to the linked peak: if the peak is already selected in this pane,
// kSetVisible becomes kSetBoth, so that both look alike.
void OverlayAnnotation::ChangeState(int event)
{
    if (event == kSetVisible)
        if (BaseSpotOverlay* peak = GetLinkedPeakOverlay(); peak != nullptr && peak->IsSelected())
            event = kSetBoth;
    NOverlay::ChangeState(event);
    // A selected annotation selects its labels too, including those of switched-off categories,
    // which thereby appear for as long as they are selected. Taking the selection back happens in
    // OnStateChanged.
    if (IsSelected())
        for (NVisualObject* label : m_labels)
            label->ChangeState(kSetSelected);
}

bool OverlayAnnotation::InvalidateObject(NDrawable& drawable)
{
    // The parent, while there is one, is the container, under the display layer of the layer.
    return GetParent() != nullptr && m_container.GetManager().InvalidateObject(drawable);
}

// Passing true re-sorts the labels and redraws the block at its old and its new place; false just
// clears the base's mark.
void OverlayAnnotation::SetChildOrderPending(bool pending)
{
    if (!pending)
    {
        NOverlay::SetChildOrderPending(false);
        return;
    }
    if (m_dying)
        return;
    // The area the block covers now; after the sort the bounds describe the new block alone.
    Invalidate();
    NOverlay::SetChildOrderPending(true);
    // SortChildren may change this overlay's state, which can lead back here through the labels.
    // The running sort covers that request.
    if (m_sorting)
        return;
    SortSoon();
    // A deferred sort redraws the new area itself in EndDeferredSort.
    if (!m_sortDeferred)
        Invalidate();
}

// Reached after the state has changed. The container hears of it first, also from a dying overlay,
// so that its record of shown and selected overlays keeps up; the labels and the linked peak
// follow.
void OverlayAnnotation::OnStateChanged(int previousState)
{
    NOverlay::OnStateChanged(previousState);
    const int state = GetState();
    m_container.OnChildStateChanged(*this, previousState, state);
    if (m_dying)
        return;
    // The bits that differ: going from visible to visible and selected leaves just kSelected, so
    // the visibility part is skipped.
    const int changed = previousState ^ state;
    if ((changed & kVisible) != 0)
    {
        const bool visible = (state & kVisible) != 0;
        // A label is visible when both its annotation and its category are. It is set quietly, as
        // otherwise each label would ask for a sort.
        for (NVisualObject* object : m_labels)
        {
            auto* label = static_cast<OverlayAnnotationLabel*>(object);
            const OverlayAnnotationCategory* category = label->GetOverlayCategory();
            label->SetVisibleDirectly(visible && category != nullptr && category->IsVisible());
        }
    }
    if ((changed & kSelected) != 0)
    {
        // On unselecting, a label of a hiding category loses both bits and vanishes again; other
        // labels lose the selection and keep their visibility.
        if ((previousState & kSelected) != 0)
            for (NVisualObject* object : m_labels)
            {
                auto* label = static_cast<OverlayAnnotationLabel*>(object);
                const OverlayAnnotationCategory* category = label->GetOverlayCategory();
                label->ChangeState(category != nullptr && category->HidesLabels() ? kClearBoth
                                                                                  : kClearSelected);
            }
        // Labels that appear or go re-sort the block themselves; a selection alone changes
        // only colours.
        if ((changed & kVisible) != 0)
            SetChildOrderPending(true);
        else
            Invalidate();
        // The peak follows the annotation. On unselecting it is released when no other selected
        // annotation in this pane is linked to it: with A and B on one peak, clearing A leaves the
        // peak selected and clearing B frees it.
        if (BaseSpotOverlay* peak = GetLinkedPeakOverlay())
        {
            const bool selected = (state & kSelected) != 0;
            if (selected ||
                !m_container.GetManager().IsPeakShownSelected(*m_annotation.GetLinkedPeak()))
                peak->FollowAnnotationSelection(selected);
        }
    }
}

void OverlayAnnotation::GetChildren(RBaseArray& children) const
{
    children.Init(m_labels.data(), int(m_labels.size()));
}

// Out of both lists, as m_drawLabels holds plain pointers to the same objects.
void OverlayAnnotation::RemoveChild(NVisualObject* child)
{
    std::erase(m_labels, child);
    (void)m_drawLabels.Remove(child);
}

// Covers all that Draw may paint: the symbol or rectangle, the landmark line and the label block.
// Invalidation and hit testing both use it, so anything drawn outside would be neither redrawn nor
// found.
QRect OverlayAnnotation::GetBoundsIn(NBaseView& /*view*/) const
{
    // The annotation may be gone by now, so the last area is given without asking it.
    if (m_dying)
        return m_lastBounds;
    EnsureLayout();
    GelPane& pane = GetPane();
    QPoint p;
    QRect bounds;
    Locate(p, nullptr, &bounds);
    bounds.Inset(-kNearDistance, -kNearDistance);
    // A landmark's line runs through the whole pane, vertically when the pane is transposed and
    // horizontally otherwise, so the bounds stretch from border to border in that direction.
    if (m_annotation.IsLandmark())
    {
        const QRect b = pane.GetLocalBounds();
        if (pane.IsTransposed())
        {
            bounds.top = b.top;
            bounds.bottom = b.bottom;
        }
        else
        {
            bounds.left = b.left;
            bounds.right = b.right;
        }
    }
    // Right and bottom are inclusive: a block 40 wide with its origin at 100 ends at 139.
    if (m_blockWidth > 0 && m_blockHeight > 0)
    {
        const QPoint origin = GetLabelBlockOrigin();
        bounds.Unite(
            QRect(origin.x, origin.y, origin.x + m_blockWidth - 1, origin.y + m_blockHeight - 1));
    }
    // Kept for the time when the overlay is dying.
    m_lastBounds = bounds;
    return bounds;
}

// Hits the frame and not the inside: for edges at 10 and 50, a press at 12 counts and one at 30
// does not, so what lies inside a large rectangle stays clickable. An annotation whose anchor is
// outside the pane is not hit.
bool OverlayAnnotation::HitTest(const QPoint& point, NBaseView& /*view*/) const
{
    QPoint p;
    QRect r;
    Locate(p, nullptr, &r);
    if (!GetPane().GetLocalBounds().Contains(p))
        return false;
    QRect outer = r;
    outer.Inset(-kNearDistance, -kNearDistance);
    QRect inner = r;
    inner.Inset(kNearDistance, kNearDistance);
    return outer.Contains(point) && !inner.Contains(point);
}

// Empty on purpose: Draw paints the labels itself, together with the line that ties them to the
// anchor.
void OverlayAnnotation::DrawChildren(QDrawContext& /*context*/, const QRect& /*rect*/) {}

// Paints the point symbol first, then the rectangle or landmark line, the connecting line and the
// labels. EnsureLayout comes first, since the block's size decides whether the second part is
// drawn.
void OverlayAnnotation::Draw(QDrawContext& context, const QDrawArea& /*area*/)
{
    EnsureLayout();
    GelPane& pane = GetPane();
    const QRect rect = m_annotation.GetRect();
    QPoint p;
    QPoint q;
    QRect mapped;
    Locate(p, &q, &mapped);
    // The anchor in image coordinates is stored even if the annotation turns out to lie outside
    // the pane.
    m_anchorX = q.x;
    m_anchorY = q.y;
    const QRect b = pane.GetLocalBounds();
    if (IsNone(p) || !b.Contains(p))
        return;
    const int symbolColor = IsSelected() ? kAnnotationSelectionColor : m_color;
    context.SetPen(symbolColor, 1);
    // A rectangle without extent is a point: a small square when a peak is linked, a cross when it
    // is free.
    const bool isPoint = rect.left == rect.right && rect.top == rect.bottom;
    if (isPoint)
    {
        if (m_annotation.GetLinkedPeak() != nullptr)
            context.DrawRectangle(QRect(p.x - 2, p.y - 2, p.x + 2, p.y + 2));
        else
            context.DrawCross(p, kCrossHalfSize);
    }
    // Without a label block there is nothing to connect, and the point symbol stays alone.
    if (m_blockWidth == 0 && m_blockHeight == 0)
        return;
    // Index of the last selected label, or -1. One selected label is enough to colour the line of
    // the whole block, and the index tells how far the selection line at the end reaches.
    int lastSelected = -1;
    for (int i = 0; i < m_drawLabels.GetCount(); ++i)
        if (m_drawLabels[i]->IsSelected())
            lastSelected = i;
    const int blockColor = lastSelected >= 0 ? kAnnotationSelectionColor : m_color;
    if (!isPoint)
    {
        context.DrawRectangle(mapped);
    }
    else if (m_annotation.IsLandmark())
    {
        context.SetStyledPen(blockColor, kLandmarkGapColor, kDottedPen);
        if (pane.IsTransposed())
            context.DrawLine(QPoint(p.x, b.top), QPoint(p.x, b.bottom));
        else
            context.DrawLine(QPoint(b.left, p.y), QPoint(b.right, p.y));
    }
    const QPoint origin = GetLabelBlockOrigin();
    context.DrawLine(p, origin);
    for (int i = 0; i < m_drawLabels.GetCount(); ++i)
    {
        auto* label = static_cast<OverlayAnnotationLabel*>(m_drawLabels[i]);
        // LayoutLabelBlock stops at a label in state 0 as well, so labels without a place in the
        // block are not painted.
        if (label->GetState() == 0)
            break;
        label->GetCategoryLabel().Draw(context, label->GetPosition(), label->GetState());
    }
    // Runs from the top of the block down to the last selected label. The offsets have x at 0, so
    // it follows the block's left edge.
    if (lastSelected >= 0)
    {
        const auto* label = static_cast<OverlayAnnotationLabel*>(m_drawLabels[lastSelected]);
        context.SetPen(kAnnotationSelectionColor, 1);
        context.DrawLine(origin, origin + label->GetOffsets());
    }
}

void OverlayAnnotation::GetDrawChildren(RBaseArray& children) const
{
    children.Init(m_drawLabels.GetItems(), m_drawLabels.GetCount());
}

NDrawable* OverlayAnnotation::FindChildDrawableAt(const QPoint& point, NBaseView& view,
                                                  int minimumState)
{
    // Draw leaves out an annotation whose anchor is outside the pane, so its labels must not take
    // presses either.
    if (!IsAnchorVisible())
        return nullptr;
    return NOverlay::FindChildDrawableAt(point, view, minimumState);
}

// The same test as in SortChildren, without sorting. SortSoon depends on both agreeing: if they
// differed, a sort that changes the visibility could be deferred.
bool OverlayAnnotation::WantsVisible() const
{
    for (const NVisualObject* object : m_labels)
    {
        const auto* label = static_cast<const OverlayAnnotationLabel*>(object);
        const OverlayAnnotationCategory* category = label->GetOverlayCategory();
        if (label->IsSelected() || (category != nullptr && category->IsVisible()))
            return true;
    }
    return false;
}

// Sorts at once or leaves it to the end of the batch. A sort that would show or hide the
// annotation is not put off, because the container and the display list have to learn of the new
// state right away.
void OverlayAnnotation::SortSoon()
{
    OverlayAnnotationManager& manager = m_container.GetManager();
    if (!manager.DefersSorts() || WantsVisible() != IsVisible())
    {
        SortChildren();
        return;
    }
    // Counted although nothing is sorted yet, so that AddLabelOverlay sees that its sort has been
    // asked for.
    ++m_sorts;
    m_sortDeferred = true;
    // One entry per overlay: further requests in the same batch find the slot taken. Adding 50
    // labels to a shown annotation thus costs one sort at the end.
    if (m_deferredAt < 0)
        m_deferredAt = manager.DeferSort(*this);
}

// Called by the manager when the outermost batch ends. If SortChildren ran after the request, the
// flag is already cleared and nothing is left to do.
void OverlayAnnotation::EndDeferredSort()
{
    m_deferredAt = -1;
    if (!m_sortDeferred)
        return;
    SortChildren();
    Invalidate();
}

// Rebuilds the drawn labels from those with a state other than 0, adjusts the annotation's own
// visibility and orders the list. The layout is just marked as outdated, so several sorts in a row
// cost one layout.
void OverlayAnnotation::SortChildren()
{
    m_sorting = true;
    m_sortDeferred = false; // a deferred sort finds it done
    ++m_sorts;
    m_drawLabels.RemoveLast(m_drawLabels.GetCount());
    // Room for a few labels at once costs the heap's smallest block, as one does.
    (void)m_drawLabels.Reserve(std::max(int(m_labels.size()), Annotation::kFewLabels));
    bool wanted = false;
    for (auto it = m_labels.rbegin(); it != m_labels.rend(); ++it)
    {
        auto* label = static_cast<OverlayAnnotationLabel*>(*it);
        const OverlayAnnotationCategory* category = label->GetOverlayCategory();
        if (label->IsSelected() || (category != nullptr && category->IsVisible()))
            wanted = true;
        if (label->GetState() != 0)
            (void)m_drawLabels.Add(label);
    }
    // The base's ChangeState is called directly: the override would turn kSetVisible into kSetBoth
    // when the linked peak is selected, and a sort must not select anything.
    if (IsVisible() != wanted)
        NVisualObject::ChangeState(wanted ? kSetVisible : kClearVisible);
    (void)SortByVisibilityOrder(m_drawLabels.GetItems(), m_drawLabels.GetCount());
    m_layoutPending = true;
    m_sorting = false;
}

// Appends the overlay of a label just added at the end of the model's list. It starts hidden and
// appears if its category is visible in this pane and does not hide its labels.
OverlayAnnotationLabel& OverlayAnnotation::AddLabelOverlay(AnnotationLabel& label)
{
    auto* overlay = new OverlayAnnotationLabel(*this, label);
    m_labels.push_back(overlay);
    if (const OverlayAnnotationCategory* category = overlay->GetOverlayCategory();
        category != nullptr && category->IsVisible())
    {
        // Remembered to find out whether the state change below already led to a sort; the counter
        // is compared for equality and its value means nothing else.
        const unsigned char sorts = m_sorts;
        const int state = GetState();
        overlay->ChangeState(category->HidesLabels() ? kClearBoth : kVisibleNotSelected);
        // A label that appeared has sorted the block already (or deferred its sort); again
        // only when that sort changed this overlay's state, which changes the labels'.
        if (m_sorts == sorts || GetState() != state)
            SortSoon();
    }
    return *overlay;
}

// An index outside the list is ignored. The later labels move up by one slot, as their indices in
// the model have to do as well.
void OverlayAnnotation::RemoveLabelOverlay(int index)
{
    if (index < 0 || index >= GetLabelCount())
        return;
    NVisualObject* label = m_labels[std::size_t(index)];
    // Out of the lists first: its destructor's state change reaches this annotation.
    std::erase(m_labels, label);
    (void)m_drawLabels.Remove(label);
    delete static_cast<OverlayAnnotationLabel*>(label);
    // Closes the gap the label left in the block, and hides the annotation if no label asks for it
    // any more.
    SetChildOrderPending(true);
}

GelPane& OverlayAnnotation::GetPane() const
{
    return m_container.GetManager().GetPane();
}

// Null for a free annotation, and also when this pane has no overlay for the linked peak.
BaseSpotOverlay* OverlayAnnotation::GetLinkedPeakOverlay() const
{
    const BaseSpot* peak = m_annotation.GetLinkedPeak();
    return peak != nullptr ? GetPane().GetSpotOverlays().GetOverlayOf(*peak) : nullptr;
}

void OverlayAnnotation::SetColor(int color)
{
    if (color == m_color)
        return;
    m_color = color;
    Invalidate();
}

// Redrawn twice, since the bounds depend on the offset: once to clear the old place and once to
// paint the new one.
void OverlayAnnotation::SetTextOffset(int x, int y)
{
    Invalidate();
    m_textOffsetX = x;
    m_textOffsetY = y;
    Invalidate();
}

// Matches by name, so a category of another MS-Run can be looked up by the same name.
OverlayAnnotationLabel* OverlayAnnotation::FindLabelOfCategory(const NBaseString& name) const
{
    for (auto it = m_labels.rbegin(); it != m_labels.rend(); ++it)
    {
        auto* label = static_cast<OverlayAnnotationLabel*>(*it);
        if (label->GetCategory().HasName(name))
            return label;
    }
    return nullptr;
}

// The index finds the slot and the comparison confirms it, so a label whose slot holds another
// overlay gives null instead of a wrong one.
OverlayAnnotationLabel* OverlayAnnotation::FindLabelOf(const AnnotationLabel& label) const
{
    const int index = label.GetIndex();
    if (index < 0 || index >= GetLabelCount())
        return nullptr;
    OverlayAnnotationLabel* overlay = GetLabel(index);
    return &overlay->GetLabel() == &label ? overlay : nullptr;
}

// The annotation's own rectangle goes through the stored location; any other one is computed
// afresh and leaves that location alone.
void OverlayAnnotation::ComputeAnchor(const QRect& r, QPoint& p, QPoint* q) const
{
    if (r == m_annotation.GetRect())
    {
        Locate(p, q, nullptr);
        return;
    }
    GelPane& pane = GetPane();
    const QRect b = pane.GetLocalBounds();
    ComputeAnchorIn(b, pane.ViewToModelRect(b), r, pane.ModelToViewRect(r), p, q);
}

// Gives the anchor in the pane, the same point in the image and the mapped rectangle, each of the
// last two on request. The result is kept, because drawing, bounds and hit tests ask for it again
// and again.
void OverlayAnnotation::Locate(QPoint& p, QPoint* q, QRect* mapped) const
{
    const OverlayAnnotationManager::Pass* pass = m_container.GetManager().GetPass();
    if (m_dying)
    {
        p = m_locatedP;
        if (q != nullptr)
            *q = m_locatedQ;
        if (mapped != nullptr)
            *mapped = m_locatedMapped;
        return;
    }
    const QRect r = m_annotation.GetRect();
    // Reused within passes of the same stamp while the rectangle is unchanged. Outside a pass the
    // pane may have scrolled or been resized unnoticed, so it is computed each time.
    if (pass == nullptr || pass->stamp != m_locatedStamp || r != m_locatedRect)
    {
        GelPane& pane = GetPane();
        const QRect b = pass != nullptr ? pass->bounds : pane.GetLocalBounds();
        const QRect v = pass != nullptr ? pass->visible : pane.ViewToModelRect(b);
        m_locatedMapped = pane.ModelToViewRect(r);
        // Preset to the lower right corner, because ComputeAnchorIn leaves the image point
        // untouched when no corner is in the pane.
        m_locatedQ = QPoint(r.right, r.bottom);
        ComputeAnchorIn(b, v, r, m_locatedMapped, m_locatedP, &m_locatedQ);
        m_locatedRect = r;
        // No pass carries the stamp -1, so a location found outside a pass is not taken over by
        // one.
        m_locatedStamp = pass != nullptr ? pass->stamp : -1;
    }
    p = m_locatedP;
    if (q != nullptr)
        *q = m_locatedQ;
    if (mapped != nullptr)
        *mapped = m_locatedMapped;
}

// b is the pane's area, v the image area it shows, r the annotation in the image and mapped the
// same in the pane. A point uses its own position, a rectangle its first corner inside the pane; p
// becomes kNone when neither can be shown.
void OverlayAnnotation::ComputeAnchorIn(const QRect& b, const QRect& v, const QRect& r,
                                        const QRect& mapped, QPoint& p, QPoint* q) const
{
    GelPane& pane = GetPane();
    const QPoint none(kNone, kNone);
    if (r.left == r.right && r.top == r.bottom)
    {
        p = QPoint(mapped.right, mapped.bottom);
        if (q != nullptr)
            *q = QPoint(r.right, r.bottom);
        if (Meets(r, v))
            return;
        // A landmark out of sight keeps its line, so its anchor moves to the border it lies
        // beyond. With the view ending at 800 and the landmark at 900, p.x becomes the pane's
        // right edge; transposed, p.y becomes the bottom edge.
        if (m_annotation.IsLandmark())
        {
            const QRect warped = pane.GelToPaneRect(r);
            if (pane.IsTransposed())
            {
                if (warped.left == kNone)
                    p = none;
                else
                    p.y = r.left > v.right ? b.bottom : b.top;
            }
            else
            {
                if (warped.top == kNone)
                    p = none;
                else
                    p.x = r.left > v.right ? b.right : b.left;
            }
        }
        else
        {
            p = none;
        }
        // The anchor was moved to the border, so its image point is mapped back from there.
        if (q != nullptr && !IsNone(p))
            *q = pane.ViewToModelPoint(p);
        return;
    }
    // Stays like this when the rectangle misses the view, and also when it surrounds the pane so
    // widely that none of its corners is inside.
    p = none;
    if (!Meets(r, v))
        return;
    const QPoint corners[4] = {{mapped.left, mapped.top},
                               {mapped.left, mapped.bottom},
                               {mapped.right, mapped.bottom},
                               {mapped.right, mapped.top}};
    // In the same order as corners above: the loop uses one index for both, so they have to be
    // changed together.
    const QPoint imageCorners[4] = {
        {r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}};
    for (int i = 0; i < 4; ++i)
        if (b.Contains(corners[i]))
        {
            p = corners[i];
            if (q != nullptr)
                *q = imageCorners[i];
            return;
        }
}

QPoint OverlayAnnotation::CurrentAnchor() const
{
    QPoint p;
    Locate(p, nullptr, nullptr);
    return p;
}

// The block belongs at the anchor plus the text offset, but is moved into the pane. Near a border
// the origin therefore differs from that sum, and the stored offset stays as it was.
QPoint OverlayAnnotation::GetLabelBlockOrigin() const
{
    EnsureLayout();
    const QPoint anchor = CurrentAnchor();
    QRect block(anchor.x + m_textOffsetX, anchor.y + m_textOffsetY,
                anchor.x + m_textOffsetX + m_blockWidth - 1,
                anchor.y + m_textOffsetY + m_blockHeight - 1);
    block.MoveInto(GetPane().GetLocalBounds());
    return {block.left, block.top};
}

// Stacks the drawn labels with neighbours sharing one border line: two labels 15 high get the
// offsets 0 and 14, and the block is 29 high, not 30. Its width is that of the widest label.
void OverlayAnnotation::LayoutLabelBlock()
{
    m_layoutPending = false;
    m_blockWidth = 0;
    m_blockHeight = 0;
    int s = 0;
    for (int i = 0; i < m_drawLabels.GetCount(); ++i)
    {
        auto* label = static_cast<OverlayAnnotationLabel*>(m_drawLabels[i]);
        if (label->GetState() == 0)
            break;
        label->SetOffsets(0, s);
        const CategoryLabel& value = label->GetCategoryLabel();
        m_blockWidth = std::max(m_blockWidth, value.GetWidth());
        m_blockHeight += value.GetHeight() - 1;
        s += value.GetHeight() - 1;
    }
    // Each label counted one less than its height, so the last border line is added back. Without
    // labels both sizes stay 0, which Draw and GetBoundsIn take as no block.
    if (m_blockHeight > 0)
        ++m_blockHeight;
}

bool OverlayAnnotation::IsAnchorVisible() const
{
    return GetPane().GetLocalBounds().Contains(CurrentAnchor());
}

bool OverlayAnnotation::IsNearAnchor(const QPoint& point) const
{
    const QPoint anchor = CurrentAnchor();
    return std::abs(point.x - anchor.x) <= kNearDistance &&
           std::abs(point.y - anchor.y) <= kNearDistance;
}

void OverlayAnnotation::Invalidate()
{
    (void)InvalidateObject(*this);
}

bool OverlayAnnotation::OnClicked(const NMouseEvent& event)
{
    bool moved = false;
    return HandlePress(event, moved);
}

// Handles a press on the block, the anchor or an edge; moved tells the caller whether it became a
// drag. False means that the press hit none of them.
bool OverlayAnnotation::HandlePress(const NMouseEvent& event, bool& moved)
{
    GelPane& pane = GetPane();
    const QPoint point = event.GetPositionIn(pane);
    const int kind = ChooseMoveKind(point);
    moved = false;
    if (kind < 0)
        return false;
    // A double click on the anchor adds a label instead of starting a move.
    if (kind == AnnotationMove::kAnchor && event.doubleClick)
    {
        RedrawPendingViews();
        AddLabelByClick(pane, m_annotation,
                        (event.keys & (NMouseEvent::kShift | NMouseEvent::kControl)) != 0);
        return true;
    }
    AnnotationMouseTask task(pane, *this, kind);
    task.Run(point);
    // Asked before Finish closes the task.
    moved = task.IsMoving();
    task.Finish();
    // Looks up the linked peak itself, so a link changed by the move is taken as it is now.
    SpreadSelectionOverMatch(event);
    return true;
}

// Carries a selection made in one pane over to the matched peaks in the other panes of the sheet.
// It needs a linked peak that is shown in this pane and belongs to a match.
void OverlayAnnotation::SpreadSelectionOverMatch(const NMouseEvent& event)
{
    BaseSpot* linked = m_annotation.GetLinkedPeak();
    if (linked == nullptr || GetLinkedPeakOverlay() == nullptr)
        return;
    NDynamicArray<GelPane*> panes;
    std::vector<BaseSpot*> peaks;
    if (!FindMatchedPeaks(GetPane(), *linked, panes, peaks))
        return;
    // A plain click that left the annotation selected spreads to the annotations of the matched
    // peaks. With a key held, or after unselecting, just the peaks are selected.
    const bool annotations = IsSelected() && event.keys == 0;
    for (auto it = peaks.rbegin(); it != peaks.rend(); ++it)
    {
        if (!annotations)
        {
            SelectPeakInPanes(**it, panes);
            continue;
        }
        // A copy, so the loop does not depend on the peak's own list while states change.
        const std::vector<Annotation*> linkedToPeak = (*it)->GetLinkedAnnotations();
        for (Annotation* annotation : linkedToPeak)
            annotation->SetOverlaysState(panes, kSetSelected);
    }
}

// Tested in order of priority: the label block, then the anchor, then the edges, so a label lying
// over an edge wins. -1 means that the press is not for this annotation.
int OverlayAnnotation::ChooseMoveKind(const QPoint& point) const
{
    EnsureLayout();
    const QPoint origin = GetLabelBlockOrigin();
    const QRect block(origin.x, origin.y, origin.x + m_blockWidth - 1,
                      origin.y + m_blockHeight - 1);
    if (block.Contains(point))
        return AnnotationMove::kLabels;
    if (IsNearAnchor(point))
        return AnnotationMove::kAnchor;
    GelPane& pane = GetPane();
    if (!HitTest(point, pane))
        return -1;
    QPoint p;
    QRect r;
    Locate(p, nullptr, &r);
    // The edges combine as bits: a press near the left and the top edge gives kLeft and kTop
    // together and drags the corner. Where two opposite edges are both near, left wins over right
    // and top over bottom.
    int kind = 0;
    if (std::abs(point.x - r.left) <= kNearDistance)
        kind |= AnnotationMove::kLeft;
    else if (std::abs(point.x - r.right) <= kNearDistance)
        kind |= AnnotationMove::kRight;
    if (std::abs(point.y - r.top) <= kNearDistance)
        kind |= AnnotationMove::kTop;
    else if (std::abs(point.y - r.bottom) <= kNearDistance)
        kind |= AnnotationMove::kBottom;
    return kind;
}

// Names the category of the first label, from the last one, that lacks the kMovable attribute.
// False means that no label objects; an annotation without labels is thus not held back.
bool OverlayAnnotation::FindForbiddingCategory(NString& name) const
{
    constexpr std::uint32_t kMovable = 1u << 7;
    for (auto it = m_labels.rbegin(); it != m_labels.rend(); ++it)
    {
        const AnnotationCategory& category =
            static_cast<OverlayAnnotationLabel*>(*it)->GetCategory();
        if (!category.GetDefinition().HasAttribute(kMovable))
        {
            name = category.GetName();
            return true;
        }
    }
    return false;
}

// The state at the moment of the press. Rectangle and text offset are the values that TrackMove
// then replaces.
void OverlayAnnotation::CopyToMoveTask(AnnotationMove& move, const QPoint& press) const
{
    move.rect = m_annotation.GetRect();
    move.textOffset = GetTextOffset();
    move.blockSize = GetBlockSize();
    move.press = press;
}

// Computes from the annotation's unchanged data and the distance to the press, not from the
// previous step, so rounding does not add up during a drag. The annotation itself changes in
// EndMove.
void OverlayAnnotation::TrackMove(AnnotationMove& move, const QPoint& point) const
{
    GelPane& pane = GetPane();
    const QRect r = m_annotation.GetRect();
    // Both ends are mapped and then subtracted, which gives the distance in image coordinates for
    // rectangles.
    const QPoint delta = pane.ViewToModelPoint(point) - pane.ViewToModelPoint(move.press);
    if (move.kind == AnnotationMove::kAnchor)
    {
        move.rect = QRect::Translated(r, delta);
        return;
    }
    if (move.kind == AnnotationMove::kLabels)
    {
        // The text offset is measured in the pane, so the pane distance is used unmapped: from an
        // offset of 10,5, a drag by 20,-3 gives 30,2.
        move.textOffset = GetTextOffset() + (point - move.press);
        return;
    }
    if ((move.kind & AnnotationMove::kTop) != 0)
        move.rect.top = r.top + delta.y;
    else if ((move.kind & AnnotationMove::kBottom) != 0)
        move.rect.bottom = r.bottom + delta.y;
    if ((move.kind & AnnotationMove::kLeft) != 0)
        move.rect.left = r.left + delta.x;
    else if ((move.kind & AnnotationMove::kRight) != 0)
        move.rect.right = r.right + delta.x;
}

// Carries out what TrackMove prepared. Kind 0 changes nothing, moving the labels touches the
// offset alone, and the other kinds go through ApplyMove with its questions.
void OverlayAnnotation::EndMove(const AnnotationMove& move)
{
    if (move.kind == 0)
        return;
    if (move.kind == AnnotationMove::kLabels)
    {
        AnnotationsVisibilityUndoCreator creator(&GetClickCommand(ClickAction::MoveLabels),
                                                 GetPane());
        // Recorded before the offset changes, so that undo gets the old one.
        creator.Record(*this);
        SetTextOffset(move.textOffset.x, move.textOffset.y);
        return;
    }
    ApplyMove(move.rect);
}

// Decides by the rectangle's upper left corner whether the annotation now lies in a peak, and asks
// before a link is given up or made. Refusing the first question leaves rectangle and link as they
// were.
void OverlayAnnotation::ApplyMove(const QRect& rect)
{
    SpotsManager* spots = GetPane().GetGel().GetSpotsManager();
    BaseSpot* peak = spots != nullptr ? spots->FindSpotAt(QPoint(rect.left, rect.top)) : nullptr;
    BaseSpot* linked = m_annotation.GetLinkedPeak();
    // Still inside its own peak: the annotation stays where it was and the drag has no effect.
    if (linked != nullptr && linked == peak)
        return;
    const NStr title("Move Annotation");
    if (linked != nullptr)
    {
        NString question;
        question.Append(NStr("Do you want to remove the link with the peak"), NStr(" "),
                        NNumberStr(linked->GetId(), 0), NStr("?"));
        if (!AskApplicationQuestion(title, question, NStr("Annotation is linked with a peak."),
                                    false, NStr("Yes"), NStr("No")))
            return;
    }
    AnnotationsUndoCreator undo(&GetClickCommand(ClickAction::MoveAnnotation));
    // One record ahead of the changes covers both outcomes below, linking to the peak or the plain
    // move.
    undo.Record(m_annotation);
    if (peak != nullptr)
    {
        NString detail;
        detail.Append(NStr("The annotation is now inside the peak "), NNumberStr(peak->GetId(), 0),
                      NStr("."));
        if (AskApplicationQuestion(title, NStr("Do you want to link the annotation with the peak?"),
                                   detail, false, NStr("Yes"), NStr("No")))
        {
            // Linking does not use the dragged rectangle; SetRect is called when the link is
            // declined.
            m_annotation.LinkToPeak(peak);
            ChangeState(kSetSelected);
        }
        else
        {
            m_annotation.SetRect(rect);
        }
        return;
    }
    m_annotation.SetRect(rect);
}

// ---------------------------------------------------------------------------------------------
// OverlayAnnotationLabel

const NRuntimeInfo OverlayAnnotationLabel::s_runtimeInfo("OverlayAnnotationLabel");

int OverlayAnnotationLabel::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* OverlayAnnotationLabel::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& OverlayAnnotationLabel::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

OverlayAnnotationLabel::OverlayAnnotationLabel(OverlayAnnotation& annotation,
                                               AnnotationLabel& label)
    : NOverlay(&annotation), m_annotation(annotation), m_label(label)
{
}

OverlayAnnotationLabel::~OverlayAnnotationLabel() = default;

// For changes that come from the annotation: m_quiet keeps OnStateChanged from asking that same
// annotation for a sort with each label.
void OverlayAnnotationLabel::SetVisibleDirectly(bool visible)
{
    m_quiet = true;
    SetOwnVisible(visible);
    m_quiet = false;
}

void OverlayAnnotationLabel::OnStateChanged(int previousState)
{
    NOverlay::OnStateChanged(previousState);
    if (m_quiet)
        return;
    const int state = GetState();
    // State 0 on either side means that the label appears or goes, which changes the block and
    // needs a sort. If just the selection bit changes, the places stay and a redraw is enough.
    if (previousState == 0 || state == 0)
        m_annotation.SetChildOrderPending(true);
    else if (((previousState ^ state) & kSelected) != 0)
        (void)InvalidateObject(*this);
}

bool OverlayAnnotationLabel::InvalidateObject(NDrawable& drawable)
{
    return GetParent() != nullptr && m_annotation.InvalidateObject(drawable);
}

QRect OverlayAnnotationLabel::GetBoundsIn(NBaseView& /*view*/) const
{
    const QPoint position = GetPosition();
    const CategoryLabel& value = GetCategoryLabel();
    return {position.x, position.y, position.x + value.GetWidth() - 1,
            position.y + value.GetHeight() - 1};
}

bool OverlayAnnotationLabel::HitTest(const QPoint& point, NBaseView& view) const
{
    return GetBoundsIn(view).Contains(point);
}

void OverlayAnnotationLabel::Draw(QDrawContext& context, const QDrawArea& /*area*/)
{
    GetCategoryLabel().Draw(context, GetPosition(), GetState());
}

// A label whose category has no overlay in this pane gets kMaxOrderKey, the same as the highest
// registry indices, which are capped there.
int OverlayAnnotationLabel::GetOrderKey() const
{
    const OverlayAnnotationCategory* category = GetOverlayCategory();
    return category != nullptr ? std::min(category->GetOrderIndex(), kMaxOrderKey) : kMaxOrderKey;
}

QPoint OverlayAnnotationLabel::GetPosition() const
{
    return m_annotation.GetLabelBlockOrigin() + GetOffsets();
}

// The annotation handles the press first, since dragging a label moves the whole block. A double
// click without a drag opens the value's link or, if there is none to open, edits the label.
bool OverlayAnnotationLabel::OnClicked(const NMouseEvent& event)
{
    bool moved = false;
    (void)m_annotation.HandlePress(event, moved);
    if (!moved && event.doubleClick)
    {
        if (!GetCategoryLabel().OpenLink())
        {
            NDynamicArray<GelPane*> panes;
            (void)panes.Add(&GetPane());
            (void)EditLabel(&m_label, panes, true);
        }
        return true;
    }
    SpreadSelectionOverMatch(event);
    return true;
}

// The label's counterpart to the annotation's method: on the matched peaks it selects the labels
// of the same category, so a click on one label picks out its equals in the other MS-Runs.
void OverlayAnnotationLabel::SpreadSelectionOverMatch(const NMouseEvent& event)
{
    BaseSpot* linked = m_annotation.GetAnnotation().GetLinkedPeak();
    if (linked == nullptr || m_annotation.GetLinkedPeakOverlay() == nullptr)
        return;
    NDynamicArray<GelPane*> panes;
    std::vector<BaseSpot*> peaks;
    if (!FindMatchedPeaks(GetPane(), *linked, panes, peaks))
        return;
    const bool labels = IsSelected() && event.keys == 0;
    const AnnotationCategory& category = GetCategory();
    for (auto it = peaks.rbegin(); it != peaks.rend(); ++it)
    {
        if (labels)
        {
            const std::vector<Annotation*> linkedToPeak = (*it)->GetLinkedAnnotations();
            for (auto a = linkedToPeak.rbegin(); a != linkedToPeak.rend(); ++a)
            {
                // Null when the annotation has no label of this category; then no label compares
                // equal, and the loop clears the selection of each one.
                AnnotationLabel* same = (*a)->FindLabelOfCategory(category);
                for (int l = 0; l < (*a)->GetLabelCount(); ++l)
                {
                    AnnotationLabel* label = (*a)->GetLabel(l);
                    label->SetOverlaysState(panes, label == same ? kSetSelected : kClearSelected);
                }
            }
        }
        // The peaks are selected in either case, whether or not their labels were.
        SelectPeakInPanes(**it, panes);
    }
}

CategoryLabel& OverlayAnnotationLabel::GetCategoryLabel() const
{
    return m_label.GetValue();
}

AnnotationCategory& OverlayAnnotationLabel::GetCategory() const
{
    return m_label.GetCategory();
}

OverlayAnnotationCategory* OverlayAnnotationLabel::GetOverlayCategory() const
{
    return m_annotation.GetContainer().GetManager().GetOverlayCategory(GetCategory());
}

GelPane& OverlayAnnotationLabel::GetPane() const
{
    return m_annotation.GetPane();
}

void OverlayAnnotationLabel::SetOffsets(int x, int y)
{
    m_offsetX = x;
    m_offsetY = y;
}

// ---------------------------------------------------------------------------------------------
// OverlayAnnotationContainer

const NRuntimeInfo OverlayAnnotationContainer::s_runtimeInfo("OverlayAnnotationContainer");

int OverlayAnnotationContainer::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* OverlayAnnotationContainer::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& OverlayAnnotationContainer::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// The overlays are created in the model's order, so that a slot equals its annotation's index. The
// manager must already have its display layer and categories, which are used here and by the label
// overlays.
OverlayAnnotationContainer::OverlayAnnotationContainer(OverlayAnnotationManager& manager,
                                                       AnnotationContainer& annotations)
    : NOverlayLayer(&manager.GetDisplayLayer(), &manager.GetDisplayLayer()), m_manager(manager),
      m_annotations(annotations)
{
    m_overlays.reserve(std::size_t(annotations.GetCount()));
    for (int i = 0; i < annotations.GetCount(); ++i)
        (void)AddOverlay(*annotations[i]);
    for (int i = GetCount() - 1; i >= 0; --i)
        GetOverlay(i)->ChangeState(kVisibleNotSelected);
    (void)RecordShownState(kVisibleNotSelected);
}

OverlayAnnotationContainer::~OverlayAnnotationContainer()
{
    // Hidden first and off the display list in one pass: each removal report would otherwise
    // search the list. Dying, they leave the pane's other layers alone.
    for (auto it = m_overlays.rbegin(); it != m_overlays.rend(); ++it)
    {
        auto* overlay = static_cast<OverlayAnnotation*>(*it);
        overlay->Forget();
        if (overlay->GetState() != 0)
            overlay->NOverlay::ChangeState(kClearBoth);
    }
    m_manager.GetDisplayLayer().DropHidden();
    std::vector<NVisualObject*> overlays;
    // Emptied first, so that RemoveChild has no list to search while the overlays are deleted.
    overlays.swap(m_overlays);
    for (auto it = overlays.rbegin(); it != overlays.rend(); ++it)
        delete static_cast<OverlayAnnotation*>(*it);
}

// Passes the event to each annotation and then notes it as the state shown for the container as a
// whole.
void OverlayAnnotationContainer::ChangeState(int event)
{
    for (int i = GetCount() - 1; i >= 0; --i)
        GetOverlay(i)->ChangeState(event);
    (void)RecordShownState(event);
}

bool OverlayAnnotationContainer::UpdateFromParent()
{
    return ComputeState(kVisible | kSelected);
}

void OverlayAnnotationContainer::GetChildren(RBaseArray& children) const
{
    children.Init(m_overlays.data(), int(m_overlays.size()));
}

// During RemoveOverlays the slot is just emptied: erasing it would shift the others and make the
// remaining indices wrong.
void OverlayAnnotationContainer::RemoveChild(NVisualObject* child)
{
    auto* overlay = static_cast<OverlayAnnotation*>(child);
    if (m_removingSlot >= 0)
    {
        if (m_removingSlot < GetCount() && m_overlays[std::size_t(m_removingSlot)] == child)
            m_overlays[std::size_t(m_removingSlot)] = nullptr;
    }
    else
    {
        std::erase(m_overlays, child);
    }
    // The new state -1 stands for a removal; the manager's OnChildStateChanged does not report it
    // as a change of selection.
    NOverlayLayer::OnChildStateChanged(*overlay, overlay->GetState(), -1);
}

// Appends, so the annotation has to be the last one in the model. The container owns the overlay
// and deletes it.
OverlayAnnotation& OverlayAnnotationContainer::AddOverlay(Annotation& annotation)
{
    auto* overlay = new OverlayAnnotation(*this, annotation);
    m_overlays.push_back(overlay);
    return *overlay;
}

// The indices refer to the list before the removal. For 1 and 3 out of five, both slots are
// emptied first and the list closes up at the end, where the old 0, 2 and 4 become 0, 1 and 2.
// Indices outside the list are ignored.
void OverlayAnnotationContainer::RemoveOverlays(const std::vector<int>& indices)
{
    // Their annotations may be gone already; none stays selected while the slots empty.
    for (const int index : indices)
        if (index >= 0 && index < GetCount() && m_overlays[std::size_t(index)] != nullptr)
        {
            OverlayAnnotation& overlay = *GetOverlay(index);
            overlay.Forget();
            overlay.NOverlay::ChangeState(kClearBoth);
        }
    // One pass over the display list instead of a search per removal.
    m_manager.GetDisplayLayer().DropHidden();
    for (auto it = indices.rbegin(); it != indices.rend(); ++it)
    {
        // An index given twice finds its slot empty the second time.
        if (*it < 0 || *it >= GetCount() || m_overlays[std::size_t(*it)] == nullptr)
            continue;
        m_removingSlot = *it;
        delete GetOverlay(*it);
        m_overlays[std::size_t(*it)] = nullptr;
    }
    m_removingSlot = -1;
    std::erase(m_overlays, nullptr);
}

// from tells for each new slot which old one fills it: 2, 0, 1 turns A, B, C into C, A, B. Each
// old slot has to occur exactly once; a list of another length changes nothing.
void OverlayAnnotationContainer::ArrangeOverlays(const std::vector<int>& from)
{
    if (from.size() != m_overlays.size())
        return;
    std::vector<NVisualObject*> overlays(m_overlays.size());
    for (std::size_t i = 0; i < from.size(); ++i)
        overlays[i] = m_overlays[std::size_t(from[i])];
    m_overlays.swap(overlays);
}

OverlayAnnotation* OverlayAnnotationContainer::FindOverlayOfAnnotation(int id) const
{
    const Annotation* annotation = m_annotations.Find(id);
    if (annotation == nullptr)
        return nullptr;
    const int index = annotation->GetIndex();
    return index >= 0 && index < GetCount() ? GetOverlay(index) : nullptr;
}

// Goes by the anchor's image point, so a large rectangle that merely overlaps the area is not
// taken. Returns whether any annotation got the event.
bool OverlayAnnotationContainer::SelectInRect(const QRect& imageRect, int event)
{
    bool any = false;
    for (int i = GetCount() - 1; i >= 0; --i)
    {
        OverlayAnnotation& overlay = *GetOverlay(i);
        if (imageRect.Contains(overlay.GetAnchorImagePoint()))
        {
            overlay.ChangeState(event);
            any = true;
        }
    }
    return any;
}

// Compares the upper left corners of the selected annotations with the area and sums both
// directions, so an offset of 3 and -4 counts 7. The outputs are written only when something is
// found.
bool OverlayAnnotationContainer::FindNearestSelected(const QRect& imageRect,
                                                     OverlayAnnotation*& overlay,
                                                     QPoint& point) const
{
    int best = 1000000;
    bool found = false;
    const QPoint reference(imageRect.left, imageRect.top);
    for (int i = GetCount() - 1; i >= 0; --i)
    {
        OverlayAnnotation& candidate = *GetOverlay(i);
        if (!candidate.IsSelected())
            continue;
        const QRect effective = candidate.GetAnnotation().GetEffectiveRect(reference);
        const QPoint corner(effective.left, effective.top);
        const QPoint offset = corner.OffsetInto(imageRect);
        const int distance = std::abs(offset.x) + std::abs(offset.y);
        // Strictly smaller, so of two equally near annotations the one with the higher index
        // stays.
        if (distance < best)
        {
            best = distance;
            overlay = &candidate;
            point = corner;
            found = true;
            if (distance == 0)
                break;
        }
    }
    return found;
}

bool OverlayAnnotationContainer::HasSelectedChild() const
{
    // Slots can be null while RemoveOverlays is at work, and a state change may ask just then.
    for (const NVisualObject* overlay : m_overlays)
        if (overlay != nullptr && (overlay->GetOwnState() & kSelected) != 0)
            return true;
    return false;
}

// Appends to out, so that several panes can be gathered into one list; GetSelectedOverlays is the
// variant that starts from an empty one.
void OverlayAnnotationContainer::CollectSelectedOverlays(
    NDynamicArray<OverlayAnnotation*>& out) const
{
    if (GetSelectedCount() == 0)
        return;
    (void)out.SetCapacity(out.GetCount() + GetSelectedCount(), true);
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
    {
        if (i + kScanAhead < count)
            __builtin_prefetch(GetOverlay(i + kScanAhead));
        if (GetOverlay(i)->IsSelected())
            (void)out.Add(GetOverlay(i));
    }
}

void OverlayAnnotationContainer::GetSelectedOverlays(NDynamicArray<OverlayAnnotation*>& out) const
{
    out.RemoveLast(out.GetCount());
    CollectSelectedOverlays(out);
}

void OverlayAnnotationContainer::CollectSelectedAnnotations(NDynamicArray<Annotation*>& out) const
{
    // A fresh stamp per call marks the annotations already taken without a search. It holds for
    // this call alone: those appended by an earlier call are not recognised.
    const int stamp = ++GetAnnotationVisitCounter();
    for (int i = 0; i < GetCount(); ++i)
    {
        Annotation& annotation = GetOverlay(i)->GetAnnotation();
        if (GetOverlay(i)->IsSelected() && annotation.GetVisitStamp() != stamp)
        {
            annotation.SetVisitStamp(stamp);
            (void)out.Add(&annotation);
        }
    }
}

void OverlayAnnotationContainer::GetSelectedAnnotations(NDynamicArray<Annotation*>& out) const
{
    out.RemoveLast(out.GetCount());
    CollectSelectedAnnotations(out);
}

// Tests the annotation's rectangle in the image, borders included, and does not ask whether the
// overlay is shown.
void OverlayAnnotationContainer::CollectOverlaysInRect(const QRect& imageRect,
                                                       NDynamicArray<OverlayAnnotation*>& out) const
{
    out.RemoveLast(out.GetCount());
    for (int i = 0; i < GetCount(); ++i)
        if (Meets(GetOverlay(i)->GetAnnotation().GetRect(), imageRect))
            (void)out.Add(GetOverlay(i));
}

// ---------------------------------------------------------------------------------------------
// OverlayAnnotationManager

const NRuntimeInfo OverlayAnnotationManager::s_runtimeInfo("OverlayAnnotationManager");

int OverlayAnnotationManager::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* OverlayAnnotationManager::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& OverlayAnnotationManager::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

namespace
{
/// The pane's display layer. Its members' bounds are kept in one flat array, filled while
/// they draw (or at the first press after a change), so that a press tests the display list
/// without visiting every overlay.
class AnnotationDisplayLayer : public DisplayLayer
{
public:
    explicit AnnotationDisplayLayer(OverlayAnnotationManager& manager)
        : DisplayLayer(&manager, nullptr), m_manager(manager)
    {
    }

    // Draws from the last member to the first, so index 0 ends up on top; FindChildDrawableAt
    // searches from index 0 and so finds what the user sees uppermost.
    void DrawChildren(QDrawContext& context, const QRect& rect) override
    {
        const NDynamicArray<NVisualObject*>& list = GetDisplayList();
        const OverlayAnnotationManager::Pass* pass = m_manager.GetPass();
        // Taken before drawing, to notice a change that happens in between.
        const unsigned changes = m_manager.GetChangeCount();
        m_bounds.resize(std::size_t(list.GetCount()));
        GelPane& pane = m_manager.GetPane();
        for (int i = list.GetCount() - 1; i >= 0; --i)
        {
            auto* overlay = static_cast<OverlayAnnotation*>(list[i]);
            // Hidden members still get an entry, because the bounds share their index with the
            // display list.
            if (overlay->GetState() == 0)
            {
                m_bounds[std::size_t(i)] = kEmptyRect;
                continue;
            }
            overlay->DrawTo(context, rect);
            m_bounds[std::size_t(i)] = overlay->GetBoundsIn(pane);
        }
        // Kept only when nothing changed while drawing.
        if (pass != nullptr && m_manager.GetChangeCount() == changes)
            Keep(list, pass->stamp, changes);
        else
            m_valid = false;
    }

    // Inside a pass over the manager's own pane the kept bounds answer. For another view, outside
    // a pass, or when hidden members count too, the base searches instead.
    [[nodiscard]] NDrawable* FindChildDrawableAt(const QPoint& point, NBaseView& view,
                                                 int minimumState) override
    {
        const OverlayAnnotationManager::Pass* pass = m_manager.GetPass();
        if (minimumState == 0 || pass == nullptr || &view != &m_manager.GetPane())
            return DisplayLayer::FindChildDrawableAt(point, view, minimumState);
        const NDynamicArray<NVisualObject*>& list = GetDisplayList();
        // Something changed since the bounds were taken, so they are collected once more for this
        // press and the following ones.
        if (!Holds(list, pass->stamp))
        {
            m_bounds.resize(std::size_t(list.GetCount()));
            for (int i = 0; i < list.GetCount(); ++i)
            {
                const auto* overlay = static_cast<OverlayAnnotation*>(list[i]);
                m_bounds[std::size_t(i)] =
                    overlay->GetState() != 0 ? overlay->GetBoundsIn(view) : kEmptyRect;
            }
            Keep(list, pass->stamp, m_manager.GetChangeCount());
        }
        // As the base: the first member from index 0 whose bounds hold the point and that
        // finds itself or a label there (a member in state 0 finds nothing).
        for (int i = 0; i < list.GetCount(); ++i)
            if (m_bounds[std::size_t(i)].Contains(point))
                if (NDrawable* found = static_cast<OverlayAnnotation*>(list[i])->FindDrawableAt(
                        point, view, minimumState))
                    return found;
        return nullptr;
    }

private:
    // Stores what Holds compares later: the members, the stamp of the pass and the change count
    // under which the bounds are right.
    void Keep(const NDynamicArray<NVisualObject*>& list, int stamp, unsigned changes)
    {
        m_members.assign(list.begin(), list.end());
        m_stamp = stamp;
        m_changes = changes;
        m_valid = true;
    }

    // A scrolled or resized pane has a new stamp, a redraw request or state change raises the
    // count, and a reordered display list differs from the copy. Each of these makes the bounds
    // outdated.
    [[nodiscard]] bool Holds(const NDynamicArray<NVisualObject*>& list, int stamp) const
    {
        return m_valid && m_stamp == stamp && m_changes == m_manager.GetChangeCount() &&
               std::equal(m_members.begin(), m_members.end(), list.begin(), list.end());
    }

    OverlayAnnotationManager& m_manager;
    std::vector<NVisualObject*> m_members; // the display list the bounds were taken of
    std::vector<QRect> m_bounds;
    int m_stamp = 0;
    unsigned m_changes = 0;
    bool m_valid = false;
};
} // namespace

// The order is binding: the display layer first, as the container attaches to it, then the
// categories, as the label overlays look them up while being created, then the container, and last
// the visibility of the categories.
OverlayAnnotationManager::OverlayAnnotationManager(Sheet* sheet, GelPane& pane)
    : NLayerManager(nullptr), PaneAnnotationLayer(sheet, pane)
{
    // Keeps the many state changes during construction from redrawing the pane or reporting a new
    // selection.
    m_building = true;
    m_display = std::make_unique<AnnotationDisplayLayer>(*this);
    AppendLayer(*m_display);
    AnnotationManager* annotations = GetAnnotationManager();
    // Without annotations the layer stays empty: m_container remains null, which the methods here
    // test for.
    if (annotations == nullptr)
    {
        m_building = false;
        return;
    }
    for (int i = 0; i < annotations->GetCategoryCount(); ++i)
        m_categories.push_back(
            std::make_unique<OverlayAnnotationCategory>(*this, *annotations->GetCategory(i)));
    m_container = std::make_unique<OverlayAnnotationContainer>(*this, annotations->GetContainer());
    // A new pane shows each category as the other panes of its sheet do.
    NDynamicArray<GelPane*> sheetPanes;
    if (sheet != nullptr)
        GelPaneHost::Get().GetSheetPanes(*sheet, sheetPanes);
    for (auto& category : m_categories)
    {
        // The first other pane with a category of this name decides, shown or not. If there is
        // none, the new overlay's own flag holds.
        const OverlayAnnotationCategory* found = nullptr;
        for (GelPane* other : sheetPanes)
        {
            if (other == &pane)
                continue;
            if (OverlayAnnotationManager* layer = Of(*other))
                if ((found = layer->FindOverlayCategoryByName(category->GetCategory().GetName())))
                    break;
        }
        if (found != nullptr ? found->IsVisible() : category->IsVisible())
            category->SetState(kSetVisible);
        else
            category->SetState(kClearVisible);
    }
    m_building = false;
}

OverlayAnnotationManager::~OverlayAnnotationManager()
{
    // Set again so that the overlays going away cause neither redraws nor selection reports.
    m_building = true;
    // The container goes first, since its overlays still reach for the categories and the display
    // layer while they are destroyed.
    m_container.reset();
    while (!m_categories.empty())
        m_categories.pop_back();
    m_display.reset();
}

// Null when the pane's layer is of another kind, so callers have to test the result.
OverlayAnnotationManager* OverlayAnnotationManager::Of(GelPane& pane)
{
    // Asked for every label an import places: the exact type answers without the cross-cast.
    PaneAnnotationLayer& layer = pane.GetAnnotationOverlays();
    if (typeid(layer) == typeid(OverlayAnnotationManager))
        return static_cast<OverlayAnnotationManager*>(&layer);
    return dynamic_cast<OverlayAnnotationManager*>(&layer);
}

// The point through which annotation and label overlays ask for a redraw. The count is raised even
// when nothing is redrawn, because the display layer judges by it whether its bounds still hold.
bool OverlayAnnotationManager::InvalidateObject(NDrawable& drawable)
{
    ++m_changes;
    if (m_building)
        return true;
    // In a batch the first kPreciseRedraws requests redraw their own area. The next one takes the
    // whole pane, and the rest are covered by that and cost nothing.
    if (m_batchDepth > 0 && ++m_batchRedraws > kPreciseRedraws)
    {
        if (m_batchRedraws == kPreciseRedraws + 1)
            GetPane().InvalidateRect(GetPane().GetLocalBounds());
        return true;
    }
    GetPane().InvalidateRect(drawable.GetBoundsIn(GetPane()));
    return true;
}

struct OverlayAnnotationManager::PeakBatch
{
    explicit PeakBatch(SpotOverlayManager& peaks) : batch(peaks) {}
    const SpotOverlayManager::RedrawBatch batch;
};

// May be nested; each call needs its EndChanges. The outermost one starts counting redraws afresh
// and opens the batch for the peaks, which change along with their annotations.
void OverlayAnnotationManager::BeginChanges()
{
    BeginPass();
    if (m_batchDepth++ == 0)
    {
        m_batchRedraws = 0;
        m_peakBatch = std::make_unique<PeakBatch>(GetPane().GetSpotOverlays());
    }
}

void OverlayAnnotationManager::EndChanges()
{
    // Done while the depth is still 1, so that redraws caused by the late sorts count as part of
    // the batch.
    if (m_batchDepth == 1)
    {
        // In the order the sorts were asked for; a sort done meanwhile is not repeated.
        m_flushingSorts = true;
        // An overlay destroyed during the batch has withdrawn its entry, which is null here.
        for (OverlayAnnotation* overlay : m_deferredSorts)
            if (overlay != nullptr)
                overlay->EndDeferredSort();
        m_deferredSorts.clear();
        m_flushingSorts = false;
        m_peakBatch.reset();
    }
    --m_batchDepth;
    EndPass();
}

// The sheet hears of a change when the selection bit differs. A removal, a layer being built or
// taken down, and a pane without a sheet are not reported.
void OverlayAnnotationManager::OnChildStateChanged(NOverlay& /*child*/, int oldState, int newState)
{
    ++m_changes;
    if (newState != -1 && ((oldState ^ newState) & kSelected) != 0 && GetSheet() != nullptr &&
        !m_building)
        GelPaneHost::Get().OnPaneSelectionChanged(GetPane());
}

// Starts a stretch in which the pane's geometry counts as fixed; nested calls share the outer
// one's values. The stamp grows only when the area or the visible part has changed, so anchors
// located in an earlier pass stay good until the pane scrolls or is resized.
void OverlayAnnotationManager::BeginPass()
{
    if (m_passDepth++ > 0)
        return;
    const QRect bounds = GetPane().GetLocalBounds();
    const QRect visible = GetPane().ViewToModelRect(bounds);
    if (bounds != m_pass.bounds || visible != m_pass.visible || m_pass.stamp == 0)
    {
        m_pass.bounds = bounds;
        m_pass.visible = visible;
        ++m_pass.stamp;
    }
}

// The whole drawing is one pass, so each annotation is located at most once for symbol, bounds and
// labels unless its rectangle changes.
void OverlayAnnotationManager::Draw(QDrawContext& context, const QRect& rect)
{
    BeginPass();
    DrawTo(context, rect);
    --m_passDepth;
}

NDrawable* OverlayAnnotationManager::FindDrawableAt(const QPoint& point, NBaseView& view,
                                                    int minimumState)
{
    BeginPass();
    NDrawable* found = NLayerManager::FindDrawableAt(point, view, minimumState);
    --m_passDepth;
    return found;
}

// The selected overlays are listed first, and the batch then bundles the redraws and sorts of the
// changes.
void OverlayAnnotationManager::UnselectAll()
{
    if (m_container == nullptr)
        return;
    NDynamicArray<OverlayAnnotation*> selected;
    m_container->GetSelectedOverlays(selected);
    const ChangeBatch batch(*this);
    for (int i = selected.GetCount() - 1; i >= 0; --i)
        selected[i]->ChangeState(kClearSelected);
}

bool OverlayAnnotationManager::HasSelectedAnnotations() const
{
    return m_container != nullptr && m_container->GetSelectedCount() > 0;
}

bool OverlayAnnotationManager::HasShownAnnotations() const
{
    return m_container != nullptr && m_container->GetShownCount() > 0;
}

// Appends the ids, from the last annotation to the first; the prefetch therefore looks towards
// lower indices.
void OverlayAnnotationManager::GetSelectedAnnotationIds(NDynamicArray<std::int32_t>& out) const
{
    if (m_container == nullptr || m_container->GetSelectedCount() == 0)
        return;
    (void)out.Reserve(out.GetCount() + m_container->GetSelectedCount());
    for (int i = m_container->GetCount() - 1; i >= 0; --i)
    {
        if (i >= kScanAhead)
            __builtin_prefetch(m_container->GetOverlay(i - kScanAhead));
        if (m_container->GetOverlay(i)->IsSelected())
            (void)out.Add(m_container->GetOverlay(i)->GetAnnotation().GetId());
    }
}

int OverlayAnnotationManager::GetSelectedCount() const
{
    return m_container != nullptr ? m_container->GetSelectedCount() : 0;
}

bool OverlayAnnotationManager::IsPeakShownSelected(std::int32_t peakId) const
{
    if (m_container == nullptr || peakId < 0)
        return false;
    // The peak knows the annotations linked to it: asking their overlays keeps an unselection
    // of every annotation linear.
    if (const BaseSpot* peak = GetPane().GetGel().GetSpotsManager()->FindSpot(peakId))
        return IsPeakShownSelected(*peak);
    // Reached when the MS-Run has no peak of that id; the annotations are then asked for the id
    // they are linked to.
    for (int i = m_container->GetCount() - 1; i >= 0; --i)
    {
        const OverlayAnnotation& overlay = *m_container->GetOverlay(i);
        if (overlay.IsSelected() && overlay.GetAnnotation().GetLinkedPeakId() == peakId)
            return true;
    }
    return false;
}

// Checks index and identity, since a linked annotation may have no overlay in this pane yet.
bool OverlayAnnotationManager::IsPeakShownSelected(const BaseSpot& peak) const
{
    if (m_container == nullptr)
        return false;
    for (const Annotation* annotation : peak.GetLinkedAnnotations())
    {
        const int index = annotation->GetIndex();
        if (index < 0 || index >= m_container->GetCount())
            continue;
        const OverlayAnnotation* overlay = m_container->GetOverlay(index);
        if (overlay != nullptr && &overlay->GetAnnotation() == annotation && overlay->IsSelected())
            return true;
    }
    return false;
}

// Adds to the selection; what was selected before stays so. False when no overlay belongs to the
// id.
bool OverlayAnnotationManager::SelectAnnotation(std::int32_t id)
{
    OverlayAnnotation* overlay =
        m_container != nullptr ? m_container->FindOverlayOfAnnotation(id) : nullptr;
    if (overlay == nullptr)
        return false;
    overlay->ChangeState(kSetSelected);
    return true;
}

bool OverlayAnnotationManager::AreAnnotationsHidden() const
{
    return m_container != nullptr && m_container->IsHiddenAsAWhole();
}

void OverlayAnnotationManager::SetAnnotationsState(int event)
{
    if (m_container != nullptr)
        m_container->ChangeState(event);
}

// Sends kClearVisible to the labels of categories that are switched off and leaves the others
// alone, which brings the labels back in line with the flags after a state was set for all
// annotations.
void OverlayAnnotationManager::HideUnflaggedCategories()
{
    for (auto& category : m_categories)
        if (!category->IsVisible())
            category->SetState(kClearVisible);
}

bool OverlayAnnotationManager::FindNearestSelected(const QRect& imageArea, QPoint& point) const
{
    OverlayAnnotation* overlay = nullptr;
    return m_container != nullptr && m_container->FindNearestSelected(imageArea, overlay, point);
}

void OverlayAnnotationManager::GetSelectedRects(NDynamicArray<QRect>& out) const
{
    if (m_container == nullptr || m_container->GetSelectedCount() == 0)
        return;
    (void)out.Reserve(out.GetCount() + m_container->GetSelectedCount());
    const int count = m_container->GetCount();
    for (int i = 0; i < count; ++i)
    {
        if (i + kScanAhead < count)
            __builtin_prefetch(m_container->GetOverlay(i + kScanAhead));
        if (m_container->GetOverlay(i)->IsSelected())
            (void)out.Add(m_container->GetOverlay(i)->GetAnnotation().GetRect());
    }
}

bool OverlayAnnotationManager::TakePress(const NMouseEvent& event)
{
    if (m_container == nullptr)
        return false;
    GelPane& pane = GetPane();
    // As NDrawable::OnMouseDown, but unselecting through state events, which keep the
    // selected counts and the display list in step. The clicked overlay takes the event as
    // it came, in window coordinates, dispatched to the pane.
    NDrawable* hit = FindDrawableAt(event.GetPositionIn(pane), pane, 1);
    // The hit was looked up before this, because unselecting hides labels that show through their
    // selection alone. A right click or a held key keeps the existing selection.
    if (event.button != NMouseEvent::kRight && event.keys == 0)
        UnselectAll();
    if (hit == nullptr)
        return false;
    // After a plain click the old selection is already gone, so the hit is always selected, even
    // if it was before. With a key held it toggles: a second click with the key takes it out
    // again.
    hit->ChangeState(hit->IsSelected() ? kClearSelected : kSetSelected);
    return hit->OnClicked(
        NMouseEvent(event.point, event.keys, &pane, event.button, event.doubleClick));
}

bool OverlayAnnotationManager::SelectInImageRect(const QRect& imageRect, int event)
{
    return m_container != nullptr && m_container->SelectInRect(imageRect, event);
}

void OverlayAnnotationManager::AnnotateAtImagePoint(const QPoint& point)
{
    AnnotateAtPoint(GetPane(), point, false);
}

AnnotationManager* OverlayAnnotationManager::GetAnnotationManager() const
{
    return GetPane().GetGel().GetAnnotationManager();
}

// Appends the categories whose name is not in out yet. Called for several panes in turn, it yields
// one overlay per name, from the pane asked first.
void OverlayAnnotationManager::CollectCategories(
    NDynamicArray<OverlayAnnotationCategory*>& out) const
{
    for (auto it = m_categories.rbegin(); it != m_categories.rend(); ++it)
    {
        const NString& name = (*it)->GetCategory().GetName();
        const bool known = std::any_of(out.begin(), out.end(),
                                       [&name](const OverlayAnnotationCategory* c)
                                       { return c->GetCategory().GetName().IsEqual(name); });
        if (!known)
            (void)out.Add(it->get());
    }
}

// Appended without setting a state, so the category must be the last one in the model for the
// indices to agree.
void OverlayAnnotationManager::AddCategory(AnnotationCategory& category)
{
    m_categories.push_back(std::make_unique<OverlayAnnotationCategory>(*this, category));
}

void OverlayAnnotationManager::RemoveCategory(int index)
{
    if (index >= 0 && index < GetCategoryCount())
        m_categories.erase(m_categories.begin() + index);
}

// Moves one category and shifts those between: from 0 to 2 turns A, B, C, D into B, C, A, D, and
// from 2 to 0 gives C, A, B, D. Positions outside the list change nothing.
void OverlayAnnotationManager::MoveCategory(int from, int to)
{
    if (from < 0 || from >= GetCategoryCount() || to < 0 || to >= GetCategoryCount())
        return;
    const auto first = m_categories.begin();
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
}

// Finds the category in the model of this pane's MS-Run and goes from its index to the overlay,
// while FindOverlayCategoryByName searches the overlays directly.
OverlayAnnotationCategory*
OverlayAnnotationManager::FindOverlayCategory(const NBaseString& name) const
{
    const AnnotationManager* annotations = GetAnnotationManager();
    const AnnotationCategory* category =
        annotations != nullptr ? annotations->FindCategory(name) : nullptr;
    return category != nullptr ? GetOverlayCategory(*category) : nullptr;
}

OverlayAnnotationCategory*
OverlayAnnotationManager::FindOverlayCategoryByName(const NBaseString& name) const
{
    for (auto it = m_categories.rbegin(); it != m_categories.rend(); ++it)
        if ((*it)->GetCategory().HasName(name))
            return it->get();
    return nullptr;
}

// A category of another MS-Run, or one whose slot is not in step yet, fails the comparison and
// gives null.
OverlayAnnotationCategory*
OverlayAnnotationManager::GetOverlayCategory(const AnnotationCategory& category) const
{
    const int index = category.GetIndex();
    if (index < 0 || index >= GetCategoryCount())
        return nullptr;
    OverlayAnnotationCategory* overlay = m_categories[std::size_t(index)].get();
    return &overlay->GetCategory() == &category ? overlay : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Over panes

void SetAnnotationLayersState(const NDynamicArray<GelPane*>& panes, int event)
{
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        if (OverlayAnnotationManager* manager = OverlayAnnotationManager::Of(*panes[i]))
            if (OverlayAnnotationContainer* container = manager->GetContainer())
                container->ChangeState(event);
}

// Goes through the categories, so their visibility flags change too; SetAnnotationLayersState
// addresses the annotations and leaves those flags alone.
void SetAllCategoriesStateOfPanes(const NDynamicArray<GelPane*>& panes, int event)
{
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        if (OverlayAnnotationManager* manager = OverlayAnnotationManager::Of(*panes[i]))
            for (int c = manager->GetCategoryCount() - 1; c >= 0; --c)
                manager->GetCategory(c).SetState(event);
}

bool AnyPaneHasSelectedAnnotations(const NDynamicArray<GelPane*>& panes)
{
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        if (panes[i]->GetAnnotationOverlays().HasSelectedAnnotations())
            return true;
    return false;
}

// False both for no such pane and for more than one; pane is left untouched then.
bool FindOnlyPaneWithSelectedAnnotations(const NDynamicArray<GelPane*>& panes, GelPane*& pane)
{
    GelPane* found = nullptr;
    for (int i = panes.GetCount() - 1; i >= 0; --i)
    {
        if (!panes[i]->GetAnnotationOverlays().HasSelectedAnnotations())
            continue;
        if (found != nullptr)
            return false;
        found = panes[i];
    }
    if (found == nullptr)
        return false;
    pane = found;
    return true;
}

// Each pane is collected with a stamp of its own, so an annotation selected in two panes of one
// MS-Run is listed twice.
void GetSelectedAnnotationsOfPanes(const NDynamicArray<GelPane*>& panes,
                                   NDynamicArray<Annotation*>& out)
{
    out.RemoveLast(out.GetCount());
    (void)out.SetCapacity(std::max(100 * panes.GetCount(), 2 * out.GetCapacity()), true);
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        if (OverlayAnnotationManager* manager = OverlayAnnotationManager::Of(*panes[i]))
            if (OverlayAnnotationContainer* container = manager->GetContainer())
                container->CollectSelectedAnnotations(out);
}

// Counts MS-Runs instead of panes: two panes of the same one are accepted where
// FindOnlyPaneWithSelectedAnnotations would refuse.
bool FindOnlyRunWithSelectedAnnotations(const NDynamicArray<GelPane*>& panes, Gel*& run)
{
    Gel* found = nullptr;
    for (int i = panes.GetCount() - 1; i >= 0; --i)
    {
        if (!panes[i]->GetAnnotationOverlays().HasSelectedAnnotations())
            continue;
        Gel* gel = &panes[i]->GetGel();
        if (found != nullptr && found != gel)
            return false;
        found = gel;
    }
    if (found == nullptr)
        return false;
    run = found;
    return true;
}

void GetSelectedOverlaysOfPanes(const NDynamicArray<GelPane*>& panes,
                                NDynamicArray<OverlayAnnotation*>& out)
{
    out.RemoveLast(out.GetCount());
    (void)out.SetCapacity(std::max(100 * panes.GetCount(), 2 * out.GetCapacity()), true);
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        if (OverlayAnnotationManager* manager = OverlayAnnotationManager::Of(*panes[i]))
            if (OverlayAnnotationContainer* container = manager->GetContainer())
                container->CollectSelectedOverlays(out);
}

// The last pane that knows the name provides the result, so it is the state of one pane, not of
// all of them.
OverlayAnnotationCategory* FindOverlayCategoryInPanes(const NDynamicArray<GelPane*>& panes,
                                                      const NBaseString& name)
{
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        if (OverlayAnnotationManager* manager = OverlayAnnotationManager::Of(*panes[i]))
            if (OverlayAnnotationCategory* category = manager->FindOverlayCategoryByName(name))
                return category;
    return nullptr;
}

void CollectCategoriesOfPanes(const NDynamicArray<GelPane*>& panes,
                              NDynamicArray<OverlayAnnotationCategory*>& out)
{
    out.RemoveLast(out.GetCount());
    (void)out.SetCapacity(8, true);
    for (int i = panes.GetCount() - 1; i >= 0; --i)
        if (OverlayAnnotationManager* manager = OverlayAnnotationManager::Of(*panes[i]))
            manager->CollectCategories(out);
}

// ---------------------------------------------------------------------------------------------
// Installation

namespace
{
/// The model's changes reach the overlays of every pane that shows the MS-Run.
class PaneOverlayHost : public AnnotationOverlayHost
{
public:
    // This and the following methods do nothing for a pane whose layer is not an
    // OverlayAnnotationManager or that has no matching overlay.
    void AddCategory(GelPane& pane, AnnotationCategory& category) override
    {
        if (OverlayAnnotationManager* manager = OverlayAnnotationManager::Of(pane))
            manager->AddCategory(category);
    }
    void RemoveCategory(GelPane& pane, int index) override
    {
        if (OverlayAnnotationManager* manager = OverlayAnnotationManager::Of(pane))
            manager->RemoveCategory(index);
    }
    void MoveCategory(GelPane& pane, int from, int to) override
    {
        if (OverlayAnnotationManager* manager = OverlayAnnotationManager::Of(pane))
            manager->MoveCategory(from, to);
    }
    void AddAnnotation(GelPane& pane, Annotation& annotation) override
    {
        if (OverlayAnnotationManager* manager = OverlayAnnotationManager::Of(pane))
            if (OverlayAnnotationContainer* container = manager->GetContainer())
                (void)container->AddOverlay(annotation);
    }
    void BeginChanges(GelPane& pane) override
    {
        if (OverlayAnnotationManager* manager = OverlayAnnotationManager::Of(pane))
            manager->BeginChanges();
    }
    void EndChanges(GelPane& pane) override
    {
        if (OverlayAnnotationManager* manager = OverlayAnnotationManager::Of(pane))
            manager->EndChanges();
    }
    void RemoveAnnotations(GelPane& pane, const std::vector<int>& indices) override
    {
        if (OverlayAnnotationManager* manager = OverlayAnnotationManager::Of(pane))
            if (OverlayAnnotationContainer* container = manager->GetContainer())
                container->RemoveOverlays(indices);
    }
    void ArrangeAnnotations(GelPane& pane, const std::vector<int>& from) override
    {
        if (OverlayAnnotationManager* manager = OverlayAnnotationManager::Of(pane))
            if (OverlayAnnotationContainer* container = manager->GetContainer())
                container->ArrangeOverlays(from);
    }
    void AddLabel(GelPane& pane, AnnotationLabel& label) override
    {
        if (OverlayAnnotation* overlay = OverlayOf(pane, label.GetAnnotation()))
            (void)overlay->AddLabelOverlay(label);
    }
    void RemoveLabel(GelPane& pane, Annotation& annotation, int index) override
    {
        if (OverlayAnnotation* overlay = OverlayOf(pane, annotation))
            overlay->RemoveLabelOverlay(index);
    }
    void SetTextOffset(GelPane& pane, Annotation& annotation, const QPoint& offset) override
    {
        if (OverlayAnnotation* overlay = OverlayOf(pane, annotation))
            overlay->SetTextOffset(offset.x, offset.y);
    }
    void InvalidateAnnotation(GelPane& pane, Annotation& annotation, bool /*erase*/) override
    {
        if (OverlayAnnotation* overlay = OverlayOf(pane, annotation))
            (void)overlay->InvalidateObject(*overlay);
    }
    void InvalidateLabel(GelPane& pane, AnnotationLabel& label, bool relayout) override
    {
        OverlayAnnotation* overlay = OverlayOf(pane, label.GetAnnotation());
        OverlayAnnotationLabel* labelOverlay =
            overlay != nullptr ? overlay->FindLabelOf(label) : nullptr;
        if (labelOverlay == nullptr)
            return;
        // A changed size needs a new sort and layout of the whole block; a change of looks just
        // redraws the label.
        if (relayout)
            overlay->SetChildOrderPending(true);
        else
            (void)labelOverlay->InvalidateObject(*labelOverlay);
    }
    void SetAnnotationState(GelPane& pane, Annotation& annotation, int state) override
    {
        if (OverlayAnnotation* overlay = OverlayOf(pane, annotation))
            overlay->ChangeState(state);
    }
    void SetLabelState(GelPane& pane, AnnotationLabel& label, int state) override
    {
        if (OverlayAnnotation* overlay = OverlayOf(pane, label.GetAnnotation()))
            if (OverlayAnnotationLabel* labelOverlay = overlay->FindLabelOf(label))
                labelOverlay->ChangeState(state);
    }
    // As SetLabelState for many labels, but the pane's container is looked up once instead of for
    // each label.
    void SetLabelsState(GelPane& pane, const std::vector<AnnotationLabel*>& labels,
                        int state) override
    {
        OverlayAnnotationManager* manager = OverlayAnnotationManager::Of(pane);
        OverlayAnnotationContainer* container =
            manager != nullptr ? manager->GetContainer() : nullptr;
        if (container == nullptr)
            return;
        // The annotations and their overlays lie apart in memory: fetched a few labels ahead.
        constexpr std::size_t kAnnotationsAhead = 8;
        // Smaller than kAnnotationsAhead, because finding the overlay reads the annotation's
        // index: the annotation must have been fetched by then.
        constexpr std::size_t kOverlaysAhead = 4;
        const std::size_t count = labels.size();
        for (std::size_t k = 0; k < count; ++k)
        {
            if (k + kAnnotationsAhead < count)
                __builtin_prefetch(&labels[k + kAnnotationsAhead]->GetAnnotation());
            if (k + kOverlaysAhead < count)
            {
                const int index = labels[k + kOverlaysAhead]->GetAnnotation().GetIndex();
                if (index >= 0 && index < container->GetCount())
                    __builtin_prefetch(container->GetOverlay(index));
            }
            AnnotationLabel& label = *labels[k];
            const int index = label.GetAnnotation().GetIndex();
            if (index < 0 || index >= container->GetCount())
                continue;
            OverlayAnnotation* overlay = container->GetOverlay(index);
            // The identity test of OverlayOf, repeated here since that function would look up the
            // pane's layer again.
            if (&overlay->GetAnnotation() != &label.GetAnnotation())
                continue;
            if (OverlayAnnotationLabel* labelOverlay = overlay->FindLabelOf(label))
                labelOverlay->ChangeState(state);
        }
    }
    bool IsAnnotationSelected(GelPane& pane, Annotation& annotation) override
    {
        const OverlayAnnotation* overlay = OverlayOf(pane, annotation);
        return overlay != nullptr && overlay->IsSelected();
    }
};

std::unique_ptr<PaneAnnotationLayer> MakeLayer(Sheet* sheet, GelPane& pane)
{
    return std::make_unique<OverlayAnnotationManager>(sheet, pane);
}
} // namespace

// Has to run before panes are created that shall show annotations this way. The host is static
// because its address is handed over and has to stay valid.
void InstallAnnotationOverlays()
{
    static PaneOverlayHost host;
    (void)PaneAnnotationLayer::InstallFactory(&MakeLayer);
    (void)AnnotationOverlayHost::Install(&host);
}
