/*
 * Keeps the open projects, the workspace file that lists them and the subset shown in the tree.
 * Opening a workspace empties the lists, opens a project for each stored entry and then restores
 * the visible ones by identifier; saving lets the projects save themselves while the workspace
 * document is built, and writes that document last. ProjectsManager owns the projects, while the
 * visible list and the tree borrow them, so a project must leave both before it is deleted.
 * m_readComplete and m_saveFailed carry failures forward, so that files are not judged unused on
 * the strength of an incomplete picture.
 */
#include "project/NWorkspace.h"

#include "base/MessageBox.h"
#include "base/NFileBatch.h"
#include "base/NFileType.h"
#include "base/NFilePathArray.h"
#include "base/NInputXML.h"
#include "base/NOutputXML.h"
#include "base/NStringArray.h"
#include "base/QBusyState.h"
#include "base/QuestionKey.h"
#include "base/Vocabulary.h"
#include "base/XMLNode.h"
#include "base/XMLReadAhead.h"
#include "msrun/FileIDManager.h"
#include "msrun/GelAnnotationText.h"
#include "msrun/GlobalID.h"
#include "platform/SystemServices.h"
#include "project/FilePathConvert.h"
#include "project/ImportFileManager.h"
#include "project/KeptXMLElement.h"
#include "project/NPopulation.h"
#include "project/NProject.h"
#include "project/ProjectID.h"
#include "project/ProjectImport.h"
#include "project/ProjectPaths.h"
#include "project/SelectionPresenter.h"
#include "ui/ApplicationQuestion.h"
#include "ui/QSetFolderDialog.h"
#include "ui/ShowProgress.h"

#include <algorithm>
#include <filesystem>
#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr std::int32_t kWorkspaceVersion = 17;
constexpr NFileType::Type kWorkspaceFileType = 17;
constexpr NFileType::Type kProjectArchiveType = 28;

struct Tags
{
    NTagName workspace{NStr("Workspace")};
    NTagName project{NStr("Project")};
    NTagName projects{NStr("Projects")};
    NTagName file{NStr("File")};
    NTagName lastOpenProject{NStr("Last Open Project")};
    NTagName visibleProjects{NStr("Visible Projects")};
    NTagName id{NStr("Id")};
};

// The names are built at the first call, so code that runs during static initialisation can use
// them too.
const Tags& Tag()
{
    static const Tags tags;
    return tags;
}

// Returns a reference to the pointer, so that InstallWorkspace can assign through it. The
// workspace is not owned; the pointer is null until one is installed.
NWorkspace*& InstalledWorkspace()
{
    static NWorkspace* workspace = nullptr;
    return workspace;
}

ProjectSheetsGuard*& InstalledGuard()
{
    static ProjectSheetsGuard* guard = nullptr;
    return guard;
}

// Limits the cleaning in RemoveUnusedFiles to these three file types. Anything else lying in the
// folder stays there, even when nothing refers to it.
bool HasCleanedExtension(const NFilePath& path)
{
    NString extension;
    path.GetExtension(extension);
    for (const NFileType::Type type : {10, 19, 20})
        if (extension.Matches(NStr(NFileType::GetInfo(type).extension), false))
            return true;
    return false;
}
} // namespace

// Creates the folder when it is missing and checks it in either case. out is assigned after the
// last check, so the caller's value survives a failure.
bool GetImportedFilesFolder(NFolder& out)
{
    // Runs are large data: they go under the data folder, not with the settings.
    NFilePath data;
    if (!GetSpecialFolder(GetProductName(), SpecialFolder::Data, data))
        return false;
    const NFolder folder(data, NStr("Imported Files"));
    // EEXIST is the usual case after the first run. It is not accepted blindly: something else may
    // have that name, which the checks below find out.
    if (mkdir(folder.GetText(), 0700) != 0 && errno != EEXIST)
        return false;
    // lstat describes the entry itself, where stat would follow a link and report the folder it
    // points to.
    struct stat status;
    // A link or a folder of someone else's is never used.
    if (lstat(folder.GetText(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != geteuid())
        return false;
    // The umask can take bits from the mode given to mkdir, and an older folder may have wider
    // rights. With 0755, for example, the masked mode differs from 0700 and chmod sets it; with
    // 0700 nothing is called.
    if ((status.st_mode & 0777) != 0700 && chmod(folder.GetText(), 0700) != 0)
        return false;
    out = folder;
    return true;
}

// Looks the folder up without creating it or changing its rights: a user who has none gets false,
// and out keeps its value.
bool GetEarlierImportedFilesFolder(NFolder& out)
{
    NFilePath config;
    if (!GetAppDataFolder(GetProductName(), config))
        return false;
    const NFolder folder(config, NStr("Imported Files"));
    struct stat status;
    if (lstat(folder.GetText(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != geteuid())
        return false;
    out = folder;
    return true;
}

ProjectSheetsGuard* ProjectSheetsGuard::Get()
{
    return InstalledGuard();
}

// Hands back the guard it replaces so that the caller can reinstall it later. Neither guard is
// deleted here.
ProjectSheetsGuard* ProjectSheetsGuard::Install(ProjectSheetsGuard* guard)
{
    ProjectSheetsGuard* previous = InstalledGuard();
    InstalledGuard() = guard;
    return previous;
}

NWorkspace* GetWorkspace()
{
    return InstalledWorkspace();
}

ProjectsManager* GetProjectsManager()
{
    NWorkspace* workspace = InstalledWorkspace();
    return workspace != nullptr ? &workspace->GetProjects() : nullptr;
}

void InstallWorkspace(NWorkspace* workspace)
{
    InstalledWorkspace() = workspace;
}

// Without an installed workspace the folder is "Projects" below the documents folder. When that
// cannot be found either, out keeps the caller's value, so the caller should pass a folder that is
// meaningful or empty.
void GetProjectsFolderOfWorkspace(NFolder& out)
{
    if (const NWorkspace* workspace = GetWorkspace())
    {
        out = workspace->GetLocations().projectsFolder;
        return;
    }
    NFilePath documents;
    if (GetSpecialFolder(NStr("Spexia"), SpecialFolder::Documents, documents))
        out = NFolder(documents, NStr("Projects"));
}

// ProjectsManager

ProjectsManager::ProjectsManager() = default;

ProjectsManager::~ProjectsManager()
{
    DeleteAll();
}

// Deletes the projects from the last to the first. m_modified is left alone, so a caller that has
// just read a workspace file resets it itself, as ReadContent does.
void ProjectsManager::DeleteAll()
{
    for (auto it = m_projects.rbegin(); it != m_projects.rend(); ++it)
    {
        // RemoveVisibleProject asks the project for its tree item, so this has to happen while the
        // project still exists.
        if (m_workspace != nullptr)
            m_workspace->RemoveVisibleProject(*it);
        delete *it;
    }
    m_projects.clear();
    // The kept entries belong to the workspace that was read. If they stayed, CreateNew would
    // write another workspace's entries into the new file.
    m_keptEntries.clear();
    m_lastOpen = -1;
}

// Searches from the end, so among projects with the same identifier the one added last is found.
NProject* ProjectsManager::FindByIdentifier(const GlobalID& identifier) const
{
    for (auto it = m_projects.rbegin(); it != m_projects.rend(); ++it)
        if ((*it)->GetFileIdentity().GetIdentifier() == identifier)
            return *it;
    return nullptr;
}

// The test for "already open" used before a project is added. It compares the paths the projects
// are bound to and does not look at the disk, so a project whose file has gone is still found.
NProject* ProjectsManager::FindByPath(const NFilePath& path) const
{
    for (auto it = m_projects.rbegin(); it != m_projects.rend(); ++it)
        if ((*it)->GetFileIdentity().GetPath().GetString().Matches(path.GetString(), false))
            return *it;
    return nullptr;
}

NProject* ProjectsManager::FindByName(const NBaseString& name) const
{
    for (auto it = m_projects.rbegin(); it != m_projects.rend(); ++it)
        if ((*it)->GetName().Matches(name, false))
            return *it;
    return nullptr;
}

// Compares addresses and does not read through project. Reload relies on this to sort out pointers
// whose project has left the list.
int ProjectsManager::IndexOf(const NProject* project) const
{
    for (int i = GetCount() - 1; i >= 0; --i)
        if (m_projects[std::size_t(i)] == project)
            return i;
    return -1;
}

// The list takes ownership. A project already in it is not added twice, since DeleteAll would then
// delete it twice; the list counts as modified in both cases.
void ProjectsManager::AddProject(NProject* project)
{
    if (IndexOf(project) < 0)
        m_projects.push_back(project);
    m_modified = true;
}

// Takes the project out without deleting it: after true the caller owns it. A project that is not
// listed gives false and changes nothing.
bool ProjectsManager::Remove(NProject* project)
{
    const int index = IndexOf(project);
    if (index < 0)
        return false;
    // A project leaves the visible list and the tree with the list.
    if (m_workspace != nullptr)
        m_workspace->RemoveVisibleProject(project);
    m_projects.erase(m_projects.begin() + index);
    // m_lastOpen is an index, so it has to follow the shift. With m_lastOpen 3, removing index 1
    // makes it 2, removing index 3 makes it -1 (none), and removing index 5 leaves it at 3.
    if (index == m_lastOpen)
        m_lastOpen = -1;
    else if (index < m_lastOpen)
        --m_lastOpen;
    m_modified = true;
    return true;
}

// Deletes the project only when the list held it. Pointers to it that the caller still has are
// invalid after true.
bool ProjectsManager::RemoveAndDelete(NProject* project)
{
    if (!Remove(project))
        return false;
    delete project;
    return true;
}

// The result says whether there is anything left to open: true when at least one path is not
// listed, false for an empty paths.
bool ProjectsManager::SplitKnownPaths(const NFilePathArray& paths, NFilePathArray& unknown,
                                      NFilePathArray& known) const
{
    unknown.DeleteAll();
    for (const NFilePath* path : paths)
        if (FindByPath(*path) != nullptr)
            (void)known.Add(*path);
        else
            (void)unknown.Add(*path);
    return unknown.GetCount() > 0;
}

// Reads the contents of the projects that have had only their description read so far. The files
// are queued for all projects before the first is read, and the scope spans the whole loop.
bool ProjectsManager::EnsureReadAll()
{
    XMLReadAhead readAhead;
    for (const NProject* project : m_projects)
        project->AddFilesToRead(readAhead);
    const XMLReadAhead::Scope scope(readAhead);
    bool all = true;
    // EnsureRead stands to the left of &&, so the remaining projects are read even after one has
    // failed. The other order would stop reading at the first failure.
    for (int i = 0; i < GetCount(); ++i)
        all = GetAt(i)->EnsureRead() && all;
    return all;
}

// Saves the projects and writes their list into writer; the caller writes the file itself. The
// result is false when at least one project did not save, but the list is complete in either case.
bool ProjectsManager::SaveAll(NOutputXML& writer)
{
    // One step for each project and one for the end of the list: three projects give four steps,
    // matching the Step calls below.
    ShowProgress progress(NStr("Save projects"), NStr("Saving project files. Please wait..."),
                          int(m_projects.size()) + 1, false, 0.1, true, false, -1,
                          ShowProgress::kStatusBar);
    bool saved = true;
    writer.BeginNode(Tag().projects);
    for (NProject* project : m_projects)
    {
        if (!project->Save())
            saved = false;
        // The entry is written even when the save above failed. Without it the project would be
        // missing from the workspace at the next start.
        writer.BeginNode(Tag().file);
        FileID::WriteIdentifier(writer, project->GetFileIdentity().GetPath(),
                                project->GetFileIdentity().GetIdentifier());
        writer.EndNode();
        progress.Step();
    }
    // Entries whose project did not open this time stay listed.
    for (const auto& kept : m_keptEntries)
        kept->WriteInto(writer.GetNode());
    writer.WriteInt(Tag().lastOpenProject, m_lastOpen);
    writer.EndNode();
    progress.Step();
    return saved;
}

// Turns the stored entries into listed projects: the path is converted, resolved against folder
// (the folder of the workspace file), looked up in the identifier registry and then opened. True
// only when every entry ended in a listed project; a file without the list gives false too.
bool ProjectsManager::ReadProjects(NInputXML& reader, const FilePathConvert& converter,
                                   const NFilePath& folder)
{
    m_keptEntries.clear();
    if (!reader.EnterNode(Tag().projects, true))
        return false;
    // The caller passes false on to m_readComplete. A project that is missing here cannot say
    // which files it needs, so RemoveUnusedFiles must not judge the imported files afterwards.
    bool complete = true;
    for (const XMLNode& entry : ChildElementsIgnoringCase(reader.GetNode(), Tag().file))
    {
        NFilePath stored;
        GlobalID identifier;
        NFilePath path;
        ProjectID identity;
        bool added = false;
        if (FileID::ReadIdentifier(entry, stored, identifier))
        {
            NFilePath converted;
            (void)converter.Convert(stored, converted);
            // An entry refused here is not dropped from the workspace: added stays false, so it is
            // kept below and written back.
            if (!ResolveStoredPath(converted, folder, path))
                ShowMessage(nullptr, NMessageKind::Warning, NStr("Open Workspace"),
                            NStr("A project path leads out of the workspace's folder."),
                            stored.GetString(), -1);
            else if (GetFileIDManager().ResolveAmbiguousIdentifier(identifier, path,
                                                                   ProjectID::kKind, identity))
            {
                // The registry's path is where the file was found, after a search too.
                const NFilePath registered = identity.GetPath();
                // AddExistingProject answers false both for a file that does not open and for one
                // already listed. FindByPath separates the two: when two entries lead to the same
                // file, the second finds the first one's project, counts as added and is not kept.
                added = AddExistingProject(registered,
                                           converter.IsActive() ? &converter : nullptr) ||
                        FindByPath(registered) != nullptr;
            }
        }
        if (!added)
        {
            m_keptEntries.push_back(std::make_unique<KeptXMLElement>(entry));
            complete = false;
        }
    }
    // Read into a local, so a missing or unreadable value leaves m_lastOpen as it was.
    int lastOpen = m_lastOpen;
    if (GoToNodeIgnoringCase(reader.GetNode(), Tag().lastOpenProject, nullptr, false) &&
        reader.ReadInt(Tag().lastOpenProject, lastOpen, false))
        m_lastOpen = lastOpen;
    reader.LeaveNode();
    if (converter.IsActive())
        for (NProject* project : m_projects)
            ApplyPathConverter(converter, *project);
    return complete;
}

// Makes the project, writes its file and reads it back before it joins the list. Until then the
// project belongs to this method, which deletes it on each failing path and returns null. A
// project listed under the same path is deleted first, so pointers to it become invalid.
NProject* ProjectsManager::CreateProject(bool withImport, const NBaseString& name,
                                         const NBaseString& comment, const NFilePath& path)
{
    // The replaced project leaves the visible list and the tree before it is deleted.
    if (NProject* listed = FindByPath(path))
        (void)RemoveAndDelete(listed);
    auto* project = new NProject(name, comment);
    GlobalID identifier;
    identifier.Generate();
    // SetPath takes over whatever identifier the registry holds for the path; SetGlobalID then
    // replaces it with the new one and keeps the path. In the opposite order an older identifier
    // of that path could come back.
    project->SetPath(path);
    project->SetGlobalID(identifier);
    // Must follow SetPath, because EnableImport puts a project without a path into the projects
    // folder and so would choose another place.
    if (withImport)
        project->EnableImport();
    NFolder folder;
    path.GetFolder(folder);
    if (!folder.IsFolder() && !folder.Create())
    {
        ShowMessage(nullptr, NMessageKind::Error, NStr("Create project"),
                    NString(NStr("The folder '"), folder.GetString(),
                            NStr(" ' and the project cannot be created.")),
                    NStr(""), -1);
        delete project;
        return nullptr;
    }
    // The file just written is opened again at once, so a project whose file does not read back is
    // not listed.
    if (!project->Save() || !project->Open(path, true))
    {
        delete project;
        return nullptr;
    }
    m_projects.push_back(project);
    m_modified = true;
    return project;
}

// Reads the description only; the contents wait for EnsureRead, so listing many projects does not
// load their match sets. Returns false both for a path already listed and for a file that does not
// open.
bool ProjectsManager::AddExistingProject(const NFilePath& path, const FilePathConvert* converter)
{
    if (FindByPath(path) != nullptr)
        return false;
    auto* project = new NProject(NStr(""), NStr(""));
    if (converter != nullptr)
        project->SetPathConverter(converter);
    if (!project->Open(path, false))
    {
        delete project;
        return false;
    }
    m_projects.push_back(project);
    m_modified = true;
    return true;
}

// Opens a project, converting an older file first. Null has several causes, and failed separates
// them: it is true only when the final file did not open. For a path already listed, or a file
// that was not converted, it stays false.
NProject* ProjectsManager::OpenProject(const NFilePath& path, bool readContents,
                                       bool showMessages, const FilePathConvert* converter,
                                       bool* failed, const NFilePath& destination)
{
    if (failed != nullptr)
        *failed = false;
    if (FindByPath(path) != nullptr)
        return nullptr;
    auto* project = new NProject(NStr(""), NStr(""));
    // current is the file that gets opened in the end: path itself, or the new file the conversion
    // made from it.
    NFilePath current = path;
    if (!project->ConvertOldProject(path, current, showMessages, converter, destination))
    {
        delete project;
        return nullptr;
    }
    if (!project->Open(current, readContents))
    {
        delete project;
        if (failed != nullptr)
            *failed = true;
        return nullptr;
    }
    // The converted file can have the path of a project that is already listed. That project goes
    // first, or two projects would share one file.
    if (!current.IsEqual(path))
        if (NProject* listed = FindByPath(current); listed != nullptr && listed != project)
            (void)RemoveAndDelete(listed);
    AddProject(project);
    return project;
}

// A file that exists is not overwritten: it is opened, or its listed project is returned. For a
// listed project the outcome of reading the contents is not reported, so a caller that depends on
// them should ask HasReadFailure.
NProject* ProjectsManager::OpenOrCreateProject(bool withImport, const NBaseString& name,
                                               const NBaseString& comment, const NFilePath& path)
{
    if (!path.Exists())
        return CreateProject(withImport, name, comment, path);
    NProject* listed = FindByPath(path);
    if (listed == nullptr)
        return OpenProject(path, true, true, nullptr, nullptr, NFilePath());
    (void)listed->EnsureRead();
    return listed;
}

// NWorkspace

NWorkspace::NWorkspace(ProjectsManager& projects, const WorkspaceLocations& locations)
    : m_projects(projects), m_locations(locations),
      m_imports(std::make_unique<ImportFileManager>(locations.importedFiles))
{
    // An empty folder means that the caller gave no place for imported files, and then none is
    // created.
    if (!m_locations.importedFiles.IsEmpty())
        (void)m_locations.importedFiles.Create();
    m_imports->SetEarlierFolder(m_locations.earlierImportedFiles);
    // The addresses of members are passed, not copies, so the destructor has to withdraw them
    // before the members go.
    GelAnnotationText::SetImportedFilesFolder(&m_locations.importedFiles,
                                              &m_locations.earlierImportedFiles);
    // From here on, removing or deleting a project in the manager also takes it out of this
    // workspace's visible list and tree.
    m_projects.SetWorkspace(this);
    SetName(NStr("Unnamed"));
    SetVersion(kWorkspaceVersion);
}

// The manager is only referenced and can outlive the workspace. Once its back pointer is null, its
// own DeleteAll no longer calls into a destroyed workspace.
NWorkspace::~NWorkspace()
{
    GelAnnotationText::SetImportedFilesFolder(nullptr);
    m_projects.SetWorkspace(nullptr);
    // Another workspace that has been installed in the meantime stays installed.
    if (GetWorkspace() == this)
        InstallWorkspace(nullptr);
}

// Empties the visible list but leaves the projects and their tree items. The callers here follow
// it with DeleteAll on the manager, which removes both.
void NWorkspace::Clear()
{
    ProjectDescription::Clear();
    m_visible.clear();
    m_imports->Clear();
}

bool NWorkspace::IsModified() const
{
    if (m_imports->IsModified() || m_projects.IsModified())
        return true;
    for (int i = 0; i < m_projects.GetCount(); ++i)
        if (m_projects.GetAt(i)->IsModified())
            return true;
    return false;
}

// Answers whether the file can be opened as it is; out is assigned only then. A file whose version
// cannot be read gives false without a message from here.
bool NWorkspace::CheckVersion(const NFilePath& path, NFilePath& out)
{
    std::int32_t version = 0;
    if (!ReadFileVersion(NStr("Workspace"), path, version))
        return false;
    if (version == kWorkspaceVersion)
    {
        out = path;
        return true;
    }
    // A newer format, version 18 for example, may hold things this code would lose on the next
    // save, so it is not opened.
    if (version > kWorkspaceVersion)
    {
        ShowMessage(nullptr, NMessageKind::Warning, NStr("Open Workspace"),
                    NStr("File can not be open"),
                    NStr("You are trying to open a workspace with an incompatible format."), -1);
        return false;
    }
    static const QuestionKey key;
    (void)AskQuestion(nullptr, key, NStr("Open Workspace"),
                      NStr("Do you want to convert this workspace?"),
                      NStr("You are trying to open a workspace with an old format."), NString(),
                      true, NStr("Yes"), NStr("No"), false, false);
    return false;
}

// Replaces the contents with those of the file at path. When that fails the result is false even
// if the previous file could be read back, and m_readComplete is false so that nothing imported is
// cleaned away.
bool NWorkspace::Open(const NFilePath& path)
{
    if (!path.Exists())
        return false;
    QBusyState busy;
    NFilePath checked;
    if (!CheckVersion(path, checked))
    {
        m_readComplete = false;
        return false;
    }
    NInputXML reader;
    reader.IgnoreCase(true);
    const FilePathConvert identity;
    if (reader.Open(checked, Tag().workspace, true, false) &&
        ReadContent(reader, checked, identity))
        return true;
    m_readComplete = false;
    // ReadContent empties the workspace before it reads, so a failure can leave nothing of the
    // previous contents. They are read again from the workspace's own file, unless that is the
    // file that has just failed.
    const NFilePath own = GetFileIdentity().GetPath();
    if (!own.IsEmpty() && !own.IsEqual(path))
    {
        NInputXML again;
        again.IgnoreCase(true);
        if (again.Open(own, Tag().workspace, true, false))
            (void)ReadContent(again, own, identity);
    }
    return false;
}

// The order matters: the projects must be listed before the visible identifiers can be looked up,
// and the path is set only after everything has been read. A description that does not read gives
// false and leaves the workspace empty, which Open then deals with.
bool NWorkspace::ReadContent(NInputXML& reader, const NFilePath& path,
                             const FilePathConvert& converter)
{
    Clear();
    m_projects.DeleteAll();
    if (!ProjectDescription::Read(reader))
        return false;
    // Stored project paths are resolved against the folder of the workspace file.
    NFilePath folder;
    path.GetFolder(folder);
    if (!m_projects.ReadProjects(reader, converter, folder))
        m_readComplete = false;
    XMLNode visible;
    // Adding after the last one keeps the order of the file: of A, B, C, A enters the empty list,
    // B goes after A and C after B. An identifier whose project did not open is skipped.
    if (GoToNodeIgnoringCase(reader.GetNode(), Tag().visibleProjects, &visible, false))
        for (const XMLNode& id : ChildElementsIgnoringCase(visible, Tag().id))
        {
            NString text;
            GlobalID identifier;
            if (id.GetText(text) && identifier.FromString(text))
                if (NProject* project = m_projects.FindByIdentifier(identifier))
                    AddVisibleProject(project, m_visible.empty() ? nullptr : m_visible.back());
        }
    m_imports->Read(reader);
    SetPath(path);
    // Adding the projects above marked the list as modified, although it only repeats what the
    // file says.
    m_projects.SetModified(false);
    return true;
}

// Ends with a workspace at the default path, or beside it when the default file is there but
// cannot be used.
void NWorkspace::OpenAtStartup()
{
    const NFilePath& path = m_locations.defaultWorkspace;
    if (path.Exists())
    {
        std::int32_t version = ProjectDescription::kDefaultVersion;
        if (!ReadFileVersion(NStr("Workspace"), path, version))
            version = ProjectDescription::kDefaultVersion;
        // Version 16 and lower are not tried. Files that the unopened workspace may still refer to
        // are protected below by clearing m_readComplete.
        if (version > 16 && Open(path))
        {
            InsertTutorials();
            return;
        }
        // An old or damaged default workspace stays as it is; a new one is made beside it.
        m_readComplete = false;
        NFilePath folder;
        NString base;
        path.GetFolder(folder);
        path.GetBaseNameAndExtension(base);
        // Takes the first free name. If the default is "Main" and "Main_1" exists already, n = 2
        // gives "Main_2"; the loop ends because only finitely many names can be taken.
        for (int n = 1;; ++n)
        {
            NFilePath candidate(folder, NString(base, NStr("_"), NStr(std::to_string(n).c_str())));
            candidate.AddExtension(NFileType::GetInfo(kWorkspaceFileType).extension);
            if (!candidate.ExistsAny())
            {
                (void)CreateNew(candidate, GetProductNameForFiles());
                InsertTutorials();
                return;
            }
        }
    }
    (void)CreateNew(path, GetProductNameForFiles());
    InsertTutorials();
}

// Brings the project archives of the tutorials folder into the workspace, each unpacked into a
// folder of its own name below "Tutorials". An empty or missing source folder is not an error:
// there is simply nothing to insert.
void NWorkspace::InsertTutorials()
{
    const std::string source = m_locations.tutorials.GetText();
    std::error_code error;
    if (source.empty() || !std::filesystem::is_directory(source, error))
        return;
    const NFileType archives(kProjectArchiveType);
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(source, error))
        if (entry.is_regular_file(error) &&
            archives.Matches(NFilePath(NFilePath::Empty(), NStr(entry.path().c_str()))))
            found.push_back(entry.path().string());
    // The directory iterator gives no particular order; sorting makes the tutorials appear in the
    // same order on each computer.
    std::sort(found.begin(), found.end());
    const NFilePath tutorials(m_locations.projectsFolder, NStr("Tutorials"));
    const NStr title("Insert Project");
    // The restore opens its projects in the installed workspace: this one, also before the
    // application installs it.
    NWorkspace* installed = GetWorkspace();
    // The previous workspace is put back after the loop, so the loop body must use continue and
    // not return.
    InstallWorkspace(this);
    for (const std::string& archive : found)
    {
        const NFilePath archivePath(NFilePath::Empty(), NStr(archive.c_str()));
        NString base;
        archivePath.GetBaseNameAndExtension(base);
        // The name of the archive becomes a folder name on disk, so an archive whose name does not
        // suit that is passed over.
        if (!IsProperFolderName(base))
            continue;
        const NFilePath folder(tutorials, base);
        // A tutorial is unpacked only while its folder is missing. At later starts the existing
        // folder is used, so what the user changed in it is not overwritten.
        if (!folder.IsFolder())
        {
            (void)RestoreBackup(title, archivePath, tutorials, true);
            continue;
        }
        NFilePath file;
        MakeProjectFilePath(folder, base, file);
        // A project the workspace lists already stays as it is.
        if (m_projects.FindByPath(file) == nullptr)
            (void)OpenRestoredProject(title, file, nullptr, false);
    }
    InstallWorkspace(installed);
}

// The path has to be set before Save, which refuses to write a workspace without one. False
// therefore means that the new file was not written completely.
bool NWorkspace::CreateNew(const NFilePath& path, const NBaseString& name)
{
    Clear();
    m_projects.DeleteAll();
    SetPath(path);
    SetName(name);
    return Save();
}

// Writes the projects and then the workspace file, and remembers the outcome in m_saveFailed for
// RemoveUnusedFiles. The early false for a refused save leaves m_saveFailed unchanged.
bool NWorkspace::Save()
{
    // Nothing is written while the desktop is read back, nor for a workspace without a file.
    if (m_readingDesktop || GetFileIdentity().GetPath().IsEmpty())
        return false;
    NOutputXML writer(Tag().workspace);
    // The desktop state goes with every write of the file.
    if (m_desktop != nullptr)
        m_desktop->Write(writer);
    // The files of every project go to disk together, in one batch, when none is under way.
    if (NFileBatch::GetCurrent() != nullptr)
    {
        // The batch under way belongs to a caller, who also commits it. The result here covers the
        // writing, not that commit.
        m_saveFailed = !Write(GetFileIdentity().GetPath(), writer);
        return !m_saveFailed;
    }
    NFileBatch batch;
    bool written = false;
    {
        // While the scope lives, batch is the current one, so the files written inside Write can
        // join it. The scope ends before Commit.
        const NFileBatch::Scope scope(batch);
        written = Write(GetFileIdentity().GetPath(), writer);
    }
    // Commit stands first, so it runs even when Write reported a failure: one project that did not
    // save does not hold back the files of the others.
    m_saveFailed = !batch.Commit() || !written;
    return !m_saveFailed;
}

// Binds the workspace to path, so writing to another place makes that the workspace's file from
// then on. A project that does not save turns the result to false, but the workspace file is still
// written.
bool NWorkspace::Write(const NFilePath& path, NOutputXML& writer)
{
    SetPath(path);
    SetCurrentVersion(kWorkspaceVersion);
    (void)ProjectDescription::Write(writer);
    const bool projectsSaved = m_projects.SaveAll(writer);
    writer.BeginNode(Tag().visibleProjects);
    // Identifiers are written in the order of the visible list, and ReadContent rebuilds the list
    // in that same order.
    for (const NProject* project : m_visible)
        writer.WriteText(Tag().id, project->GetFileIdentity().GetIdentifier().GetText());
    writer.EndNode();
    m_imports->Write(writer);
    if (m_tree != nullptr)
        m_tree->Write(writer, *this);
    // An unchanged workspace file is not written again.
    const bool written = writer.SaveIfChangedThen(path, [this] { m_projects.SetModified(false); });
    return projectsSaved && written;
}

// Reads the file a second time for the desktop and the tree, which need the projects of the first
// pass to be there. False when the file is missing or does not open.
bool NWorkspace::ReadDesktopAndView()
{
    const NFilePath& path = GetFileIdentity().GetPath();
    NInputXML reader;
    reader.IgnoreCase(true);
    if (!path.Exists() || !reader.Open(path, Tag().workspace, true, false))
        return false;
    // Save returns false while this is set. Otherwise a save set off by a half restored desktop
    // would replace the stored state with an incomplete one.
    m_readingDesktop = true;
    const XMLNode root = reader.GetNode();
    if (m_desktop != nullptr)
        m_desktop->Read(reader);
    // The desktop may leave the cursor inside its own elements.
    reader.SetNode(root);
    if (m_tree != nullptr)
        m_tree->Read(reader, *this);
    m_readingDesktop = false;
    return true;
}

// Compares the write time of the file with the time the project remembers. Only a later time
// counts: with a remembered 100, a file time of 101 is a change and 100 is not.
std::vector<NProject*> NWorkspace::ProjectsChangedOutside() const
{
    std::vector<NProject*> changed;
    for (int i = 0; i < m_projects.GetCount(); ++i)
    {
        NProject* project = m_projects.GetAt(i);
        NTime written;
        project->GetFileIdentity().GetPath().GetLastWriteTime(written);
        if (written.GetFileTime() > project->GetTimeStamp().GetFileTime())
            changed.push_back(project);
    }
    return changed;
}

// Reads the given projects again from their files. A project that is not listed, is being shown,
// is kept by the user or does not read is passed over; the others still go on, and the result is
// false if at least one was not reloaded.
bool NWorkspace::Reload(const std::vector<NProject*>& projects)
{
    bool all = true;
    for (NProject* project : projects)
    {
        if (m_projects.IndexOf(project) < 0)
        {
            all = false;
            continue;
        }
        // Its match sets are destroyed by the read: nothing may still show them.
        if (ProjectSheetsGuard* guard = ProjectSheetsGuard::Get();
            guard != nullptr && guard->IsShowingProject(*project))
        {
            all = false;
            continue;
        }
        if (project->IsModified())
        {
            static const QuestionKey key(NStr("Reload Modified Project"));
            const NString text(NStr("The project '"), project->GetName(),
                               NStr("' has unsaved changes. Do you want to replace them with "
                                    "the project's file?"));
            if (!AskApplicationQuestionRemembered(key, NStr("Projects"), text,
                                                  project->GetFileIdentity().GetPath().GetString(),
                                                  NStr("Yes"), NStr("No")))
            {
                all = false;
                continue;
            }
        }
        // The file must read before the project is cleared: a damaged file keeps the project.
        const NFilePath path = project->GetFileIdentity().GetPath();
        // path above is a copy, since Open binds the project's identity anew. The probe reads into
        // a description that is thrown away, so the project is still untouched if the file fails
        // here.
        NInputXML probe;
        probe.IgnoreCase(true);
        ProjectDescription description;
        if (!probe.Open(path, Tag().project, true, false) || !description.Read(probe))
        {
            NoteReadFailure();
            all = false;
            continue;
        }
        // The tree item goes before the read, because the match sets shown below it are destroyed.
        // It comes back even when the read fails, as the project itself stays listed.
        const bool hadItem = m_tree != nullptr && project->GetView().GetItem() != nullptr;
        if (hadItem)
            m_tree->RemoveProjectItem(*project);
        // Contents are read only when they were before: a project with nothing but its description
        // loaded stays that way until EnsureRead.
        if (!project->Open(path, project->IsRead()))
        {
            NoteReadFailure();
            all = false;
        }
        if (hadItem)
            m_tree->AddProjectItem(*project);
    }
    return all;
}

// True means that nothing has changed, and text is then left alone. Otherwise text receives a
// heading and one line for each changed project, ready for a message.
bool NWorkspace::CheckModifiedOutside(NString& text) const
{
    const std::vector<NProject*> changed = ProjectsChangedOutside();
    if (changed.empty())
        return true;
    text.AssignConcat(NStr("The following projects have been modified outside "),
                      GetProductName(), NStr(":\n"));
    for (const NProject* project : changed)
        text.Append(NStr("  - '"), project->GetName(), NStr("'\n"));
    return false;
}

// Lets the projects clean their own folders, then moves imported files that nothing uses out of
// the shared folder. The files are moved aside, not deleted. Each later stage needs more certainty
// than the one before, hence the returns in between.
void NWorkspace::RemoveUnusedFiles()
{
    // After a failed save the disk is not what the projects describe.
    if (m_saveFailed)
        return;
    for (int i = m_projects.GetCount() - 1; i >= 0; --i)
    {
        m_projects.GetAt(i)->RemoveUnusedFiles();
        // Asked after the project's cleaning, so that a failure noticed during it counts as well.
        // One such project is enough to leave the imported files alone, while the other projects
        // are still cleaned.
        if (m_projects.GetAt(i)->HasReadFailure())
            m_readComplete = false;
    }
    // After a failed read nothing more is judged unused.
    if (!m_readComplete)
        return;
    const NFolder& folder = m_imports->GetFolder();
    if (folder.IsEmpty() || !folder.Exists())
        return;
    NFilePathArray used;
    // A file counts as used when the list of imports names it. The candidates below are built from
    // the same folder, so that the paths can be compared.
    m_imports->GetAllPaths(used);
    NStringArray files;
    (void)folder.List(NStr(), nullptr, &files);
    for (const NString* name : files)
    {
        const NFilePath path(folder, *name);
        if (used.IndexOf(path) < 0 && HasCleanedExtension(path))
            (void)MoveToUnusedFiles(folder, path);
    }
}

// Copies the project's folder to a place the user chooses and opens the copy as a further visible
// project. Null when the user cancels, no folder can be made, the copying fails or the copy does
// not open.
NProject* NWorkspace::CopyProject(NProject& project)
{
    NFolder source;
    project.GetProjectFolder(source);
    NFilePath start = m_lastCopyFolder;
    if (start.IsEmpty())
        start = m_locations.projectsFolder;
    NFilePath chosen;
    for (;;)
    {
        QSetFolderDialog dialog(NStr("Copy Project"),
                                NString(NStr("Choose destination folder to copy the project '"),
                                        project.GetName(), NStr("'.")),
                                start, nullptr);
        if (!dialog.Run())
            return nullptr;
        chosen = dialog.GetFolder();
        // After a refused choice the dialog opens again where the user was.
        start = chosen;
        // Folder by folder: a sibling whose name begins alike is another folder.
        if (!chosen.StartsWith(source))
            break;
        ShowMessage(nullptr, NMessageKind::Warning, NStr("Copy Project"),
                    NStr("Destination and source can not be equal."), NStr(""), -1);
    }
    m_lastCopyFolder = chosen;
    NString name = project.GetName();
    NFolder target(chosen, name);
    // For a project "Demo" the folders tried are "Demo", "Demo(1)", "Demo(2)" and so on, the
    // suffix being added to the original name each time. CreateOne is tried only when the folder
    // is not there. The limit ends the loop after "Demo(10000)", which matters where no folder can
    // be created at all.
    for (int n = 1; target.IsFolder() || !target.CreateOne(); ++n)
    {
        name = NString(project.GetName(), NStr("("), NStr(std::to_string(n).c_str()), NStr(")"));
        target = NFolder(chosen, name);
        if (n > 10000)
            return nullptr;
    }
    // The copy is made from the files on disk, so unsaved changes have to be written first or the
    // copy would lack them.
    QBusyState busy;
    (void)Save();
    if (!source.CopyContents(target, true, nullptr, nullptr))
    {
        ShowMessage(nullptr, NMessageKind::Error, NStr("Copy Project"),
                    NStr("Error while copying files."), NStr(""), -1);
        return nullptr;
    }
    // The copied file still has the source's name, such as "Demo.prj" in the folder "Demo(1)";
    // opening it brings the name in line with the folder.
    NString fileName;
    project.GetFileIdentity().GetPath().GetNameOf(fileName);
    NProject* copy = m_projects.OpenProject(NFilePath(target, fileName), true, true, nullptr,
                                            nullptr, NFilePath());
    if (copy == nullptr)
        return nullptr;
    // With no visible project yet, null puts the copy at the front; otherwise it goes to the end.
    AddVisibleProject(copy, m_visible.empty() ? nullptr : m_visible.back());
    if (m_tree != nullptr)
        m_tree->AddProjectItem(*copy);
    (void)copy->Save();
    return copy;
}

// Changes the list alone; a tree item is the caller's business. A project already visible keeps
// its place. In A, B, C, adding D after B gives A, B, D, C, and null as after puts D first.
void NWorkspace::AddVisibleProject(NProject* project, NProject* after)
{
    if (IsVisible(project))
        return;
    if (after == nullptr)
    {
        m_visible.insert(m_visible.begin(), project);
        return;
    }
    auto it = std::find(m_visible.begin(), m_visible.end(), after);
    // When after is not in the list the project goes to the end; stepping past end() would be
    // undefined.
    m_visible.insert(it == m_visible.end() ? it : it + 1, project);
}

// Handles the list and the tree separately, so a project that has only one of the two is cleaned
// up as well. The project itself is not deleted.
void NWorkspace::RemoveVisibleProject(NProject* project)
{
    auto it = std::find(m_visible.begin(), m_visible.end(), project);
    if (it != m_visible.end())
        m_visible.erase(it);
    if (m_tree != nullptr && project->GetView().GetItem() != nullptr)
        m_tree->RemoveProjectItem(*project);
}

namespace
{
/// Runs the rows choice over items: rows whose item the tree shows selected start selected
/// (only the first of them for one row; row 0 when none is).
template <class T>
bool SelectItems(const NBaseString& title, const NBaseString& text,
                 const std::vector<T*>& items, const NDynamicArray<NStringArray*>& rows,
                 WorkspaceTreeState* tree, bool several,
                 const std::function<bool(const std::vector<T*>&)>& check,
                 const std::function<bool(WorkspaceTreeState&, const T&)>& isSelected,
                 std::vector<T*>& out)
{
    // Emptied first, so a cancelled or impossible choice leaves no old items behind.
    out.clear();
    if (items.empty())
        return false;
    std::vector<int> selected;
    // If the tree shows items 2 and 4 selected, a multiple choice starts with both rows and a
    // single choice with row 2 only. Without a tree the choice starts at row 0.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (tree != nullptr && isSelected(*tree, *items[i]) && (several || selected.empty()))
            selected.push_back(int(i));
    if (selected.empty())
        selected.push_back(0);
    // Row i stands for item i, so rows and items must have been built in the same order. Row
    // numbers outside the items are dropped.
    const auto chosenItems = [&items](const std::vector<int>& chosen) {
        std::vector<T*> result;
        for (const int row : chosen)
            if (row >= 0 && std::size_t(row) < items.size())
                result.push_back(items[std::size_t(row)]);
        return result;
    };
    SelectionPresenter::RowsCheck rowsCheck;
    // The check is given in terms of items, so the rows are translated before it is asked. Without
    // a check rowsCheck stays empty. The captures are references, good for the SelectRows call
    // below.
    if (check)
        rowsCheck = [&](const std::vector<int>& chosen) { return check(chosenItems(chosen)); };
    std::vector<int> chosen;
    if (!SelectionPresenter::Get().SelectRows(title, text, rows, selected, several, rowsCheck,
                                              chosen))
        return false;
    out = chosenItems(chosen);
    return !out.empty();
}

/// One row of texts, owned by the caller's array.
void AddRow(NDynamicArray<NStringArray*>& rows, std::initializer_list<NString> texts)
{
    auto* row = new NStringArray();
    for (const NString& text : texts)
        (void)row->Add(text);
    (void)rows.Add(row);
}
} // namespace

// Projects whose contents have not been read are left out, not read on demand. The order is that
// of the visible list or that of all projects, depending on visibleOnly.
std::vector<NProject*> NWorkspace::GetReadProjects(bool visibleOnly) const
{
    std::vector<NProject*> read;
    for (int i = 0; i < (visibleOnly ? int(m_visible.size()) : m_projects.GetCount()); ++i)
    {
        NProject* project = visibleOnly ? m_visible[std::size_t(i)] : m_projects.GetAt(i);
        if (project->IsRead())
            read.push_back(project);
    }
    return read;
}

bool NWorkspace::SelectProjects(const NBaseString& title, const NBaseString& text,
                                std::vector<NProject*>& out, bool visibleOnly, bool several,
                                const ProjectsCheck& check)
{
    // The rows are made from this one vector, which keeps row and project numbers equal.
    const std::vector<NProject*> projects = GetReadProjects(visibleOnly);
    NDynamicArray<NStringArray*> rows;
    for (const NProject* project : projects)
        AddRow(rows, {project->GetName()});
    const bool chosen = SelectItems<NProject>(
        title, text, projects, rows, m_tree, several, check,
        [](WorkspaceTreeState& tree, const NProject& project) {
            return tree.IsItemSelected(project);
        },
        out);
    rows.DeleteAll();
    return chosen;
}

// Offers the root match sets of the read projects, project by project. The second column names the
// project, since two projects can have match sets of the same name.
bool NWorkspace::SelectMatchSets(const NBaseString& title, const NBaseString& text,
                                 std::vector<NPopulation*>& out, bool visibleOnly, bool several,
                                 const MatchSetsCheck& check)
{
    std::vector<NPopulation*> matchSets;
    for (const NProject* project : GetReadProjects(visibleOnly))
        for (int m = 0; m < project->GetContainer().GetCount(); ++m)
            matchSets.push_back(project->GetContainer().GetAt(m));
    NDynamicArray<NStringArray*> rows;
    for (const NPopulation* matchSet : matchSets)
        AddRow(rows, {matchSet->GetName(), matchSet->GetProject()->GetName()});
    // A root's item lies below its project's.
    const bool chosen = SelectItems<NPopulation>(
        title, text, matchSets, rows, m_tree, several, check,
        [](WorkspaceTreeState& tree, const NPopulation& matchSet) {
            // A selected project therefore preselects all of its match sets when several may be
            // chosen.
            return tree.IsItemSelected(matchSet) || tree.IsItemSelected(*matchSet.GetProject());
        },
        out);
    rows.DeleteAll();
    return chosen;
}

bool NWorkspace::IsVisible(const NProject* project) const
{
    return std::find(m_visible.begin(), m_visible.end(), project) != m_visible.end();
}

// index is a place in the list as it stands before the move, and the project lands in front of
// what is there. In A, B, C, D, moving A to 3 gives B, C, A, D, and moving D to 0 gives D, A, B,
// C. A project that is not visible is ignored.
void NWorkspace::MoveVisibleProject(NProject* project, int index)
{
    auto it = std::find(m_visible.begin(), m_visible.end(), project);
    if (it == m_visible.end())
        return;
    const int from = int(it - m_visible.begin());
    if (from == index)
        return;
    m_visible.erase(it);
    // Taking the project out has shifted the later places down by one. For A moved to 3 the index
    // becomes 2, which is in front of D.
    if (from < index)
        --index;
    // An index beyond the ends means the nearest end: 9 in a list of four puts the project last.
    index = std::clamp(index, 0, int(m_visible.size()));
    m_visible.insert(m_visible.begin() + index, project);
}

// NWorkspaceWriter

NWorkspaceWriter::NWorkspaceWriter(NWorkspace& workspace)
    : m_workspace(workspace), m_writer(std::make_unique<NOutputXML>(Tag().workspace))
{
}

// Defined here, where NOutputXML is a complete type that the owning pointer can delete.
NWorkspaceWriter::~NWorkspaceWriter() = default;

// Has to be called before WriteWorkspace, which adds the rest to the same document and writes the
// file. Without a desktop nothing is added.
void NWorkspaceWriter::WriteDesktop(WorkspaceDesktop* desktop)
{
    if (desktop != nullptr)
        desktop->Write(*m_writer);
}

// Goes straight to Write and not through Save: it opens no batch of its own and leaves
// m_saveFailed as it was. The workspace must already have a path.
bool NWorkspaceWriter::WriteWorkspace()
{
    return m_workspace.Write(m_workspace.GetFileIdentity().GetPath(), *m_writer);
}
