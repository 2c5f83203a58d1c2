/*
 * Joins a top-level wx window to the application object. Events bound in the constructor are
 * turned into command numbers, virtual keys or file paths and passed on to the application or to
 * the installed handlers; the application calls back through Peer. Exceptions from commands,
 * handlers and state updates are caught here and reported, so they do not unwind into the wx event
 * loop. The attached application is not owned, so its pointer is compared with QApplication::Get()
 * before it is used. The pane manager, docking layer and image area are made on demand, and the
 * destructor takes things down in a fixed order.
 */
#include "native/XMainFrame.h"

#include "base/NFilePath.h"
#include "base/NFilePathArray.h"
#include "native/XApplication.h"
#include "native/XCommandIds.h"
#include "native/XDockingManager.h"
#include "native/XKeyCodes.h"
#include "native/XMainStatusBar.h"
#include "native/XMenuBarPeer.h"
#include "native/XSplashScreen.h"
#include "native/XStatusBarProgress.h"
#include "native/XToolBar.h"
#include "native/XToolkitFunction.h"
#include "platform/NSettingsStore.h"
#include "platform/RegistryKey.h"
#include "resources/MenuResources.h"
#include "ui/QApplication.h"
#include "ui/QMenuBar.h"
#include "ui/ShowProgress.h"
#include "ui/ToolBarOptions.h"

#include <wx/app.h>
#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/statusbr.h>

#include <utility>

namespace
{
// Set by the constructor; the destructor clears it only while it still names the frame being
// destroyed.
XMainFrame* s_mainFrame = nullptr; // not owned

constexpr const char* kBarLayoutKey = "CommandBars";
// The virtual keys of the modifiers.
constexpr int kShiftKey = 16;
constexpr int kControlKey = 17;
constexpr int kAltKey = 18;
constexpr const char* kBarLayoutValue = "Layout";

/// Before its first showing the frame's native window has a placeholder size of a pixel or two
/// until the window manager tells the size of its decorations; laid out at that size, the menu
/// bar would have less room than its entries need. The native window takes the size it is
/// about to get instead. GTK's functions are reached through the toolkit that wx has loaded.
void GiveUnrealizedWindowItsSize(wxWindow& window)
{
    // Passed by pointer to GTK as its allocation rectangle, so the four ints must keep this order
    // and type.
    struct Rectangle
    {
        int x, y, width, height;
    };
    using IsRealized = int (*)(void* widget);
    using GetAllocation = void (*)(void* widget, Rectangle* allocation);
    using SetAllocation = void (*)(void* widget, const Rectangle* allocation);
    using GetSize = void (*)(void* window, int* width, int* height);
    // The lookups are static and so happen once, at the first call; a null result means the
    // function was not found and is checked before use.
    static const auto isRealized = ToolkitFunction<IsRealized>("gtk_widget_get_realized");
    static const auto getAllocation = ToolkitFunction<GetAllocation>("gtk_widget_get_allocation");
    static const auto setAllocation = ToolkitFunction<SetAllocation>("gtk_widget_set_allocation");
    static const auto getSize = ToolkitFunction<GetSize>("gtk_window_get_size");
    void* widget = window.GetHandle();
    // A realized window already has its real size and is left alone. The null tests come first
    // because isRealized is itself one of the pointers that may be missing.
    if (widget == nullptr || isRealized == nullptr || getAllocation == nullptr ||
        setAllocation == nullptr || getSize == nullptr || isRealized(widget) != 0)
        return;
    Rectangle allocation{};
    getAllocation(widget, &allocation);
    if (allocation.width > 2 || allocation.height > 2)
        return; // sized already
    int width = 0;
    int height = 0;
    // The size comes from the window's own request, not from the allocation, which still holds the
    // placeholder.
    getSize(widget, &width, &height);
    const Rectangle size{0, 0, width, height};
    if (width > 0 && height > 0)
        setAllocation(widget, &size);
}
} // namespace

/// The frame as QApplication::MainFrame.
class XMainFrame::Peer : public QApplication::MainFrame
{
public:
    // Keeps only a reference, so the peer must not outlive its frame; the frame owns it.
    explicit Peer(XMainFrame& frame) : m_frame(frame) {}

    void SendCommand(int number) override { m_frame.SendCommandNumber(number); }
    bool Close() override { return m_frame.Close(); }
    void CallAfterEvent(std::function<void()> call) override
    {
        // Queued on the frame: a frame destroyed first takes the call with it.
        m_frame.CallAfter(std::move(call));
    }
    bool IsMinimized() override { return m_frame.IsIconized(); }
    void ShowMaximized() override
    {
        // Maximised before it is shown, so that the frame need not appear at its normal size
        // first.
        m_frame.Maximize(true);
        m_frame.Show();
    }
    void Move(const QPoint& position, const QPoint& size) override
    {
        // Here size is a width and height, not a second corner; GetRect answers in the same form.
        m_frame.SetSize(position.x, position.y, size.x, size.y);
    }
    void GetRect(QPoint& position, QPoint& size) override
    {
        const wxRect rect = m_frame.GetRect();
        position = QPoint(rect.x, rect.y);
        size = QPoint(rect.width, rect.height);
    }
    // Null until CreateMainStatusBar has run.
    QStatusBarPeer* GetStatusBar() override { return m_frame.GetMainStatusBar(); }

private:
    XMainFrame& m_frame;
};

// Order matters little to the caller but the frame is usable by the application only once
// attached: with no application yet, AttachTo has to be called later.
XMainFrame::XMainFrame(const wxString& title, const wxPoint& position, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, position, size), m_peer(std::make_unique<Peer>(*this)),
      m_progress(std::make_unique<XStatusBarProgress>(*this))
{
    s_mainFrame = this;
    (void)ShowProgress::InstallDisplay(ShowProgress::kStatusBar, m_progress.get());
    // Bound for any identifier; OnMenu sorts out which ones are commands and skips the others.
    Bind(wxEVT_MENU, &XMainFrame::OnMenu, this, wxID_ANY);
    Bind(wxEVT_MENU_OPEN, &XMainFrame::OnMenuOpen, this);
    Bind(wxEVT_IDLE, &XMainFrame::OnIdle, this);
    Bind(wxEVT_CLOSE_WINDOW, &XMainFrame::OnClose, this);
    Bind(wxEVT_CHAR_HOOK, &XMainFrame::OnCharHook, this);
    Bind(wxEVT_DROP_FILES, &XMainFrame::OnDropFiles, this);
    Bind(wxEVT_SIZE, &XMainFrame::OnSize, this);
    Bind(wxEVT_MAXIMIZE, [this](wxMaximizeEvent& event)
         {
             event.Skip();
             if (m_application != nullptr && m_application == QApplication::Get())
                 m_application->SetMainWindowMaximized(IsMaximized());
         });
    // The image area's windows take the wheel; the frame's own window drops it.
    Bind(wxEVT_MOUSEWHEEL, [](wxMouseEvent&) {});
    if (QApplication* application = QApplication::Get())
        AttachTo(*application);
    // The listener captures this frame, so the destructor must replace it; the one it displaced is
    // kept for that.
    m_previousOptionsListener = ToolBarOptions::InstallListener([this] { ApplyToolBarOptions(); });
    // The library sees the show, not the map: under a window manager a shown frame maps only
    // once the manager has taken it.
    using Callback = int (*)(void*, void*, void*);
    using Connect = unsigned long (*)(void* instance, const char* signal, Callback handler,
                                      void* data, void* destroyData, int flags);
    static const auto connect = ToolkitFunction<Connect>("g_signal_connect_data");
    if (connect != nullptr && GetHandle() != nullptr)
        m_mapHandler = connect(GetHandle(), "map-event", &XMainFrame::OnMapEvent, this, nullptr, 0);
}

// Everything outside that holds a pointer to this frame or its parts is released before those
// parts go: the map handler and options listener first, then the docking layer ahead of the pane
// manager, then the menu bar, the application and the progress display.
XMainFrame::~XMainFrame()
{
    using Disconnect = void (*)(void* instance, unsigned long handler);
    static const auto disconnect = ToolkitFunction<Disconnect>("g_signal_handler_disconnect");
    if (m_mapHandler != 0 && disconnect != nullptr && GetHandle() != nullptr)
        disconnect(GetHandle(), m_mapHandler);
    (void)ToolBarOptions::InstallListener(std::move(m_previousOptionsListener));
    m_docking.reset();
    DetachMenuBarPeer();
    // wxAuiManager must be uninitialised before the frame it manages is destroyed, as it has
    // hooked itself into that frame's event handling.
    if (m_aui != nullptr)
        m_aui->UnInit();
    if (m_application != nullptr && m_application == QApplication::Get())
        m_application->SetMainFrame(nullptr);
    // Leaves a display installed by someone else in place.
    ProgressDisplayer* installed = ShowProgress::InstallDisplay(ShowProgress::kStatusBar, nullptr);
    // Removing the display is the way to learn which one was installed; if it was not this
    // frame's, it is put straight back.
    if (installed != m_progress.get())
        (void)ShowProgress::InstallDisplay(ShowProgress::kStatusBar, installed);
    m_progress.reset();
    if (s_mainFrame == this)
        s_mainFrame = nullptr;
}

XMainFrame* XMainFrame::Get()
{
    return s_mainFrame;
}

// Hands over the peer only. A menu bar loaded earlier is not passed on here; LoadMenu does that
// for the application attached at the time.
void XMainFrame::AttachTo(QApplication& application)
{
    application.SetMainFrame(m_peer.get());
    m_application = &application;
}

bool XMainFrame::Show(bool show)
{
    // Only the change from hidden to shown needs the size, and it has to be set before wx shows
    // the window.
    if (show && !IsShown())
        GiveUnrealizedWindowItsSize(*this);
    return wxFrame::Show(show);
}

// Holds one piece of work at most. Once the window is mapped, the call runs work directly, before
// returning.
void XMainFrame::CallWhenMapped(std::function<void()> work)
{
    if (m_mapped)
    {
        m_whenMapped = nullptr;
        work();
        return;
    }
    m_whenMapped = std::move(work);
}

int XMainFrame::OnMapEvent(void* /*widget*/, void* /*event*/, void* frame)
{
    auto& self = *static_cast<XMainFrame*>(frame);
    self.m_mapped = true;
    // The exchange empties the slot, so a later map event, as after hiding and showing again, does
    // not repeat the work. CallAfter moves it out of the toolkit's signal handler into the event
    // loop.
    if (self.m_whenMapped)
        self.CallAfter(std::exchange(self.m_whenMapped, nullptr));
    return 0; // the library's own handlers see the event too
}

// Runs synchronously: the number becomes a wx identifier, and OnMenu turns it back into the number
// before this call returns.
void XMainFrame::SendCommandNumber(int number)
{
    wxCommandEvent event(wxEVT_MENU, XCommandIds::GetId(number));
    event.SetEventObject(this);
    (void)ProcessWindowEvent(event);
}

bool XMainFrame::LoadMenu(int identifier)
{
    // Looked up before anything is touched, so that an unknown identifier leaves the present bar
    // in place.
    const MenuTemplate* menu = MenuResources::Find(identifier);
    if (menu == nullptr)
        return false;
    // The old peer works on the old bar, so it has to go before that bar is replaced.
    DetachMenuBarPeer();
    wxMenuBar* bar = XMenuBarPeer::Build(*menu);
    // The frame only detaches the bar it replaces; a command of that bar may still be running.
    wxMenuBar* replaced = GetMenuBar();
    SetMenuBar(bar);
    if (replaced != nullptr)
        wxTheApp->ScheduleForDestruction(replaced);
    m_menuBarPeer = std::make_unique<XMenuBarPeer>(*bar);
    if (m_application != nullptr && m_application == QApplication::Get())
    {
        QMenuBar& menuBar = m_application->GetMenuBar();
        menuBar.SetPeer(m_menuBarPeer.get());
        // Replayed after SetPeer, since the log needs the new bar to act on.
        menuBar.Replay();
    }
    return true;
}

void XMainFrame::UpdateCommands()
{
    if (m_application == nullptr || m_application != QApplication::Get())
        return;
    try
    {
        m_application->UpdateCommands();
    }
    catch (...)
    {
        XApplication::ReportCurrentException();
    }
}

wxAuiManager& XMainFrame::GetAuiManager()
{
    if (m_aui == nullptr)
        m_aui = std::make_unique<wxAuiManager>(this);
    return *m_aui;
}

// The layer is built on this frame, so the destructor resets it explicitly while the frame is
// still whole.
XDockingManager& XMainFrame::GetDockingLayer()
{
    if (m_docking == nullptr)
        m_docking = std::make_unique<XDockingManager>(*this, QDockingManager::GetDockingManager());
    return *m_docking;
}

wxWindow& XMainFrame::GetImageArea()
{
    if (m_imageArea == nullptr)
    {
        // Keys go to the focused window first; a frame without one would get none on GTK.
        m_imageArea = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxWANTS_CHARS | wxBORDER_NONE);
        // The member is set before this call, so a nested GetImageArea would find the panel
        // instead of making a second one.
        GetDockingLayer().SetImageArea(*m_imageArea);
    }
    return *m_imageArea;
}

bool XMainFrame::SaveBarLayout()
{
    const wxString perspective = GetAuiManager().SavePerspective();
    const wxScopedCharBuffer text = perspective.utf8_str();
    NString layout;
    layout.SetText(text.data(), int(text.length()));
    return NSettingsStore::Get().SetValue(RegistryKey::kCurrentUser, NString(kBarLayoutKey),
                                          NString(kBarLayoutValue), layout);
}

// Works on a snapshot: the panes are copied, the saved text is loaded without a layout, panes it
// does not name get their copy back, bars get their current best size, and one Update at the end
// shows the result.
bool XMainFrame::RestoreBarLayout()
{
    NString layout;
    if (!NSettingsStore::Get().GetValue(RegistryKey::kCurrentUser, NString(kBarLayoutKey),
                                        NString(kBarLayoutValue), layout))
        return false;
    wxAuiManager& aui = GetAuiManager();
    // Loading hides the panes the layout does not name: they keep their state instead.
    std::vector<wxAuiPaneInfo> before;
    const wxAuiPaneInfoArray& panes = aui.GetAllPanes();
    for (std::size_t i = 0; i < panes.GetCount(); ++i)
        before.push_back(panes.Item(i));
    const wxString text = wxString::FromUTF8(layout.GetText(), std::size_t(layout.GetLength()));
    // The false holds back the layout until the corrections below are made.
    if (!aui.LoadPerspective(text, false))
        return false;
    for (const wxAuiPaneInfo& pane : before)
        if (!text.Contains("name=" + pane.name + ";"))
            aui.GetPane(pane.window).SafeSet(pane);
    // The saved sizes may be of other tools: each bar takes its own.
    for (XToolBar* toolBar : m_toolBars)
        aui.GetPane(toolBar->GetBar()).BestSize(toolBar->GetBar()->GetBestSize());
    aui.Update();
    return true;
}

void XMainFrame::AddToolBar(XToolBar& toolBar)
{
    m_toolBars.push_back(&toolBar);
}

void XMainFrame::RemoveToolBar(XToolBar& toolBar)
{
    // Must happen before the toolbar is destroyed, as idle passes and option changes go through
    // these pointers.
    std::erase(m_toolBars, &toolBar);
}

void XMainFrame::ApplyToolBarOptions()
{
    for (XToolBar* toolBar : m_toolBars)
        toolBar->ApplyOptions();
}

void XMainFrame::OnSize(wxSizeEvent& event)
{
    // Skipped so that wxFrame still lays out its contents. A size event also comes when the frame
    // is restored, which the maximise event does not report.
    event.Skip();
    if (m_application != nullptr && m_application == QApplication::Get())
        m_application->SetMainWindowMaximized(IsMaximized());
}

void XMainFrame::DiscardPendingClicks()
{
    m_discardingClicks = true;
}

// Runs before the frame's bound handlers; returning true ends the event there. Clicks that come
// from child windows have another event object and pass.
bool XMainFrame::TryBefore(wxEvent& event)
{
    if (m_discardingClicks && event.GetEventObject() == this)
    {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_LEFT_DOWN || type == wxEVT_LEFT_UP || type == wxEVT_LEFT_DCLICK ||
            type == wxEVT_RIGHT_DOWN)
            return true;
    }
    return wxFrame::TryBefore(event);
}

void XMainFrame::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    // The clicks that were pending when they were discarded have all been delivered.
    m_discardingClicks = false;
    try
    {
        // A copy: a command state may not add or remove bars, but nothing relies on it.
        const std::vector<XToolBar*> bars = m_toolBars;
        // One try covers the whole pass: if a bar throws, the bars after it and the idle handler
        // are left until the next pass.
        for (auto it = bars.rbegin(); it != bars.rend(); ++it)
            (*it)->UpdateCommandStates();
        if (m_handlers.idle)
            m_handlers.idle();
    }
    catch (...)
    {
        XApplication::ReportCurrentException();
    }
}

XMainStatusBar& XMainFrame::CreateMainStatusBar(int paneCount)
{
    m_mainStatusBar = new XMainStatusBar(*this, paneCount);
    SetStatusBar(m_mainStatusBar);
    return *m_mainStatusBar;
}

void XMainFrame::PlaceOnWorkArea(int margin)
{
    const int index = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : unsigned(index)).GetClientArea();
    // The floor of 100 guards against a margin larger than the area: 1920 by 1040 with margin 80
    // gives 1840 by 960, but a width of 150 gives 100 rather than 70.
    SetSize(area.x, area.y, std::max(area.width - margin, 100),
            std::max(area.height - margin, 100));
    Centre(wxBOTH);
}

void XMainFrame::DockToolBarsInRow()
{
    wxAuiManager& aui = GetAuiManager();
    int position = 0;
    // Bars take positions 0, 1, 2 and so on in row 0; a single Update afterwards lays them all out
    // together.
    for (XToolBar* toolBar : m_toolBars)
        aui.GetPane(toolBar->GetBar())
            .Top()
            .Row(0)
            .Position(position++)
            .BestSize(toolBar->GetBar()->GetBestSize());
    aui.Update();
}

// The values are bits and add up: Ctrl+Shift gives 3, Ctrl+Alt gives 6.
int XMainFrame::GetKeyModifiers(const wxKeyEvent& event)
{
    int modifiers = 0;
    if (event.ShiftDown())
        modifiers |= 1;
    // The physical Ctrl key on every platform; on macOS ControlDown would mean the Command key.
    if (event.RawControlDown())
        modifiers |= 2;
    if (event.AltDown())
        modifiers |= 4;
    return modifiers;
}

void XMainFrame::OnClose(wxCloseEvent& event)
{
    bool closes = true;
    try
    {
        // Without a close handler the frame simply closes.
        closes = !m_handlers.close || m_handlers.close();
    }
    catch (...)
    {
        XApplication::ReportCurrentException();
        // A handler that failed counts as a refusal, so the frame stays open when the event can be
        // vetoed.
        closes = false;
    }
    if (!closes && event.CanVeto())
    {
        // The veto also makes Close return false, which is what Peer::Close passes to the
        // application.
        event.Veto();
        return;
    }
    (void)Destroy();
}

void XMainFrame::OnCharHook(wxKeyEvent& event)
{
    // The key that closed the splash goes on to its window but fires no shortcut.
    if (XSplashScreen::TakeClosingKey() || !m_handlers.key)
    {
        event.Skip();
        return;
    }
    // wxGTK gives a key-down the key's unshifted code: Shift+1 arrives as '1' with Shift.
    const int key = XKeyCodes::ToVirtualKey(event.GetKeyCode());
    // A modifier pressed alone is no shortcut.
    if (key == kShiftKey || key == kControlKey || key == kAltKey)
    {
        event.Skip();
        return;
    }
    bool taken = false;
    try
    {
        // A key without a virtual-key number gives 0 and is not offered to the handler; it goes on
        // to the focused window.
        taken = key != 0 && m_handlers.key(GetKeyModifiers(event), key);
    }
    catch (...)
    {
        XApplication::ReportCurrentException();
        // After a failure the key counts as taken, so that it does not also act in the focused
        // window.
        taken = true;
    }
    if (!taken)
        event.Skip();
}

void XMainFrame::OnDropFiles(wxDropFilesEvent& event)
{
    if (!m_handlers.dropFiles)
        return;
    NFilePathArray paths;
    const wxString* names = event.GetFiles();
    for (int i = 0; i < event.GetNumberOfFiles(); ++i)
    {
        const wxScopedCharBuffer text = names[i].utf8_str();
        NString name;
        name.SetText(text.data(), int(text.length()));
        // A refused path ends the collecting, but the handler still receives those added before
        // it.
        if (!paths.Add(NFilePath(NFilePath::Empty(), name)))
            break;
    }
    try
    {
        m_handlers.dropFiles(paths);
    }
    catch (...)
    {
        XApplication::ReportCurrentException();
    }
}

void XMainFrame::OnMenuOpen(wxMenuEvent& event)
{
    // Done before the event goes on, so that the menu opens with current enable and check states.
    UpdateCommands();
    event.Skip();
}

void XMainFrame::DetachMenuBarPeer()
{
    if (m_menuBarPeer == nullptr)
        return;
    // The application may have been given another peer since; only this frame's own is withdrawn,
    // and that before it is destroyed.
    if (m_application != nullptr && m_application == QApplication::Get() &&
        m_application->GetMenuBar().GetPeer() == m_menuBarPeer.get())
        m_application->GetMenuBar().SetPeer(nullptr);
    m_menuBarPeer.reset();
}

bool XMainFrame::IsOneOfBars(const wxWindow* window) const
{
    return wxFrame::IsOneOfBars(window) || dynamic_cast<const wxStatusBar*>(window) != nullptr;
}

void XMainFrame::OnMenu(wxCommandEvent& event)
{
    int number = 0;
    QApplication* application = QApplication::Get();
    // Identifiers that stand for no command number are skipped, leaving them to other handlers, as
    // are numbers the application does not handle.
    if (application == nullptr || !XCommandIds::FindNumber(event.GetId(), number))
    {
        event.Skip();
        return;
    }
    try
    {
        if (!application->HandleMenuCommand(number))
            event.Skip();
    }
    catch (...)
    {
        // The event is not skipped here, so a command that threw is not tried again by another
        // handler.
        XApplication::ReportCurrentException();
    }
}
