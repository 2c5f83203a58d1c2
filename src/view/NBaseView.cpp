/*
 * Supplies the behaviour that views inherit in a tree of rectangles held in window coordinates.
 * Moving a view shifts the origins of its whole subtree, so mapping between two views is plain
 * addition and subtraction, while GetBounds works out the clipping from the ancestors at each
 * request. Drawing and hit testing walk down the children in opposite orders. Invalidations,
 * commands and input events walk up through GetParentView until an override stops them or no
 * parent view is left. One pointer shared by all views records the target of the last mouse move.
 */
#include "view/NBaseView.h"

#include "ui/PopUpMenu.h"
#include "ui/QMessage.h"
#include "view/GlobalColorTable.h"
#include "view/NMouseEvent.h"
#include "view/QDrawContext.h"
#include "view/QRootPane.h"

namespace
{
NBaseView* s_mouseTarget = nullptr; // not owned
} // namespace

const NRuntimeInfo NBaseView::s_runtimeInfo("NBaseView");

int NBaseView::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NBaseView::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NBaseView::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NBaseView::NBaseView(NBaseView* parent) : NVisualObject(parent, kVisible) {}

NBaseView::~NBaseView()
{
    // Without this, GetMouseTarget could answer a view that has been destroyed.
    if (s_mouseTarget == this)
        s_mouseTarget = nullptr;
    QRootPane::ForgetView(this);
}

QRootPane* NBaseView::GetRootPane() const
{
    // Climbs until a view overrides this method; a tree whose top does not override it answers
    // null.
    const NBaseView* parent = GetParentView();
    return parent != nullptr ? parent->GetRootPane() : nullptr;
}

void NBaseView::SetPosition(const QPoint& point)
{
    // The unset mark is stored without the parent's origin, or it would no longer compare equal to
    // kUnsetPoint.
    if (point == kUnsetPoint)
    {
        m_position = point;
        return;
    }
    const NBaseView* parent = GetParentView();
    const QPoint position = parent != nullptr ? point + parent->m_origin : point;
    if (position == m_position)
        return;
    // Only the reference point changes; the view's origin and its children stay where they are.
    m_position = position;
    OnMoved(this);
    Invalidate();
}

QPoint NBaseView::GetSize() const
{
    return QPoint(0, 0);
}

void NBaseView::ScrollChild(NBaseView& child, const QPoint& offset)
{
    // MoveTo expects a position relative to the parent, so this view's origin is taken off first:
    // with x origins 10 here and 30 for the child, an offset of 5 passes 25, and the child ends at
    // 35. This holds only for a direct child, as MoveTo adds the origin of the child's own parent.
    child.MoveTo(child.m_origin - m_origin + offset);
}

void NBaseView::SetRootPane(QRootPane* rootPane, const QRect& bounds)
{
    // The base hands rootPane down without storing it, since GetRootPane finds the pane through
    // the parents. Children receive the rectangle already clipped here, so the clipping
    // accumulates down the tree.
    const QRect clipped = ClipBounds(bounds);
    SetBounds(clipped);
    ChildArray<NBaseView> children;
    GetDrawChildren(children);
    for (int i = children.GetCount() - 1; i >= 0; --i)
        children[i]->SetRootPane(rootPane, clipped);
}

void NBaseView::SetBounds(const QRect&) {}

bool NBaseView::ClipsChildren() const
{
    return true;
}

QRect NBaseView::ClipBounds(const QRect& rect) const
{
    return ClipsChildren() ? rect.Intersected(GetRect()) : rect;
}

QRect NBaseView::GetBounds() const
{
    const NBaseView* parent = GetParentView();
    // Worked out up the parent chain at each call, not read back from SetBounds. A view that does
    // not clip answers its parent's bounds unchanged, which may reach beyond its own rectangle.
    return parent != nullptr ? ClipBounds(parent->GetBounds()) : GetRect();
}

QRect NBaseView::ModelToViewRect(const QRect& rect) const
{
    return rect;
}

QPoint NBaseView::ModelToViewPoint(const QPoint& point) const
{
    return point;
}

QRect NBaseView::ModelToViewArea(const QRect& rect) const
{
    return rect;
}

QRect NBaseView::ViewToModelRect(const QRect& rect) const
{
    return rect;
}

QPoint NBaseView::ViewToModelPoint(const QPoint& point) const
{
    return point;
}

QRect NBaseView::ViewToModelArea(const QRect& rect) const
{
    return rect;
}

bool NBaseView::HandleCommand(QMessage& message)
{
    NBaseView* parent = GetParentView();
    return parent != nullptr && parent->HandleCommand(message);
}

int NBaseView::GetContextMenu()
{
    NBaseView* parent = GetParentView();
    return parent != nullptr ? parent->GetContextMenu() : 0;
}

void NBaseView::UpdateContextMenu(PopUpMenu& menu)
{
    if (NBaseView* parent = GetParentView())
        parent->UpdateContextMenu(menu);
}

bool NBaseView::ShowContextMenu(const QPoint& point)
{
    const int menu = GetContextMenu();
    // Without a root pane, MapToScreen would give window coordinates and the pop-up would have no
    // proper screen position.
    if (menu == 0 || GetRootPane() == nullptr)
        return false;
    PopUpMenu popUp(menu);
    UpdateContextMenu(popUp);
    const int command = popUp.Track(MapToScreen(point));
    if (command < 1)
        return false;
    QMessage message(command, true);
    return HandleCommand(message);
}

void NBaseView::GetDrawChildren(RBaseArray& children) const
{
    GetChildren(children);
}

void NBaseView::Draw(QDrawContext&, const QRect&) {}

void NBaseView::OnResized() {}

void NBaseView::Layout() {}

void NBaseView::InvalidateRect(const QRect& rect)
{
    // The shift comes first because GetBounds is in window coordinates: at origin (10, 20), the
    // rectangle (0, 0, 4, 4) becomes (10, 20, 14, 24) and is then clipped.
    PropagateInvalidate(QRect::Translated(rect, m_origin).Intersected(GetBounds()));
}

void NBaseView::DrawChild(QDrawContext& context, NBaseView& child, const QRect& rect)
{
    child.DrawView(context, rect);
}

void NBaseView::PropagateInvalidate(const QRect& rect)
{
    NBaseView* parent = GetParentView();
    // A view that is not visible drops the request here, so it goes no further up.
    if (parent != nullptr && IsVisible())
        parent->PropagateInvalidate(rect);
}

void NBaseView::OnMouseMove(const NMouseEvent& event, bool& handled)
{
    NBaseView* parent = GetParentView();
    if (parent == nullptr)
        return;
    // Set before the call, because the parent may pass the move on and record its own parent;
    // setting it afterwards would overwrite that. The last view reached thus stays the target.
    s_mouseTarget = parent;
    parent->OnMouseMove(event, handled);
}

void NBaseView::OnMouseLeave() {}

bool NBaseView::OnMouseDown(const NMouseEvent& event)
{
    NBaseView* parent = GetParentView();
    return parent != nullptr && parent->OnMouseDown(event);
}

bool NBaseView::OnMouseWheel(const NMouseEvent& event)
{
    NBaseView* parent = GetParentView();
    return parent != nullptr && parent->OnMouseWheel(event);
}

bool NBaseView::OnKeyDown(int key)
{
    NBaseView* parent = GetParentView();
    return parent != nullptr && parent->OnKeyDown(key);
}

bool NBaseView::OnKeyUp(int key)
{
    NBaseView* parent = GetParentView();
    return parent != nullptr && parent->OnKeyUp(key);
}

NBaseView* NBaseView::GetDropTarget(const DragAndDrop::Objects& data, const QPoint& point)
{
    NBaseView* parent = GetParentView();
    return parent != nullptr ? parent->GetDropTarget(data, point) : nullptr;
}

bool NBaseView::AcceptsDrop(const DragAndDrop::Objects&, const QPoint&)
{
    return true;
}

void NBaseView::Drop(const DragAndDrop::Objects&, const QPoint&) {}

bool NBaseView::IsSelectable() const
{
    return false;
}

int NBaseView::GetStateColor(bool alternate) const
{
    if (alternate)
        return IsSelected() ? kSelectedColorAlternate : kNormalColorAlternate;
    return IsSelected() ? kSelectedColor : kNormalColor;
}

bool NBaseView::SelectView(NBaseView* view, int keys)
{
    NBaseView* parent = GetParentView();
    return parent != nullptr && parent->SelectView(view, keys);
}

void NBaseView::OnMoved(NBaseView*) {}

NBaseView* NBaseView::FindChildViewAt(const QPoint& point, int minimumState)
{
    ChildArray<NBaseView> children;
    // A minimum state of 0 admits hidden views too, so the full child list is searched, not only
    // the drawn children.
    if (minimumState != 0)
        GetDrawChildren(children);
    else
        GetChildren(children);
    for (int i = 0; i < children.GetCount(); ++i)
    {
        if (NBaseView* found = children[i]->FindViewAt(point, minimumState))
            return found;
    }
    return nullptr;
}

NBaseView* NBaseView::FindFocusChild()
{
    ChildArray<NBaseView> children;
    GetChildren(children);
    for (int i = 0; i < children.GetCount(); ++i)
    {
        if (NBaseView* found = children[i]->FindFocusView())
            return found;
    }
    return nullptr;
}

void NBaseView::DrawChildren(QDrawContext& context, const QRect& windowRect)
{
    // A view that does not clip passes windowRect on whole, so its children can draw outside its
    // rectangle. An empty result ends the walk before the child list is built.
    const QRect clipped = ClipBounds(windowRect);
    if (clipped.IsEmpty())
        return;
    ChildArray<NBaseView> children;
    GetDrawChildren(children);
    for (int i = children.GetCount() - 1; i >= 0; --i)
        children[i]->DrawTreeInto(context, clipped, true);
}

NBaseView* NBaseView::GetParentView() const
{
    NVisualObject* parent = GetParent();
    // The parent may be a visual object that is no view; RuntimeCast then answers null, and this
    // view counts as the top of its view tree.
    return parent != nullptr ? static_cast<NBaseView*>(parent->RuntimeCast(s_runtimeInfo))
                             : nullptr;
}

QRect NBaseView::GetRect() const
{
    const QPoint size = GetSize();
    // Right and bottom are inclusive: origin (10, 20) and size (100, 50) give (10, 20, 109, 69). A
    // width of 0 puts right one below left.
    return QRect(m_origin.x, m_origin.y, m_origin.x + size.x - 1, m_origin.y + size.y - 1);
}

QRect NBaseView::GetRectIn(const NBaseView* view) const
{
    const QPoint topLeft = MapPointTo(QPoint(0, 0), view);
    const QPoint size = GetSize();
    return QRect(topLeft.x, topLeft.y, topLeft.x + size.x - 1, topLeft.y + size.y - 1);
}

void NBaseView::MoveTo(const QPoint& position)
{
    const NBaseView* parent = GetParentView();
    const QPoint origin = parent != nullptr ? position + parent->m_origin : position;
    if (origin == m_origin)
        return;
    // Invalidate works on the current bounds, so it is needed twice: here for the place being
    // left, and after the shift for the new one.
    Invalidate();
    // A view without a parent has no ancestor to clip it, hence the maximal rectangle.
    const QRect parentBounds = parent != nullptr ? parent->GetBounds() : kMaximalRect;
    ShiftSubtree(origin - m_origin, parentBounds);
    Invalidate();
    OnMoved(this);
}

void NBaseView::ShiftSubtree(const QPoint& offset, const QRect& parentBounds)
{
    // The origin must change before ClipBounds, which in a clipping view intersects with the
    // rectangle at that origin.
    m_origin += offset;
    const QRect clipped = ClipBounds(parentBounds);
    SetBounds(clipped);
    ChildArray<NBaseView> children;
    // Takes all children, not only the drawn ones: a child left out would keep its old origin and
    // be misplaced when drawn later.
    GetChildren(children);
    for (int i = children.GetCount() - 1; i >= 0; --i)
        children[i]->ShiftSubtree(offset, clipped);
}

QRect NBaseView::GetLocalBounds() const
{
    return QRect::Translated(GetBounds(), QPoint(0, 0) - m_origin);
}

QRect NBaseView::GetExtent() const
{
    QRect extent = GetRectIn(this);
    // Clipped children cannot show outside the view, so they add to the extent only when it does
    // not clip.
    if (!ClipsChildren())
        extent.Unite(GetChildrenExtent());
    return extent.IsEmpty() ? kEmptyRect : extent;
}

QRect NBaseView::GetChildrenExtent() const
{
    QRect extent = kEmptyRect;
    ChildArray<NBaseView> children;
    GetChildren(children);
    for (int i = 0; i < children.GetCount(); ++i)
    {
        const NBaseView* child = children[i];
        // A child's extent counts from the child's own corner; the difference of the origins
        // brings it into this view's coordinates. With x origins 30 and 10 it moves by 20.
        extent.Unite(QRect::Translated(child->GetExtent(), child->m_origin - m_origin));
    }
    return extent;
}

QPoint NBaseView::MapPointTo(const QPoint& point, const NBaseView* view) const
{
    // The two views need not be related, but must share a window: x 5 in a view at 30 is 35 in the
    // window, and 25 in a view at 10.
    const QPoint inWindow = point + m_origin;
    return view != nullptr ? inWindow - view->m_origin : inWindow;
}

QRect NBaseView::MapRectTo(const QRect& rect, const NBaseView* view) const
{
    const QPoint offset = MapPointTo(QPoint(0, 0), view);
    return QRect::Translated(rect, offset);
}

QPoint NBaseView::MapToScreen(const QPoint& point) const
{
    const QPoint inWindow = point + m_origin;
    const QRootPane* pane = GetRootPane();
    return pane != nullptr ? pane->ClientToScreen(inWindow) : inWindow;
}

QRect NBaseView::MapRectToScreen(const QRect& rect) const
{
    // Only the corner is mapped and the rectangle shifted by the difference, so its size is kept.
    const QPoint topLeft = MapToScreen(QPoint(rect.left, rect.top));
    return QRect::Translated(rect, topLeft - QPoint(rect.left, rect.top));
}

QPoint NBaseView::MapFromScreen(const QPoint& point) const
{
    const QRootPane* pane = GetRootPane();
    const QPoint inWindow = pane != nullptr ? pane->ScreenToClient(point) : point;
    return inWindow - m_origin;
}

void NBaseView::Invalidate()
{
    PropagateInvalidate(GetBounds());
}

void NBaseView::RedrawNow()
{
    // When no context can be created, nothing is drawn.
    if (std::unique_ptr<QDrawContext> context = QDrawContext::Create(*this))
        DrawInto(*context);
}

void NBaseView::DrawInto(QDrawContext& context)
{
    DrawView(context, GetRectIn(this));
}

void NBaseView::DrawView(QDrawContext& context, const QRect& rect)
{
    if (!IsVisible())
        return;
    const QRect area = QRect::Translated(rect, m_origin).Intersected(GetBounds());
    // Validated before drawing, so an invalidation raised by a Draw in the subtree comes later and
    // is not cancelled by it.
    if (QRootPane* pane = GetRootPane())
        pane->ValidateRect(area);
    DrawTreeInto(context, area, true);
}

void NBaseView::DrawTreeInto(QDrawContext& context, const QRect& windowRect, bool checkVisibility)
{
    if (checkVisibility && !IsVisible())
        return;
    const QRect part = windowRect.Intersected(GetRect());
    if (!part.IsEmpty())
    {
        // One context serves the whole subtree, so it must be set to this view again before its
        // Draw.
        context.SetView(*this, part);
        Draw(context, QRect::Translated(part, QPoint(0, 0) - m_origin));
    }
    // Passes windowRect, not part: children of a view that does not clip may lie outside it, and
    // DrawChildren does its own clipping.
    DrawChildren(context, windowRect);
}

void NBaseView::RedrawThroughParent(QDrawContext& context)
{
    // Goes through DrawChild so that a parent overriding it can take part; without a parent view
    // nothing is drawn.
    if (NBaseView* parent = GetParentView())
        parent->DrawChild(context, *this, GetRectIn(this));
}

NBaseView* NBaseView::FindViewAt(const QPoint& point, int minimumState)
{
    // A view below the minimum state takes its whole subtree out of the search.
    if (GetState() < minimumState)
        return nullptr;
    const bool inside = GetRect().Contains(point);
    // When the view does not clip, the search goes on outside its rectangle, because a child may
    // lie there; the view itself answers only for a point inside.
    if (ClipsChildren() && !inside)
        return nullptr;
    if (NBaseView* child = FindChildViewAt(point, minimumState))
        return child;
    return inside ? this : nullptr;
}

bool NBaseView::HasFocus() const
{
    const QRootPane* pane = GetRootPane();
    return pane != nullptr && pane->GetPeer() != nullptr && pane->GetPeer()->HasFocus();
}

NBaseView* NBaseView::FindFocusView()
{
    // HasFocus asks the pane, so all views of a focused pane would say yes and this one answers
    // without a search. Descending matters only when its own pane lacks the focus.
    return HasFocus() ? this : FindFocusChild();
}

void NBaseView::CollectSelectableViews(bool deepestFirst, int minimumState,
                                       NDynamicArray<NBaseView*>& out)
{
    (void)CollectSelectable(deepestFirst, minimumState, out);
}

bool NBaseView::CollectSelectable(bool deepestFirst, int minimumState,
                                  NDynamicArray<NBaseView*>& out)
{
    ChildArray<NBaseView> children;
    if (minimumState != 0)
        GetDrawChildren(children);
    else
        GetChildren(children);
    for (int i = 0; i < children.GetCount(); ++i)
    {
        NBaseView* child = children[i];
        if (child->GetState() < minimumState)
            continue;
        // A child that is not selectable is never added itself, but its descendants are still
        // searched.
        if (!child->IsSelectable())
        {
            if (child->CollectSelectable(deepestFirst, minimumState, out))
                return true;
            continue;
        }
        if (deepestFirst)
        {
            // The nested call may return false after adding views, so the growth of out shows
            // whether it found any. With selectable siblings A, B and D, and a selectable C inside
            // B, deepestFirst collects A and C; B and D are left out.
            const int before = out.GetCount();
            if (child->CollectSelectable(deepestFirst, minimumState, out) ||
                out.GetCount() > before)
                return true;
        }
        (void)out.Add(child);
    }
    return false;
}

bool NBaseView::HasSelectableDescendant() const
{
    ChildArray<NBaseView> children;
    GetChildren(children);
    for (int i = 0; i < children.GetCount(); ++i)
    {
        // Neither visibility nor state counts here, unlike in CollectSelectable.
        if (children[i]->IsSelectable() || children[i]->HasSelectableDescendant())
            return true;
    }
    return false;
}

void NBaseView::Draw3DFrame(QDrawContext& context, const QRect& rect, int topLeftColor,
                            int bottomRightColor)
{
    Draw3DFrameRGB(context, rect, GlobalColorTable::Get(topLeftColor),
                   GlobalColorTable::Get(bottomRightColor));
}

void NBaseView::Draw3DFrameRGB(QDrawContext& context, const QRect& rect, const QColor& topLeft,
                               const QColor& bottomRight)
{
    const QPoint leftTop(rect.left, rect.top);
    const QPoint leftBottom(rect.left, rect.bottom);
    const QPoint rightTop(rect.right, rect.top);
    const QPoint rightBottom(rect.right, rect.bottom);
    context.SetPenRGB(topLeft, 1);
    context.DrawLine(leftBottom, leftTop);
    context.DrawLine(leftTop, rightTop);
    // The left bottom and right top corners are end points of lines in both colours; the second
    // colour is drawn later.
    context.SetPenRGB(bottomRight, 1);
    context.DrawLine(rightTop, rightBottom);
    context.DrawLine(leftBottom, rightBottom);
}

NBaseView* NBaseView::GetMouseTarget()
{
    return s_mouseTarget;
}

void NBaseView::SetMouseTarget(NBaseView* view)
{
    // The view is not owned, null clears the target, and the previous target is not notified.
    s_mouseTarget = view;
}
