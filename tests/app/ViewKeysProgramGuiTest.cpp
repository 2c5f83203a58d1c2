#include "ProgramRun.h"
#include "ProgramRuns.h"
#include "ProgramSteps.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// The keys and dialogs of the view commands in the built program, started as a process of its
// own with two runs in its image pool and used with the keyboard.
namespace
{
using namespace std::chrono_literals;

/// The pointer moved onto (x, y), then a click. The program takes the pointer's events in
/// their order; the caller waits for what the click does.
void ClickAt(int x, int y, int button = 1)
{
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(x - 2) + " " + std::to_string(y)));
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y)));
    ASSERT_TRUE(Xdotool("click " + std::to_string(button)));
}

/// Keys as xdotool names them, pressed in the dialog of that title once it shows and has taken
/// the keyboard focus (there is no window manager to give it); the caller waits for what they do.
void DialogKeys(const std::string& title, const std::string& keys)
{
    ASSERT_TRUE(KeysInWindow(title, keys, 30s)) << "no dialog " << title << " took the keys";
}

/// Keys as xdotool names them, pressed on the display: without a window manager they go to
/// the window under the pointer, there to the widget with the keyboard focus. The caller
/// waits for what they do.
void Keys(ProgramRun& program, const std::string& keys)
{
    // A title tip holds the pointer, and GTK then hands it the keys: a move of the pointer
    // takes it away first, and the keys wait until nothing holds the pointer.
    ASSERT_TRUE(Xdotool("mousemove_relative -- 3 0"));
    ASSERT_TRUE(Xdotool("mousemove_relative -- -3 0"));
    ASSERT_TRUE(program.WaitForCapture(false, 30s)) << "the pointer stays held";
    ASSERT_TRUE(Xdotool("key --delay 80 " + keys));
}

/// The panes of the pool's stack in the order its grid holds them.
std::string PoolOrder(ProgramRun& program)
{
    const std::string sheets = SheetsWithoutViews(ProgramRun::Find(program.Request({"sheets"}, 10s), ""));
    const std::size_t open = sheets.find('[');
    const std::size_t close = sheets.find(']', open);
    return open == std::string::npos || close == std::string::npos
               ? sheets
               : sheets.substr(open + 1, close - open - 1);
}

/// Waits until the pool's stack holds its panes in that order; the order then.
std::string WaitForPoolOrder(ProgramRun& program, const std::string& order)
{
    const auto end = std::chrono::steady_clock::now() + 30s;
    std::string now = PoolOrder(program);
    while (now != order && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(20ms);
        now = PoolOrder(program);
    }
    return now;
}

/// The answer of a controls request: the dialog's title ("none" without one) and by
/// identifier the rest of each control line (screen rectangle, state, text).
struct Controls
{
    std::string title;
    std::map<int, std::string> lines;

    [[nodiscard]] ScreenRect Rect(int id) const { return ScreenRect::After(lines.at(id), ""); }
    /// The state and text after the rectangle.
    [[nodiscard]] std::string Value(int id) const
    {
        std::istringstream words(lines.at(id));
        int skip = 0;
        words >> skip >> skip >> skip >> skip;
        std::string rest;
        std::getline(words, rest);
        const std::size_t first = rest.find_first_not_of(' ');
        const std::size_t last = rest.find_last_not_of(' ');
        return first == std::string::npos ? std::string() : rest.substr(first, last - first + 1);
    }
};

Controls DialogControls(ProgramRun& program, const std::vector<int>& ids)
{
    std::vector<std::string> fields = {"controls"};
    for (const int id : ids)
        fields.push_back(std::to_string(id));
    Controls controls;
    const auto answer = program.Request(fields, 10s);
    controls.title = ProgramRun::Find(answer, "dialog ");
    if (answer.has_value())
        for (const std::string& line : *answer)
            if (line.rfind("control ", 0) == 0)
            {
                std::istringstream words(line.substr(8));
                int id = 0;
                words >> id;
                std::string rest;
                std::getline(words, rest);
                controls.lines[id] = rest.substr(1);
            }
    return controls;
}

/// Waits until a dialog of that title runs ("none": until none does).
Controls WaitForDialog(ProgramRun& program, const std::string& title, const std::vector<int>& ids)
{
    const auto end = std::chrono::steady_clock::now() + 30s;
    Controls controls = DialogControls(program, ids);
    while (controls.title != title && std::chrono::steady_clock::now() < end)
    {
        std::this_thread::sleep_for(20ms);
        controls = DialogControls(program, ids);
    }
    return controls;
}

/// The pixels of rect in a shot of the screen differ from those of another shot.
int DifferingPixels(const std::string& a, const std::string& b, const ScreenRect& rect)
{
    const std::string crop = std::to_string(rect.w) + "x" + std::to_string(rect.h) + "+" +
                             std::to_string(rect.x) + "+" + std::to_string(rect.y);
    const std::string out = CommandOutput("compare -metric AE '" + a + "[" + crop + "]' '" + b +
                                          "[" + crop + "]' null: 2>&1");
    return std::atoi(out.c_str());
}

void Shoot(const std::string& name)
{
    const std::filesystem::path shot = OutputFolder() / name;
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root '" + shot.string() + "'").c_str()), 0);
}
} // namespace

TEST(ViewKeysProgram, KeysReachTheirCommandsAndTheDialogsDriveGridAndZoom)
{
    ASSERT_EQ(std::system("which xdotool >/dev/null"), 0) << "scripts/setup.sh installs xdotool";
    TempFolder home;
    const std::vector<std::string> runs = {home / "alpha.ims", home / "beta.ims"};
    for (const std::string& run : runs)
        ASSERT_TRUE(WriteRampRun(run, 200, 100));
    ProgramRun program(SPX_PROGRAM, home.Path());
    const pid_t pid = program.Start(runs, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 30s), "") << ReadFile(program.ErrorPath(1));
    // The splash picture would go with the first click and hide the menu's window from the
    // count of windows on the screen.
    ASSERT_TRUE(WaitForSplashGone(program, 30s));

    // Both runs open in the pool's one stack; a click on its tab selects their panes, and its
    // layout menu's "Stacked" shows one pane at a time.
    auto layout = program.Request({"layout"}, 10s);
    ASSERT_EQ(ProgramRun::Find(layout, "tab 0 ").substr(ProgramRun::Find(layout, "tab 0 ").rfind("Image")),
              "Image Pool");
    const ScreenRect tab = ScreenRect::After(ProgramRun::Find(layout, "tab 0 "), "");
    const ScreenRect own = ScreenRect::After(ProgramRun::Find(layout, "name Files 0 "), "");
    ASSERT_FALSE(own.IsEmpty()) << ReadFile(program.HookPath());
    ASSERT_EQ(PoolOrder(program), "Files alpha beta");
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(own.x + own.w - 6) + " " +
                        std::to_string(own.y + 6)));
    ASSERT_TRUE(ChooseInMenu("", 1, own.x + own.w - 4, own.y + 6, {"Down", "Return"}));
    ASSERT_EQ(PoolOrder(program), "Files alpha beta");
    ClickAt(tab.CenterX(), tab.CenterY());
    const ScreenRect cell =
        ScreenRect::After(ProgramRun::Find(program.Request({"layout"}, 10s), "pane alpha cell "), "");
    ASSERT_FALSE(cell.IsEmpty());

    // Without a window manager the keys go to the window under the pointer: away from the tab,
    // whose title tip would take them.
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(cell.CenterX()) + " " +
                        std::to_string(cell.CenterY())));

    // Real keys: PageUp turns the stack a page forward (6246), Ctrl+F switches that move back
    // (6243), PageDown turns it back (6247).
    Keys(program, "Page_Up");
    EXPECT_EQ(WaitForPoolOrder(program, "Files beta alpha"), "Files beta alpha")
        << ReadFile(program.ErrorPath(1));
    Keys(program, "ctrl+f");
    EXPECT_EQ(WaitForPoolOrder(program, "Files alpha beta"), "Files alpha beta");
    Keys(program, "Page_Down");
    EXPECT_EQ(WaitForPoolOrder(program, "Files beta alpha"), "Files beta alpha");
    Keys(program, "ctrl+f");

    // "Adjust Zoom" with its track bar at 0: "Zoom Images 1:32" (40232) on both panes; "Undo
    // Move/Zoom" from the menu takes it back.
    const std::string zoomBefore = ProgramRun::Find(program.Request({"sheets"}, 10s), "sheets");
    ASSERT_TRUE(program.Request({"menulater", "40717"}, 10s).has_value());
    const std::vector<int> zoomIds = {1108, 1};
    Controls zoom = WaitForDialog(program, "Adjust Zoom", zoomIds);
    ASSERT_EQ(zoom.title, "Adjust Zoom") << ReadFile(program.HookPath());
    EXPECT_EQ(zoom.Value(1108), "5");
    Shoot("adjust-zoom-program-dialog.png");
    // The thumb dragged to the left end.
    const ScreenRect bar = zoom.Rect(1108);
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(bar.CenterX()) + " " +
                        std::to_string(bar.CenterY())));
    ASSERT_TRUE(Xdotool("mousedown 1"));
    ASSERT_TRUE(
        Xdotool("mousemove " + std::to_string(bar.x + 2) + " " + std::to_string(bar.CenterY())));
    ASSERT_TRUE(Xdotool("mouseup 1"));
    const auto slid = [](const Controls& controls)
    { return controls.lines.count(1108) == 1 && controls.Value(1108) == "0"; };
    for (const auto end = std::chrono::steady_clock::now() + 30s;
         !slid(zoom) && std::chrono::steady_clock::now() < end;)
        zoom = DialogControls(program, zoomIds);
    EXPECT_EQ(zoom.Value(1108), "0");
    ClickAt(zoom.Rect(1).CenterX(), zoom.Rect(1).CenterY());
    const auto zoomed = [](const std::optional<std::vector<std::string>>& answer)
    {
        for (const char* file : {"alpha", "beta"})
        {
            const std::string line = ProgramRun::Find(answer, std::string("undo ") + file + " ");
            if (line.substr(line.find(' ') + 1) != "40232")
                return false;
        }
        return true;
    };
    const auto undo = program.RequestUntil({"undo"}, zoomed, 30s);
    for (const char* file : {"alpha", "beta"})
    {
        const std::string line = ProgramRun::Find(undo, std::string("undo ") + file + " ");
        EXPECT_EQ(line.substr(line.find(' ') + 1), "40232") << file << ": " << line;
    }
    EXPECT_NE(ProgramRun::Find(program.Request({"sheets"}, 10s), "sheets").find(" 0.03125 0.03125 "),
              std::string::npos);
    ASSERT_TRUE(program.Request({"menu", "40678"}, 10s).has_value());
    EXPECT_EQ(ProgramRun::Find(program.RequestUntil(
                                   {"sheets"},
                                   [&zoomBefore](const std::optional<std::vector<std::string>>& a)
                                   { return ProgramRun::Find(a, "sheets") == zoomBefore; },
                                   30s),
                               "sheets"),
              zoomBefore);

    // Ctrl+J opens "Grid Settings" (6202): letters typed into the first count keep it, the
    // second takes 4, "Screen" makes the grid fixed; the grid then shows over the panes.
    const std::string before = home / "before.png";
    ASSERT_EQ(std::system(("import -window root '" + before + "'").c_str()), 0);
    Keys(program, "ctrl+j");
    const std::vector<int> gridIds = {1300, 1301, 1600, 1601, 1};
    Controls grid = WaitForDialog(program, "Grid Settings", gridIds);
    ASSERT_EQ(grid.title, "Grid Settings") << ReadFile(program.HookPath());
    ASSERT_EQ(grid.lines.size(), gridIds.size());
    EXPECT_EQ(grid.Value(1300), "10 10");
    EXPECT_EQ(grid.Value(1301), "10 10");
    EXPECT_EQ(grid.Value(1600).substr(0, 1), "1") << "attached to the MS-Run";
    Shoot("grid-settings-program-dialog.png");
    for (const auto& [id, text] : {std::pair{1300, "abc"}, std::pair{1301, "4"}})
    {
        const ScreenRect field = grid.Rect(id);
        ClickAt(field.CenterX(), field.CenterY());
        DialogKeys("Grid Settings", std::string("ctrl+a BackSpace ") + text);
    }
    const auto typed = [](const Controls& controls)
    {
        return controls.lines.count(1300) == 1 && controls.lines.count(1301) == 1 &&
               controls.Value(1300) == "0" && controls.Value(1301) == "4 4";
    };
    for (const auto end = std::chrono::steady_clock::now() + 30s;
         !typed(grid) && std::chrono::steady_clock::now() < end;)
        grid = DialogControls(program, gridIds);
    EXPECT_EQ(grid.Value(1300), "0") << "no digits: reads as 0";
    EXPECT_EQ(grid.Value(1301), "4 4");
    ClickAt(grid.Rect(1601).x + 8, grid.Rect(1601).CenterY());
    ClickAt(grid.Rect(1).CenterX(), grid.Rect(1).CenterY());
    EXPECT_EQ(WaitForDialog(program, "none", {}).title, "none");
    // The pane repaints with the grid in its own time.
    const std::string after = home / "after.png";
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            return std::system(("import -window root '" + after + "'").c_str()) == 0 &&
                   DifferingPixels(before, after, cell) > cell.h;
        },
        30s))
        << "grid lines over the pane";
    Shoot("grid-program-pool.png");

    // Opened again, the dialog shows what was kept; Escape cancels.
    Keys(program, "ctrl+j");
    grid = WaitForDialog(program, "Grid Settings", gridIds);
    ASSERT_EQ(grid.title, "Grid Settings");
    EXPECT_EQ(grid.Value(1300), "10 10") << "letters keep the old count";
    EXPECT_EQ(grid.Value(1301), "4 4");
    EXPECT_EQ(grid.Value(1601).substr(0, 1), "1") << "attached to the screen: type 1";
    DialogKeys("Grid Settings", "Escape");
    EXPECT_EQ(WaitForDialog(program, "none", {}).title, "none");

    EXPECT_EQ(ProgramRun::Find(program.Request({"layout"}, 10s), "box "), "");
    EXPECT_EQ(ReadFile(program.ErrorPath(1)).find("gtk_widget_event"), std::string::npos)
        << "no key went to a widget that is not on the display";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_EQ(ProgramRun::WaitForExit(pid, 30s), 0) << ReadFile(program.ErrorPath(1));
}
