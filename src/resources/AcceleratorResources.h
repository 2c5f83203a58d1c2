#pragma once

#include <span>
#include <string>

/// One shortcut of an accelerator resource: a virtual key with its modifiers and the command
/// number it sends. Letters and digits are their upper-case character ('A', '1'), whatever the
/// keyboard layout puts on the key.
struct AcceleratorEntry
{
    enum Modifier : int
    {
        kNone = 0,
        kShift = 1,
        kCtrl = 2,
        kAlt = 4,
    };
    int modifiers;
    int key;
    int number;
};

/// The program's accelerator resources by identifier.
class AcceleratorResources
{
public:
    AcceleratorResources() = delete;

    /// The table of that identifier, in its order; empty when there is none.
    [[nodiscard]] static std::span<const AcceleratorEntry> Find(int identifier);
    /// The command number of the first entry of the table for key with exactly those modifiers;
    /// -1 when none.
    [[nodiscard]] static int Lookup(std::span<const AcceleratorEntry> table, int modifiers,
                                    int key);
    /// The key with its modifiers as the menus write it: "Ctrl+Shift+A", "Alt+F2", "PgDn".
    /// Empty for a key without a name.
    [[nodiscard]] static std::string KeyText(int modifiers, int key);
    /// Reads KeyText's form back; false, outputs unchanged, when text names no key.
    [[nodiscard]] static bool ParseKeyText(const std::string& text, int& modifiers, int& key);
};
