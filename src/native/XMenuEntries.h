#pragma once

#include <wx/string.h>

class NBaseString;
class wxMenu;
class wxMenuItem;

/// The command entries of our wx menus (pop-ups, the menu bar, toolbar drop-downs): ids come from
/// XCommandIds, images from XCommandBitmaps. The entry of a toggle command is a check entry; any
/// other shows its command's image, and becomes a check entry in the same place if it is checked.
namespace XMenuEntries
{
/// text as a wx label (the '&' convention is the same).
[[nodiscard]] wxString Label(const NBaseString& text);
/// Appends a command entry of number with label.
wxMenuItem* AppendCommand(wxMenu& menu, int number, const wxString& label, bool enabled,
                          bool checked);
/// The first entry of number in menu or its sub-menus, found by its wx id; null when none.
[[nodiscard]] wxMenuItem* Find(wxMenu& menu, int number);
/// Checks or clears item; an item that cannot be checked is first replaced by one that can
/// (answered; else item itself).
wxMenuItem* Check(wxMenuItem* item, bool checked);
/// The command number of item; -1 when it stands for none.
[[nodiscard]] int GetNumber(const wxMenuItem& item);
} // namespace XMenuEntries
