/*
 * Runs a push button, check box or radio button as the peer of a control, and swaps it for a
 * button of our own once a draw callback is set. Clicks of either sort arrive as the command event
 * of the button's style in OnCommand, which calls OnClicked. While m_drawn is null the tick lives
 * in the native window; afterwards it lives in the DrawnButton, and IsChecked, SetChecked and
 * Press turn to that first. BindClicks has to run for each window that becomes the widget.
 */
#include "native/XToolTipButton.h"

#include "native/XApplication.h"
#include "native/XBufferDrawContext.h"
#include "native/XLabelWidth.h"
#include "native/XPixelBuffer.h"
#include "native/XToolkitFunction.h"
#include "native/XWxBitmap.h"
#include "ui/QControl.h"

#include <wx/checkbox.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/radiobut.h>
#include <wx/renderer.h>
#include <wx/settings.h>

/// A button of our own drawing: the owner's draw callback first, else the platform renderer's
/// push button, check box or radio button with the label. A click (mouse or space bar) changes
/// the check state as the native button would and sends the same command event.
class XToolTipButton::DrawnButton : public wxControl
{
public:
    DrawnButton(XToolTipButton& owner, wxWindow* parent, const wxRect& rect, const wxString& label,
                bool checked)
        : wxControl(parent, wxID_ANY, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE),
          m_owner(owner), m_checked(checked)
    {
        SetLabel(label);
        // With this style the system doesn't erase the background, so each paint must cover the
        // whole area: DrawStandard clears it, and the callback's buffer starts filled with the
        // background colour.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &DrawnButton::OnPaint, this);
        Bind(wxEVT_LEFT_DOWN, &DrawnButton::OnLeftDown, this);
        // The second press of a quick pair comes as a double click instead of a button-down;
        // without this binding that click would be lost.
        Bind(wxEVT_LEFT_DCLICK, &DrawnButton::OnLeftDown, this);
        Bind(wxEVT_LEFT_UP, &DrawnButton::OnLeftUp, this);
        Bind(wxEVT_MOUSE_CAPTURE_LOST, &DrawnButton::OnCaptureLost, this);
        Bind(wxEVT_KEY_UP, &DrawnButton::OnKeyUp, this);
    }

    [[nodiscard]] bool IsChecked() const { return m_checked; }
    void SetChecked(bool checked)
    {
        if (checked == m_checked)
            return;
        m_checked = checked;
        Refresh();
    }

    /// The click of the user: the new check state, then the command event.
    void Click()
    {
        // The state changes before the event goes out, so a handler that asks IsChecked gets the
        // new one. A radio button is only ever ticked by a click, and a push button has no state
        // to change.
        if (m_owner.m_style == Style::Check)
            SetChecked(!m_checked);
        else if (m_owner.m_style == Style::Radio)
            SetChecked(true);
        wxCommandEvent event(m_owner.CommandType(), GetId());
        event.SetEventObject(this);
        event.SetInt(m_checked ? 1 : 0);
        (void)ProcessWindowEvent(event); // may destroy this button
    }

    bool AcceptsFocus() const override { return true; }

private:
    void OnPaint(wxPaintEvent&)
    {
        // A paint handler must create its wxPaintDC whatever it draws, or the area stays invalid
        // and paint events keep coming.
        wxPaintDC dc(this);
        const wxSize size = GetClientSize();
        if (m_owner.m_drawCallback != nullptr && size.x > 0 && size.y > 0)
        {
            XPixelBuffer buffer(size.x, size.y, ToRGB(GetBackgroundColour()));
            XBufferDrawContext context(buffer, nullptr);
            context.SetOrigin(QPoint());
            context.SetClip(buffer.GetBounds());
            // Stays false when the callback throws or declines to draw, and the standard look is
            // painted instead. The exception is reported here because it must not leave the paint
            // handler.
            bool drawn = false;
            try
            {
                drawn = m_owner.m_drawCallback(m_owner.GetControl(), &context);
            }
            catch (...)
            {
                XApplication::ReportCurrentException();
            }
            if (drawn)
            {
                dc.DrawBitmap(ToWxBitmap(buffer), 0, 0);
                return;
            }
        }
        DrawStandard(dc, size);
    }

    void DrawStandard(wxDC& dc, const wxSize& size)
    {
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        wxRendererNative& renderer = wxRendererNative::Get();
        int flags = 0;
        if (!IsEnabled())
            flags |= wxCONTROL_DISABLED;
        if (m_pressed)
            flags |= wxCONTROL_PRESSED;
        if (m_checked)
            flags |= wxCONTROL_CHECKED;
        if (HasFocus())
            flags |= wxCONTROL_FOCUSED;
        dc.SetFont(GetFont());
        dc.SetTextForeground(IsEnabled() ? GetForegroundColour()
                                         : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        const wxRect all(wxPoint(0, 0), size);
        if (m_owner.m_style == Style::Push)
        {
            renderer.DrawPushButton(this, dc, all, flags);
            dc.DrawLabel(GetLabelText(), all, wxALIGN_CENTER);
            return;
        }
        const wxSize box = renderer.GetCheckBoxSize(this);
        // The indicator is centred vertically: a box 16 high in a control 24 high starts at 4.
        const wxRect boxRect(wxPoint(0, (size.y - box.y) / 2), box);
        if (m_owner.m_style == Style::Check)
            renderer.DrawCheckBox(this, dc, boxRect, flags);
        else
            renderer.DrawRadioBitmap(this, dc, boxRect, flags);
        // The label takes the rest of the width: after a box 16 wide and a gap of 4 at normal
        // scaling, it starts at 20, and a control 120 wide leaves it 100.
        const int textLeft = box.x + FromDIP(4);
        dc.DrawLabel(GetLabelText(), wxRect(textLeft, 0, size.x - textLeft, size.y),
                     wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
    }

    void OnLeftDown(wxMouseEvent&)
    {
        if (!IsEnabled())
            return;
        SetFocus();
        m_pressed = true;
        // With the mouse captured, the release arrives even when it happens outside the button.
        // The check avoids capturing twice.
        if (!HasCapture())
            CaptureMouse();
        Refresh();
    }

    void OnLeftUp(wxMouseEvent& event)
    {
        if (HasCapture())
            ReleaseMouse();
        // False when the press began elsewhere or the capture was lost in between; such a release
        // is no click. Letting go outside the button cancels the click too. Click comes last
        // because its event may destroy this button.
        const bool wasPressed = m_pressed;
        m_pressed = false;
        Refresh();
        if (wasPressed && GetClientRect().Contains(event.GetPosition()))
            Click();
    }

    // wxWidgets requires a window that captures the mouse to handle this event. The capture is
    // already gone, so there is nothing to release.
    void OnCaptureLost(wxMouseCaptureLostEvent&)
    {
        m_pressed = false;
        Refresh();
    }

    void OnKeyUp(wxKeyEvent& event)
    {
        // The space bar clicks when it is let go, so holding it down doesn't repeat the click.
        // Other keys are passed on.
        if (event.GetKeyCode() == WXK_SPACE && IsEnabled())
            Click();
        else
            event.Skip();
    }

    XToolTipButton& m_owner; // the peer; it destroys this window before it goes
    bool m_checked;
    bool m_pressed = false;
};

namespace
{
/// A GTK check or radio button lays out its indicator and its whole label side by side and
/// cannot be given less room than both; a control laid out in dialog units may be narrower
/// than that. Its label then ends in an ellipsis instead, as a label clipped at the control's
/// edge would. GTK's functions are reached through the toolkit that wx has loaded.
void LetLabelShrink(wxWindow* button)
{
    using GetChild = void* (*)(void* bin);
    using GetType = unsigned long (*)();
    using IsA = int (*)(void* instance, unsigned long type);
    using SetEllipsize = void (*)(void* label, int mode);
    // Each function is looked up once. If any is missing, the label is left as it is.
    static const auto getChild = ToolkitFunction<GetChild>("gtk_bin_get_child");
    static const auto binType = ToolkitFunction<GetType>("gtk_bin_get_type");
    static const auto labelType = ToolkitFunction<GetType>("gtk_label_get_type");
    static const auto isA = ToolkitFunction<IsA>("g_type_check_instance_is_a");
    static const auto setEllipsize = ToolkitFunction<SetEllipsize>("gtk_label_set_ellipsize");
    if (getChild == nullptr || binType == nullptr || labelType == nullptr || isA == nullptr ||
        setEllipsize == nullptr)
        return;
    void* widget = button->GetHandle();
    // The type is checked before each call, because these functions take untyped pointers and work
    // only on a GtkBin and a GtkLabel.
    if (widget == nullptr || isA(widget, binType()) == 0)
        return;
    void* label = getChild(widget);
    constexpr int kEllipsizeEnd = 3; // PANGO_ELLIPSIZE_END
    if (label != nullptr && isA(label, labelType()) != 0)
        setEllipsize(label, kEllipsizeEnd);
}
} // namespace

XToolTipButton::XToolTipButton(wxWindow* window, Style style)
    : XWidgetPeer<QButtonPeer, wxWindow>(window), m_style(style)
{
    // Needs m_style, which the initializer list has set by now: it decides which event is bound.
    BindClicks(window);
    if (style != Style::Push)
        LetLabelShrink(window);
}

XToolTipButton::~XToolTipButton()
{
    // The window goes while this part of the peer still exists, since a DrawnButton reads m_style
    // and m_drawCallback through its reference to it.
    DestroyWidget();
}

// Used both for binding and for sending: if the two differed, Press and the drawn button would
// send events that OnCommand never receives.
wxEventType XToolTipButton::CommandType() const
{
    switch (m_style)
    {
    case Style::Check:
        return wxEVT_CHECKBOX;
    case Style::Radio:
        return wxEVT_RADIOBUTTON;
    default:
        return wxEVT_BUTTON;
    }
}

void XToolTipButton::BindClicks(wxWindow* window)
{
    // The event type is known only at run time, so it is wrapped in a tag that tells Bind the
    // class of the event.
    window->Bind(wxEventTypeTag<wxCommandEvent>(CommandType()), &XToolTipButton::OnCommand, this);
}

void XToolTipButton::OnCommand(wxCommandEvent& event)
{
    // Command events travel up from child windows, so one that another window sent is passed on.
    // The widget's own event isn't skipped and goes no further.
    if (event.GetEventObject() != GetWidget())
    {
        event.Skip();
        return;
    }
    try
    {
        OnClicked(); // may delete this peer
    }
    catch (...)
    {
        XApplication::ReportCurrentException();
    }
}

void XToolTipButton::Press()
{
    wxWindow* window = GetWidget();
    if (window == nullptr)
        return;
    if (m_drawn != nullptr)
    {
        m_drawn->Click();
        return;
    }
    // Changing a native button from code sends no event, so the change and the event are both made
    // here. The change must come first, as with a real click, because OnClicked may rely on it:
    // XToggleText ticks a box that isn't automatic back again.
    if (m_style == Style::Check)
        SetChecked(!IsChecked());
    else if (m_style == Style::Radio)
        SetChecked(true);
    wxCommandEvent event(CommandType(), window->GetId());
    event.SetEventObject(window);
    event.SetInt(IsChecked() ? 1 : 0);
    (void)window->ProcessWindowEvent(event); // may delete this peer
}

bool XToolTipButton::IsChecked()
{
    // Must be tested first: once a drawn button has taken over, the widget is a DrawnButton and
    // the casts below would be wrong. They also rely on the constructor's style matching the real
    // class of the window.
    if (m_drawn != nullptr)
        return m_drawn->IsChecked();
    wxWindow* window = GetWidget();
    if (window == nullptr)
        return false;
    switch (m_style)
    {
    case Style::Check:
        return static_cast<wxCheckBox*>(window)->GetValue();
    case Style::Radio:
        return static_cast<wxRadioButton*>(window)->GetValue();
    default:
        return false;
    }
}

// Sends no event, so OnClicked doesn't run. A native push button ignores the call.
void XToolTipButton::SetChecked(bool checked)
{
    if (m_drawn != nullptr)
        m_drawn->SetChecked(checked);
    else if (GetWidget() != nullptr && m_style != Style::Push)
        SetNativeChecked(checked);
}

// Expects a live native widget; SetChecked checks for it.
void XToolTipButton::SetNativeChecked(bool checked)
{
    wxWindow* window = GetWidget();
    if (m_style == Style::Check)
        static_cast<wxCheckBox*>(window)->SetValue(checked);
    else if (m_style == Style::Radio)
        static_cast<wxRadioButton*>(window)->SetValue(checked);
}

void XToolTipButton::SetDrawCallback(ButtonDrawCallback callback)
{
    m_drawCallback = callback;
    wxWindow* native = GetWidget();
    // A drawn button stays once it is there: a new callback only repaints it, and a null one makes
    // it paint the standard look.
    if (callback == nullptr || m_drawn != nullptr || native == nullptr)
    {
        if (m_drawn != nullptr)
            m_drawn->Refresh();
        return;
    }
    // A native button cannot be drawn by us: a button of our own takes its place.
    auto* drawn = new DrawnButton(*this, native->GetParent(), native->GetRect(), native->GetLabel(),
                                  IsChecked());
    drawn->SetFont(native->GetFont());
    if (native->GetToolTip() != nullptr)
        drawn->SetToolTip(native->GetToolTipText());
    (void)drawn->Show(native->IsShown());
    (void)drawn->Enable(native->IsEnabled());
    // Taking the native button's place in the tab order needs both windows alive, as does copying
    // its font, tip and states above, so the old one is destroyed only after this.
    drawn->MoveAfterInTabOrder(native);
    (void)Release();
    (void)native->Destroy();
    // Set only now, because IsChecked had to read the native button above. The new window needs
    // its own click binding, since the old one went with the native button.
    m_drawn = drawn;
    Attach(drawn);
    BindClicks(drawn);
}

void XToolTipButton::SetText(const NBaseString& text)
{
    XWidgetPeer<QButtonPeer, wxWindow>::SetText(text);
    // A drawn button keeps the size it was given.
    const QControl* control = GetControl();
    // Only native check boxes and radio buttons are fitted to a new label. The right anchor comes
    // from the control, so without one the width stays.
    if (m_style != Style::Push && m_drawn == nullptr && control != nullptr)
        if (wxWindow* widget = GetWidget())
            FitLabelWidth(*widget, control->GetAnchors().right);
}

void XToolTipButton::SetToolTip(const NBaseString& text)
{
    wxWindow* window = GetWidget();
    if (window == nullptr)
        return;
    // An empty text removes the tip instead of leaving an empty one.
    if (text.GetLength() == 0)
        window->UnsetToolTip();
    else
        window->SetToolTip(ToWxString(text));
}
