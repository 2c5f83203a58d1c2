/*
 * Finds a waiting Esc by running queued input through a yield and catching it in an event filter
 * before any window gets it. TakeEscape raises m_polling around the yield, FilterEvent notes Esc
 * in m_escape meanwhile, and TakeEscape then returns that flag and clears it. Dropping clicks is a
 * separate state, which works outside the poll too and ends at the next idle.
 */
#include "native/XProgressInput.h"

#include <wx/event.h>
#include <wx/evtloop.h>

#include <memory>
#include <optional>
#include <utility>

namespace
{
bool IsMouseClick(wxEventType type)
{
    return type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP || type == wxEVT_LEFT_DCLICK ||
           type == wxEVT_RIGHT_DOWN || type == wxEVT_RIGHT_UP || type == wxEVT_RIGHT_DCLICK ||
           type == wxEVT_MIDDLE_DOWN || type == wxEVT_MIDDLE_UP || type == wxEVT_MIDDLE_DCLICK ||
           type == wxEVT_AUX1_DOWN || type == wxEVT_AUX1_UP || type == wxEVT_AUX1_DCLICK ||
           type == wxEVT_AUX2_DOWN || type == wxEVT_AUX2_UP || type == wxEVT_AUX2_DCLICK;
}

bool IsKey(wxEventType type)
{
    return type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP ||
           type == wxEVT_CHAR;
}
} // namespace

XProgressInput::XProgressInput()
{
    wxEvtHandler::AddFilter(this);
}

XProgressInput::~XProgressInput()
{
    wxEvtHandler::RemoveFilter(this);
}

bool XProgressInput::TakeEscape()
{
    // A call made from within the yield starts no second one and takes what has been noted so far.
    if (!m_polling)
    {
        // A scope may run before the main loop does (start-up): yield through a loop of our own.
        std::unique_ptr<wxEventLoopBase> ownLoop;
        // Declared after ownLoop so that it is destroyed first: the previously active loop is
        // restored before our own is deleted.
        std::optional<wxEventLoopActivator> activator;
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        if (loop == nullptr)
        {
            ownLoop.reset(new wxGUIEventLoop);
            activator.emplace(ownLoop.get());
            loop = ownLoop.get();
        }
        // Resets the flag on every way out, an exception included; left set, it would make the
        // filter go on swallowing keys and mouse events.
        struct Polling
        {
            explicit Polling(bool& flag) : polling(flag) { polling = true; }
            ~Polling() { polling = false; }
            bool& polling;
        } polling(m_polling);
        (void)loop->YieldFor(wxEVT_CATEGORY_USER_INPUT);
    }
    return std::exchange(m_escape, false);
}

void XProgressInput::DropMouseClicks()
{
    m_dropClicks = true;
}

void XProgressInput::OnLoopIdle()
{
    m_dropClicks = false;
}

int XProgressInput::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (m_dropClicks)
    {
        // The idle event ends the dropping but isn't consumed here, so outside a poll it goes on
        // to its normal handlers.
        if (type == wxEVT_IDLE)
            OnLoopIdle();
        else if (IsMouseClick(type))
            return Event_Processed;
    }
    if (!m_polling)
        return Event_Skip;
    if (IsKey(type))
    {
        if ((type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN) &&
            static_cast<wxKeyEvent&>(event).GetKeyCode() == WXK_ESCAPE)
            m_escape = true;
        return Event_Processed;
    }
    // Covers mouse moves as well as buttons. Other events, such as paint and timer, pass even
    // during the poll.
    if (event.IsCommandEvent() || event.IsKindOf(wxCLASSINFO(wxMouseEvent)))
        return Event_Processed;
    return Event_Skip;
}
