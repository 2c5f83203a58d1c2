/*
 * Runs an open dialog through the installed presenter and keeps its answer. Run and RunInFolder
 * differ in how they pick the start folder; both continue in RunFrom, which clears the old paths,
 * shows the dialog and records the chosen folder. The request survives between runs, so the filter
 * entry the user ended with is preselected next time unless the types are set again.
 */
#include "ui/QLoadFileDialog.h"

#include <algorithm>

QLoadFileDialog::QLoadFileDialog(const NBaseString& title, QBaseWindow* parent,
                                 NFileType::Type type, int maximumCount)
    : m_paths(maximumCount)
{
    m_request.parent = parent;
    m_request.title = title;
    m_request.maximumCount = maximumCount;
    SetFileType(type);
}

QLoadFileDialog::QLoadFileDialog(const NBaseString& title, QBaseWindow* parent,
                                 const NDynamicArray<NFileType::Type>& types, int maximumCount)
    : m_paths(maximumCount)
{
    m_request.parent = parent;
    m_request.title = title;
    m_request.maximumCount = maximumCount;
    SetFileTypes(types);
}

QLoadFileDialog::~QLoadFileDialog() = default;

void QLoadFileDialog::SetFileType(NFileType::Type type)
{
    NDynamicArray<NFileType::Type> types;
    (void)types.Add(type);
    SetFileTypes(types);
}

void QLoadFileDialog::SetFileTypes(const NDynamicArray<NFileType::Type>& types)
{
    m_request.types = types;
    m_request.typeIndex = 0;
}

bool QLoadFileDialog::Run()
{
    const NDynamicArray<NFileType::Type>& types = m_request.types;
    // Without types the dialog opens where the last one ended.
    return RunFrom(types.GetCount() > 0 ? QFileDialog::EnterStartFolder(types)
                                        : QFileDialog::GetCurrentFolderPath());
}

bool QLoadFileDialog::RunInFolder(const NFilePath& folder)
{
    QFileDialog::SetCurrentFolderPath(folder);
    return RunFrom(folder);
}

bool QLoadFileDialog::RunFrom(const NFilePath& folder)
{
    m_request.folder = folder;
    m_paths.DeleteAll();
    QFileDialog::Presenter* const presenter = QFileDialog::GetPresenter();
    if (presenter == nullptr)
        return false;
    // Local variables take the answer, so a cancelled run leaves m_paths empty and the preselected
    // entry unchanged.
    NFilePathArray chosen;
    int typeIndex = m_request.typeIndex;
    if (!presenter->RunLoadFileDialog(m_request, chosen, typeIndex))
        return false;
    // An index outside the type list is ignored, as is any index when the list is empty.
    if (typeIndex >= 0 && typeIndex < m_request.types.GetCount())
        m_request.typeIndex = typeIndex;
    // The dialog's order decides which files are kept beyond the maximum.
    const int count = std::min(chosen.GetCount(), std::max(m_request.maximumCount, 1));
    // With a maximum of 3 and 5 chosen files, the first 3 are looked at; an empty path among them
    // is dropped, not replaced by the fourth. A maximum below 1 counts as 1.
    for (int i = 0; i < count; ++i)
        if (!chosen[i]->IsEmpty())
            (void)m_paths.Add(*chosen[i]);
    if (m_paths.GetCount() == 0)
        return false;
    if (m_request.types.GetCount() > 0)
    {
        // Done before the sort, so the folder comes from the first kept file in the dialog's
        // order. It is filed under the first type even if the user ended with another filter
        // entry.
        QFileDialog::RememberDialogFolder(m_request.types[0], *m_paths[0]);
    }
    else
    {
        NFilePath chosenFolder;
        m_paths[0]->GetFolder(chosenFolder);
        QFileDialog::SetCurrentFolderPath(chosenFolder);
    }
    m_paths.Sort();
    return true;
}
