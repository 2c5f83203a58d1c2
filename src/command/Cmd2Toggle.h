#pragma once

#include "command/Cmd2.h"

/// A Cmd2 with an on/off state: running it by number sets the state to the opposite of
/// IsChecked before Execute, which then reads it. IsChecked is the command's own test.
template <int ID> class Cmd2Toggle : public Cmd2<ID>
{
public:
    using Cmd2<ID>::Cmd2;

    [[nodiscard]] bool IsToggle() const override { return true; }
    [[nodiscard]] bool GetToggleState() const override { return m_toggled; }
    void SetToggleState(bool state) override { m_toggled = state; }
    [[nodiscard]] bool IsChecked() const override = 0;

private:
    bool m_toggled = false;
};
