#pragma once

class NBaseString;
class NFilePath;
class NPopulation;
class NProject;
class NString;
class NStringArray;
class NUserInfo;

/// Runs the dialogs of the workspace tree's operations. Tests install a presenter of their own;
/// without one the dialogs run.
class WorkspaceDialogsPresenter
{
public:
    virtual ~WorkspaceDialogsPresenter() = default;

    /// NameAndCommentDlg (resource 10063) titled title for kindWord; the "Series" and
    /// "Normalize" boxes only withOptions. The texts come back trimmed.
    virtual bool NameAndComment(const NBaseString& title, const NBaseString& kindWord,
                                bool withOptions, NString& name, NString& comment, bool& series,
                                bool& normalize);
    /// NDialogComboSelector over names (sorted naturally); the text as typed, not blank.
    virtual bool ChooseName(const NBaseString& title, const NBaseString& label,
                            const NStringArray& names, NString& name);
    /// PropertiesDlg::RunForMatchSet (resource 10191).
    virtual bool MatchSetProperties(NPopulation& node, NString& name, NString& comment,
                                    bool& series, bool& normalize);
    /// PropertiesDlg::Run (resource 10179) for a class.
    virtual bool ClassProperties(const NBaseString& name, const NBaseString& comment,
                                 const NUserInfo& user, const NFilePath& path, NString& newName,
                                 NString& newComment, bool nameEditable);
    /// GelPropertiesDlg::Run (resource 10183).
    virtual bool RunProperties(const NFilePath& runPath, const NFilePath& imagePath,
                               NString& newName, bool allowRename, const NBaseString& refusal,
                               bool& rename);

    /// The installed presenter, or the dialogs'.
    [[nodiscard]] static WorkspaceDialogsPresenter& Get();
    /// Installs presenter (null: the dialogs' again) and answers the one it replaces.
    static WorkspaceDialogsPresenter* Install(WorkspaceDialogsPresenter* presenter);
};

/// "Create MatchSet" until the name passes CheckMatchSetName or the user cancels (false).
bool CreateMatchSetDialog(NString& name, NString& comment, bool& series, bool& normalize,
                          NProject* project);
/// "Create Class" until the name passes CheckClassName in node's project, or cancel (false).
bool CreateClassDialog(NString& name, NString& comment, NPopulation* node);
/// The name chooser: name as typed, index its place in names compared with case (-1: new).
bool ChooseNameDialog(const NStringArray& names, const NBaseString& title, const NBaseString& label,
                      NString& name, int& index);
