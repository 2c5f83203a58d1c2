#include "ProgramRun.h"
#include "ProgramSteps.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// "3D View" in the real program, on the "Image Pool" sheet of two imported public samples.
namespace
{
const std::string kExamples =
    std::string(SPX_SAMPLES_DIR) + "/usr/lib/R/site-library/readMzXmlData/Examples/";

/// The "view3d" lines of the program's answer, once no refresh is pending.
std::vector<std::string> SettledViews(ProgramRun& program);

/// The "view3d" lines of the program's answer.
std::vector<std::string> Views(ProgramRun& program)
{
    std::vector<std::string> views;
    const std::optional<std::vector<std::string>> answer = program.Request({"views3d"}, 10s);
    EXPECT_TRUE(answer.has_value());
    if (answer)
        for (const std::string& line : *answer)
            if (line.rfind("view3d ", 0) == 0)
                views.push_back(line);
    return views;
}

std::vector<std::string> SettledViews(ProgramRun& program)
{
    std::vector<std::string> views = Views(program);
    for (int i = 0; i < 100 && views.size() == 1 && views[0].find("Updating") != std::string::npos;
         ++i)
    {
        std::this_thread::sleep_for(100ms);
        views = Views(program);
    }
    return views;
}
} // namespace

TEST(View3DProgram, OneWindowPerSheetWithoutTheModeChoiceOnTheImagePool)
{
    TempFolder home;
    std::vector<std::string> runs;
    for (const char* sample : {"A1-0_A1", "A1-0_A2"})
    {
        const std::string source = kExamples + sample + ".mzXML";
        ASSERT_TRUE(std::filesystem::exists(source)) << "scripts/setup.sh fetches the samples";
        runs.push_back(home / (std::string(sample) + ".ims"));
        ASSERT_EQ(
            std::system(("'" SPX_IMPORT_TOOL "' '" + source + "' '" + runs.back() + "' >/dev/null")
                            .c_str()),
            0);
    }
    ProgramRun program(SPX_PROGRAM, home.Path());
    const pid_t pid = program.Start(runs, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 30s), "") << ReadFile(program.ErrorPath(1));
    EXPECT_TRUE(Views(program).empty());

    ASSERT_TRUE(program.Request({"menu", "40373"}, 10s).has_value());
    // The first refresh runs once the panes have their frames.
    std::vector<std::string> views = SettledViews(program);
    ASSERT_EQ(views.size(), 1u);
    // Region mode, no "Synchronisation" combo, nothing to draw without a box; docked.
    EXPECT_EQ(views[0], "view3d 3D View\t1 combo 0 runs 0 39202:d 39239:e 39249:d 39204:d "
                        "39206:d 39242:e docked 1 shown 1");

    // A box in each pane refreshes the view; the samples hold one scan each, so each region is
    // one row high and the load leaves it out (a run needs 2 x 2 points).
    ASSERT_TRUE(program.Request({"selectionbox"}, 10s).has_value());
    views = SettledViews(program);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0], "view3d 3D View\t1 combo 0 runs 0 39202:d 39239:e 39249:d 39204:d "
                        "39206:d 39242:e docked 1 shown 1");

    // Once more: the same window, docked and shown.
    ASSERT_TRUE(program.Request({"menu", "40373"}, 10s).has_value());
    views = Views(program);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_NE(views[0].find("docked 1 shown 1"), std::string::npos) << views[0];

    const std::filesystem::path shot = OutputFolder() / "3d-view-program.png";
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root '" + shot.string() + "'").c_str()), 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 30s), 0) << ReadFile(program.ErrorPath(1));
}
