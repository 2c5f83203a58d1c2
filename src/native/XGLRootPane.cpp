/*
 * Connects a wxGLCanvas to a QRootPane. Window events arrive at the nested Canvas, are turned into
 * calls on the pane and run through Guarded; the pane's requests come back through the peer
 * methods, which do nothing or return a neutral value once the canvas is gone. Canvas and peer
 * point at each other, and whichever is destroyed first cuts the link before it takes the other
 * along. The canvases share one OpenGL context, made with the first of them, so MakeCurrent has to
 * succeed on a canvas before anything is drawn into it and its buffers are swapped.
 */
#include "native/XGLRootPane.h"

#include "native/XApplication.h"
#include "native/XKeyCodes.h"
#include "native/XRects.h"
#include "ui/QApplication.h"
#include "view/NMouseEvent.h"

#include <wx/dcclient.h>
#include <wx/glcanvas.h>

#include <memory>

namespace
{
std::unique_ptr<wxGLContext> s_context; // the program's one context

// Combines the held keys as bits, so Shift with Alt gives kShift | kAlt. RawControlDown is the
// physical Control key on macOS too, where ControlDown means Command.
int Modifiers(const wxKeyboardState& state)
{
    return (state.ShiftDown() ? NMouseEvent::kShift : 0) |
           (state.RawControlDown() ? NMouseEvent::kControl : 0) |
           (state.AltDown() ? NMouseEvent::kAlt : 0);
}

void ProcessIdleWork()
{
    if (QApplication* application = QApplication::Get())
        application->ProcessIdleWork(false);
}

wxGLAttributes CanvasAttributes()
{
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().MinRGBA(8, 8, 8, 8).DoubleBuffer().Depth(16).EndList();
    return attributes;
}
} // namespace

class XGLRootPane::Canvas : public wxGLCanvas
{
public:
    Canvas(XGLRootPane& owner, wxWindow* parent, long style, const QPoint& position,
           const QPoint& size)
        : wxGLCanvas(parent, CanvasAttributes(), wxID_ANY, wxPoint(position.x, position.y),
                     wxSize(size.x, size.y), style),
          m_owner(&owner)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT); // OpenGL draws every pixel
        Bind(wxEVT_PAINT, &Canvas::OnPaint, this);
        Bind(wxEVT_SIZE, &Canvas::OnSize, this);
        Bind(wxEVT_SET_FOCUS, &Canvas::OnFocus, this);
        Bind(wxEVT_KILL_FOCUS, &Canvas::OnFocus, this);
        Bind(wxEVT_KEY_DOWN, &Canvas::OnKey, this);
        Bind(wxEVT_KEY_UP, &Canvas::OnKey, this);
        Bind(wxEVT_MOTION, &Canvas::OnMotion, this);
        // wx sends the second press of a double click as a DCLICK event in place of a DOWN event,
        // so both kinds are bound; otherwise that press would be lost.
        for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN, wxEVT_MIDDLE_DOWN,
                                 wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DCLICK, wxEVT_MIDDLE_DCLICK})
            Bind(type, &Canvas::OnButtonDown, this);
        Bind(wxEVT_MOUSEWHEEL, &Canvas::OnWheel, this);
    }

    ~Canvas() override
    {
        // Null after Detach: the peer is already in its own destructor and must not be deleted a
        // second time.
        if (m_owner == nullptr)
            return;
        // Destroyed by other means (its parent went): the pane and the peer go too.
        XGLRootPane* owner = m_owner;
        // Both links are cut before the pane is told, so calls it makes back into the peer find no
        // canvas, and the peer's destructor returns at once instead of deleting this canvas again.
        m_owner = nullptr;
        owner->m_canvas = nullptr;
        owner->m_pane.OnPeerDestroyed();
        delete owner;
    }

    void Detach() { m_owner = nullptr; }

private:
    // Keeps exceptions from leaving a wx event handler. The report runs inside the catch block,
    // where the current exception is still available.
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
        // wx requires a paint handler to create a wxPaintDC even when nothing is drawn, so this
        // comes before the pane is looked up.
        wxPaintDC dc(this);
        if (QRootPane* pane = Pane())
            Guarded([&] { pane->DrawOpenGL(); });
    }

    void OnSize(wxSizeEvent& event)
    {
        event.Skip();
        if (QRootPane* pane = Pane())
        {
            // The client size leaves out the border, which the size in the event includes.
            const wxSize client = GetClientSize();
            Guarded([&] { pane->SetSize(QPoint(client.x, client.y)); });
            Refresh(false);
        }
    }

    void OnFocus(wxFocusEvent& event)
    {
        event.Skip();
        if (QRootPane* pane = Pane())
            Guarded([&] { pane->NotifyHostFocus(event.GetEventType() == wxEVT_SET_FOCUS); });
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
        QRootPane::SetCurrentModifiers(Modifiers(event));
        if (QRootPane* pane = Pane())
            Guarded([&] { DispatchMouseLocation(pane, QPoint(event.GetX(), event.GetY())); });
    }

    void OnButtonDown(wxMouseEvent& event)
    {
        event.Skip();
        const int keys = Modifiers(event);
        QRootPane::SetCurrentModifiers(keys);
        // Any click gives the canvas the keys (arrows, F-keys and the number pad).
        SetFocus();
        QRootPane* pane = Pane();
        if (pane == nullptr)
            return;
        const QPoint point(event.GetX(), event.GetY());
        // Left is what remains when neither of the others matches. A right double click gives
        // kRight here and true for doubleClick.
        const int button = event.RightDown() || event.RightDClick()     ? NMouseEvent::kRight
                           : event.MiddleDown() || event.MiddleDClick() ? NMouseEvent::kMiddle
                                                                        : NMouseEvent::kLeft;
        const bool doubleClick = event.ButtonDClick();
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
        if (pane == nullptr || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL)
        {
            event.Skip();
            return;
        }
        // Wheel positions go to the pane in screen coordinates, unlike those of clicks. The
        // rotation is passed on undivided and with its sign, so a usual notch is 120 or -120. The
        // event is not skipped on this path, so it goes no further.
        const wxPoint screen = ClientToScreen(event.GetPosition());
        Guarded(
            [&]
            {
                pane->DispatchWheelDelta(QPoint(screen.x, screen.y), keys,
                                         event.GetWheelRotation());
                ProcessIdleWork();
            });
    }

    XGLRootPane* m_owner; // null once the peer is going
};

XGLRootPane::XGLRootPane(QRootPane& pane, wxWindow* parent, bool withBorder, bool tabStop,
                         const QPoint& position, const QPoint& size)
    : m_pane(pane),
      m_canvas(new Canvas(*this, parent,
                          wxCLIP_CHILDREN | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS |
                              (withBorder ? wxBORDER_SIMPLE : wxBORDER_NONE) |
                              (tabStop ? wxTAB_TRAVERSAL : 0),
                          position, size))
{
    // wxGLContext needs an existing canvas, so it is made here and not at program start. Later
    // canvases can reuse it because CanvasAttributes asks for the same pixel format each time.
    if (!s_context)
        s_context = std::make_unique<wxGLContext>(m_canvas);
    m_canvas->Show();
    m_canvas->Enable();
}

XGLRootPane::~XGLRootPane()
{
    if (m_canvas == nullptr)
        return;
    // Detach comes first; otherwise ~Canvas would take this for a destruction by other means and
    // delete the peer again.
    m_canvas->Detach();
    Canvas* canvas = m_canvas;
    m_canvas = nullptr;
    delete canvas;
}

wxWindow* XGLRootPane::GetWindow() const
{
    return m_canvas;
}

wxGLContext* XGLRootPane::GetContext()
{
    return s_context.get();
}

bool XGLRootPane::MakeCurrent()
{
    // A context can be made current only on a window that is shown, so a hidden canvas gives false
    // and the caller must not draw.
    if (m_canvas == nullptr || !s_context || !m_canvas->IsShownOnScreen())
        return false;
    return s_context->SetCurrent(*m_canvas);
}

void XGLRootPane::SwapBuffers()
{
    if (m_canvas != nullptr)
        (void)m_canvas->SwapBuffers();
}

QPoint XGLRootPane::GetClientSize()
{
    if (m_canvas == nullptr)
        return QPoint(0, 0);
    const wxSize size = m_canvas->GetClientSize();
    return QPoint(size.x, size.y);
}

void XGLRootPane::Invalidate(const QRect& rect)
{
    // A frame draws the whole canvas.
    if (m_canvas != nullptr && !rect.IsEmpty())
        m_canvas->Refresh(false);
}

// Nothing to mark as drawn: a repaint covers the whole canvas, so no partial regions are kept.
void XGLRootPane::Validate(const QRect&) {}

QPoint XGLRootPane::ClientToScreen(const QPoint& point)
{
    if (m_canvas == nullptr)
        return point;
    const wxPoint p = m_canvas->ClientToScreen(wxPoint(point.x, point.y));
    return QPoint(p.x, p.y);
}

QPoint XGLRootPane::ScreenToClient(const QPoint& point)
{
    if (m_canvas == nullptr)
        return point;
    const wxPoint p = m_canvas->ScreenToClient(wxPoint(point.x, point.y));
    return QPoint(p.x, p.y);
}

bool XGLRootPane::HasFocus()
{
    return m_canvas != nullptr && m_canvas->HasFocus();
}

bool XGLRootPane::ContainsScreenPoint(const QPoint& screenPoint)
{
    if (m_canvas == nullptr || !m_canvas->IsShownOnScreen())
        return false;
    return m_canvas->GetScreenRect().Contains(wxPoint(screenPoint.x, screenPoint.y));
}

QRect XGLRootPane::GetRectInParent()
{
    if (m_canvas == nullptr)
        return kEmptyRect;
    const wxRect r = m_canvas->GetRect();
    // GetRight and GetBottom name the last pixel inside: x 10 with width 100 gives right 109, not
    // 110.
    return QRect(r.x, r.y, r.GetRight(), r.GetBottom());
}

void XGLRootPane::Place(const QRect& rectInParent)
{
    if (m_canvas != nullptr)
        m_canvas->SetSize(XRects::ToWx(rectInParent));
}

void XGLRootPane::ScrollPixels(const QPoint&)
{
    if (m_canvas != nullptr)
        m_canvas->Refresh(false);
}
