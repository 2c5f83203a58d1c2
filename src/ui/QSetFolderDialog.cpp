/*
 * Asks the user for a folder through the installed presenter and keeps the answer. Both forms of
 * Run end in the one without arguments, which works on the stored request.
 */
#include "ui/QSetFolderDialog.h"

#include "ui/QFileDialog.h"

namespace
{
QSetFolderDialog::Presenter* s_presenter = nullptr; // not owned
} // namespace

QSetFolderDialog::QSetFolderDialog(const NBaseString& title, const NBaseString& prompt,
                                   const NFilePath& initialFolder, QBaseWindow* parent)
{
    m_request.parent = parent;
    m_request.title = title;
    m_request.prompt = prompt;
    // Without a start folder the dialog opens where the last file dialog ended.
    m_request.folder = initialFolder.IsEmpty() ? QFileDialog::GetCurrentFolderPath() : initialFolder;
}

bool QSetFolderDialog::Run(const NBaseString& title, const NBaseString& caption,
                           const NFilePath& startFolder, bool newFolder, QBaseWindow* parent)
{
    // A temporary dialog is built so that the constructor's choice of start folder applies here
    // too. The assignment replaces the whole request, so newFolder has to be set after it.
    m_request = QSetFolderDialog(title, caption, startFolder, parent).m_request;
    m_request.newFolder = newFolder;
    return Run();
}

bool QSetFolderDialog::Run()
{
    // Cleared first, so a failed run leaves an empty folder, not the previous choice.
    m_folder = NFilePath();
    if (s_presenter == nullptr)
        return false;
    NFilePath folder;
    if (!s_presenter->RunFolderDialog(m_request, folder) || folder.IsEmpty())
        return false;
    m_folder = folder;
    return true;
}

QSetFolderDialog::Presenter* QSetFolderDialog::GetPresenter()
{
    return s_presenter;
}

QSetFolderDialog::Presenter* QSetFolderDialog::Install(Presenter* presenter)
{
    Presenter* const previous = s_presenter;
    s_presenter = presenter;
    return previous;
}
