#include "app/ProjectCommandExecutes.h"

#include "app/CommandExecutes.h"
#include "app/OpenFiles.h"
#include "project/PropertiesDlg.h"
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
} // namespace

void InstallProjectCommandExecutes()
{
    CommandExecutes::Set(41058, NewProject);
    CommandExecutes::Set(41059, OpenProject);
    CommandExecutes::Set(41061, RemoveProject);
    InstallProjectPropertiesDialog();
    InstallProjectSheetsGuard();
    // The image area's "Open Files" with the match-set types is not built yet: the MS data
    // files are offered.
    SetStartupOpenFiles([] { (void)OpenMSDataFiles(); });
}
