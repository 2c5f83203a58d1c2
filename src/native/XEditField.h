#pragma once

#include "native/XWidgetPeer.h"
#include "ui/QEditPeer.h"

#include <wx/textctrl.h>

class wxKeyEvent;
class wxMouseCaptureLostEvent;
class wxMouseEvent;
struct XBindContext;

/// The native peer of a QEditField: a single-line wxTextCtrl. Typing makes the field the
/// pending edit; losing the focus fires its action at once. While it holds the mouse capture
/// (in-place editing), Enter, Tab or a click outside it end the edit. User-interface thread
/// only.
class XEditField : public XWidgetPeer<QEditPeer, wxTextCtrl>
{
public:
    /// Makes the edit of control in the context's parent and its QEditField.
    static QControl* Bind(XBindContext& context, const ControlTemplate& control);

    /// keyField: the field shows the key pressed in it, with its modifiers, instead of typing
    /// (Tab, Enter and Esc without modifiers keep their dialog meaning).
    explicit XEditField(wxTextCtrl* edit, bool keyField = false);
    ~XEditField() override;

    void GetText(NString& out) override;
    /// Not a user action.
    void SetText(const NBaseString& text) override;
    void SetSelection(int start, int end) override;
    void SetMaxLength(int length) override;
    void UpdateNow() override { Repaint(); }

private:
    void OnText(wxCommandEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    /// Enter in a field that takes confirmations runs its end-of-edit callback.
    void OnCharHook(wxKeyEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void EndEdit();
    /// The key field's key: shown and told as a user action; false when the key is no shortcut.
    bool TakeKey(const wxKeyEvent& event);

    bool m_captureClick = false; // a button went down while the field held the capture
    bool m_keyField = false;
};
