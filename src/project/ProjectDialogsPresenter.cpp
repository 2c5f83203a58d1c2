/*
 * Routes the dialog requests of the project commands through one replaceable object. Get answers
 * the installed presenter, or else a built-in one whose virtual methods build the real dialog on
 * the stack and run it. Install swaps one pointer shared by the whole program and hands back the
 * previous one, so that a caller can put it back.
 */
#include "project/ProjectDialogsPresenter.h"

#include "base/NFilePathArray.h"
#include "base/NFolder.h"
#include "project/CreateProjectDlg.h"
#include "project/ProjectOpenListDialog.h"

namespace
{
// Answers a reference, so that Install can assign through the call.
ProjectDialogsPresenter*& Installed()
{
    static ProjectDialogsPresenter* presenter = nullptr;
    return presenter;
}
} // namespace

bool ProjectDialogsPresenter::CreateProject(const NBaseString& title, const NFolder& location,
                                            NString& name, NString& comment, NFilePath& path)
{
    CreateProjectDlg dialog(title, location);
    return dialog.Run(name, comment, path);
}

bool ProjectDialogsPresenter::ChooseProjects(const NBaseString& title,
                                             const NBaseString& buttonText, bool several,
                                             NFilePathArray& out)
{
    ProjectOpenListDialog dialog(title, buttonText, several);
    return dialog.ChooseProjects(out);
}

ProjectDialogsPresenter& ProjectDialogsPresenter::Get()
{
    static ProjectDialogsPresenter dialogs;
    return Installed() != nullptr ? *Installed() : dialogs;
}

ProjectDialogsPresenter* ProjectDialogsPresenter::Install(ProjectDialogsPresenter* presenter)
{
    ProjectDialogsPresenter* previous = Installed();
    Installed() = presenter;
    return previous;
}
