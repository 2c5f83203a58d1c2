/*
 * Links a wxTextCtrl to its control object in both directions: edits, focus loss and keys become
 * notifications, and the control's requests go to the widget. Handlers fetch the live control at
 * the moment they need it and notify nobody when it is gone. A key field takes a separate path,
 * where a key press is turned into the name of a shortcut. In-place editing rests on the mouse
 * capture: while the field holds it, ending keys and outside clicks schedule the end of the edit,
 * and the button-up handler takes a capture lost to a click back.
 */
#include "native/XEditField.h"

#include "native/XBindContext.h"
#include "native/XKeyCodes.h"
#include "native/XMainFrame.h"
#include "resources/AcceleratorResources.h"
#include "ui/DisableControlCallback.h"
#include "ui/QEditField.h"

#include <algorithm>

QControl* XEditField::Bind(XBindContext& context, const ControlTemplate& control)
{
    long style = 0;
    if ((control.flags & ControlFlag::kReadOnly) != 0)
        style |= wxTE_READONLY;
    const wxRect rect = context.PixelRect(control);
    auto* edit = new wxTextCtrl(context.parent, wxID_ANY, wxEmptyString, rect.GetPosition(),
                                rect.GetSize(), style);
    const bool keyField = (control.flags & ControlFlag::kKeyField) != 0;
    return new QEditField(new XEditField(edit, keyField), context.supervisor, control.id);
}

XEditField::XEditField(wxTextCtrl* edit, bool keyField) : XWidgetPeer(edit), m_keyField(keyField)
{
    // Nothing is typed into a key field: its keys only name themselves.
    if (keyField)
        edit->Bind(wxEVT_CHAR, [](wxKeyEvent&) {});
    edit->Bind(wxEVT_TEXT, &XEditField::OnText, this);
    edit->Bind(wxEVT_KILL_FOCUS, &XEditField::OnKillFocus, this);
    edit->Bind(wxEVT_KEY_DOWN, &XEditField::OnKeyDown, this);
    // The window's key handling takes Enter before the field sees it as a key.
    edit->Bind(wxEVT_CHAR_HOOK, &XEditField::OnCharHook, this);
    // A quick second press comes as DCLICK instead of DOWN, so both sets are bound; otherwise that
    // press would go unseen.
    for (const wxEventTypeTag<wxMouseEvent>& type :
         {wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN, wxEVT_MIDDLE_DOWN, wxEVT_AUX1_DOWN, wxEVT_AUX2_DOWN,
          wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DCLICK, wxEVT_MIDDLE_DCLICK, wxEVT_AUX1_DCLICK,
          wxEVT_AUX2_DCLICK})
        edit->Bind(type, &XEditField::OnMouseDown, this);
    for (const wxEventTypeTag<wxMouseEvent>& type :
         {wxEVT_LEFT_UP, wxEVT_RIGHT_UP, wxEVT_MIDDLE_UP})
        edit->Bind(type, &XEditField::OnMouseUp, this);
    edit->Bind(wxEVT_MOUSE_CAPTURE_LOST, &XEditField::OnCaptureLost, this);
}

// wx does not allow a window to be destroyed while it holds the capture, so the release comes
// before DestroyWidget.
XEditField::~XEditField()
{
    wxTextCtrl* edit = GetWidget();
    if (edit != nullptr && edit->HasCapture())
        edit->ReleaseMouse();
    DestroyWidget();
}

void XEditField::GetText(NString& out)
{
    out = GetWidget() != nullptr ? FromWxString(GetWidget()->GetValue()) : NString();
}

// ChangeValue, unlike SetValue, sends no wxEVT_TEXT, so OnText does not run for text set by the
// program.
void XEditField::SetText(const NBaseString& text)
{
    DisableControlCallback noCallback;
    if (GetWidget() != nullptr)
        GetWidget()->ChangeValue(ToWxString(text));
}

void XEditField::SetSelection(int start, int end)
{
    wxTextCtrl* edit = GetWidget();
    if (edit == nullptr)
        return;
    // Positions past the end stand for the end, as the edit controls take them.
    const long last = edit->GetLastPosition();
    // With five characters, (2, 99) selects 2 to 5, and (7, 3) gives an empty selection at 3. (-1,
    // -1) becomes (0, 0) and so loses the "select all" meaning it has in wx.
    const long to = std::clamp(long(end), 0L, last);
    // GTK shows a position of a single-line edit by moving its caret there, which drops the
    // selection: show first, then select.
    edit->ShowPosition(to);
    edit->SetSelection(std::clamp(long(start), 0L, to), to);
}

void XEditField::SetMaxLength(int length)
{
    if (GetWidget() != nullptr)
        GetWidget()->SetMaxLength(static_cast<unsigned long>(length));
}

void XEditField::OnText(wxCommandEvent& event)
{
    event.Skip();
    if (QControl* control = GetLiveControl())
        control->NotifyEdit();
}

void XEditField::OnKillFocus(wxFocusEvent& event)
{
    // The native control needs the focus event for its own handling, so it must be passed on.
    event.Skip();
    if (QControl* control = GetLiveControl())
        control->NotifyAction(false);
}

// The event is skipped up front, so Enter keeps its usual effect after ConfirmEdit. When the field
// holds the capture, the key travels on to OnKeyDown, which ends the edit there.
void XEditField::OnCharHook(wxKeyEvent& event)
{
    event.Skip();
    const int key = event.GetKeyCode();
    if (m_keyField || event.HasAnyModifiers() || (key != WXK_RETURN && key != WXK_NUMPAD_ENTER))
        return;
    wxTextCtrl* edit = GetWidget();
    if (edit != nullptr && edit->HasCapture())
        return; // in-place editing ends on the key itself
    if (auto* field = dynamic_cast<QEditField*>(GetLiveControl()))
        field->ConfirmEdit();
}

void XEditField::OnKeyDown(wxKeyEvent& event)
{
    if (m_keyField)
    {
        // Keys that TakeKey declines go on to the dialog's usual handling.
        if (!TakeKey(event))
            event.Skip();
        return;
    }
    wxTextCtrl* edit = GetWidget();
    const int key = event.GetKeyCode();
    const bool ends = key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_TAB;
    if (edit != nullptr && ends && edit->HasCapture())
    {
        // Leaving without Skip keeps Tab from also moving the focus.
        EndEdit(); // the key is consumed
        return;
    }
    event.Skip();
}

void XEditField::OnMouseDown(wxMouseEvent& event)
{
    event.Skip();
    wxTextCtrl* edit = GetWidget();
    if (edit == nullptr || !edit->HasCapture())
        return;
    m_captureClick = true;
    // Under the capture, clicks elsewhere arrive here too, with positions relative to this field,
    // such as a negative x to its left.
    if (!wxRect(edit->GetClientSize()).Contains(event.GetPosition()))
        EndEdit();
}

void XEditField::OnMouseUp(wxMouseEvent& event)
{
    event.Skip();
    wxTextCtrl* edit = GetWidget();
    // Only a press that began under the capture takes it back; an ordinary click must not start
    // one.
    if (edit == nullptr || !m_captureClick)
        return;
    m_captureClick = false;
    // The native edit lets the capture go when the button comes up.
    if (!edit->HasCapture())
        edit->CaptureMouse();
}

// wx expects a capturing window to handle this event. Forgetting the pending click stops the next
// button-up from grabbing the mouse back.
void XEditField::OnCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
    m_captureClick = false;
}

// The cast relies on the control being a QEditField, which is what Bind makes for this peer.
void XEditField::EndEdit()
{
    if (QControl* control = GetLiveControl())
        static_cast<QEditField*>(control)->ScheduleEndOfEdit();
}

// True means the key is consumed, even if nothing was shown for it. Tab alone has modifiers 0 and
// returns false, so it still moves the focus; Tab with a modifier passes that test and is treated
// as a shortcut.
bool XEditField::TakeKey(const wxKeyEvent& event)
{
    const int key = XKeyCodes::ToVirtualKey(event.GetKeyCode());
    const int modifiers = XMainFrame::GetKeyModifiers(event);
    constexpr int kTab = 9;
    constexpr int kEnter = 13;
    constexpr int kEscape = 27;
    if (modifiers == 0 && (key == kTab || key == kEnter || key == kEscape))
        return false;
    const std::string text = AcceleratorResources::KeyText(modifiers, key);
    // A modifier alone names no key yet.
    if (text.empty() || key == 16 || key == 17 || key == 18)
        return true;
    if (wxTextCtrl* edit = GetWidget())
    {
        // This sends no text event, so the field does not become a pending edit; the action is
        // fired directly below instead.
        edit->ChangeValue(wxString::FromUTF8(text));
        edit->SetInsertionPointEnd();
    }
    if (QControl* control = GetLiveControl())
        control->NotifyAction(false);
    return true;
}
