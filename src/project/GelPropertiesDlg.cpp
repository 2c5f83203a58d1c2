/*
 * Shows the two paths of an MS-Run and asks for a new file name. Run fills the fields once, then
 * repeats the modal dialog until the name is unchanged, accepted or the user cancels. A name is
 * tried against both files, each with its own folder and extension, but nothing is renamed here.
 */
#include "project/GelPropertiesDlg.h"

#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NString.h"
#include "project/NameRules.h"
#include "ui/QApplication.h"
#include "ui/QEditField.h"
#include "ui/QResource.h"
#include "ui/QStaticText.h"

namespace
{
/// path with its file name replaced by name, its extension kept.
NFilePath Renamed(const NFilePath& path, const NBaseString& name)
{
    // "/data/run1.abc" with the name "run2" gives "/data/run2.abc".
    NFilePath folder;
    NString oldName;
    NString extension;
    path.Split(folder, oldName, extension);
    NFilePath renamed(folder, name);
    renamed.AddExtension(extension);
    return renamed;
}

/// Another file than the old one holds the new name. Paths compare exactly: two names that
/// differ only in case are two files here.
bool IsTakenByOther(const NFilePath& oldPath, const NFilePath& newPath)
{
    // The equality test lets a file keep its path: the old name is taken from the image alone, so
    // the run file may already bear the new one.
    return !newPath.IsEqual(oldPath) && newPath.ExistsAny();
}

void ShowPath(QEditField* field, const NBaseString& text)
{
    if (field == nullptr)
        return;
    field->SetText(text);
    // An empty selection at the end of the text.
    field->SetSelection(text.GetLength(), text.GetLength());
}
} // namespace

GelPropertiesDlg::GelPropertiesDlg()
    : QDialog(QWindowResource(kResourceId), nullptr, QApplication::Get(), false, nullptr)
{
    SetTitle(NStr("MS-Run Properties"));
    const char* labels[] = {"MS-Run path:", "Image path:", "File name:"};
    for (int i = 0; i < 3; ++i)
        if (QStaticText* label = GetStaticText(1200 + i))
            label->SetText(NStr(labels[i]));
    for (const int id : {kRunPathId, kImagePathId, kNameId})
        if (QControl* field = FindControl(id))
            field->SetAnchors({true, true, true, false});
}

bool GelPropertiesDlg::Run(const NFilePath& runPath, const NFilePath& imagePath,
                           NString& newName, bool allowRename, const NBaseString& refusal,
                           bool& rename)
{
    ShowPath(GetEditField(kImagePathId), imagePath.GetString());
    // A dash stands for the run path when both paths are the same file.
    ShowPath(GetEditField(kRunPathId),
             runPath.IsEqual(imagePath) ? NString(NStr("-")) : NString(runPath.GetString()));
    NString oldName;
    imagePath.GetBaseNameAndExtension(oldName);
    if (QEditField* field = GetEditField(kNameId))
        field->SetText(oldName);
    // Set before the loop, so cancelling and an unchanged name both leave it false.
    rename = false;
    NString title;
    GetTitle(title);
    while (RunModal())
    {
        NString name;
        if (QEditField* field = GetEditField(kNameId))
            field->GetText(name);
        // A range whose first lies after its last means that nothing remains after trimming; the
        // name is then empty.
        if (name.GetTrimmedRange().first <= name.GetTrimmedRange().last)
            name = NString(name, name.GetTrimmedRange());
        else
            name.Clear();
        // Tested before allowRename, so that confirming without a change succeeds even where
        // renaming is refused. newName is not written.
        if (name.IsEqual(oldName))
            return true;
        if (!allowRename)
        {
            ShowMessage(this, NMessageKind::Warning, title, refusal, NString(), -1);
            continue;
        }
        NString message;
        if (!CheckName(name, NStr("MS-Run"), true, message))
        {
            ShowMessage(this, NMessageKind::Error, title, message, NString(), -1);
            continue;
        }
        const NFilePath newImage = Renamed(imagePath, name);
        const NFilePath newRun = Renamed(runPath, name);
        // Both new paths must be free before either is accepted, since the one name goes to both
        // files.
        if (!IsTakenByOther(imagePath, newImage) && !IsTakenByOther(runPath, newRun))
        {
            rename = true;
            newName = name;
            return true;
        }
        ShowMessage(this, NMessageKind::Error, title,
                    NString(NStr("The file '"), name, NStr("' already exists.")), NString(), -1);
    }
    return false;
}
