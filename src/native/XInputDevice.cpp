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
