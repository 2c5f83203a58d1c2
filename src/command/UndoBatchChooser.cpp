/*
 * Keeps one program-wide pointer to the current chooser; the latest Install wins.
 */
#include "command/UndoBatchChooser.h"

namespace
{
UndoBatchChooser* s_chooser = nullptr;
} // namespace

void UndoBatchChooser::Install(UndoBatchChooser* chooser)
{
    s_chooser = chooser;
}

UndoBatchChooser* UndoBatchChooser::Get()
{
    return s_chooser;
}
