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

/// The program's sheets as it describes them now.
std::string SheetsNow(ProgramRun& program)
{
    return ProgramRun::Find(program.Request({"sheets"}, 30s), "sheets");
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

/// Clicks with button at (x, y) of the main window, which opens a menu, types keys into it and
/// waits until the sheets show report.
void ChooseFromMenu(ProgramRun& program, int button, int x, int y,
                    const std::vector<std::string>& keys, const std::string& report)
{
    const std::string id = WaitForWindow("Spexia", 30s);
    ASSERT_FALSE(id.empty()) << "no main window";
    ASSERT_TRUE(ChooseInMenu(id, button, x, y, keys));
    EXPECT_TRUE(WaitUntil([&] { return Count(SheetsNow(program), "{" + report) > 0; }, 30s))
        << SheetsNow(program);
}

/// Chooses "Reports > MS-Run Table" in the program's main window. Without a window manager
/// the menu bar takes no Alt or F10 key, so the menu is opened by a click on its title (the
/// frame's fonts and size are fixed) and the entry is chosen with the keyboard.
void ChooseMSRunTable(ProgramRun& program)
{
    ChooseFromMenu(program, 1, 160, 11, {"Down", "m"}, "MS-Run Table");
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
        ASSERT_FALSE(WaitForWindow("Spexia", 30s).empty());
        ASSERT_TRUE(WaitForPanesRead(program, 30s));
        // The splash picture would go with the first click and hide a menu's window from the
        // count of windows on the screen.
        ASSERT_TRUE(WaitForSplashGone(program, 30s));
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
    ChooseMSRunTable(program);
    EXPECT_TRUE(ShootSettledScreen("msrun_table_program.png"));
    ChooseMSRunTable(program);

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
    ChooseMSRunTable(program);

    ASSERT_TRUE(ShootSettledScreen("cumulative_histogram_program_before.png"));
    const std::filesystem::path before = OutputFolder() / "cumulative_histogram_program_before.png";
    // The header of "Rows", a numeric column, where the table docks under the images (the
    // frame's fonts and size are fixed); its menu's last entry is "Show Cumulative Histogram".
    ChooseFromMenu(program, 3, 440, 738, {"Up", "Return"}, "Cumulative Histogram");
    EXPECT_TRUE(ShootSettledScreen("cumulative_histogram_program.png"));
    const std::filesystem::path shot = OutputFolder() / "cumulative_histogram_program.png";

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
