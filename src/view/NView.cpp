/*
 * Keeps a view's size, bounds, root pane and anchored position in step with its parent, and draws
 * queued views together at a later time. A resize recomputes the view's bounds and then goes down
 * to the children, whose layout may resize them in turn. Redraw requests share one queue and a
 * stack of running passes; a view's queued bit stays set until its turn comes, which keeps it from
 * being entered twice. Both hold plain pointers, so a view has to leave them before it is gone.
 */
#include "view/NView.h"

#include "view/GlobalColorTable.h"
#include "view/QDrawContext.h"

#include <array>

namespace
{
// Queued views in queuing order, each once, with its queued bit set.
NDynamicArray<NView*>& RedrawQueue()
{
    static NDynamicArray<NView*> queue(16);
    return queue;
}

// The views of a pass of RedrawPendingViews while it runs (passes nest when a view's drawing
// runs idle work); a view unqueued before its turn is nulled out, so a view destroyed during a
// pass is never drawn.
struct RedrawPass
{
    NDynamicArray<NView*> views;
    RedrawPass* outer = nullptr;
};
RedrawPass* s_passes = nullptr; // the innermost pass

QPoint SizeOf(const NBaseView* view)
{
    return view != nullptr ? view->GetSize() : QPoint(0, 0);
}

QRootPane* RootPaneOf(const NBaseView* view)
{
    return view != nullptr ? view->GetRootPane() : nullptr;
}
} // namespace

const NRuntimeInfo NView::s_runtimeInfo("NView");

int NView::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NView::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NView::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NView::NView(NBaseView* parent)
    : NBaseView(parent), m_size(SizeOf(parent)), m_rootPane(RootPaneOf(parent))
{
}

NView::NView(NBaseView* parent, const QPoint& size)
    : NBaseView(parent), m_size(size), m_rootPane(RootPaneOf(parent))
{
}

NView::NView(NBaseView* parent, const QPoint& position, const QPoint& size) : NView(parent, size)
{
    MoveTo(position);
}

NView::~NView()
{
    Invalidate();
    UnqueueRedraw(this);
}

void NView::SetParent(NVisualObject* parent)
{
    Invalidate();
    NVisualObject::SetParent(parent);
    const NBaseView* parentView = GetParentView();
    SetRootPane(RootPaneOf(parentView),
                parentView != nullptr ? parentView->GetBounds() : kMaximalRect);
    // Layout follows MoveTo so that anchors override the (0, 0) position; a view without anchors
    // stays there.
    MoveTo(QPoint(0, 0));
    Layout();
}

QRootPane* NView::GetRootPane() const
{
    return m_rootPane;
}

QPoint NView::GetSize() const
{
    return m_size;
}

void NView::SetRootPane(QRootPane* rootPane, const QRect& bounds)
{
    m_rootPane = rootPane;
    NBaseView::SetRootPane(rootPane, bounds);
}

void NView::SetBounds(const QRect& bounds)
{
    m_bounds = bounds;
}

QRect NView::GetBounds() const
{
    return m_bounds;
}

void NView::Layout()
{
    QRect anchors;
    const NBaseView* parent = GetParentView();
    if (!GetAnchors(anchors) || parent == nullptr)
        return;
    const QPoint parentSize = parent->GetSize();
    // Zero is not negative, so it means the near edge even for right and bottom. In a parent 200
    // wide, 10 stays 10 and -10 becomes -10 + 200 - 1 = 189.
    const auto resolve = [](int value, int extent)
    { return value < 0 ? value + extent - 1 : value; };
    const QRect rect(resolve(anchors.left, parentSize.x), resolve(anchors.top, parentSize.y),
                     resolve(anchors.right, parentSize.x), resolve(anchors.bottom, parentSize.y));
    MoveTo(QPoint(rect.left, rect.top));
    SetSize(rect.GetSize());
}

QColor NView::GetBackgroundColor() const
{
    NBaseView* parent = GetParentView();
    if (parent != nullptr)
    {
        // The call is virtual, so the search climbs until an override answers or a parent is not
        // an NView.
        if (void* part = parent->RuntimeCast(s_runtimeInfo))
            return static_cast<NView*>(part)->GetBackgroundColor();
    }
    return GlobalColorTable::Get(GlobalColorTable::kDefaultBackground);
}

void NView::SetBackgroundColor(const QColor&) {}

bool NView::GetAnchors(QRect&) const
{
    return false;
}

void NView::Redraw(QDrawContext& context)
{
    Draw(context, GetRectIn(this));
}

void NView::SetSize(const QPoint& size)
{
    if (size == GetSize())
        return;
    // Invalidated on both sides of the change: first the area the view leaves, then the one it
    // takes.
    Invalidate();
    m_size = size;
    const NBaseView* parent = GetParentView();
    SetBounds(ClipBounds(parent != nullptr ? parent->GetBounds() : kMaximalRect));
    Invalidate();
    ChildArray<NView> children;
    GetChildren(children);
    for (int i = children.GetCount() - 1; i >= 0; --i)
    {
        NView* child = children[i];
        // Refreshed here because Layout returns at once for a child without anchors, which would
        // otherwise keep bounds clipped to the old area.
        child->SetBounds(child->ClipBounds(GetBounds()));
        child->Layout();
    }
    OnResized();
}

void NView::SetRect(const QRect& rect)
{
    MoveTo(QPoint(rect.left, rect.top));
    SetSize(rect.GetSize());
}

void NView::FillBackgroundExcept(QDrawContext& context, const QRect& rect, const NView* excluded)
{
    const QColor color = GetBackgroundColor();
    if (excluded == nullptr)
    {
        context.FillRectRGB(rect, color);
        return;
    }
    std::array<QRect, 4> pieces;
    int count = 0;
    rect.Subtract(excluded->GetRectIn(this), pieces, count);
    for (int i = 0; i < count; ++i)
        context.FillRectRGB(pieces[i], color);
}

void NView::QueueRedraw(NView* view)
{
    if (view == nullptr || view->IsQueuedForRedraw() || !view->IsVisible())
        return;
    (void)RedrawQueue().Add(view);
    view->SetQueuedForRedraw(true);
}

void NView::UnqueueRedraw(NView* view)
{
    if (view == nullptr || !view->IsQueuedForRedraw())
        return;
    view->SetQueuedForRedraw(false);
    (void)RedrawQueue().Remove(view);
    // A waiting view sits in a pass, no longer in the queue. Its entry is nulled, not removed,
    // because the loop of that pass is still counting through the array by index.
    for (RedrawPass* pass = s_passes; pass != nullptr; pass = pass->outer)
    {
        for (NView*& entry : pass->views)
        {
            if (entry == view)
                entry = nullptr;
        }
    }
}

void NView::RedrawIfQueued(NView* view)
{
    if (view == nullptr || !view->IsQueuedForRedraw())
        return;
    // Leaving the queue before drawing lets Redraw queue the view again, and drops the request of
    // a hidden view.
    UnqueueRedraw(view);
    if (view->IsVisible())
        RedrawQueued(*view);
}

void NView::RedrawQueued(NView& view)
{
    if (std::unique_ptr<QDrawContext> context = QDrawContext::Create(view))
        view.Redraw(*context);
}

void RedrawPendingViews()
{
    NDynamicArray<NView*>& queue = RedrawQueue();
    if (queue.GetCount() == 0)
        return;
    RedrawPass pass;
    pass.outer = s_passes;
    pass.views.Swap(queue);
    s_passes = &pass;
    // The pass lives on the stack, so s_passes must let go of it on every way out, an exception
    // included.
    struct Leave
    {
        RedrawPass& pass;
        ~Leave() { s_passes = pass.outer; }
    } leave{pass};
    for (int i = 0; i < pass.views.GetCount(); ++i)
    {
        NView* view = pass.views[i];
        if (view == nullptr)
            continue;
        // Entry and bit are cleared before drawing, because drawing may destroy the view or queue
        // it again. With A, B and C in the pass, if A queues itself and destroys B, then B's entry
        // becomes null, C is still drawn and A waits in the queue for another pass.
        pass.views[i] = nullptr;
        view->SetQueuedForRedraw(false);
        if (view->IsVisible())
            NView::RedrawQueued(*view);
    }
}
