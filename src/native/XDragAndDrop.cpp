/*
 * Carries the program's own object drags over wx: waiting for a drag to begin, running it, and
 * receiving drops. The wait captures the mouse and runs a nested loop, while an event filter turns
 * raw input into gestures until the watcher says stop. The drag then sends a string payload in a
 * private data format and blocks until it is over. On the receiving side an adapter per registered
 * window converts points and effects for its target; it works with the offered objects while
 * hovering and resolves the payload at the drop.
 */
#include "native/XDragAndDrop.h"

#include "native/XMouseCapture.h"

#include <wx/dnd.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <algorithm>

namespace
{
using DragAndDrop::Driver;

/// While it lives, takes every pointer and key event of the program out of the dispatch and
/// hands the gestures to the watcher; when the watcher has had enough, the capture ends and the
/// watcher hears of it within the same event (the toolkit starts drags only there), then the
/// loop ends. Events that arrive meanwhile (a drag's own) pass untouched.
class GestureFilter : public wxEventFilter
{
public:
    GestureFilter(Driver::StartWatcher& watcher, wxWindow& capturing, wxEventLoopBase& loop)
        : m_watcher(watcher), m_capturing(&capturing), m_loop(loop)
    {
        wxEvtHandler::AddFilter(this);
    }
    GestureFilter(const GestureFilter&) = delete;
    GestureFilter& operator=(const GestureFilter&) = delete;
    ~GestureFilter() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        // Without the m_handing test, a drag run from inside the watcher would have its own mouse
        // events swallowed here and turned into gestures again.
        if (m_ended || m_handing)
            return Event_Skip;
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_MOTION)
            return Hand(Driver::Gesture::Move, PointerOf(event));
        // The second press of a quick pair arrives as DCLICK instead of DOWN, so both kinds are
        // listed. The pointer is asked from the system because a lost capture carries no position.
        if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP || type == wxEVT_RIGHT_DOWN ||
            type == wxEVT_RIGHT_UP || type == wxEVT_MIDDLE_DOWN || type == wxEVT_MIDDLE_UP ||
            type == wxEVT_LEFT_DCLICK || type == wxEVT_RIGHT_DCLICK ||
            type == wxEVT_MIDDLE_DCLICK || type == wxEVT_MOUSE_CAPTURE_LOST)
            return Hand(Driver::Gesture::ButtonChanged, wxGetMousePosition());
        if (type == wxEVT_KEY_DOWN || type == wxEVT_CHAR_HOOK)
        {
            if (static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE)
                return Hand(Driver::Gesture::Escape, wxGetMousePosition());
            // Other keys are swallowed, so no shortcut or control reacts to typing during the
            // wait.
            return Event_Processed;
        }
        if (type == wxEVT_KEY_UP || type == wxEVT_CHAR)
            return Event_Processed;
        return Event_Skip;
    }

    /// The wait ends without a gesture (the loop was left otherwise).
    void End()
    {
        if (!m_ended)
            Finish();
    }

private:
    /// The move's screen point, from its window when it has one.
    static wxPoint PointerOf(wxEvent& event)
    {
        auto* window = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (window == nullptr)
            return wxGetMousePosition();
        // The event's position is relative to its own window. The cast holds because FilterEvent
        // passes only motion events here.
        return window->ClientToScreen(static_cast<wxMouseEvent&>(event).GetPosition());
    }

    // The event is consumed whatever the watcher answers. Clearing m_handing after Finish does not
    // wake the filter again, since m_ended then keeps it passive.
    int Hand(Driver::Gesture gesture, const wxPoint& screen)
    {
        m_handing = true;
        if (m_watcher.OnGesture(gesture, QPoint(screen.x, screen.y)))
            Finish();
        m_handing = false;
        return Event_Processed;
    }

    // The order matters: m_ended goes first so that End() cannot report the end twice, and the
    // capture is released before OnWaitEnded so that a drag started there does not find the
    // pointer still held.
    void Finish()
    {
        m_ended = true;
        m_handing = true;
        if (m_capturing && m_capturing->HasCapture())
            m_capturing->ReleaseMouse();
        m_watcher.OnWaitEnded();
        m_loop.ScheduleExit();
    }

    Driver::StartWatcher& m_watcher;
    // Weak because the window may be destroyed while events are handled; the release is then
    // skipped.
    wxWeakRef<wxWindow> m_capturing;
    wxEventLoopBase& m_loop;
    bool m_ended = false;
    bool m_handing = false; // a gesture is being handed on: nested events pass
};

// A cancelled, refused or failed drag ends up as no effect, like a link.
int EffectOf(wxDragResult result)
{
    switch (result)
    {
    case wxDragCopy:
        return DragAndDrop::kEffectCopy;
    case wxDragMove:
        return DragAndDrop::kEffectMove;
    default:
        return DragAndDrop::kEffectNone;
    }
}

wxDragResult ResultOf(int effect)
{
    switch (effect)
    {
    case DragAndDrop::kEffectCopy:
        return wxDragCopy;
    case DragAndDrop::kEffectMove:
        return wxDragMove;
    default:
        return wxDragNone;
    }
}

/// A registered window's drop target: only the program's own format reads, and the payload
/// is handed over as the token it is.
class TargetAdapter : public wxDropTarget
{
public:
    // The base class owns the data object, which GetData fills in OnData.
    TargetAdapter(DragAndDrop::DropTarget& target, wxWindow& window)
        : wxDropTarget(new wxCustomDataObject(XDragAndDrop::GetDataFormat())), m_target(target),
          m_window(&window)
    {
    }

    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override
    {
        return OnDragOver(x, y, def);
    }
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult) override
    {
        // The toolkit gives the data only at the drop; until then the format tells our drag.
        DragAndDrop::Objects* objects =
            IsOurs() ? DragAndDrop::DropTarget::GetOfferedObjects() : nullptr;
        return ResultOf(m_target.OnDragOver(objects, Screen(x, y)));
    }
    void OnLeave() override { m_target.OnDragLeave(); }
    // Answering false here keeps wx from going on to OnData.
    bool OnDrop(wxCoord, wxCoord) override { return IsOurs(); }
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult def) override
    {
        // GetData must succeed before the data object holds a payload. The string is built with
        // its explicit size, so zero bytes inside it survive.
        if (!IsOurs() || !GetData())
            return wxDragNone;
        const auto* data = static_cast<const wxCustomDataObject*>(GetDataObject());
        const std::string payload(static_cast<const char*>(data->GetData()), data->GetSize());
        DragAndDrop::Objects* objects = DragAndDrop::DropTarget::GetDraggedObjects(payload);
        return m_target.OnDrop(objects, Screen(x, y)) ? def : wxDragNone;
    }

private:
    bool IsOurs() { return GetMatchingPair() == XDragAndDrop::GetDataFormat(); }
    QPoint Screen(wxCoord x, wxCoord y) const
    {
        const wxPoint screen = m_window ? m_window->ClientToScreen(wxPoint(x, y)) : wxPoint(x, y);
        return QPoint(screen.x, screen.y);
    }

    // Not owned: the target must be revoked before it is destroyed, as the adapter stays on the
    // window until then.
    DragAndDrop::DropTarget& m_target;
    wxWeakRef<wxWindow> m_window;
};
} // namespace

struct XDragAndDrop::Registration
{
    DragAndDrop::DropTarget* target; // not owned
    wxWeakRef<wxWindow> window;
};

// Defined here because creating and destroying the vector needs the complete Registration type.
XDragAndDrop::XDragAndDrop() = default;

XDragAndDrop::~XDragAndDrop() = default;

wxDataFormat XDragAndDrop::GetDataFormat()
{
    static const wxDataFormat format("application/x-spexia3-dragobjects");
    return format;
}

// OnWaitEnded reaches the watcher once on either path: directly when there is no window to
// capture, otherwise through the filter.
void XDragAndDrop::WaitForDragStart(StartWatcher& watcher)
{
    wxWindow* const capturing = XMouseCapture::FindCaptureWindow();
    if (capturing == nullptr)
    {
        watcher.OnWaitEnded();
        return;
    }
    wxWeakRef<wxWindow> window(capturing);
    wxGUIEventLoop loop;
    // Declared after the loop it refers to, so it is destroyed, and unhooked, first.
    GestureFilter filter(watcher, *capturing, loop);
    capturing->CaptureMouse();
    (void)loop.Run();
    filter.End();
    if (window && window->HasCapture())
        window->ReleaseMouse();
}

int XDragAndDrop::RunDrag(const std::string& payload)
{
    wxWindow* const window = XMouseCapture::FindCaptureWindow();
    if (window == nullptr)
        return DragAndDrop::kEffectNone;
    wxCustomDataObject data(GetDataFormat());
    data.SetData(payload.size(), payload.data());
    // The source only refers to data; the local object lives long enough because DoDragDrop
    // blocks.
    wxDropSource source(data, window);
    return EffectOf(source.DoDragDrop(wxDrag_AllowMove));
}

// nativeWindow must really be a wxWindow pointer, as the cast from void cannot check it. Revoking
// first keeps at most one registration per target, so registering again moves the target to the
// new window. The window owns the adapter.
bool XDragAndDrop::RegisterTarget(void* nativeWindow, DragAndDrop::DropTarget& target)
{
    RevokeTarget(target);
    auto* window = static_cast<wxWindow*>(nativeWindow);
    window->SetDropTarget(new TargetAdapter(target, *window));
    m_registrations.push_back(Registration{&target, window});
    return true;
}

void XDragAndDrop::RevokeTarget(DragAndDrop::DropTarget& target)
{
    const auto found = std::find_if(m_registrations.begin(), m_registrations.end(),
                                    [&](const Registration& r) { return r.target == &target; });
    if (found == m_registrations.end())
        return;
    // A window destroyed earlier has taken its adapter along; then just the entry is removed.
    if (found->window)
        found->window->SetDropTarget(nullptr);
    m_registrations.erase(found);
}
