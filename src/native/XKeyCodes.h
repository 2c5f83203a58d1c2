#pragma once

/// Turns wx key codes into the virtual-key numbers the views compare: 27 Esc, 46 Delete, 37-40
/// the arrows, 65-90 the letters, 48-57 the digits, 96-105 the number pad, 112-135 F1-F24 ...
class XKeyCodes
{
public:
    XKeyCodes() = delete;

    /// The virtual-key number of a key-down or key-up event's key code; 0 for a key without one.
    /// Punctuation is told apart by the unshifted or shifted character of the US layout.
    [[nodiscard]] static int ToVirtualKey(int wxKeyCode);
};
