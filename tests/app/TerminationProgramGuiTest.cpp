#include "ProgramRun.h"
#include "ProgramSteps.h"
#include "RunXmllint.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;

std::filesystem::path FindWorkspace(const std::filesystem::path& home)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        if (entry.path().extension() == ".mws")
            return entry.path();
    return {};
}
} // namespace

// Asked to end, the program ends through its exit sequence without a question, whether the
// main window is all that shows (it asked "Do you really want to exit?" and waited) or a
// dialog runs or a pop-up menu shows, which it cancels: the close no longer destroys the
// windows under the running loop (a crash in the dialog's case, a loop that never ended in the
// menu's).
TEST(TerminationProgram, EndsThroughItsExitSequenceWithoutAQuestion)
{
    ASSERT_EQ(std::system("which xdotool >/dev/null"), 0) << "scripts/setup.sh installs xdotool";
    enum class Open
    {
        Nothing,
        OptionsDialog,
        FileChooser,
        TreePopUpMenu,
    };
    const struct
    {
        const char* name;
        Open open;
    } cases[] = {
        {"nothing but the main window", Open::Nothing},
        {"the Options dialog", Open::OptionsDialog},
        // The toolkit's own dialog, which is no top-level window of the library's.
        {"the file chooser of File > Import > MS-Data...", Open::FileChooser},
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
            // The command runs from the event loop, so that the dialog's loop takes requests.
            ASSERT_TRUE(program.Request({"menulater", "40256"}, 30s).has_value());
            ASSERT_FALSE(WaitForWindow("Options", 30s).empty()) << ReadFile(program.ErrorPath(1));
            const auto running = [](const std::optional<std::vector<std::string>>& controls)
            { return ProgramRun::Find(controls, "dialog ") == "Options"; };
            EXPECT_TRUE(running(program.RequestUntil({"controls"}, running, 30s)))
                << ReadFile(program.HookPath());
        }
        else if (c.open == Open::FileChooser)
        {
            ASSERT_TRUE(program.Request({"menulater", "41067"}, 30s).has_value());
            ASSERT_FALSE(WaitForWindow("Open Files", 30s).empty())
                << ReadFile(program.ErrorPath(1));
        }
        else if (c.open == Open::TreePopUpMenu)
        {
            // Once the splash picture has gone, a right click on "Image Pool" (the fonts and
            // sizes are fixed), until the menu's window shows.
            ASSERT_TRUE(WaitForSplashGone(program, 30s));
            const std::string frame = WaitForWindow("Spexia", 30s);
            ASSERT_FALSE(frame.empty());
            const int shown = ViewableTopWindows();
            ASSERT_TRUE(Xdotool("mousemove --window " + frame + " 90 147 click 3"));
            EXPECT_TRUE(WaitUntil([shown] { return ViewableTopWindows() > shown; }, 30s));
        }
        // The exit writes the preference files and the workspace file with the desktop state
        // again.
        const std::filesystem::path config =
            std::filesystem::path(home.Path()) / "config" / "Spexia";
        for (const char* name : {"Spexia3.xml", "UserSpexia30.xml"})
            std::filesystem::remove(config / name);
        const std::filesystem::path workspace = FindWorkspace(home.Path());
        ASSERT_FALSE(workspace.empty());
        std::filesystem::remove(workspace);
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
        EXPECT_EQ(RunXmllintXPath(workspace, "count(/Workspace/ApplicationWindow/Width)"),
                  std::optional<std::string>("1"));
    }
}
