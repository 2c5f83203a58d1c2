#pragma once

#include <wx/frame.h>

#include <functional>
#include <memory>
#include <vector>

class NFilePathArray;
class QApplication;
class XMainStatusBar;
class wxCloseEvent;
class wxDropFilesEvent;
class wxKeyEvent;
class wxAuiManager;
class XDockingManager;
class wxMenuEvent;
class XMenuBarPeer;
class XStatusBarProgress;
class XToolBar;
class wxIdleEvent;
class wxSizeEvent;

/// The program's main frame as the application sees it: menu and toolbar events carry command
/// numbers (through XCommandIds) into the command chain, the application reaches the frame
/// through QApplication::MainFrame, and the frame's status bar gives way to the progress bar
/// while a status-bar progress scope (display kind 1) runs. One exists at a time.
class XMainFrame : public wxFrame
{
public:
    /// What the program does when the frame is asked to close, a key is pressed in it, files
    /// are dropped on it, and after each of its idle passes. Each may be empty.
    struct Handlers
    {
        /// False keeps the frame open (when the close may be refused).
        std::function<bool()> close;
        /// A key with its modifiers (AcceleratorEntry) as a virtual key; true takes the key.
        std::function<bool(int modifiers, int virtualKey)> key;
        std::function<void(const NFilePathArray& paths)> dropFiles;
        std::function<void()> idle;
    };

    /// Attaches itself to the application when one exists.
    explicit XMainFrame(const wxString& title, const wxPoint& position = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize);
    ~XMainFrame() override;

    /// The main frame; null when none exists.
    [[nodiscard]] static XMainFrame* Get();

    /// Becomes application's main frame (for an application built after the frame).
    void AttachTo(QApplication& application);

    /// Shows or hides the frame; see wxFrame::Show.
    bool Show(bool show = true) override;
    /// Runs work once the frame's window has been mapped on the screen (under a window
    /// manager: once the manager has taken the frame), from the event loop; at once when it
    /// was mapped before. A later call replaces work still waiting.
    void CallWhenMapped(std::function<void()> work);
    /// The frame's window has been mapped on the screen since the frame was made.
    [[nodiscard]] bool IsMapped() const { return m_mapped; }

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
    /// The image area's window: an empty panel that takes the keyboard focus, so that the frame's
    /// keys reach the frame while nothing else has it, placed as the docking layer's centre pane.
    /// Made on first use; the frame's child.
    [[nodiscard]] wxWindow& GetImageArea();
    /// The image area's window when it was made, else null.
    [[nodiscard]] wxWindow* FindImageArea() const { return m_imageArea; }
    /// The frame's toolbars take their command states at each idle time, the last added first;
    /// a toolbar adds itself when made and removes itself when it goes.
    void AddToolBar(XToolBar& toolBar);
    void RemoveToolBar(XToolBar& toolBar);
    /// The toolbars take the toolbar options (ToolBarOptions) again; run when they change.
    void ApplyToolBarOptions();
    /// Keeps the layout of the frame's panes (SavePerspective) in the settings store, under
    /// "CommandBars" of the current user; false when the store refuses it.
    bool SaveBarLayout();
    /// Lays the panes out as last saved, each bar at its own size; false, changing nothing,
    /// when no layout was saved or it cannot be read. Panes the layout does not know stay.
    bool RestoreBarLayout();

    [[nodiscard]] XStatusBarProgress& GetProgressDisplay() const { return *m_progress; }

    void SetHandlers(Handlers handlers) { m_handlers = std::move(handlers); }
    /// The frame's own status bar: paneCount text panes (XMainStatusBar), also what
    /// QApplication::GetMainStatusBar answers.
    XMainStatusBar& CreateMainStatusBar(int paneCount);
    /// The bar made by CreateMainStatusBar; null before.
    [[nodiscard]] XMainStatusBar* GetMainStatusBar() const { return m_mainStatusBar; }
    /// The size of the work area of the frame's display less margin in width and height,
    /// centred on the screen.
    void PlaceOnWorkArea(int margin);
    /// The toolbar panes, in the order they were added, in one row at the top.
    void DockToolBarsInRow();
    /// The left-button presses, releases and double clicks and the right-button presses that
    /// are pending for the frame's own window are dropped (those that arrive before the loop
    /// next falls idle).
    void DiscardPendingClicks();
    /// The modifiers of a key event as AcceleratorEntry modifiers (Shift 1, Ctrl 2, Alt 4).
    [[nodiscard]] static int GetKeyModifiers(const wxKeyEvent& event);

protected:
    /// Both status bars (the frame's own and the progress bar) are bars, whichever shows: the
    /// frame's single client window still fills the client area.
    bool IsOneOfBars(const wxWindow* window) const override;
    /// Drops the clicks that DiscardPendingClicks discards.
    bool TryBefore(wxEvent& event) override;

private:
    class Peer;

    void OnMenu(wxCommandEvent& event);
    void OnMenuOpen(wxMenuEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnDropFiles(wxDropFilesEvent& event);
    /// The application learns whether the frame is maximised.
    void OnSize(wxSizeEvent& event);
    /// The application's menu bar lets go of this frame's bar. Not named DetachMenuBar: that
    /// would hide the frame's own, with which SetMenuBar takes the old bar out of the window.
    void DetachMenuBarPeer();
    /// The toolkit's handler of the window's map event; frame is the XMainFrame.
    static int OnMapEvent(void* widget, void* event, void* frame);

    std::unique_ptr<Peer> m_peer;
    std::unique_ptr<XStatusBarProgress> m_progress;
    QApplication* m_application = nullptr; // not owned; the one attached to
    std::unique_ptr<XMenuBarPeer> m_menuBarPeer; // over the frame's bar; null before LoadMenu
    std::unique_ptr<wxAuiManager> m_aui;          // null until asked for
    std::unique_ptr<XDockingManager> m_docking;   // null until asked for
    wxWindow* m_imageArea = nullptr;              // a child of the frame; null until asked for
    std::vector<XToolBar*> m_toolBars;            // not owned
    XMainStatusBar* m_mainStatusBar = nullptr;    // a child of the frame
    Handlers m_handlers;
    bool m_discardingClicks = false; // until the next idle pass
    std::function<void()> m_previousOptionsListener; // given back at destruction
    unsigned long m_mapHandler = 0;                  // the toolkit's handler; 0 when none
    bool m_mapped = false;
    std::function<void()> m_whenMapped;
};
