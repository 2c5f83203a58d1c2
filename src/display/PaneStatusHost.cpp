/*
 * Routes the panes' status texts and cursors to whichever host is installed and falls back on a
 * base object that does nothing, so callers of Get need no null test.
 */
#include "display/PaneStatusHost.h"

namespace
{
// User-interface thread only.
PaneStatusHost s_base;
PaneStatusHost* s_host = nullptr;
} // namespace

PaneStatusHost& PaneStatusHost::Get()
{
    return s_host != nullptr ? *s_host : s_base;
}

PaneStatusHost* PaneStatusHost::Install(PaneStatusHost* host)
{
    PaneStatusHost* previous = s_host;
    s_host = host;
    return previous;
}

void PaneStatusHost::SetStatusText(int, const NBaseString&) {}

int PaneStatusHost::GetCoordinateUnit()
{
    return 1;
}

void PaneStatusHost::ShowMouseModeCursor() {}
void PaneStatusHost::ShowTableCursor(int) {}
