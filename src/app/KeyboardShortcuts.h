#pragma once

#include "resources/AcceleratorResources.h"

#include <string>
#include <vector>

class NSettingsStore;

/// The main frame's shortcut keys: the accelerator table with the user's changes, kept per user
/// in the settings store beside the toolbar layout. A key runs the command of its first pair.
/// User-interface thread only.
class KeyboardShortcuts
{
public:
    /// The built-in table (accelerator resource 283).
    KeyboardShortcuts();

    /// The pairs in their order.
    [[nodiscard]] const std::vector<AcceleratorEntry>& GetEntries() const { return m_entries; }
    /// The command of the key's first pair; -1 when none.
    [[nodiscard]] int FindCommand(int modifiers, int key) const;
    /// The keys of number, in table order, as (modifiers, key, number) pairs.
    [[nodiscard]] std::vector<AcceleratorEntry> GetKeys(int number) const;
    /// The text of number's first key ("" when none), as the menus show it.
    [[nodiscard]] std::string GetKeyText(int number) const;

    /// Keys the program needs for its own work, which no command may take: Esc (it stops
    /// progress and mouse tasks) with any modifiers, the modifiers alone, and the keys that type,
    /// edit or move in the panes and windows when pressed without Ctrl or Alt (letters, digits,
    /// punctuation, Space, Enter, Tab, Backspace, Delete, the arrows), and Ctrl+1 to Ctrl+6, the
    /// panes' mouse modes.
    [[nodiscard]] static bool IsReserved(int modifiers, int key);
    /// The key goes to number alone: any other pair of the key is dropped. False, nothing
    /// changed, for a reserved key or a key the table already gives to number.
    bool Assign(int modifiers, int key, int number);
    /// Drops the pair; false when there is none.
    bool Remove(int modifiers, int key, int number);
    /// Back to the built-in table.
    void ResetAll();
    [[nodiscard]] bool IsBuiltIn() const;

    /// The user's table kept in store, else the built-in one. A kept pair that does not read,
    /// takes a reserved key or names no registered command is dropped unless it is a built-in
    /// pair; a table that lost pairs so keeps the built-in pairs of the keys it leaves free.
    void Load(NSettingsStore& store);
    /// Keeps the table for the next start (nothing of its own when it is the built-in one);
    /// false when the store refuses it.
    bool Save(NSettingsStore& store) const;

private:
    std::vector<AcceleratorEntry> m_entries;
};
