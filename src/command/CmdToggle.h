#pragma once

#include "command/Cmd.h"

/// A Cmd with an on/off state: running it by number sets the state to the opposite of
/// IsChecked before Execute, which then reads it. IsChecked is the command's own test.
template <int ID> class CmdToggle : public Cmd<ID>
{
public:
    using Cmd<ID>::Cmd;

    [[nodiscard]] bool IsToggle() const override { return true; }
    [[nodiscard]] bool GetToggleState() const override { return m_toggled; }
    void SetToggleState(bool state) override { m_toggled = state; }
    [[nodiscard]] bool IsChecked() const override = 0;

private:
    bool m_toggled = false;
};
