#pragma once

class NBaseString;
class NFilePath;
class NFilePathArray;
class NFolder;
class NString;

/// Runs the project dialogs for the project commands: the creation of a project and the
/// open-projects list. Tests install a presenter of their own; without one the dialogs run.
class ProjectDialogsPresenter
{
public:
    virtual ~ProjectDialogsPresenter() = default;

    /// CreateProjectDlg::Run titled title, starting at location.
    virtual bool CreateProject(const NBaseString& title, const NFolder& location, NString& name,
                               NString& comment, NFilePath& path);
    /// ProjectOpenListDialog::ChooseProjects.
    virtual bool ChooseProjects(const NBaseString& title, const NBaseString& buttonText,
                                bool several, NFilePathArray& out);

    /// The installed presenter, or the dialogs'.
    [[nodiscard]] static ProjectDialogsPresenter& Get();
    /// Installs presenter (null: the dialogs' again) and answers the one it replaces.
    static ProjectDialogsPresenter* Install(ProjectDialogsPresenter* presenter);
};
