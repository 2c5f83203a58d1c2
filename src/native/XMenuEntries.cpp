/*
 * Creates, finds and checks menu entries that stand for numbered commands. XCommandIds maps a
 * number to the wx id an item carries and back again, so the item itself needs no extra data.
 * Whether an entry has a check box is settled when it is created, which is why Check may have to
 * swap the item for another.
 */
#include "native/XMenuEntries.h"

#include "base/NBaseString.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "native/XCommandBitmaps.h"
#include "native/XCommandIds.h"

#include <wx/menu.h>

wxString XMenuEntries::Label(const NBaseString& text)
{
    return wxString::FromUTF8(text.GetText(), std::size_t(text.GetLength()));
}

wxMenuItem* XMenuEntries::AppendCommand(wxMenu& menu, int number, const wxString& label,
                                        bool enabled, bool checked)
{
    // Only a toggle shows a check box; an entry made checked needs one too. GTK shows no image
    // on a check entry.
    const NCmd* command = NCommandManager::Instance().FindCommand(number);
    // A number with no known command still gets an entry, a plain one unless checked is set.
    const bool checkable = checked || (command != nullptr && command->IsToggle());
    auto* item = new wxMenuItem(&menu, XCommandIds::GetId(number), label, wxString(),
                                checkable ? wxITEM_CHECK : wxITEM_NORMAL);
    if (!checkable)
    {
        const wxBitmap bitmap = XCommandBitmaps::Get(number);
        if (bitmap.IsOk())
            item->SetBitmap(bitmap);
    }
    (void)menu.Append(item);
    item->Enable(enabled);
    if (item->IsCheckable())
        item->Check(checked);
    return item;
}

wxMenuItem* XMenuEntries::Find(wxMenu& menu, int number)
{
    return menu.FindItem(XCommandIds::GetId(number));
}

wxMenuItem* XMenuEntries::Check(wxMenuItem* item, bool checked)
{
    if (item->IsCheckable())
    {
        item->Check(checked);
        return item;
    }
    // A plain item already looks unchecked, so clearing it changes nothing. Sub-menus and
    // separators stay as they are.
    if (!checked || item->IsSubMenu() || item->IsSeparator())
        return item;
    wxMenu* menu = item->GetMenu();
    int position = 0;
    // Counts the items ahead of this one: for the third entry, position ends at 2.
    for (const wxMenuItem* other : menu->GetMenuItems())
    {
        if (other == item)
            break;
        ++position;
    }
    auto* replacement =
        new wxMenuItem(menu, item->GetId(), item->GetItemLabel(), item->GetHelp(), wxITEM_CHECK);
    // Everything needed from the old item, its enabled state included, is read before Destroy
    // deletes it.
    const bool enabled = item->IsEnabled();
    menu->Destroy(item);
    (void)menu->Insert(std::size_t(position), replacement);
    replacement->Enable(enabled);
    replacement->Check(true);
    // The pointer passed in is no longer valid here; callers must go on with the returned one.
    return replacement;
}

int XMenuEntries::GetNumber(const wxMenuItem& item)
{
    int number = -1;
    return XCommandIds::FindNumber(item.GetId(), number) ? number : -1;
}
