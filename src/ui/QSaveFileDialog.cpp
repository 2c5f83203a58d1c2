#include "ui/QSaveFileDialog.h"

namespace
{
QSaveFileDialog::Presenter* s_presenter = nullptr; // not owned

/// The folder of a chosen file goes to its type when the type has an entry of its own, else to
/// the general default folder.
void RememberDialogFolder(NFileType::Type type, const NFilePath& folder)
{
    NFileType::DefaultFolderManager& folders = NFileType::DefaultFolderManager::Get();
    folders.SetFolder(folders.HasFolder(type) ? type : NFileType::kAllFiles, folder);
}
} // namespace

QSaveFileDialog::QSaveFileDialog(const NBaseString& title, const NFilePath& initialPath,
                                 QBaseWindow* parent, const NDynamicArray<NFileType::Type>& types,
                                 bool overwritePrompt)
{
    m_request.parent = parent;
    m_request.title = title;
    m_request.types = types;
    m_request.overwritePrompt = overwritePrompt;
    TakeInitialPath(initialPath);
}

void QSaveFileDialog::TakeInitialPath(const NFilePath& initialPath)
{
    if (initialPath.IsEmpty())
        return;
    NFilePath folder;
    NString extension;
    initialPath.Split(folder, m_request.defaultName, extension);
    // With an empty list there is no type to remember the folder for.
    if (m_request.types.GetCount() > 0)
        NFileType::DefaultFolderManager::Get().SetFolder(m_request.types[0], folder);
}

bool QSaveFileDialog::Run()
{
    const NDynamicArray<NFileType::Type>& types = m_request.types;
    const NFileType::DefaultFolderManager& folders = NFileType::DefaultFolderManager::Get();
    m_request.folder = folders.GetFolder(types.GetCount() > 0 ? types[0] : NFileType::kAllFiles);
    m_chosenType = NFileType::kNoType;
    if (s_presenter == nullptr)
        return false;

    NFilePath path;
    int typeIndex = 0;
    if (!s_presenter->RunSaveFileDialog(m_request, path, typeIndex))
        return false;
    m_path = path;
    if (m_path.IsEmpty())
        return false;
    if (typeIndex >= 0 && typeIndex < types.GetCount())
        m_chosenType = types[typeIndex];
    else if (types.GetCount() > 0)
        m_chosenType = types[0];
    NFilePath folder;
    m_path.GetFolder(folder);
    RememberDialogFolder(m_chosenType, folder);
    return true;
}

QSaveFileDialog::Presenter* QSaveFileDialog::GetPresenter()
{
    return s_presenter;
}

QSaveFileDialog::Presenter* QSaveFileDialog::Install(Presenter* presenter)
{
    Presenter* const previous = s_presenter;
    s_presenter = presenter;
    return previous;
}
