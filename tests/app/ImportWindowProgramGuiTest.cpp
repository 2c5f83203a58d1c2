#include "ProgramRun.h"
#include "ProgramSteps.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// A file named on the command line goes to the import window, which the user must see.
namespace
{
using namespace std::chrono_literals;

const std::string kSample =
    SPX_SAMPLES_DIR "/usr/lib/R/site-library/readMzXmlData/Examples/A1-0_A1.mzXML";

/// The titles of the viewable top-level windows of process pid, top of the stack first (as
/// xwininfo lists the root's children).
std::vector<std::string> StackedTitles(pid_t pid)
{
    std::vector<std::string> titles;
    std::istringstream children(CommandOutput("xwininfo -root -children 2>/dev/null"));
    for (std::string line; std::getline(children, line);)
    {
        const std::size_t open = line.find(" \"");
        const std::size_t close = line.find("\": (");
        if (open == std::string::npos || close == std::string::npos || close < open)
            continue;
        std::istringstream words(line);
        std::string id;
        words >> id;
        if (CommandOutput("xprop -id " + id + " _NET_WM_PID 2>/dev/null")
                .find("= " + std::to_string(pid) + "\n") == std::string::npos)
            continue;
        if (CommandOutput("xwininfo -id " + id + " 2>/dev/null").find("IsViewable") ==
            std::string::npos)
            continue;
        titles.push_back(line.substr(open + 2, close - open - 2));
    }
    return titles;
}

std::string Joined(const std::vector<std::string>& titles)
{
    std::string text;
    for (const std::string& title : titles)
        text += "[" + title + "] ";
    return text;
}
} // namespace

TEST(ImportWindowProgram, AFileOfTheCommandLineShowsTheImportWindowAboveTheMainWindow)
{
    ASSERT_TRUE(std::filesystem::exists(kSample)) << "scripts/setup.sh fetches the samples";
    TempFolder home;
    ProgramRun program(SPX_PROGRAM, home.Path());
    const pid_t pid = program.Start({kSample}, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 30s), "") << ReadFile(program.ErrorPath(1));
    // A fresh home offers a new project first; the hook answers it.
    ASSERT_NE(program.WaitForLine("dialog ", 30s), "") << ReadFile(program.HookPath());

    // The import window becomes the top-most of the program's windows and stays so.
    std::vector<std::string> titles;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end)
    {
        titles = StackedTitles(pid);
        if (titles.size() >= 2 && titles.front() == "Import MS-Datas")
            break;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_GE(titles.size(), 2u) << Joined(titles);
    EXPECT_EQ(titles.front(), "Import MS-Datas") << Joined(titles);
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Spexia"), titles.end()) << Joined(titles);

    (void)kill(pid, SIGKILL);
    (void)ProgramRun::WaitForExit(pid, 10s);
}
