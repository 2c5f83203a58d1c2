#pragma once

#include "app/KeyboardShortcuts.h"
#include "ui/QToolBar.h"

#include <functional>
#include <memory>
#include <vector>

class Application;
class QStatusBarPeer;
class StatusBarApplicationGalvora;

/// What the main frame does above the toolkit: its four toolbars and their layout, the sheet
/// mode with the menu and toolbars that follow it, the shortcut keys, the creation of the
/// application and the close sequence. The native frame is reached through Frame.
/// User-interface thread only.
class MainFrameGalvora
{
public:
    /// The native main frame as this class uses it.
    class Frame
    {
    public:
        virtual ~Frame() = default;
        /// Shows the menu resource as the menu bar, the application's edits replayed on it.
        virtual bool LoadMenu(int identifier) = 0;
        /// The native bar of a new toolbar pane titled title; the saved layout knows it by barId.
        [[nodiscard]] virtual std::unique_ptr<QToolBar::Peer>
        MakeToolBarPeer(const NBaseString& title, int barId) = 0;
        /// The saved layout of the frame's bars; false when none was saved (the first run).
        virtual bool RestoreBarLayout() = 0;
        /// Docks the toolbars, in their order, in one row under the menu bar.
        virtual void DockToolBarsInRow() = 0;
        /// Keeps the layout for the next start; false when it could not be kept.
        virtual bool SaveBarLayout() = 0;
    };

    /// The toolbar numbers: the layout knows the bars by them.
    static constexpr int kToolsBar = 998;
    static constexpr int kEditPeaksBar = 996;
    static constexpr int kDetectAndMatchBar = 995;
    /// The shortcut table of the frame.
    static constexpr int kAccelerators = 283;

    /// statusBar: the frame's main bar (not owned).
    MainFrameGalvora(Frame& frame, QStatusBarPeer& statusBar);
    MainFrameGalvora(const MainFrameGalvora&) = delete;
    MainFrameGalvora& operator=(const MainFrameGalvora&) = delete;
    /// The application, when still there, goes before the toolbars.
    ~MainFrameGalvora();

    /// The user's toolbar options and shortcut keys (the accelerator table with the user's
    /// changes), the four toolbars of their lists, then the saved layout or, on the first run,
    /// one row.
    bool CreateToolBars();
    /// Creates the application; the frame's menu bar becomes its menu bar. While it lives, the
    /// image area's requests to refresh the command bars update the sheet mode and the
    /// toolbars' states (RefreshCommandBars).
    void CreateApplication();
    /// UpdateSheetMode, then the toolbars take their commands' states.
    void RefreshCommandBars();
    /// Null before CreateApplication and after a confirmed close.
    [[nodiscard]] Application* GetApplication() const { return m_application.get(); }

    /// Computes the sheet mode (1 no sheet or the image pool, 8 detection window open, 4 peak
    /// editing, else 2); applies it when it changed.
    bool UpdateSheetMode();
    /// Menu 441 in mode 1, else 104; the "Landmark" button, the optional toolbars and their
    /// buttons as the mode allows them; "Move" as mouse mode; the menu edits again and the
    /// toolbars' states. changed: the toolbar the user has just shown or hidden (shown tells
    /// how), or null. False before the first mode is known.
    bool ApplySheetMode(QToolBar* changed, bool shown = false);
    [[nodiscard]] int GetMenuId() const;

    /// The command of the first shortcut of the key with exactly those modifiers
    /// (AcceleratorEntry) is sent through the command chain; false when the key has none.
    bool RunAccelerator(int modifiers, int virtualKey);
    /// The shortcut keys in use; a change shows in the menus after ShowMenuShortcuts.
    [[nodiscard]] KeyboardShortcuts& GetShortcuts() { return m_shortcuts; }
    /// Every menu entry shows its command's first shortcut key.
    void ShowMenuShortcuts();
    /// After the customisation was accepted: the menu edits again, the shortcut keys in the
    /// menus, then RefreshToolBars.
    void ApplyCustomization();
    /// The toolbars take their commands' states, the last first.
    void RefreshToolBars();
    /// The frame of the running program; null when none.
    [[nodiscard]] static MainFrameGalvora* Get();
    /// The exit sequence: the application's consent, the layout kept, the application deleted
    /// (which writes the preference files), the global undo list emptied. False when refused:
    /// nothing has changed.
    bool Close();

    [[nodiscard]] const std::vector<std::unique_ptr<QToolBar>>& GetToolBars() const
    {
        return m_toolBars;
    }
    /// The toolbar of that number; null when none.
    [[nodiscard]] QToolBar* FindToolBar(int barId) const;
    [[nodiscard]] StatusBarApplicationGalvora& GetStatusBar() const { return *m_statusBar; }

private:
    class PaneStatus;

    Frame& m_frame;
    std::unique_ptr<StatusBarApplicationGalvora> m_statusBar;
    std::unique_ptr<PaneStatus> m_paneStatus; // installed while the frame lives
    std::vector<std::unique_ptr<QToolBar>> m_toolBars;
    std::vector<int> m_barIds; // parallel to m_toolBars
    std::unique_ptr<Application> m_application;
    /// Allows reporting a refused toolbar change; off while the mode is applied.
    bool m_reportRefused = true;
    KeyboardShortcuts m_shortcuts;
    std::function<void()> m_previousRefresh; // the image area's refresh before the application
    /// Deletes the application, the image area's refresh given back first.
    void DeleteApplication();
};
