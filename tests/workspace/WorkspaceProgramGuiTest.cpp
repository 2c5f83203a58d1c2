#include "workspace/NWorkspaceWindow.h"

#include "ExpectedTree.h"
#include "MessageRecorder.h"
#include "ProgramRun.h"
#include "TestOutput.h"
#include "WindowPeers.h"
#include "WorkspaceFixture.h"
#include "base/NStr.h"
#include "ui/QTreeCtrl.h"
#include "workspace/NWorkspaceView.h"
#include "workspace/WorkspaceItems.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace
{
std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
} // namespace

TEST(WorkspaceProgram, AFreshHomeShowsTheDefaultWorkspaceInTheTree)
{
    TempFolder home;
    // Where the program looks with that home: the default workspace in the projects folder of
    // the documents folder (the home itself), the imported files in its configuration folder.
    WorkspaceLocations locations;
    locations.projectsFolder = NFolder(PathOf(home / "Spexia"), NStr("Projects"));
    locations.defaultWorkspace = PathOf(home / "Spexia/Projects/Experiment3.mws");
    locations.importedFiles = NFolder(PathOf(home / "config/Spexia"), NStr("Imported Files"));
    {
        MessageRecorder boxes;
        WorkspaceTreeFixture fixture(locations, "Experiment3.mws");
        ASSERT_TRUE(fixture.Build());
        std::filesystem::permissions(home / "config/Spexia/Imported Files",
                                     std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        // Saved with both projects expanded down to their MS-Runs.
        WorkspaceWindowPeers peers;
        NWorkspaceWindow window;
        for (QProjectItem* item : window.GetView().GetProjectItems())
            item->ExpandAll();
        ASSERT_TRUE(window.SaveWorkspace());
    }

    ProgramRun program(SPX_PROGRAM, home.Path());
    const pid_t pid = program.Start({}, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 60s), "") << ReadText(program.ErrorPath(1));
    const std::string line = program.WaitForLine("tree ", 10s);
    ASSERT_NE(line, "") << ReadText(program.ErrorPath(1));
    const std::string dump = ReadText(line.substr(5));
    // The tree of the headless window, expanded or not.
    EXPECT_EQ(dump, ExpectedTreeDump());
    std::ofstream(OutputFolder() / "workspace-tree-program.tsv") << dump;
    // The drawing settles before the picture.
    std::this_thread::sleep_for(1s);
    const std::filesystem::path shot = OutputFolder() / "workspace-window.png";
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root " + shot.string()).c_str()), 0);

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 30s), 0) << ReadText(program.ErrorPath(1));
}
