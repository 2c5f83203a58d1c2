#pragma once

#include "base/NFolder.h"
#include "base/NStringArray.h"
#include "base/NTime.h"
#include "project/NPopulationContainer.h"
#include "project/ProjectDescription.h"
#include "project/ProjectID.h"
#include "project/ViewManager.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class FilePathConvert;
class ImportFileManager;
class KeptXMLElement;
class NFilePathArray;
class XMLNode;
class NInputXML;
class ShowProgress;
class XMLReadAhead;

/// The project properties dialog: name and comment given back; false on cancel. The dialog
/// layer installs one.
class ProjectPropertiesPresenter
{
public:
    virtual ~ProjectPropertiesPresenter() = default;
    virtual bool Run(const NBaseString& title, NString& name, NString& comment,
                     const NUserInfo& user, const NFilePath& path) = 0;
    /// The installed presenter, or null; not owned.
    [[nodiscard]] static ProjectPropertiesPresenter* Get();
    /// Installs presenter (null for none) and answers the one it replaces.
    static ProjectPropertiesPresenter* Install(ProjectPropertiesPresenter* presenter);
};

/// A project file's description with its registered identity and the time of the file.
class NProjectBase : public ProjectDescription
{
public:
    NProjectBase();
    ~NProjectBase() override;

    [[nodiscard]] ProjectID& GetProjectID() { return m_projectID; }
    [[nodiscard]] const ProjectID& GetProjectID() const { return m_projectID; }
    [[nodiscard]] const NTime& GetTimeStamp() const { return m_timeStamp; }
    void SetTimeStamp(const NTime& time) { m_timeStamp = time; }

private:
    ProjectID m_projectID;
    NTime m_timeStamp;
};

/// A project: its description, its root match sets and the names used in them, its folders.
class NProject : public NProjectBase
{
public:
    /// A new project (modified, not read) with a new registered identifier; name and comment
    /// are set when not empty.
    NProject(const NBaseString& name, const NBaseString& comment);
    /// Destroys the match sets and clears the object of the registry entry.
    ~NProject() override;

    /// The description's Clear, then every match set is destroyed.
    void Clear() override;
    /// The identity is bound to path with the identifier its entry holds (kind 21).
    void SetPath(const NFilePath& path) override;
    /// The identity is bound to identifier with the path its entry holds, and the entry's
    /// object becomes this project.
    void SetGlobalID(const GlobalID& identifier) override;

    /// Clear; creator and date now; the time stamp now; the current version (17, or 18 with an
    /// imported-file list).
    void InitNew();
    [[nodiscard]] bool IsModified() const;
    void SetModified(bool modified) { m_modified = modified; }
    [[nodiscard]] bool IsRead() const { return m_read; }

    [[nodiscard]] NStringArray& GetMatchSetNames() { return m_matchSetNames; }
    [[nodiscard]] NStringArray& GetClassNames() { return m_classNames; }
    [[nodiscard]] NPopulationContainer& GetContainer() { return m_container; }
    [[nodiscard]] const NPopulationContainer& GetContainer() const { return m_container; }
    [[nodiscard]] ViewManager& GetView() { return m_view; }
    [[nodiscard]] const FilePathConvert* GetPathConverter() const { return m_converter.get(); }
    /// Keeps a clone of converter (null: none).
    void SetPathConverter(const FilePathConvert* converter);
    [[nodiscard]] ImportFileManager* GetImportFileManager() const { return m_imports.get(); }
    /// A file of the project (a match set, or the project file itself) did not read: the
    /// project is neither saved on its own account nor cleaned.
    [[nodiscard]] bool HasReadFailure() const { return m_readFailed; }

    // Reading and saving.
    /// True when the file cannot be opened as it is (another version, or unreadable: version
    /// 10); for another version the "Open Project" notice when asked.
    static bool CheckVersion(const NFilePath& path, std::int32_t& version, bool showMessage);
    /// True when the file is current (newPath is path), or when an older file (version 16 or
    /// lower) was converted by the installed OldProjectConverter into destination, or into a
    /// folder the user chooses when destination is empty (newPath is then the new file). Without
    /// a converter an older file is told when asked; false.
    bool ConvertOldProject(const NFilePath& path, NFilePath& newPath, bool showMessage,
                           const FilePathConvert* converter, const NFilePath& destination);
    /// The description under the reader's root; a stored "Path" other than the project's path
    /// gives the project a move converter. The contents too when asked.
    bool ReadHeader(NInputXML& reader, bool readContents);
    /// The match sets (a file that does not read is left out, its entry kept for the next
    /// save) and the imported-file list; then the path converter is applied.
    bool Read(NInputXML& reader);
    /// Read from the project file once.
    bool EnsureRead();
    /// Queues on readAhead the files EnsureRead would read: the project file and the root match-set
    /// files of the folders in its "MatchSet" folder. Nothing once read.
    void AddFilesToRead(XMLReadAhead& readAhead) const;
    /// Binds the project to the file at path: the description, the contents when asked; a file
    /// whose name differs from its folder's takes the folder's name.
    bool Open(const NFilePath& path, bool readContents);
    /// Writes the match sets, then the project file, when anything is modified.
    bool Save();
    /// Gives the project an imported-file list on its "Import" folder, placing a project that
    /// has no path yet in the projects folder first.
    void EnableImport();
    /// Renames project file and folder; the match sets follow. "Rename project" messages.
    bool Rename(const NBaseString& newName);
    /// The properties dialog; a changed name renames the project.
    bool EditProperties();
    /// Unreferenced MS-Run and match-set files of the project's folders go to its "Unused
    /// Files" folder. Only for a project read without failure.
    void RemoveUnusedFiles();
    /// The sources whose file of the same name in "Raw Images", used by a leaf, is the same
    /// MS-Run (its history continues the source's) go to reusable, by that MS-Run's path; for
    /// any other such file, with ask, the user agrees to renamed copies. False when declined.
    bool FindExistingImages(const NBaseString& title, const NFilePathArray& sources, bool ask,
                            NFilePathArray& reusable);
    /// Copies of outside MS-Run files into "Raw Images" (renamed "Copy (n) of ..." when a file
    /// of the name is in use), once FindExistingImages agrees. Each copy is one step of
    /// progress, else of a scope of its own ("Creating images. Please wait...") titled title.
    bool CopyImagesIn(const NBaseString& title, const NFilePathArray& sources,
                      NFilePathArray& copiedSources, NFilePathArray& newPaths, bool ask,
                      ShowProgress* progress = nullptr);
    /// Writes the kept list entries of match sets that did not read into list.
    void WriteKeptMatchSets(XMLNode& list) const;

    // Folders.
    /// The folder of the project file; a folder named after the project without a path.
    void GetProjectFolder(NFolder& out) const;
    void GetRawImagesFolder(NFolder& out) const;
    void GetMatchSetFolder(NFolder& out) const;
    void GetImportFolder(NFolder& out) const;
    /// The path becomes folder/name.prj.
    void SetPathInFolder(const NFilePath& folder);
    /// "Raw Images", "MatchSet" and, when asked, "Import"; false at the first that fails.
    bool CreateFolders(bool withImport);

private:
    ViewManager m_view;
    NStringArray m_matchSetNames;
    NStringArray m_classNames;
    NPopulationContainer m_container;
    std::unique_ptr<FilePathConvert> m_converter;
    bool m_read = true; // a new project has nothing to read
    bool m_modified = true;
    bool m_readFailed = false;
    bool m_saveFailed = false; // the last save did not put every file in place
    std::unique_ptr<ImportFileManager> m_imports;
    // The list entries of match sets that did not read, with their places in the list.
    std::vector<std::pair<int, std::unique_ptr<KeptXMLElement>>> m_keptMatchSets;
};

/// folder/name.prj.
void MakeProjectFilePath(const NFilePath& folder, const NBaseString& name, NFilePath& out);
/// The description block of a project file with its identity; needsConversion as
/// NProject::CheckVersion (no message).
bool ReadProjectInfo(const NFilePath& path, ProjectDescription& description,
                     bool& needsConversion);
/// Brings the name of the project file in line with its folder (renamed on disk when free),
/// then the project's name with the file's, unless the file's name is the folder-safe form of
/// the project's name (FolderNameOf).
void SyncProjectFileName(NFilePath& path, bool& renamed, NProject& project);
/// The text of every "Path" of the project file and the folder of the path the file records for
/// itself; the file is only read. report shows why a file does not read.
bool ReadProjectPaths(const NFilePath& path, bool report, NFilePath& storedFolder,
                      NFilePathArray& paths);
/// The text of every "Path" of the project file: inside the project's stored folder (compared
/// folder by folder) or outside.
bool ListProjectPaths(NFilePath& path, NFilePathArray& inside, NFilePathArray& outside);
/// The file lies directly in a folder named exactly "Raw Images", whose parent is the project
/// folder.
bool FindProjectFolderOfImage(const NFilePath& path, NFilePath& folder);
/// The file lies directly in a folder named exactly "MatchSet"; the project folder is its
/// parent, name (when not null) the project folder's name.
bool FindProjectFolderOfMatchSetFile(const NFilePath& path, NFilePath& folder, NString* name);
/// The first folder above path named "MatchSet" (ignoring case) whose parent holds a
/// "Raw Images" folder; that parent is the project folder.
bool FindProjectFolderAbove(const NFilePath& path, NFilePath& folder, NString* name);
/// While one lives, FindProjectFolderAbove remembers which folders hold a "Raw Images" folder:
/// the leaves of one match-set file ask about the same few folders.
class ProjectFolderCheckScope
{
public:
    ProjectFolderCheckScope();
    ProjectFolderCheckScope(const ProjectFolderCheckScope&) = delete;
    ProjectFolderCheckScope& operator=(const ProjectFolderCheckScope&) = delete;
    ~ProjectFolderCheckScope();

private:
    std::map<std::string, bool> m_answers;
    std::map<std::string, bool>* m_outer;
};
/// The image's project folder (first rule) is the one above the match-set file (third rule).
[[nodiscard]] bool IsSameProject(const NFilePath& imagePath, const NFilePath& matchSetPath);
