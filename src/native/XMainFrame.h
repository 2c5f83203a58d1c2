#pragma once

#include <wx/frame.h>

#include <memory>
#include <vector>

class QApplication;
class wxAuiManager;
class XDockingManager;
class wxMenuEvent;
class XMenuBarPeer;
class XStatusBarProgress;
class XToolBar;
class wxIdleEvent;

/// The program's main frame as the application sees it: menu and toolbar events carry command
/// numbers (through XCommandIds) into the command chain, the application reaches the frame
/// through QApplication::MainFrame, and the frame's status bar gives way to the progress bar
/// while a status-bar progress scope (display kind 1) runs. One exists at a time.
class XMainFrame : public wxFrame
{
public:
    /// Attaches itself to the application when one exists.
    explicit XMainFrame(const wxString& title, const wxPoint& position = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize);
    ~XMainFrame() override;

    /// The main frame; null when none exists.
    [[nodiscard]] static XMainFrame* Get();

    /// Becomes application's main frame (for an application built after the frame).
    void AttachTo(QApplication& application);

    /// Sends number as if its menu entry had been chosen.
    void SendCommandNumber(int number);

    /// Replaces the menu bar by one built from the menu resource with that identifier, makes it
    /// the application's menu bar and replays its log onto it; false, changing nothing, when
    /// there is no such resource.
    bool LoadMenu(int identifier);
    /// The application's menu bar sets the enable and check states (QApplication::
    /// UpdateCommands); the frame runs it whenever one of its menus opens.
    void UpdateCommands();

    /// The frame's one docking manager (toolbars and docking panes), made on first use.
    [[nodiscard]] wxAuiManager& GetAuiManager();
    /// The docking panes of the frame for the application's docking manager (its layer), made
    /// on first use and gone before the frame.
    [[nodiscard]] XDockingManager& GetDockingLayer();
    /// The frame's toolbars take their command states at each idle time, the last added first;
    /// a toolbar adds itself when made and removes itself when it goes.
    void AddToolBar(XToolBar& toolBar);
    void RemoveToolBar(XToolBar& toolBar);
    /// Keeps the layout of the frame's panes (SavePerspective) in the settings store, under
    /// "CommandBars" of the current user; false when the store refuses it.
    bool SaveBarLayout();
    /// Lays the panes out as last saved, each bar at its own size; false, changing nothing,
    /// when no layout was saved or it cannot be read. Panes the layout does not know stay.
    bool RestoreBarLayout();

    [[nodiscard]] XStatusBarProgress& GetProgressDisplay() const { return *m_progress; }

protected:
    /// Both status bars (the frame's own and the progress bar) are bars, whichever shows: the
    /// frame's single client window still fills the client area.
    bool IsOneOfBars(const wxWindow* window) const override;

private:
    class Peer;

    void OnMenu(wxCommandEvent& event);
    void OnMenuOpen(wxMenuEvent& event);
    void OnIdle(wxIdleEvent& event);
    /// The application's menu bar lets go of this frame's bar.
    void DetachMenuBar();

    std::unique_ptr<Peer> m_peer;
    std::unique_ptr<XStatusBarProgress> m_progress;
    QApplication* m_application = nullptr; // not owned; the one attached to
    std::unique_ptr<XMenuBarPeer> m_menuBarPeer; // over the frame's bar; null before LoadMenu
    std::unique_ptr<wxAuiManager> m_aui;          // null until asked for
    std::unique_ptr<XDockingManager> m_docking;   // null until asked for
    std::vector<XToolBar*> m_toolBars;            // not owned
};
