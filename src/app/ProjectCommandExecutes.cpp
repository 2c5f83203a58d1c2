#include "app/ProjectCommandExecutes.h"

#include "app/CommandExecutes.h"
#include "app/OpenFiles.h"
#include "project/NPopulation.h"
#include "project/NWorkspace.h"
#include "project/ProjectExport.h"
#include "project/PropertiesDlg.h"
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

bool RemoveProject(NCmd&, CommandContext&)
{
    return RunRemoveProjectCommand();
}

bool ExportProject(NCmd&, CommandContext&)
{
    NWorkspace* workspace = GetWorkspace();
    std::vector<NProject*> chosen;
    if (workspace != nullptr &&
        workspace->SelectProjects(NStr("Export Project"), NStr("Choose projects to export."),
                                  chosen, false, true, nullptr))
        ExportProjects(chosen);
    return true;
}

bool ExportMatchSet(NCmd&, CommandContext&)
{
    NWorkspace* workspace = GetWorkspace();
    std::vector<NPopulation*> chosen;
    if (workspace == nullptr ||
        !workspace->SelectMatchSets(NStr("Export MatchSet"), NStr("Choose matchSets to export"),
                                    chosen, false, true, nullptr))
        return true;
    // One archive per project, projects in the order of their first match set in the choice.
    std::vector<std::vector<NPopulation*>> groups;
    for (NPopulation* matchSet : chosen)
    {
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
    NWorkspaceWindow* window = NWorkspaceWindow::Get();
    return window != nullptr && window->GetView().NewProjectDialog(name, comment, path);
}
} // namespace

void InstallProjectCommandExecutes()
{
    CommandExecutes::Set(41058, NewProject);
    CommandExecutes::Set(41059, OpenProject);
    CommandExecutes::Set(41061, RemoveProject);
    CommandExecutes::Set(41062, ExportProject);
    CommandExecutes::Set(41066, ExportMatchSet);
    InstallProjectPropertiesDialog();
    InstallProjectSheetsGuard();
    (void)ImportFileInWorkspaceDlg::InstallNewProjectAsker(AskNewProject);
    // A new project is filled through the image area's "Open Files", match-set files offered.
    SetStartupOpenFiles([] { (void)OpenFilesWithProjects(); });
}
