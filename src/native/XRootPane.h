#pragma once

#include "native/XPixelBuffer.h"
#include "view/NMouseEvent.h"
#include "view/QDrawContext.h"
#include "view/QRootPane.h"
#include "view/RootPaneDropTarget.h"

#include <functional>
#include <memory>

class CTitleTip;
class wxWindow;

/// The native window of a root pane: a child panel of its window's client panel (or of the
/// main frame), drawn only in its paint handler from its own pixel buffer, into which the pane
/// draws the invalidated parts first; the rest of the buffer is shown as it is, with what views
/// drew into it outside paint. Size, focus, show, key, scroll, mouse and wheel events go to the
/// pane. Deleting it destroys the panel; a panel destroyed by other means deletes the pane and
/// this peer. User-interface thread only.
class XRootPane : public QRootPane::Peer
{
public:
    /// Builds XRootPanes; the application installs one.
    class Factory : public QRootPane::PeerFactory
    {
    public:
        [[nodiscard]] std::unique_ptr<QRootPane::Peer> Create(QRootPane& pane, QBaseWindow* window,
                                                              bool withBorder, bool tabStop,
                                                              const QPoint& position,
                                                              const QPoint& size) override;
    };

    /// Makes the drawing contexts of views outside paint (queued and immediate redraws, mouse
    /// tasks): they draw into the buffer of the view's root pane window, which shows the buffer
    /// again when the context goes; none for a view without such a window. The application
    /// installs one.
    class ContextFactory : public QDrawContext::Factory
    {
    public:
        [[nodiscard]] std::unique_ptr<QDrawContext> Create(NBaseView& view) override;
    };

    /// Waits, taking the mouse events of every window, for the press that makes the last press
    /// in a root pane window a double click; the application installs one.
    class DoubleClickWaiter : public NMouseEvent::DoubleClickWaiter
    {
    public:
        /// True when a press of button comes before the double-click time since the last press
        /// has passed; false once the pointer moves more than 4 pixels from event's point.
        bool WaitForDoubleClick(const NMouseEvent& event, int button) override;
    };

    /// A shown panel for pane in parent at position with size (client coordinates).
    XRootPane(QRootPane& pane, wxWindow* parent, bool withBorder, bool tabStop,
              const QPoint& position, const QPoint& size);
    ~XRootPane() override;

    [[nodiscard]] QPoint GetClientSize() override;
    void Invalidate(const QRect& rect) override;
    void Validate(const QRect& rect) override;
    [[nodiscard]] QPoint ClientToScreen(const QPoint& point) override;
    [[nodiscard]] QPoint ScreenToClient(const QPoint& point) override;
    [[nodiscard]] bool HasFocus() override;
    [[nodiscard]] bool ContainsScreenPoint(const QPoint& screenPoint) override;
    [[nodiscard]] QRect GetRectInParent() override;
    void Place(const QRect& rectInParent) override;
    [[nodiscard]] int GetScrollPosition(QRootPane::ScrollBar bar) override;
    void SetScrollPosition(QRootPane::ScrollBar bar, int position) override;
    [[nodiscard]] QRootPane::ScrollRange GetScrollRange(QRootPane::ScrollBar bar) override;
    void SetScrollRange(QRootPane::ScrollBar bar, const QRootPane::ScrollRange& range) override;
    void ScrollPixels(const QPoint& delta) override;
    /// The tip's item is the point alone, so the text shows at the offset from it; the hover
    /// rectangle is inclusive.
    void ShowTitleTip(const QPoint& position, const QPoint& textOffset, const NBaseString& text,
                      const QRect& hoverRect, const QColor* textColor,
                      const QColor* backgroundColor) override;
    void HideTitleTip() override;
    /// The panel takes drops of the program's objects for the pane.
    void RegisterDropTarget() override;
    /// Moves the panel to the top of its parent's sizer at that fixed height.
    void PlaceAsTopBar(int height) override;

    /// The panel; null once it was destroyed.
    [[nodiscard]] wxWindow* GetWindow() const;
    /// What the panel shows: the pane's drawing, as large as the client area.
    [[nodiscard]] const XPixelBuffer& GetBuffer() const { return m_buffer; }
    /// The tip that shows texts over the panel.
    [[nodiscard]] const CTitleTip& GetTitleTip() const { return *m_titleTip; }

    /// Called with the pane after each paint has put its picture on the window (a test hook;
    /// empty removes it).
    static void SetPaintListener(std::function<void(QRootPane&)> listener);

private:
    class Panel;
    friend class Panel;

    /// The whole buffer must be drawn again before it is shown.
    void InvalidateAll();

    QRootPane& m_pane;
    Panel* m_panel; // destroyed with this peer; null when it went by other means
    std::unique_ptr<CTitleTip> m_titleTip; // its window is a child of the panel
    std::unique_ptr<RootPaneDropTarget> m_dropTarget; // null until registered
    XPixelBuffer m_buffer;
    QRootPane::ScrollRange m_ranges[2];
    int m_positions[2] = {0, 0};
    QRect m_stale = kMaximalRect; // what the pane draws again at the next paint (bounding box)
};
