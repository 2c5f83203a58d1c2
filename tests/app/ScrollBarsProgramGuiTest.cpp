#include "ProgramRun.h"
#include "ProgramSteps.h"
#include "ProgramRuns.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

// The cells' scroll bars and the visible-area window in the built program, started as a
// process of its own and driven with the pointer and the keyboard.
namespace
{
using namespace std::chrono_literals;

/// The runs' width: zoomed to 16 they are much wider than a cell.
constexpr int kWidth = 256;

/// A pane's view from a "sheets" line: its zoom and origin.
struct View
{
    double zoomX = 0.0;
    double zoomY = 0.0;
    int x = 0;
    int y = 0;
    bool operator==(const View&) const = default;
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

/// "pane" lines of a layout answer by file name.
std::map<std::string, std::string> PaneLines(const std::optional<std::vector<std::string>>& layout)
{
    std::map<std::string, std::string> panes;
    if (layout.has_value())
        for (const std::string& line : *layout)
            if (line.rfind("pane ", 0) == 0)
                panes[line.substr(5, line.find(' ', 5) - 5)] = line;
    return panes;
}

/// The start of the named pane's horizontal bar in a layout answer; -1 without one.
double BarStart(const std::optional<std::vector<std::string>>& layout, const std::string& file)
{
    const std::string line = PaneLines(layout)[file];
    const std::size_t at = line.find(" hbar ");
    if (at == std::string::npos)
        return -1.0;
    std::istringstream ends(line.substr(at + 6));
    int skip = 0;
    double start = -1.0;
    ends >> skip >> skip >> skip >> skip >> start;
    return ends ? start : -1.0;
}

/// "undo" lines: records and last command by file name.
std::map<std::string, std::pair<int, int>> Undos(const std::optional<std::vector<std::string>>& answer)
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

/// The visible-area window's answer once its "dialog" line starts with state, or the last one
/// after a generous time.
std::optional<std::vector<std::string>> WaitForDialog(ProgramRun& program, const std::string& state)
{
    return program.RequestUntil(
        {"dialog"},
        [&state](const std::optional<std::vector<std::string>>& answer)
        { return ProgramRun::Find(answer, "dialog ").rfind(state, 0) == 0; },
        30s);
}

/// The words of the dialog's answer line for axis (its "axis <index> " stripped).
std::vector<std::string> AxisWords(const std::optional<std::vector<std::string>>& answer, int axis)
{
    std::vector<std::string> words;
    std::istringstream line(ProgramRun::Find(answer, "axis " + std::to_string(axis) + " "));
    for (std::string word; line >> word;)
        words.push_back(word);
    return words;
}
} // namespace

TEST(ScrollBarsProgram, BarsDragUndoCornerAndTypedPercentages)
{
    ASSERT_EQ(std::system("which xdotool >/dev/null"), 0) << "scripts/setup.sh installs xdotool";
    TempFolder home;
    const std::vector<std::string> runs = {home / "alpha.ims", home / "beta.ims"};
    for (const std::string& run : runs)
        ASSERT_TRUE(WriteRampRun(run, kWidth, 96));
    ProgramRun program(SPX_PROGRAM, home.Path());
    // The root panes judge a double click by when the program takes each press.
    ASSERT_TRUE(program.SetLongDoubleClickTime());
    const pid_t pid = program.Start(runs, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 120s), "") << ReadFile(program.ErrorPath(1));

    // "Show/Hide Scrollbars": every shown cell gets its bars and corner, or loses them.
    const std::size_t paneCount =
        PaneLines(program.RequestUntil(
                      {"layout"},
                      [](const std::optional<std::vector<std::string>>& layout)
                      { return PaneLines(layout).size() == 2; },
                      60s))
            .size();
    ASSERT_EQ(paneCount, 2u) << ReadFile(program.HookPath()) << ReadFile(program.ErrorPath(1));
    const auto withBars = [&]
    {
        int count = 0;
        for (const auto& [file, line] : PaneLines(program.Request({"layout"}, 10s)))
            count += line.find(" hbar ") != std::string::npos ? 1 : 0;
        return count;
    };
    const int before = withBars();
    ASSERT_TRUE(program.Request({"menu", "40623"}, 10s).has_value());
    int after = before;
    EXPECT_TRUE(WaitUntil([&] { return (after = withBars()) != before; }, 30s))
        << "the switch changes the cells' controls";
    EXPECT_EQ(before + after, 2) << "the switch turns every cell's controls on or off";
    if (after == 0)
    {
        ASSERT_TRUE(program.Request({"menu", "40623"}, 10s).has_value());
    }
    ASSERT_TRUE(WaitUntil([&] { return withBars() == 2; }, 30s));

    // A click on the current sheet's tab selects its panes; then "Zoom Images 16".
    auto layout = program.Request({"layout"}, 10s);
    const ScreenRect tab = ScreenRect::After(ProgramRun::Find(layout, "tab 0 "), "");
    ASSERT_FALSE(tab.IsEmpty());
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(tab.CenterX()) + " " +
                        std::to_string(tab.CenterY()) + " click 1"));
    ASSERT_TRUE(WaitForPanesSelected(program, 30s)) << "the tab's click selects the panes";
    ASSERT_TRUE(program.Request({"menu", "6277"}, 10s).has_value());
    const auto zoomedIn = [](const std::optional<std::vector<std::string>>& answer)
    {
        const std::string line = PaneLines(answer)["alpha"];
        const ScreenRect track = ScreenRect::After(line, "hbar");
        double from = 0.0;
        double to = 0.0;
        std::istringstream ends(line.substr(std::min(line.size(), line.find("hbar "))));
        std::string word;
        int skip = 0;
        ends >> word >> skip >> skip >> skip >> skip >> from >> to;
        return ends && to - from < track.w - 20;
    };
    layout = program.RequestUntil({"layout"}, zoomedIn, 30s);
    EXPECT_TRUE(ShootScreen("scroll-bars-program-cells.png"));

    // A drag of alpha's horizontal bar: the views change on release only, as one "Zoom Image"
    // (39901) record in each pane it moved.
    const std::string alpha = PaneLines(layout)["alpha"];
    const ScreenRect bar = ScreenRect::After(alpha, "hbar");
    ASSERT_FALSE(bar.IsEmpty()) << alpha << ReadFile(program.HookPath());
    double start = 0.0;
    double end = 0.0;
    {
        std::istringstream ends(alpha.substr(alpha.find("hbar ")));
        std::string word;
        int skip = 0;
        ends >> word >> skip >> skip >> skip >> skip >> start >> end;
    }
    ASSERT_LT(end - start, bar.w - 20) << "zoomed in: the bar is shorter than its track";
    const std::map<std::string, View> zoomed =
        Views(ProgramRun::Find(program.Request({"sheets"}, 10s), "sheets"));
    const auto undosBefore = Undos(program.Request({"undo"}, 10s));
    const int pressX = bar.x + int((start + end) / 2.0);
    const int pressY = bar.CenterY();
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(pressX) + " " + std::to_string(pressY)));
    ASSERT_TRUE(Xdotool("mousedown 1"));
    // The press waits the double-click time for a second one before the drag runs; each step
    // waits until the bar has followed the pointer.
    ASSERT_TRUE(program.WaitForCapture(true, 30s));
    double barStart = start;
    for (int step = 1; step <= 4; ++step)
    {
        ASSERT_TRUE(Xdotool("mousemove " + std::to_string(pressX + 5 * step) + " " +
                            std::to_string(pressY)));
        const auto followed = [barStart](const std::optional<std::vector<std::string>>& answer)
        { return BarStart(answer, "alpha") > barStart; };
        const auto moved = program.RequestUntil({"layout"}, followed, 30s);
        ASSERT_TRUE(followed(moved)) << "step " << step;
        barStart = BarStart(moved, "alpha");
    }
    EXPECT_EQ(Views(ProgramRun::Find(program.Request({"sheets"}, 10s), "sheets")), zoomed)
        << "nothing moves before the release";
    ASSERT_TRUE(Xdotool("mouseup 1"));
    ASSERT_TRUE(program.WaitForCapture(false, 30s));
    const std::map<std::string, View> dragged = Views(ProgramRun::Find(
        program.RequestUntil(
            {"sheets"},
            [&zoomed](const std::optional<std::vector<std::string>>& answer)
            {
                const auto views = Views(ProgramRun::Find(answer, "sheets"));
                return views.size() == 2 && views.at("alpha").x != zoomed.at("alpha").x;
            },
            30s),
        "sheets"));
    ASSERT_EQ(dragged.size(), 2u);
    EXPECT_LT(dragged.at("alpha").x, zoomed.at("alpha").x)
        << "the bar went right: the view shows more of the right";
    EXPECT_EQ(dragged.at("alpha").zoomX, zoomed.at("alpha").zoomX);
    const auto undosAfter = Undos(program.Request({"undo"}, 10s));
    for (const auto& [file, view] : dragged)
    {
        SCOPED_TRACE(file);
        const bool moved = !(view == zoomed.at(file));
        EXPECT_EQ(undosAfter.at(file).first, undosBefore.at(file).first + (moved ? 1 : 0));
        if (moved)
        {
            EXPECT_EQ(undosAfter.at(file).second, 39901);
        }
    }

    // "Undo Move/Zoom" puts the views back.
    ASSERT_TRUE(program.Request({"menu", "40678"}, 10s).has_value());
    EXPECT_EQ(
        Views(ProgramRun::Find(program.RequestUntil(
                                   {"sheets"},
                                   [&zoomed](const std::optional<std::vector<std::string>>& answer)
                                   { return Views(ProgramRun::Find(answer, "sheets")) == zoomed; },
                                   30s),
                               "sheets")),
        zoomed);

    // A double click on alpha's corner fits every pane of the sheet (the two clicks 60 ms
    // apart, well inside the double-click time).
    const ScreenRect corner = ScreenRect::After(PaneLines(layout)["alpha"], "corner");
    ASSERT_FALSE(corner.IsEmpty());
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(corner.CenterX()) + " " +
                        std::to_string(corner.CenterY()) + " click --repeat 2 --delay 60 1"));
    const std::map<std::string, View> fitted =
        Views(ProgramRun::Find(program.RequestUntil(
                                   {"sheets"},
                                   [&zoomed](const std::optional<std::vector<std::string>>& answer)
                                   {
                                       const auto views = Views(ProgramRun::Find(answer, "sheets"));
                                       return views.size() == 2 &&
                                              views.at("alpha").zoomX < zoomed.at("alpha").zoomX &&
                                              views.at("beta").zoomX < zoomed.at("beta").zoomX;
                                   },
                                   30s),
                               "sheets"));
    const auto cells = PaneLines(program.Request({"layout"}, 10s));
    for (const auto& [file, view] : fitted)
    {
        SCOPED_TRACE(file);
        EXPECT_LT(view.zoomX, zoomed.at(file).zoomX);
        // The whole width shows inside the cell.
        EXPECT_LE(view.zoomX * kWidth, ScreenRect::After(cells.at(file), "cell").w + 0.5);
        EXPECT_EQ(view.x, 0);
    }

    // "Adjust Scrollbars": the visible-area window in real coordinates; "Percentage" chosen
    // from its list, then 50 and 25 typed into the first axis's fields.
    ASSERT_TRUE(program.Request({"menu", "40542"}, 10s).has_value());
    auto dialog = WaitForDialog(program, "1 2 0 ");
    ASSERT_EQ(ProgramRun::Find(dialog, "dialog ").substr(0, 6), "1 2 0 ")
        << "shown, real coordinates, Apply disabled";
    const ScreenRect units = ScreenRect::After(ProgramRun::Find(dialog, "dialog "), "units");
    ASSERT_FALSE(units.IsEmpty());
    ASSERT_TRUE(ChooseInMenu("", 1, units.CenterX(), units.CenterY(), {"Up Return"}))
        << "the unit list opens and closes";
    dialog = WaitForDialog(program, "1 1 0 ");
    ASSERT_EQ(ProgramRun::Find(dialog, "dialog ").substr(0, 6), "1 1 0 ")
        << ProgramRun::Find(dialog, "dialog ");
    std::vector<std::string> x = AxisWords(dialog, 0);
    ASSERT_GE(x.size(), 14u);
    EXPECT_EQ(x[0], "0");
    EXPECT_EQ(x[1], "100");
    const ScreenRect from = ScreenRect::After(ProgramRun::Find(dialog, "axis 0 "), "from");
    const ScreenRect to = ScreenRect::After(ProgramRun::Find(dialog, "axis 0 "), "to");
    // The keys reach the field that has the focus, in their order with the clicks.
    const auto typeInto = [&program](const ScreenRect& field, const char* text)
    {
        ASSERT_TRUE(ClickIntoField(program, field, 30s));
        ASSERT_TRUE(Xdotool(std::string("key ctrl+a type ") + text));
    };
    typeInto(from, "50");
    typeInto(to, "25");
    // Leaving the field reads it.
    ASSERT_TRUE(ClickIntoField(program, from, 30s));
    dialog = program.RequestUntil(
        {"dialog"},
        [](const std::optional<std::vector<std::string>>& answer)
        {
            const std::vector<std::string> words = AxisWords(answer, 0);
            return words.size() >= 2 && words[0] == "25" && words[1] == "50" &&
                   ProgramRun::Find(answer, "dialog ").substr(0, 6) == "1 1 1 ";
        },
        30s);
    x = AxisWords(dialog, 0);
    ASSERT_GE(x.size(), 4u);
    EXPECT_EQ(x[0], "25");
    EXPECT_EQ(x[1], "50");
    EXPECT_EQ(x[2], "0.2500");
    EXPECT_EQ(x[3], "0.5000");
    EXPECT_EQ(ProgramRun::Find(dialog, "dialog ").substr(0, 6), "1 1 1 ") << "Apply enabled";
    EXPECT_TRUE(ShootScreen("scroll-bars-program-dialog.png"));

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 120s), 0) << ReadFile(program.ErrorPath(1));
}

// The visible-area window in pixel units over a run 1000 pixels wide shown whole: the limits 0
// and 999 stand over the first axis's fields, which hold 0 and 999.
TEST(ScrollBarsProgram, ThePixelLimitsStandOverTheFields)
{
    ASSERT_EQ(std::system("which xdotool >/dev/null"), 0) << "scripts/setup.sh installs xdotool";
    TempFolder home;
    const std::string run = home / "wide.ims";
    ASSERT_TRUE(WriteRampRun(run, 1000, 96));
    ProgramRun program(SPX_PROGRAM, home.Path());
    const pid_t pid = program.Start({run}, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 120s), "") << ReadFile(program.ErrorPath(1));
    ASSERT_TRUE(WaitForPanesRead(program, 60s)) << ReadFile(program.HookPath());

    // The pane selected by a click on the sheet's tab, then "Fit in Screen".
    const ScreenRect tab =
        ScreenRect::After(ProgramRun::Find(program.Request({"layout"}, 10s), "tab 0 "), "");
    ASSERT_FALSE(tab.IsEmpty());
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(tab.CenterX()) + " " +
                        std::to_string(tab.CenterY()) + " click 1"));
    ASSERT_TRUE(WaitForPanesSelected(program, 30s)) << "the tab's click selects the pane";
    ASSERT_TRUE(program.Request({"menu", "40625"}, 10s).has_value());

    // "Adjust Scrollbars", then "Pixel coordinate" chosen from the unit list with the pointer.
    ASSERT_TRUE(program.Request({"menu", "40542"}, 10s).has_value());
    auto dialog = WaitForDialog(program, "1 2 ");
    ASSERT_EQ(ProgramRun::Find(dialog, "dialog ").substr(0, 4), "1 2 ")
        << ProgramRun::Find(dialog, "dialog ");
    const ScreenRect units = ScreenRect::After(ProgramRun::Find(dialog, "dialog "), "units");
    ASSERT_FALSE(units.IsEmpty());
    ASSERT_TRUE(ChooseInMenu("", 1, units.CenterX(), units.CenterY(), {"Up Up Return"}))
        << "the unit list opens and closes";
    dialog = WaitForDialog(program, "1 0 0 ");
    ASSERT_EQ(ProgramRun::Find(dialog, "dialog ").substr(0, 6), "1 0 0 ")
        << "pixel units, Apply disabled: " << ProgramRun::Find(dialog, "dialog ");

    const std::string limits = ProgramRun::Find(dialog, "limits 0 ");
    std::istringstream words(limits);
    std::string lower;
    std::string upper;
    words >> lower >> upper;
    EXPECT_EQ(lower, "0") << limits;
    EXPECT_EQ(upper, "999") << limits;
    const std::vector<std::string> x = AxisWords(dialog, 0);
    ASSERT_GE(x.size(), 2u);
    EXPECT_EQ(x[0], "0");
    EXPECT_EQ(x[1], "999");
    // Each limit stands over its field, at the field's side of the window.
    const std::string axis = ProgramRun::Find(dialog, "axis 0 ");
    for (const auto& [text, field] : {std::pair<const char*, const char*>{"lower", "from"},
                                      std::pair<const char*, const char*>{"upper", "to"}})
    {
        SCOPED_TRACE(text);
        const ScreenRect label = ScreenRect::After(limits, text);
        const ScreenRect box = ScreenRect::After(axis, field);
        ASSERT_FALSE(label.IsEmpty()) << limits;
        ASSERT_FALSE(box.IsEmpty()) << axis;
        EXPECT_LE(label.y + label.h, box.y);
        EXPECT_GE(label.y + label.h, box.y - 8) << "right over it";
        EXPECT_LT(std::abs(label.x - box.x), 4);
    }
    EXPECT_GT(ScreenRect::After(limits, "upper").x, ScreenRect::After(limits, "lower").x + 200);
    EXPECT_TRUE(ShootScreen("scroll-bars-program-pixels.png"));

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 120s), 0) << ReadFile(program.ErrorPath(1));
}
