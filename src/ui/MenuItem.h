#pragma once

#include "base/NString.h"

class Menu;

/// One entry of a Menu: a command, an entry that opens a sub-menu, or a separator.
class MenuItem
{
public:
    enum class Kind : int
    {
        Command = 0,
        SubMenu = 1,
        Separator = 2,
    };

    /// A command or separator entry; the text's first character is upper-cased. When both the
    /// number and the icon are not -1, the icon becomes the command's image.
    MenuItem(Kind kind, int number, const NBaseString& text, int icon, bool checked, bool enabled);
    /// An entry that opens menu, with the menu's title, number and icon (registered the same
    /// way); it owns menu unless the menu's externally-owned flag is set.
    MenuItem(Menu* menu, bool checked, bool enabled);
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;
    /// Deletes the sub-menu when it owns it.
    virtual ~MenuItem();

    [[nodiscard]] Kind GetKind() const { return m_kind; }
    [[nodiscard]] const NString& GetText() const { return m_text; }
    /// -1 for none.
    [[nodiscard]] int GetNumber() const { return m_number; }
    /// -1 for none.
    [[nodiscard]] int GetIcon() const { return m_icon; }
    /// Null except for a sub-menu entry.
    [[nodiscard]] Menu* GetSubMenu() const { return m_subMenu; }
    [[nodiscard]] bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    [[nodiscard]] bool IsChecked() const { return m_checked; }
    void SetChecked(bool checked) { m_checked = checked; }

private:
    Kind m_kind;
    NString m_text;
    int m_number;
    int m_icon;
    Menu* m_subMenu = nullptr; // owned unless the menu is externally owned
    bool m_enabled;
    bool m_checked;
};
