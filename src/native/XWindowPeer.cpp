#include "native/XWindowPeer.h"

#include "base/NString.h"
#include "command/NUndoList.h"
#include "native/XApplication.h"
#include "native/XBindContext.h"
#include "native/XCaption.h"
#include "native/XCommandIds.h"
#include "native/XDialogPeer.h"
#include "native/XLabelWidth.h"
#include "native/XMainFrame.h"
#include "native/XRects.h"
#include "native/XSlider.h"
#include "native/XText.h"
#include "native/XToolBar.h"
#include "native/XTrackBar.h"
#include "resources/DialogTemplate.h"
#include "ui/QControl.h"
#include "ui/QControlPeer.h"
#include "ui/QDialog.h"
#include "ui/QMessage.h"
#include "ui/QResource.h"
#include "ui/QWindow.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/scrolbar.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <chrono>
#include <memory>
#include <optional>

namespace
{
/// Time without a further move or resize after which the user is taken to have finished.
constexpr int kPlacementSettleMilliseconds = 300;
/// After a show, the time within which a report of the window being minimised is taken as the
/// late echo of an earlier hide (X11 reports an unmap that arrives after the next map as one).
constexpr int kShowSettleMilliseconds = 500;
/// How long after a show a move is taken as the window manager's placement.
constexpr std::chrono::seconds kWindowManagerPlacement{2};
/// The control of a window's resource that is its message line.
constexpr int kMessageLineId = 1001;
/// The identifiers the dialog keys send when no default button says otherwise.
constexpr int kOkId = 1;
constexpr int kCancelId = 2;

QRect ToQRect(const wxRect& rect)
{
    return QRect(rect.GetLeft(), rect.GetTop(), rect.GetRight(), rect.GetBottom());
}

long FrameStyle(const DialogTemplate* dialog, bool owned)
{
    long style = wxDEFAULT_FRAME_STYLE;
    if (dialog != nullptr && (dialog->flags & DialogFlag::kSizable) == 0)
        style &= ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX);
    if (owned)
        style |= wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR;
    return style;
}

long DialogStyle(const DialogTemplate* dialog)
{
    long style = wxDEFAULT_DIALOG_STYLE;
    if (dialog != nullptr && (dialog->flags & DialogFlag::kSizable) != 0)
        style |= wxRESIZE_BORDER;
    return style;
}

/// The first default push button of the template; -1 when none.
int TemplateDefaultId(const DialogTemplate& dialog)
{
    for (const ControlTemplate& control : dialog.controls)
    {
        if (control.controlClass == ControlClass::Button && (control.kind & 0x0F) == 1)
            return control.id;
    }
    return -1;
}

/// Controls that keep Enter for themselves: multi-line texts and buttons (Enter presses the
/// focused button, as Space does).
bool KeepsEnter(const wxWindow* focus)
{
    if (focus == nullptr)
        return false;
    if (const auto* text = dynamic_cast<const wxTextCtrl*>(focus))
        return text->IsMultiLine() || text->HasFlag(wxTE_PROCESS_ENTER);
    return dynamic_cast<const wxButton*>(focus) != nullptr;
}
} // namespace

/// What the peer asks of its native window, whichever kind it is.
class XWindowPeer::Native
{
public:
    virtual ~Native() = default;
    [[nodiscard]] virtual wxTopLevelWindow* GetTopLevel() = 0;
    /// The peer is going and destroys the native window.
    virtual void Detach() = 0;
    [[nodiscard]] virtual wxPanel* GetPanel() const = 0;
    /// Outer rectangle set by the window layer, not by the user.
    virtual void Place(const wxRect& rect) = 0;
    /// Shows the window; minimised when asked, else restored. Without activate the active
    /// window and the focus stay where they are.
    virtual void ShowNative(bool minimized, bool activate) = 0;
    /// Minimised by the window layer or the user.
    [[nodiscard]] virtual bool IsMinimizedNow() const = 0;
};

/// The native window (a wxFrame or a wxDialog); it tells its peer when it goes by other means
/// than the peer's deletion.
template <class Base> class XWindowPeer::NativeWindow : public Base, public XWindowPeer::Native
{
public:
    NativeWindow(XWindowPeer& peer, wxWindow* owner, long style)
        : Base(owner, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, style), m_peer(&peer),
          m_panel(new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL))
    {
        m_requested = this->GetRect();
        m_settle.SetOwner(this);
        this->Bind(wxEVT_SIZE, &NativeWindow::OnSize, this);
        this->Bind(wxEVT_MOVE, &NativeWindow::OnMove, this);
        this->Bind(wxEVT_CLOSE_WINDOW, &NativeWindow::OnClose, this);
        this->Bind(wxEVT_MENU, &NativeWindow::OnMenu, this, wxID_ANY);
        this->Bind(wxEVT_TIMER, &NativeWindow::OnPlacementSettled, this, m_settle.GetId());
        m_showSettle.SetOwner(this);
        this->Bind(wxEVT_ICONIZE, &NativeWindow::OnIconize, this);
        // The keys travel with the panel, wherever it is docked; the window itself gets them
        // when the focus is on no control.
        m_panel->Bind(wxEVT_CHAR_HOOK, &NativeWindow::OnCharHook, this);
        this->Bind(wxEVT_CHAR_HOOK, &NativeWindow::OnCharHook, this);
        // Focus changes travel with the panel too, wherever it is docked.
        m_panel->Bind(wxEVT_CHILD_FOCUS, &NativeWindow::OnChildFocus, this);
        m_panel->Bind(wxEVT_KILL_FOCUS, &NativeWindow::OnFocusLost, this);
        // So do the commands of its tool bar and drop-downs: docked, the panel's parents are
        // the dock's, and the frame never sees them.
        m_panel->Bind(wxEVT_MENU, &NativeWindow::OnPanelMenu, this, wxID_ANY);
    }
    ~NativeWindow() override
    {
        // The focused control goes after this object, and may lose the focus on its way.
        if (wxWindow* watched = m_focusWatch.get())
            watched->Unbind(wxEVT_KILL_FOCUS, &NativeWindow::OnFocusLost, this);
        if (m_peer != nullptr)
            m_peer->OnNativeDestroyed();
    }

    wxTopLevelWindow* GetTopLevel() override { return this; }
    void Detach() override { m_peer = nullptr; }
    [[nodiscard]] wxPanel* GetPanel() const override { return m_panel; }
    void Place(const wxRect& rect) override
    {
        m_requested = rect;
        m_placed = true;
        this->SetSize(rect);
    }
    void ShowNative(bool minimized, bool activate) override
    {
        (void)m_showSettle.StartOnce(kShowSettleMilliseconds);
        if (m_placed && !this->IsShown())
            m_placeDue = std::chrono::steady_clock::now() + kWindowManagerPlacement;
        if (!minimized && this->IsIconized())
            this->Iconize(false);
        if (activate)
            (void)this->Show();
        else
            this->ShowWithoutActivating();
        if (minimized)
            this->Iconize(true);
        m_minimized = minimized;
    }
    [[nodiscard]] bool IsMinimizedNow() const override { return m_minimized; }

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
            const wxSize size = this->GetSize();
            window.SetSize(window.ClampSize(QPoint(size.x, size.y)));
        }
        catch (...)
        {
            XApplication::ReportCurrentException();
        }
        m_reporting = false;
        NotePlacement();
    }

    void OnIconize(wxIconizeEvent& event)
    {
        event.Skip();
        // A window just shown is not minimised by its user before it appears.
        if (event.IsIconized() && m_showSettle.IsRunning() && !m_minimized)
            return;
        m_minimized = event.IsIconized();
    }

    void OnMove(wxMoveEvent& event)
    {
        event.Skip();
        // Some window managers (openbox) put a window they map in a place of their own, a corner
        // of the screen: it goes back once to where the window layer put it.
        if (m_placeDue && std::chrono::steady_clock::now() < *m_placeDue && this->IsShown() &&
            this->GetPosition() != m_requested.GetPosition())
        {
            m_placeDue.reset();
            this->Move(m_requested.GetPosition());
            return;
        }
        NotePlacement();
    }

    /// A placement the window layer did not ask for is the user's: it is reported once the
    /// user has finished.
    void NotePlacement()
    {
        if (m_peer != nullptr && this->IsShown() && this->GetRect() != m_requested)
            (void)m_settle.StartOnce(kPlacementSettleMilliseconds);
    }

    void OnPlacementSettled(wxTimerEvent&)
    {
        if (m_peer == nullptr || !this->IsShown() || m_minimized)
            return;
        m_requested = this->GetRect();
        if (auto* window = dynamic_cast<QWindow*>(&m_peer->m_window))
        {
            try
            {
                window->UpdateRememberedPlacement(ToQRect(this->GetScreenRect()));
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
        // The window decides; a QWindow that closes deletes itself, its peer and this window.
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

    void OnPanelMenu(wxCommandEvent& event)
    {
        if (m_panel->GetParent() == this)
            event.Skip(); // the frame's own handler takes it next
        else
            OnMenu(event);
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
            if (!SendWindowCommand(m_peer->m_window, number))
                event.Skip();
        }
        catch (...)
        {
            XApplication::ReportCurrentException();
        }
    }

    void OnCharHook(wxKeyEvent& event)
    {
        bool handled = false;
        if (m_peer != nullptr)
        {
            try
            {
                handled = m_peer->HandleDialogKey(event);
            }
            catch (...)
            {
                handled = true;
                XApplication::ReportCurrentException();
            }
        }
        if (!handled)
            event.Skip();
    }

    /// The focus went to a control of the panel: its loss is watched (kill-focus events do
    /// not travel up), and the window is told.
    void OnChildFocus(wxChildFocusEvent& event)
    {
        event.Skip(); // the splitters and the docking layer above follow the focus too
        // The window that took the focus: a part of a composite control (a grid's cell
        // window) hears of the loss, not the control FindFocus names.
        auto* focus = dynamic_cast<wxWindow*>(event.GetEventObject());
        if (focus == nullptr || (focus != m_panel && !m_panel->IsDescendant(focus)))
            focus = wxWindow::FindFocus();
        if (focus != nullptr && focus != m_panel && focus != m_focusWatch.get())
        {
            if (wxWindow* watched = m_focusWatch.get())
                watched->Unbind(wxEVT_KILL_FOCUS, &NativeWindow::OnFocusLost, this);
            m_focusWatch = focus;
            focus->Bind(wxEVT_KILL_FOCUS, &NativeWindow::OnFocusLost, this);
        }
        TellFocus(true);
    }

    void OnFocusLost(wxFocusEvent& event)
    {
        event.Skip();
        // A move between two controls of the panel is no loss.
        wxWindow* next = event.GetWindow();
        if (next != nullptr && (next == m_panel || m_panel->IsDescendant(next)))
            return;
        TellFocus(false);
    }

    void TellFocus(bool gained)
    {
        if (m_peer == nullptr)
            return;
        try
        {
            m_peer->m_window.OnFocusChanged(gained);
        }
        catch (...)
        {
            XApplication::ReportCurrentException();
        }
    }

    XWindowPeer* m_peer;  // null once the peer went
    wxPanel* m_panel;     // a child
    wxWeakRef<wxWindow> m_focusWatch; // the control whose focus loss is watched
    wxTimer m_settle;     // runs while the user may still be moving or resizing
    wxTimer m_showSettle; // runs for a while after each show
    wxRect m_requested;
    bool m_placed = false; // m_requested was set by the window layer
    std::optional<std::chrono::steady_clock::time_point> m_placeDue; // of a window just shown
    bool m_reporting = false;
    bool m_minimized = false;
};

XWindowPeer::Factory::Factory()
{
    XResourceBinding::InstallCompactStyle();
}

std::unique_ptr<QWindowPeer> XWindowPeer::Factory::Create(QBaseWindow& window,
                                                          const QWindowResource& resource,
                                                          QBaseWindow* parent)
{
    const DialogTemplate& dialog = XResourceBinding::FindTemplate(resource.GetIdentifier());
    wxWindow* owner = parent != nullptr ? GetNativeWindow(parent) : nullptr;
    if (owner == nullptr)
        owner = XMainFrame::Get();
    if (dynamic_cast<QDialog*>(&window) != nullptr)
        return std::make_unique<XDialogPeer>(window, owner, &dialog);
    return std::make_unique<XWindowPeer>(window, owner, &dialog);
}

XWindowPeer::XWindowPeer(QBaseWindow& window, wxWindow* owner, const DialogTemplate* dialog)
    : XWindowPeer(window, owner, dialog, Kind::Frame)
{
}

XWindowPeer::XWindowPeer(QBaseWindow& window, wxWindow* owner, const DialogTemplate* dialog,
                         Kind kind)
    : m_window(window)
{
    if (kind == Kind::Dialog)
        m_native = new NativeWindow<wxDialog>(*this, owner, DialogStyle(dialog));
    else
        m_native = new NativeWindow<wxFrame>(*this, owner, FrameStyle(dialog, owner != nullptr));
    if (dialog == nullptr)
        return;
    try
    {
        Build(*dialog);
    }
    catch (...)
    {
        // The destructor will not run: the half-built native window goes now.
        m_native->Detach();
        (void)m_native->GetTopLevel()->Destroy();
        m_native = nullptr;
        throw;
    }
}

XWindowPeer::~XWindowPeer()
{
    if (m_native != nullptr)
    {
        m_native->Detach();
        (void)m_native->GetTopLevel()->Destroy();
    }
}

void XWindowPeer::Build(const DialogTemplate& dialog)
{
    XResourceBinding::InstallCompactStyle();
    wxTopLevelWindow* top = m_native->GetTopLevel();
    wxPanel* panel = m_native->GetPanel();
    top->SetTitle(wxString::FromUTF8(dialog.caption != nullptr ? dialog.caption : ""));
    // Controls made in the panel inherit the template's font.
    panel->SetFont(XResourceBinding::GetTemplateFont(dialog));
    m_units = XResourceBinding::GetBaseUnits(dialog);
    top->SetClientSize(XResourceBinding::GetClientSize(dialog, m_units));
    panel->SetSize(top->GetClientSize());

    XBindContext context;
    context.parent = panel;
    context.window = &m_window;
    context.supervisor = &m_window;
    context.baseX = m_units.x;
    context.baseY = m_units.y;
    XResourceBinding::BindControls(context, dialog, m_bound);
    FitLabels();
    SetDefaultId(TemplateDefaultId(dialog));
}

void XWindowPeer::FitLabels()
{
    const int width = m_native->GetPanel()->GetClientSize().x;
    std::vector<QRect> before;
    for (int i = 0; i < m_window.GetControlCount(); ++i)
        before.push_back(m_window.GetControlAt(i)->GetRect());
    for (int i = 0; i < m_window.GetControlCount(); ++i)
    {
        const QControl* control = m_window.GetControlAt(i);
        QControlPeer* peer = control->GetPeer();
        if (auto* native = peer != nullptr ? static_cast<wxWindow*>(peer->GetNativeWindow())
                                           : nullptr)
            FitLabelWidth(*native, control->GetAnchors().right);
    }
    // A client area grown for a label: what follows the right edge follows it, as it will
    // follow the window's resizes (the window learns its sizes only later); a control tied to
    // the edge by its window later on catches up then.
    const int grown = m_native->GetPanel()->GetClientSize().x - width;
    if (grown <= 0)
        return;
    for (int i = 0; i < m_window.GetControlCount(); ++i)
    {
        QControl* control = m_window.GetControlAt(i);
        const QControl::Anchors& anchors = control->GetAnchors();
        const QRect rect = control->GetRect();
        if (rect != before[std::size_t(i)])
            continue;
        if (!anchors.right)
            control->NoteClientChange(grown, 0);
        else if (anchors.left)
            control->SetSize(rect.GetSize() + QPoint(grown, 0));
        else
            control->MoveTo(QPoint(rect.left + grown, rect.top));
    }
}

void XWindowPeer::ShowAndActivate()
{
    if (m_native == nullptr)
        return;
    m_native->ShowNative(false, true);
    m_native->GetTopLevel()->Raise();
}

void XWindowPeer::ShowWithoutActivating()
{
    if (m_native != nullptr)
        m_native->ShowNative(false, false);
}

void XWindowPeer::Hide()
{
    wxTopLevelWindow* top = GetTopLevel();
    if (top == nullptr)
        return;
    if (top->IsActive())
    {
        wxWindow* owner = top->GetParent();
        if (owner == nullptr)
            owner = XMainFrame::Get();
        if (owner != nullptr)
        {
            owner->Raise();
            owner->SetFocus();
        }
    }
    (void)top->Hide();
}

void XWindowPeer::ShowMinimized()
{
    if (m_native != nullptr)
        m_native->ShowNative(true, true);
}

void XWindowPeer::ShowMaximized()
{
    if (m_native == nullptr)
        return;
    m_native->GetTopLevel()->Maximize(true);
    m_native->ShowNative(false, true);
}

void XWindowPeer::ShowRestored()
{
    if (m_native == nullptr)
        return;
    if (m_native->GetTopLevel()->IsMaximized())
        m_native->GetTopLevel()->Maximize(false);
    m_native->ShowNative(false, true);
}

bool XWindowPeer::IsMinimized()
{
    return m_native != nullptr && m_native->IsMinimizedNow();
}

void XWindowPeer::Enable(bool enable)
{
    if (wxTopLevelWindow* top = GetTopLevel())
        (void)top->Enable(enable);
}

void XWindowPeer::SetTitle(const NBaseString& title)
{
    if (wxTopLevelWindow* top = GetTopLevel())
        top->SetTitle(ToWxString(title));
}

void XWindowPeer::GetTitle(NString& out)
{
    wxTopLevelWindow* top = GetTopLevel();
    out = top != nullptr ? FromWxString(top->GetTitle()) : NString();
}

bool XWindowPeer::SetMessageText(const NBaseString& text)
{
    QControl* line = m_window.FindControl(kMessageLineId);
    if (line == nullptr || line->GetPeer() == nullptr)
        return false;
    line->GetPeer()->SetText(text);
    return true;
}

void XWindowPeer::GetMessageText(NString& out)
{
    QControl* line = m_window.FindControl(kMessageLineId);
    if (line == nullptr || line->GetPeer() == nullptr)
    {
        out.Clear();
        return;
    }
    line->GetPeer()->GetText(out);
}

QRect XWindowPeer::GetRect(bool /*inParent*/)
{
    // A frame or dialog is top-level: its parent's coordinates are the screen's.
    wxTopLevelWindow* top = GetTopLevel();
    return top != nullptr ? ToQRect(top->GetScreenRect()) : QRect();
}

QPoint XWindowPeer::GetClientSize()
{
    wxTopLevelWindow* top = GetTopLevel();
    if (top == nullptr || m_native->IsMinimizedNow())
        return QPoint();
    // In another window's splitter the controls live in the pane; a docked window's panel keeps
    // the size of its frame's client area.
    const wxPanel* panel = GetClientPanel();
    const bool split =
        panel != nullptr && dynamic_cast<const wxSplitterWindow*>(panel->GetParent()) != nullptr;
    const wxSize size = split ? panel->GetClientSize() : top->GetClientSize();
    return QPoint(size.x, size.y);
}

void XWindowPeer::Move(const QPoint& position, const QPoint& size)
{
    if (m_native == nullptr)
        return;
    m_native->Place(XRects::Clamped(wxRect(position.x, position.y, size.x, size.y)));
    m_native->GetTopLevel()->Refresh();
}

void XWindowPeer::GrowClientArea(const QPoint& delta)
{
    wxTopLevelWindow* top = GetTopLevel();
    if (top == nullptr)
        return;
    top->SetClientSize(top->GetClientSize() + wxSize(delta.x, delta.y));
    // Before the window shows, the panel follows no size event, and a panel larger than the
    // client area would hold a window that does not resize at its former size.
    if (wxPanel* panel = GetClientPanel(); panel != nullptr && panel->GetParent() == top)
        panel->SetSize(top->GetClientSize());
}

void XWindowPeer::Redraw()
{
    wxTopLevelWindow* top = GetTopLevel();
    if (top == nullptr)
        return;
    // Docked, or in another window's splitter, the client panel shows outside the frame.
    wxWindow* shown = IsInSplitter() ? static_cast<wxWindow*>(GetClientPanel()) : top;
    shown->Refresh();
    // A window not shown yet has nothing on the display to update.
    if (shown->IsShownOnScreen())
        shown->Update();
}

void XWindowPeer::RedrawPending()
{
    Redraw();
    YieldToLayoutAndPaint();
}

void XWindowPeer::YieldToLayoutAndPaint()
{
    // A scope may run before the main loop does (start-up): yield through a loop of our own.
    std::unique_ptr<wxEventLoopBase> ownLoop;
    std::optional<wxEventLoopActivator> activator;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    if (loop == nullptr)
    {
        ownLoop.reset(new wxGUIEventLoop);
        activator.emplace(ownLoop.get());
        loop = ownLoop.get();
    }
    if (!loop->IsYielding())
        (void)loop->YieldFor(wxEVT_CATEGORY_UI);
}

void XWindowPeer::SetColors(const QColor& background, const QColor& text)
{
    wxPanel* panel = GetClientPanel();
    if (panel == nullptr)
        return;
    const wxColour back = background.flags == 1
                              ? wxNullColour
                              : wxColour(background.red, background.green, background.blue);
    const wxColour fore =
        text.flags == 0 ? wxColour(text.red, text.green, text.blue) : wxNullColour;
    (void)panel->SetBackgroundColour(back);
    for (wxWindow* child : panel->GetChildren())
    {
        // The controls that take their colours from the dialog: the rest keep the toolkit's.
        if (dynamic_cast<wxStaticText*>(child) == nullptr &&
            dynamic_cast<wxStaticBox*>(child) == nullptr &&
            dynamic_cast<wxCheckBox*>(child) == nullptr &&
            dynamic_cast<wxRadioButton*>(child) == nullptr)
            continue;
        (void)child->SetBackgroundColour(back);
        (void)child->SetForegroundColour(fore);
    }
    panel->Refresh();
}

wxTopLevelWindow* XWindowPeer::GetTopLevel() const
{
    return m_native != nullptr ? m_native->GetTopLevel() : nullptr;
}

wxFrame* XWindowPeer::GetFrame() const
{
    return dynamic_cast<wxFrame*>(GetTopLevel());
}

std::unique_ptr<QBaseWindow::ToolBar> XWindowPeer::CreateToolBar()
{
    wxPanel* panel = GetClientPanel();
    if (panel == nullptr)
        return nullptr;
    return std::make_unique<QToolBar>(std::make_unique<XToolBar>(*panel));
}

QCaptionPeer* XWindowPeer::CreateTextPeer(const QRect& rect, const NBaseString& text,
                                          bool rightAligned)
{
    wxPanel* panel = GetClientPanel();
    if (panel == nullptr)
        return nullptr;
    const long style = wxST_NO_AUTORESIZE | (rightAligned ? wxALIGN_RIGHT : wxALIGN_LEFT);
    auto* window = new wxStaticText(panel, wxID_ANY, wxString::FromUTF8(text.GetText()),
                                    wxPoint(rect.left, rect.top),
                                    wxSize(rect.GetSize().x, rect.GetSize().y), style);
    return new XCaption(window);
}

QSliderPeer* XWindowPeer::CreateSliderPeer(const QRect& rect)
{
    wxPanel* panel = GetClientPanel();
    if (panel == nullptr)
        return nullptr;
    auto* bar = new wxScrollBar(panel, wxID_ANY, wxPoint(rect.left, rect.top),
                                wxSize(rect.GetSize().x, rect.GetSize().y), wxSB_HORIZONTAL);
    return new XSlider(bar);
}

QTrackBarPeer* XWindowPeer::CreateTrackBarPeer(const QRect& rect, const QColor& background)
{
    wxPanel* panel = GetClientPanel();
    if (panel == nullptr)
        return nullptr;
    auto* slider = new wxSlider(panel, wxID_ANY, 0, 0, 100, wxPoint(rect.left, rect.top),
                                wxSize(rect.GetSize().x, rect.GetSize().y),
                                wxSL_HORIZONTAL | wxSL_BOTH);
    // GTK themes may paint their own trough over it.
    slider->SetBackgroundColour(wxColour(background.red, background.green, background.blue));
    return new XTrackBar(slider);
}

bool XWindowPeer::IsInSplitter()
{
    const wxPanel* panel = GetClientPanel();
    return panel != nullptr && panel->GetParent() != GetTopLevel();
}

wxPanel* XWindowPeer::GetClientPanel() const
{
    return m_native != nullptr ? m_native->GetPanel() : nullptr;
}

wxSize XWindowPeer::GetLayoutExtent() const
{
    if (m_native == nullptr)
        return wxSize(0, 0);
    const wxWindowList& children = m_native->GetPanel()->GetChildren();
    wxRect bounds;
    wxPoint margin(0, 0);
    bool any = false;
    for (const XResourceBinding::BoundControl& control : m_bound)
    {
        // A control destroyed since is no longer a child of the panel.
        if (children.Find(control.window) == nullptr || !control.window->IsShown())
            continue;
        const wxRect rect = control.window->GetRect();
        if (!any)
        {
            bounds = rect;
            margin = rect.GetPosition();
            any = true;
            continue;
        }
        bounds.Union(rect);
        margin.x = std::min(margin.x, rect.x);
        margin.y = std::min(margin.y, rect.y);
    }
    if (!any)
        return wxSize(0, 0);
    return wxSize(bounds.GetRight() + 1 + std::max(margin.x, 0),
                  bounds.GetBottom() + 1 + std::max(margin.y, 0));
}

wxWindow* XWindowPeer::FindNativeControl(int identifier) const
{
    if (m_native == nullptr)
        return nullptr;
    const wxWindowList& children = m_native->GetPanel()->GetChildren();
    for (auto it = m_bound.rbegin(); it != m_bound.rend(); ++it)
    {
        // A control destroyed since is no longer a child of the panel.
        if (it->identifier == identifier && children.Find(it->window) != nullptr)
            return it->window;
    }
    return nullptr;
}

wxWindow* XWindowPeer::GetNativeWindow(const QBaseWindow* window)
{
    if (window == nullptr)
        return nullptr;
    auto* peer = dynamic_cast<XWindowPeer*>(window->GetPeer());
    return peer != nullptr ? peer->GetTopLevel() : nullptr;
}

wxWindow* XWindowPeer::GetDialogParent(const QBaseWindow* window)
{
    if (wxWindow* native = GetNativeWindow(window))
        return native;
    XMainFrame* frame = XMainFrame::Get();
    return frame != nullptr && frame->IsShown() ? frame : nullptr;
}

bool XWindowPeer::SendWindowCommand(QBaseWindow& window, int identifier)
{
    // A command acts on what the user typed, even within the edit delay.
    QControl::DeliverPendingEdit();
    NUndoList::OpenBatch();
    QMessage message(identifier, true);
    return window.DoCommand(message);
}

void XWindowPeer::SetDefaultId(int identifier)
{
    m_defaultId = identifier;
    if (auto* button = dynamic_cast<wxButton*>(FindNativeControl(identifier)))
        (void)button->SetDefault();
}

bool XWindowPeer::HandleDialogKey(const wxKeyEvent& event)
{
    if (event.HasAnyModifiers())
        return false;
    int identifier = 0;
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
    {
        if (KeepsEnter(wxWindow::FindFocus()))
            return false;
        identifier = m_defaultId != -1 ? m_defaultId : kOkId;
    }
    else if (key == WXK_ESCAPE)
        identifier = kCancelId;
    else
        return false;

    QControl* control = m_window.FindControl(identifier);
    if (control == nullptr)
    {
        (void)SendWindowCommand(m_window, identifier);
        return true;
    }
    // The key presses the button of that identifier; other kinds ignore it.
    const int kind = control->GetKind();
    QControlPeer* peer = control->GetPeer();
    if ((kind == QControl::kPushText || kind == QControl::kToggleText) && peer != nullptr &&
        peer->IsShown() && peer->IsEnabled())
        control->NotifyAction(false);
    return true;
}

void XWindowPeer::OnNativeDestroyed()
{
    // The last edit of the window's controls counts before they go.
    if (QControl* pending = QControl::GetPendingEdit();
        pending != nullptr && pending->GetSupervisor() == &m_window)
    {
        try
        {
            QControl::DeliverPendingEdit();
        }
        catch (...)
        {
            XApplication::ReportCurrentException();
        }
    }
    m_native = nullptr;
    // The window neither uses nor deletes this peer any more.
    m_window.ReleasePeer();
    delete this;
}
