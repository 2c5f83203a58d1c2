#pragma once

#include "ui/ShowProgress.h"

#include <wx/eventfilter.h>

/// The input queue as progress scopes see it, over a wxEventFilter. A scope's operation runs on
/// the user-interface thread without a loop, so input waits in the display's queue; the Esc poll
/// lets only input through (a yield) while the filter takes it: key presses (Esc noted, the
/// others dropped), mouse events and the commands they would trigger never reach their windows.
/// After the outermost scope the mouse clicks still waiting are dropped when they arrive, until
/// the loop next falls idle: the toolkit's idle event, or OnLoopIdle from a loop that has none
/// (a dialog run's). The filter lets everything else pass, so dialogs shown during an operation
/// work as usual. User-interface thread only.
class XProgressInput : public ShowProgress::Input, public wxEventFilter
{
public:
    /// Adds itself to wx's event filters.
    XProgressInput();
    XProgressInput(const XProgressInput&) = delete;
    XProgressInput& operator=(const XProgressInput&) = delete;
    ~XProgressInput() override;

    bool TakeEscape() override;
    void DropMouseClicks() override;
    /// The loop has handled everything that waited: later clicks are the user's new ones.
    void OnLoopIdle();

    int FilterEvent(wxEvent& event) override;

private:
    bool m_polling = false;    // inside the Esc poll's yield
    bool m_escape = false;     // Esc seen by the poll
    bool m_dropClicks = false; // until the loop falls idle
};
