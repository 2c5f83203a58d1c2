/*
 * Starts the application twice on one temporary home folder, so the second start finds what the
 * first left on disk. Each start is a ShellWindow, and a DialogSteps object works the dialog that
 * comes up: the first enters a project name and accepts, the second reads the list of projects and
 * cancels. What the steps read is copied into variables outside them and compared once the dialogs
 * have closed.
 */
#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "RunXmllint.h"
#include "ShellWindow.h"
#include "TempFolder.h"

#include "app/Application.h"
#include "project/CreateProjectDlg.h"
#include "project/NProjectFile.h"
#include "project/NWorkspace.h"
#include "project/ProjectListManager.h"
#include "project/ProjectOpenListDialog.h"
#include "ui/QEditField.h"
#include "ui/QPushText.h"
#include "ui/QTableControl.h"
#include "ui/QTreeCtrl.h"
#include "workspace/NWorkspaceWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace
{
// A missing workspace window or tree counts as not shown, so a check fails instead of crashing.
bool TreeShows(const char* label)
{
    NWorkspaceWindow* window = NWorkspaceWindow::Get();
    return window != nullptr && window->GetTree() != nullptr &&
           window->GetTree()->FindItem(nullptr, NStr(label), 0, 0) != nullptr;
}

// Looks the name up in the system's account database by user id, not in the environment; empty
// when the account has no entry. The expected group row "User: ..." is built from it.
std::string UserName()
{
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr ? entry->pw_name : "";
}
} // namespace

// A new user's first start: nothing known, so a new project is offered, made and shown, and the
// files to open in it are asked for; the next start shows it again and lists it to open.
TEST(ProjectStartupGuiTest, AFirstStartMakesAProjectThatTheNextStartShowsAndLists)
{
    // Declared before both windows and so destroyed after them; the folder outlasts each program
    // run.
    TempFolder home;
    FirstButton answers;
    std::string location;
    std::string projectsFolder;
    {
        // The inner block destroys the first window before the second is built on the same folder.
        // The strings needed afterwards are declared outside it.
        ShellWindow window(home.Path());
        RunLoopFor(200ms);
        NFolder folder;
        GetProjectsFolderOfWorkspace(folder);
        projectsFolder = folder.GetText();
        ChoosingFileDialog files({});
        // Has to exist before OfferStartupProject is called, because the step fills in the dialog
        // while that call is still running.
        DialogSteps steps({[&](QDialog& dialog)
                           {
                               NString title;
                               dialog.GetTitle(title);
                               EXPECT_EQ(Text(title), "New Project");
                               NString text;
                               dialog.GetEditField(CreateProjectDlg::kLocationId)->GetText(text);
                               location = Text(text);
                               dialog.GetEditField(CreateProjectDlg::kNameId)
                                   ->SetText(NStr("Trial"));
                               dialog.GetPushText(QDialog::OkId())->Click();
                           }});
        window.App().OfferStartupProject();
        EXPECT_FALSE(steps.HadToCancel());
        EXPECT_EQ(files.runs, 1) << "the files to open follow the new project";
        EXPECT_TRUE(TreeShows("Trial"));
        EXPECT_TRUE(window.App().CanQuit());
    }
    // The location the dialog proposed, read before anything was typed, must be the workspace's
    // projects folder. The name "Trial" then gives both the subfolder and the file,
    // Trial/Trial.prj.
    EXPECT_EQ(location, projectsFolder);
    const std::string file = projectsFolder + "/Trial/Trial.prj";
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_EQ(RunXmllint(file), 0);

    ShellWindow again(home.Path());
    RunLoopFor(200ms);
    EXPECT_TRUE(TreeShows("Trial"));
    std::vector<std::string> groups;
    std::vector<std::string> names;
    DialogSteps steps({[&](QDialog& dialog)
                       {
                           // A cast to a reference throws when another kind of dialog opens, so
                           // the list is not read from the wrong one.
                           ProjectListManager& list =
                               dynamic_cast<ProjectOpenListDialog&>(dialog).GetList();
                           QTableRowModel& rows = list.GetTable().GetRows();
                           // Group headings take up row positions in the table, so they are picked
                           // out by position; the projects come from the list under an index of
                           // their own.
                           for (int position = 0; position < rows.GetRowCount(); ++position)
                               if (rows.IsGroupRow(position))
                                   groups.emplace_back(rows.GetGroupRowText(position).GetText());
                           for (int i = 0; i < list.GetCount(); ++i)
                               names.emplace_back(
                                   list.GetAt(i).GetDescription().GetName().GetText());
                           (void)SaveScreenshot(dialog, "ProjectOpenListDialogAtStart.png");
                           dialog.GetPushText(QDialog::CancelId())->Click();
                       }});
    (void)again.App().HandleMenuCommand(41059);
    // The command's result is ignored, so this count is the proof that the dialog opened and its
    // step ran.
    EXPECT_EQ(steps.GetDone(), 1u);
    EXPECT_EQ(names, (std::vector<std::string>{"Trial"}));
    // The project was made moments ago, hence the group of the last 24 hours. The comparison also
    // fixes the order of the two headings.
    EXPECT_EQ(groups,
              (std::vector<std::string>{"User: " + UserName(), "Modified: Last 24 hours"}));
}
