#pragma once

#include "ui/QMenuBar.h"

#include <vector>

struct MenuEntry;
struct MenuTemplate;
class wxMenu;
class wxMenuBar;

/// The main frame's wxMenuBar as QMenuBar sees it: pop-ups are wxMenus, entries wxMenuItems,
/// captions the item labels cut at the tab before an accelerator. User-interface thread only.
class XMenuBarPeer : public QMenuBar::Peer
{
public:
    /// Over bar, which must outlive the peer's use.
    explicit XMenuBarPeer(wxMenuBar& bar) : m_bar(bar) {}

    /// A new menu bar from the menu resource: its pop-ups become the bar's menus (top-level
    /// commands have no place in a wx bar and are left out).
    [[nodiscard]] static wxMenuBar* Build(const MenuTemplate& menu);
    /// Appends entries to menu.
    static void Fill(wxMenu& menu, const std::vector<MenuEntry>& entries);

    int GetTopCount() override;
    QMenuBar::Popup GetTopPopup(int index) override;
    int GetCount(QMenuBar::Popup popup) override;
    QMenuBar::Control GetControl(QMenuBar::Popup popup, int index) override;
    QMenuBar::Popup GetPopup(QMenuBar::Control control) override;
    int GetNumber(QMenuBar::Control control) override;
    NString GetCaption(QMenuBar::Control control) override;
    void SetEnabled(QMenuBar::Control control, bool enabled) override;
    void SetChecked(QMenuBar::Control control, bool checked) override;
    bool IsChecked(QMenuBar::Control control) override;
    void SetCaption(QMenuBar::Control control, const NBaseString& caption) override;
    void Remove(QMenuBar::Control control) override;
    /// As the menu's accelerator text, after a tab.
    void SetShortcutText(QMenuBar::Control control, const NBaseString& text) override;

private:
    wxMenuBar& m_bar;
};
