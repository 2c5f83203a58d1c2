#pragma once

#include "command/NParameterList.h"

/// The parameters of a window command run: the "Window" list naming the window, "Cmd Id" (the
/// command number) and "Cmd Name" (the command's name, for the reader of the history).
class WindowDoCommandParam : public NParameterList::Def
{
public:
    WindowDoCommandParam();

    static const WindowDoCommandParam& Instance();
};
