#pragma once

#include "ui/QDockingManager.h"

#include <wx/aui/framemanager.h>
#include <wx/event.h>
#include <wx/weakref.h>

#include <memory>
#include <vector>

class XDockingManager;
class XMainFrame;
struct XDockingGroup;
class wxAuiManagerEvent;
class wxAuiNotebook;
class wxAuiNotebookEvent;
class wxChildFocusEvent;
class wxIdleEvent;
class wxPanel;
class wxSizeEvent;
class wxSizer;
class wxWindow;

/// The pane of one docked window: a tab page holding the window's client panel, in one tab
/// group of its layer (none while closed). The window's frame stays hidden while it is docked.
class XDockingManager_Window : public QDockingManager::Pane
{
public:
    XDockingManager_Window(XDockingManager& layer, QBaseWindow& window, int side, wxPanel& page,
                           const QRect& windowRect);
    ~XDockingManager_Window() override;

    [[nodiscard]] bool IsOpen() override;
    [[nodiscard]] bool IsFloating() override;
    [[nodiscard]] int GetSide() override;
    [[nodiscard]] int GetGroupCount() override;
    [[nodiscard]] QRect GetScreenRect() override;
    [[nodiscard]] bool IsAutoHidden() override;
    [[nodiscard]] bool IsSlidOut() override;
    [[nodiscard]] bool IsMaximized() override;
    Pane* GetGroup(NDynamicArray<Pane*>& out) override;

    /// Back in the layout when it was closed (into the bar when it was auto-hidden), then its
    /// tab selected and activated; slid out when its group is auto-hidden.
    void Show() override;
    /// Out of the layout until the next Show.
    void Hide() override;
    void SetTitle(const NBaseString& title) override;
    /// Auto-hidden and not slid out.
    [[nodiscard]] bool IsMinimized() override;
    /// Into the auto-hide bar, or back out of it.
    void Minimize() override;

    /// The tab page; it holds the window's client panel until the window is released.
    [[nodiscard]] wxPanel* GetPage() const { return m_page; }
    [[nodiscard]] const wxString& GetCaption() const { return m_caption; }

private:
    friend class XDockingManager;

    XDockingManager& m_layer;
    wxPanel* m_page;            // the frame's child; destroyed with the pane
    wxString m_caption;
    QRect m_windowRect;         // the window's frame when it was docked
    wxSize m_layoutExtent{0, 0}; // what the window's controls need (XWindowPeer)
    XDockingGroup* m_group = nullptr;  // null while closed
    XDockingGroup* m_former = nullptr; // the group it left when hidden, while that group lives
    wxAuiPaneInfo m_formerPlace; // that group's place then
    bool m_closed = false;      // hidden through Hide (not with all the others)
};

/// The docking panes of the main frame over its wxAuiManager, as QDockingManager drives them: a
/// tab group is one AUI pane holding a wxAuiNotebook whose pages are the windows' client panels;
/// the side rule is the panes' dockable flags, and what AUI moves is read back and reported as
/// pane events (a forbidden move is put back); tab drags between groups ask the manager first.
/// Auto-hidden groups are buttons on a thin strip at their edge; a button slides its pane out
/// over the frame until the focus leaves it. User-interface thread only.
class XDockingManager : public wxEvtHandler, public QDockingManager::Layer
{
public:
    /// Becomes manager's layer over frame's AUI manager.
    XDockingManager(XMainFrame& frame, QDockingManager& manager);
    ~XDockingManager() override;
    XDockingManager(const XDockingManager&) = delete;
    XDockingManager& operator=(const XDockingManager&) = delete;

    /// The image area becomes the frame's centre pane (unless the frame has one).
    void SetImageArea(wxWindow& area);

    [[nodiscard]] QDockingManager::Pane* CreatePane(QBaseWindow& window, int side) override;
    void DockPane(QDockingManager::Pane& pane, int side, QDockingManager::Pane* relativeTo,
                  bool besideImageArea) override;
    void AttachPane(QDockingManager::Pane& pane, QDockingManager::Pane& target) override;
    void FloatPane(QDockingManager::Pane& pane, const QRect& rect) override;
    void ToggleAutoHide(QDockingManager::Pane& pane) override;
    void ReleaseWindow(QDockingManager::Pane& pane, QBaseWindow& window) override;
    void DestroyPane(QDockingManager::Pane& pane) override;
    void FloatGroup(QDockingManager::Pane& pane) override;
    void Redock(QDockingManager::Pane& pane) override;
    void SlideOut(QDockingManager::Pane& pane) override;
    void SlideIn(QDockingManager::Pane& pane) override;
    void SetMaximized(QDockingManager::Pane& pane, bool maximize) override;
    void Detach(QDockingManager::Pane& pane) override;

    /// Reads back what AUI moved since the last look and reports it (runs at idle time too).
    void ReadBackLayout();

    /// The AUI pane of the pane's tab group; null while the pane is closed.
    [[nodiscard]] wxAuiPaneInfo* GetGroupPaneInfo(const QDockingManager::Pane& pane);
    /// The notebook of the pane's tab group; null while the pane is closed.
    [[nodiscard]] wxAuiNotebook* GetNotebook(const QDockingManager::Pane& pane);
    /// The strip of auto-hidden panes at a side (QDockingManager::kTop .. kBottom).
    [[nodiscard]] wxPanel* GetAutoHideStrip(int side) const { return m_strips[side]; }
    /// The panel a pane slides out in.
    [[nodiscard]] wxPanel* GetSlideOutPanel() const { return m_slideOut; }

    /// Program side (0 top, 1 left, 2 right, 3 bottom) to AUI's direction and back (kNoSide for
    /// anything else).
    [[nodiscard]] static int ToAuiDirection(int side);
    [[nodiscard]] static int FromAuiDirection(int direction);

private:
    friend class XDockingManager_Window;
    using Window = XDockingManager_Window;
    using Group = XDockingGroup;

    [[nodiscard]] wxAuiManager& Aui();
    [[nodiscard]] static Group* GroupOf(const QDockingManager::Pane& pane);
    [[nodiscard]] Group& NewGroup();
    /// The group's smallest size: the largest that its windows ask for when docked, with the
    /// tabs, and never below the layer's default.
    [[nodiscard]] wxSize DockedMinimum(Group& group);
    /// The pane leaves its group (the group goes when it is empty and nobody returns to it).
    void RemoveFromGroup(Window& pane);
    void AddToGroup(Window& pane, Group& group, bool select);
    /// The group's pane, dockable flags, caption and buttons after a change of its panes.
    void RefreshGroup(Group& group);
    /// The group's least extent along its dock (its height in a dock at the left or right,
    /// else its width) while it shares the dock: its docked minimum, and at least the tool bar
    /// of each of its windows over a drawing area, with the tabs.
    [[nodiscard]] int SharingMinimum(Group& group, bool vertical);
    /// The groups that share a dock keep their least extents along it, or, where the dock has
    /// too little room for them all, shares of the room in their proportion.
    void BalanceDocks();
    /// What the group's notebook needs so that every page holds its window's layout: the
    /// largest layout extent plus the notebook around the pages; (0, 0) when none is known.
    [[nodiscard]] wxSize NeededBodySize(Group& group);
    /// A docked group grows across its side until its pages hold their windows' layouts (at
    /// most half the frame); the user may narrow it again.
    void FitGroup(Group& group);
    [[nodiscard]] Window* SelectedOf(Group& group);
    [[nodiscard]] std::vector<Window*> PanesOf(Group& group);
    [[nodiscard]] Window* FindPane(const wxWindow* page);
    [[nodiscard]] Group* FindGroup(const wxWindow* window);
    [[nodiscard]] bool IsAlive(const Window* pane) const;
    /// Sends a pane event to the manager; whether it was cancelled.
    bool Notify(int action, Window& pane, int side = QDockingManager::kNoSide,
                Window* target = nullptr);
    void NotifyAll(int action, Group& group, int side = QDockingManager::kNoSide);
    /// Remembers the group's place as what the layer did (no event for it later).
    void Known(Group& group);
    void UpdateLayout();
    void ReadBack(Group& group);
    /// Deletes the groups that are empty and that no hidden pane returns to, later.
    void ScheduleCleanUp();
    void CleanUp();

    void RefreshStrip(int side);
    /// The pane slid out goes back into its bar.
    void SlideIn();
    void PlaceSlideOut();
    /// Closes the pane as its close button does: closing, then closed unless refused.
    void ClosePane(Window& pane);
    void ShowPane(Window& pane);
    /// Out of its group, remembering the group to return to.
    void TakeOut(Window& pane);
    /// Runs f later (after the toolkit's handler that asked for it) unless pane went meanwhile.
    template <class F> void Later(Window* pane, F f);

    void OnPaneButton(wxAuiManagerEvent& event);
    void OnPaneClose(wxAuiManagerEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnChildFocus(wxChildFocusEvent& event);
    void OnFrameSize(wxSizeEvent& event);
    void OnAllowDrop(wxAuiNotebookEvent& event, Group& target);
    void OnDragDone(wxAuiNotebookEvent& event);
    void OnPageChanged(wxAuiNotebookEvent& event);
    void OnTabRightDown(wxAuiNotebookEvent& event);
    void OnNotebookButton(wxAuiNotebookEvent& event);

    XMainFrame& m_frame;
    QDockingManager& m_manager;
    std::vector<std::unique_ptr<Window>> m_panes;
    std::vector<std::unique_ptr<Group>> m_groups;
    wxPanel* m_strips[4] = {};  // the frame's children, AUI panes
    wxPanel* m_slideOut;        // the frame's child, over the other panes while shown
    Group* m_slidOut = nullptr; // the group slid out, if any
    int m_nextGroup = 1;
    bool m_cleanUpPending = false;
};
