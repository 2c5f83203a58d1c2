#pragma once

#include "view/QGLSurface.h"
#include "view/QRootPane.h"

class wxGLContext;
class wxWindow;

/// The native window of an OpenGL root pane: a wxGLCanvas (RGBA with 8 bits a channel, alpha
/// included, double buffered, 16 depth bits) on which the program's one wxGLContext is made
/// current. Mouse, keys, focus and size reach the pane as from XRootPane; a paint calls the
/// pane's DrawOpenGL.
class XGLRootPane : public QRootPane::Peer, public QGLSurface
{
public:
    /// A shown canvas for pane in parent at position with size (client coordinates).
    XGLRootPane(QRootPane& pane, wxWindow* parent, bool withBorder, bool tabStop,
                const QPoint& position, const QPoint& size);
    ~XGLRootPane() override;

    // QGLSurface
    [[nodiscard]] bool MakeCurrent() override;
    void SwapBuffers() override;
    [[nodiscard]] QPoint GetSize() override { return GetClientSize(); }

    // QRootPane::Peer
    [[nodiscard]] QGLSurface* GetGLSurface() override { return this; }
    [[nodiscard]] QPoint GetClientSize() override;
    void Invalidate(const QRect& rect) override;
    void Validate(const QRect& rect) override;
    [[nodiscard]] QPoint ClientToScreen(const QPoint& point) override;
    [[nodiscard]] QPoint ScreenToClient(const QPoint& point) override;
    [[nodiscard]] bool HasFocus() override;
    [[nodiscard]] bool ContainsScreenPoint(const QPoint& screenPoint) override;
    [[nodiscard]] QRect GetRectInParent() override;
    void Place(const QRect& rectInParent) override;
    [[nodiscard]] int GetScrollPosition(QRootPane::ScrollBar) override { return 0; }
    void SetScrollPosition(QRootPane::ScrollBar, int) override {}
    [[nodiscard]] QRootPane::ScrollRange GetScrollRange(QRootPane::ScrollBar) override
    {
        return {};
    }
    void SetScrollRange(QRootPane::ScrollBar, const QRootPane::ScrollRange&) override {}
    void ScrollPixels(const QPoint&) override;

    /// The canvas; null once it was destroyed.
    [[nodiscard]] wxWindow* GetWindow() const;
    /// The program's context, made with the first canvas; null before.
    [[nodiscard]] static wxGLContext* GetContext();

private:
    class Canvas;
    friend class Canvas;

    QRootPane& m_pane;
    Canvas* m_canvas; // destroyed with this peer; null when it went by other means
};
