/*
 * Builds a tree of menu entries: the public functions create an entry and pass it to Add, which
 * stores it or deletes it and throws. Sub-menus hang from their entries, so deleting an entry may
 * delete a whole branch. FindItem walks the same tree recursively.
 */
#include "ui/Menu.h"

#include "ui/MenuItem.h"

#include <new>

Menu::~Menu()
{
    for (int i = m_items.GetCount() - 1; i >= 0; --i)
        delete m_items[i];
}

void Menu::Reset(int number, const NBaseString& title, int icon, bool externallyOwned)
{
    m_title = title;
    m_title.MakeUpper(TRange<int>(0, 0));
    m_number = number;
    m_icon = icon;
    m_externallyOwned = externallyOwned;
    const int count = m_items.GetCount();
    MenuItem** items = m_items.GetItems();
    // The count goes first, so that nothing sees an item being deleted.
    (void)m_items.SetCount(0);
    // The entries are still read through the pointer taken above, so this relies on SetCount(0)
    // leaving the array's storage in place.
    for (int i = count - 1; i >= 0; --i)
        delete items[i];
}

void Menu::Reset(const NBaseString& title, bool externallyOwned)
{
    Reset(-1, title, -1, externallyOwned);
}

Menu& Menu::AddItem(int number, const NBaseString& text, int icon, bool checked, bool enabled)
{
    return Add(new MenuItem(MenuItem::Kind::Command, number, text, icon, checked, enabled));
}

Menu& Menu::AddSeparator()
{
    return Add(new MenuItem(MenuItem::Kind::Separator, -1, NString(), -1, false, true));
}

Menu& Menu::AddSubMenu(Menu* menu, bool checked, bool enabled)
{
    return Add(new MenuItem(menu, checked, enabled));
}

Menu& Menu::Add(MenuItem* item)
{
    if (!m_items.Add(item))
    {
        // The array did not take the item, so nothing else would delete it; a sub-menu it owns
        // goes with it.
        delete item;
        throw std::bad_alloc();
    }
    return *this;
}

MenuItem* Menu::FindItem(int number) const
{
    for (int i = m_items.GetCount() - 1; i >= 0; --i)
    {
        MenuItem* item = m_items[i];
        // Separators carry -1, so a search for -1 can find one of them.
        if (item->GetNumber() == number)
            return item;
        if (item->GetSubMenu() != nullptr)
        {
            if (MenuItem* found = item->GetSubMenu()->FindItem(number))
                return found;
        }
    }
    return nullptr;
}
