/*
 * Asks for a project's name, location and comment in a modal dialog and turns them into the path
 * of a new project file. Run repeats RunOnce until the name is not taken by a known project, and
 * RunOnce repeats the dialog until the input is valid and the path is free; cancelling ends both
 * with false. m_location carries the folder between rounds: the constructor sets the first one,
 * RunOnce updates it from the field, and the folder chooser is given it.
 */
#include "project/CreateProjectDlg.h"

#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NString.h"
#include "project/NWorkspace.h"
#include "ui/QApplication.h"
#include "ui/QEditField.h"
#include "ui/QPushText.h"
#include "ui/QResource.h"
#include "ui/QSetFolderDialog.h"
#include "ui/QStaticText.h"
#include "ui/QTextEdit.h"

#include <cctype>
#include <string>

namespace
{
// Kept although Linux allows most of them: projects must stay usable where they are forbidden.
constexpr const char* kForbidden = "\\/:*?\"<>|";

// Copies by length, so the result does not depend on a terminator.
std::string Std(const NBaseString& text)
{
    return std::string(text.GetText(), std::size_t(text.GetLength()));
}

/// The last folder name of the location, with or without a separator at its end.
NString LastFolderOf(std::string location)
{
    // Stops at one character so that "/" survives. "/home/a/work//" is cut to "/home/a/work", and
    // the step below leaves "work".
    while (location.size() > 1 && location.back() == '/')
        location.pop_back();
    const std::size_t before = location.find_last_of('/');
    // Text without a separator, or the root alone, is kept whole.
    if (before != std::string::npos && before + 1 < location.size())
        location.erase(0, before + 1);
    return NString(location.c_str());
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& tail)
{
    // Without this check the subtraction below would wrap around for a tail longer than the text.
    if (tail.size() > text.size())
        return false;
    // Compares from the tail's start: with 10 characters of text and 4 of tail, index 6 is first.
    // The casts keep bytes from 0x80 up valid for tolower.
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) !=
            std::tolower(static_cast<unsigned char>(tail[i])))
            return false;
    return true;
}
} // namespace

CreateProjectDlg::CreateProjectDlg(const NBaseString& title, const NFolder& folder)
    : QDialog(QWindowResource(kResourceId), nullptr, QApplication::Get(), false, nullptr)
{
    SetTitle(title);
    const char* labels[] = {"Project Name:", "Location:", "Comment:"};
    // The label at index i belongs to control 1200 + i, so the order of the array must follow the
    // ids. A control that is not found is skipped.
    for (int i = 0; i < 3; ++i)
        if (QStaticText* label = GetStaticText(1200 + i))
            label->SetText(NStr(labels[i]));
    if (QPushText* browse = GetPushText(kBrowseId))
    {
        browse->SetText(NStr("..."));
        browse->SetActionCallback(OnBrowse);
        browse->SetAnchors({false, true, true, false});
    }
    for (const int id : {kNameId, kLocationId})
        if (QControl* field = FindControl(id))
            field->SetAnchors({true, true, true, false});
    if (QControl* comment = FindControl(kCommentId))
        comment->SetAnchors({true, true, true, true});
    // m_location must be settled before ShowLocation displays it.
    if (folder.IsEmpty())
        GetProjectsFolderOfWorkspace(m_location);
    else
        m_location.Assign(folder);
    ShowLocation(m_location.GetString());
}

// RunOnce applies this to the name alone, because a location needs the separators that the list
// forbids. A name such as "a/b" is refused.
bool CreateProjectDlg::HasForbiddenCharacter(const NBaseString& name)
{
    return Std(name).find_first_of(kForbidden) != std::string::npos;
}

void CreateProjectDlg::ShowLocation(const NBaseString& text)
{
    if (QEditField* field = GetEditField(kLocationId))
    {
        field->SetText(text);
        // Equal start and end select nothing and put the caret behind the last character.
        field->SetSelection(text.GetLength(), text.GetLength());
    }
}

void CreateProjectDlg::OnBrowse(QControlsSupervisor* supervisor, QControl* /*control*/)
{
    // The callback receives only the general supervisor; one that is not this dialog is ignored.
    if (auto* dialog = dynamic_cast<CreateProjectDlg*>(supervisor))
        dialog->ChooseFolder();
}

void CreateProjectDlg::ChooseFolder()
{
    QSetFolderDialog chooser(NStr("Project Folder"), NStr("Choose the project's files location:"),
                             m_location, this);
    // The choice goes into the field, from which RunOnce reads it once the dialog is confirmed.
    // Cancelling leaves the field as it was.
    if (chooser.Run())
        ShowLocation(chooser.GetFolder().GetString());
}

// The out parameters may already hold a rejected name and path when this returns false, so callers
// should use them only after true.
bool CreateProjectDlg::Run(NString& name, NString& comment, NFilePath& path)
{
    NString title;
    GetTitle(title);
    for (;;)
    {
        if (!RunOnce(NStr("Project"), kProjectFileType, name, comment, path))
            return false;
        ProjectsManager* projects = GetProjectsManager();
        // Without a projects manager there is nothing to compare with, and the name is accepted.
        // After a clash, name keeps its text and RunOnce shows it again for editing.
        if (projects == nullptr || projects->FindByName(name) == nullptr)
            return true;
        ShowMessage(this, NMessageKind::Warning, title,
                    NStr("A project with the specified name already exists"),
                    NStr("Please choose another name."), -1);
    }
}

bool CreateProjectDlg::RunOnce(const NBaseString& kindWord, NFileType::Type type, NString& name,
                               NString& comment, NFilePath& path)
{
    if (QEditField* field = GetEditField(kNameId))
        field->SetText(name);
    ShowLocation(m_location.GetString());
    NString title;
    GetTitle(title);
    // Each refusal below returns to this line and shows the dialog again; the loop ends only with
    // an accepted path or a cancel.
    while (RunModal())
    {
        NString typedName;
        NString location;
        NString typedComment;
        if (QEditField* field = GetEditField(kNameId))
            field->GetText(typedName);
        if (QEditField* field = GetEditField(kLocationId))
            field->GetText(location);
        if (QTextEdit* field = GetTextEdit(kCommentId))
            field->GetText(typedComment);
        const std::string nameText = Std(typedName);
        NString problem;
        // At most one problem is reported per round, with the empty fields checked first.
        if (typedName.IsEmpty() || location.IsEmpty())
            problem = NString(kindWord, NStr(" name cannot be empty."));
        else if (HasForbiddenCharacter(typedName))
            problem = NString(NStr(" A filename cannot contain any of the following characters:\n"),
                              NStr(kForbidden));
        if (!problem.IsEmpty())
        {
            ShowMessage(this, NMessageKind::Warning, title, NStr("Please enter a valid name"),
                        problem, -1);
            // Nothing has been stored yet, so m_location and the out parameters keep their values
            // from before this round.
            continue;
        }
        // Kept even if the path is refused below, so a later round starts from this location.
        m_location.Set(NFilePath::Empty(), location);
        // The project gets a folder of its own name: location "/work" and name "Demo" lead to the
        // folder "/work/Demo" and in it a file "Demo" with the extension.
        NFilePath folder(m_location, typedName);
        NFilePath projectPath(folder, typedName);
        const NString& extension = NFileType::GetInfo(type).extension;
        // A name typed with the extension, in any case, does not get it twice; the folder still
        // carries the name exactly as typed.
        if (!EndsWithIgnoringCase(nameText, "." + Std(extension)))
            projectPath.AddExtension(extension);
        name = typedName;
        comment = typedComment;
        path = projectPath;
        if (!path.ExistsAny())
            return true;
        ShowMessage(this, NMessageKind::Warning, title,
                    NString(NStr("The file '"), typedName,
                            NString(NStr("' already exists in folder '"),
                                    LastFolderOf(Std(location)))),
                    NStr("Please choose another name or another destination folder."), -1);
        // Resets the results so that a cancel after this message does not hand back the refused
        // name and path. The name field is filled only at the start of RunOnce, so this does not
        // clear it.
        name.Clear();
        path = NFilePath();
    }
    return false;
}
