/*
 * Counts open busy sections and calls the installed display only when the depth leaves 0 and when
 * it returns there.
 */
#include "base/QBusyState.h"

namespace
{
// User-interface thread only.
constinit int s_depth = 0;
constinit QBusyState::Display* s_display = nullptr;
} // namespace

void QBusyState::Enter()
{
    if (s_depth++ == 0 && s_display != nullptr)
        s_display->ShowWaitCursor();
}

void QBusyState::Leave()
{
    // Keeps the depth from going negative, where the next Enter would not count as outermost.
    if (s_depth == 0)
        return;
    if (--s_depth == 0 && s_display != nullptr)
        s_display->RestoreCursor();
}

bool QBusyState::IsBusy()
{
    return s_depth > 0;
}

QBusyState::Display* QBusyState::Install(Display* display)
{
    Display* previous = s_display;
    s_display = display;
    return previous;
}
