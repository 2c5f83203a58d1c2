/*
 * Builds wxMenus for the pop-up menu interface, shows them and translates the entry picked back
 * into its command number. Menu resources are first copied into a Menu tree by LoadMenu, while the
 * native entries arrive through the Append methods. Both Track variants only work out an owner
 * window and a screen corner; TrackAt then blocks in the toolkit's loop until the menu closes. A
 * result of 0 stands for no choice and also for having no owner window.
 */
#include "native/XPopUpMenu.h"

#include "base/NString.h"
#include "native/XMainFrame.h"
#include "native/XMenuEntries.h"
#include "native/XNestedRuns.h"
#include "native/XWindowPeer.h"
#include "resources/MenuResources.h"
#include "ui/Menu.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/menu.h>

#include <algorithm>

namespace
{
/// Fills menu from the resource's entries; pop-ups become sub-menus the entries own.
void FillMenu(Menu& menu, const std::vector<MenuEntry>& entries)
{
    for (const MenuEntry& entry : entries)
    {
        switch (entry.kind)
        {
        case MenuEntry::Kind::Command:
            menu.AddItem(entry.number, NStr(entry.text), -1, entry.checked, true);
            break;
        case MenuEntry::Kind::Popup:
        {
            auto* submenu = new Menu;
            // Titled first: the entry copies the title when it is made.
            submenu->Reset(NStr(entry.text), false);
            // The sub-menu is attached while still empty and filled through the same pointer
            // afterwards, one recursion per level.
            menu.AddSubMenu(submenu);
            FillMenu(*submenu, entry.entries);
            break;
        }
        case MenuEntry::Kind::Separator:
            menu.AddSeparator();
            break;
        }
    }
}

/// The main frame, else the application's top window; null when there is none.
wxWindow* MainOwner()
{
    if (XMainFrame* frame = XMainFrame::Get())
        return frame;
    return wxTheApp != nullptr ? wxTheApp->GetTopWindow() : nullptr;
}
} // namespace

std::unique_ptr<PopUpMenu::Native> XPopUpMenu::Factory::Create()
{
    return std::make_unique<XPopUpMenu>();
}

bool XPopUpMenu::Factory::LoadMenu(int identifier, Menu& out)
{
    const MenuTemplate* resource = MenuResources::Find(identifier);
    // An unknown identifier returns before out is touched.
    if (resource == nullptr)
        return false;
    out.Reset(NString(), true);
    FillMenu(out, resource->entries);
    return true;
}

XPopUpMenu::XPopUpMenu() : m_menu(std::make_unique<wxMenu>()) {}

// Defined here because deleting the menu needs the complete wxMenu type, which the header only
// declares.
XPopUpMenu::~XPopUpMenu() = default;

void XPopUpMenu::AppendItem(int number, const NBaseString& text, bool enabled, bool checked)
{
    (void)XMenuEntries::AppendCommand(*m_menu, number, XMenuEntries::Label(text), enabled,
                                      checked);
}

void XPopUpMenu::AppendSeparator()
{
    (void)m_menu->AppendSeparator();
}

void XPopUpMenu::AppendSubMenu(std::unique_ptr<Native> submenu, const NBaseString& title,
                               bool enabled, bool checked)
{
    // The cast relies on the sub-menu having come from this class's Factory. Its wxMenu passes to
    // the parent menu, and the emptied wrapper is deleted on return, so the sub-menu must be
    // filled before this call.
    auto* native = static_cast<XPopUpMenu*>(submenu.get());
    wxMenuItem* item =
        m_menu->AppendSubMenu(native->m_menu.release(), XMenuEntries::Label(title));
    item->Enable(enabled);
    // GTK has no check mark on an entry that opens a menu: the check state shows nowhere.
    (void)checked;
}

int XPopUpMenu::GetCount()
{
    // Separators count, and a sub-menu counts as one entry whatever it contains.
    return int(m_menu->GetMenuItemCount());
}

int XPopUpMenu::GetNumber(int position)
{
    const wxMenuItem* item = m_menu->FindItemByPosition(std::size_t(position));
    return item != nullptr ? XMenuEntries::GetNumber(*item) : -1;
}

void XPopUpMenu::EnableItem(int number, bool enabled)
{
    if (wxMenuItem* item = XMenuEntries::Find(*m_menu, number))
        item->Enable(enabled);
}

void XPopUpMenu::CheckItem(int number, bool checked)
{
    if (wxMenuItem* item = XMenuEntries::Find(*m_menu, number))
        (void)XMenuEntries::Check(item, checked);
}

int XPopUpMenu::Track(const QPoint& point, bool bottomAligned)
{
    wxWindow* owner = MainOwner();
    if (owner == nullptr)
        return 0;
    const wxSize size = EstimateSize(*owner);
    // Centres the menu on the point: an estimated 200 x 120 menu at (500, 700) starts at x 400,
    // and at y 580 when bottom-aligned. The result is only as exact as the estimate.
    const wxPoint corner(point.x - size.x / 2, bottomAligned ? point.y - size.y : point.y);
    return TrackAt(*owner, corner);
}

int XPopUpMenu::TrackAtRect(QBaseWindow& window, const QRect& rect, bool beside)
{
    // A window without a native counterpart falls back to the main owner, which still allows the
    // menu to show because the rectangle is in screen coordinates.
    wxWindow* owner = XWindowPeer::GetNativeWindow(&window);
    if (owner == nullptr)
        owner = MainOwner();
    if (owner == nullptr)
        return 0;
    // The rectangle is inclusive: the menu starts just outside it.
    const wxPoint corner = beside ? wxPoint(rect.right + 1, rect.top)
                                  : wxPoint(rect.left, rect.bottom + 1);
    return TrackAt(*owner, corner);
}

int XPopUpMenu::TrackAt(wxWindow& owner, const wxPoint& screenPoint)
{
    // Registers the menu before the blocking call below, so that XNestedRuns can see and cancel it
    // while it is showing.
    const XNestedRuns::PopUpScope shown(*m_menu);
    const int id = owner.GetPopupMenuSelectionFromUser(*m_menu, owner.ScreenToClient(screenPoint));
    if (id == wxID_NONE)
        return 0;
    // The selection is a wx id, not a command number, so the entry is looked up, sub-menus
    // included. A negative number is reported as 0, the same as no choice.
    const wxMenuItem* item = m_menu->FindItem(id);
    return item != nullptr ? std::max(XMenuEntries::GetNumber(*item), 0) : 0;
}

wxSize XPopUpMenu::EstimateSize(wxWindow& owner) const
{
    wxClientDC dc(&owner);
    dc.SetFont(owner.GetFont());
    const int lineHeight = dc.GetCharHeight();
    int width = 0;
    int height = 0;
    // With a line height of 16, a separator adds 10 and any other entry 26. Two entries and a
    // separator, with a widest label of 100, come to 164 x 70 including the margins added at the
    // end.
    for (const wxMenuItem* item : m_menu->GetMenuItems())
    {
        if (item->IsSeparator())
        {
            height += lineHeight / 2 + 2;
            continue;
        }
        width = std::max(width, dc.GetTextExtent(item->GetItemLabelText()).x);
        height += lineHeight + 10;
    }
    // Room for the check or image column, the sub-menu arrow and the frame.
    return {width + 4 * lineHeight, height + 8};
}
