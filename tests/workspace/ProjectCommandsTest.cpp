#include "workspace/ProjectCommands.h"

#include "MessageRecorder.h"
#include "RunXmllint.h"
#include "WindowPeers.h"
#include "WorkspaceFixture.h"
#include "base/NFilePathArray.h"
#include "base/NFolder.h"
#include "base/NStr.h"
#include "command/NCmd.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/ProjectDialogsPresenter.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QTreeCtrl.h"
#include "workspace/NWorkspaceView.h"
#include "workspace/NWorkspaceWindow.h"
#include "workspace/WorkspaceItems.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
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

    ScriptedProjectDialogs() : m_previous(Install(this)) {}
    ScriptedProjectDialogs(const ScriptedProjectDialogs&) = delete;
    ScriptedProjectDialogs& operator=(const ScriptedProjectDialogs&) = delete;
    ~ScriptedProjectDialogs() override { (void)Install(m_previous); }

    bool CreateProject(const NBaseString& title, const NFolder& location, NString& name,
                       NString& comment, NFilePath& path) override
    {
        asked.push_back(std::string(title.GetText()) + " at " + location.GetText());
        if (newProjects.empty())
            return false;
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
        asked.push_back(std::string(title.GetText()) + " with " + buttonText.GetText() +
                        (several ? " several" : " one"));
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
    int runs = 0;
};

/// The window over the fake peers, on the fixture workspace built or left empty.
class ProjectCommands : public ::testing::Test
{
protected:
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
        SetStartupOpenFiles(nullptr);
        window.reset();
        QDelayedCallbackManager::Get().DeleteAll();
    }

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
    std::unique_ptr<NWorkspaceWindow> window;
};
} // namespace

TEST_F(ProjectCommands, NewProjectMakesItsFilesAndProposesItsParentFolderNextTime)
{
    Open(true);
    const std::string elsewhere = fixture.temp / "Elsewhere";
    std::filesystem::create_directories(elsewhere);
    dialogs.newProjects = {{"First", "made first", elsewhere + "/First/First.prj"},
                           {"", "", ""},
                           {"Second", "", fixture.temp / "Projects/Second/Second.prj"}};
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
    EXPECT_EQ(fixture.workspace.GetVisibleProjects()[2], first);
}

TEST_F(ProjectCommands, OpenProjectAddsItemsOnlyForProjectsWithoutOne)
{
    Open(true);
    NProject* gamma = fixture.projects.CreateProject(
        false, NStr("Gamma"), NStr(""), PathOf(fixture.ProjectFile("Gamma")));
    ASSERT_NE(gamma, nullptr);
    ASSERT_TRUE(gamma->Save());
    ASSERT_FALSE(fixture.workspace.IsVisible(gamma));

    dialogs.chosenPaths = {fixture.ProjectFile("Alpha"), fixture.temp / "unknown.prj",
                           fixture.ProjectFile("Gamma")};
    EXPECT_TRUE(RunOpenProjectCommand());
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"Open Projects with Open several"}));
    EXPECT_EQ(ItemsLabelled("Alpha"), 1);
    EXPECT_EQ(ItemsLabelled("Gamma"), 1);
    EXPECT_TRUE(fixture.workspace.IsVisible(gamma));
    for (const char* name : {"Alpha", "Gamma"})
    {
        SCOPED_TRACE(name);
        const QTreeItem* item = window->GetTree()->FindItem(nullptr, NStr(name), 0, 0);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->IsExpanded());
    }

    dialogs.chosenPaths.clear();
    EXPECT_FALSE(RunOpenProjectCommand());
}

TEST_F(ProjectCommands, StartupOfferRunsOpenProjectOnlyWhenNothingIsShown)
{
    Open(true);
    auto* command = new OpenProjectCommand; // the registry would delete it
    int filesOpened = 0;
    SetStartupOpenFiles([&filesOpened] { ++filesOpened; });
    window->OfferStartupProject();
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(command->runs, 0);

    // Taken out of the window, the projects stay known.
    NWorkspaceView& view = window->GetView();
    while (!view.GetProjectItems().empty())
        ASSERT_TRUE(view.CloseProjectItem(*view.GetProjectItems().back()));
    ASSERT_EQ(fixture.projects.GetCount(), 2);
    dialogs.chosenPaths = {fixture.ProjectFile("Beta")};
    window->OfferStartupProject();
    EXPECT_EQ(command->runs, 1);
    EXPECT_EQ(dialogs.asked, (std::vector<std::string>{"Open Projects with Open several"}));
    EXPECT_EQ(ItemsLabelled("Beta"), 1);
    EXPECT_EQ(filesOpened, 0);
    delete command;
}

TEST_F(ProjectCommands, StartupOfferWithoutKnownProjectsMakesOneThenOpensFiles)
{
    Open(false);
    ASSERT_EQ(fixture.projects.GetCount(), 0);
    int filesOpened = 0;
    SetStartupOpenFiles([&filesOpened] { ++filesOpened; });
    dialogs.newProjects = {{"", "", ""}};
    window->OfferStartupProject();
    EXPECT_EQ(filesOpened, 0);

    dialogs.newProjects = {{"Trial", "", fixture.temp / "Projects/Trial/Trial.prj"}};
    window->OfferStartupProject();
    EXPECT_EQ(filesOpened, 1);
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_EQ(dialogs.asked[0].rfind("New Project at ", 0), 0u);
    EXPECT_EQ(ItemsLabelled("Trial"), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(fixture.temp / "Projects/Trial/Trial.prj"));
}
