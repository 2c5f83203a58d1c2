#pragma once

#include "ui/ScrollCode.h"

#include <wx/event.h>

/// The toolkit's step events as scroll codes: line and page steps, and with ends also the steps
/// to the minimum and maximum. False for any other event.
inline bool StepCode(wxEventType type, ScrollCode& code, bool withEnds)
{
    if (type == wxEVT_SCROLL_LINEUP)
        code = ScrollCode::LineUp;
    else if (type == wxEVT_SCROLL_LINEDOWN)
        code = ScrollCode::LineDown;
    else if (type == wxEVT_SCROLL_PAGEUP)
        code = ScrollCode::PageUp;
    else if (type == wxEVT_SCROLL_PAGEDOWN)
        code = ScrollCode::PageDown;
    else if (withEnds && type == wxEVT_SCROLL_TOP)
        code = ScrollCode::Top;
    else if (withEnds && type == wxEVT_SCROLL_BOTTOM)
        code = ScrollCode::Bottom;
    else
        return false;
    return true;
}
