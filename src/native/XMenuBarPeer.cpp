/*
 * Builds a wx menu bar from a menu template, then lets callers walk and change it through opaque
 * handles. The handles are the wxMenu and wxMenuItem pointers themselves, cast both ways by the
 * helpers below, so nothing is looked up or counted and a handle is good only while its object
 * lives. Labels hold caption and accelerator in one string with a tab between, and the caption and
 * shortcut methods each rewrite their own half. Command numbers and check marks go through
 * XMenuEntries.
 */
#include "native/XMenuBarPeer.h"

#include "native/XMenuEntries.h"
#include "resources/MenuTemplate.h"

#include <wx/menu.h>

namespace
{
wxMenu* AsMenu(QMenuBar::Popup popup)
{
    return reinterpret_cast<wxMenu*>(popup);
}

wxMenuItem* AsItem(QMenuBar::Control control)
{
    return reinterpret_cast<wxMenuItem*>(control);
}

QMenuBar::Popup AsPopup(wxMenu* menu)
{
    return reinterpret_cast<QMenuBar::Popup>(menu);
}
} // namespace

wxMenuBar* XMenuBarPeer::Build(const MenuTemplate& menu)
{
    // The caller gets the bar; each menu appended below belongs to it.
    auto* bar = new wxMenuBar;
    for (const MenuEntry& entry : menu.entries)
    {
        if (entry.kind != MenuEntry::Kind::Popup)
            continue;
        auto* popup = new wxMenu;
        Fill(*popup, entry.entries);
        // No access letters at the top: Alt with a letter reaches the frame's shortcuts.
        wxString title = wxString::FromUTF8(entry.text);
        // A doubled ampersand is a literal one, so it is parked as \x01 while the single ones go:
        // "&Cut && Paste" becomes "Cut && Paste", which shows as "Cut & Paste".
        title.Replace("&&", "\x01");
        title.Replace("&", "");
        title.Replace("\x01", "&&");
        (void)bar->Append(popup, title);
    }
    return bar;
}

void XMenuBarPeer::Fill(wxMenu& menu, const std::vector<MenuEntry>& entries)
{
    for (const MenuEntry& entry : entries)
    {
        switch (entry.kind)
        {
        case MenuEntry::Kind::Command:
            (void)XMenuEntries::AppendCommand(menu, entry.number, wxString::FromUTF8(entry.text),
                                              true, entry.checked);
            break;
        case MenuEntry::Kind::Popup:
        {
            auto* popup = new wxMenu;
            // Recurses, so sub-menus nest as deep as the template does.
            Fill(*popup, entry.entries);
            (void)menu.AppendSubMenu(popup, wxString::FromUTF8(entry.text));
            break;
        }
        case MenuEntry::Kind::Separator:
            (void)menu.AppendSeparator();
            break;
        }
    }
}

int XMenuBarPeer::GetTopCount()
{
    return int(m_bar.GetMenuCount());
}

QMenuBar::Popup XMenuBarPeer::GetTopPopup(int index)
{
    return AsPopup(m_bar.GetMenu(std::size_t(index)));
}

int XMenuBarPeer::GetCount(QMenuBar::Popup popup)
{
    // Separators count too, which matches the positions GetControl takes: 0 up to this count less
    // one.
    return int(AsMenu(popup)->GetMenuItemCount());
}

QMenuBar::Control XMenuBarPeer::GetControl(QMenuBar::Popup popup, int index)
{
    return reinterpret_cast<QMenuBar::Control>(
        AsMenu(popup)->FindItemByPosition(std::size_t(index)));
}

QMenuBar::Popup XMenuBarPeer::GetPopup(QMenuBar::Control control)
{
    // An entry without a sub-menu yields a null handle, which callers can use to tell commands
    // from pop-ups.
    return AsPopup(AsItem(control)->GetSubMenu());
}

int XMenuBarPeer::GetNumber(QMenuBar::Control control)
{
    return XMenuEntries::GetNumber(*AsItem(control));
}

NString XMenuBarPeer::GetCaption(QMenuBar::Control control)
{
    // "&Open\tCtrl+O" gives "&Open": the accelerator goes, the access-key mark stays.
    const wxString label = AsItem(control)->GetItemLabel().BeforeFirst('\t');
    const wxScopedCharBuffer text = label.utf8_str();
    NString caption;
    caption.SetText(text.data(), int(text.length()));
    return caption;
}

void XMenuBarPeer::SetEnabled(QMenuBar::Control control, bool enabled)
{
    AsItem(control)->Enable(enabled);
}

// Checking a plain entry makes XMenuEntries::Check destroy it and insert a new one at the same
// position. The handle passed in is then dead; get a fresh one from GetControl.
void XMenuBarPeer::SetChecked(QMenuBar::Control control, bool checked)
{
    (void)XMenuEntries::Check(AsItem(control), checked);
}

bool XMenuBarPeer::IsChecked(QMenuBar::Control control)
{
    const wxMenuItem* item = AsItem(control);
    // wx allows IsChecked on checkable items only, hence the test before it.
    return item->IsCheckable() && item->IsChecked();
}

void XMenuBarPeer::SetCaption(QMenuBar::Control control, const NBaseString& caption)
{
    wxMenuItem* item = AsItem(control);
    // The accelerator stays.
    const wxString accelerator = item->GetItemLabel().AfterFirst('\t');
    // With "Undo\tCtrl+Z" and the caption "Undo Move", the label ends as "Undo Move\tCtrl+Z".
    wxString label = XMenuEntries::Label(caption);
    if (!accelerator.empty())
        label << '\t' << accelerator;
    item->SetItemLabel(label);
}

void XMenuBarPeer::SetShortcutText(QMenuBar::Control control, const NBaseString& text)
{
    wxMenuItem* item = AsItem(control);
    const wxString old = item->GetItemLabel();
    // Starting from the bare caption means an empty text removes the accelerator.
    wxString label = old.BeforeFirst('\t');
    if (text.GetLength() > 0)
        label << '\t' << wxString::FromUTF8(text.GetText(), std::size_t(text.GetLength()));
    // An unchanged label is not set again, which spares the toolkit the update.
    if (label != old)
        item->SetItemLabel(label);
}

void XMenuBarPeer::Remove(QMenuBar::Control control)
{
    wxMenuItem* item = AsItem(control);
    // Destroy deletes the item along with its sub-menu, so handles to it or to anything below it
    // are dead afterwards.
    item->GetMenu()->Destroy(item);
}
