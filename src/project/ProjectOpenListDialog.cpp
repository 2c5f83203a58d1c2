/*
 * Runs the open-projects dialog on top of a ProjectListManager, whose record indices lead from a
 * selected row to its file. ChooseProjects rebuilds the list, preselects a row and repeats the
 * modal run until something is chosen or the user cancels. The toolbar commands work on the same
 * table: browsing appends rows, while deleting rebuilds the whole list. Double clicks arrive in a
 * static callback, which finds its dialog through a shared registry that the constructor fills and
 * the destructor clears.
 */
#include "project/ProjectOpenListDialog.h"

#include "base/MessageBox.h"
#include "base/NFilePathArray.h"
#include "project/NProject.h"
#include "project/NProjectFile.h"
#include "project/NWorkspace.h"
#include "project/ProjectExport.h"
#include "project/ProjectListManager.h"
#include "ui/QApplication.h"
#include "ui/QMessage.h"
#include "ui/QLoadFileDialog.h"
#include "ui/QPushText.h"
#include "ui/QResource.h"
#include "ui/QTableControl.h"
#include "ui/QToolBar.h"
#include "ui/ToolBarButton.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
/// The dialogs that run, by the rows of their tables: the cells' callbacks know only the rows.
std::vector<std::pair<QTableRowModel*, ProjectOpenListDialog*>>& Dialogs()
{
    // Created on first use and shared by all dialogs of this type; there is no lock, as only the
    // user-interface thread comes here.
    static std::vector<std::pair<QTableRowModel*, ProjectOpenListDialog*>> dialogs;
    return dialogs;
}

constexpr NFileType::Type kProjectFileType = 18;
} // namespace

ProjectOpenListDialog::ProjectOpenListDialog(const NBaseString& title,
                                             const NBaseString& buttonText, bool several)
    : QDialog(QWindowResource(kResourceId), nullptr, QApplication::Get(), true, nullptr),
      m_several(several)
{
    m_list = std::make_unique<ProjectListManager>(*this, true);
    // Must precede the first fill, since a cell takes the callback when its row is appended.
    m_list->SetDoubleClick(OnDoubleClick);
    m_list->GetTable().GetRows().SetMultipleSelection(several);
    Dialogs().emplace_back(&m_list->GetTable().GetRows(), this);
    SetTitle(title);
    if (QPushText* button = GetPushText(OkId()))
        button->SetText(buttonText);
    if (auto* bar = dynamic_cast<QToolBar*>(GetToolBar()))
    {
        bar->AddButton(ToolBarButton(kBrowseCommand, NStr("Browse From Disk..."), 307), true);
        bar->AddButton(ToolBarButton(kDeleteCommand, NStr("Delete..."), 311), true);
        bar->AddButton(ToolBarButton(kArchiveCommand, NStr("Archive..."), 652), false);
    }
    SetMinSize(QPoint(600, 400));
    SetSize(QPoint(1400, 800));
    Center(true, true, nullptr);
}

ProjectOpenListDialog::~ProjectOpenListDialog()
{
    auto& dialogs = Dialogs();
    // Runs before m_list is destroyed, so the registry never keeps an entry for a dialog whose
    // table is gone.
    dialogs.erase(std::remove_if(dialogs.begin(), dialogs.end(),
                                 [this](const auto& entry) { return entry.second == this; }),
                  dialogs.end());
}

void ProjectOpenListDialog::OnDoubleClick(QTableRowModel& rows, int /*record*/, int /*item*/)
{
    for (const auto& [model, dialog] : Dialogs())
        if (model == &rows)
        {
            // A double click on any cell acts as the default button. The return right after it
            // keeps the loop from going on over a registry that the click may have changed.
            dialog->ClickDefaultButton();
            return;
        }
}

void ProjectOpenListDialog::Rebuild()
{
    m_list->FillFromWorkspace();
    QTableRowModel& rows = m_list->GetTable().GetRows();
    // Sort and grouping are cleared before being set because Rebuild runs again after each delete,
    // and the group items would otherwise be added a second time.
    rows.ClearSort();
    rows.SortBy(ProjectListManager::kNameItem, true);
    rows.ClearGroupOrder();
    // The order matters: creator is the outer group, age the inner one.
    for (const int item : {ProjectListManager::kUserItem, ProjectListManager::kModifiedItem})
    {
        rows.AddToGroupOrder(item);
        if (QTableColumn* column = rows.FindColumnOfItem(item))
            column->visible = false;
    }
    // Fill has already populated the table, but before the sort and the groups were set; this
    // second pass shows them.
    m_list->GetTable().Populate();
    m_list->FitColumns();
}

bool ProjectOpenListDialog::ChooseProjects(NFilePathArray& out)
{
    Rebuild();
    // Emptied before the dialog runs, so out holds no paths when the user cancels.
    out.DeleteAll();
    if (NWorkspace* workspace = GetWorkspace(); workspace != nullptr &&
                                                !workspace->GetVisibleProjects().empty())
    {
        // The last of the visible projects is preselected, provided its file got a row; IndexOf
        // gives -1 for one that was not listed.
        const NProject* last = workspace->GetVisibleProjects().back();
        const int index = m_list->IndexOf(last->GetFileIdentity().GetPath());
        if (index >= 0)
            m_list->GetTable().SelectRecord(index);
    }
    for (;;)
    {
        // A repeated run keeps the list as it stands, so rows added from disk survive the warning
        // about an empty selection.
        if (!RunModal())
            return false;
        std::vector<int> chosen;
        m_list->GetTable().GetSelectedRecords(chosen, true);
        if (!chosen.empty())
        {
            // The caller gets the stored path, which can differ from the path the file was read
            // from.
            for (const int record : chosen)
                (void)out.Add(m_list->GetAt(record).GetStoredPath());
            return true;
        }
        NString title;
        GetTitle(title);
        ShowMessage(this, NMessageKind::Warning, title, NStr("Please select one file."),
                    NString(), -1);
    }
}

bool ProjectOpenListDialog::DoCommand(QMessage& message)
{
    switch (message.number)
    {
    case kBrowseCommand:
        BrowseFromDisk();
        break;
    case kDeleteCommand:
        DeleteSelected();
        break;
    case kArchiveCommand:
        ArchiveSelected();
        break;
    default:
        break;
    }
    return true;
}

void ProjectOpenListDialog::BrowseFromDisk()
{
    ProjectsManager* projects = GetProjectsManager();
    if (projects == nullptr)
        return;
    QLoadFileDialog dialog(NStr("Open Project from Disk"), this, kProjectFileType, 1000);
    if (!dialog.Run())
        return;
    NFilePathArray unlisted;
    NFilePathArray listed;
    QTableControl& table = m_list->GetTable();
    if (!projects->SplitKnownPaths(dialog.GetPaths(), unlisted, listed))
    {
        std::vector<int> rows;
        for (const NFilePath* path : listed)
        {
            // A path the manager knows may still have no row, for instance when its description
            // has no name. It joins the unlisted ones and gets another try below.
            const int index = m_list->IndexOf(*path);
            if (index >= 0)
                rows.push_back(index);
            else
                (void)unlisted.Add(*path);
        }
        if (!rows.empty())
            table.SelectRecords(rows, true);
    }
    std::vector<int> added;
    for (const NFilePath* path : unlisted)
    {
        bool failed = false;
        // A project that is already open is used as it is; only an unknown path is opened.
        NProject* project = projects->FindByPath(*path);
        if (project == nullptr)
            project = projects->OpenProject(*path, true, true, nullptr, &failed, NFilePath());
        // AddProjectFile puts the file at the end of m_files, and AddRow then makes its record:
        // with 5 files listed, the new one is file 5 and record 5. If the file is refused, no row
        // is added and the indices stay in step.
        if (project != nullptr && m_list->AddProjectFile(*path))
            added.push_back(m_list->AddRow(m_list->GetAt(m_list->GetCount() - 1)));
        // A failed open ends the loop, so the remaining paths are not tried; rows added before it
        // stay and are selected below.
        if (failed)
            break;
    }
    if (!added.empty())
        table.SelectRecords(added, true);
}

void ProjectOpenListDialog::ArchiveSelected()
{
    std::vector<int> chosen;
    ProjectsManager* projects = GetProjectsManager();
    // The manager is checked first, so without one no selection warning appears.
    if (projects == nullptr || !m_list->GetSelection(true, chosen))
        return;
    // The last selected row comes first.
    std::vector<NProject*> archived;
    // Rows whose stored path matches no project of the manager are left out.
    for (auto record = chosen.rbegin(); record != chosen.rend(); ++record)
        if (NProject* project = projects->FindByPath(m_list->GetAt(*record).GetStoredPath()))
            archived.push_back(project);
    ExportProjects(archived);
}

void ProjectOpenListDialog::DeleteSelected()
{
    std::vector<int> chosen;
    ProjectsManager* projects = GetProjectsManager();
    if (projects != nullptr && m_list->GetSelection(true, chosen))
    {
        // All projects are looked up before the first is removed, so no lookup depends on a
        // manager that is already changing.
        std::vector<NProject*> leaving;
        for (const int record : chosen)
            if (NProject* project = projects->FindByPath(m_list->GetAt(record).GetStoredPath()))
                leaving.push_back(project);
        for (NProject* project : leaving)
        {
            // The workspace drops the project while the pointer is still valid; after
            // RemoveAndDelete it must not be used again.
            if (NWorkspace* workspace = GetWorkspace())
                workspace->RemoveVisibleProject(project);
            (void)projects->RemoveAndDelete(project);
        }
    }
    // Reached on every path, even when nothing was selected. Record indices and file references
    // from before the call no longer hold.
    Rebuild();
}
