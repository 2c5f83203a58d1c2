/*
 * Finds project files below a folder, lets the user pick among them and opens the picked ones in
 * the workspace, passing a destination folder for converted projects. BatchConvertCommand drives
 * this: BatchConvertProjects searches, drops projects that are already open, filters by version
 * and returns two parallel vectors, the paths and their needs-conversion flags. The choice goes
 * through an installable chooser, with ChooseWithList as the fallback, and travels as indices into
 * the candidate list.
 */
#include "legacy/ProjectConvertor.h"

#include "base/NFilePathArray.h"
#include "base/NFileType.h"
#include "base/NStr.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/ProjectListDialog.h"
#include "ui/QSetFolderDialog.h"
#include "ui/ShowProgress.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace
{

constexpr NFileType::Type kProjectFileType = 18;

// The chooser sits in a function static, so it is constructed on first use, even if something
// installs one during static initialisation. An empty one means ChooseWithList.
ProjectsChooser& InstalledProjectsChooser()
{
    static ProjectsChooser chooser;
    return chooser;
}

bool ChooseWithList(const NBaseString& title, const std::vector<NFilePath>& candidates,
                    std::vector<int>& chosen)
{
    NFilePathArray paths;
    for (const NFilePath& path : candidates)
        (void)paths.Add(path);
    ProjectListDialog dialog(title, NStr("Add"));
    NFilePathArray out;
    if (!dialog.ChooseProjects(paths, paths, out))
        return false;
    // The dialog gives back paths, while the caller needs indices to find the matching flags, so
    // each path is looked up among the candidates. Sorting restores candidate order: picks of 2
    // and then 0 become 0, 2. A cancelled dialog leaves chosen untouched.
    chosen.clear();
    for (const NFilePath* path : out)
        for (std::size_t i = 0; i < candidates.size(); ++i)
            if (candidates[i].IsEqual(*path))
                chosen.push_back(int(i));
    std::sort(chosen.begin(), chosen.end());
    return true;
}

/// The projects folder, for a folder not chosen yet in this run.
void Prepare(NFilePath& folder)
{
    // A folder chosen earlier is kept. Without a workspace it stays empty.
    if (folder.IsEmpty())
        if (NWorkspace* workspace = GetWorkspace())
            folder = workspace->GetLocations().projectsFolder;
}

/// Sticks once Esc was pressed in the search's progress.
struct SearchState
{
    ShowProgress* progress;
    bool cancelled = false;

    // Once true, the answer stays true, so each level of the recursion unwinds after a single key
    // press. With a null progress the search cannot be cancelled.
    bool Cancelled()
    {
        if (!cancelled && progress != nullptr && progress->EscapePressed())
            cancelled = true;
        return cancelled;
    }
};

// Returns false only on cancelling, and what was found until then stays in out. A folder that
// can't be read, or fails midway, merely ends its own listing; entries already collected are still
// used. The extension must be lower case and without its dot.
bool Search(const std::string& extension, const fs::path& folder, std::vector<NFilePath>& out,
            SearchState& state)
{
    if (state.Cancelled())
        return false;
    if (state.progress != nullptr)
        state.progress->SetMessage(NStr(folder.c_str()));
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        // Looks at the entry itself and not at a link's target, so linked folders are not entered
        // and a link to a parent can't cause endless recursion.
        const fs::file_status status = it->symlink_status(error);
        if (error)
            break;
        const fs::path& path = it->path();
        if (fs::is_directory(status))
            folders.push_back(path);
        else if (fs::is_regular_file(status) || fs::is_symlink(status))
        {
            std::string ext = path.extension().string();
            if (!ext.empty())
                ext.erase(0, 1);
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            // This check does follow links: a link to a project file is accepted, while one to a
            // folder or to nothing is not. "Run.ABC" was reduced to "abc" for the comparison.
            if (ext == extension && fs::is_regular_file(path, error))
                files.push_back(path);
        }
    }
    // Directory iteration has no defined order, so sorting makes the result repeatable. Both lists
    // are then walked backwards: files a and b are added as b, a, followed by the subfolders from
    // last to first.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        out.push_back(NFilePath(NFilePath(), NStr(it->c_str())));
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        if (!Search(extension, *it, out, state))
            return false;
    return true;
}

} // namespace

ProjectsChooser InstallProjectsChooser(ProjectsChooser chooser)
{
    // The previous chooser is returned so that a caller can put it back after a temporary
    // replacement.
    ProjectsChooser previous = std::move(InstalledProjectsChooser());
    InstalledProjectsChooser() = std::move(chooser);
    return previous;
}

bool FindProjectFiles(const std::string& extension, const std::string& folder,
                      std::vector<NFilePath>& out, ShowProgress* progress)
{
    std::string lower = extension;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    SearchState state{progress};
    return Search(lower, fs::path(folder), out, state);
}

// Fills paths and needsConversion in step, and returns true only if at least one path is left. Bit
// 1 of mode keeps projects that need conversion and bit 2 those that don't, so 3 keeps both and 0
// keeps none. With noDialog the given folder is searched and all remaining candidates are taken;
// otherwise folder is also an output, changed once its dialog is accepted.
bool BatchConvertProjects(const NBaseString& title, int mode, bool noDialog, NFilePath& folder,
                          std::vector<NFilePath>& paths, std::vector<bool>& needsConversion)
{
    paths.clear();
    needsConversion.clear();
    if (!noDialog)
    {
        QSetFolderDialog dialog;
        if (!dialog.Run(title, NStr("Search projects in the choosen folder and all its subfolders."),
                        folder, true, nullptr))
            return false;
        folder = dialog.GetFolder();
    }
    std::vector<NFilePath> found;
    {
        // The inner block ends the progress display before the selection dialog opens. The search
        // result is ignored on purpose: after Esc, the files found so far are still offered.
        CyclicShowProgress progress(NStr("Search"), NStr("Searching..."), true, 0.5, false, false,
                                    -1, ShowProgress::kStatusBar);
        const NString& extension = NFileType::GetInfo(kProjectFileType).extension;
        (void)FindProjectFiles(extension.GetText(), folder.GetText(), found, &progress);
    }
    ProjectsManager* projects = GetProjectsManager();
    std::vector<NFilePath> candidates;
    for (const NFilePath& path : found)
        if (projects == nullptr || projects->FindByPath(path) == nullptr)
            candidates.push_back(path);
    if (candidates.empty())
        return false;
    std::vector<bool> flags(candidates.size());
    // Runs backwards so that an erase shifts only entries already visited. Both vectors are erased
    // at the same position, which keeps flags[i] belonging to candidates[i]. The decrement inside
    // the condition lets the unsigned index stop after 0.
    for (std::size_t i = candidates.size(); i-- > 0;)
    {
        std::int32_t version = 0;
        const bool needs = NProject::CheckVersion(candidates[i], version, false);
        const bool keep = ((mode & 1) != 0 && needs) || ((mode & 2) != 0 && !needs);
        if (keep)
        {
            flags[i] = needs;
            continue;
        }
        candidates.erase(candidates.begin() + std::ptrdiff_t(i));
        flags.erase(flags.begin() + std::ptrdiff_t(i));
    }
    std::vector<int> chosen;
    if (noDialog)
    {
        for (std::size_t i = 0; i < candidates.size(); ++i)
            chosen.push_back(int(i));
    }
    else
    {
        if (candidates.empty())
            return false;
        // A chooser must fill chosen with indices below candidates.size(), as they are used
        // directly in the loop below.
        const bool ok = InstalledProjectsChooser()
                            ? InstalledProjectsChooser()(title, candidates, chosen)
                            : ChooseWithList(title, candidates, chosen);
        if (!ok)
            return false;
    }
    for (int index : chosen)
    {
        paths.push_back(candidates[std::size_t(index)]);
        needsConversion.push_back(flags[std::size_t(index)]);
    }
    return !paths.empty();
}

bool BatchConvertCommand()
{
    // The folders of the last batch, for the program run.
    static NFilePath searchFolder;
    static NFilePath destinationFolder;
    Prepare(searchFolder);
    Prepare(destinationFolder);
    const NStr title("Batch File Conversion");
    std::vector<NFilePath> paths;
    std::vector<bool> needsConversion;
    if (!BatchConvertProjects(title, 3, false, searchFolder, paths, needsConversion))
        return false;
    // The destination is asked for only if some chosen project needs conversion. Otherwise
    // OpenProject gets the remembered folder.
    if (std::find(needsConversion.begin(), needsConversion.end(), true) != needsConversion.end())
    {
        QSetFolderDialog dialog;
        if (!dialog.Run(title, NStr("Choose destination folder for converted projects"),
                        destinationFolder, true, nullptr))
            return false;
        destinationFolder = dialog.GetFolder();
    }
    NWorkspace* workspace = GetWorkspace();
    ProjectsManager* projects = GetProjectsManager();
    if (workspace == nullptr || projects == nullptr)
        return false;
    const std::vector<NProject*>& visible = workspace->GetVisibleProjects();
    // Each project is added with the one before it as its reference. With A and B visible and X
    // and Y opened, the calls get (X, B) and then (Y, X), so the batch keeps its order.
    NProject* previous = visible.empty() ? nullptr : visible.back();
    for (const NFilePath& path : paths)
    {
        bool failed = false;
        NProject* project =
            projects->OpenProject(path, true, false, nullptr, &failed, destinationFolder);
        if (project != nullptr)
        {
            workspace->AddVisibleProject(project, previous);
            if (WorkspaceTreeState* tree = workspace->GetTreeState())
                tree->AddProjectItem(*project);
            previous = project;
        }
        // A reported failure ends the batch, but projects opened before it stay visible and the
        // workspace is still saved. A null project without the failed flag is just skipped and
        // leaves previous as it was.
        if (failed)
            break;
    }
    (void)workspace->Save();
    return true;
}
