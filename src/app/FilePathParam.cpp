/*
 * Supplies the file path a command works on, from the running script or from a load-file dialog,
 * and records a path the user chose. An installed presenter takes the place of the built-in
 * dialog. Script values and recording both go through a parameter list made from the one shared
 * definition.
 */
#include "app/FilePathParam.h"

#include "base/NFilePath.h"
#include "base/NFilePathArray.h"
#include "command/NCommandManager.h"
#include "ui/QLoadFileDialog.h"

#include <memory>

namespace
{
// User-interface thread only.
FilePathParam::Presenter* s_presenter = nullptr;
} // namespace

FilePathParam::FilePathParam()
{
    // May be empty, as the path that a script file's run records.
    AddFilePath(NStr("File Path"), NFilePath(), true);
}

const FilePathParam& FilePathParam::Instance()
{
    static const FilePathParam instance;
    return instance;
}

bool FilePathParam::GetPath(NFilePath& path, const NBaseString& title,
                            const NDynamicArray<NFileType::Type>& types)
{
    // Index 0 is the "File Path" that the constructor adds.
    const std::unique_ptr<NParameterList> list = Instance().NewList();
    if (NCommandManager::Instance().GetScriptParameters(*list))
    {
        path = list->GetAt(0)->GetFilePath();
        // A path from a script is returned without being recorded here.
        return true;
    }
    // On cancel, path stays unchanged and nothing is recorded.
    if (!AskPath(path, title, types))
        return false;
    RecordPath(path);
    return true;
}

bool FilePathParam::AskPath(NFilePath& path, const NBaseString& title,
                            const NDynamicArray<NFileType::Type>& types)
{
    NFilePathArray chosen;
    if (s_presenter != nullptr)
        s_presenter->RunLoadFileDialog(title, types, chosen);
    else
    {
        // The window layer's open dialog.
        QLoadFileDialog dialog(title, nullptr, types, 1);
        if (dialog.Run())
            (void)chosen.Assign(dialog.GetPaths());
    }
    // Both dialogs report a cancel as an empty array.
    if (chosen.GetCount() == 0)
        return false;
    path = *chosen[0];
    return true;
}

void FilePathParam::RecordPath(const NFilePath& path)
{
    const std::unique_ptr<NParameterList> list = Instance().NewList();
    list->GetAt(0)->SetString(path.GetString());
    NCommandManager::Instance().RecordParameters(*list);
}

FilePathParam::Presenter* FilePathParam::Install(Presenter* presenter)
{
    // Returned so that a temporary presenter can put the earlier one back.
    Presenter* previous = s_presenter;
    s_presenter = presenter;
    return previous;
}
