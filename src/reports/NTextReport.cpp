/*
 * Shows a plain text in an edit and hands it on to a file, the printer or the clipboard. Text
 * enters through SetText, which cuts a long one to the limit after offering to store it whole. No
 * copy is kept beside the edit, so later commands work on what the edit holds then. Save and Print
 * both get their text from ChooseText, which settles between selection and whole text, and both
 * stop when it returns false; Copy leaves everything to the edit.
 */
#include "reports/NTextReport.h"

#include "base/MessageBox.h"
#include "base/NFile.h"
#include "base/NPopUpDialogManager.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "base/QuestionKey.h"
#include "sheets/SheetsManager.h"
#include "ui/QMessage.h"
#include "ui/QOutputServices.h"
#include "ui/QResource.h"
#include "ui/QSaveFileDialog.h"
#include "ui/QTextEdit.h"
#include "ui/QToolBar.h"

namespace
{
const QPoint kInitialSize(200, 150);
const QPoint kDefaultSize(450, 250);

/// The byte length of text's first count characters (UTF-8); -1 when it has no more.
int PrefixOfCharacters(const NBaseString& text, int count)
{
    // Bytes of the form 10xxxxxx continue a character, so only lead bytes advance the counter. The
    // result is the offset where character number count + 1 starts, hence a cut there never splits
    // a character. For "aéb" (4 bytes) count 2 gives 3, while count 3 gives -1.
    int characters = 0;
    for (int i = 0; i < text.GetLength(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == count)
            return i;
    return -1;
}
} // namespace

const NRuntimeInfo NTextReport::s_runtimeInfo("NTextReport");

int NTextReport::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* NTextReport::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& NTextReport::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

NTextReport::NTextReport(const QWindowResource& resource, const NBaseString& title,
                         const NBaseString& message)
    : QWindow(resource, GetSheetsManager(), nullptr, true)
{
    SetTitle(title);
    SetMessageText(message);
    if (QControl* edit = FindControl(kEditId))
        edit->SetAnchors({true, true, true, true});
    SetSize(kInitialSize);
    if (auto* bar = dynamic_cast<QToolBar*>(GetToolBar()))
        bar->AddStandardButtons(false, true, false, true);
    // Comes after SetSize so that the placement replaces the initial size.
    RestorePlacement(kDefaultSize);
}

NTextReport* NTextReport::Show(const NBaseString& title, const NBaseString& message,
                               const NBaseString& text)
{
    auto* report = new NTextReport(QWindowResource(kResourceId), title, message);
    // Runs before the window is shown, so the question about a long text can come up first.
    report->SetText(text);
    report->Show();
    return report;
}

bool NTextReport::DoCommand(QMessage& message)
{
    switch (message.number)
    {
    // A cancelled or failed save still counts as handled; the result tells only whether the
    // command was known.
    case kSaveCommand:
        (void)Save();
        return true;
    case kPrintCommand:
        (void)Print();
        return true;
    case kCopyCommand:
        Copy();
        return true;
    default:
        return false;
    }
}

QTextEdit* NTextReport::GetEdit() const
{
    return GetTextEdit(kEditId);
}

void NTextReport::SetText(const NBaseString& text)
{
    QTextEdit* edit = GetEdit();
    // Negative up to and including 32,000 characters. The second test below, with 31,999, is what
    // makes a text of exactly 32,000 ask too, although nothing of it is cut.
    const int cut = PrefixOfCharacters(text, kTextLimit);
    // 32,000 characters or more: GTK's multi-line edit has no limit of its own.
    if (cut < 0 && PrefixOfCharacters(text, kTextLimit - 1) < 0)
    {
        if (edit != nullptr)
            edit->SetText(text);
        return;
    }
    NString title;
    GetTitle(title);
    // The last chance to store the full text, since Save later sees only the edit's part. The
    // outcome is dropped because the edit is filled either way.
    if (AskQuestion(this, QuestionKey::NoKey, title,
                    NStr("Do you want to store the full text in a file?"),
                    NStr("The report is too long to fit in a scroll window. The text will be "
                         "truncated."),
                    NStr(""), true, NStr("Save..."), NStr("Cancel"), false, false))
        (void)SaveText(text);
    if (edit != nullptr)
        edit->SetText(NStr(text.GetText(), cut < 0 ? text.GetLength() : cut));
}

bool NTextReport::SaveText(const NBaseString& text)
{
    NString title;
    GetTitle(title);
    QSaveFileDialog dialog(NString(NStr("Save "), title), NStr("Report"), this, GetFileType(),
                           true);
    if (!dialog.Run())
        return false;
    return NFile::WriteAll(dialog.GetPath(), text, title, NString());
}

bool NTextReport::ChooseText(const char* question, NString& out)
{
    // From here out holds the selection, which a "Yes" returns unchanged.
    if (!GetSelectedText(out))
    {
        GetText(out);
        return true;
    }
    NString title;
    GetTitle(title);
    if (AskQuestion(this, QuestionKey::NoKey, title, NStr(question),
                    NStr("Some text is selected in the report."), NStr(""), true, NStr("Yes"),
                    NStr("No"), false, true))
        return true;
    // AskQuestion gives false for "No" and for a cancelled question alike; the manager tells them
    // apart, so ask it before any other question runs.
    if (NPopUpDialogManager::Get().IsQuestionCancelled())
        return false;
    GetText(out);
    return true;
}

bool NTextReport::Save()
{
    NString text;
    return ChooseText("Save only selected text?", text) && SaveText(text);
}

bool NTextReport::Print()
{
    NString text;
    if (!ChooseText("Print only selected text?", text) || !ShowPrintDialog(this))
        return false;
    // Reached only after both the choice of text and the print dialog were confirmed; backing out
    // of either returns false without an error box.
    NString title;
    GetTitle(title);
    if (PrintTextDocument(text, title))
        return true;
    ShowMessage(this, NMessageKind::Error, title, NStr("An error has occured during the printing."),
                NStr(""), -1);
    return false;
}

void NTextReport::Copy()
{
    if (QTextEdit* edit = GetEdit())
        edit->Copy();
}

int NTextReport::GetFileType() const
{
    // The same number as NTableReport::kTextFileType.
    return 11;
}

void NTextReport::GetText(NString& out) const
{
    out.Clear();
    if (QTextEdit* edit = GetEdit())
        edit->GetText(out);
}

bool NTextReport::GetSelectedText(NString& out) const
{
    // Cleared first, so out is empty when there is no edit.
    out.Clear();
    QTextEdit* edit = GetEdit();
    return edit != nullptr && edit->GetSelectedText(out);
}
