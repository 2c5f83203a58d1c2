/*
 * Runs the commands that create, open and remove projects, and offers a project at start-up. A
 * command asks ReadScriptValues whether a running script gives its parameters, lacks them, or
 * leaves the choice to the user; answers from a dialog are recorded in the same parameter layout
 * that a script is read with. The resulting projects are passed to the NWorkspaceView, and MarkRun
 * enters the run in the history. The folder proposed for new projects and the start-up callback
 * live in function-local statics, shared by later calls.
 */
#include "workspace/ProjectCommands.h"

#include "base/NDynamicArray.h"
#include "base/NFilePathArray.h"
#include "base/NFolder.h"
#include "base/NInputXML.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "command/CommandContext.h"
#include "command/EmptyUndo.h"
#include "command/NAction.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NParameterList.h"
#include "project/CreateProjectDlg.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/ProjectDialogsPresenter.h"
#include "sheets/SheetsManager.h"
#include "workspace/NWorkspaceView.h"
#include "workspace/NWorkspaceWindow.h"
#include "workspace/WorkspaceItems.h"

#include <memory>
#include <utility>
#include <vector>

namespace
{
constexpr int kOpenProjectCommand = 41059;

std::function<void()>& StartupOpenFiles()
{
    // Built on first use, so the callback can be set whatever the order in which static objects of
    // other files are built.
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
    // The tree is tested first because the window's GetView dereferences its view, which a window
    // without a tree does not have.
    return window != nullptr && window->GetTree() != nullptr ? &window->GetView() : nullptr;
}

/// What "New Project" runs with: the new project's name, comment and file.
class NewProjectParam : public NParameterList::Def
{
public:
    NewProjectParam()
    {
        // The order is a contract: RunNewProjectCommand reads and writes these entries by index, 0
        // for the name, 1 for the comment and 2 for the path.
        AddString(NStr("Name"), NStr(""), false);
        AddString(NStr("Comment"), NStr(""), true)->SetOptional(true);
        AddFilePath(NStr("File Path"), NFilePath(), false);
    }
    [[nodiscard]] static const NewProjectParam& Instance()
    {
        static const NewProjectParam instance;
        return instance;
    }
};

/// The projects "Open Project" and "Remove Project" chose, by name.
class ProjectNamesParam : public NParameterList::Def
{
public:
    ProjectNamesParam()
    {
        SetName(NStr("Projects"));
        // One entry holding a list of names; it must stay at index 0, where RecordProjectNames and
        // ProjectsOfScript cast it to a parameter list.
        AddStringValues(NStr("Project Name"), NStr(""), false);
    }
    [[nodiscard]] static const ProjectNamesParam& Instance()
    {
        static const ProjectNamesParam instance;
        return instance;
    }
};

enum class ScriptValues
{
    Read,    // the running script gave them, and they are recorded
    Missing, // a script runs but did not give them: the command does nothing
    Ask,     // no script, or its element stops for the user: ask, then record
};

ScriptValues ReadScriptValues(NParameterList& list)
{
    NCommandManager& manager = NCommandManager::Instance();
    if (manager.GetScriptParameters(list))
        return ScriptValues::Read;
    // Looked at only after the parameters were not found: no reader or a stop node gives Ask, a
    // reader at another node gives Missing.
    const NInputXML* reader = manager.GetScriptReader();
    return reader != nullptr && !IsStopNode(reader->GetNode()) ? ScriptValues::Missing
                                                                : ScriptValues::Ask;
}

/// The run shows in the history with its recorded values; nothing outside a recording (the
/// start-up offer runs "Open Project" directly).
void MarkRun()
{
    if (NCmd* command = NCommandManager::Instance().GetRecorder())
        (void)EmptyUndo::Create(command);
}

void RecordProjectNames(const std::vector<NProject*>& projects)
{
    // Projects are recorded by name because ProjectsOfScript looks them up by name.
    const std::unique_ptr<NParameterList> list = ProjectNamesParam::Instance().NewList();
    NStringArray names;
    for (const NProject* project : projects)
        (void)names.Add(project->GetName());
    static_cast<NParameterList*>(list->GetAt(0))->SetStrings(names);
    NCommandManager::Instance().RecordParameters(*list);
}

/// The projects a script names, in its order, each as find gives it; false when it names none
/// or one that find does not give.
template <class Find>
bool ProjectsOfScript(NParameterList& list, Find find, std::vector<NProject*>& out)
{
    NStringArray names;
    static_cast<const NParameterList*>(list.GetAt(0))->GetStrings(names);
    if (names.GetCount() == 0)
        return false;
    for (const NString* name : names)
    {
        NProject* project = find(*name);
        // One unresolved name fails the whole list. With names A, B, C and B unknown, out already
        // holds A, so callers must drop it when false comes back.
        if (project == nullptr)
            return false;
        out.push_back(project);
    }
    return true;
}

/// A scripted new project is made only where the dialog would have made it: a valid name
/// that no project has, and a file that does not exist yet (never written over).
bool CanCreateFromScript(const NBaseString& name, const NFilePath& path)
{
    ProjectsManager* projects = GetProjectsManager();
    // The tests run left to right, so the disk is asked only about a path that is not empty.
    // Without a projects manager no name counts as taken.
    return !name.IsEmpty() && !CreateProjectDlg::HasForbiddenCharacter(name) &&
           !path.IsEmpty() && !path.ExistsAny() &&
           (projects == nullptr || projects->FindByName(name) == nullptr);
}

void OpenProjects(NWorkspaceView& view, const std::vector<NProject*>& projects)
{
    for (NProject* project : projects)
    {
        // A project that already has an item is only expanded again, not added a second time.
        QProjectItem* item = view.FindProjectItem(project);
        if (item == nullptr)
            item = view.AddProjectItem(project, nullptr);
        if (item != nullptr)
            item->ExpandAll();
    }
}

void RemoveProjects(NWorkspaceView& view, NWorkspace& workspace,
                    const std::vector<NProject*>& projects)
{
    for (NProject* project : projects)
    {
        // A project with an item is closed through the view; one without has just its place among
        // the workspace's visible projects to lose. The result of closing is ignored, so the loop
        // goes on to the remaining projects.
        if (QProjectItem* item = view.FindProjectItem(project))
            (void)view.CloseProjectItem(*item);
        else
            workspace.RemoveVisibleProject(project);
    }
}
} // namespace

bool NWorkspaceView::NewProjectDialog(NString& name, NString& comment, NFilePath& path)
{
    NFolder& location = NewProjectLocation();
    // The workspace's projects folder is the proposal until a dialog has been accepted; after that
    // the remembered location is used.
    if (location.IsEmpty())
        GetProjectsFolderOfWorkspace(location);
    if (!ProjectDialogsPresenter::Get().CreateProject(NStr("New Project"), location, name,
                                                      comment, path))
        return false;
    // Goes up twice, so the next project is proposed beside this one: for Projects/Gel/Gel.x the
    // folder is Projects/Gel and the remembered parent is Projects. This happens on acceptance,
    // before the project is created, and so holds even if creation fails.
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
    // A cancelled dialog and a failed creation both give null, so OfferStartupProject goes on to
    // the files only when a project exists.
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
        // Goes through the registered command, so start-up and the command share one path. The
        // outcome is ignored, and the return below keeps a cancelled choice from leading to the
        // new-project dialog.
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
    const std::unique_ptr<NParameterList> list = NewProjectParam::Instance().NewList();
    NString name;
    NString comment;
    NFilePath path;
    // Missing and Read finish inside the switch; only Ask reaches the dialog below it.
    switch (ReadScriptValues(*list))
    {
    case ScriptValues::Missing:
        return false;
    case ScriptValues::Read:
        name = list->GetAt(0)->GetString();
        comment = list->GetAt(1)->GetString();
        path = list->GetAt(2)->GetFilePath();
        // The check stands before CreateProject in the condition, so a refused name or path
        // creates nothing.
        if (!CanCreateFromScript(name, path) ||
            view->CreateProject(name, comment, path) == nullptr)
            return false;
        MarkRun();
        return true;
    case ScriptValues::Ask:
        break;
    }
    // Cancelling counts as handled and returns true, with nothing recorded; RunOpenProjectCommand
    // returns false when its chooser is cancelled.
    if (!view->NewProjectDialog(name, comment, path))
        return true;
    list->GetAt(0)->SetString(name);
    list->GetAt(1)->SetString(comment);
    list->GetAt(2)->SetString(path.GetString());
    // The values are recorded before the project is created, while the history entry below depends
    // on creation having succeeded.
    NCommandManager::Instance().RecordParameters(*list);
    if (view->CreateProject(name, comment, path) != nullptr)
        MarkRun();
    return true;
}

bool RunOpenProjectCommand()
{
    NWorkspaceView* view = GetView();
    ProjectsManager* projects = GetProjectsManager();
    if (view == nullptr || projects == nullptr)
        return false;
    std::vector<NProject*> chosen;
    const std::unique_ptr<NParameterList> list = ProjectNamesParam::Instance().NewList();
    switch (ReadScriptValues(*list))
    {
    case ScriptValues::Missing:
        return false;
    case ScriptValues::Read:
        // Names are resolved completely before the view is touched, so a script with one unknown
        // name opens nothing.
        if (!ProjectsOfScript(
                *list, [projects](const NString& name) { return projects->FindByName(name); },
                chosen))
            return false;
        break;
    case ScriptValues::Ask:
    {
        NFilePathArray paths;
        if (!ProjectDialogsPresenter::Get().ChooseProjects(NStr("Open Projects"), NStr("Open"),
                                                           true, paths) ||
            paths.GetCount() == 0)
            return false;
        // Paths the manager does not know are skipped: three chosen paths with one unknown open
        // two projects and record two names. If none is known, nothing is recorded or marked, yet
        // the command returns true.
        for (const NFilePath* path : paths)
            if (NProject* project = projects->FindByPath(*path))
                chosen.push_back(project);
        if (!chosen.empty())
            RecordProjectNames(chosen);
        break;
    }
    }
    OpenProjects(*view, chosen);
    if (!chosen.empty())
        MarkRun();
    return true;
}

bool RunRemoveProjectCommand()
{
    NWorkspaceView* view = GetView();
    NWorkspace* workspace = GetWorkspace();
    if (view == nullptr || workspace == nullptr)
        return false;
    std::vector<NProject*> chosen;
    const std::unique_ptr<NParameterList> list = ProjectNamesParam::Instance().NewList();
    switch (ReadScriptValues(*list))
    {
    case ScriptValues::Missing:
        return false;
    case ScriptValues::Read:
        // Only the projects the chooser would offer: read and shown in the workspace.
        if (!ProjectsOfScript(
                *list,
                [workspace](const NString& name) -> NProject* {
                    // An unread or hidden project is answered with null, just like an unknown
                    // name, which makes ProjectsOfScript reject the whole list before anything is
                    // closed.
                    NProject* project = workspace->GetProjects().FindByName(name);
                    return project != nullptr && project->IsRead() &&
                                   workspace->IsVisible(project)
                               ? project
                               : nullptr;
                },
                chosen))
            return false;
        break;
    case ScriptValues::Ask:
        // When this leaves chosen empty, the steps below remove nothing and mark no run, and the
        // command still returns true.
        if (workspace->SelectProjects(NStr("Close Project"), NStr("Choose projects to close."),
                                      chosen, true, true, nullptr))
            RecordProjectNames(chosen);
        break;
    }
    RemoveProjects(*view, *workspace, chosen);
    // Comes after the removal, so the highlights are worked out for the items that remain.
    view->GetWindow().UpdateHighlights();
    if (!chosen.empty())
        MarkRun();
    return true;
}

void SetStartupOpenFiles(std::function<void()> openFiles)
{
    // Replaces an earlier callback; an empty function makes RunStartupOpenFiles do nothing.
    StartupOpenFiles() = std::move(openFiles);
}

void RunStartupOpenFiles()
{
    // Calling an empty std::function would throw, hence the test. The callback is kept afterwards,
    // so a second call runs it again.
    if (StartupOpenFiles())
        StartupOpenFiles()();
}

void InstallProjectSheetsGuard()
{
    // Static, so the pointer given to Install stays valid after this function returns.
    static SheetsGuard guard;
    (void)ProjectSheetsGuard::Install(&guard);
}
