#include "workspace/ProjectCommands.h"

#include "base/NDynamicArray.h"
#include "base/NFilePathArray.h"
#include "base/NFolder.h"
#include "base/NStr.h"
#include "command/CommandContext.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/ProjectDialogsPresenter.h"
#include "sheets/SheetsManager.h"
#include "workspace/NWorkspaceView.h"
#include "workspace/NWorkspaceWindow.h"
#include "workspace/WorkspaceItems.h"

#include <utility>
#include <vector>

namespace
{
constexpr int kOpenProjectCommand = 41059;

std::function<void()>& StartupOpenFiles()
{
    static std::function<void()> openFiles;
    return openFiles;
}

// Where the next new project is proposed; empty until the first one of the run.
NFolder& NewProjectLocation()
{
    static NFolder location;
    return location;
}

class SheetsGuard : public ProjectSheetsGuard
{
public:
    bool IsShowingProject(const NProject& project) override
    {
        SheetsManager* sheets = GetSheetsManager();
        if (sheets == nullptr)
            return false;
        NDynamicArray<Sheet*> showing;
        sheets->GetSheetsShowingProject(&project, showing);
        return showing.GetCount() > 0;
    }
};

NWorkspaceView* GetView()
{
    NWorkspaceWindow* window = NWorkspaceWindow::Get();
    return window != nullptr && window->GetTree() != nullptr ? &window->GetView() : nullptr;
}
} // namespace

bool NWorkspaceView::NewProjectDialog(NString& name, NString& comment, NFilePath& path)
{
    NFolder& location = NewProjectLocation();
    if (location.IsEmpty())
        GetProjectsFolderOfWorkspace(location);
    if (!ProjectDialogsPresenter::Get().CreateProject(NStr("New Project"), location, name,
                                                      comment, path))
        return false;
    NFilePath folder;
    path.GetFolder(folder);
    NFilePath parent;
    folder.GetFolder(parent);
    location.Set(NFilePath::Empty(), parent.GetString());
    return true;
}

NProject* NWorkspaceView::NewProject()
{
    NString name;
    NString comment;
    NFilePath path;
    if (!NewProjectDialog(name, comment, path))
        return nullptr;
    return CreateProject(name, comment, path);
}

void NWorkspaceWindow::OfferStartupProject()
{
    NWorkspace* workspace = GetWorkspace();
    if (workspace == nullptr || !workspace->GetVisibleProjects().empty())
        return;
    if (workspace->GetProjects().GetCount() > 0)
    {
        if (NCmd* command = NCommandManager::Instance().FindCommand(kOpenProjectCommand))
        {
            CommandContext context;
            (void)command->Execute(context);
        }
        return;
    }
    if (m_view != nullptr && m_view->NewProject() != nullptr)
        RunStartupOpenFiles();
}

bool RunNewProjectCommand()
{
    NWorkspaceView* view = GetView();
    if (view == nullptr)
        return false;
    (void)view->NewProject();
    return true;
}

bool RunOpenProjectCommand()
{
    NWorkspaceView* view = GetView();
    ProjectsManager* projects = GetProjectsManager();
    if (view == nullptr || projects == nullptr)
        return false;
    NFilePathArray paths;
    if (!ProjectDialogsPresenter::Get().ChooseProjects(NStr("Open Projects"), NStr("Open"), true,
                                                       paths) ||
        paths.GetCount() == 0)
        return false;
    std::vector<NProject*> chosen;
    for (const NFilePath* path : paths)
        if (NProject* project = projects->FindByPath(*path))
            chosen.push_back(project);
    for (NProject* project : chosen)
    {
        QProjectItem* item = view->FindProjectItem(project);
        if (item == nullptr)
            item = view->AddProjectItem(project, nullptr);
        if (item != nullptr)
            item->ExpandAll();
    }
    return true;
}

bool RunRemoveProjectCommand()
{
    NWorkspaceView* view = GetView();
    NWorkspace* workspace = GetWorkspace();
    if (view == nullptr || workspace == nullptr)
        return false;
    std::vector<NProject*> chosen;
    if (workspace->SelectProjects(NStr("Close Project"), NStr("Choose projects to close."),
                                  chosen, true, true, nullptr))
        for (NProject* project : chosen)
        {
            if (QProjectItem* item = view->FindProjectItem(project))
                (void)view->CloseProjectItem(*item);
            else
                workspace->RemoveVisibleProject(project);
        }
    view->GetWindow().UpdateHighlights();
    return true;
}

void SetStartupOpenFiles(std::function<void()> openFiles)
{
    StartupOpenFiles() = std::move(openFiles);
}

void RunStartupOpenFiles()
{
    if (StartupOpenFiles())
        StartupOpenFiles()();
}

void InstallProjectSheetsGuard()
{
    static SheetsGuard guard;
    (void)ProjectSheetsGuard::Install(&guard);
}
