/*
 * Gathers what a save dialog should show into one request, has the presenter show it, and keeps
 * the path and file type that come back. Construction fills the request in two steps, first the
 * texts, parent and default extension, then the type list. Run takes its start folder from that
 * list, so the types have to be set before it is called. AskSaveFilePath wraps the whole sequence
 * for a single type.
 */
#include "ui/QSaveFileDialog.h"

QSaveFileDialog::QSaveFileDialog(const NBaseString& title, const NBaseString& defaultName,
                                 QBaseWindow* parent, NFileType::Type type, bool overwritePrompt)
{
    CreatePeer(title, defaultName, type, parent, overwritePrompt);
    SetFileType(type);
}

// TakeInitialPath runs while the arguments are evaluated, so the folder is already remembered for
// the type by the time Run looks for a start folder.
QSaveFileDialog::QSaveFileDialog(const NBaseString& title, const NFilePath& initialPath,
                                 QBaseWindow* parent, NFileType::Type type, bool overwritePrompt)
    : QSaveFileDialog(title, TakeInitialPath(initialPath, type), parent, type, overwritePrompt)
{
}

QSaveFileDialog::QSaveFileDialog(const NBaseString& title, const NBaseString& defaultName,
                                 QBaseWindow* parent, const NDynamicArray<NFileType::Type>& types,
                                 bool overwritePrompt)
{
    CreatePeer(title, defaultName, NFileType::kNoType, parent, overwritePrompt);
    SetFileTypes(types);
}

QSaveFileDialog::QSaveFileDialog(const NBaseString& title, const NFilePath& initialPath,
                                 QBaseWindow* parent, const NDynamicArray<NFileType::Type>& types,
                                 bool overwritePrompt)
    : QSaveFileDialog(title,
                      TakeInitialPath(initialPath,
                                      types.GetCount() > 0 ? types[0] : NFileType::kNoType),
                      parent, types, overwritePrompt)
{
}

void QSaveFileDialog::CreatePeer(const NBaseString& title, const NBaseString& defaultName,
                                 NFileType::Type type, QBaseWindow* parent, bool overwritePrompt)
{
    m_request.parent = parent;
    m_request.title = title;
    m_request.defaultName = defaultName;
    m_request.defaultExtension = NFileType::GetInfo(type).extension;
    m_request.overwritePrompt = overwritePrompt;
}

NString QSaveFileDialog::TakeInitialPath(const NFilePath& initialPath, NFileType::Type type)
{
    NString name;
    if (initialPath.IsEmpty())
        return name;
    NFilePath folder;
    NString extension;
    // The extension is split off and dropped: report.txt gives the default name report.
    initialPath.Split(folder, name, extension);
    // With an empty list there is no type to remember the folder for.
    if (type != NFileType::kNoType)
        NFileType::DefaultFolderManager::Get().SetFolder(type, folder);
    return name;
}

void QSaveFileDialog::SetFileType(NFileType::Type type)
{
    NDynamicArray<NFileType::Type> types;
    (void)types.Add(type);
    SetFileTypes(types);
}

void QSaveFileDialog::SetFileTypes(const NDynamicArray<NFileType::Type>& types)
{
    m_request.types = types;
    // The index points into the list, so a new list starts again at its first entry; an old index
    // could lie past the end of a shorter one.
    m_request.typeIndex = 0;
}

bool QSaveFileDialog::Run()
{
    const NDynamicArray<NFileType::Type>& types = m_request.types;
    m_request.folder = QFileDialog::EnterStartFolder(types);
    // Reset first, so that a cancelled run does not report the type of an earlier one. The path,
    // in contrast, keeps its old value until the presenter answers OK.
    m_chosenType = NFileType::kNoType;
    Presenter* const presenter = GetPresenter();
    if (presenter == nullptr)
        return false;

    NFilePath path;
    int typeIndex = 0;
    if (!presenter->RunSaveFileDialog(m_request, path, typeIndex))
        return false;
    m_path = path;
    if (m_path.IsEmpty())
        return false;
    // With three types, index 2 chooses the third, while 3 or -1 falls back to the first. With an
    // empty list the type stays kNoType.
    if (typeIndex >= 0 && typeIndex < types.GetCount())
        m_chosenType = types[typeIndex];
    else if (types.GetCount() > 0)
        m_chosenType = types[0];
    QFileDialog::RememberDialogFolder(m_chosenType, m_path);
    return true;
}

bool AskSaveFilePath(QBaseWindow* parent, const NBaseString& title, const NBaseString& defaultName,
                     NFileType::Type type, NFilePath& path, bool overwritePrompt)
{
    QSaveFileDialog dialog(title, defaultName, parent, type, overwritePrompt);
    if (!dialog.Run())
        return false;
    // The caller's path is written only here, so it is unchanged after a cancelled dialog.
    path = dialog.GetPath();
    return true;
}
