#include "native/XMainFrame.h"

#include "native/XApplication.h"
#include "native/XCommandIds.h"
#include "native/XDockingManager.h"
#include "native/XMenuBarPeer.h"
#include "native/XStatusBarProgress.h"
#include "native/XToolBar.h"
#include "platform/NSettingsStore.h"
#include "platform/RegistryKey.h"
#include "resources/MenuResources.h"
#include "ui/QApplication.h"
#include "ui/QMenuBar.h"
#include "ui/ShowProgress.h"

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

namespace
{
XMainFrame* s_mainFrame = nullptr; // not owned

constexpr const char* kBarLayoutKey = "CommandBars";
constexpr const char* kBarLayoutValue = "Layout";
} // namespace

/// The frame as QApplication::MainFrame.
class XMainFrame::Peer : public QApplication::MainFrame
{
public:
    explicit Peer(XMainFrame& frame) : m_frame(frame) {}

    void SendCommand(int number) override { m_frame.SendCommandNumber(number); }
    void Close() override { (void)m_frame.Close(); }
    bool IsMinimized() override { return m_frame.IsIconized(); }
    void ShowMaximized() override
    {
        m_frame.Maximize(true);
        m_frame.Show();
    }
    void Move(const QPoint& position, const QPoint& size) override
    {
        m_frame.SetSize(position.x, position.y, size.x, size.y);
    }
    void GetRect(QPoint& position, QPoint& size) override
    {
        const wxRect rect = m_frame.GetRect();
        position = QPoint(rect.x, rect.y);
        size = QPoint(rect.width, rect.height);
    }

private:
    XMainFrame& m_frame;
};

XMainFrame::XMainFrame(const wxString& title, const wxPoint& position, const wxSize& size)
    : wxFrame(nullptr, wxID_ANY, title, position, size), m_peer(std::make_unique<Peer>(*this)),
      m_progress(std::make_unique<XStatusBarProgress>(*this))
{
    s_mainFrame = this;
    (void)ShowProgress::InstallDisplay(ShowProgress::kStatusBar, m_progress.get());
    Bind(wxEVT_MENU, &XMainFrame::OnMenu, this, wxID_ANY);
    Bind(wxEVT_MENU_OPEN, &XMainFrame::OnMenuOpen, this);
    Bind(wxEVT_IDLE, &XMainFrame::OnIdle, this);
    if (QApplication* application = QApplication::Get())
        AttachTo(*application);
}

XMainFrame::~XMainFrame()
{
    m_docking.reset();
    DetachMenuBar();
    if (m_aui != nullptr)
        m_aui->UnInit();
    if (m_application != nullptr && m_application == QApplication::Get())
        m_application->SetMainFrame(nullptr);
    // Leaves a display installed by someone else in place.
    ProgressDisplayer* installed = ShowProgress::InstallDisplay(ShowProgress::kStatusBar, nullptr);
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

void XMainFrame::AttachTo(QApplication& application)
{
    application.SetMainFrame(m_peer.get());
    m_application = &application;
}

void XMainFrame::SendCommandNumber(int number)
{
    wxCommandEvent event(wxEVT_MENU, XCommandIds::GetId(number));
    event.SetEventObject(this);
    (void)ProcessWindowEvent(event);
}

bool XMainFrame::LoadMenu(int identifier)
{
    const MenuTemplate* menu = MenuResources::Find(identifier);
    if (menu == nullptr)
        return false;
    DetachMenuBar();
    wxMenuBar* bar = XMenuBarPeer::Build(*menu);
    // The frame deletes the bar it replaces.
    SetMenuBar(bar);
    m_menuBarPeer = std::make_unique<XMenuBarPeer>(*bar);
    if (m_application != nullptr && m_application == QApplication::Get())
    {
        QMenuBar& menuBar = m_application->GetMenuBar();
        menuBar.SetPeer(m_menuBarPeer.get());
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

XDockingManager& XMainFrame::GetDockingLayer()
{
    if (m_docking == nullptr)
        m_docking = std::make_unique<XDockingManager>(*this, QDockingManager::GetDockingManager());
    return *m_docking;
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
    std::erase(m_toolBars, &toolBar);
}

void XMainFrame::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    try
    {
        // A copy: a command state may not add or remove bars, but nothing relies on it.
        const std::vector<XToolBar*> bars = m_toolBars;
        for (auto it = bars.rbegin(); it != bars.rend(); ++it)
            (*it)->UpdateCommandStates();
    }
    catch (...)
    {
        XApplication::ReportCurrentException();
    }
}

void XMainFrame::OnMenuOpen(wxMenuEvent& event)
{
    UpdateCommands();
    event.Skip();
}

void XMainFrame::DetachMenuBar()
{
    if (m_menuBarPeer == nullptr)
        return;
    if (m_application != nullptr && m_application == QApplication::Get() &&
        m_application->GetMenuBar().GetPeer() == m_menuBarPeer.get())
        m_application->GetMenuBar().SetPeer(nullptr);
    m_menuBarPeer.reset();
}

bool XMainFrame::IsOneOfBars(const wxWindow* window) const
{
    return wxFrame::IsOneOfBars(window) || wxDynamicCast(window, wxStatusBar) != nullptr;
}

void XMainFrame::OnMenu(wxCommandEvent& event)
{
    int number = 0;
    QApplication* application = QApplication::Get();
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
        XApplication::ReportCurrentException();
    }
}
