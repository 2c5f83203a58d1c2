/*
 * Runs a mouse drag as a nested event loop: one window captures the mouse, and its pointer events
 * go to the client in screen coordinates. Run binds a PointerListener for the length of the loop
 * and blocks until Exit, which the client's side must call, since no event ends the loop by
 * itself. m_loops lets Exit reach the innermost run.
 */
#include "native/XMouseCapture.h"

#include "native/XMainFrame.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <algorithm>

namespace
{
const wxEventTypeTag<wxMouseEvent> kPointerEvents[] = {
    wxEVT_MOTION,   wxEVT_LEFT_DOWN,   wxEVT_LEFT_UP,   wxEVT_RIGHT_DOWN,
    wxEVT_RIGHT_UP, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
};

int KeysOf(const wxKeyboardState& state)
{
    // Packs the modifiers into bits: Shift with Alt gives 1 | 4 = 5.
    return (state.ShiftDown() ? 1 : 0) | (state.ControlDown() ? 2 : 0) | (state.AltDown() ? 4 : 0);
}

/// Hands the capturing window's pointer events to the client while it is bound.
class PointerListener : public wxEvtHandler
{
public:
    PointerListener(wxWindow& window, QMouseCapture::Client& client)
        : m_window(&window), m_client(client)
    {
        for (const auto& type : kPointerEvents)
            m_window->Bind(type, &PointerListener::OnPointer, this);
        m_window->Bind(wxEVT_MOUSE_CAPTURE_LOST, &PointerListener::OnLost, this);
    }
    ~PointerListener() override
    {
        // If the window was destroyed during the run, its bindings went with it and there is
        // nothing to unbind.
        if (!m_window)
            return;
        for (const auto& type : kPointerEvents)
            m_window->Unbind(type, &PointerListener::OnPointer, this);
        m_window->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &PointerListener::OnLost, this);
    }
    PointerListener(const PointerListener&) = delete;
    PointerListener& operator=(const PointerListener&) = delete;

private:
    void OnPointer(wxMouseEvent& event)
    {
        const wxPoint screen = m_window->ClientToScreen(event.GetPosition());
        m_client.OnPointer(QMouseCapture::PointerState{
            QPoint(screen.x, screen.y),
            event.LeftIsDown() || event.RightIsDown() || event.MiddleIsDown(), KeysOf(event)});
    }
    void OnLost(wxMouseCaptureLostEvent&)
    {
        // The lost event carries no position, so the current pointer state is read, already in
        // screen coordinates. Buttons are reported as up whatever is held, so the client sees the
        // drag as over.
        const wxMouseState state = wxGetMouseState();
        m_client.OnPointer(
            QMouseCapture::PointerState{QPoint(state.GetX(), state.GetY()), false, KeysOf(state)});
    }

    wxWeakRef<wxWindow> m_window;
    QMouseCapture::Client& m_client;
};
} // namespace

wxWindow* XMouseCapture::FindCaptureWindow()
{
    if (wxWindow* window = wxFindWindowAtPoint(wxGetMousePosition()))
        return window;
    if (XMainFrame* frame = XMainFrame::Get())
        return frame;
    return wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
}

void XMouseCapture::Run(Client& client)
{
    wxWindow* const capturing = FindCaptureWindow();
    // Without a window to capture, the client gets no events at all and Run returns at once.
    if (capturing == nullptr)
        return;
    wxWeakRef<wxWindow> window(capturing);
    {
        // The inner block makes the listener unbind before the capture is released below.
        const PointerListener listener(*capturing, client);
        capturing->CaptureMouse();
        wxGUIEventLoop loop;
        m_loops.push_back(&loop);
        (void)loop.Run();
        m_loops.erase(std::find(m_loops.begin(), m_loops.end(), &loop));
    }
    // The window may have died, or lost the capture, while the loop ran; wx expects ReleaseMouse
    // only from the window that holds it.
    if (window && window->HasCapture())
        window->ReleaseMouse();
}

void XMouseCapture::Exit()
{
    // Only schedules the end: Run returns once its loop regains control. With no run active this
    // does nothing.
    if (!m_loops.empty())
        m_loops.back()->ScheduleExit();
}
