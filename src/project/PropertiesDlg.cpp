/*
 * Shows the properties of a project, class or match set and reports which of them the user
 * altered. Both entry points first call Fill, then TakeNameAndComment, which runs the dialog
 * modally and reads the fields back; RunForMatchSet goes on to compare the two option boxes with
 * the caller's flags. Controls are looked up by number and tested for null, so one class serves
 * resources with different sets of fields. Projects reach it through the presenter that
 * InstallProjectPropertiesDialog registers.
 */
#include "project/PropertiesDlg.h"

#include "base/MessageBox.h"
#include "base/NDynamicArray.h"
#include "base/NFilePath.h"
#include "base/NTime.h"
#include "project/NProject.h"
#include "project/NPopulation.h"
#include "project/NameRules.h"
#include "project/ProjectDescription.h"
#include "ui/QApplication.h"
#include "ui/QEditField.h"
#include "ui/QResource.h"
#include "ui/QStaticText.h"
#include "ui/QTextEdit.h"
#include "ui/QToggleControl.h"

namespace
{
// A missing field reads as empty text, so a caller that must tell "missing" from "empty" tests the
// field itself.
NString TextOf(QEditField* field)
{
    NString text;
    if (field != nullptr)
        field->GetText(text);
    return text;
}

/// The dialog the project properties command shows.
class DialogPresenter : public ProjectPropertiesPresenter
{
public:
    bool Run(const NBaseString& title, NString& name, NString& comment, const NUserInfo& user,
             const NFilePath& path) override
    {
        PropertiesDlg dialog(PropertiesDlg::kProjectResource, title);
        // The dialog writes into copies because it may set the new name and still return false
        // when the name is refused; name and comment change only on success.
        NString newName(name);
        NString newComment;
        if (!dialog.Run(name, comment, user, path, newName, newComment, true))
            return false;
        name = newName;
        comment = newComment;
        return true;
    }
};
} // namespace

PropertiesDlg::PropertiesDlg(int resource, const NBaseString& kindWord)
    : QDialog(QWindowResource(resource), nullptr, QApplication::Get(), false, nullptr),
      m_kindWord(kindWord)
{
    SetTitle(NString(kindWord, NStr(" Properties")));
    if (QStaticText* label = GetStaticText(1200))
        label->SetText(NString(kindWord, NStr(" Name:")));
    const char* labels[] = {"Creator:", "File Name:", "Modification Date:", "Comment:"};
    // The labels' numbers run on from 1201 in array order, so "Creator:" goes to 1201 and
    // "Comment:" to 1204; reordering the array would mislabel the fields.
    for (int i = 0; i < 4; ++i)
        if (QStaticText* label = GetStaticText(1201 + i))
            label->SetText(NStr(labels[i]));
    for (const int id : {kNameId, kCreatorId, kFileId, kDateId})
        if (QControl* field = FindControl(id))
            field->SetAnchors({true, true, true, false});
    if (QControl* comment = FindControl(kCommentId))
        comment->SetAnchors({true, true, true, true});
    for (const int id : {kNormalizeId, kSeriesId})
        if (QControl* box = FindControl(id))
            box->SetAnchors({true, false, false, true});
}

void PropertiesDlg::Fill(const NBaseString& name, const NBaseString& comment,
                         const NUserInfo& user, const NFilePath& path)
{
    if (QEditField* field = GetEditField(kNameId))
        field->SetText(name);
    if (QEditField* field = GetEditField(kCreatorId))
        field->SetText(user.GetCreator());
    if (QTextEdit* field = GetTextEdit(kCommentId))
        field->SetText(comment);
    QEditField* file = GetEditField(kFileId);
    QEditField* date = GetEditField(kDateId);
    // An empty path and a path whose file is gone are treated alike: both fields show "-", and no
    // date is read.
    if (!path.IsEmpty() && path.Exists())
    {
        if (file != nullptr)
        {
            file->SetText(path.GetString());
            file->SetSelection(path.GetLength(), path.GetLength());
        }
        NTime written;
        path.GetLastWriteTime(written);
        NString text;
        written.GetDateTimeText(text, true, NStr(" "));
        if (date != nullptr)
            date->SetText(text);
    }
    else
    {
        if (file != nullptr)
            file->SetText(NStr("-"));
        if (date != nullptr)
            date->SetText(NStr("-"));
    }
}

bool PropertiesDlg::TakeNameAndComment(const NBaseString& name, const NBaseString& comment,
                                       NString& newName, NString& newComment, bool nameEditable,
                                       bool& changed)
{
    changed = false;
    if (!RunModal())
        return false;
    NString title;
    GetTitle(title);
    // Without a name field the old name stands in for the typed one, so the name counts as
    // unchanged.
    const NString typed = GetEditField(kNameId) != nullptr ? TextOf(GetEditField(kNameId))
                                                           : NString(name);
    if (nameEditable)
        newName = typed;
    else if (!typed.IsEqual(name))
        ShowMessage(this, NMessageKind::Warning, title,
                    NString(NStr("Name can not be edited while "), m_kindWord, NStr(" is open.")),
                    NString(), -1);
    NString message;
    // The rule tests newName, not the typed text. When the name is not editable, newName still
    // holds what the caller passed in, so callers must set it to the current name beforehand.
    if (!CheckName(newName, m_kindWord, true, message))
    {
        ShowMessage(this, NMessageKind::Error, title, message, NString(), -1);
        return false;
    }
    newComment.Clear();
    if (QTextEdit* field = GetTextEdit(kCommentId))
        field->GetText(newComment);
    changed = !typed.IsEqual(name) || !newComment.IsEqual(comment);
    return true;
}

bool PropertiesDlg::Run(const NBaseString& name, const NBaseString& comment, const NUserInfo& user,
                        const NFilePath& path, NString& newName, NString& newComment,
                        bool nameEditable)
{
    Fill(name, comment, user, path);
    if (QControl* series = FindControl(kSeriesId))
        series->SetState(1);
    bool changed = false;
    // False covers both Cancel and OK without a change, so the caller has nothing to apply in
    // either case.
    return TakeNameAndComment(name, comment, newName, newComment, nameEditable, changed) &&
           changed;
}

bool PropertiesDlg::RunForMatchSet(NPopulation& node, NString& newName, NString& newComment,
                                   bool& series, bool& normalize)
{
    NDynamicArray<GelPane*> panes;
    node.CollectPanes(panes);
    // One pane collected from the node is enough to lock its name.
    const bool nameEditable = panes.GetCount() == 0;
    NFilePath path;
    node.GetFilePath(path);
    Fill(node.GetName(), node.GetComment(), node.GetUserInfo(), path);
    QToggleControl* seriesBox = GetToggleControl(kSeriesId);
    QToggleControl* normalizeBox = GetToggleControl(kNormalizeId);
    // Both boxes get the same state, which depends only on whether the node is DIGE.
    for (QToggleControl* box : {seriesBox, normalizeBox})
        if (box != nullptr)
            box->SetState(node.IsDige() ? 1 : 4);
    if (seriesBox != nullptr)
        seriesBox->SetChecked(node.IsSeries());
    if (normalizeBox != nullptr)
        normalizeBox->SetChecked(NPopulation::IsNormalized(&node));
    bool changed = false;
    // Cancel or a refused name leaves here before series and normalize are touched.
    if (!TakeNameAndComment(node.GetName(), node.GetComment(), newName, newComment, nameEditable,
                            changed))
        return false;
    // The box is compared with the caller's series, so that must hold the current setting on
    // entry. The question comes last in the condition and is asked only when the box differs. If
    // series is false, the box is checked and the user declines, series stays false, while an
    // edited comment still makes the result true.
    if (seriesBox != nullptr && seriesBox->IsChecked() != series &&
        NPopulation::ConfirmSeriesModification(&node, NStr("")))
    {
        series = seriesBox->IsChecked();
        changed = true;
    }
    // Unlike the series option, this one is taken over without asking.
    if (normalizeBox != nullptr && normalizeBox->IsChecked() != normalize)
    {
        normalize = normalizeBox->IsChecked();
        changed = true;
    }
    return changed;
}

void InstallProjectPropertiesDialog()
{
    // Static, because the pointer handed to Install has to stay valid after this function returns.
    static DialogPresenter presenter;
    (void)ProjectPropertiesPresenter::Install(&presenter);
}
