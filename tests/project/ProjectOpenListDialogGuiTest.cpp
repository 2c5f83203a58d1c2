/*
 * Runs the project dialogs as a user would meet them, modally and with real windows, and checks
 * what they choose, remove, export or import. A test saves projects in a temporary workspace and
 * sets up its steps before it calls the function that opens the dialog, because that call does not
 * return until the dialog ends. The steps run inside the dialog's loop, leave what they see in
 * local variables, and the last one ends the dialog; the checks follow after the call. Message
 * boxes are recorded and file dialogs answer from a list set beforehand. Most commands are sent
 * directly, while the two pointer tests click on the screen.
 */
#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"

#include "RawPointer.h"
#include "ScriptedFileDialogs.h"
#include "ShellRun.h"
#include "TempFolder.h"
#include "base/NFilePathArray.h"
#include "native/XTableControl.h"
#include "project/NProject.h"
#include "project/NProjectFile.h"
#include "project/CUnzipper.h"
#include "project/NWorkspace.h"
#include "project/ProjectExport.h"
#include "project/ProjectImport.h"
#include "project/ProjectListDialog.h"
#include "project/ProjectListManager.h"
#include "project/ProjectOpenListDialog.h"
#include "ui/DelayedCallback.h"
#include "ui/QMessage.h"
#include "ui/QPushText.h"
#include "ui/QTableControl.h"

#include <gtest/gtest.h>
#include <wx/eventfilter.h>
#include <wx/grid.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The open-projects dialog and the chooser over a workspace of three projects by two users,
// driven through their modal runs.
namespace
{
// Starts without projects: a test adds as many as it needs through Make. While the object lives,
// its workspace is the one installed for the program.
class ThreeProjects
{
public:
    // The installed pointer refers to a member, so the destructor takes it back before the members
    // go, and copying is ruled out.
    ThreeProjects() : workspace(projects, Locations(temp)) { InstallWorkspace(&workspace); }
    ~ThreeProjects() { InstallWorkspace(nullptr); }
    ThreeProjects(const ThreeProjects&) = delete;
    ThreeProjects& operator=(const ThreeProjects&) = delete;

    // Static and given the folder, because it runs while the members are still being built.
    static WorkspaceLocations Locations(const TempFolder& temp)
    {
        WorkspaceLocations locations;
        locations.projectsFolder = NFolder(Path(temp.Path().c_str()), NStr("Projects"));
        return locations;
    }

    // Forms the path alone, whether or not the file exists: "Beta" gives Projects/Beta/Beta.prj
    // below the temporary folder.
    [[nodiscard]] std::string File(const std::string& name) const
    {
        return temp / ("Projects/" + name + "/" + name + ".prj");
    }

    /// A saved project of creator; listed in the workspace when asked.
    NProject* Make(const std::string& name, const char* creator, bool listed)
    {
        // A project that is not to be listed gets a manager of its own, which ends with this
        // function. Its file stays on disk for a test to browse to, but the project does not stay
        // open, hence the null result for it.
        ProjectsManager other;
        ProjectsManager& owner = listed ? projects : other;
        NProject* project = owner.CreateProject(false, NStr(name.c_str()), NStr(""),
                                                Path(File(name).c_str()));
        EXPECT_NE(project, nullptr);
        if (project == nullptr)
            return nullptr;
        // The creator is set before the save, because the list takes a project that is not visible
        // from its file and groups it under this name.
        project->GetUserInfo().SetCreator(NStr(creator));
        project->SetModified(true);
        EXPECT_TRUE(project->Save());
        return listed ? project : nullptr;
    }

    // The workspace is built from the folder and the projects, so both are declared before it and
    // outlive it.
    TempFolder temp;
    ProjectsManager projects;
    NWorkspace workspace;
};

ProjectOpenListDialog& OpenList(QDialog& dialog)
{
    // A cast to a reference throws when another dialog is running, so a step cannot go on with the
    // wrong one.
    return dynamic_cast<ProjectOpenListDialog&>(dialog);
}

/// The names of the selected rows, in display order.
std::vector<std::string> SelectedNames(ProjectListManager& list)
{
    std::vector<int> records;
    list.GetTable().GetSelectedRecords(records, true);
    std::vector<std::string> names;
    for (const int record : records)
        names.emplace_back(list.GetAt(record).GetDescription().GetName().GetText());
    return names;
}

// Hands the command number straight to the dialog, with no click on its button. The command has
// run when this returns, so the answers for a file dialog have to be set before the call.
void Command(QDialog& dialog, int number)
{
    QMessage message(number, true);
    (void)OpenList(dialog).DoCommand(message);
}
} // namespace

TEST(ProjectOpenListDialogGuiTest, BrowseSelectsListedFilesAndAddsNewOnes)
{
    ThreeProjects w;
    NProject* alpha = w.Make("Alpha", "ann", true);
    (void)w.Make("Beta", "ann", true);
    (void)w.Make("Gamma", "bob", true);
    (void)w.Make("Delta", "bob", false);
    // Being visible in the workspace is what makes Alpha the row selected when the dialog opens.
    w.workspace.AddVisibleProject(alpha, nullptr);
    ShownApplication shown;
    RecordingPresenter presenter;
    ScriptedFileDialogs files;
    std::vector<std::string> first;
    std::vector<std::string> afterNew;
    std::vector<std::string> afterListed;
    int rowsAfterNew = 0;
    std::vector<std::string> groups;
    DialogSteps steps({[&](QDialog& dialog)
                       {
                           ProjectListManager& list = OpenList(dialog).GetList();
                           // Read before the step changes anything, so this is the selection that
                           // the dialog made itself.
                           first = SelectedNames(list);
                           QTableRowModel& rows = list.GetTable().GetRows();
                           for (int position = 0; position < rows.GetRowCount(); ++position)
                               if (rows.IsGroupRow(position))
                                   groups.emplace_back(rows.GetGroupRowText(position).GetText());
                           // Small enough for the test display, then painted.
                           dialog.SetSize(QPoint(900, 400));
                           dialog.Center(true, true, nullptr);
                           ShowPainted(dialog);
                           (void)SaveScreenshot(dialog, "ProjectOpenListDialog.png");
                           // Beta has a row already and Delta has none. Delta is added as the
                           // fourth row and it alone ends up selected, because a new file takes
                           // precedence over listed ones.
                           files.answerPaths = {w.File("Beta"), w.File("Delta")};
                           Command(dialog, ProjectOpenListDialog::kBrowseCommand);
                           afterNew = SelectedNames(list);
                           rowsAfterNew = list.GetCount();
                           // Now both files have rows, so nothing is added and both are selected.
                           files.answerPaths = {w.File("Beta"), w.File("Gamma")};
                           Command(dialog, ProjectOpenListDialog::kBrowseCommand);
                           afterListed = SelectedNames(list);
                           // A double click on the added row accepts like the default button.
                           const int delta = list.IndexOf(Path(w.File("Delta").c_str()));
                           const QTableCell* cell =
                               list.GetTable().GetRows().GetRecord(delta)->GetCell(0);
                           // The last browse left Beta and Gamma selected; without this line the
                           // double click would not stand for Delta alone.
                           list.GetTable().SelectRecord(delta);
                           // The cell's callback is called directly, with the record and item that
                           // a double click on it would name. Accepting here is what ends the
                           // modal run.
                           cell->doubleClickCallback(list.GetTable().GetRows(), delta, 0);
                       }});
    ProjectOpenListDialog dialog(NStr("Open Projects"), NStr("Open"), true);
    NFilePathArray chosen;
    // Blocks until the step above has accepted the dialog.
    EXPECT_TRUE(dialog.ChooseProjects(chosen));
    EXPECT_FALSE(steps.HadToCancel());
    EXPECT_EQ(first, (std::vector<std::string>{"Alpha"}));
    // The groups are nested, user outside and age inside, so the first age group comes right after
    // the first user. The files were saved moments ago and fall under the last 24 hours.
    EXPECT_EQ(groups[0], "User: ann");
    EXPECT_EQ(groups[1], "Modified: Last 24 hours");
    EXPECT_EQ(afterNew, (std::vector<std::string>{"Delta"}));
    EXPECT_EQ(rowsAfterNew, 4);
    EXPECT_EQ(afterListed, (std::vector<std::string>{"Beta", "Gamma"}));
    ASSERT_EQ(files.asked.size(), 2u);
    EXPECT_EQ(files.asked[0].title, "Open Project from Disk");
    EXPECT_EQ(files.asked[0].types, (std::vector<NFileType::Type>{18}));
    ASSERT_EQ(chosen.GetCount(), 1);
    EXPECT_EQ(std::string(chosen[0]->GetText()), w.File("Delta"));
    // Delta was saved through a manager that is gone, so finding it here shows that the dialog's
    // run opened it in the installed workspace.
    EXPECT_NE(w.projects.FindByPath(Path(w.File("Delta").c_str())), nullptr);
    EXPECT_TRUE(presenter.boxes.empty());
}

TEST(ProjectOpenListDialogGuiTest, DeleteRemovesProjectsFromTheWorkspaceOnly)
{
    ThreeProjects w;
    (void)w.Make("Alpha", "ann", true);
    NProject* beta = w.Make("Beta", "ann", true);
    (void)w.Make("Gamma", "bob", true);
    // Beta is the visible project, so its removal has to clear the list of visible projects as
    // well as close the project.
    w.workspace.AddVisibleProject(beta, nullptr);
    // Taken after the last save, so any difference found at the end comes from the dialog.
    const std::string before = TreeFingerprint(w.temp / "Projects");
    ShownApplication shown;
    RecordingPresenter presenter;
    int rowsAfterNothing = 0;
    std::vector<std::string> left;
    DialogSteps steps({[&](QDialog& dialog)
                       {
                           ProjectListManager& list = OpenList(dialog).GetList();
                           // With nothing selected the command only warns: the row count read
                           // after it must still be 3.
                           list.GetTable().SelectRecords({}, false);
                           Command(dialog, ProjectOpenListDialog::kDeleteCommand);
                           rowsAfterNothing = list.GetCount();
                           list.GetTable().SelectRecord(
                               list.IndexOf(Path(w.File("Beta").c_str())));
                           Command(dialog, ProjectOpenListDialog::kDeleteCommand);
                           for (int i = 0; i < list.GetCount(); ++i)
                               left.emplace_back(
                                   list.GetAt(i).GetDescription().GetName().GetText());
                           // The dialog is left through Cancel, and the checks below still find
                           // Beta gone: the removal takes effect with the command and does not
                           // wait for the dialog to be accepted.
                           dialog.GetPushText(QDialog::CancelId())->Click();
                       }});
    ProjectOpenListDialog dialog(NStr("Open Projects"), NStr("Open"), true);
    NFilePathArray chosen;
    EXPECT_FALSE(dialog.ChooseProjects(chosen));
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].title, "Open Projects");
    EXPECT_EQ(presenter.boxes[0].mainText, "Please select one or more files.");
    EXPECT_EQ(rowsAfterNothing, 3);
    EXPECT_EQ(left, (std::vector<std::string>{"Alpha", "Gamma"}));
    EXPECT_EQ(w.projects.FindByPath(Path(w.File("Beta").c_str())), nullptr);
    EXPECT_TRUE(w.workspace.GetVisibleProjects().empty());
    EXPECT_EQ(TreeFingerprint(w.temp / "Projects"), before);
}

TEST(ProjectOpenListDialogGuiTest, ArchiveExportsTheSelectedProject)
{
    ThreeProjects w;
    (void)w.Make("Alpha", "ann", true);
    (void)w.Make("Beta", "ann", true);
    ShownApplication shown;
    RecordingPresenter presenter;
    ScriptedFileDialogs files;
    // Set before the dialog opens, since the archive command asks for the file name while it runs.
    files.answerPaths.push_back(w.temp / "Backup.pex");
    DialogSteps steps({[&](QDialog& dialog)
                       {
                           ProjectListManager& list = OpenList(dialog).GetList();
                           list.GetTable().SelectRecord(
                               list.IndexOf(Path(w.File("Beta").c_str())));
                           Command(dialog, ProjectOpenListDialog::kArchiveCommand);
                           dialog.GetPushText(QDialog::CancelId())->Click();
                       }});
    ProjectOpenListDialog dialog(NStr("Open Projects"), NStr("Open"), true);
    NFilePathArray chosen;
    EXPECT_FALSE(dialog.ChooseProjects(chosen));
    // Other boxes may follow the question, so the test looks at the first and does not fix their
    // number.
    ASSERT_FALSE(presenter.boxes.empty());
    EXPECT_EQ(presenter.boxes[0].mainText, "Are you sure you want to export project 'Beta' ?");
    ASSERT_EQ(files.asked.size(), 1u);
    EXPECT_EQ(files.asked[0].title, "Export Project");
    EXPECT_EQ(files.asked[0].defaultName, "Beta");
    bool opened = false;
    std::vector<std::string> entries;
    ASSERT_TRUE(ListArchiveEntries(w.temp / "Backup.pex", entries, opened));
    // The archive holds one entry, named by the full path of the project file and not just by
    // "Beta.prj". Alpha, which was not selected, is not in it.
    EXPECT_EQ(entries, std::vector<std::string>{w.File("Beta")});
}

TEST(ProjectListDialogGuiTest, ChooserWantsExactlyOneRow)
{
    ThreeProjects w;
    (void)w.Make("Alpha", "ann", true);
    (void)w.Make("Beta", "bob", true);
    ShownApplication shown;
    RecordingPresenter presenter;
    DialogSteps steps({[&](QDialog& dialog)
                       {
                           auto& chooser = dynamic_cast<ProjectListDialog&>(dialog);
                           // Two rows are too many for this chooser, so OK shows a warning and
                           // leaves the dialog open. The second step depends on that: it works on
                           // the same run.
                           chooser.GetList().GetTable().SelectRecords({0, 1}, false);
                           ShowPainted(dialog);
                           (void)SaveScreenshot(dialog, "ProjectListDialog.png");
                           dialog.GetPushText(QDialog::OkId())->Click();
                       },
                       [&](QDialog& dialog)
                       {
                           auto& chooser = dynamic_cast<ProjectListDialog&>(dialog);
                           chooser.GetList().GetTable().SelectRecords({1}, false);
                           dialog.GetPushText(QDialog::OkId())->Click();
                       }});
    ProjectListDialog dialog(NStr("Import Project"), NStr("Import"));
    NFilePathArray paths;
    (void)paths.Add(Path(w.File("Alpha").c_str()));
    (void)paths.Add(Path(w.File("Beta").c_str()));
    NFilePathArray chosen;
    // The paths serve both as the names of the entries and as the files to read.
    EXPECT_TRUE(dialog.ChooseProject(paths, paths, chosen));
    EXPECT_FALSE(steps.HadToCancel());
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].mainText, "Please select one and only one file.");
    ASSERT_EQ(chosen.GetCount(), 1);
    EXPECT_EQ(std::string(chosen[0]->GetText()), w.File("Beta"));
}

// One real click on "Cancel" (the pointer moved there and pressed, as a user does) ends the
// run at once, with nothing chosen: the dialog's loop takes the first click too.
TEST(ProjectOpenListDialogGuiTest, OnePointerClickOnCancelClosesIt)
{
    ThreeProjects w;
    NProject* alpha = w.Make("Alpha", "ann", true);
    w.workspace.AddVisibleProject(alpha, nullptr);
    ShownApplication shown;
    bool ended = false;
    DialogSteps steps({[&](QDialog& dialog)
                       {
                           dialog.SetSize(QPoint(700, 400));
                           dialog.Center(true, true, nullptr);
                           wxWindow* cancel = PeerOf(dialog).FindNativeControl(QDialog::CancelId());
                           // A failed ASSERT inside a step leaves that step alone, not the test.
                           // The dialog then still has to be ended, which HadToCancel reports.
                           ASSERT_NE(cancel, nullptr);
                           ASSERT_TRUE(
                               RunLoopUntil([cancel] { return cancel->IsShownOnScreen(); }));
                           // The middle is the corner plus half the size: a button of 80 by 30 at
                           // (100, 200) is clicked at (140, 215).
                           const wxPoint centre =
                               cancel->GetScreenRect().GetPosition() + cancel->GetSize() / 2;
                           // The click comes once the button has seen the pointer over it.
                           EventWitness seen;
                           ASSERT_TRUE(RunSteps({MoveStep(seen, centre)}))
                               << "the pointer did not reach Cancel";
                           (void)wxUIActionSimulator().MouseClick();
                           // Waits for the result inside the step, so a later cancel by the steps
                           // cannot be mistaken for the effect of the click.
                           ended = RunLoopUntil(
                               [&] { return dialog.GetResult() == QDialog::kCancelled; });
                       }});
    ProjectOpenListDialog dialog(NStr("Open Projects"), NStr("Open"), true);
    NFilePathArray chosen;
    EXPECT_FALSE(dialog.ChooseProjects(chosen));
    EXPECT_TRUE(ended) << "the click did not end the run";
    EXPECT_FALSE(steps.HadToCancel());
    EXPECT_EQ(chosen.GetCount(), 0);
}

namespace
{
/// Notes the pointer events that reach one window, before any later filter of the program can
/// take them out of the dispatch.
class WindowWitness : public wxEventFilter
{
public:
    // wxWidgets asks the filter added last first, so a witness sees an event before the filters
    // that were there when it was made.
    explicit WindowWitness(wxWindow& window) : m_window(&window) { wxEvtHandler::AddFilter(this); }
    WindowWitness(const WindowWitness&) = delete;
    WindowWitness& operator=(const WindowWitness&) = delete;
    // wxWidgets keeps a plain pointer to the filter, so it has to be taken out before the object
    // goes.
    ~WindowWitness() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        // Events for other windows, including children of the watched one, are passed over.
        if (event.GetEventObject() != m_window)
            return Event_Skip;
        const wxEventType type = event.GetEventType();
        // The event gives its position relative to the window. It is kept as a screen position so
        // that it can be compared with the screen rectangles of the row and the button.
        if (type == wxEVT_MOTION)
            pointer = m_window->ClientToScreen(static_cast<wxMouseEvent&>(event).GetPosition());
        else if (type == wxEVT_LEFT_UP)
            ++leftUps;
        // Skipping lets the event go on as if there were no witness; it must not alter what it
        // observes.
        return Event_Skip;
    }

    // Screen position of the last motion seen, (-1, -1) until there is one.
    wxPoint pointer{-1, -1};
    // Counts releases, since a press alone does not complete a click.
    int leftUps = 0;

private:
    wxWindow* m_window; // not owned; outlives the witness
};

/// A host as with MS-Runs shown whose sheets close, keeping the chooser's answer; the import
/// ends with the choice.
class ChooserOnlyHost : public ArchiveImportHost
{
public:
    // Installing gives back the host that was there before, which the destructor puts in place
    // again.
    ChooserOnlyHost() : m_previous(Install(this)) {}
    ~ChooserOnlyHost() override { (void)Install(m_previous); }
    ChooserOnlyHost(const ChooserOnlyHost&) = delete;
    ChooserOnlyHost& operator=(const ChooserOnlyHost&) = delete;

    bool ChooseProject(const NBaseString& title, const NBaseString& buttonText,
                       const NFilePathArray& entryNames, const NFilePathArray& files,
                       NFilePath& out) override
    {
        // The base class runs the real chooser. When it is accepted, the file name is kept without
        // its folder, and the false returned in both cases stops the import before it goes
        // further.
        if (ArchiveImportHost::ChooseProject(title, buttonText, entryNames, files, out))
        {
            NString name;
            out.GetNameOf(name);
            chosen = Std(name);
        }
        return false;
    }
    // Makes the import ask whether to close the MS-Runs, the question that has to come before the
    // archive is read in this test.
    bool IsRunShown() override { return true; }
    bool CloseAllSheets() override { return true; }

    // Stays empty unless the chooser was accepted, so a cancelled run cannot pass for a choice.
    std::string chosen;

private:
    ArchiveImportHost* m_previous;
};

/// Notes that the loop running has had an idle pass since the callback was posted: what was
/// queued before has been handled.
class IdlePass : public DelayedCallback
{
public:
    void Run() override { ran = true; }
    bool ran = false;
};

/// A rectangle of window's client area on the screen.
wxRect OnScreen(const wxWindow& window, const wxRect& clientRect)
{
    return wxRect(window.ClientToScreen(clientRect.GetPosition()), clientRect.GetSize());
}
} // namespace

// Import Project after the question to close the MS-Runs. The archive is read under progress
// scopes, whose end drops the clicks made meanwhile until the loop next falls idle, and the
// project list runs its own loop at once, in which the toolkit's idle event never comes: every
// click on the list was dropped, while keys worked. Real clicks on its row and on "Import",
// made from that loop with no other loop run meanwhile, select the row and import it.
TEST(ProjectListDialogGuiTest, TheImportListTakesClicksRightAfterTheArchiveIsRead)
{
    ThreeProjects w;
    NProject* alpha = w.Make("Alpha", "ann", true);
    ASSERT_NE(alpha, nullptr);
    const std::string archive = w.temp / "Alpha.pex";
    ShownApplication shown;
    RecordingPresenter presenter;
    // The archive is written before the import host and the file dialog's answer are in place; the
    // import below then reads this file.
    ASSERT_TRUE(ArchiveProjects(NStr("Export Project"), {alpha}, Path(archive.c_str())));
    ScriptedFileDialogs files;
    files.answerPaths = {archive};
    ChooserOnlyHost host;
    RawPointer pointer;
    ASSERT_TRUE(pointer.IsReady());

    // Filled in by the first step, because the windows to watch exist only while the dialog runs.
    std::unique_ptr<WindowWitness> onCells;
    std::unique_ptr<WindowWitness> onImport;
    wxWindow* cells = nullptr;
    wxWindow* import = nullptr;
    wxRect row;
    wxRect button;
    IdlePass idlePass;
    // Starts with -1, which is no record, so a step that was not reached differs from an empty
    // selection and from row 0.
    std::vector<int> selectedAfterClick{-1};
    bool importIgnored = false;
    // One limit for all the waits together, not one for each step.
    const auto end = std::chrono::steady_clock::now() + 2 * kWaitLimit;
    // The steps use waitFor, which in turn needs the steps, so it reaches them through this
    // pointer, set once they are built.
    DialogSteps* running = nullptr;
    // Looks again at the next tick until ready; past the limit the run is cancelled.
    const auto waitFor = [&](QDialog& dialog, bool ready, const char* what)
    {
        // The caller works out the condition before the call, so waiting means running the whole
        // step again. After a false answer the step must return without doing anything more.
        if (ready)
            return true;
        if (std::chrono::steady_clock::now() < end)
            running->Again();
        else
        {
            ADD_FAILURE() << "waited in vain for " << what;
            dialog.EndDialog(QDialog::kCancelled);
        }
        return false;
    };
    // Each step begins by waiting for the effect of the one before and ends with its own action. A
    // step that is run again therefore repeats the check but not the move or click.
    DialogSteps steps(
        {[&](QDialog& dialog)
         {
             auto& chooser = dynamic_cast<ProjectListDialog&>(dialog);
             wxGrid* grid = static_cast<XTableControl*>(chooser.GetList().GetTable().GetTablePeer())
                                ->GetGrid();
             // The mouse events of the cells go to this inner window and not to the grid around
             // it, so it is the one to watch.
             cells = grid->GetGridWindow();
             import = PeerOf(dialog).FindNativeControl(QDialog::OkId());
             if (!waitFor(dialog, import != nullptr && cells->IsShownOnScreen(), "the list"))
                 return;
             onCells = std::make_unique<WindowWitness>(*cells);
             onImport = std::make_unique<WindowWitness>(*import);
             wxRect first = grid->CellToRect(0, 0);
             // The cell's rectangle is given without regard to scrolling. With the grid scrolled
             // down by 20 pixels, a row at y 0 is really at -20 in the window.
             first.SetPosition(grid->CalcScrolledPosition(first.GetPosition()));
             // Row and button are kept as screen rectangles for the later steps, so the dialog
             // must stay where it is from here on.
             row = OnScreen(*cells, first);
             button = OnScreen(*import, wxRect(import->GetClientSize()));
             DelayedCallback::Post(&idlePass);
         },
         [&](QDialog& dialog)
         {
             // As a user's, the click comes once the list has taken what came before it.
             if (waitFor(dialog, idlePass.ran, "the list's loop to fall idle"))
                 pointer.MoveTo(row.x + row.width / 2, row.y + row.height / 2);
         },
         [&](QDialog& dialog)
         {
             if (waitFor(dialog, row.Contains(onCells->pointer), "the pointer over the row"))
                 pointer.Click();
         },
         [&](QDialog& dialog)
         {
             // The witness counts the release even if a later filter drops it. The selection read
             // next tells whether the list took the click, which is a separate question.
             if (!waitFor(dialog, onCells->leftUps > 0, "the click on the row"))
                 return;
             auto& chooser = dynamic_cast<ProjectListDialog&>(dialog);
             chooser.GetList().GetTable().GetSelectedRecords(selectedAfterClick, true);
             pointer.MoveTo(button.x + button.width / 2, button.y + button.height / 2);
         },
         [&](QDialog& dialog)
         {
             if (waitFor(dialog, button.Contains(onImport->pointer), "the pointer over Import"))
                 pointer.Click();
         },
         [&](QDialog& dialog)
         {
             // Taken, the click would have ended the run.
             if (!waitFor(dialog, onImport->leftUps > 0, "the click on Import"))
                 return;
             // Noted for the check below; the run is then ended here so that the import returns.
             importIgnored = true;
             dialog.EndDialog(QDialog::kCancelled);
         }});
    // Set before the import starts, since the first step may already ask to be run again.
    running = &steps;
    // Does not return until the question, the reading of the archive and the chooser's run are
    // over, so all five steps happen within this call.
    ImportProjectArchiveCommand();
    // The watched windows belong to the run that has just ended, so their witnesses are taken out
    // before the checks.
    onCells.reset();
    onImport.reset();
    ASSERT_FALSE(presenter.boxes.empty());
    EXPECT_EQ(presenter.boxes[0].mainText, "Do you want to close all your MS-Runs?");
    // The archive holds one project, so its row is record 0.
    EXPECT_EQ(selectedAfterClick, std::vector<int>{0}) << "the click on the row was not taken";
    EXPECT_FALSE(importIgnored) << "the click on Import was not taken";
    EXPECT_EQ(host.chosen, "Alpha.prj");
    EXPECT_FALSE(steps.HadToCancel());
}
