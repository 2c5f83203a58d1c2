#include "ProgramRun.h"
#include "ProgramSteps.h"
#include "RunXmllint.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;

const std::string kSample =
    SPX_SAMPLES_DIR "/usr/lib/R/site-library/readMzXmlData/Examples/A1-0_A1.mzXML";

/// The ids of the windows titled exactly "Spexia" that are mapped and viewable.
std::vector<std::string> ViewableMainWindows()
{
    std::vector<std::string> ids;
    std::istringstream tree(CommandOutput("xwininfo -root -tree 2>/dev/null"));
    for (std::string line; std::getline(tree, line);)
    {
        const std::size_t title = line.find(" \"Spexia\": (");
        if (title == std::string::npos)
            continue;
        std::istringstream words(line);
        std::string id;
        words >> id;
        if (CommandOutput("xwininfo -id " + id + " 2>/dev/null").find("IsViewable") !=
            std::string::npos)
            ids.push_back(id);
    }
    return ids;
}

} // namespace

// One test: the program's windows are counted on the one display the tests share.
TEST(ShellProgram, StartsHandsLaterStartsOverAndLeavesThroughTheExitSequence)
{
    {
        SCOPED_TRACE("answering No");
        TempFolder home;
        ProgramRun program(SPX_PROGRAM, home.Path());
        (void)setenv("SPEXIA_TEST_ANSWER", "no", 1);
        const pid_t pid = program.Start({}, 1);
        (void)unsetenv("SPEXIA_TEST_ANSWER");
        ASSERT_GT(pid, 0);
        ASSERT_NE(program.WaitForLine("ready ", 30s), "");
        // The user's own exit asks.
        ASSERT_TRUE(program.Request({"menu", "2006"}, 30s).has_value());
        ASSERT_EQ(program.WaitForLine("box ", 30s), "box Do you really want to exit?");
        // Still running, with its window, after the refusal; nothing written.
        EXPECT_EQ(ViewableMainWindows().size(), 1u);
        EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);
        EXPECT_FALSE(std::filesystem::exists(home / "config/Spexia/UserSpexia30.xml"));
        EXPECT_FALSE(std::filesystem::exists(home / "config/Spexia/Spexia3.xml"));
        (void)kill(pid, SIGKILL);
        (void)ProgramRun::WaitForExit(pid, 10s);
    }

    TempFolder home;
    ProgramRun program(SPX_PROGRAM, home.Path());
    const pid_t first = program.Start({}, 1);
    ASSERT_GT(first, 0);
    ASSERT_NE(program.WaitForLine("ready ", 30s), "") << ReadFile(program.ErrorPath(1));

    EXPECT_EQ(ViewableMainWindows().size(), 1u);
    const std::filesystem::path shot = OutputFolder() / "shell_main_window.png";
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root " + shot.string()).c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(shot));

    // A later start hands its MS-Run to the running program and ends without a window; the
    // first shows the run in its image-pool sheet.
    const std::string run = home / "run one.ims";
    ASSERT_TRUE(std::filesystem::exists(kSample)) << "scripts/setup.sh fetches the samples";
    ASSERT_EQ(std::system(("'" SPX_IMPORT_TOOL "' '" + kSample + "' '" + run + "' >/dev/null")
                              .c_str()),
              0);
    const pid_t second = program.Start({run}, 2);
    ASSERT_GT(second, 0);
    EXPECT_EQ(ProgramRun::WaitForExit(second, 10s), 0);
    EXPECT_EQ(ViewableMainWindows().size(), 1u);
    EXPECT_EQ(program.WaitForLine("sheet ", 30s), "sheet Image Pool 1")
        << ReadFile(program.ErrorPath(1));
    // The drawing of the run comes from the refresh thread.
    EXPECT_TRUE(WaitForPanesRead(program, 30s));
    const std::filesystem::path handedOver = OutputFolder() / "shell_handed_over.png";
    std::filesystem::remove(handedOver);
    EXPECT_EQ(std::system(("import -window root " + handedOver.string()).c_str()), 0);

    // Terminating goes through the exit sequence, whose question nobody is there to answer.
    ASSERT_EQ(kill(first, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(first, 30s), 0) << ReadFile(program.ErrorPath(1));
    const std::vector<std::string> lines = program.HookLines();
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "box Do you really want to exit?"),
              lines.end());
    EXPECT_EQ(lines.back(), "exit");
    // Nothing drew with a rectangle of negative size on the way.
    const std::string errors = ReadFile(program.ErrorPath(1));
    EXPECT_EQ(errors.find("Invalid rectangle"), std::string::npos) << errors;
    const std::string folder = home / "config/Spexia/";
    for (const char* name : {"UserSpexia30.xml", "Spexia3.xml", "Registry.xml"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(std::filesystem::exists(folder + name));
        EXPECT_EQ(RunXmllint(folder + name), 0);
    }
    // The layout of the bars is kept for the next start.
    EXPECT_NE(ReadFile(folder + "Registry.xml").find("CommandBars"), std::string::npos);
    // The workspace keeps the run, copied among the imported files, in the image pool.
    std::vector<std::filesystem::path> workspaces;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path()))
        if (entry.path().extension() == ".mws")
            workspaces.push_back(entry.path());
    ASSERT_EQ(workspaces.size(), 1u);
    const std::optional<std::string> path = RunXmllintXPath(
        workspaces[0], "string(//Imported_Files/File[@Name='Files']/Path[@Status='8'])");
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(std::filesystem::path(*path).filename(), "run one.ims");
    EXPECT_NE(*path, run) << "a copy among the imported files";
    EXPECT_TRUE(std::filesystem::exists(*path));
}
