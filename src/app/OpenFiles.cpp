/*
 * Sorts chosen files by kind, passes each group to a replaceable route, and opens project, run
 * data and match set files in the workspace. The dialog hands its choice to OpenFilesByType, which
 * calls the installed OpenFilesRoutes or else ProgramRoutes, and this forwards to the opening
 * functions or to the import window. Projects are routed before run data and match sets, since
 * those two look up their project and open it if it is unknown. The installed routes and archive
 * import are shared pointers to objects owned elsewhere, so they must stay alive while installed.
 */
#include "app/OpenFiles.h"

#include "app/Application.h"
#include "base/NFilePathArray.h"
#include "base/NFileType.h"
#include "base/NFolder.h"
#include "base/MessageBox.h"
#include "base/QBusyState.h"
#include "base/Vocabulary.h"
#include "base/WriteFailures.h"
#include "importwin/ParsingListDialogNew.h"
#include "msrun/GelID.h"
#include "prefs/NLCMSPreferences.h"
#include "project/MatchSetFile.h"
#include "project/NPopulation.h"
#include "project/NPopulationContainer.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "prefs/NUserPreferences.h"
#include "sheets/ImagePool.h"
#include "ui/QLoadFileDialog.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace
{
constexpr int kMsRunType = 10;
constexpr int kProjectType = 18;
constexpr int kRunDataType = 19;
constexpr int kMatchSetType = 20;
constexpr int kProjectArchive = 28;
constexpr int kMatchSetArchive = 30;
constexpr int kOldProjectArchive = 31;
constexpr int kOldMatchSetArchive = 33;
constexpr int kAllMsData = 49;
constexpr int kAllSpexia = 50;
constexpr int kAllFiles = 51;

/// The file types that are opened other than by import, in the order they are routed.
constexpr int kOtherTypes[] = {kProjectType,       kRunDataType,     kMatchSetType,
                               kProjectArchive,    kOldProjectArchive, kMatchSetArchive,
                               kOldMatchSetArchive};

/// The file type of a file of another kind, by its extension, or 0 for the import's files.
int OtherKindOf(const NFilePath& path)
{
    // The first matching type wins, so the order of kOtherTypes decides when an extension fits
    // more than one. The result 0 cannot be confused with a listed type, as none of them is 0.
    const auto* type = std::ranges::find_if(
        kOtherTypes, [&path](int other) { return NFileType(other).Matches(path); });
    return type != std::end(kOtherTypes) ? *type : 0;
}

bool IsOtherKind(int type)
{
    return std::ranges::find(kOtherTypes, type) != std::end(kOtherTypes);
}

/// The MS data types of the "Open Files" dialog, after the MS-Run type.
constexpr int kMsDataTypes[] = {37, 38, 39, 40, 41, 42, 43, 44, 45, 46};

void OpenInPool(const NFilePath& path)
{
    (void)OpenInImagePool(path);
}

OpenFilesRoutes* s_routes = nullptr;   // not owned
ArchiveImport* s_archives = nullptr;   // not owned

void RefuseArchives(const NBaseString& title, const NFilePathArray& paths)
{
    NString list;
    // Each path goes on a line of its own, so that one message box covers the whole group.
    for (const NFilePath* path : paths)
        list.Append(NStr("\n  - "), NStr(path->GetText()));
    ShowMessage(nullptr, NMessageKind::Error, title,
                NStr("Project and matchSet archives can not be imported in this version."), list,
                -1);
}

/// The routes of the program.
class ProgramRoutes : public OpenFilesRoutes
{
public:
    void OpenProjects(const NBaseString& title, const NFilePathArray& paths) override
    {
        // OpenProjectFiles needs a vector to fill, but this route has no use for the projects.
        std::vector<NProject*> opened;
        OpenProjectFiles(title, paths, opened);
    }
    void OpenRunDataFiles(const NBaseString& title, const NFilePathArray& paths) override
    {
        ::OpenRunDataFiles(title, paths);
    }
    void OpenMatchSetFiles(const NBaseString& title, const NFilePathArray& paths) override
    {
        ::OpenMatchSetFiles(title, paths);
    }
    void ImportProjectArchives(const NBaseString& title, const NFilePathArray& paths) override
    {
        // Looked up at each call, so an import installed later takes effect without replacing the
        // routes.
        if (s_archives != nullptr)
            s_archives->ImportProjectArchives(paths);
        else
            RefuseArchives(title, paths);
    }
    void ImportMatchSetArchives(const NBaseString& title, const NFilePathArray& paths) override
    {
        if (s_archives != nullptr)
            s_archives->ImportMatchSetArchives(paths);
        else
            RefuseArchives(title, paths);
    }
    void ImportMSData(const NFilePathArray& paths, int fileType) override
    {
        (void)GetImportWindow().AddFilesAndShow(paths, fileType);
    }
};

OpenFilesRoutes& Routes()
{
    // Built at the first call and kept, so that the returned reference stays valid; an installed
    // object takes precedence over it.
    static ProgramRoutes program;
    return s_routes != nullptr ? *s_routes : program;
}

/// The file's project: found among the workspace's projects by its file, else opened into the
/// workspace; null when it does not open.
NProject* OpenProjectOfFolder(const NBaseString& title, const NFilePath& folder,
                              const NBaseString& name)
{
    ProjectsManager* projects = GetProjectsManager();
    if (projects == nullptr)
        return nullptr;
    NFilePath file;
    MakeProjectFilePath(folder, name, file);
    // Looked up first, because OpenProjectFiles would tell the user that a visible project is
    // already included, although only a file belonging to it was chosen.
    if (NProject* known = projects->FindByPath(file))
        return known;
    NFilePathArray one;
    (void)one.Add(file);
    std::vector<NProject*> opened;
    OpenProjectFiles(title, one, opened);
    // The vector has one slot for the one path, and that slot is itself null when the project did
    // not open.
    return opened.empty() ? nullptr : opened[0];
}

/// The project's tree item built again, so that it shows a changed list of match sets.
void RebuildProjectItem(NProject& project)
{
    NWorkspace* workspace = GetWorkspace();
    WorkspaceTreeState* tree = workspace != nullptr ? workspace->GetTreeState() : nullptr;
    // A project that is not visible is left alone, as adding its item here would make it appear in
    // the tree.
    if (tree == nullptr || !workspace->IsVisible(&project))
        return;
    tree->RemoveProjectItem(project);
    tree->AddProjectItem(project);
}

// The test passed to NPopulation::FindLeaf. The data pointer must point to an NFilePath, since the
// cast cannot check it.
bool HasDataFile(const NPopulationLeaf& leaf, const void* data)
{
    return leaf.GetDataID().GetPath().IsEqual(*static_cast<const NFilePath*>(data));
}

void TellUnreadableMatchSet(const NBaseString& title)
{
    ShowMessage(nullptr, NMessageKind::Error, title, NStr("MatchSet file can not be read."),
                NStr(""), -1);
}
} // namespace

// Returns the replaced pointer so that the caller can put it back later. Installing null brings
// back the program's own routes.
OpenFilesRoutes* OpenFilesRoutes::Install(OpenFilesRoutes* routes)
{
    OpenFilesRoutes* previous = s_routes;
    s_routes = routes;
    return previous;
}

// Works like the installation of routes, except that null has no built-in import behind it:
// archives are then refused with a message.
ArchiveImport* ArchiveImport::Install(ArchiveImport* import)
{
    ArchiveImport* previous = s_archives;
    s_archives = import;
    return previous;
}

// The order matters, because the dialog reports the chosen type as an index into this list. With
// project files it is 49, 50, 10, 37 to 46, 19, 20, 51, which makes 16 entries; without them 50,
// 19 and 20 drop out and 13 remain.
std::vector<int> GetOpenFilesTypes(bool withProjectFiles)
{
    std::vector<int> types{kAllMsData};
    if (withProjectFiles)
        types.push_back(kAllSpexia);
    types.push_back(kMsRunType);
    for (const int type : kMsDataTypes)
        types.push_back(type);
    if (withProjectFiles)
    {
        types.push_back(kRunDataType);
        types.push_back(kMatchSetType);
    }
    types.push_back(kAllFiles);
    return types;
}

void ConnectImportWindow(NLCMSPreferences* preferences)
{
    // Null preferences also take away the image pool callback, so both connections are made and
    // undone together.
    ParsingListDialogNew::SetOpenInImagePool(preferences != nullptr ? &OpenInPool : nullptr);
    ParsingListDialogNew::SetPreferences(preferences);
}

ParsingListDialogNew& GetImportWindow()
{
    return *ParsingListDialogNew::GetInstance();
}

void OpenFilesByType(const NBaseString& title, const NFilePathArray& paths, int fileType)
{
    if (paths.GetCount() == 0)
        return;
    const QBusyState busy;
    // A type that stands for several kinds lets the extension decide; a single type overrules it.
    // With 51, a project file goes to group 18 and an MS data file to group 0. With 40 or 10,
    // every file goes to group 0, and with 19 every file to group 19, whatever its extension.
    const bool mixed = !IsOtherKind(fileType) && (fileType < 37 || fileType > 46) &&
                       fileType != kMsRunType;
    // The groups in routing order; the old archive kinds join the new ones.
    constexpr int kGroupOrder[] = {kProjectType,    kRunDataType,     kMatchSetType,
                                   kProjectArchive, kMatchSetArchive, 0};
    std::map<int, NFilePathArray> groups;
    for (const NFilePath* path : paths)
    {
        int kind = mixed ? OtherKindOf(*path) : (IsOtherKind(fileType) ? fileType : 0);
        if (kind == kOldProjectArchive)
            kind = kProjectArchive;
        else if (kind == kOldMatchSetArchive)
            kind = kMatchSetArchive;
        (void)groups[kind].Add(*path);
    }
    OpenFilesRoutes& routes = Routes();
    // Walks the fixed order and not the map, whose sorted keys would put the import group 0 first.
    // Projects thus come before the run data and match sets that may belong to them.
    for (const int kind : kGroupOrder)
    {
        // Uses find, because indexing the map would insert an empty group for a kind that was not
        // chosen.
        const auto found = groups.find(kind);
        if (found == groups.end())
            continue;
        const NFilePathArray& group = found->second;
        switch (kind)
        {
        case kProjectType:
            routes.OpenProjects(title, group);
            break;
        case kRunDataType:
            routes.OpenRunDataFiles(title, group);
            break;
        case kMatchSetType:
            routes.OpenMatchSetFiles(title, group);
            break;
        case kProjectArchive:
            routes.ImportProjectArchives(title, group);
            break;
        case kMatchSetArchive:
            routes.ImportMatchSetArchives(title, group);
            break;
        default:
            // Passes the type the user chose, such as 49, and not the group's 0, which has a
            // meaning only in this function.
            routes.ImportMSData(group, fileType);
            break;
        }
    }
}

// Opens the files as projects and shows them in the tree. Slot i of out belongs to paths[i] and is
// null where no project was obtained. There are two courses: if some path is still unknown, only
// the unknown ones are opened; if all are known, hidden projects are shown and visible ones are
// listed in a message.
void OpenProjectFiles(const NBaseString& title, const NFilePathArray& paths,
                      std::vector<NProject*>& out)
{
    // Sized before the first return, so that out has a slot for each path even without a
    // workspace.
    out.assign(std::size_t(paths.GetCount()), nullptr);
    NWorkspace* workspace = GetWorkspace();
    if (workspace == nullptr)
        return;
    ProjectsManager& projects = workspace->GetProjects();
    WorkspaceTreeState* tree = workspace->GetTreeState();
    NFilePathArray unknown;
    NFilePathArray known;
    if (projects.SplitKnownPaths(paths, unknown, known))
    {
        const std::vector<NProject*>& visible = workspace->GetVisibleProjects();
        // New projects go behind the last visible one, and each becomes the anchor of the next.
        // With A and B visible, opening C and D gives A, B, C, D; a fixed anchor would not keep
        // the order of the paths. Null means that nothing is visible yet.
        NProject* after = visible.empty() ? nullptr : visible.back();
        for (int i = 0; i < paths.GetCount(); ++i)
        {
            // Asked again for each path, since the list can mix known and unknown files and
            // opening an earlier path can change the answer.
            if (projects.FindByPath(*paths[i]) != nullptr)
                continue;
            NProject* project =
                projects.OpenProject(*paths[i], true, true, nullptr, nullptr, NFilePath());
            if (project == nullptr)
                continue;
            workspace->AddVisibleProject(project, after);
            if (tree != nullptr)
                tree->AddProjectItem(*project);
            after = project;
            out[std::size_t(i)] = project;
        }
        return;
    }
    // Every file is a project already: a project shown in the tree never gets a second item.
    NString included;
    for (int i = 0; i < paths.GetCount(); ++i)
    {
        NProject* project = projects.FindByPath(*paths[i]);
        // In this branch a known project is handed out whether or not it was visible before.
        out[std::size_t(i)] = project;
        if (project == nullptr)
            continue;
        // Bringing a hidden project into view is a result the user sees, so it is left out of the
        // message about projects already included.
        if (!workspace->IsVisible(project))
        {
            // Fetched anew for each project, so that one shown in an earlier round serves as the
            // anchor of the next.
            const std::vector<NProject*>& visible = workspace->GetVisibleProjects();
            workspace->AddVisibleProject(project, visible.empty() ? nullptr : visible.back());
            if (tree != nullptr)
                tree->AddProjectItem(*project);
            continue;
        }
        NString name;
        project->GetFileIdentity().GetPath().GetBaseNameAndExtension(name);
        included.Append(NStr("\n  - "), name);
    }
    if (!included.IsEmpty())
        ShowMessage(nullptr, NMessageKind::Information, title,
                    NString(NStr("The following projects are already included:"), included),
                    NStr(""), -1);
}

// Works in two passes. The first finds each file's project from the folders above it and then the
// match set that bears the file's name without extension, importing that match set if the project
// lacks it. The second adds the runs to the match sets found, and the affected project items are
// rebuilt at the end. A file that fails a step is dropped and the others go on.
void OpenRunDataFiles(const NBaseString& title, const NFilePathArray& paths)
{
    // Carries a resolved file from the first pass to the second. The path is a copy, while the
    // match set is only pointed to.
    struct Remembered
    {
        NPopulation* matchSet;
        NFilePath file;
    };
    std::vector<Remembered> remembered;
    std::vector<NProject*> changed;
    for (const NFilePath* path : paths)
    {
        NFilePath folder;
        NString projectName;
        if (!FindProjectFolderAbove(*path, folder, &projectName))
        {
            ShowMessage(nullptr, NMessageKind::Error, title,
                        NStr("File can not be opened file because file is not in project folder."),
                        NStr(path->GetText()), -1);
            continue;
        }
        NProject* project = OpenProjectOfFolder(title, folder, projectName);
        if (project == nullptr)
            continue;
        NString name;
        NString extension;
        path->GetBaseNameAndExtension(name, &extension);
        NPopulation* matchSet = project->GetContainer().FindByName(name);
        if (matchSet == nullptr)
        {
            NFolder matchSets;
            project->GetMatchSetFolder(matchSets);
            NFilePath file;
            MatchSetFilePath(matchSets, name, file);
            // A file without a match set file of its name is passed over; the message below is
            // kept for one that exists but cannot be read.
            if (!file.Exists())
                continue;
            matchSet = ImportMatchSetFile(file, *project);
            if (matchSet == nullptr)
            {
                TellUnreadableMatchSet(title);
                continue;
            }
        }
        remembered.push_back(Remembered{matchSet, *path});
    }
    // The MS-Runs that cannot be written are told together, once all were tried.
    const WriteFailures failures;
    for (const Remembered& entry : remembered)
    {
        // A run already in the match set is not added again. Testing just before the addition, and
        // not in the first pass, also covers a file chosen twice, whose first entry has been
        // handled by then.
        if (NPopulation::FindLeaf(entry.matchSet, true, &HasDataFile, &entry.file) != nullptr)
            continue;
        GelID identity;
        if (!identity.Register(entry.file))
            continue;
        if (NPopulation::AddMSRun(entry.matchSet, identity, 2147483647, true) == nullptr)
            continue;
        NProject* project = entry.matchSet->GetProject();
        // Each project is noted once, so that five runs added to one project cost a single rebuild
        // of its tree item.
        if (project != nullptr && std::ranges::find(changed, project) == changed.end())
            changed.push_back(project);
    }
    for (NProject* project : changed)
        RebuildProjectItem(*project);
}

// Imports each file into the project whose folder it lies in, opening that project if needed.
// Files outside a project folder are passed over, and a failure ends only the file concerned.
void OpenMatchSetFiles(const NBaseString& title, const NFilePathArray& paths)
{
    for (const NFilePath* path : paths)
    {
        NFilePath folder;
        NString projectName;
        if (!FindProjectFolderOfMatchSetFile(*path, folder, &projectName))
            continue;
        NProject* project = OpenProjectOfFolder(title, folder, projectName);
        if (project == nullptr)
            continue;
        NString name;
        NString extension;
        path->GetBaseNameAndExtension(name, &extension);
        // The name identifies a match set within its project, so a file whose name is already
        // there is not imported a second time.
        if (project->GetContainer().FindByName(name) != nullptr)
            continue;
        if (ImportMatchSetFile(*path, *project) == nullptr)
        {
            TellUnreadableMatchSet(title);
            continue;
        }
        // Done per file, so the tree shows the match sets imported so far even when a later file
        // fails.
        RebuildProjectItem(*project);
    }
}

namespace
{
/// The "Open Files" dialog over types; the chosen files go to OpenFilesByType.
bool RunOpenFilesDialog(const std::vector<int>& dialogTypes)
{
    Application* application = Application::Get();
    if (application == nullptr)
        return false;
    NUserPreferences& preferences = application->GetUserPreferences();
    // The three variables below are filled from the preferences. Index 0 is the first dialog type,
    // which GetOpenFilesTypes makes the combined MS data type.
    int index = 0;
    int lastType = 0;
    NFolder folder;
    preferences.GetLastOpenFolder(dialogTypes.data(), int(dialogTypes.size()), index, folder,
                                  lastType);
    // Must keep the order and length of dialogTypes, because the chosen index is translated back
    // through that vector.
    NDynamicArray<NFileType::Type> types;
    for (const int type : dialogTypes)
        types.Add(NFileType::Type(type));
    QLoadFileDialog dialog(NStr("Open Files"), nullptr, types, 1000);
    dialog.SetChosenTypeIndex(index);
    if (!dialog.RunInFolder(folder) || dialog.GetPaths().GetCount() == 0)
        return false;
    const int chosen = dialog.GetChosenTypeIndex();
    // An index outside the list counts as all files, so that OpenFilesByType sorts the paths by
    // extension.
    const int fileType =
        chosen >= 0 && chosen < int(dialogTypes.size()) ? dialogTypes[std::size_t(chosen)] : kAllFiles;
    // The first chosen file alone determines the folder that is remembered.
    NFilePath first = *dialog.GetPaths()[0];
    NFilePath chosenFolder;
    NString name;
    NString extension;
    first.Split(chosenFolder, name, extension);
    // Folder and type are stored before the files are opened, so the next dialog starts from this
    // choice even if some of them fail to open.
    static_cast<NFilePath&>(preferences.lastOpenFolder) = chosenFolder;
    preferences.lastFileType = fileType;
    OpenFilesByType(NStr("Open Files"), dialog.GetPaths(), fileType);
    return true;
}
} // namespace

bool OpenMSDataFiles()
{
    return RunOpenFilesDialog(GetOpenFilesTypes(false));
}

bool OpenFilesWithProjects()
{
    return RunOpenFilesDialog(GetOpenFilesTypes(true));
}
