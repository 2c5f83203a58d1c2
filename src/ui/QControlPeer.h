#pragma once

#include "base/QPoint.h"
#include "ui/Ptr.h"

class NBaseString;
class NString;
class QControl;

/// The native side of a control, as the toolkit-neutral control uses it; the native layer
/// implements it over its own widget. Control and peer own each other: whichever is destroyed
/// first deletes the other, exactly once. Positions are in the parent's client coordinates.
class QControlPeer
{
public:
    QControlPeer() = default;
    QControlPeer(const QControlPeer&) = delete;
    QControlPeer& operator=(const QControlPeer&) = delete;
    /// Deletes its control unless the control is the one being destroyed.
    virtual ~QControlPeer() = default;

    /// Null once the control went away.
    [[nodiscard]] QControl* GetControl() const { return m_control.Get(); }

    /// The top-left corner of the native window.
    [[nodiscard]] virtual QPoint GetPosition() = 0;
    /// The native window's width and height.
    [[nodiscard]] virtual QPoint GetSize() = 0;
    /// Moves the native window keeping its size; with repaint it is redrawn.
    virtual void Move(const QPoint& position, bool repaint) = 0;
    /// Resizes the native window keeping its position.
    virtual void Resize(const QPoint& size) = 0;
    /// Shows without activating, or hides.
    virtual void Show(bool show) = 0;
    virtual void Enable(bool enable) = 0;
    [[nodiscard]] virtual bool IsShown() = 0;
    [[nodiscard]] virtual bool IsEnabled() = 0;
    /// Repaints the native window.
    virtual void Repaint() = 0;
    /// The native window's text (caption, label or contents).
    virtual void GetText(NString& out) = 0;
    virtual void SetText(const NBaseString& text) = 0;
    /// Gives the native window the keyboard focus; nothing in the base.
    virtual void SetFocus() {}
    /// The toolkit's window of the control, opaque here; null when it has none.
    [[nodiscard]] virtual void* GetNativeWindow() { return nullptr; }

private:
    friend Ptr<QControl>& PtrBackLink(QControlPeer& peer) { return peer.m_control; }

    Ptr<QControl> m_control; // owned both ways
};
