#include "ProgramRun.h"
#include "ProgramRuns.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Mouse navigation in the built program, started as a process of its own with two runs on its
// command line and driven with the pointer: a scroll drag that the sheet follows, a wheel
// notch recorded as "Zoom Image", the cursor information window, a zone zoom chosen from the
// toolbar, and a measure with its status bar texts.
namespace
{
using namespace std::chrono_literals;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct View
{
    double zoomX = 0.0;
    double zoomY = 0.0;
    int x = 0;
    int y = 0;
};

/// The views of the named panes in a "sheets" line.
std::map<std::string, View> Views(const std::string& sheets)
{
    std::map<std::string, View> views;
    for (const char* name : {"alpha", "beta"})
    {
        const std::size_t at = sheets.find(std::string(" ") + name + " ");
        if (at == std::string::npos)
            continue;
        std::istringstream words(sheets.substr(at + std::string(name).size() + 2));
        View view;
        words >> view.zoomX >> view.zoomY >> view.x >> view.y;
        views[name] = view;
    }
    return views;
}

/// "undo" lines: records and last command by file name.
std::map<std::string, std::pair<int, int>>
Undos(const std::optional<std::vector<std::string>>& answer)
{
    std::map<std::string, std::pair<int, int>> undos;
    if (answer.has_value())
        for (const std::string& line : *answer)
        {
            std::istringstream words(line);
            std::string word;
            std::string file;
            std::pair<int, int> record;
            words >> word >> file >> record.first >> record.second;
            if (word == "undo")
                undos[file] = record;
        }
    return undos;
}

void Shoot(const std::string& name)
{
    const std::filesystem::path shot = OutputFolder() / name;
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root '" + shot.string() + "'").c_str()), 0);
}

bool MoveTo(int x, int y)
{
    return Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
}

/// The screen rectangle of the named pane itself in a "layout" answer; empty without it.
ScreenRect PaneAt(const std::optional<std::vector<std::string>>& layout, const std::string& name)
{
    return ScreenRect::After(ProgramRun::Find(layout, "pane " + name + " "), "at");
}

/// Moves the pointer during a drag and waits until the drag has taken it there.
bool DragTo(ProgramRun& program, int x, int y)
{
    return MoveTo(x, y) && program.WaitForTracked(x, y, 30s);
}

/// A "sheets" answer whose views pass check, asked until one does (or the time is up).
std::map<std::string, View> WaitForViews(ProgramRun& program,
                                         const std::function<bool(const std::map<std::string, View>&)>& check)
{
    const auto answer = program.RequestUntil(
        {"sheets"},
        [&check](const std::optional<std::vector<std::string>>& sheets)
        { return check(Views(ProgramRun::Find(sheets, "sheets"))); },
        30s);
    return Views(ProgramRun::Find(answer, "sheets"));
}

/// A "cursorinfo" answer whose "Pixel X" row lies within slack of x, asked until one does.
std::optional<std::vector<std::string>> WaitForPixelX(ProgramRun& program, double x, double slack)
{
    return program.RequestUntil(
        {"cursorinfo"},
        [x, slack](const std::optional<std::vector<std::string>>& information)
        {
            // The row reads a dash or nothing while the pointer is off the image.
            const std::string pixelX = ProgramRun::Find(information, "row Pixel X\t");
            char* end = nullptr;
            const double value = std::strtod(pixelX.c_str(), &end);
            return !pixelX.empty() && *end == '\0' && std::abs(value - x) <= slack;
        },
        30s);
}
} // namespace

TEST(PaneNavigationProgram, AShiftDragMovesBothPanesAndAWheelNotchZoomsAboutThePointer)
{
    ASSERT_EQ(std::system("which xdotool >/dev/null"), 0) << "scripts/setup.sh installs xdotool";
    TempFolder home;
    const std::vector<std::string> runs = {home / "alpha", home / "beta.ims"};
    for (const std::string& run : runs)
        ASSERT_TRUE(WriteRampRun(run, 400, 200));
    ProgramRun program(SPX_PROGRAM, home.Path());
    const pid_t pid = program.Start(runs, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 30s), "") << ReadFile(program.ErrorPath(1));

    // Both runs in the "Image Pool" sheet, in one stack.
    const std::string sheets = ProgramRun::Find(program.Request({"sheets"}, 10s), "sheets");
    ASSERT_NE(sheets.find("Image Pool"), std::string::npos) << sheets;
    const std::size_t alphaAt = sheets.find(" alpha ");
    const std::size_t betaAt = sheets.find(" beta ");
    ASSERT_NE(alphaAt, std::string::npos) << sheets;
    ASSERT_NE(betaAt, std::string::npos) << sheets;
    EXPECT_EQ(sheets.find(']', std::min(alphaAt, betaAt)),
              sheets.find(']', std::max(alphaAt, betaAt)))
        << "one stack: " << sheets;
    const auto layout = program.RequestUntil(
        {"layout"},
        [](const std::optional<std::vector<std::string>>& answer)
        { return !PaneAt(answer, "alpha").IsEmpty(); },
        30s);
    const ScreenRect cell = ScreenRect::After(ProgramRun::Find(layout, "pane alpha "), "cell");
    ASSERT_FALSE(cell.IsEmpty()) << ReadFile(program.HookPath());
    const std::map<std::string, View> start = Views(sheets);
    ASSERT_EQ(start.size(), 2u);

    // A scroll drag of 30 pixels left and 20 up in "Move" with Shift held: the stack is the
    // pool's "Files", which its panes do not follow alone, so the whole sheet follows. Each
    // step waits until the drag has taken it.
    const int pressX = cell.CenterX();
    const int pressY = cell.CenterY();
    ASSERT_TRUE(MoveTo(pressX, pressY));
    ASSERT_TRUE(Xdotool("keydown shift"));
    ASSERT_TRUE(Xdotool("mousedown 1"));
    // The press waits the double-click time for a second one before the drag runs.
    ASSERT_TRUE(program.WaitForCapture(true, 30s));
    for (int step = 1; step <= 5; ++step)
        ASSERT_TRUE(DragTo(program, pressX - 6 * step, pressY - 4 * step)) << "step " << step;
    ASSERT_TRUE(Xdotool("mouseup 1"));
    ASSERT_TRUE(Xdotool("keyup shift"));
    ASSERT_TRUE(program.WaitForCapture(false, 30s));
    const std::map<std::string, View> dragged =
        WaitForViews(program, [&start](const std::map<std::string, View>& views)
                     { return views.size() == 2 && views.at("beta").x != start.at("beta").x; });
    ASSERT_EQ(dragged.size(), 2u);
    for (const auto& [file, view] : dragged)
    {
        SCOPED_TRACE(file);
        EXPECT_EQ(view.x, start.at(file).x - 30);
        EXPECT_EQ(view.y, start.at(file).y - 20);
    }
    Shoot("pane-navigation-dragged.png");

    // One wheel notch away from the user over the press point: zoom doubled about it, one
    // "Zoom Image" (39901) record more.
    const auto undosBefore = Undos(program.Request({"undo"}, 10s));
    ASSERT_TRUE(MoveTo(pressX, pressY));
    ASSERT_TRUE(Xdotool("click 4"));
    const std::map<std::string, View> zoomed =
        WaitForViews(program, [&dragged](const std::map<std::string, View>& views)
                     { return views.count("alpha") == 1 &&
                              views.at("alpha").zoomX != dragged.at("alpha").zoomX; });
    const auto undosAfter = Undos(program.Request({"undo"}, 10s));
    const View& before = dragged.at("alpha");
    const View& after = zoomed.at("alpha");
    EXPECT_DOUBLE_EQ(after.zoomX, 2.0 * before.zoomX);
    EXPECT_DOUBLE_EQ(after.zoomY, 2.0 * before.zoomY);
    // The point that stayed: x - o = (x - o') / 2, so x = 2o - o'; it lies under the pointer,
    // whose place in the pane's cell the cell's rectangle gives.
    const int stayedX = 2 * before.x - after.x;
    const int stayedY = 2 * before.y - after.y;
    EXPECT_NEAR(stayedX, pressX - cell.x, 2.0) << "cell " << cell.x << "," << cell.y;
    EXPECT_NEAR(stayedY, pressY - cell.y, 2.0 + 30.0) << "a label may stand above the pane";
    EXPECT_EQ(undosAfter.at("alpha").first, undosBefore.at("alpha").first + 1);
    EXPECT_EQ(undosAfter.at("alpha").second, 39901);
    Shoot("pane-navigation-wheel.png");

    // "Cursor Information Window" (6222) from the menu docks the window; it shows the pixel
    // under the pointer.
    ASSERT_TRUE(program.Request({"menu", "6222"}, 10s).has_value());
    (void)program.RequestUntil(
        {"cursorinfo"},
        [](const std::optional<std::vector<std::string>>& answer)
        { return ProgramRun::Find(answer, "cursorinfo ") == "1 1"; },
        30s);
    const int readX = pressX + 40;
    ASSERT_TRUE(MoveTo(readX, pressY));
    ASSERT_TRUE(MoveTo(readX, pressY + 1));
    const auto information =
        WaitForPixelX(program, (readX - cell.x - after.x) / after.zoomX, 3.0);
    EXPECT_EQ(ProgramRun::Find(information, "cursorinfo "), "1 1") << "shown and docked";
    const std::string pixelX = ProgramRun::Find(information, "row Pixel X\t");
    const std::string pixelY = ProgramRun::Find(information, "row Pixel Y\t");
    ASSERT_FALSE(pixelX.empty()) << ReadFile(program.HookPath());
    ASSERT_FALSE(pixelY.empty());
    // The pane stands a few pixels inside its cell.
    EXPECT_NEAR(std::stod(pixelX), (readX - cell.x - after.x) / after.zoomX, 3.0);
    EXPECT_GE(std::stoi(pixelY), 0);
    // The run's intensities rise by 40 a column and 20 a row from 100.
    EXPECT_EQ(ProgramRun::Find(information, "row Pixel Intensity\t"),
              std::to_string(100 + 40 * std::stoi(pixelX) + 20 * std::stoi(pixelY)));
    Shoot("pane-navigation-cursor-information.png");
    // Ten image pixels further right, the same row.
    ASSERT_TRUE(MoveTo(readX + int(std::lround(10 * after.zoomX)), pressY + 1));
    const auto further = WaitForPixelX(program, std::stod(pixelX) + 10, 1.0);
    EXPECT_NEAR(std::stod(ProgramRun::Find(further, "row Pixel X\t")), std::stod(pixelX) + 10, 1.0);
    EXPECT_EQ(ProgramRun::Find(further, "row Pixel Y\t"), pixelY);

    // "Zoom" (20005) from its toolbar button, then a zone of 60 x 30 pixels fills the pane.
    const ScreenRect zoomButton =
        ScreenRect::After(ProgramRun::Find(program.Request({"tool", "Zoom"}, 10s), "tool"), "");
    ASSERT_FALSE(zoomButton.IsEmpty()) << ReadFile(program.HookPath());
    ASSERT_TRUE(MoveTo(zoomButton.CenterX(), zoomButton.CenterY()));
    ASSERT_TRUE(Xdotool("click 1"));
    const int zoneX = cell.x + cell.w / 4;
    const int zoneY = cell.y + cell.h / 4;
    ASSERT_TRUE(MoveTo(zoneX, zoneY));
    ASSERT_TRUE(Xdotool("mousedown 1"));
    ASSERT_TRUE(program.WaitForCapture(true, 30s));
    for (int step = 1; step <= 5; ++step)
        ASSERT_TRUE(DragTo(program, zoneX + 12 * step, zoneY + 6 * step)) << "step " << step;
    ASSERT_TRUE(Xdotool("mouseup 1"));
    ASSERT_TRUE(program.WaitForCapture(false, 30s));
    const View zone = WaitForViews(program, [&after](const std::map<std::string, View>& views)
                                   { return views.count("alpha") == 1 &&
                                            views.at("alpha").zoomX != after.zoomX; })
                          .at("alpha");
    EXPECT_GT(zone.zoomX, 2.0 * after.zoomX) << "the zone, narrower than half the pane, fills it";
    EXPECT_EQ(Undos(program.Request({"undo"}, 10s)).at("alpha").second, 39901);

    // "Measure" (20007): the pointer's read-out in field 4, and while a measure is dragged its
    // "Delta" text in field 5, with the legs and labels on the screen.
    ASSERT_TRUE(program.Request({"menu", "20007"}, 10s).has_value());
    const int measureX = cell.x + cell.w / 3;
    const int measureY = cell.y + cell.h / 3;
    ASSERT_TRUE(MoveTo(measureX, measureY));
    const auto readOut = [](const std::optional<std::vector<std::string>>& answer)
    { return !ProgramRun::Find(answer, "status 4 ").empty(); };
    EXPECT_TRUE(readOut(program.RequestUntil({"status"}, readOut, 30s)))
        << "the pointer's read-out";
    ASSERT_TRUE(Xdotool("mousedown 1"));
    ASSERT_TRUE(program.WaitForCapture(true, 30s));
    for (int step = 1; step <= 5; ++step)
        ASSERT_TRUE(DragTo(program, measureX + 12 * step, measureY + 5 * step))
            << "step " << step;
    const auto delta = [](const std::optional<std::vector<std::string>>& answer)
    { return ProgramRun::Find(answer, "status 5 ").rfind("Delta ", 0) == 0; };
    const auto status = program.RequestUntil({"status"}, delta, 30s);
    Shoot("pane-navigation-measure.png");
    ASSERT_TRUE(Xdotool("mouseup 1"));
    EXPECT_TRUE(delta(status)) << ReadFile(program.HookPath());
    EXPECT_TRUE(program.WaitForCapture(false, 30s));

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 30s), 0) << ReadFile(program.ErrorPath(1));
}
