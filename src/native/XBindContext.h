#pragma once

#include "resources/DialogTemplate.h"

#include <wx/gdicmn.h>

class QBaseWindow;
class QControl;
class QControlsSupervisor;
class XRadioGroup;
class wxWindow;

/// What binding the controls of one dialog resource shares. Each native control class binds
/// its own kinds with a static Bind(XBindContext&, const ControlTemplate&) -> QControl*: it
/// creates its wx control in parent at PixelRect (always with wxID_ANY; the resource identifier
/// lives in the Q control only), builds the Q control over its peer with supervisor and the
/// template's identifier, sets the initial state and binds the wx events.
struct XBindContext
{
    wxWindow* parent = nullptr;                // the client panel
    QBaseWindow* window = nullptr;             // the window being built
    QControlsSupervisor* supervisor = nullptr; // the current supervisor
    XRadioGroup* radioGroup = nullptr;         // the group the next radio button joins; in-out
    int baseX = 6;                             // dialog base units in pixels
    int baseY = 13;

    /// Dialog units to pixels: x * baseX / 4, y * baseY / 8.
    [[nodiscard]] wxPoint ToPixels(int x, int y) const
    {
        return wxPoint(x * baseX / 4, y * baseY / 8);
    }
    /// The control's rectangle in pixels of the client panel.
    [[nodiscard]] wxRect PixelRect(const ControlTemplate& control) const
    {
        const wxPoint size = ToPixels(control.cx, control.cy);
        return wxRect(ToPixels(control.x, control.y), wxSize(size.x, size.y));
    }
};
