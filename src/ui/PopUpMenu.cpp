/*
 * Turns a tree of menu items into a native pop-up menu through an installed factory and shows it
 * once. The factory must be installed before a PopUpMenu is constructed; without it m_native stays
 * null, changes do nothing and tracking returns 0. CreateNativePopupMenu and AppendNativeMenuItems
 * call each other to build submenus. Items have to be enabled or checked before tracking, which
 * gives up the native menu.
 */
#include "ui/PopUpMenu.h"

#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "ui/Menu.h"
#include "ui/MenuItem.h"

namespace
{
// Shared by all pop-ups; whoever installs a factory must keep it alive while it is installed.
PopUpMenu::Factory* s_factory = nullptr; // not owned
} // namespace

PopUpMenu::PopUpMenu(const Menu& menu) : m_native(CreateNativePopupMenu(menu.GetItems())) {}

PopUpMenu::PopUpMenu(int menuResource)
{
    Menu menu;
    // If the resource cannot be loaded, the pop-up stays empty and tracking it returns 0.
    if (s_factory != nullptr && s_factory->LoadMenu(menuResource, menu))
        m_native = CreateNativePopupMenu(menu.GetItems());
}

PopUpMenu::~PopUpMenu() = default;

int PopUpMenu::Track(const QPoint& screenPoint, bool bottomAligned)
{
    if (m_native == nullptr)
        return 0;
    // One showing per pop-up: the native menu goes when tracking ends.
    const std::unique_ptr<Native> native = std::move(m_native);
    return native->Track(screenPoint, bottomAligned);
}

int PopUpMenu::TrackAtRect(QBaseWindow& window, const QRect& rect, bool beside)
{
    if (m_native == nullptr)
        return 0;
    const std::unique_ptr<Native> native = std::move(m_native);
    return native->TrackAtRect(window, rect, beside);
}

void PopUpMenu::EnableItem(int number, bool enabled)
{
    if (m_native != nullptr)
        m_native->EnableItem(number, enabled);
}

void PopUpMenu::EnableAll(bool enabled)
{
    if (m_native == nullptr)
        return;
    // The native menu is walked by position but enabled by item number, so each position is
    // translated first.
    for (int position = m_native->GetCount() - 1; position >= 0; --position)
        m_native->EnableItem(m_native->GetNumber(position), enabled);
}

void PopUpMenu::CheckItem(int number, bool checked)
{
    if (m_native == nullptr)
        return;
    // Setting the check state also enables the item, even when the check is cleared. To end up
    // disabled, an item needs its EnableItem call after this one.
    m_native->EnableItem(number, true);
    m_native->CheckItem(number, checked);
}

PopUpMenu::Factory* PopUpMenu::Install(Factory* factory)
{
    Factory* previous = s_factory;
    s_factory = factory;
    // Returning the earlier factory lets a caller put it back later.
    return previous;
}

PopUpMenu::Factory* PopUpMenu::GetFactory()
{
    return s_factory;
}

std::unique_ptr<PopUpMenu::Native> CreateNativePopupMenu(const NDynamicArray<MenuItem*>& items)
{
    if (s_factory == nullptr)
        return nullptr;
    std::unique_ptr<PopUpMenu::Native> native = s_factory->Create();
    AppendNativeMenuItems(native.get(), items);
    return native;
}

void AppendNativeMenuItems(PopUpMenu::Native* native, const NDynamicArray<MenuItem*>& items)
{
    if (native == nullptr)
        return;
    for (const MenuItem* item : items)
    {
        switch (item->GetKind())
        {
        case MenuItem::Kind::Command:
        {
            const NCmd* command = NCommandManager::Instance().FindCommand(item->GetNumber());
            // The item's own text wins, then the name of the registered command. With neither, the
            // text is empty and the item is left out.
            const NBaseString& text = !item->GetText().IsEmpty() || command == nullptr
                                          ? static_cast<const NBaseString&>(item->GetText())
                                          : command->GetName().GetName();
            if (text.IsEmpty())
                break;
            // For a registered command its current state decides; the item's own enabled and
            // checked flags count only when no command is found.
            if (command != nullptr)
                native->AppendItem(item->GetNumber(), text, command->CanRun(),
                                   command->GetToggleState());
            else
                native->AppendItem(item->GetNumber(), text, item->IsEnabled(), item->IsChecked());
            break;
        }
        case MenuItem::Kind::SubMenu:
            if (item->GetSubMenu() != nullptr)
            {
                std::unique_ptr<PopUpMenu::Native> submenu =
                    CreateNativePopupMenu(item->GetSubMenu()->GetItems());
                // Ownership of the finished submenu moves to its parent.
                if (submenu != nullptr)
                    native->AppendSubMenu(std::move(submenu), item->GetSubMenu()->GetTitle(),
                                          item->IsEnabled(), item->IsChecked());
            }
            break;
        case MenuItem::Kind::Separator:
            native->AppendSeparator();
            break;
        }
    }
}
