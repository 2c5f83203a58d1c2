/*
 * Runs the modal search dialog and keeps its history for the next time. Setup fills the dialog
 * from the history, Check decides whether OK may close it, and only a confirmed text reaches
 * Remember and the field. History and check box state sit in one static object, shared by every
 * caller.
 */
#include "ui/RegexSearchDialog.h"

#include "base/MessageBox.h"
#include "base/NStringArray.h"
#include "base/RegexSearchField.h"
#include "base/RegularExpression.h"
#include "ui/NDialogComboSelector.h"
#include "ui/QPopUpList.h"
#include "ui/QResource.h"
#include "ui/QToggleControl.h"

namespace
{
struct History
{
    NStringArray texts; // the most recent first
    bool regex = false; // the check box's last state
};

History& TheHistory()
{
    // Built on first use, so no other static object can meet it unconstructed.
    static History history;
    return history;
}

void ShowRegexError(const char* detail)
{
    ShowMessage(nullptr, NMessageKind::Error, NStr("Regular Expression"),
                NStr("Invalid regular expression"), NStr(detail), -1);
}
} // namespace

bool RegexSearchDialog::Setup(RegexSearchField& field, const NBaseString& title)
{
    History& history = TheHistory();
    NDialogComboSelector dialog(title,
                                NStr("Enter the searched word or specify a character pattern."),
                                history.texts, QWindowResource(kResourceId));
    // The newest text is looked up in the list rather than taken as index 0, so the selection
    // holds whatever order the list shows.
    if (history.texts.GetCount() > 0)
        dialog.SelectIndex(dialog.GetCombo()->FindItem(*history.texts[0]));
    QToggleControl* box = dialog.GetToggleControl(kRegexCheckId);
    // Below the list, which takes what the dialog grows by.
    dialog.FindControl(kRegexCheckId)->SetAnchors({true, false, false, true});
    box->SetChecked(history.regex);
    dialog.SetOkCallback(&RegexSearchDialog::Check);
    // Cancelling returns here, before the history, the check box state or the field is touched.
    if (!dialog.RunModal())
        return false;
    NString text;
    dialog.GetCombo()->GetText(text);
    Remember(text);
    history.regex = box->IsChecked();
    // Prepared by the caller.
    (void)field.Set(text, history.regex);
    return true;
}

bool RegexSearchDialog::Check(QDialog& dialog)
{
    // Without the check box the text is taken literally, so even an empty one passes.
    if (!dialog.GetToggleControl(kRegexCheckId)->IsChecked())
        return true;
    NString text;
    dialog.GetPopUpList(NDialogComboSelector::kComboId)->GetText(text);
    if (text.IsEmpty())
    {
        ShowRegexError("The regular expression is empty.");
        return false;
    }
    // Compiled only to test the syntax; the result is dropped on return.
    RegularExpression expression;
    if (!CompileIgnoringCase(text, expression))
    {
        ShowRegexError("Syntax error.");
        return false;
    }
    return true;
}

const NStringArray& RegexSearchDialog::GetHistory()
{
    return TheHistory().texts;
}

void RegexSearchDialog::Remember(const NBaseString& text)
{
    NStringArray& texts = TheHistory().texts;
    // Walking backwards keeps the indexes still to visit valid after a removal. Each string is
    // deleted by hand before its slot goes.
    for (int i = texts.GetCount() - 1; i >= 0; --i)
    {
        if (texts[i]->Matches(text, false))
        {
            delete texts[i];
            (void)texts.RemoveAt(i);
        }
    }
    NString* copy = new NString(text);
    if (!texts.InsertAt(0, copy))
    {
        delete copy;
        return;
    }
    // With 10 texts stored, a new one makes 11 and the oldest is deleted; repeating one of the 10
    // leaves the count at 10.
    while (texts.GetCount() > kHistorySize)
    {
        delete texts.GetLast();
        (void)texts.RemoveAt(texts.GetCount() - 1);
    }
}

void RegexSearchDialog::Reset()
{
    TheHistory().texts.DeleteAll();
    TheHistory().regex = false;
}
