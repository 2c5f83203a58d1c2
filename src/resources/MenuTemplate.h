#pragma once

#include <utility>
#include <vector>

/// One entry of a menu resource: a command, a pop-up holding entries, or a separator.
struct MenuEntry
{
    enum class Kind
    {
        Command,
        Popup,
        Separator,
    };

    Kind kind;
    /// '&' precedes the access letter; a tab may follow with the accelerator's name.
    const char* text;
    /// The command number; -1 for pop-ups and separators.
    int number;
    /// The command entry starts checked.
    bool checked;
    /// A pop-up's entries, in order.
    std::vector<MenuEntry> entries;
};

/// A menu resource: a menu bar's pop-ups, or a context menu's entries.
struct MenuTemplate
{
    int id;
    std::vector<MenuEntry> entries;
};

/// A command entry.
inline MenuEntry MenuCommand(int number, const char* text, bool checked = false)
{
    return {MenuEntry::Kind::Command, text, number, checked, {}};
}

/// A pop-up entry holding entries.
inline MenuEntry MenuPopup(const char* text, std::vector<MenuEntry> entries)
{
    return {MenuEntry::Kind::Popup, text, -1, false, std::move(entries)};
}

inline MenuEntry MenuSeparator()
{
    return {MenuEntry::Kind::Separator, "", -1, false, {}};
}
