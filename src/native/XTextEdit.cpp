/*
 * Lets a multi-line wxTextCtrl act as the peer of a QTextEdit. Texts are converted on the way: CR
 * LF on the outside, LF alone in the control. The length limit is kept here, and both SetText and
 * the user's changes, seen in OnText, are cut by SetValueQuietly. The widget may be gone, so
 * methods that use it test for null first and then do nothing or give an empty or zero result.
 */
#include "native/XTextEdit.h"

#include "native/XBindContext.h"
#include "ui/DisableControlCallback.h"
#include "ui/QTextEdit.h"

#include <wx/gdicmn.h>

#include <algorithm>

namespace
{
/// wx breaks lines with LF alone; the edit's texts carry CR LF.
NString WithCrLf(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    wxUniChar previous = 0;
    for (const wxUniChar c : text)
    {
        // A CR is added only where none stands before the LF, so existing CR LF pairs are not
        // doubled.
        if (c == '\n' && previous != '\r')
            out += '\r';
        out += c;
        previous = c;
    }
    return FromWxString(out);
}

wxString WithoutCrLf(const NBaseString& text)
{
    wxString out = ToWxString(text);
    (void)out.Replace("\r\n", "\n");
    return out;
}
} // namespace

QControl* XTextEdit::Bind(XBindContext& context, const ControlTemplate& control)
{
    long style = wxTE_MULTILINE;
    if ((control.flags & ControlFlag::kReadOnly) != 0)
        style |= wxTE_READONLY;
    const wxRect rect = context.PixelRect(control);
    auto* edit = new wxTextCtrl(context.parent, wxID_ANY, wxEmptyString, rect.GetPosition(),
                                rect.GetSize(), style);
    return new QTextEdit(new XTextEdit(edit), context.supervisor, control.id);
}

XTextEdit::XTextEdit(wxTextCtrl* edit) : XWidgetPeer(edit)
{
    edit->Bind(wxEVT_TEXT, &XTextEdit::OnText, this);
}

XTextEdit::~XTextEdit()
{
    DestroyWidget();
}

void XTextEdit::GetText(NString& out)
{
    out = GetWidget() != nullptr ? WithCrLf(GetWidget()->GetValue()) : NString();
}

void XTextEdit::SetText(const NBaseString& text)
{
    // Lives until the method returns and so covers the change below.
    DisableControlCallback noCallback;
    SetValueQuietly(WithoutCrLf(text));
}

void XTextEdit::SetValueQuietly(wxString value)
{
    if (GetWidget() == nullptr)
        return;
    // The limit counts the control's characters, where a line break is one: ab, CR LF, cd counts
    // as 5, not 6. A limit of 0 leaves no text.
    if (m_maxLength >= 0 && value.length() > std::size_t(m_maxLength))
        value.Truncate(std::size_t(m_maxLength));
    // Unlike SetValue, ChangeValue sends no wxEVT_TEXT, so the cut made in OnText does not call
    // OnText again.
    GetWidget()->ChangeValue(value);
}

void XTextEdit::GetSelection(int& start, int& end)
{
    long from = 0;
    long to = 0;
    if (GetWidget() != nullptr)
        GetWidget()->GetSelection(&from, &to);
    start = int(from);
    end = int(to);
}

void XTextEdit::GetSelectedText(NString& out)
{
    out = GetWidget() != nullptr ? WithCrLf(GetWidget()->GetStringSelection()) : NString();
}

void XTextEdit::SetMaxLength(int length)
{
    // Text already in the control is not cut until the next SetText or change by the user.
    m_maxLength = length;
}

QPoint XTextEdit::MeasureText(const NBaseString& text)
{
    if (GetWidget() == nullptr)
        return QPoint();
    const wxSize size = GetWidget()->GetTextExtent(ToWxString(text));
    return QPoint(size.x, size.y);
}

int XTextEdit::GetAverageCharWidth()
{
    if (GetWidget() == nullptr || !GetWidget()->GetFont().IsOk())
        return 0;
    return GetWidget()->GetCharWidth();
}

int XTextEdit::GetScreenPixelsPerInch()
{
    return wxGetDisplayPPI().x;
}

void XTextEdit::Copy()
{
    if (GetWidget() != nullptr)
        GetWidget()->Copy();
}

void XTextEdit::Paste()
{
    if (GetWidget() != nullptr)
        GetWidget()->Paste();
}

void XTextEdit::OnText(wxCommandEvent& event)
{
    event.Skip();
    wxTextCtrl* edit = GetWidget();
    if (edit == nullptr)
        return;
    if (m_maxLength >= 0 && edit->GetLastPosition() > m_maxLength)
    {
        // Replacing the text moves the caret, so it is read first and put back within the limit:
        // with a limit of 5, a sixth character typed at the end leaves the caret at min(6, 5) = 5.
        const long caret = std::min(edit->GetInsertionPoint(), long(m_maxLength));
        SetValueQuietly(edit->GetValue());
        edit->SetInsertionPoint(caret);
    }
    // Comes after the cut, so a handler that reads the text gets it within the limit.
    if (QControl* control = GetLiveControl())
        control->NotifyAction(false);
}
