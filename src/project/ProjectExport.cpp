/*
 * Packs the files of projects or match sets into one archive that the user chooses. The two export
 * commands save the workspace, ask for a path and pass the work on; the archiving functions
 * collect paths, add them to a Zip under a progress display, publish it and then list what did not
 * go in. A file that cannot be added does not stop the rest: its path joins a list of failures,
 * which makes the final result false.
 */
#include "project/ProjectExport.h"

#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NFilePathArray.h"
#include "base/NFileType.h"
#include "base/QuestionKey.h"
#include "project/CUnzipper.h"
#include "project/CZipper.h"
#include "project/NPopulation.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/ProjectPaths.h"
#include "ui/QSaveFileDialog.h"
#include "ui/ShowProgress.h"

#include <memory>

namespace
{
constexpr NFileType::Type kProjectExportType = 28;
constexpr NFileType::Type kMatchSetExportType = 30;

std::vector<std::string> ToStrings(const NFilePathArray& paths)
{
    std::vector<std::string> out;
    for (int i = 0; i < paths.GetCount(); ++i)
        out.emplace_back(paths[i]->GetText());
    return out;
}

// The result of the save is dropped: an export goes on even when the workspace does not save.
void SaveWorkspace()
{
    if (NWorkspace* workspace = GetWorkspace())
        (void)workspace->Save();
}
} // namespace

void ReportFilesNotArchived(const NBaseString& title, const std::vector<std::string>& failed)
{
    if (failed.empty())
        return;
    std::string text = "Error while files were added to backup ( missing or unreadable files):\n";
    for (const std::string& path : failed)
        text += path + "\n";
    ShowMessage(nullptr, NMessageKind::Error, title, NString(text.c_str()), NStr(""), -1);
}

bool ArchiveProjectFiles(const NBaseString&, Zip& archive, NProject& project,
                         std::vector<std::string>& failed, ShowProgress* progress)
{
    (void)project.EnsureRead();
    NFilePathArray paths;
    CollectProjectFiles(project, paths);
    archive.AddFiles(ToStrings(paths), &failed, progress);
    // The caller's list grows over several calls, so after one project with a failure the answer
    // is false for the following ones too. ArchiveProjects therefore ignores it and looks at the
    // list once at the end.
    return failed.empty();
}

bool ArchiveProjects(const NBaseString& title, const std::vector<NProject*>& projects,
                     const NFilePath& archivePath)
{
    const NString message(title, NStr(". Please wait..."));
    // These paths only give the progress display its number of steps; ArchiveProjectFiles collects
    // each project's files again after reading it.
    NFilePathArray all;
    for (const NProject* project : projects)
        CollectProjectFiles(*project, all);
    ShowProgress progress(title, message, all.GetCount(), false, 0.1, true, false, -1,
                          ShowProgress::kStatusBar);
    std::unique_ptr<Zip> zip = OpenArchiveForWriting(archivePath.GetText());
    if (zip == nullptr)
        return false;
    std::vector<std::string> failed;
    const int count = int(projects.size());
    for (int i = 0; i < count; ++i)
    {
        NProject& project = *projects[std::size_t(i)];
        // The second of three projects (i = 1, count = 3) gives "(2/3)".
        const std::string step = "(" + std::to_string(i + 1) + "/" + std::to_string(count) + ")";
        progress.SetTitle(NString(title, NStr(step.c_str())));
        progress.SetMessage(
            NString(NStr("Backing up project '"), project.GetName(), NStr("'. Please wait...")));
        (void)ArchiveProjectFiles(title, *zip, project, failed, &progress);
    }
    // Publish must come before the reset, which destroys the archive object. Both come before the
    // boxes, so the object is gone while the user reads them.
    const bool published = zip->Publish();
    zip.reset();
    ReportFilesNotArchived(title, failed);
    if (!published)
        ShowMessage(nullptr, NMessageKind::Error, title, NStr("Error while generating archive"),
                    NStr("Please try to backup project again."), -1);
    // False does not mean that there is no archive: a published one that lacks a single file also
    // gives false.
    return published && failed.empty();
}

void ExportProjects(const std::vector<NProject*>& projects)
{
    const NString title("Export Project");
    if (projects.empty())
        return;
    // Done before the question, so the workspace is saved even when the user then answers No.
    SaveWorkspace();
    static const QuestionKey key;
    const NString question =
        projects.size() == 1
            ? NString(NStr("Are you sure you want to export project '"), projects[0]->GetName(),
                      NStr("' ?"))
            : NString(NStr("Are you sure you want to export "),
                      NStr(std::to_string(projects.size()).c_str()), NStr(" project ?"));
    if (!AskQuestion(nullptr, key, title, question, NStr(""), NStr(""), true, NStr("Yes"),
                     NStr("No"), false, false))
        return;
    NFilePath path;
    const NString name = projects.size() == 1 ? NString(projects[0]->GetName()) : NString("Export");
    if (!AskSaveFilePath(nullptr, title, name, kProjectExportType, path, true))
        return;
    (void)ArchiveProjects(title, projects, path);
}

bool ArchiveFiles(const NBaseString& title, const NFilePath& archivePath,
                  const std::vector<std::string>& paths)
{
    ShowProgress progress(title, NString(title, NStr(". Please wait...")), int(paths.size()), false,
                          0.1, true, false, -1, ShowProgress::kStatusBar);
    std::unique_ptr<Zip> zip = OpenArchiveForWriting(archivePath.GetText());
    if (zip == nullptr)
        return false;
    std::vector<std::string> failed;
    zip->AddFiles(paths, &failed, &progress);
    const bool published = zip->Publish();
    zip.reset();
    ReportFilesNotArchived(title, failed);
    return published && failed.empty();
}

bool ExportMatchSets(const NBaseString& title, const std::vector<NPopulation*>& matchSets)
{
    if (matchSets.empty())
        return false;
    SaveWorkspace();
    // The suggested name: one match set "A" gives "Export_A"; several give "Export_" and the name
    // of the first one's project, or "Export_" alone when the first has no project.
    NString name("Export_");
    if (matchSets.size() == 1)
        name = NString(name, matchSets[0]->GetName());
    else if (const NProject* project = matchSets[0]->GetProject())
        name = NString(name, project->GetName());
    NFilePathArray paths;
    for (const NPopulation* matchSet : matchSets)
        CollectMatchSetFiles(*matchSet, paths);
    NFilePath path;
    if (!AskSaveFilePath(nullptr, title, name, kMatchSetExportType, path, true))
        return false;
    // ArchiveFiles has already listed the files that failed, so the box below can be the second
    // one the user sees. Leaving the file dialog answers false earlier, without a box.
    const bool ok = ArchiveFiles(title, path, ToStrings(paths));
    if (!ok)
        ShowMessage(nullptr, NMessageKind::Error, title, NStr("Error while exporting matchSets."),
                    NStr(""), -1);
    return ok;
}
