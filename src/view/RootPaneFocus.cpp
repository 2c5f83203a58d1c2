/*
 * Keeps one replaceable callback, shared by the whole program, through which panes are given
 * keyboard focus; it starts as null.
 */
#include "view/RootPaneFocus.h"

namespace
{
RootPaneFocus::Taker& Installed()
{
    static RootPaneFocus::Taker taker = nullptr;
    return taker;
}
} // namespace

RootPaneFocus::Taker RootPaneFocus::Install(Taker taker)
{
    const Taker previous = Installed();
    Installed() = taker;
    return previous;
}

void RootPaneFocus::Take(QRootPane& pane)
{
    if (Taker taker = Installed())
        taker(pane);
}
