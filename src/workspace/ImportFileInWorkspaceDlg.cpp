/*
 * Lets the user pick a destination project and match set, or name new ones, and keeps the answer
 * as names for the caller to read once Run returns true. Run fills both lists, shows the dialog
 * and repeats until the choice is complete; meanwhile the two list callbacks ask for new names and
 * refill the lists. m_filling is set while code changes the lists, so that the callbacks ignore
 * those changes. m_projects runs parallel to the start of the project list, so an index below its
 * count serves both.
 */
#include "workspace/ImportFileInWorkspaceDlg.h"

#include "base/MessageBox.h"
#include "base/NHashString.h"
#include "base/NStr.h"
#include "project/NPopulation.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "sheets/ImagePool.h"
#include "ui/QApplication.h"
#include "ui/QPopUpList.h"
#include "ui/QResource.h"
#include "ui/QScrollList.h"

#include <vector>

namespace
{
const char* const kNewEntry = "<New...>";

ImportFileInWorkspaceDlg::NewProjectAsker& Asker()
{
    // The function-local static is reached by reference, so the same function serves to read the
    // asker and to replace it.
    static ImportFileInWorkspaceDlg::NewProjectAsker asker = nullptr;
    return asker;
}

bool EqualIgnoringCase(const NBaseString& a, const NBaseString& b)
{
    return NHashString(a).IsEqual(NHashString(b));
}

/// Whether node is a match set that holds MS-Runs.
bool HoldsRuns(const NPopulation& node)
{
    // Only the first child is looked at: a set whose first child is a leaf counts as holding runs,
    // and an empty set does not.
    return node.GetChildCount() > 0 && node.GetChild(0)->IsLeaf();
}

/// node and its match sets below, in tree order, as the list offers them.
void ListMatchSets(const NPopulation& node, bool filesMode, QScrollList& list)
{
    if (node.IsLeaf())
        return;
    // A set that is left out only loses its own line. The recursion below still visits its
    // children, so a match set under a DIGE set can be offered.
    if (!node.IsDige() && (filesMode || !HoldsRuns(node)))
        list.InsertItem(node.GetName(), -1);
    for (const NPopulation* child : node.GetChildren())
        ListMatchSets(*child, filesMode, list);
}
} // namespace

ImportFileInWorkspaceDlg::NewProjectAsker
ImportFileInWorkspaceDlg::InstallNewProjectAsker(NewProjectAsker asker)
{
    NewProjectAsker replaced = Asker();
    Asker() = asker;
    return replaced;
}

bool ImportFileInWorkspaceDlg::AskNewProject(NString& name, NString& comment, NFilePath& folder)
{
    return Asker() != nullptr && Asker()(name, comment, folder);
}

ImportFileInWorkspaceDlg::ImportFileInWorkspaceDlg(bool listMatchSets, bool filesMode)
    : QDialog(QWindowResource(kResourceId), nullptr, QApplication::Get(), false, nullptr),
      m_projectList(GetPopUpList(kProjectListId)), m_matchSetList(GetScrollList(kMatchSetListId)),
      m_listMatchSets(listMatchSets), m_filesMode(filesMode)
{
    m_projectList->SetAnchors({true, true, true, true});
    m_matchSetList->SetAnchors({true, true, true, true});
    SetMinSize(QPoint(kMinimumSize, kMinimumSize));
    m_projectList->SetActionCallback(&ImportFileInWorkspaceDlg::OnProjectAction);
    m_matchSetList->SetActionCallback(&ImportFileInWorkspaceDlg::OnMatchSetAction);
}

ImportFileInWorkspaceDlg::~ImportFileInWorkspaceDlg() = default;

bool ImportFileInWorkspaceDlg::Run(const NBaseString& defaultProject)
{
    m_defaultProject = defaultProject;
    for (bool first = true;; first = false)
    {
        NWorkspace* workspace = GetWorkspace();
        // With no project to list, both questions come first and the members are written only
        // after both are answered. A cancel at either one leaves the earlier results as they were.
        if (workspace == nullptr || workspace->GetVisibleProjects().empty())
        {
            NString name;
            NString comment;
            NFilePath folder;
            NString matchSet;
            if (!AskNewProject(name, comment, folder) || !AskMatchSetName(this, name, matchSet))
                return false;
            m_projectName = name;
            m_comment = comment;
            m_folder = folder;
            m_matchSetName = matchSet;
            return true;
        }
        FillProjectList(m_defaultProject);
        // The refill has just selected the first match set. On a repeated pass the previous choice
        // is put back, provided that the index still lies within the new list.
        if (!first && m_lastMatchSetIndex >= 0 && m_lastMatchSetIndex < m_matchSetList->GetCount())
        {
            m_filling = true;
            m_matchSetList->SetSelected(m_lastMatchSetIndex, true);
            m_filling = false;
        }
        if (!RunModal())
            return false;
        m_projectList->GetItemText(m_projectList->GetSelection(), m_projectName);
        const int index = m_matchSetList->GetValue();
        m_lastMatchSetIndex = index;
        // Without a selected match set the answer is incomplete, so the dialog is filled and shown
        // again.
        if (index < 0)
            continue;
        // OK was pressed on "<New...>" itself, so the name is asked for now. A cancelled or
        // already used name leads back to the dialog rather than ending Run.
        if (IsNewEntry(*m_matchSetList, index))
        {
            NString name;
            if (!AskNewMatchSet(m_projectName, name))
                continue;
            m_matchSetName = name;
            return true;
        }
        m_matchSetList->GetItemText(index, m_matchSetName);
        return true;
    }
}

void ImportFileInWorkspaceDlg::FillProjectList(const NBaseString& defaultName)
{
    m_filling = true;
    m_projects.RemoveLast(m_projects.GetCount());
    m_projectList->Clear();
    if (NWorkspace* workspace = GetWorkspace())
        for (NProject* project : workspace->GetVisibleProjects())
        {
            (void)m_projects.Add(project);
            m_projectList->InsertItem(project->GetName(), -1);
        }
    if (!defaultName.IsEmpty() && FindProjectByName(m_projects, defaultName) < 0)
    {
        m_projectList->InsertItem(defaultName, -1);
        m_projectList->InsertItem(NStr(kNewEntry), -1);
        // With three listed projects the added name has index 3 and "<New...>" index 4, so the
        // project count is the added name's index.
        m_projectList->SetSelection(m_projects.GetCount());
        m_currentProject = defaultName;
        m_matchSetList->Clear();
        m_matchSetList->InsertItem(NStr(kNewEntry), -1);
        m_matchSetList->SetSelected(0, true);
    }
    else
    {
        m_projectList->InsertItem(NStr(kNewEntry), -1);
        // If nothing is found in this branch, defaultName is empty. m_currentProject then keeps
        // its value, and SelectCurrentProject falls back to the first project if that name is not
        // listed.
        const int index = FindProjectByName(m_projects, defaultName);
        if (index >= 0)
            m_currentProject = m_projects[index]->GetName();
        SelectCurrentProject();
    }
    m_filling = false;
}

void ImportFileInWorkspaceDlg::FillMatchSetList(NProject* project)
{
    // The flag is restored rather than cleared, because FillProjectList reaches this method with
    // it already set and still has to finish its own filling.
    const bool filling = m_filling;
    m_filling = true;
    m_matchSetList->Clear();
    if (m_listMatchSets && project != nullptr)
    {
        const NPopulationContainer& roots = project->GetContainer();
        for (int i = 0; i < roots.GetCount(); ++i)
            ListMatchSets(*roots.GetAt(i), m_filesMode, *m_matchSetList);
    }
    m_matchSetList->InsertItem(NStr(kNewEntry), -1);
    m_matchSetList->SetSelected(0, true);
    m_filling = filling;
}

NProject* ImportFileInWorkspaceDlg::FindListedProject(const NBaseString& name) const
{
    const int index = FindProjectByName(m_projects, name);
    return index >= 0 ? m_projects[index] : nullptr;
}

void ImportFileInWorkspaceDlg::SelectCurrentProject()
{
    // With no projects there is no index 0 to fall back to, and both lists stay as they are.
    if (m_projects.GetCount() == 0)
        return;
    int index = FindProjectByName(m_projects, m_currentProject);
    if (index < 0)
        index = 0;
    m_currentProject = m_projects[index]->GetName();
    m_projectList->SetSelection(index);
    FillMatchSetList(m_projects[index]);
}

bool ImportFileInWorkspaceDlg::IsNewEntry(QScrollList& list, int index) const
{
    NString text;
    list.GetItemText(index, text);
    // Position and text must both match, so a match set that happens to be called "<New...>"
    // higher up in the list is not mistaken for the command.
    return index == list.GetCount() - 1 && text.IsEqual(NStr(kNewEntry));
}

bool ImportFileInWorkspaceDlg::AskNewMatchSet(const NBaseString& projectName, NString& name)
{
    if (!AskMatchSetName(this, projectName, name))
        return false;
    NProject* project = FindListedProject(projectName);
    // The clash can only be looked for in a listed project. For a project that is still to be
    // created the lookup gives null and the name is accepted.
    if (project != nullptr && project->GetContainer().FindByName(name) != nullptr)
    {
        ShowMessage(this, NMessageKind::Error, NStr("Create MatchSet"),
                    NString(NStr("The matchSet '"), name, NStr("' already exists.")), NStr(""),
                    -1);
        return false;
    }
    return true;
}

void ImportFileInWorkspaceDlg::ProjectChanged()
{
    const int selected = m_projectList->GetSelection();
    NString text;
    m_projectList->GetItemText(selected, text);
    // Choosing the current project again must not refill the match sets, which would drop a newly
    // named one and the selection.
    if (EqualIgnoringCase(text, m_currentProject))
        return;
    if (selected == m_projectList->GetCount() - 1 && text.IsEqual(NStr(kNewEntry)))
    {
        NString name;
        NString comment;
        NFilePath folder;
        if (AskNewProject(name, comment, folder))
        {
            m_comment = comment;
            m_folder = folder;
            // The new name is not among the listed projects yet, so the refill adds it as an extra
            // entry and selects it. If it does match a listed project, that one is selected
            // instead.
            FillProjectList(name);
            return;
        }
        // After a cancel the selection has to leave "<New...>". SelectCurrentProject refills the
        // match sets and selects the first, so the index is saved here and put back if it still
        // fits.
        const int kept = m_matchSetList->GetValue();
        m_filling = true;
        SelectCurrentProject();
        if (kept >= 0 && kept < m_matchSetList->GetCount())
            m_matchSetList->SetSelected(kept, true);
        m_filling = false;
        return;
    }
    // A full refill, not just a new selection: it also removes an entry added earlier for a
    // project that is not in the workspace.
    FillProjectList(text);
}

void ImportFileInWorkspaceDlg::OnProjectAction(QControlsSupervisor* supervisor, QControl*)
{
    auto* dialog = static_cast<ImportFileInWorkspaceDlg*>(supervisor);
    if (!dialog->m_filling)
        dialog->ProjectChanged();
}

void ImportFileInWorkspaceDlg::OnMatchSetAction(QControlsSupervisor* supervisor, QControl*)
{
    auto* dialog = static_cast<ImportFileInWorkspaceDlg*>(supervisor);
    QScrollList& list = *dialog->m_matchSetList;
    const int index = list.GetValue();
    if (dialog->m_filling || index < 0 || !dialog->IsNewEntry(list, index))
        return;
    NString project;
    dialog->m_projectList->GetItemText(dialog->m_projectList->GetSelection(), project);
    NString name;
    if (!dialog->AskNewMatchSet(project, name))
        return;
    // The named match set goes before "<New...>", selected, so that OK takes it.
    dialog->m_filling = true;
    // Inserting at index moves "<New...>" down by one. In a list of A, B and "<New...>" the index
    // is 2, so the new name takes 2 and "<New...>" becomes 3. Run then reads the name as an
    // ordinary entry.
    list.InsertItem(name, index);
    list.SetSelected(index, true);
    dialog->m_filling = false;
}
