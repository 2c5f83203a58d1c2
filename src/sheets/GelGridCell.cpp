/*
 * Shows one MS-Run pane in a cell of a stack's grid, clipped, with a label and optional scroll
 * controls around it. A size change lays out the clip, the bars and the label, then rescales the
 * pane and ends in the moved notice, which goes from clip to cell to stack. Mouse input over the
 * inset or the label is kept from the views beneath. The cell's pointer to its pane decides who
 * removes whom: it is cleared before a deliberate detach, while a pane that leaves with the
 * pointer still set makes the stack drop the cell. Panes dragged within their own stack are
 * reordered by the cell they land on.
 */
#include "sheets/GelGridCell.h"

#include "display/GelPane.h"
#include "display/OverviewInset.h"
#include "display/PaneStatusHost.h"
#include "msrun/Gel.h"
#include "sheets/GelStackPane.h"
#include "sheets/LabelControl.h"
#include "sheets/ScrollImageDialog.h"
#include "sheets/SheetsManager.h"
#include "ui/DragAndDrop.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QCursor.h"
#include "view/NGridPane.h"
#include "view/NMouseEvent.h"

#include <algorithm>
#include <utility>

namespace
{
// User-interface thread only.
constinit GelGridCell::ScrollControlMaker s_scrollControlMaker = nullptr;
constinit GelGridCell::VisibleAreaFollower s_visibleAreaFollower = nullptr;

/// The follower of the visible area, for the pane given as data.
void FollowVisibleArea(void* pane)
{
    // Tested again here because the follower can be uninstalled between the scheduling in OnMoved
    // and this call.
    if (s_visibleAreaFollower != nullptr)
        s_visibleAreaFollower(*static_cast<GelPane*>(pane));
}

/// The clipping margins of a cell framed or not.
QRect ClipMargins(bool framed)
{
    // Right and bottom are negative because OnResized adds the margins to the edges: a left of 0
    // becomes b, a right of 100 becomes 100 - b.
    const int b = framed ? NGridCell::kFrameWidth : 0;
    return QRect(b, b, -b, -b);
}

/// The codes of the drag are MS-Run panes.
bool IsPaneDrag(const DragAndDrop::Objects& data)
{
    // A range test, so it relies on the numeric order of the drag codes; both end values count.
    return data.GetKinds() >= GelGridCell::kDragSelectedPanes &&
           data.GetKinds() <= GelGridCell::kDragDigeFixedLayoutPane;
}
} // namespace

GelPane* DraggedPaneOrNull(void* object)
{
    // The void pointer must have been made from an NVisualObject pointer, as this cast checks
    // nothing; the runtime cast after it turns any other kind of object into null.
    auto* node = static_cast<NVisualObject*>(object);
    return node != nullptr ? static_cast<GelPane*>(node->RuntimeCast(GelPane::s_runtimeInfo))
                           : nullptr;
}

GelPane& DraggedPane(void* object)
{
    GelPane* pane = DraggedPaneOrNull(object);
    if (pane == nullptr)
        NRuntimeInfo::RaiseConversionError(NVisualObject::s_runtimeInfo, GelPane::s_runtimeInfo);
    // Relies on RaiseConversionError not returning when the object is no pane.
    return *pane;
}

// One object that is no pane, or one pane of another stack, makes the answer false; so does a drag
// without objects.
bool AllDraggedPanesIn(const DragAndDrop::Objects& data, const GelStackPane& stack)
{
    for (int i = 0; i < data.GetCount(); ++i)
    {
        const GelPane* pane = DraggedPaneOrNull(data.GetAt(i).GetObject());
        if (pane == nullptr || stack.IndexOfPane(pane) < 0)
            return false;
    }
    return data.GetCount() > 0;
}

const NRuntimeInfo GelClippingPane::s_runtimeInfo("GelClippingPane");

int GelClippingPane::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* GelClippingPane::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& GelClippingPane::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

void GelClippingPane::RemoveChild(NVisualObject* child)
{
    // The cell and its pane are looked up before the base class removes the child. If the cell's
    // pane is already null, as when TakePane detaches it, the method stops after the plain removal
    // and the stack is not asked to delete the cell.
    auto* cell = static_cast<GelGridCell*>(
        GetParent() != nullptr ? GetParent()->RuntimeCast(GelGridCell::s_runtimeInfo) : nullptr);
    GelPane* pane = cell != nullptr ? cell->GetPane() : nullptr;
    NClippingView::RemoveChild(child);
    if (pane == nullptr || child != static_cast<NVisualObject*>(pane))
        return;
    SetAnchors(QRect(0, 0, 0, 0));
    GelStackPane* stack = cell->GetStackPane();
    if (stack != nullptr)
        stack->RemovePane(*pane); // deletes the cell and this view
}

void GelClippingPane::OnMoved(NBaseView* view)
{
    NBaseView* cell = GetParentView();
    if (cell != nullptr)
        cell->OnMoved(view);
}

// The point is in this view's own coordinates. The answer is null without content, with content
// that is no GelPane, or outside the inset.
OverviewInset* GelClippingPane::InsetAt(const QPoint& point) const
{
    NView* content = GetContent();
    auto* pane = content != nullptr
                     ? static_cast<GelPane*>(content->RuntimeCast(GelPane::s_runtimeInfo))
                     : nullptr;
    if (pane == nullptr || !pane->GetOverviewInset().Contains(point))
        return nullptr;
    return &pane->GetOverviewInset();
}

void GelClippingPane::OnMouseMove(const NMouseEvent& event, bool& handled)
{
    if (InsetAt(event.GetPositionIn(*this)) != nullptr)
        PaneStatusHost::Get().ShowTableCursor(kInsetCursor);
    else
        ShowArrowCursorUnlessBusy();
    handled = true;
}

bool GelClippingPane::OnMouseDown(const NMouseEvent& event)
{
    const QPoint point = event.GetPositionIn(*this);
    // The press counts as handled whatever the inset answers, so it does not reach the base class.
    if (OverviewInset* inset = InsetAt(point))
    {
        (void)inset->OnMouseDown(event.keys, point);
        return true;
    }
    return NClippingView::OnMouseDown(event);
}

NBaseView* GelClippingPane::FindChildViewAt(const QPoint& point, int minimumState)
{
    // The point arrives relative to the parent, hence the origin is subtracted: with the origin at
    // (3, 3), a point (10, 10) is tested as (7, 7). Finding no child over the inset leaves the
    // mouse to this view instead of the pane.
    if (InsetAt(point - GetOrigin()) != nullptr)
        return nullptr;
    return NClippingView::FindChildViewAt(point, minimumState);
}

void GelClippingPane::DrawChildren(QDrawContext& context, const QRect& windowRect)
{
    NClippingView::DrawChildren(context, windowRect);
    NView* content = GetContent();
    auto* pane = content != nullptr
                     ? static_cast<GelPane*>(content->RuntimeCast(GelPane::s_runtimeInfo))
                     : nullptr;
    // Drawn after the children so that the inset lies on top of the pane's image.
    if (pane != nullptr && pane->IsVisible())
        pane->GetOverviewInset().Draw(context);
}

const NRuntimeInfo GelGridCell::s_runtimeInfo("GelGridCell");

int GelGridCell::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* GelGridCell::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& GelGridCell::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

// Integer division rounds down: an extent of 39 gives 273 / 40 = 6, 20 gives 3, and 5 or less
// gives 0. From 40 on the thickness stays at 7, which the formula also yields at 40, so there is
// no jump.
int GelGridCell::BarThickness(int extent)
{
    if (extent <= 0)
        return 0;
    if (extent < 40)
        return extent * 7 / 40; // the integer part of 0.175 x extent
    return 7;
}

// Answers the maker it replaces so that the caller can put it back. Controls that already exist
// stay; only later AddScrollBars calls use the new one.
GelGridCell::ScrollControlMaker GelGridCell::InstallScrollControlMaker(ScrollControlMaker maker)
{
    return std::exchange(s_scrollControlMaker, maker);
}

// The default does nothing, for parts that need not follow the pane.
void GelGridCell::ScrollPart::UpdateFromPane() {}

// With null installed, OnMoved schedules nothing more and calls still pending do nothing.
GelGridCell::VisibleAreaFollower GelGridCell::InstallVisibleAreaFollower(
    VisibleAreaFollower follower)
{
    return std::exchange(s_visibleAreaFollower, follower);
}

GelGridCell::GelGridCell(GelPane* pane)
    : NGridCell(0, false), m_pane(pane), m_clip(new GelClippingPane(nullptr)),
      m_label(std::make_unique<LabelControl>(*this))
{
    SetHighlightSelection(false);
    SetContent(m_clip);
    (void)m_children.Add(m_clip);
    if (pane != nullptr)
        m_clip->SetContent(pane, QRect(0, 0, 0, 0));
    if (const SheetsManager* manager = GetSheetsManager();
        manager != nullptr && manager->GetShowScrollbars())
        AddScrollBars(); // placed at the first layout
    // A cell starts framed; OnResized drops the frame once the cell proves too small for it.
    PlaceContent(true);
}

GelGridCell::~GelGridCell()
{
    RemoveScrollBars();
    // A pane deleted with the cell does not ask its stack to remove it.
    if (m_pane != nullptr)
    {
        // A pending call holds the bare pane pointer and would otherwise run after the pane is
        // gone.
        QDelayedCallbackManager::Get().Remove(FollowVisibleArea, m_pane);
        m_pane->SetGridCell(nullptr);
    }
    m_pane = nullptr;
}

// Null while the cell is in no grid or the grid's parent is no stack, so callers must check.
GelStackPane* GelGridCell::GetStackPane() const
{
    const NGridPane* grid = GetGrid();
    NVisualObject* stack = grid != nullptr ? grid->GetParent() : nullptr;
    return stack != nullptr
               ? static_cast<GelStackPane*>(stack->RuntimeCast(GelStackPane::s_runtimeInfo))
               : nullptr;
}

GelPane* GelGridCell::TakePane()
{
    GelPane* pane = m_pane;
    if (pane == nullptr)
        return nullptr;
    QDelayedCallbackManager::Get().Remove(FollowVisibleArea, pane);
    // Must come before Detach: GelClippingPane::RemoveChild then sees a cell without a pane and
    // does not have the stack delete this cell.
    m_pane = nullptr;
    if (pane->GetParent() != nullptr)
        pane->Detach();
    return pane;
}

void GelGridCell::GetChildren(RBaseArray& children) const
{
    children.Init(m_children.GetItems(), m_children.GetCount());
}

NBaseView* GelGridCell::FindChildViewAt(const QPoint& point, int minimumState)
{
    // Over the label no child is found, so the mouse comes to the cell, whose handlers offer it to
    // the label first.
    if (m_pane != nullptr && MapRectTo(m_label->GetBounds(), nullptr).Contains(point))
        return nullptr;
    return NGridCell::FindChildViewAt(point, minimumState);
}

void GelGridCell::DrawChildren(QDrawContext& context, const QRect& windowRect)
{
    NGridCell::DrawChildren(context, windowRect);
    m_label->Draw(context);
}

void GelGridCell::OnMouseMove(const NMouseEvent& event, bool& handled)
{
    m_label->OnMouseMove(event, handled);
    if (!handled)
        NGridCell::OnMouseMove(event, handled);
}

bool GelGridCell::OnMouseDown(const NMouseEvent& event)
{
    return m_label->OnMouseDown(event) || NGridCell::OnMouseDown(event);
}

NView* GelGridCell::GetScrollControl(ScrollControl kind) const
{
    ScrollPart* part = m_scrollControls[int(kind)].get();
    return part != nullptr ? &part->GetView() : nullptr;
}

// The new layout is needed either way: the clip gives up room for the bars or takes it back.
void GelGridCell::ShowScrollBars(bool on)
{
    if (on)
        AddScrollBars();
    else
        RemoveScrollBars();
    OnResized();
}

void GelGridCell::AddScrollBars()
{
    if (s_scrollControlMaker == nullptr)
        return;
    for (const ScrollControl kind :
         {ScrollControl::Horizontal, ScrollControl::Vertical, ScrollControl::Corner})
    {
        std::unique_ptr<ScrollPart>& control = m_scrollControls[int(kind)];
        // Existing controls are kept, so repeated calls add no duplicates; a kind for which the
        // maker gave null is tried again next time.
        if (control != nullptr)
            continue;
        control = s_scrollControlMaker(*this, m_pane, kind);
        if (control != nullptr)
            (void)m_children.Add(&control->GetView());
    }
}

// Each view leaves m_children before its part is destroyed, so the list holds no dangling pointer.
void GelGridCell::RemoveScrollBars()
{
    for (std::unique_ptr<ScrollPart>& control : m_scrollControls)
    {
        if (control == nullptr)
            continue;
        (void)m_children.Remove(&control->GetView());
        control.reset();
    }
}

void GelGridCell::OnResized()
{
    QRect rect = GetRectIn(this);
    const bool large = !rect.IsEmpty() && rect.GetSize().x >= kMinFramedExtent &&
                       rect.GetSize().y >= kMinFramedExtent;
    // Both width and height must reach kMinFramedExtent for a frame. The margins below are read
    // after this switch so that they match the new state.
    if (large != IsFramed())
        PlaceContent(large);
    const QRect margins = ClipMargins(IsFramed());
    rect = QRect(rect.left + margins.left, rect.top + margins.top, rect.right + margins.right,
                 rect.bottom + margins.bottom);
    // The horizontal bar's thickness comes from the height and the vertical one's from the width.
    // With 200 x 30 left inside the margins, h is 30 * 7 / 40 = 5 and v is 7; with both bars shown
    // the clip gets 193 x 25.
    const int h = rect.IsEmpty() ? 0 : BarThickness(rect.GetSize().y);
    const int v = rect.IsEmpty() ? 0 : BarThickness(rect.GetSize().x);
    // A bar is left out while the image has no extent to scroll along its axis; its room in
    // the corner stays.
    QPoint extent = m_pane != nullptr ? m_pane->GetGel().GetImageRect().GetSize() : QPoint(0, 0);
    // With inverted axes the image's height runs horizontally, so the extents are swapped before
    // each is matched to its bar.
    if (m_pane != nullptr && m_pane->IsAxisInverted())
        extent = QPoint(extent.y, extent.x);
    NView* horizontal = GetScrollControl(ScrollControl::Horizontal);
    NView* vertical = GetScrollControl(ScrollControl::Vertical);
    const int hEffective = horizontal != nullptr && extent.x > 1 ? h : 0;
    const int vEffective = vertical != nullptr && extent.y > 1 ? v : 0;
    m_clip->SetSize(rect.IsEmpty() ? QPoint(0, 0)
                                   : QPoint(std::max(rect.GetSize().x - vEffective, 0),
                                            std::max(rect.GetSize().y - hEffective, 0)));
    if (horizontal != nullptr)
        horizontal->SetRect(
            QRect(rect.left, rect.bottom - hEffective + 1, rect.right - v, rect.bottom));
    // With an effective thickness of 0 the left edge lies one past the right, which leaves the bar
    // no width; the horizontal bar collapses the same way in height.
    if (vertical != nullptr)
        vertical->SetRect(
            QRect(rect.right - vEffective + 1, rect.top, rect.right, rect.bottom - h));
    if (NView* corner = GetScrollControl(ScrollControl::Corner))
        corner->SetRect(QRect(rect.right - v + 1, rect.bottom - h + 1, rect.right, rect.bottom));
    m_label->SetPosition(IsFramed() ? QPoint(3, 3) : QPoint(1, 1), IsFramed());
    if (m_pane != nullptr)
    {
        // What the pane shows keeps its place in the new size, also while the cell is hidden
        // (the grid shows a page after laying it out); a pane fitted before the grid laid the
        // cell out is fitted now. Then the frame is asked for again.
        if (!m_clip->GetLocalBounds().IsEmpty())
            m_pane->RescaleToView(m_pane->GetPaneZoom(), m_pane->GetOffset(),
                                  m_pane->GetViewSizeAtRequest());
        m_pane->RequestFrame();
        m_pane->UpdateTitle();
    }
    // Comes last so that the bars and the stack read the finished layout.
    OnMoved(this);
}

void GelGridCell::OnMoved(NBaseView* view)
{
    if (m_pane != nullptr)
    {
        for (const ScrollControl kind : {ScrollControl::Horizontal, ScrollControl::Vertical})
            if (ScrollPart* part = m_scrollControls[int(kind)].get())
                part->UpdateFromPane();
        if (ScrollImageDialog::IsShown())
            (void)ScrollImageDialog::Instance().UpdateForPane(m_pane);
        // The pane itself is the callback's data; the destructor and TakePane cancel with the same
        // function and pointer.
        if (s_visibleAreaFollower != nullptr)
            QDelayedCallbackManager::Get().Schedule(0.3, FollowVisibleArea, m_pane);
    }
    GelStackPane* stack = GetStackPane();
    if (stack != nullptr)
        stack->OnMoved(view);
}

bool GelGridCell::IsEmpty() const
{
    return m_pane == nullptr;
}

void* GelGridCell::GetItem()
{
    return m_pane;
}

void GelGridCell::PlaceContent(bool framed)
{
    NGridCell::PlaceContent(framed);
    // The clip's anchors must use the same margins as OnResized, or the clip and the bars would
    // disagree about the frame.
    m_clip->SetAnchors(ClipMargins(framed));
}

// Claims only drags whose panes are all in this stack already, which means reordering; anything
// else is left to the base class.
NBaseView* GelGridCell::GetDropTarget(const DragAndDrop::Objects& data, const QPoint& point)
{
    const GelStackPane* stack = GetStackPane();
    if (stack != nullptr && IsPaneDrag(data) && AllDraggedPanesIn(data, *stack))
        return this;
    return NGridCell::GetDropTarget(data, point);
}

bool GelGridCell::AcceptsDrop(const DragAndDrop::Objects& data, const QPoint& /*point*/)
{
    if ((data.GetKinds() & (kDragSelectedPanes | kDragDigePanes)) == 0)
        return true;
    const auto* source = static_cast<const NVisualObject*>(data.GetSource());
    // Refuses panes dragged from inside this very cell; a drag without a source is accepted.
    return source == nullptr || !IsAncestorOf(source);
}

void GelGridCell::Drop(const DragAndDrop::Objects& data, const QPoint& /*point*/)
{
    GelStackPane* stack = GetStackPane();
    NGridPane* grid = GetGrid();
    if (stack == nullptr || grid == nullptr)
        return;
    // Read once, before any pane moves: the moves can shift this cell, yet each pane goes to this
    // same index, taken from last to first.
    const int target = grid->IndexOf(this);
    for (int i = data.GetCount() - 1; i >= 0; --i)
    {
        // Raises for an object that is no pane; panes handled earlier in the loop stay where they
        // were moved.
        GelPane& pane = DraggedPane(data.GetAt(i).GetObject());
        // A new pane is placed on the shown page: its index is not the one it was appended at.
        (void)stack->AddPane(pane);
        (void)grid->MoveCell(stack->IndexOfPane(&pane), target, false);
    }
}
