/*
 * Stands between the program's text and a native multi-line edit, converting line breaks in both
 * directions. The peer holds the text and the selection; only the measured character size is kept
 * here. Without a peer, reads give empty results and writes do nothing.
 */
#include "ui/QTextEdit.h"

#include "base/NString.h"
#include "ui/DisableControlCallback.h"
#include "ui/QTextEditPeer.h"

#include <string>

namespace
{
/// The edit's text as the program keeps it: CR LF becomes LF; a lone CR stays.
NString FromEditText(const NBaseString& text)
{
    // "a\r\nb\rc" comes out as "a\nb\rc": only the carriage return directly before a line feed
    // goes.
    std::string out;
    out.reserve(std::size_t(text.GetLength()));
    for (int i = 0; i < text.GetLength(); ++i)
    {
        // The bounds test must precede the look at the next character; a carriage return ending
        // the text is therefore kept.
        if (text[i] == '\r' && i + 1 < text.GetLength() && text[i + 1] == '\n')
            continue;
        out.push_back(text[i]);
    }
    NString result;
    result.SetText(out.data(), int(out.size()));
    return result;
}

/// The program's text as the edit shows it: every LF not already after a CR gets one.
NString ToEditText(const NBaseString& text)
{
    // "a\nb\r\nc" becomes "a\r\nb\r\nc", so text that already has full line breaks is not given a
    // second carriage return.
    std::string out;
    out.reserve(std::size_t(text.GetLength()) + 16);
    for (int i = 0; i < text.GetLength(); ++i)
    {
        // At index 0 there is no previous character to read, and the line feed gets its carriage
        // return.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out.push_back('\r');
        out.push_back(text[i]);
    }
    NString result;
    result.SetText(out.data(), int(out.size()));
    return result;
}
} // namespace

const NRuntimeInfo QTextEdit::s_runtimeInfo("QTextEdit");

int QTextEdit::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* QTextEdit::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& QTextEdit::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

QTextEdit::QTextEdit(QTextEditPeer* peer, QControlsSupervisor* supervisor, int identifier)
    : QControl(supervisor, kTextEdit, identifier, peer)
{
    if (peer != nullptr)
    {
        m_charSize = peer->MeasureText("w");
    }
}

QTextEditPeer* QTextEdit::GetEditPeer() const
{
    return static_cast<QTextEditPeer*>(GetPeer()); // the constructor took a QTextEditPeer
}

void QTextEdit::GetText(NString& out)
{
    out.Clear();
    if (QTextEditPeer* peer = GetEditPeer())
    {
        NString text;
        peer->GetText(text);
        out = FromEditText(text);
    }
}

bool QTextEdit::GetSelectedText(NString& out)
{
    // Cleared first, so a caller that ignores a false result does not see old text.
    out.Clear();
    if (!HasSelection())
        return false;
    NString text;
    // HasSelection has returned true, which it does only with a peer, so the pointer needs no
    // second test.
    GetEditPeer()->GetSelectedText(text);
    out = FromEditText(text);
    return true;
}

bool QTextEdit::HasSelection()
{
    QTextEditPeer* peer = GetEditPeer();
    if (peer == nullptr)
        return false;
    int start = 0;
    int end = 0;
    peer->GetSelection(start, end);
    return start < end;
}

void QTextEdit::SetText(const NBaseString& text)
{
    QTextEditPeer* peer = GetEditPeer();
    if (peer == nullptr)
        return;
    {
        // Lives only for this block: callbacks are held off while the text is set, and the guard
        // is gone before TrimWidth resizes the edit.
        DisableControlCallback noCallback;
        peer->SetText(ToEditText(text));
    }
    TrimWidth();
}

// Needs a peer, which SetText has checked. With a unit of 7, a width of 100 leaves remainder 2 and
// becomes 98; the height stays.
void QTextEdit::TrimWidth()
{
    QTextEditPeer* peer = GetEditPeer();
    int unit = peer->GetAverageCharWidth();
    // Fallback for a font without an average width: at 96 pixels per inch the unit is 8. A unit
    // still not positive ends the method, as the modulo below would divide by zero.
    if (unit <= 0)
        unit = peer->GetScreenPixelsPerInch() / 12;
    if (unit <= 0)
        return;
    const QPoint size = GetSize();
    const int remainder = size.x % unit;
    if (remainder != 0)
        SetSize(QPoint(size.x - remainder, size.y));
}

void QTextEdit::Copy()
{
    if (QTextEditPeer* peer = GetEditPeer())
        peer->Copy();
}

void QTextEdit::Paste()
{
    if (QTextEditPeer* peer = GetEditPeer())
        peer->Paste();
}
