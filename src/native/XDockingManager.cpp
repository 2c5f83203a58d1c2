/*
 * Docks application windows in the main frame through wxAUI. A docked window's client panel moves
 * into a page, the page into a notebook, and the notebook's group is one AUI pane that can be
 * docked, floated or auto-hidden behind a strip of buttons. Layer calls that move a group change
 * its pane info, update AUI and store the outcome as the group's known place. The idle handler
 * compares AUI's state with that record, reports what the user moved and puts back what a handler
 * refuses. Clicks and menus run after their event, because they may destroy the control that
 * raised it.
 */
#include "native/XDockingManager.h"

#include "native/XApplication.h"
#include "native/XMainFrame.h"
#include "native/XText.h"
#include "native/XWindowPeer.h"
#include "ui/QBaseWindow.h"
#include "ui/QDockedMinimum.h"

#include <wx/app.h>
#include <wx/aui/auibook.h>
#include <wx/aui/dockart.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdint>
#include <map>

namespace
{
/// AUI layers: panes beside the image area, panes at the frame's edges, the auto-hide strips
/// outside them (toolbars lie further out).
constexpr int kBesideImageLayer = 0;
constexpr int kEdgeLayer = 1;
constexpr int kStripLayer = 3;
/// What a tab group keeps of its dock unless a window asks for more.
const wxSize kGroupMinimum(60, 40);
/// The least drawing extent of a docked window, below its tool bar, while its tab group shares
/// its dock with others.
constexpr int kDrawingMinimum = 120;
/// A new pane's extent across its side, and the slid-out window's, in pixels.
constexpr int kMinimumExtent = 120;
constexpr int kMaximumExtent = 400;
constexpr int kSlideOutExtent = 260;

constexpr long kNotebookStyle =
    wxAUI_NB_TOP | wxAUI_NB_TAB_MOVE | wxAUI_NB_TAB_EXTERNAL_MOVE | wxAUI_NB_SCROLL_BUTTONS;

/// The manager's rows of docked panes, laid out at its last update; the manager keeps them to
/// itself.
struct DockRows : wxAuiManager
{
    static const wxAuiDockInfoArray& Of(const wxAuiManager& manager)
    {
        // The array is a protected member of wxAuiManager. Named through the derived struct, the
        // expression still has the type of a pointer to a member of the base class, so it applies
        // to a manager that is no DockRows. The result refers to the manager's live array, which
        // the next Update fills anew.
        return manager.*(&DockRows::m_docks);
    }
};

/// A dock at the left or right stacks its panes from top to bottom.
bool StacksVertically(int direction)
{
    return direction == wxAUI_DOCK_LEFT || direction == wxAUI_DOCK_RIGHT;
}

// The right and bottom edges are inclusive: a wxRect at 10, 20 of size 100 by 50 becomes 10, 20,
// 109, 69.
QRect ToQRect(const wxRect& rect)
{
    return QRect(rect.GetLeft(), rect.GetTop(), rect.GetRight(), rect.GetBottom());
}

// The walk starts at the window itself, so a window counts as within itself. A null window is
// within nothing.
bool IsWithin(const wxWindow* window, const wxWindow* ancestor)
{
    for (; window != nullptr; window = window->GetParent())
        if (window == ancestor)
            return true;
    return false;
}

// A pane whose window has been cleared counts as no tool group.
bool IsToolGroup(const QDockingManager::Pane& pane)
{
    const QBaseWindow* window = pane.GetWindow();
    return window != nullptr && QDockingManager::IsToolWindowKind(window->GetDockingKind());
}

/// The caption row of a tab group while it floats or is slid out: the title and the caption
/// buttons AUI's caption would otherwise show.
class CaptionBar : public wxPanel
{
public:
    explicit CaptionBar(wxWindow* parent) : wxPanel(parent, wxID_ANY)
    {
        SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVECAPTION));
        title = new wxStaticText(this, wxID_ANY, wxString());
        title->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_CAPTIONTEXT));
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        // The title takes the spare width, which pushes the buttons to the right end of the row.
        sizer->Add(title, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
        pin = Add(sizer, "Pin", "Dock");
        minimize = Add(sizer, "_", "Minimize");
        maximize = Add(sizer, "\u25A1", "Maximize");
        restore = Add(sizer, "\u2750", "Restore");
        close = Add(sizer, "\u00D7", "Close");
        SetSizer(sizer);
    }

    // The controls are children of the bar, which wx destroys with it. NewGroup binds the buttons,
    // and RefreshGroup decides which of them show and sets the title.
    wxStaticText* title;
    wxButton* pin;
    wxButton* minimize;
    wxButton* maximize;
    wxButton* restore;
    wxButton* close;

private:
    wxButton* Add(wxSizer* sizer, const wxString& label, const wxString& tip)
    {
        auto* button = new wxButton(this, wxID_ANY, label, wxDefaultPosition, wxDefaultSize,
                                    wxBU_EXACTFIT | wxBORDER_NONE);
        button->SetToolTip(tip);
        sizer->Add(button, 0, wxALIGN_CENTER_VERTICAL);
        return button;
    }
};
} // namespace

/// A tab group: one AUI pane (dock) whose body holds our caption row and the notebook of the
/// group's pages. The body lies in the slide-out panel while the group is slid out.
struct XDockingGroup
{
    // The group's AUI pane name. ShowPane writes it back after copying a remembered place, which
    // carries the name of another group.
    wxString name;
    // The window AUI manages and the key for finding the group's pane info. It stays in AUI,
    // hidden, while the group is auto-hidden.
    wxPanel* dock = nullptr;
    wxPanel* body = nullptr;
    CaptionBar* bar = nullptr;
    wxAuiNotebook* notebook = nullptr;
    // While this is set the AUI pane is hidden and the group's pages have buttons on the strip of
    // its edge. Whoever changes it must rebuild that strip.
    bool autoHidden = false;
    int edge = QDockingManager::kLeft; // its side while auto-hidden
    bool maximized = false;            // its floating frame or slid-out window
    wxAuiPaneInfo known;               // its place as last reported or set by the layer
    int returning = 0;                 // hidden panes that come back to it
    int shared = 0; // its least extent along its dock while it shares it with others; 0: none
};

// The pane.

XDockingManager_Window::XDockingManager_Window(XDockingManager& layer, QBaseWindow& window,
                                               int side, wxPanel& page, const QRect& windowRect)
    : Pane(window, side), m_layer(layer), m_page(&page), m_windowRect(windowRect)
{
}

XDockingManager_Window::~XDockingManager_Window() = default;

// Belonging to a group is what makes a pane open, so an auto-hidden pane is open too.
bool XDockingManager_Window::IsOpen()
{
    return m_group != nullptr;
}

// An auto-hidden group does not count as floating. The IsOk test is needed because GetPane answers
// with an invalid info, not with null, for a window AUI does not know.
bool XDockingManager_Window::IsFloating()
{
    if (m_group == nullptr || m_group->autoHidden)
        return false;
    const wxAuiPaneInfo& info = m_layer.Aui().GetPane(m_group->dock);
    return info.IsOk() && info.IsFloating();
}

// Closed and floating panes have no side. An auto-hidden pane reports the edge of its strip, since
// its AUI pane is hidden and no longer tells where the user sees it.
int XDockingManager_Window::GetSide()
{
    if (m_group == nullptr)
        return QDockingManager::kNoSide;
    if (m_group->autoHidden)
        return m_group->edge;
    const wxAuiPaneInfo& info = m_layer.Aui().GetPane(m_group->dock);
    if (!info.IsOk() || info.IsFloating())
        return QDockingManager::kNoSide;
    return XDockingManager::FromAuiDirection(info.dock_direction);
}

int XDockingManager_Window::GetGroupCount()
{
    return m_group != nullptr ? int(m_group->notebook->GetPageCount()) : 0;
}

// The body is measured and not the dock, because the body is what moves into the slide-out panel.
// While it is off the screen, the rectangle handed over by CreatePane is given instead.
QRect XDockingManager_Window::GetScreenRect()
{
    if (m_group != nullptr && m_group->body->IsShownOnScreen())
        return ToQRect(m_group->body->GetScreenRect());
    return m_windowRect;
}

bool XDockingManager_Window::IsAutoHidden()
{
    return m_group != nullptr && m_group->autoHidden;
}

bool XDockingManager_Window::IsSlidOut()
{
    return m_group != nullptr && m_layer.m_slidOut == m_group;
}

// The flag alone is not enough: SetMaximized stores it for a docked group too, where it has no
// effect and must not be reported.
bool XDockingManager_Window::IsMaximized()
{
    return m_group != nullptr && m_group->maximized && (IsFloating() || IsAutoHidden());
}

// Fills out with the group's panes in tab order and returns the selected one. A closed pane gives
// an empty list and null. A failed Add is taken as lack of memory and leaves the list partly
// filled.
QDockingManager::Pane* XDockingManager_Window::GetGroup(NDynamicArray<Pane*>& out)
{
    out.SetCount(0);
    if (m_group == nullptr)
        return nullptr;
    for (XDockingManager_Window* member : m_layer.PanesOf(*m_group))
        if (!out.Add(member))
            throw std::bad_alloc();
    return m_layer.SelectedOf(*m_group);
}

void XDockingManager_Window::Show()
{
    m_layer.ShowPane(*this);
}

void XDockingManager_Window::Hide()
{
    if (m_group == nullptr)
        return;
    // Read before TakeOut, because removing the last page clears the group's auto-hide state.
    // ShowPane uses this flag together with m_closed to bring the pane back auto-hidden.
    wasAutoHidden = IsAutoHidden();
    m_closed = true;
    m_layer.TakeOut(*this);
    if (QBaseWindow* window = GetWindow())
        window->SetVisibleFlag(false);
}

// The caption is stored even for a closed pane, since AddToGroup labels the tab with it when the
// page comes back.
void XDockingManager_Window::SetTitle(const NBaseString& title)
{
    m_caption = ToWxString(title);
    if (m_group == nullptr)
        return;
    const int index = m_group->notebook->GetPageIndex(m_page);
    if (index != wxNOT_FOUND)
        (void)m_group->notebook->SetPageText(std::size_t(index), m_caption);
    m_layer.RefreshGroup(*m_group);
    // The strip's buttons carry the captions of their panes, so they must be made again.
    if (m_group->autoHidden)
        m_layer.RefreshStrip(m_group->edge);
}

bool XDockingManager_Window::IsMinimized()
{
    return IsAutoHidden() && !IsSlidOut();
}

// Minimizing means auto-hiding here. The call is a toggle: a pane that is already auto-hidden goes
// back to its dock.
void XDockingManager_Window::Minimize()
{
    m_layer.ToggleAutoHide(*this);
}

// The layer.

XDockingManager::XDockingManager(XMainFrame& frame, QDockingManager& manager)
    : m_frame(frame), m_manager(manager),
      m_slideOut(new wxPanel(&frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_RAISED))
{
    m_slideOut->Hide();
    m_slideOut->SetSizer(new wxBoxSizer(wxVERTICAL));
    // AUI sends its pane events to the frame it manages, and child focus events travel up to the
    // frame from the controls. The destructor must undo these same five bindings.
    m_frame.Bind(wxEVT_AUI_PANE_BUTTON, &XDockingManager::OnPaneButton, this);
    m_frame.Bind(wxEVT_AUI_PANE_CLOSE, &XDockingManager::OnPaneClose, this);
    m_frame.Bind(wxEVT_IDLE, &XDockingManager::OnIdle, this);
    m_frame.Bind(wxEVT_CHILD_FOCUS, &XDockingManager::OnChildFocus, this);
    m_frame.Bind(wxEVT_SIZE, &XDockingManager::OnFrameSize, this);
    m_manager.SetLayer(this);
}

// The frame and its AUI manager must still exist here, for the groups are taken out of them. The
// order matters: handlers are unbound, client panels leave their pages, and then pages, docks and
// strips are destroyed.
XDockingManager::~XDockingManager()
{
    // Another layer may have been set in the meantime; that one stays.
    if (m_manager.GetLayer() == this)
        m_manager.SetLayer(nullptr);
    m_frame.Unbind(wxEVT_AUI_PANE_BUTTON, &XDockingManager::OnPaneButton, this);
    m_frame.Unbind(wxEVT_AUI_PANE_CLOSE, &XDockingManager::OnPaneClose, this);
    m_frame.Unbind(wxEVT_IDLE, &XDockingManager::OnIdle, this);
    m_frame.Unbind(wxEVT_CHILD_FOCUS, &XDockingManager::OnChildFocus, this);
    m_frame.Unbind(wxEVT_SIZE, &XDockingManager::OnFrameSize, this);
    // The windows still docked get their native windows back and forget their panes.
    for (const std::unique_ptr<Window>& pane : m_panes)
        if (QBaseWindow* window = pane->GetWindow())
        {
            // wx destroys children with their parent, so the client panel has to leave the page
            // before the page goes.
            ReleaseWindow(*pane, *window);
            pane->ClearWindow();
            window->SetDockingPane(nullptr);
        }
    // A page in a tab group goes with the group's dock; only the frame's own pages are left.
    for (const std::unique_ptr<Window>& pane : m_panes)
        if (pane->m_page->GetParent() == &m_frame)
            (void)pane->m_page->Destroy();
    wxAuiManager& aui = Aui();
    // Detached before it is destroyed, so that AUI holds no pane for a dead window when the final
    // Update runs.
    for (const std::unique_ptr<Group>& group : m_groups)
    {
        (void)aui.DetachPane(group->dock);
        (void)group->dock->Destroy();
    }
    for (wxPanel* strip : m_strips)
        if (strip != nullptr)
        {
            (void)aui.DetachPane(strip);
            (void)strip->Destroy();
        }
    (void)m_slideOut->Destroy();
    aui.Update();
}

wxAuiManager& XDockingManager::Aui()
{
    return m_frame.GetAuiManager();
}

// Values other than top, right and bottom give left, kNoSide among them. The conversion back is
// therefore exact for the four sides alone.
int XDockingManager::ToAuiDirection(int side)
{
    switch (side)
    {
    case QDockingManager::kTop:
        return wxAUI_DOCK_TOP;
    case QDockingManager::kRight:
        return wxAUI_DOCK_RIGHT;
    case QDockingManager::kBottom:
        return wxAUI_DOCK_BOTTOM;
    default:
        return wxAUI_DOCK_LEFT;
    }
}

// The centre and any other direction have no side.
int XDockingManager::FromAuiDirection(int direction)
{
    switch (direction)
    {
    case wxAUI_DOCK_TOP:
        return QDockingManager::kTop;
    case wxAUI_DOCK_LEFT:
        return QDockingManager::kLeft;
    case wxAUI_DOCK_RIGHT:
        return QDockingManager::kRight;
    case wxAUI_DOCK_BOTTOM:
        return QDockingManager::kBottom;
    default:
        return QDockingManager::kNoSide;
    }
}

// AUI gets one centre pane: when there is one already, the call changes nothing.
void XDockingManager::SetImageArea(wxWindow& area)
{
    wxAuiManager& aui = Aui();
    const wxAuiPaneInfoArray& panes = aui.GetAllPanes();
    for (std::size_t i = 0; i < panes.GetCount(); ++i)
        if (panes.Item(i).dock_direction == wxAUI_DOCK_CENTER)
            return;
    (void)aui.AddPane(&area, wxAuiPaneInfo().Name("ImageArea").CenterPane());
    aui.Update();
}

// Null for a closed pane. The pointer leads into AUI's own record and ends with the group's pane,
// which CleanUp detaches once the group is empty and nobody is to return to it.
wxAuiPaneInfo* XDockingManager::GetGroupPaneInfo(const QDockingManager::Pane& pane)
{
    Group* group = GroupOf(pane);
    if (group == nullptr)
        return nullptr;
    wxAuiPaneInfo& info = Aui().GetPane(group->dock);
    return info.IsOk() ? &info : nullptr;
}

wxAuiNotebook* XDockingManager::GetNotebook(const QDockingManager::Pane& pane)
{
    Group* group = GroupOf(pane);
    return group != nullptr ? group->notebook : nullptr;
}

// A pane of another class gives null, just as a closed pane does, so callers need a single test.
XDockingManager::Group* XDockingManager::GroupOf(const QDockingManager::Pane& pane)
{
    const auto* window = dynamic_cast<const Window*>(&pane);
    return window != nullptr ? window->m_group : nullptr;
}

// Compares addresses without touching the pane, so it may be asked about a pointer whose pane has
// already been destroyed.
bool XDockingManager::IsAlive(const Window* pane) const
{
    return std::any_of(m_panes.begin(), m_panes.end(),
                       [pane](const std::unique_ptr<Window>& p) { return p.get() == pane; });
}

// Runs f from the event loop once the present handler has returned, so f may destroy the control
// that raised the event. A pane destroyed in between cancels the call. With a null pane nothing is
// checked, and f must test the state it relies on. Exceptions are reported here instead of passing
// through the event loop.
template <class F> void XDockingManager::Later(Window* pane, F f)
{
    CallAfter(
        [this, pane, f]
        {
            if (pane != nullptr && !IsAlive(pane))
                return;
            try
            {
                f();
            }
            catch (...)
            {
                XApplication::ReportCurrentException();
            }
        });
}

XDockingManager::Window* XDockingManager::FindPane(const wxWindow* page)
{
    for (const std::unique_ptr<Window>& pane : m_panes)
        if (pane->m_page == page)
            return pane.get();
    return nullptr;
}

// Climbs the parents until a group's notebook or dock is met. Both are tested because the body of
// a slid-out group hangs under the slide-out panel: from a page there the climb meets the notebook
// but not the dock.
XDockingManager::Group* XDockingManager::FindGroup(const wxWindow* window)
{
    for (; window != nullptr; window = window->GetParent())
        for (const std::unique_ptr<Group>& group : m_groups)
            if (group->notebook == window || group->dock == window)
                return group.get();
    return nullptr;
}

// The panes in tab order, as a copy. A handler called while the copy is in use may destroy panes,
// so users that notify must ask IsAlive before each one.
std::vector<XDockingManager::Window*> XDockingManager::PanesOf(Group& group)
{
    std::vector<Window*> panes;
    for (std::size_t i = 0; i < group.notebook->GetPageCount(); ++i)
        if (Window* pane = FindPane(group.notebook->GetPage(i)))
            panes.push_back(pane);
    return panes;
}

// Null when the group has no pages, which callers must expect after the last page has been taken
// out.
XDockingManager::Window* XDockingManager::SelectedOf(Group& group)
{
    const int selection = group.notebook->GetSelection();
    if (selection == wxNOT_FOUND)
        return nullptr;
    return FindPane(group.notebook->GetPage(std::size_t(selection)));
}

// Sends one event to the manager and returns whether a handler cancelled it. ClosePane, ReadBack
// and OnAllowDrop act on the answer; the other callers drop it. If a handler throws, the error is
// reported and the cancel flag counts as it stood then. The handler may have closed the pane by
// the time this returns.
bool XDockingManager::Notify(int action, Window& pane, int side, Window* target)
{
    QDockingManager::PaneEvent event;
    event.action = action;
    event.pane = &pane;
    event.target = target;
    event.side = side;
    try
    {
        (void)m_manager.OnDockingNotify(4, event);
    }
    catch (...)
    {
        XApplication::ReportCurrentException();
    }
    return event.cancel;
}

void XDockingManager::NotifyAll(int action, Group& group, int side)
{
    // A handler may close windows: each pane is looked up again before its event.
    for (Window* pane : PanesOf(group))
        if (IsAlive(pane) && pane->m_group == &group)
            (void)Notify(action, *pane, side);
}

// Stores the present place as the one already accounted for. ReadBack reports differences from
// this record, so a layer call that moves a group without storing it here is reported to the
// handlers as a move of the user.
void XDockingManager::Known(Group& group)
{
    const wxAuiPaneInfo& info = Aui().GetPane(group.dock);
    if (info.IsOk())
        group.known = info;
}

void XDockingManager::UpdateLayout()
{
    Aui().Update();
}

// Makes an empty, hidden group and registers it with AUI at the left. The caller adds a page, sets
// the place and shows the pane.
XDockingManager::Group& XDockingManager::NewGroup()
{
    auto group = std::make_unique<Group>();
    // Moving the unique_ptr into m_groups below does not move the group itself, so the handlers
    // can keep this pointer.
    Group* made = group.get();
    // The counter only goes up, so the name of a group that is gone is not given out again.
    made->name = wxString::Format("DockingPane%d", m_nextGroup++);
    made->dock = new wxPanel(&m_frame, wxID_ANY);
    made->body = new wxPanel(made->dock, wxID_ANY);
    made->bar = new CaptionBar(made->body);
    made->bar->Hide();
    made->notebook = new wxAuiNotebook(made->body, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       kNotebookStyle);
    auto* bodySizer = new wxBoxSizer(wxVERTICAL);
    bodySizer->Add(made->bar, 0, wxEXPAND);
    bodySizer->Add(made->notebook, 1, wxEXPAND);
    made->body->SetSizer(bodySizer);
    auto* dockSizer = new wxBoxSizer(wxVERTICAL);
    dockSizer->Add(made->body, 1, wxEXPAND);
    made->dock->SetSizer(dockSizer);

    made->notebook->Bind(wxEVT_AUINOTEBOOK_ALLOW_DND,
                         [this, made](wxAuiNotebookEvent& event) { OnAllowDrop(event, *made); });
    made->notebook->Bind(wxEVT_AUINOTEBOOK_DRAG_DONE, &XDockingManager::OnDragDone, this);
    made->notebook->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &XDockingManager::OnPageChanged, this);
    made->notebook->Bind(wxEVT_AUINOTEBOOK_TAB_RIGHT_DOWN, &XDockingManager::OnTabRightDown,
                         this);
    made->notebook->Bind(wxEVT_AUINOTEBOOK_BUTTON, &XDockingManager::OnNotebookButton, this);

    // The pane is looked up at the click, not at binding, because the buttons serve whichever tab
    // is selected then. The action is put off since closing or auto-hiding may take the button's
    // own window apart.
    const auto button = [this, made](wxButton* which, auto action)
    {
        which->Bind(wxEVT_BUTTON,
                    [this, made, action](wxCommandEvent&)
                    {
                        Window* selected = SelectedOf(*made);
                        if (selected != nullptr)
                            Later(selected, [this, selected, action] { action(*selected); });
                    });
    };
    button(made->bar->pin, [this](Window& pane) { ToggleAutoHide(pane); });
    button(made->bar->minimize, [this](Window& pane)
           { (void)m_manager.OnCaptionButton(pane, QDockingManager::kMinimizeButton); });
    button(made->bar->maximize, [this](Window& pane)
           { (void)m_manager.OnCaptionButton(pane, QDockingManager::kMaximizeButton); });
    button(made->bar->restore, [this](Window& pane)
           { (void)m_manager.OnCaptionButton(pane, QDockingManager::kRestoreButton); });
    button(made->bar->close, [this](Window& pane) { ClosePane(pane); });

    (void)Aui().AddPane(made->dock, wxAuiPaneInfo()
                                        .Name(made->name)
                                        .Left()
                                        .Layer(kEdgeLayer)
                                        .BestSize(240, 200)
                                        .MinSize(kGroupMinimum)
                                        .CloseButton(true)
                                        .PinButton(true)
                                        .DestroyOnClose(false)
                                        .Hide());
    m_groups.push_back(std::move(group));
    return *made;
}

// The pane must belong to no group when this is called; callers take it out first. A group that
// was hidden because it was empty stays hidden: showing it is up to the caller.
void XDockingManager::AddToGroup(Window& pane, Group& group, bool select)
{
    (void)pane.m_page->Reparent(group.notebook);
    (void)group.notebook->AddPage(pane.m_page, pane.m_caption, select);
    pane.m_group = &group;
    RefreshGroup(group);
    if (group.autoHidden)
        RefreshStrip(group.edge);
}

// Takes the page out of its notebook and parks it, hidden, under the frame, where it no longer
// depends on the life of the group's dock. Does nothing for a closed pane.
void XDockingManager::RemoveFromGroup(Window& pane)
{
    Group* group = pane.m_group;
    if (group == nullptr)
        return;
    // Cleared first, so that whatever runs during the removal already sees the pane as closed.
    pane.m_group = nullptr;
    const int index = group->notebook->GetPageIndex(pane.m_page);
    if (index != wxNOT_FOUND)
        (void)group->notebook->RemovePage(std::size_t(index));
    (void)pane.m_page->Hide();
    (void)pane.m_page->Reparent(&m_frame);
    if (group->notebook->GetPageCount() > 0)
    {
        RefreshGroup(*group);
        if (group->autoHidden)
            RefreshStrip(group->edge);
        return;
    }
    // An empty group leaves the layout; a pane that returns finds it docked again.
    if (m_slidOut == group)
        SlideIn();
    if (group->autoHidden)
    {
        // The flag has to go before the strip is rebuilt, because RefreshStrip makes buttons for
        // the groups that carry it.
        group->autoHidden = false;
        RefreshStrip(group->edge);
    }
    group->maximized = false;
    wxAuiPaneInfo& info = Aui().GetPane(group->dock);
    if (info.IsFloating())
        (void)info.Dock();
    (void)info.Hide();
    UpdateLayout();
    Known(*group);
    // The group is not destroyed at once: a control inside it may be running the handler that led
    // here, and TakeOut may have counted a pane that is to come back.
    ScheduleCleanUp();
}

// Carries the state of the selected pane over to the AUI pane, the notebook and the caption row.
// It runs for each group at every idle event, so it compares first and touches windows or the
// layout only on a difference. An empty group is left as it is.
void XDockingManager::RefreshGroup(Group& group)
{
    Window* selected = SelectedOf(group);
    wxAuiPaneInfo& info = Aui().GetPane(group.dock);
    if (selected == nullptr || !info.IsOk())
        return;
    // The selected pane decides where the whole group may be docked: a tool group at the left
    // alone, another group at the right, top or bottom.
    const bool tool = IsToolGroup(*selected);
    bool canFloat = true;
    // One pane that cannot float keeps its whole group from floating, since AUI floats the dock
    // with all its tabs.
    for (Window* pane : PanesOf(group))
        canFloat = canFloat && (pane->GetOptions() & Window::kCannotFloat) == 0;
    const bool floating = info.IsFloating();
    const bool slidOut = m_slidOut == &group;
    const bool maximize = QDockingManager::GetCaptionButtonState(
        *selected, QDockingManager::kMaximizeButton);
    const bool minimize = QDockingManager::GetCaptionButtonState(
        *selected, QDockingManager::kMinimizeButton);
    const bool restore = QDockingManager::GetCaptionButtonState(
        *selected, QDockingManager::kRestoreButton);
    const bool menu =
        QDockingManager::GetCaptionButtonState(*selected, QDockingManager::kMenuButton);

    // A copy, because info refers to AUI's live record, which the calls below change.
    const wxAuiPaneInfo before = info;
    wxSize minimum = DockedMinimum(group);
    // The share replaces the minimum along the dock and leaves the other axis alone. With a
    // minimum of 60 by 40 and a share of 150, a group at the left gets 60 by 150 and one at the
    // top 150 by 40.
    if (group.shared > 0)
        (StacksVertically(info.dock_direction) ? minimum.y : minimum.x) = group.shared;
    const bool minimumChanged = info.min_size != minimum;
    (void)info.MinSize(minimum);
    (void)info.Caption(selected->m_caption)
        .LeftDockable(tool)
        .RightDockable(!tool)
        .TopDockable(!tool)
        .BottomDockable(!tool)
        .Floatable(canFloat)
        .CloseButton(selected->CanClose())
        .MaximizeButton(maximize)
        .MinimizeButton(false)
        .PinButton(true);
    // The state holds the dockable, floatable and button flags as bits, so one comparison covers
    // them all. Without this test each idle event would lay out the frame again.
    const bool changed =
        info.caption != before.caption || info.state != before.state || minimumChanged;

    // The menu button sits on the tab strip.
    const long style = menu ? (kNotebookStyle | wxAUI_NB_WINDOWLIST_BUTTON) : kNotebookStyle;
    if (group.notebook->GetWindowStyleFlag() != style)
        group.notebook->SetWindowStyleFlag(style);

    CaptionBar& bar = *group.bar;
    bool relayout = false;
    const auto show = [&relayout](wxWindow* window, bool shown)
    {
        if (window->IsShown() != shown)
        {
            (void)window->Show(shown);
            relayout = true;
        }
    };
    if (bar.title->GetLabel() != selected->m_caption)
    {
        bar.title->SetLabel(selected->m_caption);
        relayout = true;
    }
    show(bar.pin, slidOut);
    show(bar.minimize, minimize);
    show(bar.maximize, maximize);
    show(bar.restore, restore);
    show(bar.close, selected->CanClose());
    // While the group is docked, AUI draws the caption itself; showing this row as well would
    // double it.
    show(&bar, floating || slidOut);
    if (relayout)
    {
        bar.Layout();
        group.body->Layout();
    }
    if (changed)
        UpdateLayout();
}

// The least size that suits all tabs, taken separately for each axis. Windows that do not
// implement QDockedMinimum add nothing. A window asking for 200 by 100 under tabs 24 high raises
// the minimum of 60 by 40 to 202 by 126.
wxSize XDockingManager::DockedMinimum(Group& group)
{
    wxSize minimum = kGroupMinimum;
    for (const Window* pane : PanesOf(group))
    {
        const auto* asks = dynamic_cast<const QDockedMinimum*>(pane->GetWindow());
        if (asks == nullptr)
            continue;
        const QPoint size = asks->GetDockedMinSize();
        // The tabs and the notebook's borders around the page.
        minimum.IncTo(wxSize(size.x + 2, size.y + group.notebook->GetTabCtrlHeight() + 2));
    }
    return minimum;
}

// The least extent along the dock that leaves a drawing in each tab. With a tool bar of 30 and
// tabs of 24, a vertical dock needs 30 + 120 + 26 = 176. In a horizontal dock the tool bar takes
// no width, so the figure is 120 + 2 = 122. A larger minimum of the group's own wins.
int XDockingManager::SharingMinimum(Group& group, bool vertical)
{
    const wxSize own = DockedMinimum(group);
    int minimum = vertical ? own.y : own.x;
    // The tabs and the notebook's borders around the page.
    const int around = vertical ? group.notebook->GetTabCtrlHeight() + 2 : 2;
    for (const Window* pane : PanesOf(group))
    {
        QBaseWindow* window = pane->GetWindow();
        QBaseWindow::ToolBar* bar = window != nullptr ? window->GetToolBar() : nullptr;
        const int toolBar = vertical && bar != nullptr ? bar->GetHeight() : 0;
        minimum = std::max(minimum, toolBar + kDrawingMinimum + around);
    }
    return minimum;
}

// Works out how much of a dock each group must keep when several lie in one row, so that AUI
// cannot squeeze one of them away. It reads the rows of AUI's last update, so a change of place
// must be followed by UpdateLayout before this is called.
void XDockingManager::BalanceDocks()
{
    wxAuiManager& aui = Aui();
    wxAuiDockArt* art = aui.GetArtProvider();
    const int caption = art->GetMetric(wxAUI_DOCKART_CAPTION_SIZE);
    const int border = art->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE);
    const int sash = art->GetMetric(wxAUI_DOCKART_SASH_SIZE);
    std::map<Group*, int> shared;
    const wxAuiDockInfoArray& rows = DockRows::Of(aui);
    for (std::size_t r = 0; r < rows.GetCount(); ++r)
    {
        const wxAuiDockInfo& row = rows.Item(r);
        // Tool bars, the centre and fixed rows such as the auto-hide strips are not shared out.
        if (row.fixed || row.toolbar || row.dock_direction == wxAUI_DOCK_CENTER)
            continue;
        const bool vertical = StacksVertically(row.dock_direction);
        std::vector<Group*> mates;
        int room = vertical ? row.rect.height : row.rect.width;
        for (std::size_t p = 0; p < row.panes.GetCount(); ++p)
        {
            const wxAuiPaneInfo& info = *row.panes.Item(p);
            Group* group = FindGroup(info.window);
            // FindGroup also accepts windows inside a dock, so the pane's window must be the dock
            // itself. Hidden and floating groups take no room in the row.
            if (group == nullptr || group->dock != info.window || group->autoHidden ||
                !info.IsShown() || !info.IsDocked())
                continue;
            mates.push_back(group);
            // Captions lie above their panes and so cost height but no width. Borders are taken
            // off on both sides of the pane.
            room -= (vertical && info.HasCaption() ? caption : 0) +
                    (info.HasBorder() ? 2 * border : 0);
        }
        // A group alone in its row has the whole dock and needs no share; it is missing from the
        // map and falls back to 0 below.
        if (mates.size() < 2)
            continue;
        // The sashes lie between the groups, so three groups lose the width of two.
        room -= sash * int(mates.size() - 1);
        std::vector<int> least;
        int total = 0;
        for (Group* group : mates)
        {
            least.push_back(SharingMinimum(*group, vertical));
            total += least.back();
        }
        // Too little room for every group's least: each gets its share of the room, so that
        // none has less than it needs while another has more.
        const int floor = vertical ? kGroupMinimum.y : kGroupMinimum.x;
        // Needs of 176 and 324 make 500. In a room of 400 they become 176 * 400 / 500 = 140 and
        // 324 * 400 / 500 = 259, rounded down so that the sum stays within the room. The floor of
        // 40 or 60 can exceed that room, and also covers a room that came out negative. The
        // product is formed in 64 bits so that it cannot overflow.
        for (std::size_t i = 0; i < mates.size(); ++i)
            shared[mates[i]] =
                total <= room ? least[i]
                              : std::max(floor, int(std::int64_t(least[i]) * room / total));
    }
    // All shares are stored before a group is refreshed. RefreshGroup may update the layout, which
    // refills the rows read above and would disturb the reckoning halfway.
    std::vector<Group*> changed;
    for (const std::unique_ptr<Group>& group : m_groups)
    {
        const auto found = shared.find(group.get());
        const int now = found != shared.end() ? found->second : 0;
        if (group->shared != now)
        {
            group->shared = now;
            changed.push_back(group.get());
        }
    }
    for (Group* group : changed)
        RefreshGroup(*group);
}

// The size of notebook that shows the largest layout among its pages, or 0 by 0 when no pane has a
// layout extent. With a notebook of 300 by 400 around a page of 296 by 370, the surroundings are 4
// by 30, so a layout of 250 by 500 needs 254 by 530.
wxSize XDockingManager::NeededBodySize(Group& group)
{
    wxSize layout(0, 0);
    for (const Window* pane : PanesOf(group))
        layout.IncTo(pane->m_layoutExtent);
    if (layout.x <= 0 || layout.y <= 0)
        return wxSize(0, 0);
    // The notebook's tabs and borders around its pages, as laid out now; before the first
    // layout, the tabs alone.
    wxSize around(0, group.notebook->GetTabCtrlHeight());
    if (const Window* selected = SelectedOf(group))
    {
        const wxSize page = selected->m_page->GetSize();
        const wxSize body = group.notebook->GetSize();
        if (page.x > 0 && page.y > 0 && body.x >= page.x && body.y >= page.y)
            around = body - page;
    }
    return layout + around;
}

// Widens a dock to what its pages need and leaves one that is already wide enough alone. It takes
// at most half of the frame: a need of 700 in a frame of 1000 gives 500. Auto-hidden, hidden and
// floating groups are passed over.
void XDockingManager::FitGroup(Group& group)
{
    if (group.autoHidden)
        return;
    wxAuiPaneInfo& info = Aui().GetPane(group.dock);
    if (!info.IsOk() || !info.IsShown() || !info.IsDocked())
        return;
    const wxSize needed = NeededBodySize(group);
    const wxSize room = m_frame.GetClientSize();
    const bool across = info.dock_direction == wxAUI_DOCK_LEFT ||
                        info.dock_direction == wxAUI_DOCK_RIGHT;
    const wxSize now = group.dock->GetSize();
    const int want = across ? std::min(needed.x, room.x / 2) : std::min(needed.y, room.y / 2);
    if (want <= (across ? now.x : now.y))
        return;
    // AUI widens a dock to its panes' minimum; the minimum goes again, so that the user may
    // narrow the dock, which keeps its size.
    const wxSize minimum = info.min_size;
    (void)info.MinSize(across ? wxSize(want, minimum.y) : wxSize(minimum.x, want));
    UpdateLayout();
    (void)info.MinSize(minimum);
}

// Moves the window's client panel into a new hidden page and hides its own frame. Returns null,
// with nothing changed, for a window without a suitable native peer. The layer owns the pane until
// DestroyPane. It has no group yet, so it stays closed until it is docked, attached or shown.
QDockingManager::Pane* XDockingManager::CreatePane(QBaseWindow& window, int side)
{
    auto* peer = dynamic_cast<XWindowPeer*>(window.GetPeer());
    wxPanel* client = peer != nullptr ? peer->GetClientPanel() : nullptr;
    wxTopLevelWindow* top = peer != nullptr ? peer->GetTopLevel() : nullptr;
    if (client == nullptr || top == nullptr)
        return nullptr;
    auto* page = new wxPanel(&m_frame, wxID_ANY);
    page->Hide();
    (void)client->Reparent(page);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(client, 1, wxEXPAND);
    page->SetSizer(sizer);
    (void)client->Show();
    auto pane = std::make_unique<Window>(*this, window, side, *page, ToQRect(top->GetScreenRect()));
    pane->m_caption = top->GetTitle();
    pane->m_layoutExtent = peer->GetLayoutExtent();
    (void)top->Hide();
    // The window's layout follows the page, as it follows its own frame when it floats free.
    page->Bind(wxEVT_SIZE,
               [this, page](wxSizeEvent& event)
               {
                   // Skipped so that the page's sizer still lays out the client panel.
                   event.Skip();
                   // Looked up by page instead of captured: a page scheduled for destruction can
                   // outlive its pane and still receive sizes.
                   Window* owner = FindPane(page);
                   QBaseWindow* docked = owner != nullptr ? owner->GetWindow() : nullptr;
                   auto* framePeer =
                       docked != nullptr ? dynamic_cast<XWindowPeer*>(docked->GetPeer()) : nullptr;
                   wxTopLevelWindow* frame =
                       framePeer != nullptr ? framePeer->GetTopLevel() : nullptr;
                   if (frame == nullptr || event.GetSize().x <= 0 || event.GetSize().y <= 0)
                       return;
                   // The window takes an outer size, so the decoration of its hidden frame is
                   // added to the page. A page of 300 by 400 with a decoration of 16 by 39 gives
                   // 316 by 439.
                   const wxSize decoration = frame->GetSize() - frame->GetClientSize();
                   const wxSize outer = event.GetSize() + decoration;
                   try
                   {
                       docked->SetSize(QPoint(outer.x, outer.y));
                   }
                   catch (...)
                   {
                       XApplication::ReportCurrentException();
                   }
               });
    m_panes.push_back(std::move(pane));
    return m_panes.back().get();
}

// Puts the pane alone into a new group at the given side, whatever group it was in before. To join
// an existing group, AttachPane is used.
void XDockingManager::DockPane(QDockingManager::Pane& pane, int side,
                               QDockingManager::Pane* relativeTo, bool besideImageArea)
{
    auto& window = static_cast<Window&>(pane);
    RemoveFromGroup(window);
    Group& group = NewGroup();
    AddToGroup(window, group, true);
    wxAuiPaneInfo& info = Aui().GetPane(group.dock);
    (void)info.Direction(ToAuiDirection(side)).Layer(besideImageArea ? kBesideImageLayer : kEdgeLayer);
    if (Group* next = relativeTo != nullptr ? GroupOf(*relativeTo) : nullptr)
    {
        // The neighbour's layer takes precedence over besideImageArea. Row and position are taken
        // over only on the same side, because they mean nothing on another one.
        const wxAuiPaneInfo& other = Aui().GetPane(next->dock);
        (void)info.Layer(other.dock_layer);
        if (other.dock_direction == info.dock_direction)
            (void)info.Row(other.dock_row).Position(other.dock_pos + 1);
    }
    const QPoint size = window.m_windowRect.GetSize();
    const bool across = side == QDockingManager::kLeft || side == QDockingManager::kRight;
    // The window's former width or height across the side is kept within 120 to 400: 900 becomes
    // 400 and 80 becomes 120. The other axis is left to AUI with -1.
    const int extent = std::clamp(across ? size.x : size.y, kMinimumExtent, kMaximumExtent);
    (void)info.BestSize(across ? wxSize(extent, -1) : wxSize(-1, extent)).Dock().Show();
    RefreshGroup(group);
    UpdateLayout();
    FitGroup(group);
    BalanceDocks();
    // Stored last, once fitting and balancing are done, so that the idle handler finds nothing to
    // report.
    Known(group);
}

void XDockingManager::AttachPane(QDockingManager::Pane& pane, QDockingManager::Pane& target)
{
    auto& window = static_cast<Window&>(pane);
    Group* group = GroupOf(target);
    if (group == nullptr)
    {
        // The target is closed and has no group to join. The pane is docked by itself at the side
        // the target was created for.
        DockPane(pane, target.GetCreationSide(), nullptr, false);
        return;
    }
    // The target's group survives this even if it becomes empty, because empty groups are
    // destroyed later from the event loop.
    RemoveFromGroup(window);
    AddToGroup(window, *group, true);
    UpdateLayout();
    FitGroup(*group);
    BalanceDocks();
    Known(*group);
}

void XDockingManager::FloatPane(QDockingManager::Pane& pane, const QRect& rect)
{
    auto& window = static_cast<Window&>(pane);
    Group* group = window.m_group;
    // AUI floats a whole dock. A pane that shares its group, or has none, is therefore first
    // docked in a group of its own.
    if (group == nullptr || group->notebook->GetPageCount() > 1)
    {
        // Asked before DockPane, which takes the pane out of the group that gives the answer.
        const int side = window.GetSide();
        DockPane(pane, side != QDockingManager::kNoSide ? side : window.GetCreationSide(), nullptr,
                 false);
        group = window.m_group;
    }
    // A floating group cannot stay auto-hidden as well: the body goes back into its dock, and the
    // strip loses the buttons.
    if (group->autoHidden)
    {
        if (m_slidOut == group)
            SlideIn();
        group->autoHidden = false;
        RefreshStrip(group->edge);
    }
    const QPoint size = rect.GetSize();
    wxAuiPaneInfo& info = Aui().GetPane(group->dock);
    (void)info.Float()
        .FloatingPosition(rect.left, rect.top)
        .FloatingSize(std::max(size.x, kMinimumExtent), std::max(size.y, kMinimumExtent))
        .Show();
    UpdateLayout();
    RefreshGroup(*group);
    Known(*group);
}

// Switches the whole group between its dock and the strip at its edge, in both directions without
// asking for consent.
void XDockingManager::ToggleAutoHide(QDockingManager::Pane& pane)
{
    Group* group = GroupOf(pane);
    if (group == nullptr)
        return;
    wxAuiPaneInfo& info = Aui().GetPane(group->dock);
    if (!group->autoHidden)
    {
        // A floating group goes back to a dock first, so that its direction names the strip it
        // belongs to.
        if (info.IsFloating())
        {
            (void)info.Dock();
            UpdateLayout();
        }
        const int side = FromAuiDirection(info.dock_direction);
        group->edge = side != QDockingManager::kNoSide ? side : QDockingManager::kLeft;
        group->autoHidden = true;
        group->maximized = false;
        (void)info.Hide();
        UpdateLayout();
        // ReadBack passes over auto-hidden groups, so this place stays on record until the group
        // is shown again.
        Known(*group);
        RefreshStrip(group->edge);
        RefreshGroup(*group);
        // Comes last, because a handler may close panes and leave the group empty.
        NotifyAll(19, *group);
        return;
    }
    // The body must be back in its dock before the dock is shown, or an empty pane would appear.
    if (m_slidOut == group)
        SlideIn();
    group->autoHidden = false;
    group->maximized = false;
    RefreshStrip(group->edge);
    (void)info.Show();
    UpdateLayout();
    Known(*group);
    RefreshGroup(*group);
    NotifyAll(9, *group);
}

// Gives the client panel back to the window's own frame, without showing that frame. Nothing
// happens if the panel is no longer in this pane's page, so a second call does no harm.
void XDockingManager::ReleaseWindow(QDockingManager::Pane& pane, QBaseWindow& window)
{
    auto& docked = static_cast<Window&>(pane);
    auto* peer = dynamic_cast<XWindowPeer*>(window.GetPeer());
    wxPanel* client = peer != nullptr ? peer->GetClientPanel() : nullptr;
    wxTopLevelWindow* top = peer != nullptr ? peer->GetTopLevel() : nullptr;
    if (client == nullptr || top == nullptr || client->GetParent() != docked.m_page)
        return;
    // The page's sizer would otherwise keep an item for a panel that has gone to another parent.
    if (wxSizer* sizer = docked.m_page->GetSizer())
        (void)sizer->Detach(client);
    (void)client->Reparent(top);
    client->SetSize(top->GetClientSize());
}

// Ends the pane for good. The reference passed in is invalid once this returns; calls still
// waiting in Later find that out through IsAlive.
void XDockingManager::DestroyPane(QDockingManager::Pane& pane)
{
    auto& window = static_cast<Window&>(pane);
    RemoveFromGroup(window);
    // A closed pane holds a claim on its former group. Without giving it up, CleanUp would keep
    // that empty group for ever.
    if (window.m_former != nullptr)
    {
        --window.m_former->returning;
        window.m_former = nullptr;
        ScheduleCleanUp();
    }
    const auto it = std::find_if(m_panes.begin(), m_panes.end(),
                                 [&window](const std::unique_ptr<Window>& p)
                                 { return p.get() == &window; });
    if (it == m_panes.end())
        return;
    // The page may hold the control whose handler closed the window: it goes later.
    wxPanel* page = window.m_page;
    if (wxTheApp != nullptr)
        wxTheApp->ScheduleForDestruction(page);
    else
        (void)page->Destroy();
    m_panes.erase(it);
}

// Floats all tabs together, where FloatPane separates one. It stores no known place itself:
// ReadBack finds the difference and sends the notification, as for a move with the mouse.
void XDockingManager::FloatGroup(QDockingManager::Pane& pane)
{
    Group* group = GroupOf(pane);
    if (group == nullptr)
        return;
    // Back into the layout first, because a hidden dock has no useful place on the screen to float
    // at.
    if (group->autoHidden)
        ToggleAutoHide(pane);
    const wxRect rect = group->dock->GetScreenRect();
    wxAuiPaneInfo& info = Aui().GetPane(group->dock);
    (void)info.Float()
        .FloatingPosition(rect.GetPosition())
        .FloatingSize(std::max(rect.width, kMinimumExtent), std::max(rect.height, kMinimumExtent));
    UpdateLayout();
    ReadBack(*group);
    RefreshGroup(*group);
}

// Returns an auto-hidden or floating group to its dock; a docked one is left alone. For a floating
// group ReadBack asks the handlers, and a refusal makes it float again.
void XDockingManager::Redock(QDockingManager::Pane& pane)
{
    Group* group = GroupOf(pane);
    if (group == nullptr)
        return;
    if (group->autoHidden)
    {
        ToggleAutoHide(pane);
        return;
    }
    wxAuiPaneInfo& info = Aui().GetPane(group->dock);
    if (!info.IsFloating())
        return;
    group->maximized = false;
    (void)info.Dock();
    UpdateLayout();
    ReadBack(*group);
    RefreshGroup(*group);
}

// Shows an auto-hidden group over the layout without giving it room there. All groups use the same
// panel, so at most one is out at a time, and another one slides in first.
void XDockingManager::SlideOut(QDockingManager::Pane& pane)
{
    auto& window = static_cast<Window&>(pane);
    Group* group = window.m_group;
    if (group == nullptr || !group->autoHidden)
        return;
    if (m_slidOut != nullptr && m_slidOut != group)
        SlideIn();
    const int index = group->notebook->GetPageIndex(window.m_page);
    if (index != wxNOT_FOUND)
        (void)group->notebook->SetSelection(std::size_t(index));
    const bool already = m_slidOut == group;
    if (!already)
    {
        // The body alone changes its parent. The dock stays in AUI, hidden, and keeps the group's
        // place.
        group->dock->GetSizer()->Detach(group->body);
        (void)group->body->Reparent(m_slideOut);
        m_slideOut->GetSizer()->Add(group->body, 1, wxEXPAND);
        (void)group->body->Show();
        // Set before RefreshGroup, which shows the caption row and its pin button by this pointer.
        m_slidOut = group;
    }
    RefreshGroup(*group);
    PlaceSlideOut();
    (void)m_slideOut->Show();
    m_slideOut->Raise();
    // The focus must be inside the panel, since OnChildFocus slides the group in when the focus
    // goes elsewhere.
    window.m_page->SetFocus();
    // Choosing another tab of a group that is already out is not announced again.
    if (!already)
        (void)Notify(13, window);
}

void XDockingManager::SlideIn(QDockingManager::Pane& pane)
{
    if (Group* group = GroupOf(pane); group != nullptr && group == m_slidOut)
        SlideIn();
}

void XDockingManager::SlideIn()
{
    Group* group = m_slidOut;
    if (group == nullptr)
        return;
    // Cleared before the rest, so that RefreshGroup hides the caption row and a nested call
    // returns at once.
    m_slidOut = nullptr;
    (void)m_slideOut->Hide();
    m_slideOut->GetSizer()->Detach(group->body);
    (void)group->body->Reparent(group->dock);
    group->dock->GetSizer()->Add(group->body, 1, wxEXPAND);
    group->maximized = false;
    group->dock->Layout();
    RefreshGroup(*group);
    // RemoveFromGroup may get here with the group already empty; then there is no pane to report.
    if (Window* selected = SelectedOf(*group))
        (void)Notify(11, *selected);
}

// Places the panel against the group's edge, inside the frame and clear of the visible strips. It
// must run again when the frame's size, the selected group or the maximized state changes.
void XDockingManager::PlaceSlideOut()
{
    Group* group = m_slidOut;
    if (group == nullptr)
        return;
    wxRect area(wxPoint(0, 0), m_frame.GetClientSize());
    for (int side = 0; side < 4; ++side)
    {
        wxPanel* strip = m_strips[side];
        if (strip == nullptr || !strip->IsShown())
            continue;
        const wxRect rect = strip->GetRect();
        // A left strip covering x 0 to 23 moves the start of the area to 24. Taking the larger or
        // smaller edge keeps the area from growing when a strip lies outside it.
        if (side == QDockingManager::kLeft)
            area.SetLeft(std::max(area.GetLeft(), rect.GetRight() + 1));
        else if (side == QDockingManager::kRight)
            area.SetRight(std::min(area.GetRight(), rect.GetLeft() - 1));
        else if (side == QDockingManager::kTop)
            area.SetTop(std::max(area.GetTop(), rect.GetBottom() + 1));
        else
            area.SetBottom(std::min(area.GetBottom(), rect.GetTop() - 1));
    }
    wxRect rect = area;
    if (!group->maximized)
    {
        const wxSize needed = NeededBodySize(*group);
        // At least 260, more if the pages need it, and no more than the area. In an area 1000
        // wide, a need of 100 gives 260 and a need of 300 gives 300.
        const int width = std::min(area.width, std::max(kSlideOutExtent, needed.x));
        const int height = std::min(area.height, std::max(kSlideOutExtent, needed.y));
        if (group->edge == QDockingManager::kLeft)
            rect.width = width;
        else if (group->edge == QDockingManager::kRight)
        {
            rect.width = width;
            // The right edge is inclusive, hence the added 1: an area from 24 to 999 with a width
            // of 260 puts the panel at 740, so that it ends at 999.
            rect.x = area.GetRight() + 1 - rect.width;
        }
        else if (group->edge == QDockingManager::kTop)
            rect.height = height;
        else
        {
            rect.height = height;
            rect.y = area.GetBottom() + 1 - rect.height;
        }
    }
    m_slideOut->SetSize(rect);
    m_slideOut->Layout();
}

// Maximizes the floating frame or stretches the slid-out panel over the free area. For a group
// that is neither, just the flag is stored, and IsMaximized decides whether it counts.
void XDockingManager::SetMaximized(QDockingManager::Pane& pane, bool maximize)
{
    Group* group = GroupOf(pane);
    if (group == nullptr)
        return;
    group->maximized = maximize;
    const wxAuiPaneInfo& info = Aui().GetPane(group->dock);
    if (info.IsFloating())
    {
        if (wxWindow* top = wxGetTopLevelParent(group->dock); top != &m_frame)
            if (auto* floating = dynamic_cast<wxTopLevelWindow*>(top))
                floating->Maximize(maximize);
    }
    else if (m_slidOut == group)
    {
        PlaceSlideOut();
    }
    RefreshGroup(*group);
}

// Takes the pane out but remembers its group and place for ShowPane. The count in returning keeps
// the empty group from being cleaned up until the pane comes back or is destroyed.
void XDockingManager::TakeOut(Window& pane)
{
    Group* group = pane.m_group;
    if (group == nullptr)
        return;
    // A pane has a claim on one group at most, so an older one is given up before the new one is
    // counted.
    if (pane.m_former != nullptr)
        --pane.m_former->returning;
    pane.m_former = group;
    ++group->returning;
    pane.m_formerPlace = Aui().GetPane(group->dock);
    // The pane info of an auto-hidden group is marked hidden. The remembered place must be a
    // visible one, or the pane would return unseen.
    if (group->autoHidden)
        (void)pane.m_formerPlace.Show();
    RemoveFromGroup(pane);
}

// Unlike Hide, this neither marks the pane as closed nor touches the window's visible flag, so a
// later ShowPane does not auto-hide it again.
void XDockingManager::Detach(QDockingManager::Pane& pane)
{
    TakeOut(static_cast<Window&>(pane));
}

// Opens a closed pane where it was last, selects its tab, and then slides out or raises whatever
// holds it. For an open pane just the selecting and raising remain.
void XDockingManager::ShowPane(Window& pane)
{
    if (pane.m_group == nullptr)
    {
        Group* group = pane.m_former;
        pane.m_former = nullptr;
        // Giving up the claim here cannot lose the group, because CleanUp runs later from the
        // event loop and by then the page is back.
        if (group != nullptr)
            --group->returning;
        if (group != nullptr)
        {
            // Must be read before the page is added. A group that still had pages is already in
            // the layout, or auto-hidden on purpose, and must not be shown.
            const bool wasEmpty = group->notebook->GetPageCount() == 0;
            AddToGroup(pane, *group, true);
            if (wasEmpty)
            {
                (void)Aui().GetPane(group->dock).Show();
                UpdateLayout();
            }
        }
        else
        {
            group = &NewGroup();
            AddToGroup(pane, *group, true);
            wxAuiPaneInfo& info = Aui().GetPane(group->dock);
            // SafeSet copies the remembered place but keeps this group's own window. The name is
            // copied too, which is why it is set again below. Without a remembered place, the side
            // given at creation is used.
            if (pane.m_formerPlace.IsOk())
                info.SafeSet(pane.m_formerPlace);
            else
                (void)info.Direction(ToAuiDirection(pane.GetCreationSide())).Layer(kEdgeLayer);
            (void)info.Name(group->name).Show();
            UpdateLayout();
        }
        FitGroup(*group);
        BalanceDocks();
        Known(*group);
        RefreshGroup(*group);
        // If the former group is auto-hidden at this point, the pane already has its button there,
        // and toggling would dock the whole group instead.
        if (pane.m_closed && pane.wasAutoHidden && !group->autoHidden)
            ToggleAutoHide(pane);
        pane.m_closed = false;
    }
    Group* group = pane.m_group;
    const int index = group->notebook->GetPageIndex(pane.m_page);
    if (index != wxNOT_FOUND && group->notebook->GetSelection() != index)
        (void)group->notebook->SetSelection(std::size_t(index));
    if (group->autoHidden)
        SlideOut(pane);
    else if (wxWindow* top = wxGetTopLevelParent(group->dock); top != &m_frame && top != nullptr)
        top->Raise();
    if (QBaseWindow* window = pane.GetWindow())
        window->SetVisibleFlag(true);
}

// Asks first with action 2, and a cancel ends the matter. Action 3 then announces the close;
// taking the pane out is left to the handlers and does not happen here.
void XDockingManager::ClosePane(Window& pane)
{
    if (!pane.CanClose())
        return;
    if (Notify(2, pane))
        return;
    (void)Notify(3, pane);
}

// The flag joins several requests into one call. It is cleared before CleanUp runs, so a request
// made during the work gets a call of its own.
void XDockingManager::ScheduleCleanUp()
{
    if (m_cleanUpPending)
        return;
    m_cleanUpPending = true;
    CallAfter(
        [this]
        {
            m_cleanUpPending = false;
            CleanUp();
        });
}

void XDockingManager::CleanUp()
{
    bool removed = false;
    for (auto it = m_groups.begin(); it != m_groups.end();)
    {
        Group& group = **it;
        // A group stays while it has pages, while a closed pane is to return to it, or while its
        // body lies in the slide-out panel.
        if (group.notebook->GetPageCount() > 0 || group.returning > 0 || m_slidOut == &group)
        {
            ++it;
            continue;
        }
        (void)Aui().DetachPane(group.dock);
        (void)group.dock->Destroy();
        it = m_groups.erase(it);
        removed = true;
    }
    if (removed)
        UpdateLayout();
}

// Makes the strip on first use and then builds its buttons anew from the auto-hidden groups of
// that side. It must be called after each change of a group's autoHidden flag, pages or captions.
void XDockingManager::RefreshStrip(int side)
{
    if (side < 0 || side > 3)
        return;
    wxPanel*& strip = m_strips[side];
    if (strip == nullptr)
    {
        strip = new wxPanel(&m_frame, wxID_ANY);
        strip->SetSizer(new wxBoxSizer(side == QDockingManager::kLeft ||
                                               side == QDockingManager::kRight
                                           ? wxVERTICAL
                                           : wxHORIZONTAL));
        (void)Aui().AddPane(strip, wxAuiPaneInfo()
                                       .Name(wxString::Format("AutoHide%d", side))
                                       .Direction(ToAuiDirection(side))
                                       .Layer(kStripLayer)
                                       .CaptionVisible(false)
                                       .PaneBorder(false)
                                       .Floatable(false)
                                       .Movable(false)
                                       .Resizable(false)
                                       .CloseButton(false)
                                       .DockFixed()
                                       .Hide());
    }
    // The buttons are destroyed here, so the sizer is cleared without deleting windows. Click
    // handlers go through Later, which lets a click lead to this rebuild without destroying the
    // button under its own handler.
    strip->DestroyChildren();
    strip->GetSizer()->Clear(false);
    bool any = false;
    for (const std::unique_ptr<Group>& group : m_groups)
    {
        if (!group->autoHidden || group->edge != side)
            continue;
        for (Window* pane : PanesOf(*group))
        {
            auto* button = new wxButton(strip, wxID_ANY, pane->m_caption, wxDefaultPosition,
                                        wxDefaultSize, wxBU_EXACTFIT);
            button->Bind(wxEVT_BUTTON,
                         [this, pane](wxCommandEvent&)
                         {
                             Later(pane,
                                   [this, pane]
                                   {
                                       // A second click on the pane on view slides the group in,
                                       // while a click on another pane of the same group switches
                                       // to its tab. IsSlidOut implies a group, so it must be
                                       // tested before m_group is used.
                                       if (pane->IsSlidOut() &&
                                           SelectedOf(*pane->m_group) == pane)
                                           SlideIn();
                                       else
                                           SlideOut(*pane);
                                   });
                         });
            button->Bind(wxEVT_RIGHT_DOWN,
                         [this, pane](wxMouseEvent&)
                         {
                             Later(pane,
                                   [this, pane]
                                   {
                                       const wxPoint at = wxGetMousePosition();
                                       (void)m_manager.ShowPaneMenu(true, pane,
                                                                    QPoint(at.x, at.y));
                                   });
                         });
            strip->GetSizer()->Add(button, 0, wxEXPAND | wxALL, 1);
            any = true;
        }
    }
    wxAuiPaneInfo& info = Aui().GetPane(strip);
    (void)info.BestSize(strip->GetSizer()->GetMinSize()).Show(any);
    strip->Layout();
    UpdateLayout();
}

void XDockingManager::ReadBackLayout()
{
    // Nothing moves for good while AUI still follows the mouse.
    if (wxGetMouseState().LeftIsDown())
        return;
    // A copy of the list, because ReadBack notifies handlers that may add or remove groups while
    // the loop runs. Each group is looked up again by address before it is used.
    std::vector<Group*> groups;
    for (const std::unique_ptr<Group>& group : m_groups)
        groups.push_back(group.get());
    for (Group* group : groups)
    {
        const bool alive =
            std::any_of(m_groups.begin(), m_groups.end(),
                        [group](const std::unique_ptr<Group>& g) { return g.get() == group; });
        if (alive)
            ReadBack(*group);
    }
}

// Finds what changed since the group's known place. Starting to float is reported with action 1.
// Docking from a floating state or at another side is asked for with action 4 and, unless refused,
// reported with action 5.
void XDockingManager::ReadBack(Group& group)
{
    if (group.autoHidden || group.notebook->GetPageCount() == 0)
        return;
    wxAuiPaneInfo& info = Aui().GetPane(group.dock);
    if (!info.IsOk() || !info.IsShown())
        return;
    const std::vector<Window*> panes = PanesOf(group);
    // With a single pane the floating frame's rectangle can be credited to that pane; with several
    // it would be ambiguous.
    if (info.IsFloating() && panes.size() == 1)
        if (wxWindow* top = wxGetTopLevelParent(group.dock); top != &m_frame && top != nullptr)
            panes.front()->rememberedRect = ToQRect(top->GetScreenRect());
    const bool wasFloating = group.known.IsFloating();
    const int before = FromAuiDirection(group.known.dock_direction);
    const int side = FromAuiDirection(info.dock_direction);
    if (info.IsFloating())
    {
        // Stored before the handlers hear of it, so that a nested read finds no difference and
        // does not report the same move twice.
        Known(group);
        if (!wasFloating)
        {
            group.maximized = false;
            RefreshGroup(group);
            NotifyAll(1, group);
        }
        return;
    }
    // A move to another row or position at the same side is accepted without an event.
    if (!wasFloating && side == before)
    {
        Known(group);
        return;
    }
    Window* selected = SelectedOf(group);
    if (selected != nullptr && Notify(4, *selected, side))
    {
        // Refused: back where it was.
        info.SafeSet(group.known);
        UpdateLayout();
        RefreshGroup(group);
        return;
    }
    Known(group);
    RefreshGroup(group);
    NotifyAll(5, group, side);
}

void XDockingManager::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    try
    {
        // The user's moves are settled first, so that refreshing and balancing work on places that
        // have been accepted or put back.
        ReadBackLayout();
        for (const std::unique_ptr<Group>& group : m_groups)
            RefreshGroup(*group);
        BalanceDocks();
    }
    catch (...)
    {
        XApplication::ReportCurrentException();
    }
}

void XDockingManager::OnPaneButton(wxAuiManagerEvent& event)
{
    Group* group = event.GetPane() != nullptr ? FindGroup(event.GetPane()->window) : nullptr;
    // Panes that are not tab groups go on to wx. For a group the event is not skipped, which keeps
    // AUI from applying its own meaning of the button.
    if (group == nullptr || group->dock != event.GetPane()->window)
    {
        event.Skip();
        return;
    }
    Window* selected = SelectedOf(*group);
    if (selected == nullptr)
        return;
    const int button = event.GetButton();
    Later(selected,
          [this, selected, button]
          {
              switch (button)
              {
              case wxAUI_BUTTON_CLOSE:
                  ClosePane(*selected);
                  break;
              case wxAUI_BUTTON_PIN:
                  ToggleAutoHide(*selected);
                  break;
              case wxAUI_BUTTON_MINIMIZE:
                  (void)m_manager.OnCaptionButton(*selected, QDockingManager::kMinimizeButton);
                  break;
              // AUI has one button for both directions, so the pane's present state decides which
              // command is sent.
              case wxAUI_BUTTON_MAXIMIZE_RESTORE:
                  (void)m_manager.OnCaptionButton(*selected,
                                                  selected->IsMaximized()
                                                      ? QDockingManager::kRestoreButton
                                                      : QDockingManager::kMaximizeButton);
                  break;
              default:
                  break;
              }
          });
}

void XDockingManager::OnPaneClose(wxAuiManagerEvent& event)
{
    Group* group = event.GetPane() != nullptr ? FindGroup(event.GetPane()->window) : nullptr;
    if (group == nullptr || group->dock != event.GetPane()->window)
    {
        event.Skip();
        return;
    }
    // Our close goes through the window, one pane at a time.
    event.Veto();
    if (Window* selected = SelectedOf(*group))
        Later(selected, [this, selected] { ClosePane(*selected); });
}

void XDockingManager::OnChildFocus(wxChildFocusEvent& event)
{
    event.Skip();
    if (m_slidOut == nullptr)
        return;
    // The focus is examined after it has settled, since it may pass through other windows on its
    // way. No pane is given, so the call tests for itself whether a group is still out.
    Later(nullptr,
          [this]
          {
              const wxWindow* focus = wxWindow::FindFocus();
              // Without any focused window, as when another program is active, the group stays
              // out.
              if (m_slidOut == nullptr || focus == nullptr || IsWithin(focus, m_slideOut))
                  return;
              // Clicking a strip button moves the focus there. Sliding in now would make the
              // button's own handler take the group for hidden and slide it out again.
              for (const wxPanel* strip : m_strips)
                  if (strip != nullptr && IsWithin(focus, strip))
                      return;
              SlideIn();
          });
}

void XDockingManager::OnFrameSize(wxSizeEvent& event)
{
    event.Skip();
    // Once AUI has laid the frame out at its new size: the docks' room changed.
    Later(nullptr,
          [this]
          {
              BalanceDocks();
              if (m_slidOut != nullptr)
                  PlaceSlideOut();
          });
}

void XDockingManager::OnAllowDrop(wxAuiNotebookEvent& event, Group& target)
{
    // Refused unless allowed here: the drop must be approved.
    Group* source = FindGroup(dynamic_cast<wxWindow*>(event.GetEventObject()));
    // The event arrives at the target's notebook, but its event object is the source, and the
    // selection counts the source's pages.
    if (source == nullptr || event.GetSelection() < 0 ||
        std::size_t(event.GetSelection()) >= source->notebook->GetPageCount())
        return;
    Window* pane = FindPane(source->notebook->GetPage(std::size_t(event.GetSelection())));
    Window* selected = SelectedOf(target);
    if (pane == nullptr || selected == nullptr)
        return;
    // Action 6 asks the handlers with the target's selected pane. A cancel leaves the event
    // vetoed, and the tab stays where it is.
    if (!Notify(6, *pane, QDockingManager::kAttach, selected))
        event.Allow();
}

// wx has already moved the page by now; this brings the panes' group pointers in line with it and
// hides a group that lost its last tab.
void XDockingManager::OnDragDone(wxAuiNotebookEvent& event)
{
    event.Skip();
    // A tab the manager let go to another group: the pane follows its page.
    std::vector<Window*> moved;
    for (const std::unique_ptr<Window>& pane : m_panes)
    {
        // The search starts at the page's parent, which is the notebook that holds it now. Pages
        // parked under the frame find no group and are passed over.
        Group* now = FindGroup(pane->m_page->GetParent());
        if (pane->m_group == nullptr || now == nullptr || now == pane->m_group)
            continue;
        Group* from = pane->m_group;
        pane->m_group = now;
        moved.push_back(pane.get());
        if (from->notebook->GetPageCount() == 0)
        {
            wxAuiPaneInfo& info = Aui().GetPane(from->dock);
            (void)info.Hide();
            if (from->autoHidden)
            {
                // As in RemoveFromGroup, the flag goes before the strip is rebuilt, or the emptied
                // group would still be counted there.
                from->autoHidden = false;
                RefreshStrip(from->edge);
            }
            ScheduleCleanUp();
        }
        else
        {
            RefreshGroup(*from);
        }
        RefreshGroup(*now);
    }
    UpdateLayout();
    // Handlers hear of the moves after all pointers and the layout agree. They may close panes, so
    // each one is checked before its event.
    for (Window* pane : moved)
        if (IsAlive(pane))
            (void)Notify(7, *pane);
}

// Title, buttons, dockable sides and the menu button all follow the selected tab, so a change of
// tab needs a refresh.
void XDockingManager::OnPageChanged(wxAuiNotebookEvent& event)
{
    event.Skip();
    if (Group* group = FindGroup(dynamic_cast<wxWindow*>(event.GetEventObject())))
        RefreshGroup(*group);
}

void XDockingManager::OnTabRightDown(wxAuiNotebookEvent& event)
{
    event.Skip();
    Group* group = FindGroup(dynamic_cast<wxWindow*>(event.GetEventObject()));
    Window* selected = group != nullptr ? SelectedOf(*group) : nullptr;
    if (selected == nullptr)
        return;
    // The menu's commands may close the pane and its notebook, so the menu opens after the
    // notebook has finished with the click.
    Later(selected,
          [this, selected]
          {
              const wxPoint at = wxGetMousePosition();
              (void)m_manager.ShowPaneMenu(true, selected, QPoint(at.x, at.y));
          });
}

void XDockingManager::OnNotebookButton(wxAuiNotebookEvent& event)
{
    // Other buttons of the tab strip keep their usual handling. The list button's event is not
    // skipped, so it counts as handled and the group's own menu takes its place.
    if (event.GetInt() != wxAUI_BUTTON_WINDOWLIST)
    {
        event.Skip();
        return;
    }
    // The tab strip's list button is the group's menu button.
    Group* group = FindGroup(dynamic_cast<wxWindow*>(event.GetEventObject()));
    Window* selected = group != nullptr ? SelectedOf(*group) : nullptr;
    if (selected == nullptr)
        return;
    Later(selected,
          [this, selected]
          {
              const wxPoint at = wxGetMousePosition();
              (void)m_manager.ShowPaneMenu(false, selected, QPoint(at.x, at.y));
          });
}
