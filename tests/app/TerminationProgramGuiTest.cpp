#include "ProgramRun.h"
#include "ProgramSteps.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace
{
using namespace std::chrono_literals;

/// Writes a request without waiting for its answer: one that runs a dialog answers when the
/// dialog has ended.
void PostRequest(const ProgramRun& program, const std::string& line)
{
    {
        std::ofstream out(program.HookPath() + ".req.tmp");
        out << line << "\n";
    }
    ASSERT_EQ(std::rename((program.HookPath() + ".req.tmp").c_str(),
                          (program.HookPath() + ".req").c_str()),
              0);
}
} // namespace

// Asked to end while a dialog runs or a pop-up menu shows, the program cancels them and ends
// through its exit sequence: the close no longer destroys the windows under the running loop
// (a crash in the dialog's case, a loop that never ended in the menu's).
TEST(TerminationProgram, EndsThroughItsExitSequenceWhileADialogOrPopUpMenuIsOpen)
{
    ASSERT_EQ(std::system("which xdotool >/dev/null"), 0) << "scripts/setup.sh installs xdotool";
    enum class Open
    {
        OptionsDialog,
        TreePopUpMenu,
    };
    const struct
    {
        const char* name;
        Open open;
    } cases[] = {
        {"the Options dialog", Open::OptionsDialog},
        {"the workspace tree's pop-up menu", Open::TreePopUpMenu},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder home;
        ProgramRun program(SPX_PROGRAM, home.Path());
        const pid_t pid = program.Start({}, 1);
        ASSERT_GT(pid, 0);
        ASSERT_NE(program.WaitForLine("ready ", 30s), "") << ReadFile(program.ErrorPath(1));
        if (c.open == Open::OptionsDialog)
        {
            PostRequest(program, "r1\tmenu\t40256");
            ASSERT_FALSE(WaitForWindow("Options", 10s).empty()) << ReadFile(program.ErrorPath(1));
        }
        else
        {
            // The splash picture goes after four seconds; then a right click on "Image Pool"
            // (the fonts and sizes are fixed).
            std::this_thread::sleep_for(4500ms);
            const std::string frame = WaitForWindow("Spexia", 5s);
            ASSERT_FALSE(frame.empty());
            ASSERT_TRUE(Xdotool("mousemove --window " + frame + " 90 147 click 3"));
        }
        std::this_thread::sleep_for(1s);
        // The exit writes the preference files again.
        const std::filesystem::path config =
            std::filesystem::path(home.Path()) / "config" / "Spexia";
        for (const char* name : {"Spexia3.xml", "UserSpexia30.xml"})
            std::filesystem::remove(config / name);
        const std::size_t before = program.HookLines().size();
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        EXPECT_EQ(ProgramRun::WaitForExit(pid, 30s), 0) << ReadFile(program.ErrorPath(1));
        const auto lines = program.HookLines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "exit"), 1);
        // Nobody is there to answer at the session's end: no box asks, not even whether to
        // exit.
        for (std::size_t i = before; i < lines.size(); ++i)
            EXPECT_NE(lines[i].rfind("box ", 0), 0u) << lines[i];
        EXPECT_NE(ReadFile(program.ErrorPath(1)).find("\"Do you really want to exit?\" answered"),
                  std::string::npos);
        for (const char* name : {"Spexia3.xml", "UserSpexia30.xml"})
            EXPECT_TRUE(std::filesystem::exists(config / name)) << name;
    }
}
