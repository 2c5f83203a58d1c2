/*
 * Collects what a superHirn run needs: a parameter file, a source folder and a project name. One
 * Memory object shared by all dialogs of the program run seeds the fields when a dialog is built.
 * The two "..." buttons reach the dialog through static callbacks and write their choices to the
 * fields and to that memory. Run then takes its values from the fields, not from the memory, so
 * text typed by hand counts as well.
 */
#include "results/SuperHirnDialog.h"

#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NFilePathArray.h"
#include "base/NFileType.h"
#include "base/NStr.h"
#include "platform/SystemServices.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "results/SuperHirnFiles.h"
#include "ui/QApplication.h"
#include "ui/QEditField.h"
#include "ui/QLoadFileDialog.h"
#include "ui/QPopUpList.h"
#include "ui/QPushText.h"
#include "ui/QResource.h"
#include "ui/QSetFolderDialog.h"

namespace
{
constexpr NFileType::Type kParameterFileType = 47; // "SuperHirn parameters file(*.def)"

/// What the dialog remembers for the program run.
struct Memory
{
    NString parameterFile;
    NString sourceFolder;
    // Tells a folder that was never seeded from one that is set, so the program's folder is looked
    // up only once until ResetMemory.
    bool sourceSet = false;
    NFilePath folderButtonStart;
};

// The function-local static is created on first use and outlives each dialog.
Memory& GetMemory()
{
    static Memory memory;
    return memory;
}

void SetField(QDialog& dialog, int identifier, const NBaseString& text)
{
    if (QEditField* field = dialog.GetEditField(identifier))
        field->SetText(text);
}

// A missing field gives an empty text, which Run reports like a field left blank.
NString FieldText(QDialog& dialog, int identifier)
{
    NString text;
    if (QEditField* field = dialog.GetEditField(identifier))
        field->GetText(text);
    return text;
}
} // namespace

namespace SuperHirn
{
DialogParameters::DialogParameters()
    : QDialog(QWindowResource(kResourceId), nullptr, QApplication::Get(), false, nullptr)
{
    if (QPushText* button = GetPushText(kFileButtonId))
        button->SetActionCallback(OnFileButton);
    if (QPushText* button = GetPushText(kFolderButtonId))
        button->SetActionCallback(OnFolderButton);
    Memory& memory = GetMemory();
    // Seeding must come before the fields are filled below, or the first dialog would show an
    // empty folder.
    if (!memory.sourceSet)
    {
        // The program's own folder until a parameter file names another.
        NFilePath folder;
        (void)GetProgramFolder(folder);
        memory.sourceFolder = folder.GetString();
        memory.sourceSet = true;
    }
    SetField(*this, kParameterFileId, memory.parameterFile);
    SetField(*this, kSourceFolderId, memory.sourceFolder);
    if (QPopUpList* list = GetPopUpList(kProjectId))
    {
        // Only projects that are read are offered; inserting at the current count keeps the
        // manager's order.
        if (ProjectsManager* projects = GetProjectsManager())
            for (int i = 0; i < projects->GetCount(); ++i)
                if (projects->GetAt(i)->IsRead())
                    list->InsertItem(projects->GetAt(i)->GetName(), list->GetCount());
        // Preselecting the first entry gives Run a project name even when the user never touches
        // the list.
        if (list->GetCount() > 0)
            list->SetSelection(0);
    }
}

void DialogParameters::ResetMemory()
{
    GetMemory() = Memory();
}

// The callback gets only the supervisor, so the cast finds the dialog again; any other supervisor
// is ignored.
void DialogParameters::OnFileButton(QControlsSupervisor* supervisor, QControl*)
{
    if (auto* dialog = dynamic_cast<DialogParameters*>(supervisor))
        dialog->ChooseParameterFile();
}

void DialogParameters::OnFolderButton(QControlsSupervisor* supervisor, QControl*)
{
    if (auto* dialog = dynamic_cast<DialogParameters*>(supervisor))
        dialog->ChooseSourceFolder();
}

void DialogParameters::ChooseParameterFile()
{
    QLoadFileDialog chooser(NStr("Choose superHirn parameters file"), this, kParameterFileType, 1);
    // Cancelling returns before the memory or a field is touched.
    if (!chooser.Run() || chooser.GetPaths().GetCount() == 0)
        return;
    const NFilePath& path = *chooser.GetPaths()[0];
    Memory& memory = GetMemory();
    memory.parameterFile = path.GetString();
    SetField(*this, kParameterFileId, path.GetString());
    ParameterFileInfo info;
    (void)ReadSuperHirnParameterFile(path, info);
    // The folder field changes only when the parameter file names a folder; otherwise the present
    // entry stays.
    if (!info.mzXmlFolder.IsEmpty())
    {
        memory.sourceFolder = info.mzXmlFolder;
        SetField(*this, kSourceFolderId, info.mzXmlFolder);
    }
}

void DialogParameters::ChooseSourceFolder()
{
    Memory& memory = GetMemory();
    QSetFolderDialog chooser;
    if (!chooser.Run(NStr("Choose source folder"), NStr("Choose source folder for superHirn"),
                     memory.folderButtonStart, false, this))
        return;
    memory.folderButtonStart = chooser.GetFolder();
    SetField(*this, kSourceFolderId, chooser.GetFolder().GetString());
}

bool DialogParameters::Run(RunParameters& parameters)
{
    NString title;
    GetTitle(title);
    while (RunModal())
    {
        const NString file = FieldText(*this, kParameterFileId);
        const NString folder = FieldText(*this, kSourceFolderId);
        // The file is tested first, so with both fields empty only the file message appears.
        const char* problem = file.IsEmpty()     ? "File can not be empty."
                              : folder.IsEmpty() ? "Source folder can not be empty."
                                                 : nullptr;
        if (problem != nullptr)
        {
            ShowMessage(this, NMessageKind::Error, title, NStr(problem), NStr(""), -1);
            continue;
        }
        parameters.parameterFile = file;
        parameters.sourceFolder = folder;
        // Cleared first, so that a name from an earlier call can't survive when nothing is
        // selected.
        parameters.projectName = NString();
        if (QPopUpList* list = GetPopUpList(kProjectId);
            list != nullptr && list->GetSelection() >= 0)
            list->GetItemText(list->GetSelection(), parameters.projectName);
        return true;
    }
    // Reached only by cancelling; parameters is then unchanged.
    return false;
}
} // namespace SuperHirn
