/*
 * Turns native window input into calls on a view tree and keeps one process-wide record of where
 * the pointer is. A constructor makes the pane its own root, then AttachPeer gets a native window
 * from the installed factory, so a factory has to be installed first. Presses and wheel turns go
 * to the view under the point and end in DispatchMouseLocation, which works out enter, leave and
 * move from the shared record. Keys go to the focus view and ask for the same dispatch at idle
 * time. Painting, invalidation and scrolling go through the peer.
 */
#include "view/QRootPane.h"

#include "base/ReportAssertion.h"
#include "command/NUndoList.h"
#include "ui/DelayedCallback.h"
#include "ui/QControl.h"
#include "ui/DragAndDrop.h"
#include "ui/QCursor.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QResource.h"
#include "ui/QWindowPeer.h"
#include "view/GlobalColorTable.h"
#include "view/NMouseEvent.h"
#include "view/QDrawContext.h"
#include "view/QInputDevice.h"

namespace
{
constexpr double kPollSeconds = 0.5;
// Where a pointer outside every root pane is dispatched: no view lies there.
constexpr QPoint kOutside(-10000, -10000);

QRootPane::PeerFactory* s_factory = nullptr; // not owned

// The process-wide mouse-location state.
struct MouseLocation
{
    QPoint last = kUnsetPoint;    // pane coordinates
    NBaseView* hovered = nullptr; // the view found under the last location
    // Kept apart from hovered because the idle callback clears hovered to force a fresh lookup. As
    // tracked survives that, a view still under the pointer gets no false OnMouseLeave.
    NBaseView* tracked = nullptr; // the view that received the last mouse move
    // Also null when the last location had no tracked view, which makes both the poll and the idle
    // callback do nothing.
    QRootPane* pane = nullptr;    // the pane of the last location
    int modifiers = 0;
};

// The record is built at first use, so it does not depend on the initialization order of other
// source files.
MouseLocation& Location()
{
    static MouseLocation location;
    return location;
}

NDynamicArray<QRootPane*>& AllPanes()
{
    static NDynamicArray<QRootPane*> panes(8);
    return panes;
}

// Looks for a pointer that left without a native event. The argument is unused, since the pane is
// read from the shared record when the poll runs and may have changed or gone since it was
// scheduled.
void PollMouseLocation(void*)
{
    QRootPane* pane = Location().pane;
    if (pane == nullptr)
        return;
    QPoint screen;
    (void)GetMouseState(screen);
    // A pointer over another pane, or over a window covering this one, counts as outside too. The
    // dispatch then finds no view at kOutside, so the tracked view is told it was left.
    const QPoint point = FindRootPaneAt(screen) == pane ? pane->ScreenToClient(screen) : kOutside;
    DispatchMouseLocation(pane, point);
}

/// Dispatches the last location again as a new one at the next idle pass.
class DispatchMouseLocationDelayedCB : public DelayedCallback
{
public:
    void Run() override
    {
        MouseLocation& location = Location();
        if (location.pane == nullptr)
            return;
        const QPoint point = location.last;
        // DispatchMouseLocation ignores a point equal to last, so last is overwritten to let the
        // saved point through again.
        location.last = QPoint(-1, -1);
        // With hovered cleared, the view found counts as new and SetHoverView runs again even when
        // it is the same view.
        location.hovered = nullptr;
        DispatchMouseLocation(location.pane, point);
    }
};
} // namespace

const NRuntimeInfo QRootPane::s_runtimeInfo("QRootPane");

int QRootPane::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QRootPane::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QRootPane::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QRootPane::QRootPane(QBaseWindow& window, const QPoint& position, const QPoint& size,
                     bool withBorder, bool tabStop)
    : NView(nullptr), m_window(&window),
      m_backgroundColor(GlobalColorTable::Get(GlobalColorTable::kPaneBackground))
{
    // The pane becomes its own root before the peer exists, so code called from here on must cope
    // with a null m_peer.
    SetRootPane(this, kMaximalRect);
    UpdateSubtree();
    AttachPeer(withBorder, tabStop, position, size);
}

QRootPane::QRootPane(QBaseWindow& window, const QResource& placeholder, bool withBorder)
    : QRootPane(window, placeholder, withBorder, false)
{
}

QRootPane::QRootPane(QBaseWindow& window, const QResource& placeholder, bool withBorder, OpenGL)
    : QRootPane(window, placeholder, withBorder, true)
{
}

QRootPane::QRootPane(QBaseWindow& window, const QResource& placeholder, bool withBorder,
                     bool openGL)
    : NView(nullptr), m_window(&window),
      m_backgroundColor(GlobalColorTable::Get(GlobalColorTable::kPaneBackground)),
      m_openGL(openGL)
{
    SetRootPane(this, kMaximalRect);
    UpdateSubtree();
    QControl* control = window.FindControl(placeholder.GetIdentifier());
    if (control == nullptr)
        ReportAssertion("pPlaceholder != NULL", "view/QRootPane.cpp", __DATE__, __LINE__);
    const QRect rect = control->GetRect();
    const QControl::Anchors& anchors = control->GetAnchors();
    // Copied before the control is deleted, because anchors may refer to data inside it.
    m_anchors = {anchors.left, anchors.top, anchors.right, anchors.bottom};
    delete control; // and its native window
    // Placeholders are static texts, which take no tab stop.
    AttachPeer(withBorder, false, QPoint(rect.left, rect.top),
               QPoint(rect.right - rect.left + 1, rect.bottom - rect.top + 1));
}

QRootPane::QRootPane(bool withBorder, bool tabStop)
    : NView(nullptr), m_window(nullptr),
      m_backgroundColor(GlobalColorTable::Get(GlobalColorTable::kPaneBackground))
{
    SetRootPane(this, kMaximalRect);
    UpdateSubtree();
    AttachPeer(withBorder, tabStop, QPoint(0, 0), QPoint(0, 0));
}

// The factory's Create has no OpenGL parameter. m_openGL is therefore set in the initializer list,
// so that a factory can already read it through IsOpenGL while AttachPeer runs.
QRootPane::QRootPane(QBaseWindow& window, const QPoint& position, const QPoint& size,
                     bool withBorder, bool tabStop, OpenGL)
    : NView(nullptr), m_window(&window),
      m_backgroundColor(GlobalColorTable::Get(GlobalColorTable::kPaneBackground)), m_openGL(true)
{
    SetRootPane(this, kMaximalRect);
    UpdateSubtree();
    AttachPeer(withBorder, tabStop, position, size);
}

QRootPane::QRootPane(bool withBorder, bool tabStop, OpenGL)
    : NView(nullptr), m_window(nullptr),
      m_backgroundColor(GlobalColorTable::Get(GlobalColorTable::kPaneBackground)), m_openGL(true)
{
    SetRootPane(this, kMaximalRect);
    UpdateSubtree();
    AttachPeer(withBorder, tabStop, QPoint(0, 0), QPoint(0, 0));
}

QGLSurface* QRootPane::GetGLSurface() const
{
    return m_peer != nullptr ? m_peer->GetGLSurface() : nullptr;
}

QRootPane::~QRootPane()
{
    MouseLocation& location = Location();
    // The record is reset when it belongs to this pane; otherwise it describes another pane and
    // must stay. Resetting last as well makes the next location count as new, even at the same
    // coordinates.
    if (location.pane == this)
    {
        location.pane = nullptr;
        location.last = kUnsetPoint;
        location.tracked = nullptr;
        location.hovered = nullptr;
    }
    (void)AllPanes().Remove(this);
    if (m_window != nullptr)
        m_window->RemoveRootPane(this);
    NVisualObject::SetParent(nullptr);
    // Reset by hand while the pane's members still exist. unique_ptr clears its pointer before
    // deleting, so GetPeer already answers null while the native window is being destroyed.
    m_peer.reset();
}

// Runs inside the QRootPane constructors, so a virtual call the factory makes on the pane reaches
// QRootPane's version, not that of a class derived from it.
void QRootPane::AttachPeer(bool withBorder, bool tabStop, const QPoint& position,
                           const QPoint& size)
{
    if (s_factory != nullptr)
        m_peer = s_factory->Create(*this, m_window, withBorder, tabStop, position, size);
    if (m_peer == nullptr)
        ReportAssertion("_pBrother.IsValid()", "view/QRootPane.cpp", __DATE__, __LINE__);
    if (m_window != nullptr)
        m_window->AddRootPane(this);
    (void)AllPanes().Add(this);
    // The size is read back from the native window because the client area can be smaller than the
    // size asked for, for instance with a border.
    SetSize(m_peer->GetClientSize());
}

bool QRootPane::UpdateFromParent()
{
    return ComputeState(kVisible | kSelected);
}

QRootPane* QRootPane::GetRootPane() const
{
    return const_cast<QRootPane*>(this);
}

void QRootPane::PropagateInvalidate(const QRect& rect)
{
    if (m_peer != nullptr && !rect.IsEmpty())
        m_peer->Invalidate(rect);
}

QColor QRootPane::GetBackgroundColor() const
{
    return m_backgroundColor;
}

void QRootPane::SetBackgroundColor(const QColor& color)
{
    // Just stores the colour; nothing is invalidated here.
    m_backgroundColor = color;
}

bool QRootPane::CanClose()
{
    return true;
}

void QRootPane::DispatchMouseDown(const NMouseEvent& event)
{
    // Opened before the view sees the press, so that the changes it makes fall into the new batch.
    NUndoList::OpenBatch();
    const QPoint point = event.point;
    if (NBaseView* view = FindViewAt(point, kVisible))
    {
        // The event is rebuilt to name the view that was hit; keys, button and double click carry
        // over.
        const NMouseEvent down(point, event.keys, view, event.button, event.doubleClick);
        view->OnMouseDown(down);
    }
    DispatchMouseLocation(this, point);
}

namespace
{
/// The view under point (window coordinates) that takes the objects there; null when none.
NBaseView* FindDropHandler(QRootPane& pane, const DragAndDrop::Objects& objects,
                           const QPoint& point)
{
    NBaseView* view = pane.FindViewAt(point, NVisualObject::kVisible);
    if (view == nullptr)
        return nullptr;
    // The view under the point may name another view as the handler, and that one is then asked
    // whether it accepts these objects here.
    NBaseView* handler = view->GetDropTarget(objects, point);
    return handler != nullptr && handler->AcceptsDrop(objects, point) ? handler : nullptr;
}
} // namespace

int QRootPane::DragOver(DragAndDrop::Objects* objects, const QPoint& screen)
{
    (void)DragAndDrop::DropTarget::IsInStartRect(screen);
    // Asks whether the pointer has ever left the start rectangle, not where it is now, so coming
    // back into it does not block the drop again.
    if (!DragAndDrop::DropTarget::HasLeftStartRect())
        return DragAndDrop::kEffectNone;
    if (objects == nullptr || objects->GetCount() == 0)
        return DragAndDrop::kEffectNone;
    return FindDropHandler(*this, *objects, ScreenToClient(screen)) != nullptr
               ? DragAndDrop::kEffectMove
               : DragAndDrop::kEffectNone;
}

bool QRootPane::DropObjects(DragAndDrop::Objects* objects, const QPoint& screen)
{
    if (objects == nullptr || objects->GetCount() == 0)
        return false;
    const QPoint point = ScreenToClient(screen);
    // Searched afresh rather than remembered from DragOver, since the views may have changed.
    // Sharing FindDropHandler keeps the drop in line with the effect shown.
    NBaseView* handler = FindDropHandler(*this, *objects, point);
    if (handler == nullptr)
        return false;
    handler->Drop(*objects, point);
    return true;
}

void QRootPane::OnDragLeave() {}

void QRootPane::NotifyHostFocus(bool focused)
{
    if (m_window != nullptr && m_peer != nullptr)
        m_peer->NotifyHostFocus(focused);
}

QBaseWindow::Anchors QRootPane::GetAnchors()
{
    return m_anchors;
}

QRect QRootPane::GetPaneRect()
{
    return m_peer != nullptr ? m_peer->GetRectInParent() : kEmptyRect;
}

void QRootPane::PlacePane(const QRect& rect)
{
    if (m_peer == nullptr)
        return;
    m_peer->Place(rect);
    SetSize(rect.GetSize());
}

void QRootPane::DispatchMouseWheel(const NMouseEvent& event)
{
    // Unlike a press, a wheel event carries a screen point, so it is converted before the view
    // lookup.
    const QPoint point = ScreenToClient(event.point);
    if (NBaseView* view = FindViewAt(point, kVisible))
        view->OnMouseWheel(NMouseEvent::Wheel(point, event.keys, view, event.GetNotches()));
    DispatchMouseLocation(this, point);
}

void QRootPane::DispatchWheelDelta(const QPoint& screenPoint, int keys, int delta)
{
    if ((delta > 0 && m_wheelRemainder < 0) || (delta < 0 && m_wheelRemainder > 0))
        m_wheelRemainder = 0;
    // Kept within one notch, so the sum cannot overflow.
    const int total = m_wheelRemainder + delta % kWheelDelta;
    // Whole notches of delta and of the total are added. With a remainder of 80 and a delta of
    // 200, total is 80 + 80 = 160, notches is 1 + 1 = 2, and 40 is kept. Division truncates
    // towards zero, so turns the other way work the same with negative values.
    const int notches = delta / kWheelDelta + total / kWheelDelta;
    // Stored before the dispatch, so a wheel message arriving while a view handles this one starts
    // from the new remainder.
    m_wheelRemainder = total % kWheelDelta;
    if (notches != 0)
        DispatchMouseWheel(NMouseEvent::Wheel(screenPoint, keys, this, notches));
}

void QRootPane::DispatchKeyDown(int key)
{
    if (NBaseView* target = FindFocusView())
        target->OnKeyDown(key);
    // The key may have changed what lies under an unmoved pointer. Posting leaves the new lookup
    // until the key has been handled.
    PostMouseLocationUpdate();
}

void QRootPane::DispatchKeyUp(int key)
{
    if (NBaseView* target = FindFocusView())
        target->OnKeyUp(key);
    PostMouseLocationUpdate();
}

void QRootPane::Paint(const QRect& rect)
{
    if (rect.IsEmpty())
        return;
    // The context lives just for this draw; when none can be created, the paint is skipped.
    if (std::unique_ptr<QDrawContext> context = QDrawContext::Create(*this))
        DrawView(*context, rect);
}

QPoint QRootPane::GetScrollOrigin() const
{
    if (m_peer == nullptr)
        return QPoint(0, 0);
    // Scrolling right or down moves the content the other way, hence the signs: positions 30 and
    // 50 give the origin (-30, -50).
    return QPoint(-m_peer->GetScrollPosition(ScrollBar::Horizontal),
                  -m_peer->GetScrollPosition(ScrollBar::Vertical));
}

void QRootPane::ScrollTo(const QPoint& origin)
{
    const QPoint old = GetScrollOrigin();
    if (m_peer == nullptr || origin == old)
        return;
    if (origin.x != old.x)
        m_peer->SetScrollPosition(ScrollBar::Horizontal, -origin.x);
    if (origin.y != old.y)
        m_peer->SetScrollPosition(ScrollBar::Vertical, -origin.y);
    // The bars clamp what they are given, so the distance is read back. Asking for (0, -200) from
    // (0, 0) when the bar stops at 150 gives (0, -150), and pixels and children move by that
    // amount, which keeps them in step with the bars.
    const QPoint change = GetScrollOrigin() - old;
    if (change == QPoint(0, 0))
        return;
    m_peer->ScrollPixels(change);
    ChildArray<NView> children;
    GetChildren(children);
    for (int i = children.GetCount() - 1; i >= 0; --i)
        children[i]->ShiftSubtree(change, GetBounds());
}

void QRootPane::SetScrollExtent(const QPoint& size)
{
    if (m_peer == nullptr)
        return;
    const QPoint origin = GetScrollOrigin();
    // Back to the start before the ranges change, because a shrinking range could move a bar
    // without the children following. The old origin is restored below as far as the new ranges
    // allow.
    ScrollTo(QPoint(0, 0));
    const QPoint client = GetSize();
    // One bar can make the other necessary. With a client of 200 x 100 and a content of 190 x 150,
    // the vertical bar leaves 200 - 16 = 184 pixels, less than 190, so the horizontal bar is
    // needed too.
    const bool horizontal =
        client.x < size.x || (client.y < size.y && client.x < size.x + kScrollBarRoom);
    const bool vertical = client.y < size.y || (horizontal && client.y < size.y + kScrollBarRoom);
    // Maximum is inclusive, and page is what stays visible beside the other bar: the example above
    // gives {0, 189, 184} and {0, 149, 84}. A direction that needs no bar gets a page at least as
    // large as its range, which hides the bar.
    const ScrollRange ranges[2] = {
        {0, size.x - 1, client.x - (vertical ? kScrollBarRoom : 0)},
        {0, size.y - 1, client.y - (horizontal ? kScrollBarRoom : 0)},
    };
    const ScrollBar bars[2] = {ScrollBar::Horizontal, ScrollBar::Vertical};
    for (int i = 0; i < 2; ++i)
    {
        // Unchanged ranges are left alone, since setting one redraws the bar.
        if (!(m_peer->GetScrollRange(bars[i]) == ranges[i]))
            m_peer->SetScrollRange(bars[i], ranges[i]);
    }
    ScrollTo(origin);
    if (m_window != nullptr && m_window->GetPeer() != nullptr)
        m_window->GetPeer()->Redraw();
}

QPoint QRootPane::ScreenToClient(const QPoint& point) const
{
    return m_peer != nullptr ? m_peer->ScreenToClient(point) : point;
}

QPoint QRootPane::ClientToScreen(const QPoint& point) const
{
    return m_peer != nullptr ? m_peer->ClientToScreen(point) : point;
}

void QRootPane::ValidateRect(const QRect& rect)
{
    if (m_peer != nullptr && !rect.IsEmpty())
        m_peer->Validate(rect);
}

void QRootPane::ShowTitleTip(const QPoint& position, const QPoint& textOffset,
                             const NBaseString& text, const QRect& hoverRect,
                             const QColor* textColor, const QColor* backgroundColor)
{
    if (m_peer != nullptr)
        m_peer->ShowTitleTip(position, textOffset, text, hoverRect, textColor, backgroundColor);
}

void QRootPane::HideTitleTip()
{
    if (m_peer != nullptr)
        m_peer->HideTitleTip();
}

void QRootPane::RegisterDropTarget()
{
    if (m_peer != nullptr)
        m_peer->RegisterDropTarget();
}

void QRootPane::OnPeerDestroyed()
{
    (void)m_peer.release(); // the native side is destroying it
    // The peer was released above so that the destructor does not delete it a second time. No
    // member may be touched after this line, and the pane must have been made with new.
    delete this;
}

void QRootPane::SetCurrentModifiers(int keys)
{
    // DispatchMouseLocation puts this value into its move events, as polled and idle moves have no
    // native event to take the keys from.
    Location().modifiers = keys;
}

int QRootPane::GetCurrentModifiers()
{
    return Location().modifiers;
}

const NDynamicArray<QRootPane*>& QRootPane::GetAllPanes()
{
    return AllPanes();
}

QRootPane* QRootPane::GetLastLocationPane()
{
    return Location().pane;
}

NBaseView* QRootPane::GetTrackedView()
{
    return Location().tracked;
}

void QRootPane::ForgetView(const NBaseView* view)
{
    // Pointers are just compared, never followed, so a view may call this during its own
    // destruction. The last point stays, so an unmoved pointer finds a new view after
    // PostMouseLocationUpdate or a real move.
    MouseLocation& location = Location();
    if (location.hovered == view)
        location.hovered = nullptr;
    if (location.tracked == view)
        location.tracked = nullptr;
}

QRootPane::PeerFactory* QRootPane::InstallPeerFactory(PeerFactory* factory)
{
    // Returning the former factory lets a caller put it back later. Panes already attached keep
    // their peers.
    PeerFactory* previous = s_factory;
    s_factory = factory;
    return previous;
}

// This and the following empty bodies make these operations optional for a peer.
void QRootPane::Peer::ShowTitleTip(const QPoint&, const QPoint&, const NBaseString&, const QRect&,
                                   const QColor*, const QColor*)
{
}

void QRootPane::Peer::HideTitleTip() {}

void QRootPane::Peer::RegisterDropTarget() {}

void QRootPane::Peer::NotifyHostFocus(bool) {}

void QRootPane::Peer::PlaceAsTopBar(int) {}

QRootPane* FindRootPaneAt(const QPoint& screenPoint)
{
    const NDynamicArray<QRootPane*>& panes = AllPanes();
    for (int i = panes.GetCount() - 1; i >= 0; --i)
    {
        QRootPane::Peer* peer = panes[i]->GetPeer();
        if (peer != nullptr && peer->ContainsScreenPoint(screenPoint))
            return panes[i];
    }
    return nullptr;
}

void DispatchMouseLocation(QRootPane* pane, const QPoint& point)
{
    MouseLocation& location = Location();
    // Returning here also skips the Schedule call at the end, so a resting pointer asks for no
    // further poll.
    if (pane == nullptr || point == location.last)
        return;
    // Stored before any view is called, so a nested dispatch of the same point returns at once.
    location.last = point;
    NBaseView* view = pane->FindViewAt(point, NVisualObject::kVisible);
    if (view != location.hovered)
    {
        location.hovered = view;
        if (view != location.tracked)
        {
            NBaseView* former = location.tracked;
            // Updated before OnMouseLeave, so code running in the former view already sees the new
            // tracked view.
            location.tracked = view;
            if (former != nullptr)
                former->OnMouseLeave();
        }
        NVisualObject::SetHoverView(view);
    }
    bool handled = false;
    // Read again instead of using view, because the calls above may have led to ForgetView
    // clearing it.
    NBaseView* tracked = location.tracked;
    // Set before the move is handed on: a pane deleted meanwhile clears it.
    location.pane = tracked != nullptr ? pane : nullptr;
    if (tracked != nullptr)
    {
        NBaseView::SetMouseTarget(tracked);
        tracked->OnMouseMove(NMouseEvent(point, location.modifiers, tracked), handled);
    }
    // Also reached without a view under the point, so a cursor set by the view just left does not
    // linger.
    if (!handled)
        ShowArrowCursorUnlessBusy();
    QDelayedCallbackManager::Get().Schedule(kPollSeconds, PollMouseLocation, nullptr);
}

void PostMouseLocationUpdate()
{
    // Static, so the callback object still exists when the idle pass runs it.
    static DispatchMouseLocationDelayedCB callback;
    DelayedCallback::Post(&callback);
}
