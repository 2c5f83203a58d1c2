/*
 * Hosts a QRootPane in a wx panel. The panel turns wx events into calls on the pane, and the pane
 * asks for repaints through Invalidate. Views draw into a pixel buffer kept by the peer, and a
 * paint first redraws what is marked stale and then copies the buffer to the screen. Drawing
 * outside paint goes into the same buffer through ShownViewContext. Panel and peer can each be
 * destroyed first, so each cuts the other's pointer before it goes. The last button press is
 * shared by all these panes and by the double-click wait.
 */
#include "native/XRootPane.h"

#include "base/QColor.h"
#include "native/CTitleTip.h"
#include "native/XApplication.h"
#include "native/XBufferDrawContext.h"
#include "native/XGLRootPane.h"
#include "native/XKeyCodes.h"
#include "native/XKeyboardFocus.h"
#include "native/XMainFrame.h"
#include "native/XRects.h"
#include "native/XWindowPeer.h"
#include "native/XWxBitmap.h"
#include "ui/QApplication.h"
#include "view/NMouseEvent.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>

namespace
{
// Pixels by which one line step moves the scroll origin.
constexpr int kLineStep = 10;
// Pixels the pointer may stray on either axis, the limit included, both for a second press to make
// a double click and for a double-click wait to go on.
constexpr int kClickSlop = 4;
constexpr int kDefaultDoubleClickMs = 500;

// The last button press in any root pane window.
struct LastClick
{
    std::int64_t time = 0;
    QPoint point = QPoint(0, 0);
    int button = 0;
    // False until the first press, so the zeros above are not compared with a real press.
    bool valid = false;
};

// OnButtonDown writes this record and WaitForDoubleClick reads it, so a wait counts from the press
// that is being handled.
LastClick& Click()
{
    static LastClick click;
    return click;
}

// The steady clock does not jump when the system time is set. Its values have meaning only as
// differences from one another.
std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::function<void(QRootPane&)>& PaintListener()
{
    static std::function<void(QRootPane&)> listener;
    return listener;
}

int DoubleClickMs()
{
    // wx answers -1 where the platform has no such setting, hence the default of 500 ms.
    const int ms = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
    return ms > 0 ? ms : kDefaultDoubleClickMs;
}

int Modifiers(const wxKeyboardState& state)
{
    // RawControlDown is the physical Control key on every platform, while ControlDown means the
    // Command key on macOS.
    return (state.ShiftDown() ? NMouseEvent::kShift : 0) |
           (state.RawControlDown() ? NMouseEvent::kControl : 0) |
           (state.AltDown() ? NMouseEvent::kAlt : 0);
}

int Index(QRootPane::ScrollBar bar)
{
    return bar == QRootPane::ScrollBar::Horizontal ? 0 : 1;
}

int Orientation(QRootPane::ScrollBar bar)
{
    return bar == QRootPane::ScrollBar::Horizontal ? wxHORIZONTAL : wxVERTICAL;
}

void ProcessIdleWork()
{
    if (QApplication* application = QApplication::Get())
        application->ProcessIdleWork(false);
}
/// A colour as the title tip takes it (0x00BBGGRR); none is the default colour.
std::uint32_t ToTipColor(const QColor* color)
{
    if (color == nullptr)
        return CTitleTip::kDefaultColor;
    // Red goes in the lowest byte: red 0x12, green 0x34 and blue 0x56 give 0x00563412.
    return std::uint32_t(color->red) | std::uint32_t(color->green) << 8 |
           std::uint32_t(color->blue) << 16;
}
} // namespace

// The window side of the peer. Its handlers ask Pane() or m_owner first, since wx can still send
// events after Detach has cut the link, and they run the pane's code inside Guarded.
class XRootPane::Panel : public wxPanel
{
public:
    Panel(XRootPane& owner, wxWindow* parent, long style, const QPoint& position,
          const QPoint& size)
        : wxPanel(parent, wxID_ANY, wxPoint(position.x, position.y), wxSize(size.x, size.y), style),
          m_owner(&owner)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT); // every pixel comes from the buffer
        Bind(wxEVT_PAINT, &Panel::OnPaint, this);
        Bind(wxEVT_SIZE, &Panel::OnSize, this);
        Bind(wxEVT_SET_FOCUS, &Panel::OnFocus, this);
        Bind(wxEVT_KILL_FOCUS, &Panel::OnFocus, this);
        Bind(wxEVT_SHOW, &Panel::OnShow, this);
        Bind(wxEVT_KEY_DOWN, &Panel::OnKey, this);
        Bind(wxEVT_KEY_UP, &Panel::OnKey, this);
        Bind(wxEVT_MOTION, &Panel::OnMotion, this);
        // wx reports the second press of a quick pair as a DCLICK event in place of a DOWN, so
        // both kinds are bound. Whether it counts as a double click is decided in OnButtonDown.
        for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN, wxEVT_MIDDLE_DOWN,
                                 wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DCLICK, wxEVT_MIDDLE_DCLICK})
            Bind(type, &Panel::OnButtonDown, this);
        Bind(wxEVT_MOUSEWHEEL, &Panel::OnWheel, this);
        for (const auto& type :
             {wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP,
              wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE,
              wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM})
            Bind(type, &Panel::OnScroll, this);
    }

    ~Panel() override
    {
        if (m_owner == nullptr)
            return;
        // Destroyed by other means (its parent went): the pane and the peer go too.
        XRootPane* owner = m_owner;
        m_owner = nullptr;
        // Cleared before the delete below, so that ~XRootPane finds no panel and does not delete
        // this one a second time. The pane is told in between, while the peer still exists.
        owner->m_panel = nullptr;
        owner->m_pane.OnPeerDestroyed();
        delete owner;
    }

    /// The peer is going: destroy without calling back.
    void Detach() { m_owner = nullptr; }

private:
    // Exceptions must not pass into wx's event dispatch and the toolkit's C code beneath it. They
    // are reported here, and the rest of the handler given is skipped.
    template <class Handler> void Guarded(Handler handler)
    {
        try
        {
            handler();
        }
        catch (...)
        {
            XApplication::ReportCurrentException();
        }
    }

    QRootPane* Pane() const { return m_owner != nullptr ? &m_owner->m_pane : nullptr; }

    void OnPaint(wxPaintEvent&)
    {
        // A paint handler has to create a wxPaintDC even when it draws nothing, so this comes
        // before the first return.
        wxPaintDC dc(this);
        if (m_owner == nullptr)
            return;
        XPixelBuffer& buffer = m_owner->m_buffer;
        const wxSize client = GetClientSize();
        // OnSize marks everything stale but leaves the buffer as it is, so this is where the
        // buffer catches up with the window.
        if (buffer.GetWidth() != client.x || buffer.GetHeight() != client.y)
            buffer.Resize(client.x, client.y);
        const wxRect box = GetUpdateRegion().GetBox().Intersect(wxRect(client));
        if (box.IsEmpty())
            return;
        // QRect includes its right and bottom edges, as GetRight and GetBottom do: x 10 with width
        // 5 ends at 14.
        const QRect rect(box.x, box.y, box.GetRight(), box.GetBottom());
        // InvalidateAll stores a maximal rectangle, so it is cut to the window before anything is
        // worked out from it.
        m_owner->m_stale.Intersect(QRect(0, 0, client.x - 1, client.y - 1));
        const QRect stale = rect.Intersected(m_owner->m_stale);
        std::array<QRect, 4> rest;
        int count = 0;
        // What was stale outside the painted box stays stale. With 0..99 by 0..99 stale and rows
        // 0..39 painted, rows 40..99 remain. As m_stale is a single rectangle, the pieces around a
        // box in the middle join up to the whole again, and some of it is drawn twice.
        m_owner->m_stale.Subtract(rect, rest, count);
        m_owner->m_stale = kEmptyRect;
        for (int i = 0; i < count; ++i)
            m_owner->m_stale.Unite(rest[std::size_t(i)]);
        // m_stale is already settled here, so an Invalidate made while the views draw adds to it
        // and is not lost. If nothing in the box is stale, the views are not asked and the buffer
        // is just copied.
        if (!stale.IsEmpty())
            Guarded(
                [&]
                {
                    XBufferDrawContext context(buffer, &m_owner->m_pane);
                    m_owner->m_pane.DrawView(context, stale);
                });
        // The bitmap is the slower way round, made only if the pixels could not be drawn directly.
        if (!DrawPixelsDirect(dc, buffer, box))
            dc.DrawBitmap(ToWxBitmap(buffer, box), box.x, box.y);
        if (PaintListener())
            Guarded([&] { PaintListener()(m_owner->m_pane); });
    }

    void OnSize(wxSizeEvent& event)
    {
        // Skipped so that wx's own handling of the event goes on; the other handlers that skip
        // first do so for the same reason.
        event.Skip();
        if (QRootPane* pane = Pane())
        {
            const wxSize client = GetClientSize();
            // The whole buffer is drawn again anyway: the next paint makes it at the size the
            // window has then, so the sizes a layout passes through make no buffers.
            Guarded([&] { pane->SetSize(QPoint(client.x, client.y)); });
            m_owner->InvalidateAll();
        }
    }

    void OnFocus(wxFocusEvent& event)
    {
        event.Skip();
        if (QRootPane* pane = Pane())
            Guarded([&] { pane->NotifyHostFocus(event.GetEventType() == wxEVT_SET_FOCUS); });
    }

    void OnShow(wxShowEvent& event)
    {
        event.Skip();
        if (QRootPane* pane = Pane())
            Guarded(
                [&]
                {
                    pane->ChangeState(event.IsShown() ? NVisualObject::kVisibleNotSelected
                                                      : NVisualObject::kClearBoth);
                });
    }

    void OnKey(wxKeyEvent& event)
    {
        event.Skip();
        QRootPane* pane = Pane();
        if (pane == nullptr)
            return;
        Guarded(
            [&]
            {
                const int key = XKeyCodes::ToVirtualKey(event.GetKeyCode());
                if (event.GetEventType() == wxEVT_KEY_DOWN)
                    pane->DispatchKeyDown(key);
                else
                    pane->DispatchKeyUp(key);
                ProcessIdleWork();
            });
    }

    void OnMotion(wxMouseEvent& event)
    {
        event.Skip();
        // Set before the dispatch, so that code run by the pane reads the modifiers of this event
        // and not of the one before.
        QRootPane::SetCurrentModifiers(Modifiers(event));
        if (QRootPane* pane = Pane())
            Guarded([&] { DispatchMouseLocation(pane, QPoint(event.GetX(), event.GetY())); });
    }

    void OnButtonDown(wxMouseEvent& event)
    {
        event.Skip();
        const int keys = Modifiers(event);
        QRootPane::SetCurrentModifiers(keys);
        // Only the left button takes the keyboard focus. The pane is looked up after this call, so
        // the code below works with the link as it stands then.
        if (event.LeftDown() || event.LeftDClick())
            XKeyboardFocus::Take(*this);
        QRootPane* pane = Pane();
        if (pane == nullptr)
            return;
        // Signed: a captured pointer left or above the window gives negative coordinates.
        const QPoint point(event.GetX(), event.GetY());
        const int button = event.RightDown() || event.RightDClick()     ? NMouseEvent::kRight
                           : event.MiddleDown() || event.MiddleDClick() ? NMouseEvent::kMiddle
                                                                        : NMouseEvent::kLeft;
        LastClick& last = Click();
        const std::int64_t now = NowMs();
        // A press at 1000 ms at (50, 50) and another of the same button at 1300 ms at (53, 48)
        // make a double click with a limit of 500 ms: 300 ms apart, 3 and 2 pixels off.
        const bool doubleClick = last.valid && now - last.time <= DoubleClickMs() &&
                                 std::abs(point.x - last.point.x) <= kClickSlop &&
                                 std::abs(point.y - last.point.y) <= kClickSlop &&
                                 button == last.button;
        // Stored before the dispatch, because the pane may start a double-click wait while it
        // handles this press, and the wait measures from here. A double click is stored as well,
        // so a third quick press counts as double again.
        last = {now, point, button, true};
        Guarded(
            [&]
            {
                pane->DispatchMouseDown(NMouseEvent(point, keys, pane, button, doubleClick));
                ProcessIdleWork();
            });
    }

    void OnWheel(wxMouseEvent& event)
    {
        const int keys = Modifiers(event);
        QRootPane::SetCurrentModifiers(keys);
        QRootPane* pane = Pane();
        // Horizontal wheel turns are left to wx. Vertical ones are not skipped, so wx does not
        // handle them a second time.
        if (pane == nullptr || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL)
        {
            event.Skip();
            return;
        }
        // wx gives the position relative to this panel, while the pane is handed screen
        // coordinates.
        const wxPoint screen = ClientToScreen(event.GetPosition());
        Guarded(
            [&]
            {
                // Passed on raw: the pane adds up the deltas of high-resolution wheels.
                pane->DispatchWheelDelta(QPoint(screen.x, screen.y), keys,
                                         event.GetWheelRotation());
                ProcessIdleWork();
            });
    }

    void OnScroll(wxScrollWinEvent& event)
    {
        QRootPane* pane = Pane();
        if (pane == nullptr)
            return;
        const bool horizontal = event.GetOrientation() == wxHORIZONTAL;
        const QRootPane::ScrollBar bar =
            horizontal ? QRootPane::ScrollBar::Horizontal : QRootPane::ScrollBar::Vertical;
        const QPoint size = pane->GetSize();
        const int page = horizontal ? size.x : size.y;
        const QPoint origin = pane->GetScrollOrigin();
        // The origin runs against the scroll position: a view scrolled down by 120 pixels has an
        // origin of -120. That is why up adds and down subtracts.
        int value = horizontal ? origin.x : origin.y;
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_SCROLLWIN_LINEUP)
            value += kLineStep;
        else if (type == wxEVT_SCROLLWIN_LINEDOWN)
            value -= kLineStep;
        else if (type == wxEVT_SCROLLWIN_PAGEUP)
            value += page;
        else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
            value -= page;
        else if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE)
            value = -(event.GetPosition() + m_owner->m_ranges[Index(bar)].minimum);
        // Nothing moved, as when the thumb is released where the last tracking event already put
        // it.
        if (value == (horizontal ? origin.x : origin.y))
            return;
        const QPoint target = horizontal ? QPoint(value, origin.y) : QPoint(origin.x, value);
        Guarded([&] { pane->ScrollTo(target); });
    }

    XRootPane* m_owner; // null once the peer is going
};

namespace
{
/// A view's drawing outside paint: into its window's buffer, shown when the drawing ends.
class ShownViewContext : public XBufferDrawContext
{
public:
    ShownViewContext(XPixelBuffer& buffer, NBaseView& view, wxWindow& panel)
        : XBufferDrawContext(buffer, &view), m_panel(&panel)
    {
    }
    // Not copyable, because the destructor shows the drawing and a copy would show it again.
    ShownViewContext(const ShownViewContext&) = delete;
    ShownViewContext& operator=(const ShownViewContext&) = delete;
    ~ShownViewContext() override
    {
        // Shown at once, as Flush does: a repaint only queued here was at times never
        // delivered, and the window kept showing what the buffer held before.
        if (m_panel != nullptr)
        {
            // Refresh does not touch the peer's stale rectangle, so the paint copies the buffer
            // and redraws only views that were stale anyway. Update makes that paint happen now
            // and is kept for a panel on the screen.
            m_panel->Refresh(false);
            if (m_panel->IsShownOnScreen())
                m_panel->Update();
        }
    }

    /// The window repaints the rectangle from the buffer at its next paint (the event loop of a
    /// mouse task runs it), without drawing the views again.
    void Flush(const QRect& rect) override
    {
        if (m_panel == nullptr)
            return;
        // An empty rectangle stands for the whole window here.
        if (rect.IsEmpty())
            m_panel->Refresh(false);
        else
        {
            const QPoint& origin = GetOrigin();
            // The rectangle is relative to the drawing origin and includes its last pixel: left 5
            // and right 14 with an origin of 20 become x 25, width 10.
            m_panel->RefreshRect(wxRect(rect.left + origin.x, rect.top + origin.y,
                                        rect.right - rect.left + 1, rect.bottom - rect.top + 1),
                                 false);
        }
        if (m_panel->IsShownOnScreen())
            m_panel->Update();
    }

private:
    // Weak, because the window may be destroyed while a context is still open. It then reads as
    // null and nothing is shown.
    wxWeakRef<wxWindow> m_panel;
};
} // namespace

std::unique_ptr<QDrawContext> XRootPane::ContextFactory::Create(NBaseView& view)
{
    QRootPane* pane = view.GetRootPane();
    auto* peer = pane != nullptr ? dynamic_cast<XRootPane*>(pane->GetPeer()) : nullptr;
    // No context is given for a view without a root pane, for a pane whose peer is of another
    // class, or once the panel is gone.
    if (peer == nullptr || peer->m_panel == nullptr)
        return nullptr;
    return std::make_unique<ShownViewContext>(peer->m_buffer, view, *peer->m_panel);
}

namespace
{
/// Takes every mouse event while a double-click wait runs.
class DoubleClickFilter : public wxEventFilter
{
public:
    DoubleClickFilter(wxGUIEventLoop& loop, const QPoint& screenPoint, int button)
        : m_loop(loop), m_screenPoint(screenPoint), m_button(button)
    {
    }

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        // After the outcome is known events pass through again, so a mouse event that arrives
        // before the loop has ended is not swallowed.
        if (m_done || !IsTaken(type))
            return Event_Skip;
        // The cast holds because IsTaken lets through mouse event types alone. A type added to
        // that list must be a wxMouseEvent too.
        auto& mouse = static_cast<wxMouseEvent&>(event);
        if (type == wxEVT_MOTION)
        {
            auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
            // Motion is reported relative to whichever window is under the pointer, so it is
            // compared in screen coordinates.
            const wxPoint p = window != nullptr ? window->ClientToScreen(mouse.GetPosition())
                                                : mouse.GetPosition();
            if (std::abs(p.x - m_screenPoint.x) > kClickSlop ||
                std::abs(p.y - m_screenPoint.y) > kClickSlop)
                Finish(false);
        }
        else if (mouse.ButtonDown(Button()) || mouse.ButtonDClick(Button()))
        {
            // The second press is swallowed below and does not reach OnButtonDown, so the stored
            // last click stays the first one.
            Finish(true);
        }
        // Releases and the other buttons are swallowed too, without ending the wait. The release
        // of the first press arrives this way.
        return Event_Processed;
    }

    [[nodiscard]] bool Result() const { return m_result; }

private:
    static bool IsTaken(wxEventType type)
    {
        for (const wxEventType taken :
             {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN,
              wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
              wxEVT_MIDDLE_DCLICK})
        {
            if (type == taken)
                return true;
        }
        return false;
    }
    wxMouseButton Button() const
    {
        return m_button == NMouseEvent::kRight    ? wxMOUSE_BTN_RIGHT
               : m_button == NMouseEvent::kMiddle ? wxMOUSE_BTN_MIDDLE
                                                  : wxMOUSE_BTN_LEFT;
    }
    // Records the outcome before asking the loop to end. When the deadline ends the loop instead,
    // m_result keeps its initial false.
    void Finish(bool result)
    {
        m_done = true;
        m_result = result;
        m_loop.ScheduleExit();
    }

    wxGUIEventLoop& m_loop;
    QPoint m_screenPoint;
    int m_button;
    bool m_done = false;
    bool m_result = false;
};
} // namespace

bool XRootPane::DoubleClickWaiter::WaitForDoubleClick(const NMouseEvent& event, int button)
{
    const LastClick& last = Click();
    // Only what is left of the interval is waited for: a press at 1000 ms with a limit of 500 ms
    // leaves 380 ms at 1120 ms. With nothing left the answer is false and no loop runs.
    const std::int64_t remaining = last.time + DoubleClickMs() - NowMs();
    if (!last.valid || remaining <= 0)
        return false;
    QRootPane* pane = event.view != nullptr ? event.view->GetRootPane() : nullptr;
    const QPoint screenPoint = pane != nullptr ? pane->ClientToScreen(event.point) : event.point;
    // The filter and the timer both refer to the loop, so it is declared first and destroyed last.
    wxGUIEventLoop loop;
    DoubleClickFilter filter(loop, screenPoint, button);
    wxTimer deadline;
    deadline.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.ScheduleExit(); });
    (void)deadline.StartOnce(int(remaining));
    // wx keeps only the pointer to the filter and calls it for events of the whole program, so it
    // has to be removed before the local filter goes out of scope.
    wxEvtHandler::AddFilter(&filter);
    (void)loop.Run();
    wxEvtHandler::RemoveFilter(&filter);
    return filter.Result();
}

std::unique_ptr<QRootPane::Peer> XRootPane::Factory::Create(QRootPane& pane, QBaseWindow* window,
                                                            bool withBorder, bool tabStop,
                                                            const QPoint& position,
                                                            const QPoint& size)
{
    wxWindow* parent = nullptr;
    if (window != nullptr)
    {
        // A window whose peer is not an XWindowPeer leaves the parent null, and no root pane peer
        // is made.
        if (auto* peer = dynamic_cast<XWindowPeer*>(window->GetPeer()))
            parent = peer->GetClientPanel();
    }
    else if (XMainFrame* frame = XMainFrame::Get())
    {
        // The main view window fills the frame's image area once the frame has one.
        parent = frame->FindImageArea() != nullptr ? frame->FindImageArea() : frame;
    }
    if (parent == nullptr)
        return nullptr;
    // An OpenGL pane gets a GL canvas with the same placement.
    const auto make = [&](const QPoint& at, const QPoint& extent)
        -> std::pair<std::unique_ptr<QRootPane::Peer>, wxWindow*>
    {
        if (pane.IsOpenGL())
        {
            auto peer = std::make_unique<XGLRootPane>(pane, parent, withBorder, tabStop, at, extent);
            // Read before the peer is moved into the pair, since the moved-from pointer is null.
            wxWindow* native = peer->GetWindow();
            return {std::move(peer), native};
        }
        auto peer = std::make_unique<XRootPane>(pane, parent, withBorder, tabStop, at, extent);
        wxWindow* native = peer->GetWindow();
        return {std::move(peer), native};
    };
    if (window == nullptr)
    {
        const wxSize client = parent->GetClientSize();
        auto [peer, native] = make(QPoint(0, 0), QPoint(client.x, client.y));
        if (XMainFrame* frame = XMainFrame::Get(); frame != nullptr && parent != frame)
        {
            // A sizer is made only if the image area has none, as SetSizer would delete the one in
            // use. Proportion 1 with wxEXPAND lets the pane take all the space left over.
            if (parent->GetSizer() == nullptr)
                parent->SetSizer(new wxBoxSizer(wxVERTICAL));
            (void)parent->GetSizer()->Add(native, 1, wxEXPAND);
            parent->Layout();
        }
        // A structured binding is not moved implicitly on return, and a unique_ptr cannot be
        // copied, so std::move is needed.
        return std::move(peer);
    }
    return make(position, size).first;
}

XRootPane::XRootPane(QRootPane& pane, wxWindow* parent, bool withBorder, bool tabStop,
                     const QPoint& position, const QPoint& size)
    : m_pane(pane), m_panel(new Panel(*this, parent,
                                      wxHSCROLL | wxVSCROLL | wxCLIP_CHILDREN |
                                          (withBorder ? wxBORDER_SIMPLE : wxBORDER_NONE) |
                                          (tabStop ? wxTAB_TRAVERSAL : 0),
                                      position, size))
{
    // No bars until the pane asks for them.
    m_panel->SetScrollbar(wxHORIZONTAL, 0, 0, 0);
    m_panel->SetScrollbar(wxVERTICAL, 0, 0, 0);
    // The buffer is made at the first paint, at the size the window has by then.
    m_panel->Show();
    m_panel->Enable();
    // Made after the panel, which becomes its parent window.
    m_titleTip = std::make_unique<CTitleTip>();
    (void)m_titleTip->Create(m_panel);
}

XRootPane::~XRootPane()
{
    // The tip first: its window is a child of the panel.
    m_titleTip.reset();
    m_dropTarget.reset();
    if (m_panel == nullptr)
        return;
    // Without this, ~Panel would take the delete below for a loss of its parent and delete this
    // peer again.
    m_panel->Detach();
    Panel* panel = m_panel;
    // Cleared before the delete, so a call that reaches the peer meanwhile finds no panel and not
    // a half-destroyed one.
    m_panel = nullptr;
    delete panel;
}

void XRootPane::SetPaintListener(std::function<void(QRootPane&)> listener)
{
    PaintListener() = std::move(listener);
}

void XRootPane::RegisterDropTarget()
{
    if (m_panel == nullptr)
        return;
    // One target serves all calls; a repeated call registers the same target again.
    if (m_dropTarget == nullptr)
        m_dropTarget = std::make_unique<RootPaneDropTarget>(m_pane);
    (void)m_dropTarget->Register(m_panel);
}

wxWindow* XRootPane::GetWindow() const
{
    return m_panel;
}

QPoint XRootPane::GetClientSize()
{
    if (m_panel == nullptr)
        return QPoint(0, 0);
    const wxSize size = m_panel->GetClientSize();
    return QPoint(size.x, size.y);
}

void XRootPane::Invalidate(const QRect& rect)
{
    if (m_panel == nullptr || rect.IsEmpty())
        return;
    // Two records are kept: m_stale tells which views must be drawn again, while wx's update
    // region tells which pixels must be copied. RefreshRect alone would bring back the old buffer.
    m_stale.Unite(rect);
    m_panel->RefreshRect(XRects::ToWx(rect), false);
}

void XRootPane::InvalidateAll()
{
    m_stale = kMaximalRect;
    if (m_panel != nullptr)
        m_panel->Refresh(false);
}

void XRootPane::Validate(const QRect&)
{
    // wx keeps no update region outside paint that could be trimmed.
}

QPoint XRootPane::ClientToScreen(const QPoint& point)
{
    if (m_panel == nullptr)
        return point;
    const wxPoint p = m_panel->ClientToScreen(wxPoint(point.x, point.y));
    return QPoint(p.x, p.y);
}

QPoint XRootPane::ScreenToClient(const QPoint& point)
{
    if (m_panel == nullptr)
        return point;
    const wxPoint p = m_panel->ScreenToClient(wxPoint(point.x, point.y));
    return QPoint(p.x, p.y);
}

bool XRootPane::HasFocus()
{
    return m_panel != nullptr && m_panel->HasFocus();
}

bool XRootPane::ContainsScreenPoint(const QPoint& screenPoint)
{
    if (m_panel == nullptr || !m_panel->IsShownOnScreen())
        return false;
    // The pane's own title tip shows under the pointer: the pointer has not left the pane.
    const wxWindow* at = wxFindWindowAtPoint(wxPoint(screenPoint.x, screenPoint.y));
    // Windows are compared by identity, so another window that covers the pane at this point, even
    // a child of the panel, counts as outside.
    return at == m_panel ||
           (at != nullptr && m_titleTip != nullptr && at == m_titleTip->GetWindow());
}

QRect XRootPane::GetRectInParent()
{
    // Right and bottom of -1 make the inclusive rectangle 0 by 0, the empty one.
    if (m_panel == nullptr)
        return QRect(0, 0, -1, -1);
    const wxRect rect = m_panel->GetRect();
    return QRect(rect.x, rect.y, rect.GetRight(), rect.GetBottom());
}

void XRootPane::Place(const QRect& rectInParent)
{
    if (m_panel == nullptr)
        return;
    m_panel->SetSize(XRects::ToWx(rectInParent));
    // Marked here as well because a move that keeps the size need not bring a size event.
    m_stale = kMaximalRect;
    m_panel->Refresh(true);
}

int XRootPane::GetScrollPosition(QRootPane::ScrollBar bar)
{
    return m_positions[Index(bar)];
}

void XRootPane::SetScrollPosition(QRootPane::ScrollBar bar, int position)
{
    const QRootPane::ScrollRange& range = m_ranges[Index(bar)];
    // The last position that still shows a full page: 0 to 99 with a page of 20 gives 80, so 95
    // becomes 80. A page of 0 counts as 1. The outer max keeps the upper limit from falling below
    // the minimum when the page exceeds the range, which std::clamp requires.
    const int last = std::max(range.minimum, range.maximum - std::max(range.page, 1) + 1);
    position = std::clamp(position, range.minimum, last);
    m_positions[Index(bar)] = position;
    // The native bar starts at 0, so the minimum is taken off; OnScroll adds it back.
    if (m_panel != nullptr)
        m_panel->SetScrollPos(Orientation(bar), position - range.minimum);
}

QRootPane::ScrollRange XRootPane::GetScrollRange(QRootPane::ScrollBar bar)
{
    return m_ranges[Index(bar)];
}

void XRootPane::SetScrollRange(QRootPane::ScrollBar bar, const QRootPane::ScrollRange& range)
{
    m_ranges[Index(bar)] = range;
    // The position kept so far may lie outside the new range, so it is clamped again before the
    // bar is set up from it.
    SetScrollPosition(bar, m_positions[Index(bar)]);
    if (m_panel == nullptr)
        return;
    const int count = range.maximum - range.minimum + 1;
    // When the page holds the whole range there is nothing to scroll, and zeros hide the bar. A
    // range of 0 to 99 counts 100, so a page of 100 hides it and one of 99 does not.
    if (range.page >= count)
        m_panel->SetScrollbar(Orientation(bar), 0, 0, 0);
    else
        m_panel->SetScrollbar(Orientation(bar), m_positions[Index(bar)] - range.minimum, range.page,
                              count);
}

void XRootPane::ScrollPixels(const QPoint&)
{
    // Never drawn outside paint: the pane draws the whole window again.
    InvalidateAll();
}

void XRootPane::ShowTitleTip(const QPoint& position, const QPoint& textOffset,
                             const NBaseString& text, const QRect& hoverRect,
                             const QColor* textColor, const QColor* backgroundColor)
{
    // An empty text shows nothing, and a tip already on show is left alone.
    if (text.GetLength() == 0)
        return;
    // The tip takes exclusive right and bottom edges.
    const QRect hover(hoverRect.left, hoverRect.top, hoverRect.right + 1, hoverRect.bottom + 1);
    m_titleTip->Show(QRect(position.x, position.y, position.x, position.y), text, textOffset.x,
                     textOffset.y, false, &hover, ToTipColor(textColor),
                     ToTipColor(backgroundColor));
}

void XRootPane::HideTitleTip()
{
    m_titleTip->Hide();
}

void XRootPane::PlaceAsTopBar(int height)
{
    wxWindow* parent = m_panel->GetParent();
    wxSizer* sizer = parent != nullptr ? parent->GetSizer() : nullptr;
    // Detach removes the panel from its present place without destroying it and fails if the sizer
    // does not hold it. In that case nothing is changed.
    if (sizer == nullptr || !sizer->Detach(m_panel))
        return;
    // The width of -1 sets no minimum. With proportion 0 in the Insert below, the bar keeps this
    // height in a vertical sizer and the items after it share the rest.
    m_panel->SetMinSize(wxSize(-1, height));
    (void)sizer->Insert(0, m_panel, 0, wxEXPAND);
    parent->Layout();
}
