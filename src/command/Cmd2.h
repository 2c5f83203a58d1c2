#pragma once

#include "command/NCmd.h"

/// The command of number ID with an enable test of its own (as a rule a test on the current
/// sheet or selection combined with NCmd::IsEnabled); Execute is the command's own.
template <int ID> class Cmd2 : public NCmd
{
public:
    Cmd2(const NBaseString& name, int kind, unsigned enableMask, int menuMask, int icon,
         bool scriptable)
        : NCmd(name, kind, enableMask, menuMask, ID, icon, scriptable)
    {
    }

    [[nodiscard]] int GetId() const override { return ID; }
    [[nodiscard]] bool IsEnabled(const CommandContext& context) const override = 0;
};
