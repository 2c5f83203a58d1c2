#include "app/OpenFiles.h"

#include "app/Application.h"
#include "base/NFilePathArray.h"
#include "base/NFileType.h"
#include "base/NFolder.h"
#include "base/QBusyState.h"
#include "base/Vocabulary.h"
#include "importwin/ParsingListDialogNew.h"
#include "prefs/NLCMSPreferences.h"
#include "prefs/NUserPreferences.h"
#include "sheets/ImagePool.h"
#include "ui/QLoadFileDialog.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace
{
constexpr int kMsRunType = 10;
constexpr int kAllMsData = 49;
constexpr int kAllSpexia = 50;
constexpr int kAllFiles = 51;

/// The file types that are opened other than by import.
constexpr int kOtherTypes[] = {18, 19, 20, 28, 30, 31, 33};

/// The file type of a file of another kind, by its extension, or 0 for the import's files.
int OtherKindOf(const NFilePath& path)
{
    const auto* type = std::ranges::find_if(
        kOtherTypes, [&path](int other) { return NFileType(other).Matches(path); });
    return type != std::end(kOtherTypes) ? *type : 0;
}

bool IsOtherKind(int type)
{
    return std::ranges::find(kOtherTypes, type) != std::end(kOtherTypes);
}

/// The types of the "Open Files" dialog without project files, in the dialog's order.
constexpr int kDialogTypes[] = {kAllMsData, kMsRunType, 37, 38, 39, 40, 41,
                                42,         43,         44, 45, 46, kAllFiles};

void OpenInPool(const NFilePath& path)
{
    (void)OpenInImagePool(path);
}
} // namespace

void ConnectImportWindow(NLCMSPreferences* preferences)
{
    ParsingListDialogNew::SetOpenInImagePool(preferences != nullptr ? &OpenInPool : nullptr);
    ParsingListDialogNew::SetPreferences(preferences);
}

ParsingListDialogNew& GetImportWindow()
{
    return *ParsingListDialogNew::GetInstance();
}

void OpenFilesByType(const NBaseString& title, const NFilePathArray& paths, int fileType)
{
    (void)title; // the routes that report under the title are not there yet
    if (paths.GetCount() == 0)
        return;
    const QBusyState busy;
    const bool mixed = fileType == kAllMsData || fileType == kAllSpexia || fileType == kAllFiles;
    NFilePathArray imports;
    for (int i = 0; i < paths.GetCount(); ++i)
    {
        const NFilePath& path = *paths[i];
        const int kind = mixed ? OtherKindOf(path) : (IsOtherKind(fileType) ? fileType : 0);
        if (kind == 0)
            (void)imports.Add(path);
        else
            std::fprintf(stderr, "%s: cannot open %s yet: projects and match sets open with the "
                                 "workspace window\n",
                         GetProductName().GetText(), path.GetText());
    }
    if (imports.GetCount() > 0)
        (void)GetImportWindow().AddFilesAndShow(imports, fileType);
}

bool OpenMSDataFiles()
{
    Application* application = Application::Get();
    if (application == nullptr)
        return false;
    NUserPreferences& preferences = application->GetUserPreferences();
    int index = 0;
    int lastType = 0;
    NFolder folder;
    preferences.GetLastOpenFolder(kDialogTypes, int(std::size(kDialogTypes)), index, folder,
                                  lastType);
    NDynamicArray<NFileType::Type> types;
    for (const int type : kDialogTypes)
        types.Add(NFileType::Type(type));
    QLoadFileDialog dialog(NStr("Open Files"), nullptr, types, 1000);
    dialog.SetChosenTypeIndex(index);
    if (!dialog.RunInFolder(folder) || dialog.GetPaths().GetCount() == 0)
        return false;
    const int chosen = dialog.GetChosenTypeIndex();
    const int fileType =
        chosen >= 0 && chosen < int(std::size(kDialogTypes)) ? kDialogTypes[chosen] : kAllFiles;
    NFilePath first = *dialog.GetPaths()[0];
    NFilePath chosenFolder;
    NString name;
    NString extension;
    first.Split(chosenFolder, name, extension);
    static_cast<NFilePath&>(preferences.lastOpenFolder) = chosenFolder;
    preferences.lastFileType = fileType;
    OpenFilesByType(NStr("Open Files"), dialog.GetPaths(), fileType);
    return true;
}
