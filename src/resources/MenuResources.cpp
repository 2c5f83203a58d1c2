#include "resources/MenuResources.h"

#include <algorithm>

namespace
{
// The compiled-in menus.
const std::vector<MenuTemplate>& ProgramMenus()
{
    static const std::vector<MenuTemplate> menus;
    return menus;
}

std::vector<const MenuTemplate*>& AddedMenus()
{
    static std::vector<const MenuTemplate*> menus;
    return menus;
}

} // namespace

const MenuTemplate* MenuResources::Find(int identifier)
{
    const auto& added = AddedMenus();
    for (auto it = added.rbegin(); it != added.rend(); ++it)
    {
        if ((*it)->id == identifier)
            return *it;
    }
    for (const MenuTemplate& menu : ProgramMenus())
    {
        if (menu.id == identifier)
            return &menu;
    }
    return nullptr;
}

void MenuResources::Add(const MenuTemplate* menu)
{
    AddedMenus().push_back(menu);
}

void MenuResources::Remove(const MenuTemplate* menu)
{
    auto& added = AddedMenus();
    added.erase(std::remove(added.begin(), added.end(), menu), added.end());
}
