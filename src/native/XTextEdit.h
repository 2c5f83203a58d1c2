#pragma once

#include "native/XWidgetPeer.h"
#include "ui/QTextEditPeer.h"

#include <wx/textctrl.h>

struct XBindContext;

/// The native peer of a QTextEdit: a multi-line wxTextCtrl. Every change by the user fires the
/// action at once. User-interface thread only.
class XTextEdit : public XWidgetPeer<QTextEditPeer, wxTextCtrl>
{
public:
    /// Makes the multi-line edit of control in the context's parent and its QTextEdit.
    static QControl* Bind(XBindContext& context, const ControlTemplate& control);

    explicit XTextEdit(wxTextCtrl* edit);
    ~XTextEdit() override;

    /// The text with CR LF line breaks.
    void GetText(NString& out) override;
    /// CR LF and LF break lines; cut to the maximum length; not a user action.
    void SetText(const NBaseString& text) override;
    void GetSelection(int& start, int& end) override;
    void GetSelectedText(NString& out) override;
    void SetMaxLength(int length) override;
    QPoint MeasureText(const NBaseString& text) override;
    int GetAverageCharWidth() override;
    int GetScreenPixelsPerInch() override;
    void Copy() override;
    void Paste() override;

private:
    /// The text in wx's form, cut to the maximum length.
    void SetValueQuietly(wxString value);
    void OnText(wxCommandEvent& event);

    // The GTK multi-line text control has no length limit of its own.
    int m_maxLength = -1; // none when negative
};
