/*
 * Runs a modal dialog that edits a name and a comment, with two optional check boxes. The
 * constructor prepares the controls, and one of the two run methods then sets the state of the
 * boxes and hands over to a shared routine that fills the fields, waits for the user and takes the
 * trimmed text back. Arguments serve as both input and output, so a cancelled run overwrites what
 * the caller passed in.
 */
#include "project/NameAndCommentDlg.h"

#include "ui/QApplication.h"
#include "ui/QEditField.h"
#include "ui/QResource.h"
#include "ui/QStaticText.h"
#include "ui/QTextEdit.h"
#include "ui/QToggleControl.h"

namespace
{
NString Trimmed(const NString& text)
{
    // Both ends are inclusive: equal ends still give one character, and only first > last yields
    // the empty string.
    const TRange<int> range = text.GetTrimmedRange();
    return range.first <= range.last ? NString(text, range) : NString();
}
} // namespace

NameAndCommentDlg::NameAndCommentDlg(int resource, const NBaseString& title,
                                     const NBaseString& label, const NBaseString& kindWord,
                                     bool nameEditable)
    : QDialog(QWindowResource(resource), nullptr, QApplication::Get(), false, nullptr),
      m_kindWord(kindWord)
{
    SetTitle(title);
    if (QStaticText* comment = GetStaticText(1200))
        comment->SetText(NStr("Comment:"));
    SetMessageText(label);
    if (QControl* name = FindControl(kNameId))
    {
        name->SetState(nameEditable ? 2 : 3);
        name->SetAnchors({true, true, true, false});
    }
    if (QControl* comment = FindControl(kCommentId))
        comment->SetAnchors({true, true, true, true});
    for (const int id : {kNormalizeId, kSeriesId})
        if (QControl* box = FindControl(id))
            box->SetAnchors({true, false, false, true});
}

bool NameAndCommentDlg::RunAndTake(NString& name, NString& comment, bool& changed)
{
    if (QEditField* field = GetEditField(kNameId))
        field->SetText(name);
    if (QTextEdit* field = GetTextEdit(kCommentId))
        field->SetText(comment);
    changed = false;
    if (!RunModal())
    {
        // Cancelling empties the caller's strings, so a caller that needs the old texts must keep
        // its own copies.
        name.Clear();
        comment.Clear();
        return false;
    }
    NString typedName;
    NString typedComment;
    if (QEditField* field = GetEditField(kNameId))
        field->GetText(typedName);
    if (QTextEdit* field = GetTextEdit(kCommentId))
        field->GetText(typedComment);
    typedName = Trimmed(typedName);
    typedComment = Trimmed(typedComment);
    // Must come before the assignments below, while name and comment still hold the incoming
    // texts. Those are compared untrimmed: " A " accepted untouched comes back as "A" and counts
    // as changed.
    changed = !typedName.IsEqual(name) || !typedComment.IsEqual(comment);
    name = typedName;
    comment = typedComment;
    return true;
}

bool NameAndCommentDlg::Run(NString& name, NString& comment, bool& changed)
{
    for (const int id : {kNormalizeId, kSeriesId})
        if (QControl* box = FindControl(id))
            box->SetState(1);
    return RunAndTake(name, comment, changed);
}

bool NameAndCommentDlg::RunWithOptions(NString& name, NString& comment, bool& series,
                                       bool& normalize, bool& changed)
{
    QToggleControl* seriesBox = GetToggleControl(kSeriesId);
    QToggleControl* normalizeBox = GetToggleControl(kNormalizeId);
    if (seriesBox != nullptr)
    {
        seriesBox->SetState(4);
        seriesBox->SetChecked(series);
    }
    if (normalizeBox != nullptr)
        normalizeBox->SetChecked(normalize);
    // The changed flag covers the two texts only; a toggled box does not set it.
    if (!RunAndTake(name, comment, changed))
    {
        series = false;
        normalize = false;
        return false;
    }
    // Without its control, an option keeps the value the caller passed.
    if (seriesBox != nullptr)
        series = seriesBox->IsChecked();
    if (normalizeBox != nullptr)
        normalize = normalizeBox->IsChecked();
    return true;
}
