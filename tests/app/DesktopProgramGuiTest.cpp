#include "ProgramRun.h"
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
#include <optional>
#include <string>
#include <vector>

// The built program keeps its image area in the workspace file at exit and shows it again at
// the next start.
namespace
{
using namespace std::chrono_literals;

const std::string kSample =
    SPX_SAMPLES_DIR "/usr/lib/R/site-library/readMzXmlData/Examples/A1-0_A1.mzXML";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// The last hook line that starts with prefix; "" when none.
std::string LastLine(const ProgramRun& program, const std::string& prefix)
{
    const std::vector<std::string> lines = program.HookLines();
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (line->rfind(prefix, 0) == 0)
            return *line;
    return "";
}

std::filesystem::path FindWorkspace(const std::filesystem::path& home)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        if (entry.path().extension() == ".mws")
            return entry.path();
    return {};
}
} // namespace

TEST(DesktopProgram, TheNextStartShowsTheSheetsLeftAtExit)
{
    ASSERT_TRUE(std::filesystem::exists(kSample)) << "scripts/setup.sh fetches the samples";
    TempFolder home;
    ProgramRun program(SPX_PROGRAM, home.Path());
    const pid_t first = program.Start({}, 1);
    ASSERT_GT(first, 0);
    ASSERT_NE(program.WaitForLine("ready ", 30s), "") << ReadFile(program.ErrorPath(1));
    EXPECT_EQ(LastLine(program, "sheets"), "sheets");
    // A run handed over by a later start shows in the image pool.
    const std::string run = home / "run one.ims";
    ASSERT_EQ(std::system(("'" SPX_IMPORT_TOOL "' '" + kSample + "' '" + run + "' >/dev/null")
                              .c_str()),
              0);
    const pid_t second = program.Start({run}, 2);
    ASSERT_GT(second, 0);
    EXPECT_EQ(ProgramRun::WaitForExit(second, 10s), 0);
    ASSERT_EQ(program.WaitForLine("sheet ", 30s), "sheet Image Pool 1");
    ASSERT_EQ(kill(first, SIGTERM), 0);
    ASSERT_EQ(ProgramRun::WaitForExit(first, 30s), 0) << ReadFile(program.ErrorPath(1));
    const std::string left = LastLine(program, "sheets");
    EXPECT_NE(left.find("| Image Pool 3 1 [Files run one "), std::string::npos) << left;
    // The pane was shown: its zoom is no default.
    EXPECT_EQ(left.find("run one 0 0 "), std::string::npos) << left;

    // The workspace file holds the state under its root.
    const std::filesystem::path workspace = FindWorkspace(home.Path());
    ASSERT_FALSE(workspace.empty());
    const std::string text = ReadFile(workspace);
    EXPECT_EQ(RunXmllintXPath(workspace, "string(/Workspace/Sheets/Sheet/Name)"),
              std::optional<std::string>("Image Pool"));
    EXPECT_EQ(RunXmllintXPath(workspace, "string(/Workspace/Sheets/Sheet/Type)"),
              std::optional<std::string>("3"));
    EXPECT_EQ(RunXmllintXPath(workspace, "string(/Workspace/CurrentSheet)"),
              std::optional<std::string>("Image Pool"));
    EXPECT_EQ(RunXmllintXPath(workspace,
                              "count(/Workspace/Sheets/Sheet/Stacks/Stack/Gels/Gel/Display)"),
              std::optional<std::string>("1"));
    EXPECT_EQ(RunXmllintXPath(workspace, "count(/Workspace/ApplicationWindow/Width)"),
              std::optional<std::string>("1"));

    // The next start shows the same sheets, stacks, runs, zooms and origins.
    std::filesystem::remove(program.HookPath());
    const pid_t third = program.Start({}, 3);
    ASSERT_GT(third, 0);
    ASSERT_NE(program.WaitForLine("ready ", 30s), "") << ReadFile(program.ErrorPath(3));
    EXPECT_EQ(LastLine(program, "sheets"), left) << ReadFile(program.ErrorPath(3));
    const std::filesystem::path shot = OutputFolder() / "desktop_restored.png";
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root " + shot.string()).c_str()), 0);
    ASSERT_EQ(kill(third, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(third, 30s), 0) << ReadFile(program.ErrorPath(3));
    // Leaving again writes the same state.
    EXPECT_EQ(LastLine(program, "sheets"), left);
}
