/*
 * Shows a text in a pop-up over a parent window and takes it away again when the pointer or the
 * user moves on. Show measures and places the text, renders it into a buffer that the pop-up
 * paints, and starts a timer that polls the pointer. Input reaching the pop-up goes through
 * PreTranslateMessage before its handlers, and presses and keys are queued for the window below.
 * The pop-up belongs to its wx parent, so either side can go first: DestroyWindow detaches the
 * pop-up, while the pop-up's destructor clears the tip's pointers.
 */
#include "native/CTitleTip.h"

#include "native/TitleTipLayout.h"
#include "native/XApplication.h"
#include "native/XWxBitmap.h"
#include "platform/NDesktop.h"
#include "ui/QFont.h"

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/dcclient.h>
#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <chrono>
#include <optional>

namespace
{
constexpr int kDefaultDoubleClickMs = 500;

// The steady clock is not moved by changes of the system time, so differences between presses stay
// meaningful.
std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/// A 0x00BBGGRR colour, or the system colour for kDefaultColor, as 0x00RRGGBB.
std::uint32_t Resolve(std::uint32_t color, wxSystemColour fallback)
{
    if (color == CTitleTip::kDefaultColor)
        return ToRGB(wxSystemSettings::GetColour(fallback));
    // Swaps the red and blue bytes and drops the top one: 0x00112233 becomes 0x00332211.
    return (color & 0xFFu) << 16 | (color & 0xFF00u) | (color >> 16 & 0xFFu);
}

bool IsPress(wxEventType type)
{
    return type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_DOWN ||
           type == wxEVT_RIGHT_DCLICK || type == wxEVT_MIDDLE_DOWN || type == wxEVT_MIDDLE_DCLICK;
}

/// A drag or another mouse task holds the pointer: a tip would take its capture away.
bool IsPointerBusy(const wxWindow* tip)
{
    const wxMouseState state = wxGetMouseState();
    const wxWindow* capture = wxWindow::GetCapture();
    // Capture held by the tip itself does not count as busy.
    return state.LeftIsDown() || state.RightIsDown() || state.MiddleIsDown() ||
           (capture != nullptr && capture != tip);
}

bool IsProgramActive()
{
    return wxTheApp != nullptr && wxTheApp->IsActive();
}

/// Queues a copy of event of type for target with the screen point in target's client
/// coordinates; nothing outside target's client area, as no non-client input exists here.
void ForwardMouse(const wxMouseEvent& event, wxEventType type, wxWindow* target,
                  const wxPoint& screenPoint)
{
    const wxPoint client = target->ScreenToClient(screenPoint);
    const wxSize size = target->GetClientSize();
    if (client.x < 0 || client.y < 0 || client.x >= size.x || client.y >= size.y)
        return;
    // Copying the event keeps its button and modifier state; only type, sender, id and position
    // are replaced.
    wxMouseEvent forwarded(event);
    forwarded.SetEventType(type);
    forwarded.SetEventObject(target);
    forwarded.SetId(target->GetId());
    forwarded.SetPosition(client);
    // wxQueueEvent takes ownership of the clone and delivers it later, after the tip's own handler
    // has returned.
    wxQueueEvent(target->GetEventHandler(), forwarded.Clone());
}
} // namespace

class CTitleTip::Popup : public wxPopupWindow
{
public:
    Popup(CTitleTip& owner, wxWindow* parent)
        : wxPopupWindow(parent, wxBORDER_SIMPLE), m_owner(&owner)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT); // every pixel comes from the buffer
        SetCursor(wxCursor(wxCURSOR_ARROW));
        Bind(wxEVT_PAINT, &Popup::OnPaint, this);
        Bind(wxEVT_MOTION, &Popup::OnMotion, this);
        Bind(wxEVT_MOUSE_CAPTURE_LOST, &Popup::OnCaptureLost, this);
    }

    ~Popup() override
    {
        // Null after Detach: DestroyWindow has already cleared the tip's pointer, and the tip may
        // no longer exist when this runs.
        if (m_owner == nullptr)
            return;
        // Gone with its parent: the tip is not created, and the parent cannot be used again.
        if (HasCapture())
            ReleaseMouse();
        m_owner->m_popup = nullptr;
        m_owner->m_parent = nullptr;
    }

    /// The tip is destroying this window: no calls back.
    void Detach() { m_owner = nullptr; }

protected:
    // wx calls this ahead of the bound handlers, so a true result keeps OnPaint and OnMotion from
    // running. An exception is reported here rather than allowed to unwind through the toolkit's
    // dispatch, and its event counts as consumed.
    bool TryBefore(wxEvent& event) override
    {
        if (m_owner != nullptr)
        {
            try
            {
                if (m_owner->PreTranslateMessage(event))
                    return true;
            }
            catch (...)
            {
                XApplication::ReportCurrentException();
                return true;
            }
        }
        return wxPopupWindow::TryBefore(event);
    }

private:
    void OnPaint(wxPaintEvent&)
    {
        // A paint handler must create its wxPaintDC even when it draws nothing, or the area stays
        // invalid and paint events may keep coming.
        wxPaintDC dc(this);
        if (m_owner == nullptr)
            return;
        const wxBitmap bitmap = ToWxBitmap(m_owner->m_buffer);
        if (bitmap.IsOk())
            dc.DrawBitmap(bitmap, 0, 0);
    }

    void OnMotion(wxMouseEvent& event)
    {
        if (m_owner == nullptr)
            return;
        try
        {
            m_owner->OnMouseMove(event);
        }
        catch (...)
        {
            XApplication::ReportCurrentException();
        }
    }

    void OnCaptureLost(wxMouseCaptureLostEvent&)
    {
        // Someone else took the pointer: a tip left behind would never see it leave.
        if (m_owner != nullptr)
            m_owner->HideWindow(false);
    }

    CTitleTip* m_owner; // null once the tip is destroying this window
};

/// Looks at the pointer while the tip is shown.
class CTitleTip::Watch : public wxTimer
{
public:
    explicit Watch(CTitleTip& owner) : m_owner(owner) {}
    void Notify() override
    {
        try
        {
            m_owner.CheckPointer();
        }
        catch (...)
        {
            XApplication::ReportCurrentException();
        }
    }

private:
    CTitleTip& m_owner;
};

CTitleTip::CTitleTip()
{
    const int ms = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    // wx answers -1 for a metric the platform does not supply, so any value that is not positive
    // falls back to 500 ms.
    m_doubleClickTime = ms > 0 ? ms : kDefaultDoubleClickMs;
}

CTitleTip::~CTitleTip()
{
    DestroyWindow();
}

bool CTitleTip::Create(wxWindow* parent)
{
    // An existing tip keeps its parent; another one passed here is ignored until DestroyWindow has
    // run.
    if (m_popup != nullptr)
        return true;
    m_parent = parent;
    // wx pop-ups need a parent; it is also the window whose coordinates callers use.
    if (parent == nullptr)
        return false;
    // Held as a raw pointer because wx deletes child windows with their parent.
    m_popup = new Popup(*this, parent);
    m_watch = std::make_unique<Watch>(*this);
    // These bindings hold this object's address, so DestroyWindow must undo them while the parent
    // still lives.
    parent->Bind(wxEVT_LEFT_DOWN, &CTitleTip::OnParentPress, this);
    parent->Bind(wxEVT_RIGHT_DOWN, &CTitleTip::OnParentPress, this);
    parent->Bind(wxEVT_MIDDLE_DOWN, &CTitleTip::OnParentPress, this);
    parent->Bind(wxEVT_KEY_DOWN, &CTitleTip::OnParentKey, this);
    return true;
}

void CTitleTip::CheckPointer()
{
    // The pop-up can vanish with its parent while the timer is still running; the timer then stops
    // itself at its next tick.
    if (m_popup == nullptr || !m_popup->IsShown())
    {
        m_watch->Stop();
        return;
    }
    const wxPoint screen = wxGetMousePosition();
    // Over the tip but outside the hover rectangle is left to OnMouseMove, which also hands the
    // move on.
    if (!TitleTipLayout::IsInside(m_hoverRect, QPoint(screen.x, screen.y)) &&
        !m_popup->GetScreenRect().Contains(screen))
        Hide();
}

void CTitleTip::OnParentPress(wxMouseEvent& event)
{
    // Skip lets the parent's own handlers still receive the press.
    event.Skip();
    Hide();
}

void CTitleTip::OnParentKey(wxKeyEvent& event)
{
    event.Skip();
    Hide();
}

void CTitleTip::DestroyWindow()
{
    if (m_popup == nullptr)
        return;
    // Comes first because hiding needs m_popup and stops the timer before it is deleted.
    HideWindow(true);
    if (m_parent != nullptr)
    {
        (void)m_parent->Unbind(wxEVT_LEFT_DOWN, &CTitleTip::OnParentPress, this);
        (void)m_parent->Unbind(wxEVT_RIGHT_DOWN, &CTitleTip::OnParentPress, this);
        (void)m_parent->Unbind(wxEVT_MIDDLE_DOWN, &CTitleTip::OnParentPress, this);
        (void)m_parent->Unbind(wxEVT_KEY_DOWN, &CTitleTip::OnParentKey, this);
    }
    m_watch.reset();
    Popup* popup = m_popup;
    // Cleared and detached before Destroy, so neither a late event nor the pop-up's destructor can
    // call back into the tip. m_parent is kept, which lets a later Show create the tip again.
    m_popup = nullptr;
    popup->Detach();
    (void)popup->Destroy();
}

wxWindow* CTitleTip::GetWindow() const
{
    return m_popup;
}

void CTitleTip::Show(const QRect& itemRect, const NBaseString& text, int xOffset, int yOffset,
                     bool force, const QRect* hoverRect, std::uint32_t textColor,
                     std::uint32_t backgroundColor)
{
    // Creates the window on demand from the remembered parent. Without one, as after the parent's
    // destruction, Create fails and nothing is shown.
    if (m_popup == nullptr && !Create(m_parent))
        return;
    // Only reversed edges are refused; an item with left equal to right goes on.
    if (itemRect.right < itemRect.left || itemRect.bottom < itemRect.top)
        return;
    // Repeated calls with the same text leave the tip as it is: position, colours and hover
    // rectangle are not updated.
    if (m_popup->IsShown() && m_text.IsEqual(text))
        return;

    // Kept on the screen: the tip's own client coordinates change when it is placed.
    const wxPoint origin = m_parent->ClientToScreen(wxPoint(0, 0));
    const QPoint toScreen(origin.x, origin.y);
    m_hoverRect = TitleTipLayout::MakeHoverRect(itemRect, hoverRect, xOffset, yOffset);
    // Stored in screen coordinates, so CheckPointer and OnMouseMove can compare it with screen
    // points directly.
    m_hoverRect.Translate(toScreen);

    if (!IsProgramActive())
        return;
    if (IsPointerBusy(m_popup))
    {
        Hide();
        return;
    }

    int width = 0;
    int height = 0;
    MeasureText(width, height, text, QFont().GetRecord(), m_raster);
    const std::optional<QRect> tip =
        TitleTipLayout::Place(QRect::Translated(itemRect, toScreen), QPoint(width, height), xOffset,
                              yOffset, force, NDesktop::Get().GetWorkArea());
    // An empty result means that no tip is to be shown for this item.
    if (!tip)
        return;

    // The text and window size must be set before Render, which draws m_text into a buffer of the
    // pop-up's client size.
    m_text = text;
    m_popup->SetSize(tip->left, tip->top, tip->right - tip->left, tip->bottom - tip->top);
    Render(textColor, backgroundColor);
    m_popup->Show();
    m_popup->Raise();
    // No background erase is needed, since the buffer covers the client area.
    m_popup->Refresh(false);
    // Polls every 50 ms, which notices a pointer that left without sending the tip any event.
    m_watch->Start(50);
}

void CTitleTip::Hide()
{
    HideWindow(true);
}

// Also works on a tip that is already hidden; the window, its text and its parent bindings stay
// for the next Show.
void CTitleTip::HideWindow(bool release)
{
    if (m_popup == nullptr)
        return;
    if (release && m_popup->HasCapture())
        m_popup->ReleaseMouse();
    if (m_watch != nullptr)
        m_watch->Stop();
    if (m_popup->IsShown())
        (void)m_popup->Hide();
}

void CTitleTip::Render(std::uint32_t textColor, std::uint32_t backgroundColor)
{
    const wxSize client = m_popup->GetClientSize();
    // Resizing also fills the buffer with the background colour, so the text can be drawn straight
    // onto it.
    m_buffer.Resize(client.x, client.y, Resolve(backgroundColor, wxSYS_COLOUR_INFOBK));
    const std::uint32_t rgb = Resolve(textColor, wxSYS_COLOUR_INFOTEXT);
    // The narrowing casts keep the low byte of each shift: 0x00332211 gives 0x33, 0x22 and 0x11
    // for red, green and blue.
    const QColor colour(std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb));
    const QRect bounds = m_buffer.GetBounds();
    m_raster.DrawTextInBox(m_buffer, bounds, bounds, m_text, QFont().GetRecord(), colour,
                           TextFormat::kLeft | TextFormat::kTop);
}

wxWindow* CTitleTip::FindTarget(const wxPoint& screenPoint, bool parentWhenNone) const
{
    wxWindow* found = wxFindWindowAtPoint(screenPoint);
    // Climbs the ancestors because the window found may be a child of the tip; any hit within the
    // tip stands for the parent.
    for (wxWindow* w = found; w != nullptr; w = w->GetParent())
    {
        if (w == m_popup)
            return m_parent;
    }
    // Moves fall back to the parent when no window is found, while presses do not.
    if (found == nullptr && parentWhenNone)
        return m_parent;
    return found;
}

void CTitleTip::OnMouseMove(const wxMouseEvent& event)
{
    if (m_popup == nullptr)
        return;
    // Converted before Hide, while the event's client position still refers to the placed window.
    const wxPoint screen = m_popup->ClientToScreen(event.GetPosition());
    if (TitleTipLayout::IsInside(m_hoverRect, QPoint(screen.x, screen.y)))
        return;
    Hide();
    if (wxWindow* target = FindTarget(screen, true))
        ForwardMouse(event, wxEVT_MOTION, target, screen);
}

bool CTitleTip::PreTranslateMessage(wxEvent& event)
{
    if (m_popup == nullptr)
        return false;
    const wxEventType type = event.GetEventType();
    // Destruction and loss of capture must reach their own handlers, whatever the state of the
    // program.
    if (type == wxEVT_DESTROY || type == wxEVT_MOUSE_CAPTURE_LOST)
        return false;

    if (IsPress(type))
    {
        const auto& mouse = static_cast<const wxMouseEvent&>(event);
        // The tip counts left double clicks itself; right and middle ones are plain presses.
        wxEventType forward = type;
        if (type == wxEVT_RIGHT_DCLICK)
            forward = wxEVT_RIGHT_DOWN;
        else if (type == wxEVT_MIDDLE_DCLICK)
            forward = wxEVT_MIDDLE_DOWN;
        if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_DCLICK)
        {
            const std::int64_t now = NowMs();
            // The tip hides on a first press, so the two halves of a double click may reach
            // different windows; the type is therefore decided from the time since m_lastPress.
            forward = TitleTipLayout::IsDoubleClick(m_lastPress, now, m_doubleClickTime)
                          ? wxEVT_LEFT_DCLICK
                          : wxEVT_LEFT_DOWN;
            // Stored after a double click too, so a third press is timed from the second.
            m_lastPress = now;
        }
        const wxPoint screen = m_popup->ClientToScreen(mouse.GetPosition());
        // Hiding first lets the search below find the window that the tip was covering.
        Hide();
        wxWindow* target = FindTarget(screen, false);
        // With nothing below, the press is left to the pop-up's normal handling.
        if (target == nullptr)
            return false;
        ForwardMouse(mouse, forward, target, screen);
        return true;
    }

    if (type == wxEVT_KEY_DOWN)
    {
        Hide();
        if (m_parent != nullptr)
        {
            // The queue owns this copy; its sender and id are changed so that the parent sees the
            // key as its own.
            wxEvent* key = event.Clone();
            key->SetEventObject(m_parent);
            key->SetId(m_parent->GetId());
            wxQueueEvent(m_parent->GetEventHandler(), key);
        }
        return true;
    }

    // In an active program the remaining events, such as motion and painting, go on to the
    // pop-up's handlers.
    if (IsProgramActive())
        return false;
    Hide();
    return true;
}
