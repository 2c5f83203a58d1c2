#include "ProgramRun.h"
#include "ProgramSteps.h"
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
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;

/// A click at (x, y) of the window. The program takes the clicks and keys sent one after
/// another in their order; the test waits only where a window comes or goes.
void ClickIn(const std::string& window, int x, int y)
{
    ASSERT_EQ(std::system(("xdotool mousemove --window " + window + " " + std::to_string(x) + " " +
                           std::to_string(y) + " click 1")
                              .c_str()),
              0);
}

void Keys(const std::string& keys)
{
    ASSERT_EQ(std::system(("xdotool key " + keys).c_str()), 0);
}

/// The window's width and height.
std::pair<int, int> WindowSize(const std::string& window)
{
    std::istringstream shell(CommandOutput("xdotool getwindowgeometry --shell " + window));
    int width = 0;
    int height = 0;
    for (std::string line; std::getline(shell, line);)
    {
        if (line.rfind("WIDTH=", 0) == 0)
            width = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0)
            height = std::stoi(line.substr(7));
    }
    return {width, height};
}

int Count(const std::vector<std::string>& lines, const std::string& line)
{
    return int(std::count(lines.begin(), lines.end(), line));
}
} // namespace

// "Tools > Customize..." in the running program: a key typed into the key field, "Assign" and
// OK, then the key pressed in the main window runs the command ("Open Project", whose dialog
// the test hook tells). Without a window manager the menu bar takes no Alt or F10 key and a
// window takes keys once clicked, so the menu and the controls are reached by clicks at their
// places (the fonts and sizes are fixed).
TEST(CustomizeProgram, ANewShortcutTypedInTheDialogRunsItsCommandInTheMainWindow)
{
    ASSERT_EQ(std::system("which xdotool >/dev/null"), 0) << "scripts/setup.sh installs xdotool";
    TempFolder home;
    ProgramRun program(SPX_PROGRAM, home.Path());
    const pid_t pid = program.Start({}, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 30s), "") << ReadFile(program.ErrorPath(1));
    // The splash picture goes after four seconds.
    ASSERT_TRUE(WaitForSplashGone(program, 30s));
    const std::string frame = WaitForWindow("Spexia", 30s);
    ASSERT_FALSE(frame.empty());

    // "Tools", then its second entry.
    ASSERT_TRUE(ChooseInMenu(frame, 1, 200, 11, {"Down", "Down", "Return"}));
    const std::string dialog = WaitForWindow("Customize", 30s);
    ASSERT_FALSE(dialog.empty()) << ReadFile(program.ErrorPath(1));
    // The "File" category shows first: "Open Project" is its third command.
    ClickIn(dialog, 55, 163);
    ClickIn(dialog, 330, 219); // the key field
    Keys("ctrl+k");
    ClickIn(dialog, 278, 297); // "Assign"
    const std::filesystem::path shot = OutputFolder() / "customize-program.png";
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root '" + shot.string() + "'").c_str()), 0);
    const auto [width, height] = WindowSize(dialog);
    ClickIn(dialog, width - 153, height - 19); // OK
    ASSERT_TRUE(WaitUntil([] { return WaitForWindow("Customize", 0ms).empty(); }, 30s));

    // The key in the main window (its workspace tree takes the keys once clicked).
    const std::vector<std::string> before = program.HookLines();
    ASSERT_EQ(Count(before, "dialog Open Projects"), 0);
    ClickIn(frame, 100, 200);
    Keys("ctrl+k");
    EXPECT_NE(program.WaitForLine("dialog Open Projects", 10s), "")
        << ReadFile(program.ErrorPath(1));

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 30s), 0) << ReadFile(program.ErrorPath(1));
    // The key is kept for the user beside the toolbar layout.
    const std::string registry = ReadFile(home / "config/Spexia/Registry.xml");
    EXPECT_NE(registry.find("2,75,41059;"), std::string::npos) << registry;
}
