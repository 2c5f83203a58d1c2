/*
 * Holds two process-wide values for the file dialogs: the installed presenter and the folder
 * counted as current. EnterStartFolder moves the current folder as soon as a dialog is about to
 * start, before the user has chosen anything; RememberDialogFolder moves it again to the folder of
 * the chosen file.
 */
#include "ui/QFileDialog.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <unistd.h>

namespace
{
QFileDialog::Presenter* s_presenter = nullptr; // not owned
std::optional<NFilePath> s_currentFolder;      // none until a dialog ran

NFilePath ProcessFolder()
{
    // With a null buffer and size 0, getcwd allocates the string with malloc, hence the free
    // deleter. On failure it returns null and the result is an empty path.
    const std::unique_ptr<char, decltype(&std::free)> folder(getcwd(nullptr, 0), &std::free);
    return folder == nullptr ? NFilePath() : NFilePath(NFilePath::Empty(), NStr(folder.get()));
}
} // namespace

QFileDialog::Presenter* QFileDialog::GetPresenter()
{
    return s_presenter;
}

QFileDialog::Presenter* QFileDialog::Install(Presenter* presenter)
{
    Presenter* const previous = s_presenter;
    s_presenter = presenter;
    return previous;
}

NFilePath QFileDialog::GetCurrentFolderPath()
{
    return s_currentFolder ? *s_currentFolder : ProcessFolder();
}

void QFileDialog::SetCurrentFolderPath(const NFilePath& folder)
{
    s_currentFolder = folder;
}

NFilePath QFileDialog::EnterStartFolder(const NDynamicArray<NFileType::Type>& types)
{
    const NFileType::DefaultFolderManager& folders = NFileType::DefaultFolderManager::Get();
    const NFilePath folder =
        folders.GetFolder(types.GetCount() > 0 ? types[0] : NFileType::kAllFiles);
    SetCurrentFolderPath(folder);
    return folder;
}

void QFileDialog::RememberDialogFolder(NFileType::Type type, const NFilePath& chosenPath)
{
    NFilePath folder;
    chosenPath.GetFolder(folder);
    SetCurrentFolderPath(folder);
    NFileType::DefaultFolderManager& folders = NFileType::DefaultFolderManager::Get();
    // A type without an entry of its own writes to the kAllFiles entry.
    folders.SetFolder(folders.HasFolder(type) ? type : NFileType::kAllFiles, folder);
}
