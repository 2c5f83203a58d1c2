#pragma once

#include "ui/PopUpMenu.h"

#include <wx/gdicmn.h>

#include <memory>

class wxMenu;
class wxWindow;

/// A pop-up menu over a wxMenu, shown with wxWindow::GetPopupMenuSelectionFromUser. Entries
/// carry XCommandIds ids, never command numbers. User-interface thread only.
class XPopUpMenu : public PopUpMenu::Native
{
public:
    /// Makes the native menus of PopUpMenu; menu resources come from MenuResources.
    class Factory : public PopUpMenu::Factory
    {
    public:
        [[nodiscard]] std::unique_ptr<PopUpMenu::Native> Create() override;
        [[nodiscard]] bool LoadMenu(int identifier, Menu& out) override;
    };

    XPopUpMenu();
    ~XPopUpMenu() override;

    void AppendItem(int number, const NBaseString& text, bool enabled, bool checked) override;
    void AppendSeparator() override;
    void AppendSubMenu(std::unique_ptr<Native> submenu, const NBaseString& title, bool enabled,
                       bool checked) override;
    [[nodiscard]] int GetCount() override;
    [[nodiscard]] int GetNumber(int position) override;
    void EnableItem(int number, bool enabled) override;
    void CheckItem(int number, bool checked) override;
    int Track(const QPoint& point, bool bottomAligned) override;
    int TrackAtRect(QBaseWindow& window, const QRect& rect, bool beside) override;

    /// Shows the menu owned by owner with its top-left corner at the screen point; the chosen
    /// command number, 0 for none. Mouse button presses still queued for owner's window when
    /// the menu closes are dropped, so the click that closed it reaches no window.
    int TrackAt(wxWindow& owner, const wxPoint& screenPoint);
    /// The menu's size as it will show: an estimate from its labels in owner's font (wx cannot
    /// measure a menu before it shows).
    [[nodiscard]] wxSize EstimateSize(wxWindow& owner) const;

    [[nodiscard]] wxMenu& GetMenu() const { return *m_menu; }

private:
    std::unique_ptr<wxMenu> m_menu;
};
