#include "ProgramRun.h"
#include "ProgramSteps.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Runs imported into the image pool are listed in the workspace file once their import ends, so
// that a killed program finds them again at the next start instead of cleaning them away.
namespace
{
using namespace std::chrono_literals;

const std::string kExamples = SPX_SAMPLES_DIR "/usr/lib/R/site-library/readMzXmlData/Examples/";
const std::vector<std::string> kRuns = {"A1-0_A1", "A1-0_A2"};

std::filesystem::path FindWorkspace(const std::filesystem::path& home)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        if (entry.path().extension() == ".mws")
            return entry.path();
    return {};
}

/// The names of the files below folder, at any depth.
std::vector<std::string> FilesBelow(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    if (!std::filesystem::exists(folder))
        return names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    return names;
}
} // namespace

TEST(PoolAfterKillProgram, ImportedRunsStayInThePoolAfterTheProgramIsKilled)
{
    for (const std::string& run : kRuns)
        ASSERT_TRUE(std::filesystem::exists(kExamples + run + ".mzXML"))
            << "scripts/setup.sh fetches the samples";
    TempFolder home;
    ProgramRun program(SPX_PROGRAM, home.Path());
    const pid_t first = program.Start({}, 1);
    ASSERT_GT(first, 0);
    ASSERT_NE(program.WaitForLine("ready ", 30s), "") << ReadFile(program.ErrorPath(1));

    std::vector<std::string> openFiles = {"openfiles"};
    for (const std::string& run : kRuns)
        openFiles.push_back(kExamples + run + ".mzXML");
    ASSERT_TRUE(program.Request(openFiles, 10s).has_value());
    ASSERT_TRUE(program.Request({"menu", "41067"}, 20s).has_value());
    ASSERT_EQ(ProgramRun::Find(program.Request({"importstart"}, 10s), "import "), "started");
    ASSERT_NE(program.WaitForLine("imported", 120s), "") << ReadFile(program.ErrorPath(1));

    // The end of the import writes the workspace file with both runs in the pool.
    std::filesystem::path workspace;
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            workspace = FindWorkspace(home.Path());
            if (workspace.empty())
                return false;
            const std::string text = ReadFile(workspace.string());
            for (const std::string& run : kRuns)
                if (text.find(run + ".ims") == std::string::npos)
                    return false;
            return true;
        },
        60s))
        << (workspace.empty() ? std::string("no workspace file") : ReadFile(workspace.string()));

    ASSERT_EQ(kill(first, SIGKILL), 0);
    (void)ProgramRun::WaitForExit(first, 10s);

    std::filesystem::remove(program.HookPath());
    const pid_t second = program.Start({}, 2);
    ASSERT_GT(second, 0);
    ASSERT_NE(program.WaitForLine("ready ", 30s), "") << ReadFile(program.ErrorPath(2));
    // The start-up clean-up has run: it left the runs where they were.
    const std::filesystem::path imported = home / ".local/share/Spexia/Imported Files";
    for (const std::string& run : kRuns)
    {
        EXPECT_TRUE(std::filesystem::exists(imported / (run + ".ims"))) << run;
        // The pool's branch of the workspace tree lists the run.
        const auto listed = [](const std::optional<std::vector<std::string>>& answer)
        {
            const std::string item = ProgramRun::Find(answer, "treeitem ");
            return !item.empty() && item != "none";
        };
        EXPECT_TRUE(listed(program.RequestUntil({"treeitem", "Image Pool", run}, listed, 30s)))
            << run;
    }
    EXPECT_EQ(FilesBelow(imported / "Unused Files"), std::vector<std::string>{});

    (void)kill(second, SIGKILL);
    (void)ProgramRun::WaitForExit(second, 10s);
}
