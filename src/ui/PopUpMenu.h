#pragma once

#include "base/NDynamicArray.h"
#include "base/QPoint.h"
#include "base/QRect.h"

#include <memory>

class Menu;
class MenuItem;
class NBaseString;
class QBaseWindow;

/// A native pop-up menu made from a Menu (or a menu resource) and shown once: Track returns the
/// chosen command number to the caller instead of sending it. Between construction and tracking
/// the caller may grey and check entries by command number. User-interface thread only.
class PopUpMenu
{
public:
    /// The toolkit's pop-up menu as this layer fills, adjusts and shows it; entries are
    /// addressed by command number, the first match wins.
    class Native
    {
    public:
        virtual ~Native() = default;
        /// A command entry; its image is the command's icon (CommandIcons), if any.
        virtual void AppendItem(int number, const NBaseString& text, bool enabled,
                                bool checked) = 0;
        virtual void AppendSeparator() = 0;
        /// An entry that opens submenu, which it takes.
        virtual void AppendSubMenu(std::unique_ptr<Native> submenu, const NBaseString& title,
                                   bool enabled, bool checked) = 0;
        /// The number of entries (separators and pop-up entries included).
        [[nodiscard]] virtual int GetCount() = 0;
        /// The command number of the entry at position; -1 for separators and pop-up entries.
        [[nodiscard]] virtual int GetNumber(int position) = 0;
        virtual void EnableItem(int number, bool enabled) = 0;
        virtual void CheckItem(int number, bool checked) = 0;
        /// Shows the menu centred on the screen point, with its bottom there when bottomAligned
        /// (else its top), owned by the main frame, until the user chooses or cancels; the
        /// chosen number, 0 for none. The click that closes the menu reaches no window.
        virtual int Track(const QPoint& point, bool bottomAligned) = 0;
        /// Shows the menu owned by window's native window with its top-left corner at the
        /// screen rectangle's (left, bottom), or with beside at its (right, top); the chosen
        /// number, 0 for none.
        virtual int TrackAtRect(QBaseWindow& window, const QRect& rect, bool beside) = 0;
    };

    /// Makes native menus; the native layer installs one.
    class Factory
    {
    public:
        virtual ~Factory() = default;
        /// An empty native pop-up menu; null when the toolkit cannot make one.
        [[nodiscard]] virtual std::unique_ptr<Native> Create() = 0;
        /// Fills out (reset, externally owned) from the menu resource with that identifier;
        /// false when there is none.
        [[nodiscard]] virtual bool LoadMenu(int identifier, Menu& out) = 0;
    };

    /// The native menu of menu's items (CreateNativePopupMenu); none when the toolkit cannot
    /// make one.
    explicit PopUpMenu(const Menu& menu);
    /// The native menu of the menu resource with that identifier; none when there is no such
    /// resource.
    explicit PopUpMenu(int menuResource);
    PopUpMenu(const PopUpMenu&) = delete;
    PopUpMenu& operator=(const PopUpMenu&) = delete;
    /// Destroys the native menu when it was never tracked.
    virtual ~PopUpMenu();

    /// Native::Track; 0 without a native menu. The native menu is used up.
    int Track(const QPoint& screenPoint, bool bottomAligned = false);
    /// Native::TrackAtRect; 0 without a native menu. The native menu is used up.
    int TrackAtRect(QBaseWindow& window, const QRect& rect, bool beside = false);

    /// Greys the entry when enabled is false.
    void EnableItem(int number, bool enabled);
    void EnableItem(int number) { EnableItem(number, true); }
    /// Every entry by the number at each position, from the last position to the first.
    void EnableAll(bool enabled);
    /// Enables the entry, then sets or clears its check.
    void CheckItem(int number, bool checked);

    /// The native menu; null when there is none (also once tracked).
    [[nodiscard]] Native* GetCMenu() const { return m_native.get(); }

    /// Installs factory (null: none) and answers the one it replaces; not owned.
    static Factory* Install(Factory* factory);
    [[nodiscard]] static Factory* GetFactory();

private:
    std::unique_ptr<Native> m_native; // null when none
};

/// A native menu filled with items (AppendNativeMenuItems); null without a factory or when the
/// toolkit cannot make one.
[[nodiscard]] std::unique_ptr<PopUpMenu::Native>
CreateNativePopupMenu(const NDynamicArray<MenuItem*>& items);
/// Appends the items in order. A command entry shows the item's text, else the registered
/// command's name, and is left out when both are empty; with a registered command its state is
/// the command's (greyed unless it can run, checked when its toggle state is set), else the
/// item's. A sub-menu entry shows its menu's title and the item's states; a separator is one.
void AppendNativeMenuItems(PopUpMenu::Native* native, const NDynamicArray<MenuItem*>& items);
