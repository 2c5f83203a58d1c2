// The second process of the workspace tests: opens the workspace under <root> as the program
// does at start-up. Every box shown is printed to standard output as "title: text / detail"
// and answered with its first button; a folder dialog is answered with <folder> when given.
// Usage: WorkspaceDriver <root> startup | resave | search <folder> | open <project file>
#include "base/MessageBox.h"
#include "base/NFilePath.h"
#include "base/NPopUpDialogManager.h"
#include "base/NStr.h"
#include "base/NTaskDialogPresenter.h"
#include "msrun/Gel.h"
#include "msrun/GelPtr.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "ui/QSetFolderDialog.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Copies by the stored length rather than up to a terminator. The result is a temporary, so a
// c_str() taken from it in a printf argument is valid only until that statement ends.
std::string Text(const NBaseString& s)
{
    return std::string(s.GetText(), std::size_t(s.GetLength()));
}

class PrintingBoxes : public NTaskDialogPresenter
{
public:
    int RunTaskDialog(const Dialog& dialog) override
    {
        std::printf("%s: %s / %s\n", Text(dialog.title).c_str(), Text(dialog.mainText).c_str(),
                    Text(dialog.content).c_str());
        // Nobody is there to click, so this fixed answer lets the run go on without waiting for
        // input.
        return kFirstButton;
    }
};

class FixedFolder : public QSetFolderDialog::Presenter
{
public:
    bool RunFolderDialog(const QSetFolderDialog::Request& request, NFilePath& folder) override
    {
        std::printf("folder dialog: %s\n", Text(request.title).c_str());
        // An empty answer acts as a cancelled dialog: false is returned and the caller's folder is
        // left untouched.
        if (answer.empty())
            return false;
        folder.SetStoredText(NStr(answer.c_str()));
        return true;
    }
    std::string answer;
};

NFilePath PathOf(const std::string& text)
{
    NFilePath path;
    path.SetStoredText(NStr(text.c_str()));
    return path;
}
} // namespace

// Exit codes: 2 for too few arguments, 3 when a project can't be read, 4 when saving fails, 5 when
// an MS-Run doesn't open, 6 when the project file doesn't open, otherwise 0. A later failure
// overwrites an earlier one, so 3 followed by a failed save ends as 4.
int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string root = argv[1];
    const std::string mode = argv[2];
    PrintingBoxes boxes;
    // Both presenters are installed before the workspace is opened, so that boxes raised during
    // opening are already printed and answered.
    NTaskDialogPresenter::Install(&boxes);
    FixedFolder folders;
    if (mode == "search" && argc == 4)
        folders.answer = argv[3];
    QSetFolderDialog::Install(&folders);

    WorkspaceLocations locations;
    locations.projectsFolder = NFolder(PathOf(root), NStr("Projects"));
    // With root "/tmp/a" this gives "/tmp/a/Projects/Experiment3.mws", a file inside the projects
    // folder set above.
    locations.defaultWorkspace = PathOf(root + "/Projects/Experiment3.mws");
    locations.importedFiles = NFolder(PathOf(root), NStr("Imported"));
    ProjectsManager projects;
    NWorkspace workspace(projects, locations);
    InstallWorkspace(&workspace);
    // OpenAtStartup runs only when opening the default workspace returns false.
    if (!workspace.Open(locations.defaultWorkspace))
        workspace.OpenAtStartup();
    int result = 0;
    // A failed read doesn't stop the loop or the chosen mode; it is only remembered in the result.
    for (int i = 0; i < projects.GetCount(); ++i)
        if (!projects.GetAt(i)->EnsureRead())
            result = 3;
    if (mode == "startup")
        workspace.RemoveUnusedFiles();
    else if (mode == "resave")
    {
        for (int i = 0; i < projects.GetCount(); ++i)
        {
            NProject* project = projects.GetAt(i);
            // Nothing has been edited here, so the project and each top-level match set are marked
            // by hand before Save.
            project->SetModified(true);
            for (int m = 0; m < project->GetContainer().GetCount(); ++m)
                project->GetContainer().GetAt(m)->SetModified(true);
        }
        if (!workspace.Save())
            result = 4;
    }
    else if (mode == "search")
    {
        // Every MS-Run opens where its project now is.
        for (int i = 0; i < projects.GetCount(); ++i)
        {
            NPopulationContainer& container = projects.GetAt(i)->GetContainer();
            for (int m = 0; m < container.GetCount(); ++m)
            {
                std::vector<NPopulationLeaf*> leaves;
                container.GetAt(m)->CollectAllLeaves(leaves, true);
                for (NPopulationLeaf* leaf : leaves)
                {
                    // Declared inside the loop, so this pointer doesn't outlive its own leaf's
                    // turn.
                    Ptr<Gel> gel;
                    if (!NPopulationLeaf::OpenGel(*leaf, gel))
                        result = 5;
                }
            }
        }
    }
    else if (mode == "open" && argc == 4)
    {
        NProject* project = projects.OpenProject(PathOf(argv[3]), true, true, nullptr, nullptr,
                                                 NFilePath());
        if (project == nullptr)
            result = 6;
        else
            std::printf("opened: %s %s\n", Text(project->GetName()).c_str(),
                        Text(project->GetFileIdentity().GetIdentifier().GetText()).c_str());
    }
    // Clears the installed pointer while the local workspace still exists, so it never points to a
    // destroyed object.
    InstallWorkspace(nullptr);
    return result;
}
