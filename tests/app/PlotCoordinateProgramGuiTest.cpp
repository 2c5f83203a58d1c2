#include "ProgramRun.h"
#include "ProgramSteps.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;

const std::string kSample =
    SPX_SAMPLES_DIR "/usr/lib/R/site-library/readMzXmlData/Examples/A1-0_A1.mzXML";

/// The first visible window of that exact name; "" when none.
std::string FindWindow(const std::string& name)
{
    const std::string found =
        CommandOutput("xdotool search --onlyvisible --name '^" + name + "$' | head -1");
    return found.substr(0, found.find('\n'));
}

/// The window's size in pixels from xwininfo.
void WindowSize(const std::string& id, int& width, int& height)
{
    std::istringstream info(CommandOutput("xwininfo -id " + id));
    width = height = 0;
    for (std::string line; std::getline(info, line);)
    {
        if (line.find("Width:") != std::string::npos)
            width = std::stoi(line.substr(line.find(':') + 1));
        if (line.find("Height:") != std::string::npos)
            height = std::stoi(line.substr(line.find(':') + 1));
    }
}

/// The names of the top-level windows that are mapped (xwininfo's tree of the root).
std::vector<std::string> ShownTopLevelNames()
{
    std::vector<std::string> names;
    std::istringstream tree(CommandOutput("xwininfo -root -children"));
    for (std::string line; std::getline(tree, line);)
    {
        const std::size_t open = line.find(" \"");
        if (open == std::string::npos || line.find("0x") == std::string::npos)
            continue;
        const std::string id =
            line.substr(line.find("0x"), line.find(' ', line.find("0x")) - line.find("0x"));
        if (CommandOutput("xwininfo -id " + id).find("IsViewable") == std::string::npos)
            continue;
        const std::size_t end = line.find('"', open + 2);
        names.push_back(line.substr(open + 2, end - open - 2));
    }
    return names;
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
} // namespace

// "Reports > Chromatogram > By coordinate..." on a selected pane shows the coordinate dialog; a
// typed pixel and OK open the chromatogram docked beside the images as kind 4, inside the main
// window. Without a window manager the menu bar takes no Alt or F10 key: menus open by a click
// on their title and the entries are chosen with the keys, and the dialog's fields take the
// pointer (the frame's fonts and size are fixed).
TEST(PlotCoordinateProgram, AChromatogramByATypedPixelOpensDockedBesideTheImages)
{
    ASSERT_TRUE(std::filesystem::exists(kSample)) << "scripts/setup.sh fetches the samples";
    ASSERT_EQ(std::system("which xdotool >/dev/null"), 0) << "scripts/setup.sh installs xdotool";
    TempFolder home;
    const std::string run = home / "run.ims";
    ASSERT_EQ(
        std::system(("'" SPX_IMPORT_TOOL "' '" + kSample + "' '" + run + "' >/dev/null").c_str()),
        0);
    ProgramRun program{SPX_PROGRAM, home.Path()};
    const pid_t pid = program.Start({run}, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 120s), "") << ReadFile(program.ErrorPath(1));
    ASSERT_TRUE(WaitForPanesRead(program, 60s)) << ReadFile(program.HookPath());
    const std::string frame = WaitForWindow("Spexia", 30s);
    ASSERT_FALSE(frame.empty()) << "no main window";

    // The selection-box tool and a box on the pane select it. The tool's click reaches the
    // program before the press on the pane.
    ASSERT_TRUE(Xdotool("mousemove --window " + frame + " 101 43 click 1"));
    // The box follows the pointer once the press's wait for a double click is over.
    ASSERT_TRUE(Xdotool("mousemove --window " + frame + " 660 360 mousedown 1"));
    ASSERT_TRUE(program.WaitForCapture(true, 30s));
    ASSERT_TRUE(Xdotool("mousemove --window " + frame + " 710 410 mousemove --window " + frame +
                        " 760 460"));
    ASSERT_TRUE(WaitForPointerTaken(program, 30s));
    ASSERT_TRUE(Xdotool("mouseup 1"));
    ASSERT_TRUE(program.WaitForCapture(false, 30s));
    ASSERT_TRUE(WaitForPanesSelected(program, 30s)) << "the box selects the pane";

    // Reports, Chromatogram (its sub-menu opens under the pointer), then the third entry; an
    // open menu holds the keyboard, so the keys reach it in their order.
    const int menus = OpenMenus();
    ASSERT_TRUE(Xdotool("mousemove --window " + frame + " 160 11 click 1"));
    ASSERT_TRUE(WaitUntil([menus] { return OpenMenus() > menus; }, 30s))
        << "the Reports menu did not open";
    ASSERT_TRUE(Xdotool("mousemove --window " + frame + " 208 61"));
    ASSERT_TRUE(WaitUntil([menus] { return OpenMenus() > menus + 1; }, 30s))
        << "the Chromatogram sub-menu did not open";
    ASSERT_TRUE(Xdotool("key Right Down Down Return"));
    ASSERT_TRUE(WaitUntil([menus] { return OpenMenus() <= menus + 1; }, 30s))
        << "the menus stayed open";
    const std::string dialog = WaitForWindow("Chromatogram", 30s);
    ASSERT_FALSE(dialog.empty()) << "the coordinate dialog did not show";
    const std::filesystem::path shownDialog = OutputFolder() / "plot1d_coordinate_dialog.png";
    std::filesystem::remove(shownDialog);
    EXPECT_EQ(std::system(("import -window root '" + shownDialog.string() + "'").c_str()), 0);

    // Its controls by their dialog units (the dialog is 166 x 208 of them): the unit list at
    // (119, 59) takes "Pixel", the value field at (116, 93) the pixel, then OK at (80, 194).
    int width = 0;
    int height = 0;
    WindowSize(dialog, width, height);
    ASSERT_GT(width, 0);
    const auto at = [&](int x, int y)
    {
        return "mousemove --window " + dialog + " " + std::to_string(x * width / 166) + " " +
               std::to_string(y * height / 208);
    };
    // The list's pop-up closes before the next click, which it would otherwise take.
    const int list = OpenMenus();
    ASSERT_TRUE(Xdotool(at(119, 59) + " click 1"));
    ASSERT_TRUE(WaitUntil([list] { return OpenMenus() > list; }, 30s))
        << "the unit list did not open";
    ASSERT_TRUE(Xdotool("key Down Return"));
    ASSERT_TRUE(WaitUntil([list] { return OpenMenus() <= list; }, 30s))
        << "the unit list stayed open";
    // The keys follow the click that gives the field the focus.
    ASSERT_TRUE(Xdotool(at(116, 93) + " click 1"));
    ASSERT_TRUE(Xdotool("key ctrl+a"));
    ASSERT_TRUE(Xdotool("type 12"));
    ASSERT_TRUE(Xdotool(at(80, 194) + " click 1"));

    // Docked, the window's tool bar and its drop-downs still command it: the "Zoom" tool button
    // takes the Zoom tool, "Options > Show > Draw Data Points" turns the points on.
    const auto waitFor = [&program](const std::string& words)
    {
        return ProgramRun::Find(
            program.RequestUntil(
                {"plots"},
                [&words](const std::optional<std::vector<std::string>>& answer) {
                    return ProgramRun::Find(answer, "plot Chromatogram ").find(words) !=
                           std::string::npos;
                },
                30s),
            "plot Chromatogram ");
    };
    std::string line = waitFor(" tool 39300 points 0 ");
    ASSERT_TRUE(WaitUntil([] { return FindWindow("Chromatogram").empty(); }, 30s))
        << "the coordinate dialog stayed open";
    const std::filesystem::path shot = OutputFolder() / "plot1d_by_coordinate_program.png";
    EXPECT_TRUE(ShootSettledScreen(shot.filename().string()));
    const std::vector<std::string> shown = ShownTopLevelNames();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Spexia"), 1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Chromatogram"), 0)
        << "the plot docks inside the main window";
    ASSERT_NE(line.find(" docked 1 "), std::string::npos) << line;
    ASSERT_NE(line.find(" tool 39300 points 0 "), std::string::npos) << line;
    const ScreenRect zoom = ScreenRect::After(line, "zoomtool");
    ASSERT_FALSE(zoom.IsEmpty()) << line;
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(zoom.CenterX()) + " " +
                        std::to_string(zoom.CenterY()) + " click 1"));
    line = waitFor(" tool 39301 ");
    EXPECT_NE(line.find(" tool 39301 points 0 "), std::string::npos) << line;
    const ScreenRect options = ScreenRect::After(line, "options");
    ASSERT_FALSE(options.IsEmpty()) << line;
    // The split button's arrow opens the pop-up; "Show" is its first sub-menu.
    const int popup = OpenMenus();
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(options.x + options.w - 4) + " " +
                        std::to_string(options.CenterY()) + " click 1"));
    ASSERT_TRUE(WaitUntil([popup] { return OpenMenus() > popup; }, 30s))
        << "the Options pop-up did not open";
    ASSERT_TRUE(Xdotool("key Down Right"));
    ASSERT_TRUE(WaitUntil([popup] { return OpenMenus() > popup + 1; }, 30s))
        << "the Show sub-menu did not open";
    ASSERT_TRUE(Xdotool("key Down Down Return"));
    ASSERT_TRUE(WaitUntil([popup] { return OpenMenus() <= popup; }, 30s))
        << "the pop-up stayed open";
    line = waitFor(" points 1 ");
    EXPECT_NE(line.find(" tool 39301 points 1 "), std::string::npos) << line;

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 120s), 0) << ReadFile(program.ErrorPath(1));
    const std::string sheets = LastSheets(program);
    EXPECT_NE(sheets.find("{Chromatogram dock 4 curves 1}"), std::string::npos) << sheets;
}
