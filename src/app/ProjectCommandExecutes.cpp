#include "app/ProjectCommandExecutes.h"

#include "app/CommandExecutes.h"
#include "app/OpenFiles.h"
#include "project/PropertiesDlg.h"
#include "workspace/ImportFileInWorkspaceDlg.h"
#include "workspace/NWorkspaceView.h"
#include "workspace/NWorkspaceWindow.h"
#include "workspace/ProjectCommands.h"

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
    InstallProjectPropertiesDialog();
    InstallProjectSheetsGuard();
    (void)ImportFileInWorkspaceDlg::InstallNewProjectAsker(AskNewProject);
    // A new project is filled through the image area's "Open Files", match-set files offered.
    SetStartupOpenFiles([] { (void)OpenFilesWithProjects(); });
}
