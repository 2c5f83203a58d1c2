#pragma once

#include "base/QColor.h"
#include "base/QPoint.h"
#include "base/QRect.h"
#include "ui/QBaseWindow.h"

#include <memory>

class NBaseString;
class NString;
class QCaptionPeer;
class QSliderPeer;
class QTrackBarPeer;
class QWindowResource;

/// The native window of a QBaseWindow: what the window layer asks of the toolkit window that
/// shows it. The native layer implements it for windows and dialogs and installs a Factory.
/// Rectangles are inclusive (right and bottom are the last pixels).
///
/// The native side reports back to its window (QBaseWindow unless said otherwise):
/// - every change of the outer size, whatever caused it (the user, Move, the window manager):
///   window.SetSize(window.ClampSize(outer size)), so a window dragged beyond its limits snaps
///   back to them;
/// - the end of a move or resize by the user, when the window is visible and not minimised:
///   QWindow::UpdateRememberedPlacement with the screen rectangle;
/// - the close box: window.Close(true);
/// - a command of its menus, toolbar or buttons without a control: window.DoCommand with a
///   QMessage of the command number, propagate set (command numbers are never toolkit ids);
/// - the native window destroyed by other means than deleting the peer: window.ReleasePeer(),
///   after which the window neither uses nor deletes the peer.
/// Deleting the peer destroys the native window (not reported back).
class QWindowPeer
{
public:
    /// Builds peers; the native layer installs one.
    class Factory
    {
    public:
        virtual ~Factory() = default;
        /// A hidden native window for window, built from the dialog resource, owned by parent's
        /// native window or, when parent is null, by the main frame; its controls are bound.
        /// Null when it cannot be built.
        [[nodiscard]] virtual std::unique_ptr<QWindowPeer>
        Create(QBaseWindow& window, const QWindowResource& resource, QBaseWindow* parent) = 0;
    };

    QWindowPeer() = default;
    QWindowPeer(const QWindowPeer&) = delete;
    QWindowPeer& operator=(const QWindowPeer&) = delete;
    /// Destroys the native window.
    virtual ~QWindowPeer() = default;

    /// Shows the native window, restored when it was minimised, and activates it.
    virtual void ShowAndActivate() = 0;
    /// Shows the native window, restored when it was minimised, leaving the active window and
    /// the focus where they are; in the base, ShowAndActivate.
    virtual void ShowWithoutActivating() { ShowAndActivate(); }
    /// When the native window is in front, first activates and focuses its owner window, or when
    /// it has none the main frame and its main view; then hides it.
    virtual void Hide() = 0;
    virtual void ShowMinimized() = 0;
    virtual void ShowMaximized() = 0;
    /// Back from minimised or maximised to the normal size, shown.
    virtual void ShowRestored() = 0;
    [[nodiscard]] virtual bool IsMinimized() = 0;
    /// Input on or off (modal scopes).
    virtual void Enable(bool enable) = 0;

    virtual void SetTitle(const NBaseString& title) = 0;
    virtual void GetTitle(NString& out) = 0;
    /// The window's message line; false, doing nothing, when it has none.
    virtual bool SetMessageText(const NBaseString& text) = 0;
    /// out empty when there is no message line.
    virtual void GetMessageText(NString& out) = 0;

    /// The outer rectangle on the screen, or with inParent in the client coordinates of the
    /// parent window (the screen for a top-level window).
    [[nodiscard]] virtual QRect GetRect(bool inParent) = 0;
    /// Width and height of the client area; a component is 0 while it is empty (not laid out
    /// yet, or minimised).
    [[nodiscard]] virtual QPoint GetClientSize() = 0;
    /// Outer top-left corner to position (in the coordinates of GetRect(true)) and outer size to
    /// size, repainted.
    virtual void Move(const QPoint& position, const QPoint& size) = 0;
    /// Grows the client area by delta, the position kept.
    virtual void GrowClientArea(const QPoint& delta)
    {
        const QRect rect = GetRect(true);
        Move(QPoint(rect.left, rect.top), rect.GetSize() + delta);
    }
    /// Invalidates the whole native window and repaints it at once.
    virtual void Redraw() = 0;
    /// Redraw, and lets the toolkit lay out and paint what is pending (no input, no timers), so
    /// that a window updated by a busy user-interface thread shows its content.
    virtual void RedrawPending() { Redraw(); }

    /// The colours of the client area and its static controls (texts, group boxes, check boxes
    /// and radio buttons), repainted. A background whose flag byte is 1, or a text colour whose
    /// flag byte is not 0, gives back the toolkit's own. Nothing in the base.
    virtual void SetColors(const QColor& /*background*/, const QColor& /*text*/) {}

    /// Whether the native window sits in a splitter, which shows and hides it.
    [[nodiscard]] virtual bool IsInSplitter() { return false; }
    /// A toolbar across the top of the client area, which stays the client area's top part (the
    /// window grows by the toolbar's height and its controls move down); null when the peer has
    /// none.
    [[nodiscard]] virtual std::unique_ptr<QBaseWindow::ToolBar> CreateToolBar() { return nullptr; }
    /// Controls made after the binding, children of the client area at rect (pixels): a text
    /// (right-aligned when asked) and a horizontal slider without ticks. The peer belongs to the
    /// control it is given to; null when the peer cannot make one.
    [[nodiscard]] virtual QCaptionPeer*
    CreateTextPeer(const QRect& /*rect*/, const NBaseString& /*text*/, bool /*rightAligned*/)
    {
        return nullptr;
    }
    [[nodiscard]] virtual QSliderPeer* CreateSliderPeer(const QRect& /*rect*/) { return nullptr; }
    /// A horizontal track bar without ticks on a ground of background, made like the controls
    /// above.
    [[nodiscard]] virtual QTrackBarPeer* CreateTrackBarPeer(const QRect& /*rect*/,
                                                            const QColor& /*background*/)
    {
        return nullptr;
    }

    /// The installed factory; null when none (windows then have no peer).
    [[nodiscard]] static Factory* GetFactory();
    /// Installs factory (null: none) and answers the one it replaces; not owned.
    static Factory* Install(Factory* factory);
};
