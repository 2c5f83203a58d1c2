/*
 * Runs the project commands: creating, opening, removing, converting, exporting and importing
 * projects and match sets. Some executes just forward to a command function elsewhere, while the
 * export and match-set import ones read the listed projects first, let the user choose and then
 * process the choice. Imports end by updating the highlights of the workspace window.
 * InstallProjectCommandExecutes binds the executes and also installs the archive, dialog and
 * startup hooks that other parts of the program call.
 */
#include "app/ProjectCommandExecutes.h"

#include "app/CommandExecutes.h"
#include "app/OpenFiles.h"
#include "base/NFilePathArray.h"
#include "base/NFileType.h"
#include "legacy/ProjectConvertor.h"
#include "project/MatchSetImport.h"
#include "project/NPopulation.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/ProjectExport.h"
#include "project/ProjectImport.h"
#include "project/PropertiesDlg.h"
#include "ui/QLoadFileDialog.h"
#include "workspace/ArchiveImportWindowHost.h"
#include "workspace/ImportFileInWorkspaceDlg.h"
#include "workspace/NWorkspaceView.h"
#include "workspace/NWorkspaceWindow.h"
#include "workspace/ProjectCommands.h"

#include <algorithm>
#include <vector>

namespace
{
bool NewProject(NCmd&, CommandContext&)
{
    return RunNewProjectCommand();
}

bool OpenProject(NCmd&, CommandContext&)
{
    return RunOpenProjectCommand();
}

bool BatchConvert(NCmd&, CommandContext&)
{
    (void)BatchConvertCommand();
    return true;
}

bool RemoveProject(NCmd&, CommandContext&)
{
    return RunRemoveProjectCommand();
}

// Does nothing while no workspace window exists, so imports can call it unconditionally.
void UpdateHighlights()
{
    if (NWorkspaceWindow* window = NWorkspaceWindow::Get())
        window->UpdateHighlights();
}

/// The choices of "all projects of the project list" offer every listed project: those not yet
/// read are read first.
void ReadAllProjects(NWorkspace& workspace)
{
    (void)workspace.GetProjects().EnsureReadAll();
}

bool ExportProject(NCmd&, CommandContext&)
{
    NWorkspace* workspace = GetWorkspace();
    std::vector<NProject*> chosen;
    if (workspace != nullptr)
        ReadAllProjects(*workspace);
    // Without a workspace the test stops at its first part and nothing is exported; the command
    // still returns true.
    if (workspace != nullptr &&
        workspace->SelectProjects(NStr("Export Project"), NStr("Choose projects to export."),
                                  chosen, false, true, nullptr))
        ExportProjects(chosen);
    return true;
}

bool ImportProject(NCmd&, CommandContext&)
{
    ImportProjectArchiveCommand();
    UpdateHighlights();
    return true;
}

bool ImportMatchSet(NCmd&, CommandContext&)
{
    const NString title("Import MatchSet");
    NDynamicArray<NFileType::Type> types;
    (void)types.Add(30);
    (void)types.Add(33);
    QLoadFileDialog dialog(title, nullptr, types, 1);
    NWorkspace* workspace = GetWorkspace();
    // The workspace is tested first, so no file dialog appears when there is nowhere to import to.
    if (workspace == nullptr || !dialog.Run() || dialog.GetPaths().GetCount() == 0)
        return true;
    // One archive is imported per command: the first path is copied, and its name goes into the
    // question for the project.
    const NFilePath archive = *dialog.GetPaths()[0];
    NString name;
    archive.GetNameOf(name);
    ReadAllProjects(*workspace);
    std::vector<NProject*> chosen;
    if (!workspace->SelectProjects(
            title,
            NString(NStr("Choose in which project you want to import '"), name, NStr("'.")),
            chosen, false, false, nullptr))
        return true;
    // Reading front relies on SelectProjects answering true only with at least one project chosen.
    ImportMatchSetArchive(title, archive, *chosen.front());
    UpdateHighlights();
    return true;
}

/// Archives opened in the image area.
class ProgramArchiveImport : public ArchiveImport
{
public:
    void ImportProjectArchives(const NFilePathArray& paths) override
    {
        // The result of each import is ignored, so the loop goes on to the next path; the
        // highlights are updated once, after the last one.
        for (const NFilePath* path : paths)
            (void)ImportProjectArchive(*path);
        UpdateHighlights();
    }
    // Asks for one destination project, and all the given archives go into it. An empty path list
    // returns before any project is read or asked for.
    void ImportMatchSetArchives(const NFilePathArray& paths) override
    {
        NWorkspace* workspace = GetWorkspace();
        if (workspace == nullptr || paths.GetCount() == 0)
            return;
        const NString title("Import MatchSet");
        ReadAllProjects(*workspace);
        std::vector<NProject*> chosen;
        if (!workspace->SelectProjects(title, NStr("Choose a destination project."), chosen, false,
                                       false, nullptr))
            return;
        for (const NFilePath* path : paths)
            ImportMatchSetArchive(title, *path, *chosen.front());
        UpdateHighlights();
    }
};

bool ExportMatchSet(NCmd&, CommandContext&)
{
    NWorkspace* workspace = GetWorkspace();
    std::vector<NPopulation*> chosen;
    if (workspace != nullptr)
        ReadAllProjects(*workspace);
    if (workspace == nullptr ||
        !workspace->SelectMatchSets(NStr("Export MatchSet"), NStr("Choose matchSets to export"),
                                    chosen, false, true, nullptr))
        return true;
    // One archive per project, projects in the order of their first match set in the choice.
    std::vector<std::vector<NPopulation*>> groups;
    // Choosing A1, B1 and A2 from projects A and B builds the groups {A1, A2} and {B1}, hence two
    // archives.
    for (NPopulation* matchSet : chosen)
    {
        // A group is created with its first match set inside, so front always exists and stands
        // for the project of the whole group.
        auto group = std::find_if(groups.begin(), groups.end(), [matchSet](const auto& g) {
            return g.front()->GetProject() == matchSet->GetProject();
        });
        if (group == groups.end())
            groups.push_back({matchSet});
        else
            group->push_back(matchSet);
    }
    for (const std::vector<NPopulation*>& group : groups)
        (void)ExportMatchSets(NStr("Export MatchSet"), group);
    return true;
}

// "Add Files to Project" makes a new project through the same dialog as "New Project".
bool AskNewProject(NString& name, NString& comment, NFilePath& path)
{
    // Without a workspace window the answer is false, the same as when the dialog gives no
    // project.
    NWorkspaceWindow* window = NWorkspaceWindow::Get();
    return window != nullptr && window->GetView().NewProjectDialog(name, comment, path);
}
} // namespace

// Has to run before these commands can be executed through CommandExecutes. The numbers must match
// those of the commands, as nothing here checks them.
void InstallProjectCommandExecutes()
{
    CommandExecutes::Set(41058, NewProject);
    CommandExecutes::Set(41059, OpenProject);
    CommandExecutes::Set(41061, RemoveProject);
    CommandExecutes::Set(41062, ExportProject);
    CommandExecutes::Set(41063, ImportProject);
    CommandExecutes::Set(41065, ImportMatchSet);
    CommandExecutes::Set(41066, ExportMatchSet);
    CommandExecutes::Set(40395, BatchConvert);
    InstallOldProjectConversion();
    InstallArchiveImportWindowHost();
    // Static because Install is given its address and the object has to outlive this function.
    static ProgramArchiveImport archives;
    (void)ArchiveImport::Install(&archives);
    InstallProjectPropertiesDialog();
    InstallProjectSheetsGuard();
    (void)ImportFileInWorkspaceDlg::InstallNewProjectAsker(AskNewProject);
    // A new project is filled through the image area's "Open Files", match-set files offered.
    SetStartupOpenFiles([] { (void)OpenFilesWithProjects(); });
}
