#include "native/XInputDevice.h"

#include <wx/utils.h>

bool XInputDevice::GetMouseState(QPoint& screenPoint)
{
    const wxMouseState state = wxGetMouseState();
    screenPoint = QPoint(state.GetX(), state.GetY());
    return state.LeftIsDown() || state.RightIsDown() || state.MiddleIsDown();
}

int XInputDevice::GetModifierKeys()
{
    const wxMouseState state = wxGetMouseState();
    return (state.ShiftDown() ? 1 : 0) | (state.ControlDown() ? 2 : 0) | (state.AltDown() ? 4 : 0);
}

bool XInputDevice::IsKeyDown(int virtualKey)
{
    // Letters and digits are their own key codes in wx, as they are virtual-key codes.
    return wxGetKeyState(static_cast<wxKeyCode>(virtualKey));
}
