#include "MessageRecorder.h"
#include "ProgramRun.h"
#include "ProgramSteps.h"
#include "TempFolder.h"
#include "platform/NSettingsStore.h"
#include "project/NPopulation.h"
#include "project/NPopulationContainer.h"
#include "project/NProject.h"
#include "project/NWorkspace.h"
#include "project/ProjectExport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The built program, started from a folder of its own that ships a tutorial archive, restores
// the tutorial at its first start and finds it in its workspace at the next.
namespace
{
using namespace std::chrono_literals;

NFilePath At(const std::string& text)
{
    return NFilePath(NFilePath::Empty(), NStr(text.c_str()));
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

/// The archive "Tut.pex" of project Tut with match set M, made where the tutorials ship.
void MakeTutorial(const TempFolder& source, const std::string& archive)
{
    NSettingsStore store{NFilePath()};
    NSettingsStore* previous = NSettingsStore::Install(&store);
    ProjectsManager projects;
    NProject* project =
        projects.CreateProject(false, NStr("Tut"), NStr("tutorial"), At(source / "Tut/Tut.prj"));
    NPopulation* root =
        NPopulation::NewNode(project, NStr("M"), NPopulation::kNode, NStr(""), false);
    root->CreateRootData();
    project->GetContainer().Append(root);
    EXPECT_TRUE(project->Save());
    MessageRecorder quiet;
    EXPECT_TRUE(ArchiveProjects(NStr("Export Project"), {project}, At(archive)));
    (void)NSettingsStore::Install(previous);
}
} // namespace

TEST(TutorialsProgram, TheTutorialIsRestoredAtTheFirstStartAndListedAtTheNext)
{
    TempFolder home;
    TempFolder source;
    const std::string app = home / "app";
    std::filesystem::create_directories(app + "/Tutorials");
    // The program folder is where the program runs from: a link of the built program.
    std::error_code error;
    std::filesystem::create_hard_link(SPX_PROGRAM, app + "/spexia3", error);
    if (error)
        std::filesystem::copy_file(SPX_PROGRAM, app + "/spexia3");
    MakeTutorial(source, app + "/Tutorials/Tut.pex");
    std::filesystem::remove_all(source / "Tut");

    ProgramRun program(app + "/spexia3", home.Path());
    const std::string projects = home / "Spexia/Projects";
    const std::string restored = projects + "/Tutorials/Tut/Tut.prj";
    for (int run = 1; run <= 2; ++run)
    {
        SCOPED_TRACE(run);
        std::filesystem::remove(program.HookPath());
        const pid_t pid = program.Start({}, run);
        ASSERT_GT(pid, 0);
        ASSERT_NE(program.WaitForLine("ready ", 30s), "") << ReadFile(program.ErrorPath(run));
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        ASSERT_EQ(ProgramRun::WaitForExit(pid, 30s), 0) << ReadFile(program.ErrorPath(run));
        EXPECT_TRUE(std::filesystem::exists(restored)) << ReadFile(program.ErrorPath(run));
        EXPECT_TRUE(std::filesystem::exists(projects + "/Tutorials/Tut/MatchSet/M/M.mda"));
        const std::string workspace = ReadFile(projects + "/Experiment3.mws");
        EXPECT_EQ(Count(workspace, "Tut.prj"), 1u) << workspace;
    }
    // Nothing was left in the private work folders.
    for (const auto& entry : std::filesystem::directory_iterator(home / "run"))
        EXPECT_EQ(entry.path().filename().string().find("Restore"), std::string::npos)
            << entry.path();
}
