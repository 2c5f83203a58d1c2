/*
 * Tests the New, Open and Remove Project commands on a fixture workspace, with scripted presenters
 * answering the dialogs and recording what was asked. The presenters install themselves for their
 * own lifetime, so a test fills in the answers, runs a command, then checks both its effect and
 * the questions it raised. One group of tests calls the command functions directly or through the
 * window's startup offer. The other runs registered commands, takes the last run out of the global
 * undo list as XML and replays it as a script. The undo list, the delayed callbacks and the
 * startup hook outlive a single test, so the fixtures clear them.
 */
#include "workspace/ProjectCommands.h"

#include "MessageRecorder.h"
#include "RunXmllint.h"
#include "ShellRun.h"
#include "WindowPeers.h"
#include "WorkspaceFixture.h"
#include "base/NFilePathArray.h"
#include "base/NFolder.h"
#include "base/NBigString.h"
#include "base/NOutputXML.h"
#include "base/NStr.h"
#include "base/NStringArray.h"
#include "base/NTagName.h"
#include "command/NAction.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/ProjectDialogsPresenter.h"
#include "project/SelectionPresenter.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QTreeCtrl.h"
#include "workspace/NWorkspaceView.h"
#include "workspace/NWorkspaceWindow.h"
#include "workspace/WorkspaceItems.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
/// Answers the project dialogs from a script and keeps what they were asked.
class ScriptedProjectDialogs : public ProjectDialogsPresenter
{
public:
    struct NewProject
    {
        std::string name; // empty: cancelled
        std::string comment;
        std::string path;
    };

    // Install hands back the presenter it replaces, and the destructor puts that one back; nested
    // instances must therefore be destroyed in reverse order of their making.
    ScriptedProjectDialogs() : m_previous(Install(this)) {}
    // A copy would carry the same m_previous and reinstall it on destruction, while the first
    // object was still meant to answer.
    ScriptedProjectDialogs(const ScriptedProjectDialogs&) = delete;
    ScriptedProjectDialogs& operator=(const ScriptedProjectDialogs&) = delete;
    ~ScriptedProjectDialogs() override { (void)Install(m_previous); }

    bool CreateProject(const NBaseString& title, const NFolder& location, NString& name,
                       NString& comment, NFilePath& path) override
    {
        // Recorded before the answer is looked up, so cancelled dialogs count as asked too.
        asked.push_back(std::string(title.GetText()) + " at " + location.GetText());
        // An empty queue and an entry with an empty name both cancel and leave the out parameters
        // alone; the entry is used up, which lets a test place a cancellation between two real
        // answers.
        if (newProjects.empty())
            return false;
        // Copied, because pop_front destroys the element that front refers to.
        const NewProject answer = newProjects.front();
        newProjects.pop_front();
        if (answer.name.empty())
            return false;
        name = NStr(answer.name.c_str());
        comment = NStr(answer.comment.c_str());
        path = PathOf(answer.path);
        return true;
    }
    bool ChooseProjects(const NBaseString& title, const NBaseString& buttonText, bool several,
                        NFilePathArray& out) override
    {
        // The title "Open Projects" with the button "Open" and several set gives "Open Projects
        // with Open several", the string the tests compare.
        asked.push_back(std::string(title.GetText()) + " with " + buttonText.GetText() +
                        (several ? " several" : " one"));
        // The paths are not used up as newProjects is: they answer further calls alike until the
        // test changes them.
        for (const std::string& path : chosenPaths)
            (void)out.Add(PathOf(path));
        return !chosenPaths.empty();
    }

    std::vector<std::string> asked;
    std::deque<NewProject> newProjects;
    std::vector<std::string> chosenPaths; // none: cancelled

private:
    ProjectDialogsPresenter* m_previous;
};

/// "Open Project" in the command registry, as the application makes it.
class OpenProjectCommand : public NCmd
{
public:
    OpenProjectCommand() : NCmd(NStr("Open Project"), 2, 128, 15, 41059, -1, true) {}
    int GetId() const override { return 41059; }
    bool Execute(CommandContext&) override
    {
        ++runs;
        return RunOpenProjectCommand();
    }
    // Tells a run through the registered command from a direct call of RunOpenProjectCommand,
    // which would leave it at 0.
    int runs = 0;
};

/// The window over the fake peers, on the fixture workspace built or left empty.
class ProjectCommands : public ::testing::Test
{
protected:
    // With build set, the workspace shows the projects Alpha and Beta; without it, a new workspace
    // "W" knows no project at all. The window is made last, over the workspace that is then open.
    void Open(bool build)
    {
        if (build)
            ASSERT_TRUE(fixture.Build());
        else
            ASSERT_TRUE(fixture.workspace.CreateNew(PathOf(fixture.WorkspacePath()), NStr("W")));
        window = std::make_unique<NWorkspaceWindow>();
        ASSERT_NE(window->GetTree(), nullptr);
    }
    void TearDown() override
    {
        // The hook may hold a lambda that refers to a local variable of the test body, which is
        // gone by now.
        SetStartupOpenFiles(nullptr);
        window.reset();
        // Comes after the window is destroyed, so callbacks it leaves queued are dropped and
        // cannot run in a later test.
        QDelayedCallbackManager::Get().DeleteAll();
    }

    // Counts exact matches of the label; the tests expect 1, which rules out a missing item and a
    // duplicate alike.
    [[nodiscard]] int ItemsLabelled(const char* label) const
    {
        int count = 0;
        for (QProjectItem* item : window->GetView().GetProjectItems())
        {
            NString text;
            item->GetText(text);
            count += std::string(text.GetText()) == label ? 1 : 0;
        }
        return count;
    }

    WorkspaceTreeFixture fixture;
    MessageRecorder boxes;
    WorkspaceWindowPeers peers;
    ScriptedProjectDialogs dialogs;
    // Made in Open, when the peers and presenters above are already in place, and released in
    // TearDown while they still exist.
    std::unique_ptr<NWorkspaceWindow> window;
};
} // namespace

TEST_F(ProjectCommands, NewProjectMakesItsFilesAndProposesItsParentFolderNextTime)
{
    Open(true);
    const std::string elsewhere = fixture.temp / "Elsewhere";
    std::filesystem::create_directories(elsewhere);
    // The proposed location is two levels above the file: First/First.prj below elsewhere makes
    // the next dialog propose elsewhere, not the folder First. The cancelled entry in the middle
    // shows that a cancellation does not change the proposal.
    dialogs.newProjects = {{"First", "made first", elsewhere + "/First/First.prj"},
                           {"", "", ""},
                           {"Second", "", fixture.temp / "Projects/Second/Second.prj"}};
    // New Project returns true even when its dialog is cancelled, as the second call shows, so its
    // result does not tell whether a project was made.
    ASSERT_TRUE(RunNewProjectCommand());
    ASSERT_TRUE(RunNewProjectCommand()); // cancelled: the location stays
    ASSERT_TRUE(RunNewProjectCommand());
    ASSERT_EQ(dialogs.asked.size(), 3u);
    EXPECT_EQ(dialogs.asked[1], "New Project at " + elsewhere);
    EXPECT_EQ(dialogs.asked[2], "New Project at " + elsewhere);

    const std::string file = elsewhere + "/First/First.prj";
    ASSERT_TRUE(std::filesystem::is_regular_file(file));
    EXPECT_EQ(RunXmllint(file), 0);
    NProject* first = fixture.projects.FindByPath(PathOf(file));
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetComment().GetText(), "made first");
    EXPECT_TRUE(fixture.workspace.IsVisible(first));
    EXPECT_EQ(ItemsLabelled("First"), 1);
    EXPECT_EQ(ItemsLabelled("Second"), 1);
    // Both come after the projects the workspace showed already.
    ASSERT_EQ(fixture.workspace.GetVisibleProjects().size(), 4u);
    // The workspace showed two projects at first, so First has index 2 and Second index 3.
    EXPECT_EQ(fixture.workspace.GetVisibleProjects()[2], first);
}

TEST_F(ProjectCommands, OpenProjectAddsItemsOnlyForProjectsWithoutOne)
{
    Open(true);
    // Creating and saving the project does not show it; the check on IsVisible below confirms that
    // before the command runs.
    NProject* gamma = fixture.projects.CreateProject(
        false, NStr("Gamma"), NStr(""), PathOf(fixture.ProjectFile("Gamma")));
    ASSERT_NE(gamma, nullptr);
    ASSERT_TRUE(gamma->Save());
    ASSERT_FALSE(fixture.workspace.IsVisible(gamma));

    // One answer mixes three cases: a project that already has an item, a path with no project
    // behind it, and a known project without an item. The path that leads nowhere does not make
    // the command fail.
    dialogs.chosenPaths = {fixture.ProjectFile("Alpha"), fixture.temp / "unknown.prj",
                           fixture.ProjectFile("Gamma")};
    EXPECT_TRUE(RunOpenProjectCommand());
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"Open Projects with Open several"}));
    EXPECT_EQ(ItemsLabelled("Alpha"), 1);
    EXPECT_EQ(ItemsLabelled("Gamma"), 1);
    EXPECT_TRUE(fixture.workspace.IsVisible(gamma));
    // Alpha is expanded as well, though its item was there before: choosing a shown project opens
    // up its item and adds no second one.
    for (const char* name : {"Alpha", "Gamma"})
    {
        SCOPED_TRACE(name);
        const QTreeItem* item = window->GetTree()->FindItem(nullptr, NStr(name), 0, 0);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->IsExpanded());
    }

    dialogs.chosenPaths.clear();
    // Unlike New Project, a cancelled Open Project returns false.
    EXPECT_FALSE(RunOpenProjectCommand());
}

TEST_F(ProjectCommands, StartupOfferRunsOpenProjectOnlyWhenNothingIsShown)
{
    Open(true);
    // Making the object is enough for the window to find it: nothing else here registers it, and
    // runs still reaches 1 below.
    auto* command = new OpenProjectCommand; // the registry would delete it
    int filesOpened = 0;
    SetStartupOpenFiles([&filesOpened] { ++filesOpened; });
    // With projects shown, the offer neither asks anything nor runs the command.
    window->OfferStartupProject();
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(command->runs, 0);

    // Taken out of the window, the projects stay known.
    NWorkspaceView& view = window->GetView();
    // The list is read anew on each turn because closing an item shrinks it. The assertion leaves
    // the test if a close fails, which would otherwise keep the loop going forever.
    while (!view.GetProjectItems().empty())
        ASSERT_TRUE(view.CloseProjectItem(*view.GetProjectItems().back()));
    ASSERT_EQ(fixture.projects.GetCount(), 2);
    dialogs.chosenPaths = {fixture.ProjectFile("Beta")};
    // Nothing is shown but two projects are known, so the offer is to open one and not to make
    // one.
    window->OfferStartupProject();
    EXPECT_EQ(command->runs, 1);
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"Open Projects with Open several"}));
    EXPECT_EQ(ItemsLabelled("Beta"), 1);
    // The hook for opening files belongs to the offer that makes a first project; opening a known
    // one does not reach it.
    EXPECT_EQ(filesOpened, 0);
    delete command;
}

TEST_F(ProjectCommands, StartupOfferWithoutKnownProjectsMakesOneThenOpensFiles)
{
    Open(false);
    ASSERT_EQ(fixture.projects.GetCount(), 0);
    int filesOpened = 0;
    SetStartupOpenFiles([&filesOpened] { ++filesOpened; });
    // First offer: the dialog is cancelled, no project comes about, and the files are not offered
    // either.
    dialogs.newProjects = {{"", "", ""}};
    window->OfferStartupProject();
    EXPECT_EQ(filesOpened, 0);

    dialogs.newProjects = {{"Trial", "", fixture.temp / "Projects/Trial/Trial.prj"}};
    // The cancelled offer left the workspace without projects, so the same call asks again; this
    // time a project is made and the hook runs once.
    window->OfferStartupProject();
    EXPECT_EQ(filesOpened, 1);
    ASSERT_EQ(dialogs.asked.size(), 2u);
    // rfind with position 0 can match only at the start, so this tests the prefix. The location
    // after it is left open, as the test does not set one.
    EXPECT_EQ(dialogs.asked[0].rfind("New Project at ", 0), 0u);
    EXPECT_EQ(ItemsLabelled("Trial"), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(fixture.temp / "Projects/Trial/Trial.prj"));
}

namespace
{
/// A project command registered as the command table registers it.
class ProjectCommand : public NCmd
{
public:
    // The number goes to the base class and is returned by GetId, and RunCommand is called with
    // it. The name counts too: a script's New_Project element reaches the command "New Project",
    // and the message about a stopped script quotes that name.
    ProjectCommand(const char* name, int number, bool (*run)())
        : NCmd(NStr(name), 2, 128, 15, number, -1, true), m_number(number), m_run(run)
    {
    }
    int GetId() const override { return m_number; }
    bool Execute(CommandContext&) override { return m_run(); }

private:
    int m_number;
    bool (*m_run)();
};

/// Chooses the rows whose first text is one of names, and keeps what it offered.
class ChooseByName : public SelectionPresenter
{
public:
    ChooseByName() : m_previous(Install(this)) {}
    ChooseByName(const ChooseByName&) = delete;
    ChooseByName& operator=(const ChooseByName&) = delete;
    ~ChooseByName() override { (void)Install(m_previous); }
    // Single choices count as cancelled and are not recorded in asked.
    bool SelectOne(const NBaseString&, const NBaseString&, const NStringArray&, int,
                   int&) override
    {
        return false;
    }
    // Compares the first text of a row with names, so a row needs at least one text. Preselected
    // rows and the check passed in are ignored. Matches are appended to chosen and the result is
    // whether it holds anything, so the caller must pass it empty; when no row matches, the choice
    // counts as cancelled.
    bool SelectRows(const NBaseString& title, const NBaseString&,
                    const NDynamicArray<NStringArray*>& rows, const std::vector<int>&, bool,
                    const RowsCheck&, std::vector<int>& chosen) override
    {
        asked.emplace_back(title.GetText());
        for (int i = 0; i < rows.GetCount(); ++i)
            if (names.contains((*rows[i])[0]->GetText()))
                chosen.push_back(i);
        return !chosen.empty();
    }

    std::set<std::string> names;
    std::vector<std::string> asked;

private:
    SelectionPresenter* m_previous;
};

// The ids under which the fixture's commands are registered and which the tests pass to
// RunCommand.
constexpr int kNewProject = 41058;
constexpr int kOpenProject = 41059;
constexpr int kRemoveProject = 41061;

/// The three commands in the registry over the fixture workspace with a project "Gamma" that
/// is known but not shown; runs start with an empty history.
class ProjectCommandScripts : public ProjectCommands
{
protected:
    void SetUp() override
    {
        // The history is global and may hold runs of earlier tests. Gamma is made below by direct
        // calls, not by a command, so the history is still empty when the test body starts; the
        // checks for a null last action rely on that.
        NUndoList::GetGlobal().Clear();
        Open(true);
        gamma = fixture.projects.CreateProject(false, NStr("Gamma"), NStr(""),
                                               PathOf(fixture.ProjectFile("Gamma")));
        ASSERT_NE(gamma, nullptr);
        ASSERT_TRUE(gamma->Save());
    }
    void TearDown() override
    {
        // Clears the recorded runs before the base class takes down the window.
        NUndoList::GetGlobal().Clear();
        ProjectCommands::TearDown();
    }

    /// The script of the last recorded run.
    [[nodiscard]] static std::string LastRunAsScript()
    {
        NAction* last = NUndoList::GetGlobal().GetLast();
        if (last == nullptr)
            return "";
        // The root element Script turns the single action into a whole document that RunScript
        // accepts. With no recorded run, or if writing fails, the result is an empty string, and
        // the searches in the tests then fail on it.
        NOutputXML out(NTagName(NStr("Script")));
        last->WriteXML(out);
        NBigString text;
        return out.WriteToString(text) ? std::string(text.GetText()) : "";
    }

    /// Runs script; the errors it showed.
    std::vector<std::string> Replay(const std::string& script)
    {
        // The recorder keeps the messages of the whole test, so only those from this index on
        // belong to the script. With two messages shown earlier, reading starts at index 2.
        const std::size_t before = boxes.Messages().size();
        NCommandManager::Instance().RunScript(NStr("Replay"), NStr(script.c_str()));
        std::vector<std::string> errors;
        // Messages of other kinds are passed over, so an empty result means no errors, not
        // silence.
        for (std::size_t i = before; i < boxes.Messages().size(); ++i)
            if (boxes.Messages()[i].kind == NMessageKind::Error)
                errors.push_back(boxes.Messages()[i].text);
        return errors;
    }

    [[nodiscard]] bool Shown(NProject* project) const
    {
        // The workspace and the window's tree must both have the project. A false result therefore
        // says that at least one of them lacks it, not necessarily both.
        return fixture.workspace.IsVisible(project) &&
               window->GetView().FindProjectItem(project) != nullptr;
    }

    // Alive as long as the fixture object, so the commands can be run by id and by script
    // throughout a test.
    ProjectCommand newProject{"New Project", kNewProject, RunNewProjectCommand};
    ProjectCommand openProject{"Open Project", kOpenProject, RunOpenProjectCommand};
    ProjectCommand removeProject{"Remove Project", kRemoveProject, RunRemoveProjectCommand};
    ChooseByName chooser;
    NProject* gamma = nullptr;
};

// Wraps one command element in the same Script root that LastRunAsScript writes.
std::string ScriptOf(const std::string& element)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Script>" + element + "</Script>";
}

// The names go in unescaped, so they must be free of XML special characters. An empty list still
// gives the Projects element, just without entries, which is a case of its own below.
std::string Names(std::initializer_list<const char*> names)
{
    std::string out = "<Projects>";
    for (const char* name : names)
        out += std::string("<Project_Name>") + name + "</Project_Name>";
    return out + "</Projects>";
}
} // namespace

// Each command run from the menu records its choices; the recorded run replayed as a script
// does the same again without any dialog.
TEST_F(ProjectCommandScripts, RecordedRunsReplayWithoutDialogs)
{
    const std::string trialFile = fixture.temp / "Elsewhere/Trial/Trial.prj";

    // "New Project": name, comment and file.
    dialogs.newProjects = {{"Trial", "first try", trialFile}};
    // Running by id is what leaves the action in the history for LastRunAsScript; each script must
    // be taken before the next command becomes the last entry.
    ASSERT_TRUE(NCommandManager::Instance().RunCommand(kNewProject));
    const std::string newScript = LastRunAsScript();
    EXPECT_NE(newScript.find("<Name>Trial</Name>"), std::string::npos) << newScript;
    EXPECT_NE(newScript.find("<Comment>first try</Comment>"), std::string::npos) << newScript;
    NProject* trial = fixture.projects.FindByPath(PathOf(trialFile));
    ASSERT_NE(trial, nullptr);
    // The project and its folder both have to go: New Project refuses a known name as well as an
    // existing file, so the replay would otherwise stop.
    ASSERT_TRUE(fixture.projects.RemoveAndDelete(trial));
    std::filesystem::remove_all(fixture.temp / "Elsewhere/Trial");

    // "Open Project": the chosen project by name.
    dialogs.chosenPaths = {fixture.ProjectFile("Gamma")};
    ASSERT_TRUE(NCommandManager::Instance().RunCommand(kOpenProject));
    const std::string openScript = LastRunAsScript();
    EXPECT_NE(openScript.find("<Project_Name>Gamma</Project_Name>"), std::string::npos)
        << openScript;
    ASSERT_TRUE(Shown(gamma));
    // Gamma loses its item but stays known, which the replay needs, since the script refers to it
    // by name.
    ASSERT_TRUE(window->GetView().CloseProjectItem(*window->GetView().FindProjectItem(gamma)));

    // "Remove Project": the chosen project by name.
    chooser.names = {"Beta"};
    ASSERT_TRUE(NCommandManager::Instance().RunCommand(kRemoveProject));
    const std::string removeScript = LastRunAsScript();
    EXPECT_NE(removeScript.find("<Project_Name>Beta</Project_Name>"), std::string::npos)
        << removeScript;
    // Removing takes the project out of view and does not destroy it: the same object is shown
    // again right below, so that the replay has something to remove.
    ASSERT_FALSE(Shown(fixture.beta.project));
    ASSERT_NE(window->GetView().AddProjectItem(fixture.beta.project, fixture.alpha.project),
              nullptr);

    // Replayed with no answers left: any dialog would cancel.
    dialogs.newProjects.clear();
    dialogs.chosenPaths.clear();
    chooser.names.clear();
    // Two by now, from the menu runs of New Project and Open Project; the comparison at the end
    // shows that the replays added none.
    const std::size_t asked = dialogs.asked.size();
    EXPECT_EQ(Replay(newScript), std::vector<std::string>{});
    // Looked up again, as the earlier pointer went stale when RemoveAndDelete destroyed that
    // project.
    trial = fixture.projects.FindByPath(PathOf(trialFile));
    ASSERT_NE(trial, nullptr);
    EXPECT_STREQ(trial->GetName().GetText(), "Trial");
    EXPECT_STREQ(trial->GetComment().GetText(), "first try");
    EXPECT_TRUE(Shown(trial));
    EXPECT_EQ(RunXmllint(trialFile), 0);

    EXPECT_EQ(Replay(openScript), std::vector<std::string>{});
    EXPECT_TRUE(Shown(gamma));
    EXPECT_TRUE(window->GetTree()->FindItem(nullptr, NStr("Gamma"), 0, 0)->IsExpanded());

    EXPECT_EQ(Replay(removeScript), std::vector<std::string>{});
    EXPECT_FALSE(Shown(fixture.beta.project));
    EXPECT_TRUE(Shown(fixture.alpha.project));

    EXPECT_EQ(dialogs.asked.size(), asked);
    // The one question is from the menu run of Remove Project; its replay took the name from the
    // script.
    EXPECT_EQ(chooser.asked.size(), 1u);
}

// A script that lacks the choices, names a project the workspace does not offer, or would make
// a project over an existing one stops at the command and changes nothing.
TEST_F(ProjectCommandScripts, ScriptsWithoutUsableChoicesChangeNothing)
{
    const std::string alphaFile = fixture.ProjectFile("Alpha");
    // Taken before any script runs, so a change to Alpha's folder shows up, above all in the case
    // that aims New Project at Alpha's own file.
    const std::string alphaBefore = TreeFingerprint(fixture.temp / "Projects/Alpha");
    const std::string fresh = fixture.temp / "Fresh/Fresh.prj";
    struct Case
    {
        const char* name;
        std::string element;
        const char* command;
    };
    // Each script falls short in one respect. The name "alpha" differs from the known "Alpha" only
    // in case and comes with an unused file, so it is the name that is refused. "Gamma" beside
    // "Nobody" could be opened by itself, yet the unknown name stops the whole command and Gamma
    // stays hidden; "Beta" beside "Nobody" is likewise not removed. Gamma alone cannot be removed,
    // because it is known but not shown.
    const std::vector<Case> cases = {
        {"NewWithoutFile", "<New_Project><Name>Fresh</Name></New_Project>", "New Project"},
        {"NewWithoutName", "<New_Project><File_Path>" + fresh + "</File_Path></New_Project>",
         "New Project"},
        {"NewOverAnExistingFile",
         "<New_Project><Name>Fresh</Name><File_Path>" + alphaFile + "</File_Path></New_Project>",
         "New Project"},
        {"NewWithAKnownName",
         "<New_Project><Name>alpha</Name><File_Path>" + fresh + "</File_Path></New_Project>",
         "New Project"},
        {"NewWithAForbiddenCharacter",
         "<New_Project><Name>a:b</Name><File_Path>" + fresh + "</File_Path></New_Project>",
         "New Project"},
        {"OpenWithoutProjects", "<Open_Project/>", "Open Project"},
        {"OpenWithNoName", "<Open_Project>" + Names({}) + "</Open_Project>", "Open Project"},
        {"OpenWithAnUnknownName", "<Open_Project>" + Names({"Gamma", "Nobody"}) + "</Open_Project>",
         "Open Project"},
        {"RemoveWithoutProjects", "<Remove_Project/>", "Remove Project"},
        {"RemoveWithAnUnknownName",
         "<Remove_Project>" + Names({"Beta", "Nobody"}) + "</Remove_Project>", "Remove Project"},
        {"RemoveOfAProjectNotShown", "<Remove_Project>" + Names({"Gamma"}) + "</Remove_Project>",
         "Remove Project"},
    };
    // The cases share one workspace without a reset in between, which works because each must
    // leave everything as it was; a case that changes something can make later ones fail too.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> errors = Replay(ScriptOf(c.element));
        // Has to be an assertion that ends the test, since back on an empty vector is undefined.
        ASSERT_FALSE(errors.empty());
        // The message about the stop comes last; errors before it are not compared.
        EXPECT_EQ(errors.back(),
                  std::string("The script was stopped at the command: ") + c.command + ".");
        // Alpha, Beta and Gamma.
        EXPECT_EQ(fixture.projects.GetCount(), 3);
        EXPECT_TRUE(Shown(fixture.alpha.project));
        EXPECT_TRUE(Shown(fixture.beta.project));
        EXPECT_FALSE(Shown(gamma));
        EXPECT_FALSE(std::filesystem::exists(fixture.temp / "Fresh"));
        EXPECT_EQ(TreeFingerprint(fixture.temp / "Projects/Alpha"), alphaBefore);
        // Missing or unusable choices are not made up for by asking the user; that takes the Stop
        // mark tested below.
        EXPECT_TRUE(dialogs.asked.empty());
        EXPECT_TRUE(chooser.asked.empty());
        // A stopped command leaves no entry in the history.
        EXPECT_EQ(NUndoList::GetGlobal().GetLast(), nullptr);
    }
}

// An element marked to stop asks the user as from the menu, and records the answer.
TEST_F(ProjectCommandScripts, StoppedElementAsksTheUser)
{
    // The dialog answers Gamma while the script names the unknown "Nobody". Without the Stop mark
    // that name would end the script, so a run without errors shows that the user's answer takes
    // its place.
    dialogs.chosenPaths = {fixture.ProjectFile("Gamma")};
    EXPECT_EQ(Replay(ScriptOf("<Open_Project Stop=\"1\">" + Names({"Nobody"}) + "</Open_Project>")),
              std::vector<std::string>{});
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"Open Projects with Open several"}));
    EXPECT_TRUE(Shown(gamma));
    // The script's run folds into one batch; the command keeps what it recorded.
    const NDynamicArray<NParameter*>& recorded = openProject.GetRecordedParameters();
    // Guards the access to index 0 below, and shows that the command recorded one set of
    // parameters.
    ASSERT_EQ(recorded.GetCount(), 1);
    NStringArray names;
    // The cast is unchecked and relies on the first parameter of Open Project being its list of
    // names.
    static_cast<const NParameterList*>(recorded[0]->GetAt(0))->GetStrings(names);
    ASSERT_EQ(names.GetCount(), 1);
    // The recorded name is the one chosen in the dialog, not the one in the script, so a replay of
    // this run would open Gamma.
    EXPECT_STREQ(names[0]->GetText(), "Gamma");
}
