#pragma once

#include "base/NFolder.h"
#include "project/ProjectDescription.h"
#include "project/ViewManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class FilePathConvert;
class ImportFileManager;
class KeptXMLElement;
class NInputXML;
class NOutputXML;
class NPopulation;
class NProject;
class NWorkspace;

/// Where the workspace and its projects live by default; the application fills it from its
/// preferences.
struct WorkspaceLocations
{
    NFolder projectsFolder;    // the projects folder of the application preferences
    NFilePath defaultWorkspace; // "Experiment3.mws" there
    NFolder importedFiles;     // the per-user folder of the workspace's imported files
    NFolder earlierImportedFiles; // where earlier versions kept them (empty: none)
    NFilePath tutorials;       // the application folder's "Tutorials" (empty: none)
};

/// The per-user folder of the workspace's imported files: "Imported Files" in the program's
/// folder of the user's data folder ($XDG_DATA_HOME), created with mode 0700 and refused when
/// it is not a folder of the user's own (a link, or another owner). False when it cannot be
/// had.
bool GetImportedFilesFolder(NFolder& out);
/// "Imported Files" in the application-data folder, where earlier versions kept the imported
/// files, when it is a folder of the user's own; runs there stay where they are. False when
/// there is none.
bool GetEarlierImportedFilesFolder(NFolder& out);

/// The desktop state (the sheets) written into and read from the workspace file. The sheets
/// install one; without it nothing is written or read.
class WorkspaceDesktop
{
public:
    virtual ~WorkspaceDesktop() = default;
    virtual void Write(NOutputXML& writer) = 0;
    /// Reads the state under the reader's root and rebuilds the sheets.
    virtual void Read(NInputXML& reader) = 0;
};

/// The state of the workspace window's tree ("Workspace View"). The workspace window installs
/// one; without it nothing is written or restored.
class WorkspaceTreeState
{
public:
    virtual ~WorkspaceTreeState() = default;
    /// "Workspace View" under the writer's current element, the workspace file's root; called
    /// last by every write of the workspace file.
    virtual void Write(NOutputXML& writer, const NWorkspace& workspace) = 0;
    /// From the "Workspace View" under the reader's current element, the workspace file's root,
    /// after the desktop was read. A workspace save asked for meanwhile writes nothing.
    virtual void Read(NInputXML& reader, NWorkspace& workspace) = 0;
    /// Takes the project's item out of the tree.
    virtual void RemoveProjectItem(NProject& project) = 0;
    /// Gives a visible project an item after the item of the visible project before it.
    virtual void AddProjectItem(NProject& project) = 0;
    /// The item of the project, or of the match set, is selected in the tree.
    [[nodiscard]] virtual bool IsItemSelected(const NProject& /*project*/) { return false; }
    [[nodiscard]] virtual bool IsItemSelected(const NPopulation& /*matchSet*/) { return false; }
};

/// Whether a sheet shows an MS-Run of a project; the sheets install one.
class ProjectSheetsGuard
{
public:
    virtual ~ProjectSheetsGuard() = default;
    [[nodiscard]] virtual bool IsShowingProject(const NProject& project) = 0;
    [[nodiscard]] static ProjectSheetsGuard* Get();
    static ProjectSheetsGuard* Install(ProjectSheetsGuard* guard);
};

/// Every project of the workspace, owned, in list order, with the last open one.
class ProjectsManager
{
public:
    ProjectsManager();
    ProjectsManager(const ProjectsManager&) = delete;
    ProjectsManager& operator=(const ProjectsManager&) = delete;
    virtual ~ProjectsManager();

    [[nodiscard]] int GetCount() const { return int(m_projects.size()); }
    [[nodiscard]] NProject* GetAt(int index) const { return m_projects[std::size_t(index)]; }
    [[nodiscard]] bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    [[nodiscard]] int GetLastOpenProject() const { return m_lastOpen; }
    void SetLastOpenProject(int index) { m_lastOpen = index; }
    void SetWorkspace(NWorkspace* workspace) { m_workspace = workspace; }

    // Searched from the end; none or -1 when absent.
    [[nodiscard]] NProject* FindByIdentifier(const GlobalID& identifier) const;
    [[nodiscard]] NProject* FindByPath(const NFilePath& path) const;
    [[nodiscard]] NProject* FindByName(const NBaseString& name) const;
    [[nodiscard]] int IndexOf(const NProject* project) const;

    /// NProject::EnsureRead of every project in turn, their files parsed ahead on worker
    /// threads; true when all were read.
    bool EnsureReadAll();
    /// Appended unless listed; modified either way.
    void AddProject(NProject* project);
    /// Out of the list (and the visible list and the tree); the caller owns it.
    bool Remove(NProject* project);
    bool RemoveAndDelete(NProject* project);
    /// Deletes every project; the entries kept from the file go too.
    void DeleteAll();
    /// True when a path is unknown.
    bool SplitKnownPaths(const NFilePathArray& paths, NFilePathArray& unknown,
                         NFilePathArray& known) const;

    /// "Projects" with a "File" per project after saving each; entries that did not resolve
    /// when read are written back as they were. True when every project was saved.
    bool SaveAll(NOutputXML& writer);
    /// The "Projects" of the workspace file in folder; false when an entry did not resolve or
    /// its project did not open. An entry whose ".." climbs out of folder is refused, told.
    bool ReadProjects(NInputXML& reader, const FilePathConvert& converter, const NFilePath& folder);

    // Project operations.
    NProject* CreateProject(bool withImport, const NBaseString& name, const NBaseString& comment,
                            const NFilePath& path);
    /// Lists the project of the file, description only; false when it does not open.
    bool AddExistingProject(const NFilePath& path, const FilePathConvert* converter);
    NProject* OpenProject(const NFilePath& path, bool readContents, bool showMessages,
                          const FilePathConvert* converter, bool* failed,
                          const NFilePath& destination);
    NProject* OpenOrCreateProject(bool withImport, const NBaseString& name,
                                  const NBaseString& comment, const NFilePath& path);

private:
    std::vector<NProject*> m_projects; // owned
    std::vector<std::unique_ptr<KeptXMLElement>> m_keptEntries;
    int m_lastOpen = -1;
    bool m_modified = false;
    NWorkspace* m_workspace = nullptr; // not owned
};

/// The workspace file's description with the visible projects and its imported files.
class NWorkspace : public ProjectDescription
{
public:
    NWorkspace(ProjectsManager& projects, const WorkspaceLocations& locations);
    ~NWorkspace() override;

    void Clear() override;

    [[nodiscard]] ProjectsManager& GetProjects() const { return m_projects; }
    [[nodiscard]] const WorkspaceLocations& GetLocations() const { return m_locations; }
    [[nodiscard]] ImportFileManager& GetImportFileManager() const { return *m_imports; }
    [[nodiscard]] ViewManager& GetView() { return m_view; }
    void SetDesktop(WorkspaceDesktop* desktop) { m_desktop = desktop; }
    [[nodiscard]] WorkspaceDesktop* GetDesktop() const { return m_desktop; }
    void SetTreeState(WorkspaceTreeState* tree) { m_tree = tree; }
    [[nodiscard]] WorkspaceTreeState* GetTreeState() const { return m_tree; }
    /// False after a read of the workspace or of one of its files that failed in this run:
    /// the start-up clean-up leaves the imported files alone then.
    [[nodiscard]] bool IsReadComplete() const { return m_readComplete; }

    bool Open(const NFilePath& path);
    bool CheckVersion(const NFilePath& path, NFilePath& out);
    bool ReadContent(NInputXML& reader, const NFilePath& path, const FilePathConvert& converter);
    /// The default workspace, or a new one beside an old or damaged default one; then the
    /// tutorial archives are inserted.
    void OpenAtStartup();
    /// Each project archive of the tutorials folder: its project in the projects folder's
    /// "Tutorials" is opened when restored before, else restored there (no tree item).
    void InsertTutorials();
    bool CreateNew(const NFilePath& path, const NBaseString& name);
    bool Save();
    bool Write(const NFilePath& path, NOutputXML& writer);
    bool ReadDesktopAndView();
    [[nodiscard]] bool IsModified() const;
    /// True when no project file is newer than its project; else the list of those projects.
    bool CheckModifiedOutside(NString& text) const;
    /// The listed projects whose file is newer than the time recorded when they were last read
    /// or written, in list order.
    [[nodiscard]] std::vector<NProject*> ProjectsChangedOutside() const;
    /// Reads each of projects again from its file, in place: the project objects, their places
    /// in the lists and every other project stay as they are, and a project known by its
    /// description only reads its description only. A project with unsaved changes is replaced
    /// only when the user agrees. A project that a sheet still shows (the caller closes those
    /// sheets first) or whose file does not read is kept as it was. A replaced project that had
    /// an item in the tree gets a new one (WorkspaceTreeState::RemoveProjectItem, then
    /// AddProjectItem). True when every project was read again.
    bool Reload(const std::vector<NProject*>& projects);
    /// The unused files of every project read without failure, last to first; then the
    /// imported-files folder's, unless a read failed in this run. Moved, never deleted.
    void RemoveUnusedFiles();
    /// The project copied with its folder into a folder the user chooses; none on failure.
    NProject* CopyProject(NProject& project);

    /// The caller's test of the projects or match sets chosen; a refusal tells why and the
    /// choice is made again.
    using ProjectsCheck = std::function<bool(const std::vector<NProject*>&)>;
    using MatchSetsCheck = std::function<bool(const std::vector<NPopulation*>&)>;
    /// The user chooses among the read projects (the visible ones only, when asked), one or
    /// several; the rows of projects selected in the tree start selected. True when at least
    /// one was chosen.
    bool SelectProjects(const NBaseString& title, const NBaseString& text,
                        std::vector<NProject*>& out, bool visibleOnly, bool several,
                        const ProjectsCheck& check);
    /// The same for the root match sets of those projects, rows of match-set and project name.
    bool SelectMatchSets(const NBaseString& title, const NBaseString& text,
                         std::vector<NPopulation*>& out, bool visibleOnly, bool several,
                         const MatchSetsCheck& check);

    // Visible projects.
    [[nodiscard]] const std::vector<NProject*>& GetVisibleProjects() const { return m_visible; }
    void AddVisibleProject(NProject* project, NProject* after);
    void RemoveVisibleProject(NProject* project);
    [[nodiscard]] bool IsVisible(const NProject* project) const;
    void MoveVisibleProject(NProject* project, int index);

    /// A failed read elsewhere (a project, at start-up) stops the imported-files clean-up.
    void NoteReadFailure() { m_readComplete = false; }

private:
    /// The projects whose contents are read, of the visible ones or of all, in list order.
    [[nodiscard]] std::vector<NProject*> GetReadProjects(bool visibleOnly) const;

    ProjectsManager& m_projects;
    WorkspaceLocations m_locations;
    ViewManager m_view;
    std::vector<NProject*> m_visible; // not owned
    bool m_readingDesktop = false;
    bool m_readComplete = true;
    bool m_saveFailed = false; // the last save did not write everything
    std::unique_ptr<ImportFileManager> m_imports;
    WorkspaceDesktop* m_desktop = nullptr; // not owned
    WorkspaceTreeState* m_tree = nullptr;  // not owned
    NFilePath m_lastCopyFolder;
};

/// One save that carries the desktop state: the desktop first, then the workspace.
class NWorkspaceWriter
{
public:
    explicit NWorkspaceWriter(NWorkspace& workspace);
    virtual ~NWorkspaceWriter();
    void WriteDesktop(WorkspaceDesktop* desktop);
    /// False when the workspace file or one of its projects was not written.
    bool WriteWorkspace();

private:
    NWorkspace& m_workspace;
    std::unique_ptr<NOutputXML> m_writer;
};

/// The application's workspace and projects, installed for its lifetime; none before.
[[nodiscard]] NWorkspace* GetWorkspace();
[[nodiscard]] ProjectsManager* GetProjectsManager();
void InstallWorkspace(NWorkspace* workspace);
/// The projects folder of the installed workspace; the default one of the preferences'
/// form ("Spexia/Projects" in the documents folder) without a workspace.
void GetProjectsFolderOfWorkspace(NFolder& out);
