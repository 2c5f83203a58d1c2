#pragma once

#include <string>
#include <vector>

class FilePathConvert;
class GlobalID;
class NBaseString;
class NFilePath;
class NFilePathArray;
class NPopulation;
class NProject;

// Reading project archives back into the workspace.

/// What an archive import asks of the user and of the windows above the projects. The default
/// runs the project chooser and RestoreDialog, knows no sheet and adds no match set; the
/// program installs its own, tests scripted ones.
class ArchiveImportHost
{
public:
    enum class RestoreChoice
    {
        Cancelled,
        NewLocation,
        OriginalPaths,
    };

    virtual ~ArchiveImportHost() = default;

    /// The project chooser titled title with the accepting button buttonText, listing the
    /// extracted project files by their entry names; true with the chosen file.
    virtual bool ChooseProject(const NBaseString& title, const NBaseString& buttonText,
                               const NFilePathArray& entryNames, const NFilePathArray& files,
                               NFilePath& out);
    /// RestoreDialog, its choice of the original paths naming originalFolder (when not empty),
    /// the folder that choice restores into.
    virtual RestoreChoice AskRestoreKind(const NBaseString& originalFolder);
    /// A sheet shows an MS-Run.
    virtual bool IsRunShown() { return false; }
    /// Closes every sheet; false when one refuses.
    virtual bool CloseAllSheets() { return true; }
    /// Closes the sheets that show the project; false when one refuses.
    virtual bool CloseProjectSheets(NProject& project);
    /// Adds matchSet, a root of a temporary project, to target as the workspace window adds a
    /// match set of another project; true when it arrived.
    virtual bool AddMatchSetToProject(NPopulation& matchSet, NProject& target);

    [[nodiscard]] static ArchiveImportHost& Get();
    /// Installs host (null: the default again) and answers the one replaced; not owned.
    static ArchiveImportHost* Install(ArchiveImportHost* host);
};

/// A private folder for one restore: made under $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp, with
/// mode 0700 and a name no one else can foresee; deleted with its contents when it goes.
class RestoreWorkFolder
{
public:
    RestoreWorkFolder() = default;
    RestoreWorkFolder(const RestoreWorkFolder&) = delete;
    RestoreWorkFolder& operator=(const RestoreWorkFolder&) = delete;
    ~RestoreWorkFolder() { Delete(); }

    /// A new empty folder in place of the previous one; false when it cannot be made.
    bool Prepare();
    void Delete();
    [[nodiscard]] const std::string& GetPath() const { return m_path; }

private:
    std::string m_path;
};

/// The file dialog, the closing of the sheets and the import of the chosen archive.
void ImportProjectArchiveCommand();
/// Lets the user choose a project of the archive and where it goes, restores and opens it; true
/// when a project was restored.
bool ImportProjectArchive(const NFilePath& archive);
/// Asks to close the sheets when they show MS-Runs and closes them all; false when the user or
/// a sheet refuses.
bool CloseAllRunsForRestore(const NBaseString& title);

/// The entries of the archive; an error box titled title when there is none.
bool ListArchive(const NBaseString& title, const std::string& archive,
                 std::vector<std::string>& entries);
/// The entries with the extension of the file type code; an error box naming kindName when none.
bool SelectEntriesOfKind(const std::vector<std::string>& entries, const NBaseString& title,
                         const NBaseString& kindName, int code, std::vector<std::string>& out);
bool FindArchiveEntriesOfKind(const NBaseString& title, const NBaseString& kindName,
                              const std::string& archive, int code, std::vector<std::string>& out);
/// Each entry of the kind extracted on its own into the work folder (a folder per entry, named
/// after it, so that a project file sits in a folder of its name); the entry names and the
/// extracted paths in step. On failure the work folder is deleted, told.
bool ExtractEntriesOfKind(const NBaseString& title, const std::string& archive,
                          const NBaseString& kindName, int code, RestoreWorkFolder& work,
                          std::vector<std::string>& names, std::vector<std::string>& extracted);
/// A new work folder.
bool PrepareRestoreFolder(RestoreWorkFolder& work);

/// RestoreDialog and the folder questions, each naming the project's folder: folder (the
/// recorded one on entry) becomes the parent of the project's folder, named projectName. A
/// folder taken from the original paths is replaced only when it holds the project identified
/// by project and nothing else (else refused, told). replace tells that the user agreed to
/// replace the folder's contents; cancelled that a question was cancelled. True when the project
/// is to be restored.
bool AskRestoreDestination(NFilePath& folder, const NBaseString& title,
                           const NBaseString& projectName, const GlobalID& project, bool& cancelled,
                           bool& replace);
/// The folder holds a project file of that identity, and besides it only files that the project
/// file names (below the folder it records for itself), folders and the project's unused-files
/// folder: what a restore of that project may replace. Nothing is changed.
[[nodiscard]] bool HoldsOnlyProject(const std::string& folder, const GlobalID& project);
/// Restores the files of the project whose file is entryName into parent/<entry's base name>:
/// into a staging folder beside it first, which takes the place of the existing folder only when
/// every file was restored and the project opened (an existing folder with contents is replaced
/// only when replaceAgreed). A failure leaves the folder as it was.
bool RestoreProjectFromArchive(const NFilePath& parent, const std::string& entryName,
                               const NBaseString& title, const std::string& archive,
                               const NFilePath& extractedProject, std::vector<std::string>& names,
                               std::vector<std::string>& targets, bool show, bool replaceAgreed);
/// The one project of the archive restored into destination (made when create), never over a
/// folder that holds files; true when it was restored and opened.
bool RestoreBackup(const NBaseString& title, const NFilePath& archive, const NFilePath& destination,
                   bool create);
/// Opens the restored project file in the workspace in place of a project listed at its path,
/// with a new identifier when its own is taken; with show it gets a tree item.
bool OpenRestoredProject(const NBaseString& title, const NFilePath& path,
                         const FilePathConvert* converter, bool show);
/// From the last path to the first: files deleted, folders with their contents.
void DeleteRestoredFiles(const std::vector<std::string>& paths);
/// A name that may name a folder: a valid file name other than "." and "..".
[[nodiscard]] bool IsProperFolderName(const NBaseString& name);
