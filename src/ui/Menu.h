#pragma once

#include "base/NDynamicArray.h"
#include "base/NString.h"

class MenuItem;

/// A toolkit-neutral pop-up menu description: a title, entries, sub-menus and icons, built in
/// code by windows, panes and tree items and shown through PopUpMenu. Every item dies with its
/// menu. User-interface thread only.
class Menu
{
public:
    Menu() = default;
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;
    /// Deletes the items.
    virtual ~Menu();

    /// Assigns the title with its first character upper-cased, the number, the icon and the
    /// externally-owned flag, and deletes every item (the count becomes 0 first, then the items
    /// go from the last to the first).
    void Reset(int number, const NBaseString& title, int icon, bool externallyOwned);
    /// Reset with no number and no icon.
    void Reset(const NBaseString& title, bool externallyOwned);

    // Each Add returns the menu, so that calls chain.

    /// A command entry (its icon, when both are not -1, becomes the command's image).
    Menu& AddItem(int number, const NBaseString& text, int icon = -1, bool checked = false,
                  bool enabled = true);
    /// A separator.
    Menu& AddSeparator();
    /// An entry that opens menu; the entry owns it unless its externally-owned flag is set.
    Menu& AddSubMenu(Menu* menu, bool checked = false, bool enabled = true);

    /// The item with that number, searched from the last item to the first, each item before
    /// its sub-menu; null when none.
    [[nodiscard]] MenuItem* FindItem(int number) const;

    [[nodiscard]] const NString& GetTitle() const { return m_title; }
    [[nodiscard]] const NDynamicArray<MenuItem*>& GetItems() const { return m_items; }
    /// The number given to the entry that shows this menu; -1 for none.
    [[nodiscard]] int GetNumber() const { return m_number; }
    /// An icon resource; -1 for none.
    [[nodiscard]] int GetIcon() const { return m_icon; }
    /// Set: an entry that shows this menu does not delete it.
    [[nodiscard]] bool IsExternallyOwned() const { return m_externallyOwned; }

private:
    Menu& Add(MenuItem* item);

    NString m_title;
    NDynamicArray<MenuItem*> m_items; // owned
    int m_number = -1;
    int m_icon = -1;
    bool m_externallyOwned = false;
};
