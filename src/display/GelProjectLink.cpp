/*
 * Holds the single link pointer that Install exchanges; whoever installs a link can put the
 * returned one back later.
 */
#include "display/GelProjectLink.h"

#include "command/CommandHost.h"

namespace
{
// User-interface thread only.
GelProjectLink* s_link = nullptr;
} // namespace

GelProjectLink* GelProjectLink::Get()
{
    return s_link;
}

GelProjectLink* GelProjectLink::Install(GelProjectLink* link)
{
    GelProjectLink* previous = s_link;
    s_link = link;
    return previous;
}

GelProjectLink* GelProjectLink::ForPane(GelPane* pane, Gel*& gel)
{
    // gel is set even when no link is installed and null is returned.
    gel = pane != nullptr ? CommandHost::Get().GetPaneGel(*pane) : nullptr;
    return gel != nullptr ? s_link : nullptr;
}
