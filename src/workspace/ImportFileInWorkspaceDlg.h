#pragma once

#include "base/NDynamicArray.h"
#include "base/NFilePath.h"
#include "base/NString.h"
#include "ui/QDialog.h"

class NProject;
class QPopUpList;
class QScrollList;

/// "Add Files to Project": a destination project of the workspace (or a new one) and a match
/// set of it (or a new one). "<New...>" ends both lists. User-interface thread only.
class ImportFileInWorkspaceDlg : public QDialog
{
public:
    static constexpr int kResourceId = 10178;
    static constexpr int kMessageId = 1001;
    static constexpr int kProjectListId = 1351;
    static constexpr int kMatchSetListId = 1100;
    static constexpr int kMinimumSize = 200;

    /// Asks the name, comment and folder of a project to create; false when cancelled.
    using NewProjectAsker = bool (*)(NString& name, NString& comment, NFilePath& folder);
    /// Installs the workspace's project-creation dialog (null: none, which counts as
    /// cancelled) and answers the one it replaces.
    static NewProjectAsker InstallNewProjectAsker(NewProjectAsker asker);
    /// The installed asker's answer; false without one.
    static bool AskNewProject(NString& name, NString& comment, NFilePath& folder);

    /// filesMode false is the DIGE mode: match sets holding MS-Runs are not offered.
    ImportFileInWorkspaceDlg(bool listMatchSets, bool filesMode);
    ~ImportFileInWorkspaceDlg() override;

    /// Runs until a project and a match set are chosen (true) or the user cancels (false).
    /// Without a project in the workspace the dialog is not shown: a new project is asked for,
    /// then the name of its first match set.
    bool Run(const NBaseString& defaultProject);

    /// The workspace's projects, then "<New...>"; defaultName, when it names no project, is
    /// inserted before "<New...>" and selected with only "<New...>" as match set.
    void FillProjectList(const NBaseString& defaultName);
    /// The project's match sets (not the MS-Runs) in tree order, DIGE sets left out, in DIGE
    /// mode also the match sets holding MS-Runs; then "<New...>"; the first entry selected.
    void FillMatchSetList(NProject* project);

    [[nodiscard]] const NString& GetProjectName() const { return m_projectName; }
    [[nodiscard]] const NString& GetMatchSetName() const { return m_matchSetName; }
    [[nodiscard]] const NString& GetComment() const { return m_comment; }
    [[nodiscard]] const NFilePath& GetFolder() const { return m_folder; }
    [[nodiscard]] QPopUpList* GetProjectList() const { return m_projectList; }
    [[nodiscard]] QScrollList* GetMatchSetList() const { return m_matchSetList; }
    /// The project of the name, among those listed (ignoring case); null for a new one.
    [[nodiscard]] NProject* FindListedProject(const NBaseString& name) const;

private:
    static void OnProjectAction(QControlsSupervisor* supervisor, QControl* control);
    static void OnMatchSetAction(QControlsSupervisor* supervisor, QControl* control);
    /// The project list's change: a new project or another listed one.
    void ProjectChanged();
    /// The name of a new match set of the named project; false when cancelled or refused.
    bool AskNewMatchSet(const NBaseString& projectName, NString& name);
    /// Selects the current project (else the first) and lists its match sets.
    void SelectCurrentProject();
    [[nodiscard]] bool IsNewEntry(QScrollList& list, int index) const;

    QPopUpList* m_projectList;   // the dialog's control
    QScrollList* m_matchSetList; // the dialog's control
    NString m_projectName;
    NString m_matchSetName;
    NString m_comment;
    NFilePath m_folder;
    NDynamicArray<NProject*> m_projects; // the workspace's, in list order
    NString m_currentProject;
    NString m_defaultProject;
    bool m_listMatchSets;
    bool m_filesMode;
    bool m_filling = false;
    int m_lastMatchSetIndex = -1;
};
