/*
 * Implements a tree of drawables inside a view. Drawing and hit tests walk down through the
 * children, while clicks and invalidations walk up through the parents until an override answers
 * or no parent drawable is left. OnMouseDown joins the two directions: it searches downwards for
 * the drawable hit, toggles its selection and lets OnClicked climb from there.
 */
#include "view/NDrawable.h"

#include "view/NBaseView.h"
#include "view/NMouseEvent.h"
#include "view/QDrawContext.h"

const NRuntimeInfo NDrawable::s_runtimeInfo("NDrawable");

int NDrawable::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NDrawable::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NDrawable::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NDrawable::NDrawable(NVisualObject* parent) : NVisualObject(parent, 0) {}

NDrawable::~NDrawable()
{
    // Done in the body because the base destructor runs after it, when the link to the parent is
    // to be given up.
    NVisualObject::ChangeState(kClearBoth);
}

bool NDrawable::UpdateFromParent()
{
    // A fixed mask stands where a parent's state could be passed, so a hidden or deselected parent
    // takes nothing away.
    return ComputeState(kVisible | kSelected);
}

QRect NDrawable::GetBoundsIn(NBaseView&) const
{
    return kMaximalRect;
}

bool NDrawable::HitTest(const QPoint&, NBaseView&) const
{
    return false;
}

NDrawable* NDrawable::FindDrawableAt(const QPoint& point, NBaseView& view, int minimumState)
{
    // The state is compared as a number. A drawable that fails either test hides its whole subtree
    // from the search, so a child reaching beyond its parent's bounds is not found out there.
    if (GetState() < minimumState || !GetBoundsIn(view).Contains(point))
        return nullptr;
    if (NDrawable* child = FindChildDrawableAt(point, view, minimumState))
        return child;
    return HitTest(point, view) ? this : nullptr;
}

bool NDrawable::OnMouseDown(const NMouseEvent& event)
{
    if (event.view == nullptr)
        return false;
    // The search comes before ClearSelection, which changes the states that the search compares
    // with the minimum of 1.
    NDrawable* hit = FindDrawableAt(event.GetPositionIn(*event.view), *event.view, 1);
    if (event.button != NMouseEvent::kRight && event.keys == 0)
        ClearSelection();
    if (hit == nullptr)
        return false;
    // After a plain click the drawable is already deselected, so it ends selected; with a modifier
    // key a selected one is switched off.
    hit->ChangeState(hit->IsSelected() ? kClearSelected : kSetSelected);
    return hit->OnClicked(event);
}

bool NDrawable::OnClicked(const NMouseEvent& event)
{
    NDrawable* parent = GetParentDrawable();
    return parent != nullptr && parent->OnClicked(event);
}

bool NDrawable::InvalidateObject(NDrawable& drawable)
{
    NDrawable* parent = GetParentDrawable();
    return parent != nullptr && parent->InvalidateObject(drawable);
}

void NDrawable::DrawTo(QDrawContext& context, const QRect& rect)
{
    if (GetState() == 0)
        return;
    PrepareDraw();
    context.DrawDrawable(rect, *this);
    DrawChildren(context, rect);
}

void NDrawable::DrawChildren(QDrawContext& context, const QRect& rect)
{
    ChildArray<NDrawable> children;
    GetDrawChildren(children);
    // Painting runs backwards so that index 0 lies on top, matching FindChildDrawableAt, which
    // asks index 0 first.
    for (int i = children.GetCount() - 1; i >= 0; --i)
    {
        if (children[i]->GetState() != 0)
            children[i]->DrawTo(context, rect);
    }
}

void NDrawable::Draw(QDrawContext&, const QDrawArea&) {}

void NDrawable::PrepareDraw() {}

NVisualObject* NDrawable::GetParentObject() const
{
    return GetParent();
}

void NDrawable::GetDrawChildren(RBaseArray& children) const
{
    GetChildren(children);
}

NDrawable* NDrawable::FindChildDrawableAt(const QPoint& point, NBaseView& view, int minimumState)
{
    ChildArray<NDrawable> children;
    // A minimum of 0 also reaches children that an override of GetDrawChildren leaves out.
    if (minimumState != 0)
        GetDrawChildren(children);
    else
        GetChildren(children);
    for (int i = 0; i < children.GetCount(); ++i)
    {
        if (NDrawable* found = children[i]->FindDrawableAt(point, view, minimumState))
            return found;
    }
    return nullptr;
}

NDrawable* NDrawable::GetParentDrawable() const
{
    NVisualObject* parent = GetParent();
    // A parent that is a view gives null here, which ends the upward walks.
    return parent != nullptr ? static_cast<NDrawable*>(parent->RuntimeCast(s_runtimeInfo))
                             : nullptr;
}
