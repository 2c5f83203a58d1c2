#pragma once

#include "command/NCmd.h"

/// The command of number ID with the enable-mask test; Execute is the command's own.
template <int ID> class Cmd : public NCmd
{
public:
    Cmd(const NBaseString& name, int kind, unsigned enableMask, int menuMask, int icon,
        bool scriptable)
        : NCmd(name, kind, enableMask, menuMask, ID, icon, scriptable)
    {
    }

    [[nodiscard]] int GetId() const override { return ID; }
};
