#pragma once

#include "base/NDynamicArray.h"
#include "base/QColor.h"
#include "base/QPoint.h"
#include "base/QRect.h"
#include "ui/QBaseWindow.h"
#include "view/NView.h"

#include <memory>

class NBaseString;
class QGLSurface;
class NMouseEvent;
class QResource;

/// The root of a view tree: the one view that owns a native window (its Peer). It turns
/// invalidation into native invalidation, and the native mouse, wheel and key input into calls
/// on the views; it scrolls its views with the native scroll bars and keeps the process-wide
/// mouse-location state (which view the pointer is over, which pane saw it last).
///
/// A pane and its peer live and die together: deleting the pane deletes the peer; a native
/// window destroyed by other means calls OnPeerDestroyed, which deletes the pane. Panes are made
/// with new. User-interface thread only.
class QRootPane : public NView, public QBaseWindow::RootPane
{
public:
    using RuntimeClass = TRuntimeClass<QRootPane, NView>;
    static const NRuntimeInfo s_runtimeInfo;

    int RuntimeDistance(const NRuntimeInfo& info) const override;
    void* RuntimeCast(const NRuntimeInfo& info) override;
    const NRuntimeInfo& GetRuntimeInfo() const override;

    enum class ScrollBar
    {
        Horizontal,
        Vertical,
    };

    /// A scroll bar's range and page, as the native bar keeps them.
    struct ScrollRange
    {
        int minimum = 0;
        int maximum = 0;
        int page = 0;
        bool operator==(const ScrollRange&) const = default;
    };

    /// Room one scroll bar takes from the other direction, in pixels.
    static constexpr int kScrollBarRoom = 16;
    /// Wheel delta of one notch.
    static constexpr int kWheelDelta = 120;

    class Peer;
    class PeerFactory;

    /// In the place of window's placeholder control with that identifier (it must exist): the
    /// pane takes its rectangle and anchors, and the placeholder goes.
    QRootPane(QBaseWindow& window, const QResource& placeholder, bool withBorder);
    /// At position (client coordinates of window) with size, in window's native window.
    QRootPane(QBaseWindow& window, const QPoint& position, const QPoint& size, bool withBorder,
              bool tabStop);
    /// Over the whole client area of the main view window, without a hosting window.
    QRootPane(bool withBorder, bool tabStop);
    /// Marks a pane constructor's native window as one that OpenGL draws in.
    struct OpenGL
    {
    };
    /// As the constructors above, with a native window that OpenGL draws in (GetGLSurface).
    QRootPane(QBaseWindow& window, const QPoint& position, const QPoint& size, bool withBorder,
              bool tabStop, OpenGL);
    QRootPane(bool withBorder, bool tabStop, OpenGL);
    QRootPane(QBaseWindow& window, const QResource& placeholder, bool withBorder, OpenGL);
    /// Forgets the mouse state that points at it, leaves the pane lists and its window, moves
    /// the hover chain off it and deletes its peer.
    ~QRootPane() override;

    /// Its effective state is its own state (it has no parent to depend on).
    bool UpdateFromParent() override;
    [[nodiscard]] QRootPane* GetRootPane() const override;
    /// Invalidates the rectangle of the native window (not empty; no background erase).
    void PropagateInvalidate(const QRect& rect) override;
    [[nodiscard]] QColor GetBackgroundColor() const override;
    void SetBackgroundColor(const QColor& color) override;

    /// True; panes that hold unsaved work answer for their window.
    [[nodiscard]] bool CanClose() override;
    /// A press from the native window (point in pane coordinates): a new undo batch, the
    /// press to the view under the point, then DispatchMouseLocation.
    virtual void DispatchMouseDown(const NMouseEvent& event);
    /// A drag of the program's objects over the native window (screen point): no effect until
    /// the pointer has once left the drag's start rectangle, nor without objects; else the move
    /// effect when the view under the point has a drop handler that accepts them there.
    [[nodiscard]] int DragOver(DragAndDrop::Objects* objects, const QPoint& screen);
    /// The drop: the handler found as by DragOver, start rectangle aside, receives the objects
    /// and the point; false when there is none.
    bool DropObjects(DragAndDrop::Objects* objects, const QPoint& screen);
    /// A drag left the native window; nothing in the base.
    virtual void OnDragLeave();
    /// The native window gained or lost the keyboard focus: a pane with a window tells the
    /// splitter that hosts it.
    virtual void NotifyHostFocus(bool focused);

    using NView::GetAnchors;
    /// The window sides the pane follows; none for a pane made at a rectangle.
    [[nodiscard]] QBaseWindow::Anchors GetAnchors() override;
    [[nodiscard]] QRect GetPaneRect() override;
    /// Moves and sizes the native window without repainting, invalidates all of it, and takes
    /// the new size.
    void PlacePane(const QRect& rect) override;

    /// A wheel event with the pointer's screen point and notches: to the view under the point,
    /// then DispatchMouseLocation.
    void DispatchMouseWheel(const NMouseEvent& event);
    /// A native wheel message with its raw delta (120 per notch). Deltas add up per pane until
    /// they make whole notches, so high-resolution wheels and touchpads scroll too; a turn the
    /// other way drops the remainder. Nothing is dispatched until a notch is complete.
    void DispatchWheelDelta(const QPoint& screenPoint, int keys, int delta);
    /// The key to the view FindFocusView gives (none: nowhere), then PostMouseLocationUpdate.
    void DispatchKeyDown(int key);
    void DispatchKeyUp(int key);
    /// Native paint: draws rect (pane coordinates) of the tree through a new context.
    void Paint(const QRect& rect);

    /// (-horizontal position, -vertical position) of the scroll bars.
    [[nodiscard]] QPoint GetScrollOrigin() const;
    /// Scrolls as far as the bars allow; the pixels and the child views move by the distance
    /// actually scrolled.
    void ScrollTo(const QPoint& origin);
    /// Shows the scroll bars a content of size needs in the pane, keeping the origin where the
    /// new ranges allow; the hosting window is invalidated.
    void SetScrollExtent(const QPoint& size);

    /// The point unchanged without a peer.
    [[nodiscard]] QPoint ScreenToClient(const QPoint& point) const;
    [[nodiscard]] QPoint ClientToScreen(const QPoint& point) const;
    /// Marks the rectangle (inclusive, pane coordinates) as drawn.
    void ValidateRect(const QRect& rect);
    /// textColor and backgroundColor may be null (default colours).
    void ShowTitleTip(const QPoint& position, const QPoint& textOffset, const NBaseString& text,
                      const QRect& hoverRect, const QColor* textColor,
                      const QColor* backgroundColor);
    void HideTitleTip();
    void RegisterDropTarget();

    /// Null after the native window went away.
    [[nodiscard]] Peer* GetPeer() const { return m_peer.get(); }
    /// Whether the native window is an OpenGL surface.
    [[nodiscard]] bool IsOpenGL() const { return m_openGL; }
    /// The surface of an OpenGL pane's native window; null for other panes.
    [[nodiscard]] QGLSurface* GetGLSurface() const;
    /// An OpenGL pane's drawing, when its native window is painted (the context is not made
    /// current for it). Nothing by default.
    virtual void DrawOpenGL() {}
    /// The hosting window; null for a pane over the main view window.
    [[nodiscard]] QBaseWindow* GetWindow() const { return m_window; }
    /// The native window was destroyed by other means than deleting the peer: the peer is
    /// forgotten and the pane deletes itself.
    void OnPeerDestroyed();

    /// The modifier keys of the last native mouse event (1 Shift, 2 Control, 4 Alt); the
    /// native window sets them at each mouse event.
    static void SetCurrentModifiers(int keys);
    [[nodiscard]] static int GetCurrentModifiers();

    /// Every pane, in the order they were attached to their native windows.
    [[nodiscard]] static const NDynamicArray<QRootPane*>& GetAllPanes();
    /// The pane that dispatched the last location; null when none.
    [[nodiscard]] static QRootPane* GetLastLocationPane();
    /// The view that received the last mouse move; null when none.
    [[nodiscard]] static NBaseView* GetTrackedView();
    /// A view going away leaves the mouse-location state.
    static void ForgetView(const NBaseView* view);

    /// Installs factory (null: none) and answers the one it replaces; not owned.
    static PeerFactory* InstallPeerFactory(PeerFactory* factory);

private:
    QRootPane(QBaseWindow& window, const QResource& placeholder, bool withBorder, bool openGL);
    /// Takes the peer the factory makes (the assertion "_pBrother.IsValid()" without one),
    /// joins the window and the list of panes, and takes the native client size.
    void AttachPeer(bool withBorder, bool tabStop, const QPoint& position, const QPoint& size);

    QBaseWindow::Anchors m_anchors;
    std::unique_ptr<Peer> m_peer; // the brother link; null once the native window is gone
    QBaseWindow* m_window;        // not owned; null over the main view window
    QColor m_backgroundColor;
    bool m_openGL = false;
    int m_wheelRemainder = 0; // wheel delta short of a whole notch
};

/// The native window of a root pane, as the pane uses it; the native layer implements it and
/// calls back the pane's public operations (SetSize on a size change, Paint, ChangeState on
/// show and hide, the dispatch operations, ScrollTo for the scroll bars). Rectangles are
/// inclusive, in the native window's client coordinates. Deleting the peer destroys the native
/// window without calling back.
class QRootPane::Peer
{
public:
    Peer() = default;
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    virtual ~Peer() = default;

    /// The OpenGL surface of a GL window; null for others.
    [[nodiscard]] virtual QGLSurface* GetGLSurface() { return nullptr; }

    [[nodiscard]] virtual QPoint GetClientSize() = 0;
    /// Invalidates rect (not empty) without erasing the background.
    virtual void Invalidate(const QRect& rect) = 0;
    virtual void Validate(const QRect& rect) = 0;
    [[nodiscard]] virtual QPoint ClientToScreen(const QPoint& point) = 0;
    [[nodiscard]] virtual QPoint ScreenToClient(const QPoint& point) = 0;
    /// Whether the native window has the keyboard focus.
    [[nodiscard]] virtual bool HasFocus() = 0;
    /// Whether the native window is visible and is the window under the screen point.
    [[nodiscard]] virtual bool ContainsScreenPoint(const QPoint& screenPoint) = 0;
    /// The native window's rectangle in its parent's client coordinates.
    [[nodiscard]] virtual QRect GetRectInParent() = 0;
    /// Moves and sizes the native window without repainting and invalidates it as a whole
    /// (with erase); the pane takes the new size itself.
    virtual void Place(const QRect& rectInParent) = 0;

    [[nodiscard]] virtual int GetScrollPosition(ScrollBar bar) = 0;
    /// Clamped by the bar's range and page.
    virtual void SetScrollPosition(ScrollBar bar, int position) = 0;
    [[nodiscard]] virtual ScrollRange GetScrollRange(ScrollBar bar) = 0;
    /// Sets and redraws the bar; a page as large as the range hides it.
    virtual void SetScrollRange(ScrollBar bar, const ScrollRange& range) = 0;
    /// Moves the window's pixels by delta.
    virtual void ScrollPixels(const QPoint& delta) = 0;

    /// Nothing for an empty text; colours may be null (default).
    virtual void ShowTitleTip(const QPoint& position, const QPoint& textOffset,
                              const NBaseString& text, const QRect& hoverRect,
                              const QColor* textColor, const QColor* backgroundColor);
    virtual void HideTitleTip();
    /// Makes the native window a drop target for the system's drag and drop.
    virtual void RegisterDropTarget();
    /// Tells the splitter that hosts the native window (or its window's native window) that
    /// the focus moved; nothing when there is none.
    virtual void NotifyHostFocus(bool focused);
    /// A window over the main view window becomes a bar of that height above the others;
    /// nothing in the base.
    virtual void PlaceAsTopBar(int height);
};

/// Builds the native windows of root panes; the native layer installs one.
class QRootPane::PeerFactory
{
public:
    virtual ~PeerFactory() = default;
    /// A shown, enabled native window for pane in window's native window at position with size
    /// (client coordinates); with window null, over the main view window's client area
    /// (position and size are ignored). Null when it cannot be made.
    [[nodiscard]] virtual std::unique_ptr<Peer> Create(QRootPane& pane, QBaseWindow* window,
                                                       bool withBorder, bool tabStop,
                                                       const QPoint& position,
                                                       const QPoint& size) = 0;
};

/// The pane, searched from the last attached, whose native window is visible and under the
/// screen point; null when none.
[[nodiscard]] QRootPane* FindRootPaneAt(const QPoint& screenPoint);
/// The pointer is at point (pane coordinates) of pane: the view under it becomes the hovered
/// view, a former tracked view is told it was left, the tracked view receives a mouse move,
/// the cursor is reset unless a view handled the move, and the location is polled again in
/// 0.5 s so that a pointer gone from the window is noticed. Nothing for an unchanged point.
void DispatchMouseLocation(QRootPane* pane, const QPoint& point);
/// At the next idle pass, the last location is dispatched again as a new one, so the views
/// under an unmoved pointer get a fresh mouse move.
void PostMouseLocationUpdate();
