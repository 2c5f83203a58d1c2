#pragma once

#include <vector>

class NBaseString;
class NFilePathArray;
class NLCMSPreferences;
class NProject;
class ParsingListDialogNew;

/// Where OpenFilesByType sends each group of files; the program's own routes open them, tests
/// install recording ones.
class OpenFilesRoutes
{
public:
    virtual ~OpenFilesRoutes() = default;
    /// Projects (type 18).
    virtual void OpenProjects(const NBaseString& title, const NFilePathArray& paths) = 0;
    /// MS-Run data files of projects (type 19).
    virtual void OpenRunDataFiles(const NBaseString& title, const NFilePathArray& paths) = 0;
    /// Match-set data files (type 20).
    virtual void OpenMatchSetFiles(const NBaseString& title, const NFilePathArray& paths) = 0;
    /// Project archives (types 28 and 31).
    virtual void ImportProjectArchives(const NBaseString& title, const NFilePathArray& paths) = 0;
    /// Match-set archives (types 30 and 33).
    virtual void ImportMatchSetArchives(const NBaseString& title, const NFilePathArray& paths) = 0;
    /// MS data and MS-Run files to the import window, with the type they were chosen as.
    virtual void ImportMSData(const NFilePathArray& paths, int fileType) = 0;

    /// Installs routes (null: the program's own) and answers the ones replaced; not owned.
    static OpenFilesRoutes* Install(OpenFilesRoutes* routes);
};

/// Imports project and match-set archives; the archive feature installs one. Without one the
/// archives are refused with a message.
class ArchiveImport
{
public:
    virtual ~ArchiveImport() = default;
    virtual void ImportProjectArchives(const NFilePathArray& paths) = 0;
    /// Asks for the destination project ("Choose a destination project.") and imports there.
    virtual void ImportMatchSetArchives(const NFilePathArray& paths) = 0;
    static ArchiveImport* Install(ArchiveImport* import);
};

/// Routes files by their file type under the busy cursor: 18 projects, 19 MS-Run data files,
/// 20 match-set files, 28 and 31 project archives, 30 and 33 match-set archives, 37 to 46 (and
/// the MS-Run type 10) the MS data import; any other type sorts the files by extension into
/// those groups, files of no listed kind going to the import. User-interface thread only.
void OpenFilesByType(const NBaseString& title, const NFilePathArray& paths, int fileType);

/// Opens project files into the workspace: new ones are opened, listed and given a tree item
/// after the project opened before (at first after the last visible project); out gets one slot
/// per path (null when it did not open). When every file is a project already, each one without
/// a tree item gets one, and those that have one are named in "The following projects are
/// already included:" under title.
void OpenProjectFiles(const NBaseString& title, const NFilePathArray& paths,
                      std::vector<NProject*>& out);
/// MS-Run data files (".gda") of projects: the project is opened or found and the file's match
/// set loaded when missing; a file outside every project folder is refused with a message.
void OpenRunDataFiles(const NBaseString& title, const NFilePathArray& paths);
/// Match-set files (".mda") inside project folders: each loaded into its project when the project
/// has no match set of that name.
void OpenMatchSetFiles(const NBaseString& title, const NFilePathArray& paths);

/// The file types of the "Open Files" dialog in its order: with project files 16, else 13.
[[nodiscard]] std::vector<int> GetOpenFilesTypes(bool withProjectFiles);
/// The image area's "Open Files" dialog with project files: as OpenMSDataFiles over the 16
/// types. False when cancelled.
bool OpenFilesWithProjects();

/// The image area's "Open Files" dialog without project files: the MS data types, the MS-Run
/// type and "All Files", starting in the user's last open folder with the last type; the chosen
/// files go to OpenFilesByType with the chosen type, and their folder and type are kept in the
/// user preferences. False when cancelled.
bool OpenMSDataFiles();

/// The import window takes its mass step and end message from preferences, keeps the output
/// folder chosen in it there, and opens its finished files in the image pool; null: the
/// defaults, nothing kept and nothing opened.
void ConnectImportWindow(NLCMSPreferences* preferences);
/// The import window ("Import MS-Datas"), the one window, made on first use.
[[nodiscard]] ParsingListDialogNew& GetImportWindow();
