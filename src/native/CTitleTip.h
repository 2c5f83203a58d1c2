#pragma once

#include "base/NString.h"
#include "base/QRect.h"
#include "native/TextRaster.h"
#include "native/XPixelBuffer.h"

#include <cstdint>
#include <memory>

class wxEvent;
class wxKeyEvent;
class wxMouseEvent;
class wxPoint;
class wxWindow;

/// A small pop-up window that shows a text next to a point or over a rectangle of its parent
/// window, as a tooltip shows a truncated label in full. It never holds the pointer, whose presses
/// outside a grabbing pop-up the toolkit would swallow: while it is shown, the pointer is watched,
/// and leaving the hover rectangle, a press or a key in the parent hides it; presses and keys
/// that reach the tip itself are handed on to the window below. User-interface thread only.
class CTitleTip
{
public:
    /// A colour that leaves the default one; other colours are 0x00BBGGRR.
    static constexpr std::uint32_t kDefaultColor = 0xFF000000u;

    /// No parent, not created.
    CTitleTip();
    /// Destroys the tip window.
    ~CTitleTip();
    CTitleTip(const CTitleTip&) = delete;
    CTitleTip& operator=(const CTitleTip&) = delete;

    /// Remembers parent (whose client coordinates the callers use) and creates the hidden tip
    /// window; true when it exists. True at once when already created.
    bool Create(wxWindow* parent);
    /// Destroys the tip window; back to not created.
    void DestroyWindow();

    /// Shows text in a tip at the offsets from the item rectangle when it does not fit there or
    /// force is set, and holds the mouse capture until the pointer leaves the hover rectangle.
    /// Both rectangles have exclusive right and bottom edges, in the parent's client
    /// coordinates; hoverRect may be null (the item grown by 1 pixel). Nothing while the program
    /// is not active, for an item with no extent (right < left or bottom < top), or when the
    /// same text is already shown.
    void Show(const QRect& itemRect, const NBaseString& text, int xOffset, int yOffset, bool force,
              const QRect* hoverRect, std::uint32_t textColor, std::uint32_t backgroundColor);
    /// Releases the mouse capture when the tip holds it and hides the tip.
    void Hide();

    /// The pointer moved (point in the tip's client coordinates): outside the hover rectangle the
    /// tip hides and the move goes on to the window under the pointer.
    void OnMouseMove(const wxMouseEvent& event);
    /// Takes an event of the tip before its handlers: presses and key presses hide the tip and
    /// go on to the window below (keys to the parent); while the program is not active anything
    /// else hides it. True when the event was consumed.
    bool PreTranslateMessage(wxEvent& event);

    /// The tip window; null when not created.
    [[nodiscard]] wxWindow* GetWindow() const;
    /// What the tip shows, as large as its client area.
    [[nodiscard]] const XPixelBuffer& GetBuffer() const { return m_buffer; }

private:
    class Popup;
    friend class Popup;
    class Watch;
    friend class Watch;

    /// Hides the tip once the pointer is neither in the hover rectangle nor over the tip.
    void CheckPointer();
    void OnParentPress(wxMouseEvent& event);
    void OnParentKey(wxKeyEvent& event);

    /// Hides the window; release says whether the capture is still to be given back.
    void HideWindow(bool release);
    void Render(std::uint32_t textColor, std::uint32_t backgroundColor);
    /// The window to hand pointer input at screenPoint to: the one under it, the parent for
    /// the tip itself; null when none.
    [[nodiscard]] wxWindow* FindTarget(const wxPoint& screenPoint, bool parentWhenNone) const;

    wxWindow* m_parent = nullptr;  // not owned
    QRect m_hoverRect;             // exclusive right and bottom, screen coordinates
    std::int64_t m_lastPress = -1; // milliseconds of the steady clock; -1 none
    int m_doubleClickTime;         // milliseconds
    NString m_text;
    Popup* m_popup = nullptr; // a child of m_parent; null when not created or gone with it
    XPixelBuffer m_buffer;
    TextRaster m_raster;
    std::unique_ptr<Watch> m_watch; // runs while the tip is shown
};
