#include "native/XKeyboardFocus.h"

#include <wx/window.h>

bool XKeyboardFocus::Give(wxWindow& window)
{
    // GTK takes a hidden widget as the focus widget, and keys sent to it never arrive.
    if (!window.IsShownOnScreen())
        return false;
    window.SetFocus();
    return true;
}

void XKeyboardFocus::Take(wxWindow& window)
{
    if (!window.IsShownOnScreen())
        return;
    // A wx panel is no GTK focus target while it has children, and its own SetFocus does
    // nothing when wx's idea of the focus already lies there, even though GTK's may not.
    window.SetCanFocus(true);
    window.wxWindow::SetFocus();
}
