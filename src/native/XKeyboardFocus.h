#pragma once

class wxWindow;

/// Moves GTK's keyboard focus so that keys keep reaching the main frame's shortcuts: GTK hands
/// every key to the focus widget of the top-level window first, and one that was never shown
/// swallows them all.
class XKeyboardFocus
{
public:
    XKeyboardFocus() = delete;

    /// Gives window the focus when it is shown on screen; false, moving nothing, when it is not
    /// (hidden itself or under a hidden parent).
    static bool Give(wxWindow& window);

    /// The focus goes to window itself, as a click on it gives it: also when it holds child
    /// windows (a wx panel then passes it on or keeps none) or wx believes it already has it.
    static void Take(wxWindow& window);
};
