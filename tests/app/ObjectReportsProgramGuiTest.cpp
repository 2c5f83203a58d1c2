#include "ProgramRun.h"
#include "ProgramSteps.h"
#include "ShellRun.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;

const std::string kSample =
    SPX_SAMPLES_DIR "/usr/lib/R/site-library/readMzXmlData/Examples/A1-0_A1.mzXML";

/// How often text occurs in line.
int Count(const std::string& line, const std::string& text)
{
    int count = 0;
    for (std::size_t at = line.find(text); at != std::string::npos; at = line.find(text, at + 1))
        ++count;
    return count;
}

/// The last "sheets" line of the hook.
std::string LastSheets(const ProgramRun& program)
{
    std::string last;
    for (const std::string& line : program.HookLines())
        if (line.rfind("sheets", 0) == 0)
            last = line;
    return last;
}

/// Chooses "Reports > MS-Run Table" in the program's main window. Without a window manager
/// the menu bar takes no Alt or F10 key, so the menu is opened by a click on its title (the
/// frame's fonts and size are fixed) and the entry is chosen with the keyboard.
void ChooseMSRunTable()
{
    const std::string found =
        CommandOutput("xdotool search --onlyvisible --name '^Spexia$' | head -1");
    ASSERT_FALSE(found.empty()) << "no main window";
    const std::string id = found.substr(0, found.find('\n'));
    ASSERT_EQ(std::system(("xdotool mousemove --window " + id + " 160 11 click 1").c_str()), 0);
    std::this_thread::sleep_for(700ms);
    ASSERT_EQ(std::system("xdotool key Down"), 0);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(std::system("xdotool key m"), 0);
    std::this_thread::sleep_for(1500ms);
}

/// The program on two MS-Runs imported from the sample, started and ready.
class ObjectReportsProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(kSample)) << "scripts/setup.sh fetches the samples";
        ASSERT_EQ(std::system("which xdotool >/dev/null"), 0)
            << "scripts/setup.sh installs xdotool";
        std::vector<std::string> runs;
        for (const char* name : {"first run.ims", "second run.ims"})
        {
            runs.push_back(home / name);
            ASSERT_EQ(std::system(("'" SPX_IMPORT_TOOL "' '" + kSample + "' '" + runs.back() +
                                   "' >/dev/null")
                                      .c_str()),
                      0);
        }
        pid = program.Start(runs, 1);
        ASSERT_GT(pid, 0);
        ASSERT_NE(program.WaitForLine("ready ", 30s), "") << ReadFile(program.ErrorPath(1));
        std::this_thread::sleep_for(1s);
    }

    TempFolder home;
    ProgramRun program{SPX_PROGRAM, home.Path()};
    pid_t pid = 0;
};
} // namespace

// The MS-Run Table chosen from the menu with the keyboard lists the MS-Runs of the image pool,
// and choosing it again brings the same window forward.
TEST_F(ObjectReportsProgram, TheMSRunTableOfTheImagePoolListsItsRunsOnce)
{
    ChooseMSRunTable();
    const std::filesystem::path shot = OutputFolder() / "msrun_table_program.png";
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root '" + shot.string() + "'").c_str()), 0);
    ChooseMSRunTable();

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 30s), 0) << ReadFile(program.ErrorPath(1));
    const std::string sheets = LastSheets(program);
    EXPECT_EQ(Count(sheets, "{MS-Run Table "), 1) << sheets;
    EXPECT_EQ(Count(sheets, "{MS-Run Table 2}"), 1) << sheets;
}

// The header menu of a numeric column of the MS-Run Table, opened with the pointer and worked
// with the keys, docks the column's cumulative histogram in the sheet beside the table.
TEST_F(ObjectReportsProgram, AColumnsHeaderMenuOpensItsCumulativeHistogram)
{
    ChooseMSRunTable();

    const std::filesystem::path before = OutputFolder() / "cumulative_histogram_program_before.png";
    EXPECT_EQ(std::system(("import -window root '" + before.string() + "'").c_str()), 0);
    // The header of "Rows", a numeric column, where the table docks under the images (the
    // frame's fonts and size are fixed); its menu's last entry is "Show Cumulative Histogram".
    const std::string found =
        CommandOutput("xdotool search --onlyvisible --name '^Spexia$' | head -1");
    ASSERT_FALSE(found.empty()) << "no main window";
    const std::string id = found.substr(0, found.find('\n'));
    ASSERT_EQ(std::system(("xdotool mousemove --window " + id + " 440 738 click 3").c_str()), 0);
    std::this_thread::sleep_for(700ms);
    ASSERT_EQ(std::system("xdotool key Up"), 0);
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(std::system("xdotool key Return"), 0);
    std::this_thread::sleep_for(1500ms);
    const std::filesystem::path shot = OutputFolder() / "cumulative_histogram_program.png";
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root '" + shot.string() + "'").c_str()), 0);

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 30s), 0) << ReadFile(program.ErrorPath(1));
    const std::string sheets = LastSheets(program);
    EXPECT_EQ(Count(sheets, "{MS-Run Table "), 1) << sheets;
    EXPECT_EQ(Count(sheets, "{Cumulative Histogram}"), 1) << sheets;
    // The histogram docked beside the table: the right half of the table's dock changed, from the
    // plot's frame and captions.
    std::string count;
    const int status = RunShell("/usr/bin/compare -metric AE -extract 560x440+700+500 '" +
                                    before.string() + "' '" + shot.string() + "' null:",
                                count);
    EXPECT_TRUE(status == 0 || status == 1) << count;
    EXPECT_GT(std::atol(count.c_str()), 10000L) << count;
}
