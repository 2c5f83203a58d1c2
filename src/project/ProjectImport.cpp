/*
 * Restores projects from archives and opens them. ImportProjectArchive extracts the project files
 * of an archive into a work folder, lets the host choose one and passes it to ImportCurrentProject
 * or, when it needs conversion, to ImportOldProject. Current projects and RestoreBackup go through
 * RestoreProjectFromArchive, which unpacks beside the destination, swaps folders by renaming and
 * puts the old folder back if OpenRestored fails. The choice of project, the kind of restore and
 * the closing of sheets go through ArchiveImportHost, so an installed host can change them.
 * ImportProjectArchiveCommand has the sheets closed before an import starts.
 */
#include "project/ProjectImport.h"

#include "base/MessageBox.h"
#include "base/NFilePathArray.h"
#include "base/NFileType.h"
#include "base/NPopUpDialogManager.h"
#include "base/QuestionKey.h"
#include "base/Vocabulary.h"
#include "msrun/GlobalID.h"
#include "project/BackupRestoreConvert.h"
#include "project/CUnzipper.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/ProjectDescription.h"
#include "project/ProjectID.h"
#include "project/ProjectListDialog.h"
#include "project/ProjectPaths.h"
#include "project/RestoreDialog.h"
#include "ui/QLoadFileDialog.h"
#include "ui/QSetFolderDialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string_view>
#include <strings.h>

namespace
{
constexpr int kProjectType = 18;
constexpr int kProjectExportType = 28;
constexpr int kOldProjectExportType = 31;
constexpr int kAllFilesType = 51;

ArchiveImportHost* s_host = nullptr; // not owned

NFilePath ToPath(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

std::string Slashed(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

/// Position of path among names: the same text, else the only one equal ignoring case; -1.
int FindName(const std::vector<std::string>& names, const std::string& path)
{
    const std::string wanted = Slashed(path);
    int caseMatch = -1;
    bool ambiguous = false;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        const std::string name = Slashed(names[i]);
        if (name == wanted)
            return int(i);
        if (name.size() == wanted.size() && strcasecmp(name.c_str(), wanted.c_str()) == 0)
        {
            // Two names that differ only in case, such as 'A/x' and 'a/x' for a wanted 'A/X', make
            // the result -1, since neither can be preferred. A repeated identical name is not
            // ambiguous, and an exact match later in the list still wins because it returns at
            // once.
            if (caseMatch >= 0 && Slashed(names[std::size_t(caseMatch)]) != name)
                ambiguous = true;
            caseMatch = int(i);
        }
    }
    return ambiguous ? -1 : caseMatch;
}

/// The last component of a path with '/' or '\' separators, and that name without extension.
std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string BaseNameOf(const std::string& path)
{
    std::string name = FileNameOf(path);
    // 'a.b.c' gives 'a.b' and 'name' stays whole, while '.abc' gives an empty text and '..' gives
    // '.', both of which IsProperFolderName refuses.
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    else if (dot == 0)
        name.clear();
    return name;
}

bool HoldsAnything(const std::string& folder)
{
    std::error_code error;
    // is_empty returns false on error, so a folder that cannot be read counts as occupied. A
    // missing path or a plain file gives false here.
    return std::filesystem::is_directory(folder, error) &&
           !std::filesystem::is_empty(folder, error);
}

bool MakeFolders(const std::string& folder)
{
    std::error_code error;
    // create_directories returns false for a folder that is already there, so its result is
    // ignored and the folder itself is looked up.
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error);
}

/// A new folder beside destination, with a name no one else can foresee; empty on failure.
std::string MakeSiblingFolder(const std::string& parent, const std::string& name,
                              const char* purpose)
{
    // mkdtemp replaces the six X in place: parent '/d', name 'Rat' and purpose 'old' give
    // something like '/d/.Rat.old-a1B2c3'. Sharing the parent with the destination lets
    // RestoreProjectFromArchive move whole folders by rename, which does not work across file
    // systems.
    std::string pattern = parent + "/." + name + "." + purpose + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

void RemoveTree(const std::string& path)
{
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

void ErrorBox(const NBaseString& title, const NBaseString& text, const NBaseString& detail)
{
    ShowMessage(nullptr, NMessageKind::Error, title, text, detail, -1);
}

/// "Do you want to replace existing files?" with the folder on a line of its own; true for yes.
bool AskReplaceFiles(const QuestionKey& key, const NBaseString& title, const NBaseString& folder)
{
    return AskQuestion(nullptr, key, title,
                       NString(NStr("Do you want to replace existing files?\n"), folder),
                       NStr("The destination folder already exists and contains files."), NStr(""),
                       true, NStr("Yes"), NStr("No"), false, true);
}

/// A restore refused over a folder that is not the project's alone.
void ReportForeignFolder(const NBaseString& title, const NBaseString& folder)
{
    ErrorBox(title, NStr("The destination folder is not replaced."),
             NString(folder, NStr("\nIt holds files that are not part of this project.")));
}

NString ImportFailedText(const std::string& entryName)
{
    return NString(NStr("Unable to import project '"), NStr(FileNameOf(entryName).c_str()),
                   NStr("'."));
}

/// Closes the sheets of the project listed at path and takes it out of the workspace; false
/// when a sheet refused. listed tells whether there was one.
bool ReleaseListedProject(const NFilePath& path, bool& listed)
{
    // The order matters: sheets are closed first, as a refusal must leave the project listed; then
    // the workspace lets go of the project, and last it is deleted. No listed project counts as
    // success, with listed false.
    listed = false;
    ProjectsManager* projects = GetProjectsManager();
    NProject* project = projects != nullptr ? projects->FindByPath(path) : nullptr;
    if (project == nullptr)
        return true;
    listed = true;
    if (!ArchiveImportHost::Get().CloseProjectSheets(*project))
        return false;
    if (NWorkspace* workspace = GetWorkspace())
        workspace->RemoveVisibleProject(project);
    return projects->RemoveAndDelete(project);
}

/// The project at path opened again after a failed replace, where it was.
void ReopenProject(const NFilePath& path, bool show)
{
    ProjectsManager* projects = GetProjectsManager();
    if (projects == nullptr)
        return;
    // The restore has already failed by now, so a project that does not open again is passed over
    // without a message. show tells whether it was visible before; a hidden one stays out of the
    // workspace.
    NProject* project = projects->OpenProject(path, false, false, nullptr, nullptr, NFilePath());
    if (project == nullptr || !show)
        return;
    if (NWorkspace* workspace = GetWorkspace())
    {
        const std::vector<NProject*>& visible = workspace->GetVisibleProjects();
        workspace->AddVisibleProject(project, visible.empty() ? nullptr : visible.back());
        if (WorkspaceTreeState* tree = workspace->GetTreeState())
            tree->AddProjectItem(*project);
    }
}

// Declared ahead for RestoreProjectFromArchive. releasedListed says that a listed project was
// closed to make way, and listedVisible whether the workspace showed it; both tell the rollback
// what to open again.
bool OpenRestored(const NBaseString& title, const NFilePath& path, const FilePathConvert* converter,
                  bool show, bool& releasedListed, bool& listedVisible);
} // namespace

// ArchiveImportHost

bool ArchiveImportHost::ChooseProject(const NBaseString& title, const NBaseString& buttonText,
                                      const NFilePathArray& entryNames, const NFilePathArray& files,
                                      NFilePath& out)
{
    ProjectListDialog dialog(title, buttonText);
    NFilePathArray chosen;
    if (!dialog.ChooseProject(entryNames, files, chosen) || chosen.GetCount() == 0)
        return false;
    out = *chosen[0];
    return true;
}

ArchiveImportHost::RestoreChoice
ArchiveImportHost::AskRestoreKind(const NBaseString& originalFolder)
{
    RestoreDialog dialog(originalFolder);
    if (!dialog.RunModal())
        return RestoreChoice::Cancelled;
    return dialog.IsNewLocation() ? RestoreChoice::NewLocation : RestoreChoice::OriginalPaths;
}

bool ArchiveImportHost::CloseProjectSheets(NProject& project)
{
    // The standard host closes nothing: it refuses while the guard says the project is shown, and
    // agrees when there is no guard. A refusal makes ReleaseListedProject fail, and with it the
    // restore.
    ProjectSheetsGuard* guard = ProjectSheetsGuard::Get();
    return guard == nullptr || !guard->IsShowingProject(project);
}

bool ArchiveImportHost::AddMatchSetToProject(NPopulation&, NProject&)
{
    return false;
}

ArchiveImportHost& ArchiveImportHost::Get()
{
    static ArchiveImportHost standard;
    // An installed host is not owned, so it has to live until Install is called with another one
    // or with null, which brings the standard host back.
    return s_host != nullptr ? *s_host : standard;
}

ArchiveImportHost* ArchiveImportHost::Install(ArchiveImportHost* host)
{
    ArchiveImportHost* previous = s_host;
    s_host = host;
    return previous;
}

// RestoreWorkFolder

bool RestoreWorkFolder::Prepare()
{
    Delete();
    std::string base;
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"})
    {
        const char* value = std::getenv(variable);
        struct stat st
        {
        };
        // The first variable that names an absolute path to an existing folder open for writing
        // and searching is taken. XDG_RUNTIME_DIR therefore comes before TMPDIR, and '/tmp' serves
        // when neither fits.
        if (value != nullptr && value[0] == '/' && stat(value, &st) == 0 && S_ISDIR(st.st_mode) &&
            access(value, W_OK | X_OK) == 0)
        {
            base = value;
            break;
        }
    }
    if (base.empty())
        base = "/tmp";
    std::string pattern =
        base + "/" + std::string(GetProductNameForFiles().GetText()) + "-Restore-XXXXXX";
    // mkdtemp makes the folder with mode 0700.
    if (mkdtemp(pattern.data()) == nullptr)
        return false;
    // Set after success, so a failed Prepare leaves the path empty and a later Delete has nothing
    // to remove.
    m_path = pattern;
    return true;
}

void RestoreWorkFolder::Delete()
{
    if (!m_path.empty())
        RemoveTree(m_path);
    m_path.clear();
}

bool PrepareRestoreFolder(RestoreWorkFolder& work)
{
    return work.Prepare();
}

bool IsProperFolderName(const NBaseString& name)
{
    // A proper name is a single component: joined to a parent with '/', it names a folder directly
    // inside that parent. Empty text, '.', '..' and names with either separator would lead to the
    // parent itself or elsewhere.
    const std::string text(name.GetText(), std::size_t(name.GetLength()));
    return !text.empty() && text != "." && text != ".." &&
           text.find_first_of("/\\") == std::string::npos && NFilePath::IsValidFileName(name);
}

// Listing and extracting

bool ListArchive(const NBaseString& title, const std::string& archive,
                 std::vector<std::string>& entries)
{
    bool opened = false;
    // opened tells the two failures apart: an archive that could not be read at all, and one that
    // was opened but gave no listing.
    if (ListArchiveEntries(archive, entries, opened))
        return true;
    if (opened)
        ErrorBox(title, NStr("Unable to restore files"), NStr("Backup doesn't contain file."));
    else
        ErrorBox(title, NStr("Unable to read archive"), NStr("Backup is invalid."));
    return false;
}

bool SelectEntriesOfKind(const std::vector<std::string>& entries, const NBaseString& title,
                         const NBaseString& kindName, int code, std::vector<std::string>& out)
{
    out.clear();
    const NString& extension = NFileType::GetInfo(NFileType::Type(code)).extension;
    for (const std::string& entry : entries)
    {
        const std::string name = FileNameOf(entry);
        const std::size_t dot = name.find_last_of('.');
        if (dot != std::string::npos &&
            strcasecmp(name.c_str() + dot + 1, extension.GetText()) == 0)
            out.push_back(entry);
    }
    if (!out.empty())
        return true;
    ErrorBox(title, NStr("Unable to restore files"),
             NString(NStr("Backup doesn't contain '"), kindName, NStr("' file.")));
    return false;
}

bool FindArchiveEntriesOfKind(const NBaseString& title, const NBaseString& kindName,
                              const std::string& archive, int code, std::vector<std::string>& out)
{
    std::vector<std::string> entries;
    return ListArchive(title, archive, entries) &&
           SelectEntriesOfKind(entries, title, kindName, code, out);
}

bool ExtractEntriesOfKind(const NBaseString& title, const std::string& archive,
                          const NBaseString& kindName, int code, RestoreWorkFolder& work,
                          std::vector<std::string>& names, std::vector<std::string>& extracted)
{
    names.clear();
    extracted.clear();
    std::vector<std::string> entries;
    if (!FindArchiveEntriesOfKind(title, kindName, archive, code, entries))
    {
        ErrorBox(title, NStr("Unable to read backuped files."), NStr(""));
        return false;
    }
    bool ok = PrepareRestoreFolder(work);
    // The entries 'a/Rat.x' and 'b/Rat.x' go to '0/Rat' and '1/Rat' in the work folder. names[i]
    // belongs to extracted[i], which ImportProjectArchive relies on. The loop stops at the first
    // failure and both lists are then cleared, so a caller gets all entries or none.
    for (std::size_t i = 0; ok && i < entries.size(); ++i)
    {
        // Entries of one name from different folders must not meet.
        std::string base = BaseNameOf(entries[i]);
        if (!IsProperFolderName(NStr(base.c_str())))
            base = "_";
        const std::string folder = work.GetPath() + "/" + std::to_string(i) + "/" + base;
        const std::vector<std::string> wanted = {entries[i]};
        std::vector<std::string> restoredNames;
        std::vector<std::string> targets;
        ok = RestoreArchiveFiles(archive, folder, &wanted, restoredNames, targets, 0) &&
             !targets.empty();
        if (ok)
        {
            names.push_back(entries[i]);
            extracted.push_back(targets.back());
        }
    }
    if (ok)
        return true;
    work.Delete();
    names.clear();
    extracted.clear();
    ErrorBox(title, NStr("Unable to read Backup files."), NStr(""));
    return false;
}

// Choosing where a project goes

bool AskRestoreDestination(NFilePath& folder, const NBaseString& title,
                           const NBaseString& projectName, const GlobalID& project, bool& cancelled,
                           bool& replace)
{
    // folder comes in as the project's recorded folder and goes out as the parent to restore into:
    // with '/d/Mouse' and the project name 'Rat', the original place is '/d/Rat' and folder
    // becomes '/d'. replace is set once the user agreed to overwrite; RestoreProjectFromArchive
    // demands it for a folder that holds anything.
    cancelled = false;
    replace = false;
    // The original paths put the project into its recorded folder's parent.
    NFilePath recordedParent;
    folder.GetFolder(recordedParent);
    const bool proper = IsProperFolderName(projectName);
    // Empty when the name cannot be a folder or the recorded folder has no parent; choosing the
    // original paths then ends in the error below.
    const NFilePath original =
        proper && !recordedParent.IsEmpty() ? NFilePath(recordedParent, projectName) : NFilePath();
    const ArchiveImportHost::RestoreChoice choice =
        ArchiveImportHost::Get().AskRestoreKind(original.GetString());
    if (choice == ArchiveImportHost::RestoreChoice::Cancelled)
        return false;
    if (choice == ArchiveImportHost::RestoreChoice::NewLocation)
    {
        QSetFolderDialog dialog;
        if (!dialog.Run(title, NStr("Choose the destination folder:"), folder, true, nullptr))
            return false;
        folder = dialog.GetFolder();
    }
    else
        folder = recordedParent;
    if (!proper || folder.IsEmpty())
    {
        ErrorBox(title, NStr("Unable to create destination folder."), NStr(""));
        return false;
    }
    const NFilePath destination(folder, projectName);
    // An empty folder is taken without asking. For a new location the user's yes is enough, since
    // that place was picked by hand.
    if (HoldsAnything(destination.GetText()))
    {
        // A place the archive names is replaced only when it is this project's folder.
        if (choice == ArchiveImportHost::RestoreChoice::OriginalPaths &&
            !HoldsOnlyProject(destination.GetText(), project))
        {
            ReportForeignFolder(title, destination.GetString());
            return false;
        }
        static const QuestionKey key;
        if (!AskReplaceFiles(key, title, destination.GetString()))
        {
            cancelled = NPopUpDialogManager::Get().IsQuestionCancelled();
            return false;
        }
        replace = true;
    }
    // Made here so that a place where no folder can be created shows up before the project is
    // unpacked. The empty folder is no obstacle later, as rename can put a folder over an empty
    // one.
    if (!MakeFolders(destination.GetText()))
    {
        ErrorBox(title, NStr("Unable to create destination folder."), NStr(""));
        return false;
    }
    return true;
}

bool HoldsOnlyProject(const std::string& folder, const GlobalID& project)
{
    namespace fs = std::filesystem;
    // ReadStoredIdentifier gives the nil identifier for a text it cannot parse, so a nil project
    // would match such a file.
    if (project.IsNil())
        return false;
    std::error_code error;
    const NString& extension = NFileType::GetInfo(NFileType::Type(kProjectType)).extension;
    std::string projectFile;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        const std::size_t dot = name.find_last_of('.');
        GlobalID identifier;
        std::int32_t kind = 0;
        // symlink_status does not follow links, so a link to a project file elsewhere does not
        // make the folder this project's. The search covers the top level and stops at the first
        // file with the right identifier; a second copy of the project file in the folder then
        // counts as foreign unless the project names it.
        if (it->symlink_status(error).type() == fs::file_type::regular &&
            dot != std::string::npos && dot > 0 &&
            strcasecmp(name.c_str() + dot + 1, extension.GetText()) == 0 &&
            ProjectID().ReadStoredIdentifier(ToPath(it->path().string()), identifier, kind) &&
            identifier == project)
        {
            projectFile = name;
            break;
        }
    }
    NFilePath storedFolder;
    NFilePathArray paths;
    if (error || projectFile.empty() ||
        !ReadProjectPaths(ToPath(folder + "/" + projectFile), false, storedFolder, paths))
        return false;
    // What the project names, relative to its folder: the folder may have moved since.
    std::set<std::string> named{projectFile};
    // With the stored folder '/data/Rat' (9 characters) the path '/data/Rat/runs/a.dat' gives
    // 'runs/a.dat', the text from offset 10. The size check keeps that offset within the text when
    // a path equals the folder itself.
    const std::string stored = storedFolder.GetText();
    for (const NFilePath* path : paths)
        if (!storedFolder.IsEmpty() && path->StartsWith(storedFolder) &&
            std::string_view(path->GetText()).size() > stored.size())
            named.insert(path->GetText() + stored.size() + 1);
    // Folders hold nothing of their own; links and other files count as files. The files the
    // program put aside in the project's unused-files folder belong to the project too.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error))
    {
        const fs::file_type type = it->symlink_status(error).type();
        // The cut at folder.size() + 1 drops the folder and one separator, so folder must come
        // without a closing slash. The result has the same form as the entries of named, and the
        // two are compared with case.
        const std::string relative = it->path().string().substr(folder.size() + 1);
        if (type == fs::file_type::directory && relative == UnusedFilesFolderName())
            it.disable_recursion_pending();
        else if (!error && type != fs::file_type::directory && !named.contains(relative))
            return false;
    }
    // An error while walking gives false: a folder that could not be read to the end is not taken
    // as the project's own.
    return !error;
}

// Restoring

bool RestoreProjectFromArchive(const NFilePath& parent, const std::string& entryName,
                               const NBaseString& title, const std::string& archive,
                               const NFilePath& extractedProject, std::vector<std::string>& names,
                               std::vector<std::string>& targets, bool show, bool replaceAgreed)
{
    // Works in stages: the project file tells which paths lie inside its folder, these are
    // unpacked into a staging folder, the old folder is moved aside, staging is renamed to the
    // destination, and the project is opened there. Paths listed as outside are not restored. The
    // function does not ask the user: a destination that holds anything needs replaceAgreed, or
    // the restore ends before a file is written.
    const NString failure = ImportFailedText(entryName);
    NFilePath projectFile = extractedProject;
    NFilePathArray inside;
    NFilePathArray outside;
    const std::string base = BaseNameOf(entryName);
    if (!IsProperFolderName(NStr(base.c_str())) || parent.IsEmpty() ||
        !ListProjectPaths(projectFile, inside, outside))
    {
        ErrorBox(title, failure, NStr(""));
        return false;
    }
    std::vector<std::string> wanted;
    for (const NFilePath* path : inside)
        wanted.push_back(path->GetText());

    const std::string parentText = parent.GetText();
    const std::string destination = parentText + "/" + base;
    const bool existed = std::filesystem::exists(destination);
    const bool occupied = HoldsAnything(destination);
    if (occupied && !replaceAgreed)
    {
        ErrorBox(title, NStr("Unable to delete project files."), NStr(""));
        return false;
    }
    if (!MakeFolders(parentText))
    {
        ErrorBox(title, failure, NStr(""));
        return false;
    }
    const std::string staging = MakeSiblingFolder(parentText, base, "restore");
    const std::size_t firstTarget = targets.size();
    bool ok = !staging.empty() && RestoreArchiveFiles(archive, staging, &wanted, names, targets, 1);
    // The position in names is used as the position in targets, so the entry must be found and lie
    // within both. A missing or ambiguous name gives -1 and ends the restore before the
    // destination is touched.
    int entry = ok ? FindName(names, entryName) : -1;
    ok = ok && entry >= 0 && std::size_t(entry) < targets.size();
    if (!ok)
    {
        ErrorBox(title, failure, NStr(""));
        if (!staging.empty())
            RemoveTree(staging);
        targets.resize(firstTarget);
        names.resize(std::min(names.size(), firstTarget));
        return false;
    }

    // The restored folder takes the place of the old one, which is kept until the project opens.
    std::string aside;
    if (occupied)
    {
        // MakeSiblingFolder reserves the name with an empty folder, and rename puts the old folder
        // over it. If that fails, rmdir takes the empty folder away; it could not delete one with
        // contents.
        aside = MakeSiblingFolder(parentText, base, "old");
        if (aside.empty() || rename(destination.c_str(), aside.c_str()) != 0)
        {
            if (!aside.empty())
                (void)rmdir(aside.c_str());
            RemoveTree(staging);
            ErrorBox(title, NStr("Unable to delete project files."), NStr(""));
            return false;
        }
    }
    // The project appears at its place in one step, so no half-unpacked folder is seen there.
    // After a failure the old folder is moved back before the message.
    if (rename(staging.c_str(), destination.c_str()) != 0)
    {
        if (!aside.empty())
            (void)rename(aside.c_str(), destination.c_str());
        RemoveTree(staging);
        ErrorBox(title, failure, NStr(""));
        return false;
    }
    // The files were unpacked under the staging name, so '/d/.Rat.restore-a1B2c3/Rat.x' becomes
    // '/d/Rat/Rat.x'. Targets from earlier calls, below firstTarget, stay as they are.
    for (std::size_t i = firstTarget; i < targets.size(); ++i)
        if (targets[i].starts_with(staging))
            targets[i] = destination + targets[i].substr(staging.size());

    bool released = false;
    bool wasVisible = false;
    if (OpenRestored(title, ToPath(targets[std::size_t(entry)]), nullptr, show, released,
                     wasVisible))
    {
        if (!aside.empty())
            RemoveTree(aside);
        return true;
    }
    // The project did not open: everything goes back as it was.
    const std::string failed = MakeSiblingFolder(parentText, base, "failed");
    // Renaming the failed folder first frees the destination in one step, even if its removal then
    // takes long or stops halfway; deleting in place is the fallback.
    if (!failed.empty() && rename(destination.c_str(), failed.c_str()) == 0)
        RemoveTree(failed);
    else
        RemoveTree(destination);
    // There are three states to go back to: an old folder with files is renamed back, one that was
    // missing stays missing, and an empty one is made again.
    if (!aside.empty())
        (void)rename(aside.c_str(), destination.c_str());
    else if (!existed)
        (void)rmdir(destination.c_str());
    else
        (void)MakeFolders(destination);
    targets.resize(firstTarget);
    // OpenRestored may have closed the listed project before it failed. This has to follow the
    // renaming above, because only then is the old project file back at the path that is opened.
    if (released)
        ReopenProject(ToPath(destination + "/" + FileNameOf(entryName)), wasVisible);
    return false;
}

bool RestoreBackup(const NBaseString& title, const NFilePath& archive, const NFilePath& destination,
                   bool create)
{
    // Takes archives with exactly one project file. It passes false for replaceAgreed, so a
    // project folder that already holds anything is refused, and false for show, so the project is
    // opened but not added to the visible ones.
    const NStr cannot("Restore can not be performed");
    if (create && !MakeFolders(destination.GetText()))
    {
        ErrorBox(title, cannot, NStr("Unable to create destination folder."));
        return false;
    }
    std::vector<std::string> entries;
    if (!FindArchiveEntriesOfKind(title, NStr("Project"), archive.GetText(), kProjectType, entries))
        return false;
    if (entries.size() > 1)
    {
        ErrorBox(title, cannot, NStr("Backup files contains more than one projects."));
        return false;
    }
    RestoreWorkFolder work;
    std::vector<std::string> names;
    std::vector<std::string> extracted;
    std::string base = BaseNameOf(entries[0]);
    if (!IsProperFolderName(NStr(base.c_str())))
        base = "_";
    const std::vector<std::string> wanted = {entries[0]};
    // The project file is unpacked by itself first, because RestoreProjectFromArchive reads from
    // it which entries to take.
    if (!PrepareRestoreFolder(work) ||
        !RestoreArchiveFiles(archive.GetText(), work.GetPath() + "/" + base, &wanted, names,
                             extracted, 0) ||
        extracted.empty())
    {
        ErrorBox(title, cannot, NStr("Unable to read backuped files."));
        return false;
    }
    std::vector<std::string> restoredNames;
    std::vector<std::string> targets;
    return RestoreProjectFromArchive(destination, entries[0], title, archive.GetText(),
                                     ToPath(extracted.back()), restoredNames, targets, false,
                                     false);
}

namespace
{
bool OpenRestored(const NBaseString&, const NFilePath& path, const FilePathConvert* converter,
                  bool show, bool& releasedListed, bool& listedVisible)
{
    releasedListed = false;
    listedVisible = false;
    GlobalID identifier;
    std::int32_t kind = 0;
    ProjectsManager* projects = GetProjectsManager();
    NWorkspace* workspace = GetWorkspace();
    // The identifier is read before anything is closed, so an unreadable file leaves the listed
    // project alone.
    if (projects == nullptr || !ProjectID().ReadStoredIdentifier(path, identifier, kind))
        return false;
    if (NProject* listed = projects->FindByPath(path))
    {
        listedVisible = workspace != nullptr && workspace->IsVisible(listed);
        bool had = false;
        if (!ReleaseListedProject(path, had))
            return false;
        releasedListed = had;
    }
    // Looked up after the release, so the project being replaced does not count. A copy restored
    // to a second place while the first is still listed does count and gets a fresh identifier
    // below; otherwise FindByIdentifier could not tell the two apart.
    const bool taken = projects->FindByIdentifier(identifier) != nullptr;
    // An older project goes to the conversion, which tells why it cannot be opened.
    NProject* project =
        projects->OpenProject(path, false, converter != nullptr, converter, nullptr, NFilePath());
    if (project == nullptr)
        return false;
    if (taken)
    {
        GlobalID fresh;
        fresh.Generate();
        project->SetGlobalID(fresh);
        project->SetModified(true);
    }
    (void)project->EnsureRead();
    if (show && workspace != nullptr)
    {
        const std::vector<NProject*>& visible = workspace->GetVisibleProjects();
        workspace->AddVisibleProject(project, visible.empty() ? nullptr : visible.back());
        if (WorkspaceTreeState* tree = workspace->GetTreeState())
            tree->AddProjectItem(*project);
    }
    return true;
}
} // namespace

bool OpenRestoredProject(const NBaseString& title, const NFilePath& path,
                         const FilePathConvert* converter, bool show)
{
    // The release flags are dropped here, as this way in swaps no folders and has nothing to put
    // back.
    bool released = false;
    bool visible = false;
    return OpenRestored(title, path, converter, show, released, visible);
}

void DeleteRestoredFiles(const std::vector<std::string>& paths)
{
    // Goes backwards, so files are removed before a folder listed ahead of them. lstat looks at a
    // link itself: a link to a folder is unlinked and the folder it points to stays. Paths already
    // gone are skipped.
    for (auto path = paths.rbegin(); path != paths.rend(); ++path)
    {
        struct stat st
        {
        };
        if (lstat(path->c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            RemoveTree(*path);
        else
            (void)unlink(path->c_str());
    }
}

// Import

bool CloseAllRunsForRestore(const NBaseString& title)
{
    ArchiveImportHost& host = ArchiveImportHost::Get();
    // The question is asked only while a run is shown, but CloseAllSheets is called in either case
    // and can still refuse, which stops the restore.
    if (host.IsRunShown())
    {
        static const QuestionKey key;
        if (!AskQuestion(nullptr, key, title,
                         NString(NStr("Do you want to close all your "), GetRunsTerm(), NStr("?")),
                         NString(NStr("You must close all your "), GetRunsTerm(),
                                 NStr(" to perform restore.")),
                         NStr(""), true, NStr("Yes"), NStr("No"), false, false))
            return false;
    }
    if (host.CloseAllSheets())
        return true;
    ErrorBox(
        title, NStr("Unable to restore backup file"),
        NString(NStr("All "), GetRunsTerm(), NStr(" must be closed to perform restore action.")));
    return false;
}

void ImportProjectArchiveCommand()
{
    NDynamicArray<NFileType::Type> types;
    (void)types.Add(kProjectExportType);
    (void)types.Add(kOldProjectExportType);
    (void)types.Add(kAllFilesType);
    QLoadFileDialog dialog(NStr("Import Project"), nullptr, types, 1);
    // Sheets are closed after a file is picked, so backing out of the dialog leaves them open.
    if (!dialog.Run() || dialog.GetPaths().GetCount() == 0)
        return;
    if (!CloseAllRunsForRestore(NStr("Import Project")))
        return;
    (void)ImportProjectArchive(*dialog.GetPaths()[0]);
}

namespace
{
/// Restores a project of a current format; true when it was restored and opened.
bool ImportCurrentProject(const std::string& archive, const std::string& entryName,
                          const NFilePath& extracted, const ProjectDescription& description)
{
    const NString mainTitle("Import Project");
    const NString title(mainTitle, NStr("-"), NStr(FileNameOf(entryName).c_str()));
    const NFilePath& recorded = description.GetStoredPath();
    NFilePath recordedFolder;
    recorded.GetFolder(recordedFolder);
    // Both names are checked, but base, taken from the entry, is what names the restored folder. A
    // recorded path such as 'C:\w\Rat.x' gives 'Rat', as BaseNameOf knows both separators.
    const NString recordedBase(BaseNameOf(recorded.GetText()).c_str());
    const std::string base = BaseNameOf(entryName);
    if (!IsProperFolderName(recordedBase) || !IsProperFolderName(NStr(base.c_str())))
    {
        ErrorBox(title, ImportFailedText(entryName), NStr(""));
        return false;
    }
    std::vector<std::string> names;
    std::vector<std::string> targets;
    ProjectsManager* projects = GetProjectsManager();
    NProject* existing = nullptr;
    if (projects != nullptr)
    {
        // The identifier comes first because it still matches after a project was moved or
        // renamed; the recorded path catches a listed project with another identifier.
        existing = projects->FindByIdentifier(description.GetFileIdentity().GetIdentifier());
        if (existing == nullptr)
            existing = projects->FindByPath(recorded);
    }
    const GlobalID& identity = description.GetFileIdentity().GetIdentifier();
    if (existing == nullptr)
    {
        NFilePath folder = recordedFolder;
        bool cancelled = false;
        bool replace = false;
        // The folder asked about is the one restored into.
        if (!AskRestoreDestination(folder, title, NStr(base.c_str()), identity, cancelled, replace))
            return false;
        return RestoreProjectFromArchive(folder, entryName, title, archive, extracted, names,
                                         targets, true, replace);
    }
    static const QuestionKey replaceKey;
    const NString& name = existing->GetName();
    if (AskQuestion(nullptr, replaceKey, mainTitle,
                    NString(NStr("Do you want to replace the project '"), name, NStr("'?")),
                    NString(NStr("The project '"), name, NStr("' already exists.")), NStr(""), true,
                    NStr("Yes"), NStr("No"), false, true))
    {
        // With the recorded path '/d/Rat/Rat.x' and an entry named 'Rat.x' the parent is '/d' and
        // the destination '/d/Rat'. An empty parent passes the check below and is refused by
        // RestoreProjectFromArchive.
        NFilePath parent;
        recordedFolder.GetFolder(parent);
        // The place comes from the archive: it is replaced only when it holds this project.
        const std::string destination = std::string(parent.GetText()) + "/" + base;
        if (!parent.IsEmpty() && HoldsAnything(destination) &&
            !HoldsOnlyProject(destination, identity))
        {
            ReportForeignFolder(title, NStr(destination.c_str()));
            return false;
        }
        return RestoreProjectFromArchive(parent, entryName, title, archive, extracted, names,
                                         targets, true, true);
    }
    // AskQuestion returns false both for 'No' and for a cancelled question. 'No' goes on to choose
    // another folder, while cancelling ends the import.
    if (NPopUpDialogManager::Get().IsQuestionCancelled())
        return false;
    NFilePath start;
    if (NWorkspace* workspace = GetWorkspace())
        start = workspace->GetLocations().projectsFolder;
    QSetFolderDialog dialog;
    if (!dialog.Run(title, NStr("Choose destination folder"), start, true, nullptr))
        return false;
    const NFilePath parent = dialog.GetFolder();
    const std::string destination = std::string(parent.GetText()) + "/" + base;
    bool replace = false;
    // The folder was picked by hand, so the user's yes is enough and HoldsOnlyProject is not
    // consulted. If a listed project still has the same identifier, OpenRestored gives the new
    // copy a fresh one.
    if (HoldsAnything(destination))
    {
        static const QuestionKey key;
        if (!AskReplaceFiles(key, title, NStr(destination.c_str())))
            return false;
        replace = true;
    }
    return RestoreProjectFromArchive(parent, entryName, title, archive, extracted, names, targets,
                                     true, replace);
}

/// Restores every file of the archive into a work folder and opens the project there through
/// the conversion of older projects; true when it opened.
bool ImportOldProject(const std::string& archive, const ProjectDescription& description)
{
    RestoreWorkFolder work;
    std::vector<std::string> names;
    std::vector<std::string> targets;
    // The null list stands for every entry. The converter is built from the full lists, so that
    // old paths can be matched to their new places.
    if (!PrepareRestoreFolder(work) ||
        !RestoreArchiveFiles(archive, work.GetPath(), nullptr, names, targets, 1))
        return false;
    // The stored path is looked up among the entry names, with either separator and, failing an
    // exact match, ignoring case. The same position in targets is the file to open.
    const int at = FindName(names, description.GetStoredPath().GetText());
    if (at < 0)
        return false;
    const BackupRestoreConvert converter(names, targets);
    return OpenRestoredProject(NStr("Import Project"), ToPath(targets[std::size_t(at)]), &converter,
                               true);
}
} // namespace

bool ImportProjectArchive(const NFilePath& archive)
{
    const NString title("Import Project");
    RestoreWorkFolder work;
    std::vector<std::string> names;
    std::vector<std::string> extracted;
    if (!ExtractEntriesOfKind(title, archive.GetText(), NStr("Project"), kProjectType, work, names,
                              extracted))
        return false;
    NFilePathArray entryPaths;
    NFilePathArray files;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        (void)entryPaths.Add(ToPath(names[i]));
        (void)files.Add(ToPath(extracted[i]));
    }
    NFilePath chosen;
    if (!ArchiveImportHost::Get().ChooseProject(title, NStr("Import"), entryPaths, files, chosen))
        return false;
    int index = -1;
    // The host hands back a path, which is matched to its entry here. The numbered folders of
    // ExtractEntriesOfKind keep the paths distinct; a path that is not among them leaves -1, and
    // nothing is restored.
    for (std::size_t i = 0; i < extracted.size(); ++i)
        if (chosen.IsEqual(ToPath(extracted[i])))
            index = int(i);
    int count = 0;
    ProjectDescription description;
    bool needsConversion = false;
    if (index >= 0 && ReadProjectInfo(chosen, description, needsConversion))
    {
        // ImportCurrentProject uses the entry name and the extracted file and unpacks what the
        // project lists; ImportOldProject needs neither and unpacks the whole archive into a work
        // folder of its own.
        const bool restored =
            needsConversion ? ImportOldProject(archive.GetText(), description)
                            : ImportCurrentProject(archive.GetText(), names[std::size_t(index)],
                                                   chosen, description);
        count += restored ? 1 : 0;
    }
    work.Delete();
    if (count > 0)
        ShowMessage(nullptr, NMessageKind::Information, title, NStr("Successfully restored"),
                    NString(NStr(std::to_string(count).c_str()), NStr(" projects were restored.")),
                    -1);
    else
        ShowMessage(nullptr, NMessageKind::Information, title,
                    NStr("No project have been restored."), NStr(""), -1);
    return count > 0;
}
