/*
 * Fills in a menu entry, passes its icon on to the command host and manages the lifetime of its
 * sub-menu.
 */
#include "ui/MenuItem.h"

#include "command/CommandHost.h"
#include "ui/Menu.h"

namespace
{
void RegisterIcon(int number, int icon)
{
    if (number != -1 && icon != -1)
        CommandHost::Get().SetCommandIcon(number, icon);
}
} // namespace

MenuItem::MenuItem(Kind kind, int number, const NBaseString& text, int icon, bool checked,
                   bool enabled)
    : m_kind(kind), m_text(text), m_number(number), m_icon(icon), m_enabled(enabled),
      m_checked(checked)
{
    m_text.MakeUpper(TRange<int>(0, 0));
    RegisterIcon(number, icon);
}

// The title, number and icon are read once, here, so the menu must not be null and should be fully
// set up before it is added.
MenuItem::MenuItem(Menu* menu, bool checked, bool enabled)
    : m_kind(Kind::SubMenu), m_text(menu->GetTitle()), m_number(menu->GetNumber()),
      m_icon(menu->GetIcon()), m_subMenu(menu), m_enabled(enabled), m_checked(checked)
{
    RegisterIcon(m_number, m_icon);
}

MenuItem::~MenuItem()
{
    // The flag is read from the sub-menu itself, so even an externally owned menu must outlive
    // this entry.
    if (m_subMenu != nullptr && !m_subMenu->IsExternallyOwned())
        delete m_subMenu;
}
