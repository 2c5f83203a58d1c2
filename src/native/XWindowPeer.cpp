#include "native/XWindowPeer.h"

#include "base/NString.h"
#include "native/XApplication.h"
#include "native/XCommandIds.h"
#include "native/XMainFrame.h"
#include "native/XText.h"
#include "ui/QMessage.h"
#include "ui/QWindow.h"

#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>

namespace
{
/// Time without a further move or resize after which the user is taken to have finished.
constexpr int kPlacementSettleMilliseconds = 300;

QRect ToQRect(const wxRect& rect)
{
    return QRect(rect.GetLeft(), rect.GetTop(), rect.GetRight(), rect.GetBottom());
}
} // namespace

/// The native window; it tells its peer when it goes by other means than the peer's deletion.
class XWindowPeer::Frame : public wxFrame
{
public:
    Frame(XWindowPeer& peer, wxWindow* owner)
        : wxFrame(owner, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                  wxDEFAULT_FRAME_STYLE |
                      (owner != nullptr ? wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR : 0)),
          m_peer(&peer), m_panel(new wxPanel(this))
    {
        m_requested = GetRect();
        m_settle.SetOwner(this);
        Bind(wxEVT_SIZE, &Frame::OnSize, this);
        Bind(wxEVT_MOVE, &Frame::OnMove, this);
        Bind(wxEVT_CLOSE_WINDOW, &Frame::OnClose, this);
        Bind(wxEVT_MENU, &Frame::OnMenu, this, wxID_ANY);
        Bind(wxEVT_TIMER, &Frame::OnPlacementSettled, this, m_settle.GetId());
    }
    ~Frame() override
    {
        if (m_peer != nullptr)
            m_peer->OnFrameDestroyed();
    }

    /// The peer is going and destroys the frame.
    void Detach() { m_peer = nullptr; }
    [[nodiscard]] wxPanel* GetPanel() const { return m_panel; }

    /// Outer rectangle set by the window layer, not by the user.
    void Place(const wxRect& rect)
    {
        m_requested = rect;
        SetSize(rect);
    }

private:
    void OnSize(wxSizeEvent& event)
    {
        event.Skip(); // the panel fills the client area
        if (m_peer == nullptr || m_reporting)
            return;
        m_reporting = true;
        try
        {
            QBaseWindow& window = m_peer->m_window;
            const wxSize size = GetSize();
            window.SetSize(window.ClampSize(QPoint(size.x, size.y)));
        }
        catch (...)
        {
            XApplication::ReportCurrentException();
        }
        m_reporting = false;
        NotePlacement();
    }

    void OnMove(wxMoveEvent& event)
    {
        event.Skip();
        NotePlacement();
    }

    /// A placement the window layer did not ask for is the user's: it is reported once the
    /// user has finished.
    void NotePlacement()
    {
        if (m_peer != nullptr && IsShown() && GetRect() != m_requested)
            (void)m_settle.StartOnce(kPlacementSettleMilliseconds);
    }

    void OnPlacementSettled(wxTimerEvent&)
    {
        if (m_peer == nullptr || !IsShown() || IsIconized())
            return;
        m_requested = GetRect();
        if (auto* window = dynamic_cast<QWindow*>(&m_peer->m_window))
        {
            try
            {
                window->UpdateRememberedPlacement(ToQRect(GetScreenRect()));
            }
            catch (...)
            {
                XApplication::ReportCurrentException();
            }
        }
    }

    void OnClose(wxCloseEvent& event)
    {
        if (m_peer == nullptr)
        {
            event.Skip();
            return;
        }
        // The window decides; a QWindow that closes deletes itself, its peer and this frame.
        const bool ask = event.CanVeto();
        if (ask)
            event.Veto();
        try
        {
            (void)m_peer->m_window.Close(ask);
        }
        catch (...)
        {
            XApplication::ReportCurrentException();
        }
    }

    void OnMenu(wxCommandEvent& event)
    {
        int number = 0;
        if (m_peer == nullptr || !XCommandIds::FindNumber(event.GetId(), number))
        {
            event.Skip();
            return;
        }
        try
        {
            QMessage message(number, true);
            if (!m_peer->m_window.DoCommand(message))
                event.Skip();
        }
        catch (...)
        {
            XApplication::ReportCurrentException();
        }
    }

    XWindowPeer* m_peer; // null once the peer went
    wxPanel* m_panel;    // a child
    wxTimer m_settle;    // runs while the user may still be moving or resizing
    wxRect m_requested;
    bool m_reporting = false;
};

std::unique_ptr<QWindowPeer> XWindowPeer::Factory::Create(QBaseWindow& window,
                                                          const QWindowResource& /*resource*/,
                                                          QBaseWindow* parent)
{
    wxWindow* owner = parent != nullptr ? GetNativeWindow(parent) : nullptr;
    if (owner == nullptr)
        owner = XMainFrame::Get();
    return std::make_unique<XWindowPeer>(window, owner);
}

XWindowPeer::XWindowPeer(QBaseWindow& window, wxWindow* owner)
    : m_window(window), m_frame(new Frame(*this, owner))
{
}

XWindowPeer::~XWindowPeer()
{
    if (m_frame != nullptr)
    {
        m_frame->Detach();
        (void)m_frame->Destroy();
    }
}

void XWindowPeer::ShowAndActivate()
{
    if (m_frame == nullptr)
        return;
    if (m_frame->IsIconized())
        m_frame->Iconize(false);
    (void)m_frame->Show();
    m_frame->Raise();
}

void XWindowPeer::Hide()
{
    if (m_frame == nullptr)
        return;
    if (m_frame->IsActive())
    {
        wxWindow* owner = m_frame->GetParent();
        if (owner == nullptr)
            owner = XMainFrame::Get();
        if (owner != nullptr)
        {
            owner->Raise();
            owner->SetFocus();
        }
    }
    (void)m_frame->Hide();
}

void XWindowPeer::ShowMinimized()
{
    if (m_frame == nullptr)
        return;
    (void)m_frame->Show();
    m_frame->Iconize(true);
}

void XWindowPeer::ShowMaximized()
{
    if (m_frame == nullptr)
        return;
    m_frame->Maximize(true);
    (void)m_frame->Show();
}

void XWindowPeer::ShowRestored()
{
    if (m_frame == nullptr)
        return;
    if (m_frame->IsIconized())
        m_frame->Iconize(false);
    if (m_frame->IsMaximized())
        m_frame->Maximize(false);
    (void)m_frame->Show();
}

bool XWindowPeer::IsMinimized()
{
    return m_frame != nullptr && m_frame->IsIconized();
}

void XWindowPeer::Enable(bool enable)
{
    if (m_frame != nullptr)
        (void)m_frame->Enable(enable);
}

void XWindowPeer::SetTitle(const NBaseString& title)
{
    if (m_frame != nullptr)
        m_frame->SetTitle(ToWxString(title));
}

void XWindowPeer::GetTitle(NString& out)
{
    out = m_frame != nullptr ? FromWxString(m_frame->GetTitle()) : NString();
}

bool XWindowPeer::SetMessageText(const NBaseString& /*text*/)
{
    // The message line is a control of the window's resource; no frame built here has one.
    return false;
}

void XWindowPeer::GetMessageText(NString& out)
{
    out.Clear();
}

QRect XWindowPeer::GetRect(bool /*inParent*/)
{
    // A frame is top-level: its parent's coordinates are the screen's.
    return m_frame != nullptr ? ToQRect(m_frame->GetScreenRect()) : QRect();
}

QPoint XWindowPeer::GetClientSize()
{
    if (m_frame == nullptr || m_frame->IsIconized())
        return QPoint();
    const wxSize size = m_frame->GetClientSize();
    return QPoint(size.x, size.y);
}

void XWindowPeer::Move(const QPoint& position, const QPoint& size)
{
    if (m_frame == nullptr)
        return;
    m_frame->Place(wxRect(position.x, position.y, size.x, size.y));
    m_frame->Refresh();
}

void XWindowPeer::Redraw()
{
    if (m_frame == nullptr)
        return;
    m_frame->Refresh();
    m_frame->Update();
}

wxFrame* XWindowPeer::GetFrame() const
{
    return m_frame;
}

wxPanel* XWindowPeer::GetClientPanel() const
{
    return m_frame != nullptr ? m_frame->GetPanel() : nullptr;
}

wxWindow* XWindowPeer::GetNativeWindow(const QBaseWindow* window)
{
    if (window == nullptr)
        return nullptr;
    auto* peer = dynamic_cast<XWindowPeer*>(window->GetPeer());
    return peer != nullptr ? peer->GetFrame() : nullptr;
}

void XWindowPeer::OnFrameDestroyed()
{
    m_frame = nullptr;
    // The window neither uses nor deletes this peer any more.
    m_window.ReleasePeer();
    delete this;
}
