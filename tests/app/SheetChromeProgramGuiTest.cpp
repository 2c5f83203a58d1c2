#include "ProgramRun.h"
#include "ProgramSteps.h"
#include "ProgramRuns.h"
#include "ShellRun.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The sheet tab bar, the stacks' strips and the cells' labels of the built program, started as
// a process of its own and used with the pointer and the keyboard.
namespace
{
using namespace std::chrono_literals;

/// The tabs of a layout answer in order: caption and rectangle; current is the current tab.
struct Tabs
{
    std::vector<std::string> captions;
    std::vector<ScreenRect> rects;
    int current = -1;
};

Tabs TabsOf(const std::optional<std::vector<std::string>>& layout)
{
    Tabs tabs;
    if (!layout.has_value())
        return tabs;
    for (const std::string& line : *layout)
    {
        if (line.rfind("tab ", 0) != 0)
            continue;
        std::istringstream words(line.substr(4));
        int index = 0;
        ScreenRect rect;
        int current = 0;
        words >> index >> rect.x >> rect.y >> rect.w >> rect.h >> current;
        std::string caption;
        std::getline(words, caption);
        tabs.captions.push_back(caption.substr(caption.find_first_not_of(' ')));
        tabs.rects.push_back(rect);
        if (current == 1)
            tabs.current = index;
    }
    return tabs;
}

/// The program's sheets without the panes' views.
std::string Sheets(ProgramRun& program)
{
    return SheetsWithoutViews(ProgramRun::Find(program.Request({"sheets"}, 10s), ""));
}

/// The pointer moved onto rect, then a click; the caller waits for what it does.
void Click(const ScreenRect& rect, int button = 1)
{
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(rect.CenterX() - 2) + " " +
                        std::to_string(rect.CenterY())));
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(rect.CenterX()) + " " +
                        std::to_string(rect.CenterY())));
    ASSERT_TRUE(Xdotool("click " + std::to_string(button)));
}

using Answer = std::optional<std::vector<std::string>>;

/// A layout answer that check takes, asked until one comes; the last one when the time is up.
Answer WaitForLayout(ProgramRun& program, const std::function<bool(const Answer&)>& check)
{
    return program.RequestUntil({"layout"}, check, 30s);
}

/// The layout once the tab at index is current.
Answer WaitForCurrentTab(ProgramRun& program, int index)
{
    return WaitForLayout(program,
                         [index](const Answer& layout) { return TabsOf(layout).current == index; });
}

/// The layout once the tab at index is current and the sheet's places have settled: the same
/// in two answers one after the other (a sheet shown lays its strips and cells out in its own
/// time).
Answer WaitForSettledTab(ProgramRun& program, int index)
{
    Answer previous;
    return WaitForLayout(program,
                         [index, &previous](const Answer& layout)
                         {
                             const bool settled = TabsOf(layout).current == index &&
                                                  layout.has_value() && layout == previous;
                             previous = layout;
                             return settled;
                         });
}

/// The sheets without the panes' views once they hold text; the last ones when the time is up.
std::string WaitForSheets(ProgramRun& program, const std::string& text)
{
    const Answer answer = program.RequestUntil(
        {"sheets"},
        [&text](const Answer& sheets) {
            return SheetsWithoutViews(ProgramRun::Find(sheets, "")).find(text) != std::string::npos;
        },
        30s);
    return SheetsWithoutViews(ProgramRun::Find(answer, ""));
}

/// The line of a layout answer that starts with prefix.
std::string Line(const std::optional<std::vector<std::string>>& layout, const std::string& prefix)
{
    return ProgramRun::Find(layout, prefix);
}

/// The last answer line of the undo request for file: records and last command.
std::string UndoOf(ProgramRun& program, const std::string& file)
{
    return ProgramRun::Find(program.Request({"undo"}, 10s), "undo " + file + " ");
}
} // namespace

TEST(SheetChromeProgram, TabsKeysMenuPageStripAndLabels)
{
    ASSERT_EQ(std::system("which xdotool >/dev/null"), 0) << "scripts/setup.sh installs xdotool";
    TempFolder home;
    std::vector<std::string> runs;
    for (const char* name : {"alpha", "beta", "gamma"})
    {
        runs.push_back(home / (std::string(name) + ".ims"));
        ASSERT_TRUE(WriteRampRun(runs.back(), 200, 100));
    }
    ProgramRun program(SPX_PROGRAM, home.Path());

    // The three runs in the image pool, its tab on the bar above the image area; then two
    // raw-data sheets, kept in the workspace at exit.
    pid_t pid = program.Start(runs, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 30s), "") << ReadFile(program.ErrorPath(1));
    auto layout = WaitForLayout(program,
                                [](const Answer& l) {
                                    return !ScreenRect::After(Line(l, "area "), "").IsEmpty() &&
                                           !TabsOf(l).captions.empty();
                                });
    Tabs tabs = TabsOf(layout);
    ASSERT_EQ(tabs.captions, std::vector<std::string>({"Image Pool"}));
    const ScreenRect area = ScreenRect::After(Line(layout, "area "), "");
    EXPECT_LT(tabs.rects[0].y + tabs.rects[0].h, area.y + 1) << "the bar lies above the area";
    ASSERT_EQ(ProgramRun::Find(program.Request({"rawsheet", "One", "S", runs[0], "S", runs[1],
                                                "S", runs[2]},
                                               20s),
                               ""),
              "made");
    ASSERT_EQ(ProgramRun::Find(program.Request({"rawsheet", "Two", "P", runs[0], "Q", runs[1],
                                                "Q", runs[2]},
                                               20s),
                               ""),
              "made");
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_EQ(ProgramRun::WaitForExit(pid, 30s), 0) << ReadFile(program.ErrorPath(1));

    // Stack S shows one cell a page, so that its page strip names its three panes.
    const std::string workspace = home / "Spexia/Projects/Experiment3.mws";
    std::string output;
    ASSERT_EQ(RunShell("/usr/bin/python3 -c \"import sys, xml.etree.ElementTree as ET\n"
                       "tree = ET.parse(sys.argv[1])\n"
                       "for stack in tree.iter('Stack'):\n"
                       "    if stack.find('Name').text == 'S':\n"
                       "        stack.find('NbGridX').text = '1'\n"
                       "        stack.find('NbGrid').text = '1'\n"
                       "tree.write(sys.argv[1])\" '" +
                           workspace + "'",
                       output),
              0)
        << output;

    std::filesystem::remove(program.HookPath());
    pid = program.Start({}, 2);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 30s), "") << ReadFile(program.ErrorPath(2));
    // The splash picture would go with the first click and hide the menu's window from the
    // count of windows on the screen.
    ASSERT_TRUE(WaitForSplashGone(program, 30s));
    tabs = TabsOf(
        WaitForLayout(program, [](const Answer& l) { return TabsOf(l).captions.size() == 3u; }));
    ASSERT_EQ(tabs.captions.size(), 3u) << Sheets(program);
    const int last = 2;
    ASSERT_EQ(tabs.current, last) << "the last sheet made is current";
    const std::string lastCaption = tabs.captions[last];

    // Left on the first tab selects the last; Right on the last the first. A click on another
    // tab selects its sheet and gives the bar the focus. The keys go through the toolkit's
    // routing: the frame's shortcuts, then the window with the focus.
    Click(tabs.rects[0]);
    layout =
        WaitForLayout(program,
                      [&tabs](const Answer& l)
                      {
                          return TabsOf(l).current == 0 &&
                                 ScreenRect::After(Line(l, "focus "), "").y == tabs.rects[0].y - 1;
                      });
    EXPECT_EQ(TabsOf(layout).current, 0);
    EXPECT_EQ(ScreenRect::After(Line(layout, "focus "), "").y, tabs.rects[0].y - 1)
        << "the bar has the focus";
    EXPECT_EQ(ProgramRun::Find(program.Request({"key", "Left"}, 10s), "key "), "focus");
    EXPECT_EQ(TabsOf(WaitForCurrentTab(program, last)).current, last);
    EXPECT_EQ(ProgramRun::Find(program.Request({"key", "Right"}, 10s), "key "), "focus");
    EXPECT_EQ(TabsOf(WaitForCurrentTab(program, 0)).current, 0);
    EXPECT_EQ(ProgramRun::Find(program.Request({"key", "Left"}, 10s), "key "), "focus");
    ASSERT_EQ(TabsOf(WaitForCurrentTab(program, last)).current, last);

    // A click on the current tab selects its panes; Ctrl+Right is then left to "Move Images
    // Right" (6008): the sheet stays, its panes move.
    Click(tabs.rects[last]);
    const auto allSelected = [](const Answer& l)
    {
        bool any = false;
        for (const std::string& line : l.value_or(std::vector<std::string>()))
            if (line.rfind("panestate ", 0) == 0)
            {
                if (line.find(" selected 1") == std::string::npos)
                    return false;
                any = true;
            }
        return any;
    };
    ASSERT_TRUE(allSelected(WaitForLayout(program, allSelected))) << "the click selects the panes";
    const std::string undoBefore = UndoOf(program, "alpha");
    EXPECT_EQ(ProgramRun::Find(program.Request({"key", "Right", "ctrl"}, 10s), "key "), "shortcut");
    EXPECT_EQ(TabsOf(program.Request({"layout"}, 10s)).current, last);
    std::string undoAfter;
    (void)WaitUntil(
        [&]
        {
            undoAfter = UndoOf(program, "alpha");
            return undoAfter != undoBefore;
        },
        30s);
    EXPECT_NE(undoAfter, undoBefore);
    EXPECT_EQ(undoAfter.substr(undoAfter.find(' ') + 1), "6008") << undoAfter;

    // A click on a name of S's page strip brings that pane forward, the others rotating.
    const auto tabOf = [&tabs](const std::string& caption)
    { return int(std::find(tabs.captions.begin(), tabs.captions.end(), caption) - tabs.captions.begin()); };
    const int one = tabOf("One");
    ASSERT_LT(one, 3);
    Click(tabs.rects[std::size_t(one)]);
    layout = WaitForSettledTab(program, one);
    ASSERT_EQ(TabsOf(layout).current, one);
    std::string before = Sheets(program);
    EXPECT_NE(before.find("[S alpha beta gamma]"), std::string::npos) << before;
    const ScreenRect gammaName = ScreenRect::After(Line(layout, "page S 2 "), "");
    ASSERT_FALSE(gammaName.IsEmpty()) << Line(layout, "page S ");
    EXPECT_EQ(Line(layout, "page S 2 ").substr(Line(layout, "page S 2 ").rfind(' ') + 1), "gamma");
    Click(gammaName);
    std::string after = WaitForSheets(program, "[S gamma alpha beta]");
    EXPECT_NE(after.find("[S gamma alpha beta]"), std::string::npos) << after;
    const std::filesystem::path strips = OutputFolder() / "sheet-chrome-program-strips.png";
    std::filesystem::remove(strips);
    EXPECT_EQ(std::system(("import -window root " + strips.string()).c_str()), 0);

    // Sheet Two, its labels on the cells.
    const int two = tabOf("Two");
    Click(tabs.rects[std::size_t(two)]);
    layout = WaitForSettledTab(program, two);
    ASSERT_EQ(TabsOf(layout).current, two);
    EXPECT_NE(Sheets(program).find("[P alpha] [Q beta gamma]"), std::string::npos);
    EXPECT_FALSE(ScreenRect::After(Line(layout, "pane gamma "), "label").IsEmpty());
    const std::filesystem::path labels = OutputFolder() / "sheet-chrome-program-labels.png";
    std::filesystem::remove(labels);
    EXPECT_EQ(std::system(("import -window root " + labels.string()).c_str()), 0);

    // The right-button menu of a tab that is not current closes that tab's sheet; the keys
    // go once the menu shows.
    ASSERT_TRUE(ChooseInMenu("", 3, tabs.rects[std::size_t(one)].CenterX(),
                             tabs.rects[std::size_t(one)].CenterY(), {"Down", "Return"}));
    tabs = TabsOf(
        WaitForLayout(program, [](const Answer& l) { return TabsOf(l).captions.size() == 2u; }));
    EXPECT_EQ(tabs.captions.size(), 2u);
    EXPECT_EQ(Sheets(program).find("| One "), std::string::npos) << Sheets(program);

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 30s), 0) << ReadFile(program.ErrorPath(2));
}

namespace
{
/// A press on from, a hand's few steps to to, and the release there; each step waits until the
/// drag (a mouse task) has taken the pointer there.
void Drag(ProgramRun& program, const ScreenRect& from, int toX, int toY)
{
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(from.CenterX()) + " " +
                        std::to_string(from.CenterY())));
    ASSERT_TRUE(Xdotool("mousedown 1"));
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step)
    {
        const int x = from.CenterX() + (toX - from.CenterX()) * step / kSteps;
        const int y = from.CenterY() + (toY - from.CenterY()) * step / kSteps;
        ASSERT_TRUE(Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y)));
        ASSERT_TRUE(program.WaitForTracked(x, y, 30s)) << "step " << step;
    }
    ASSERT_TRUE(Xdotool("mouseup 1"));
    ASSERT_TRUE(program.WaitForCapture(false, 30s));
}

/// The program's "dnd" answer: whether its drag and drop runs, how many of the toolkit's drag
/// motions reached a window that takes drops, and the last one's screen point.
struct DragState
{
    bool running = false;
    int motions = -1;
    int x = -1;
    int y = -1;
};

DragState DragStateOf(const Answer& answer)
{
    DragState state;
    std::istringstream words(ProgramRun::Find(answer, "dnd "));
    int running = 0;
    if (words >> running >> state.motions >> state.x >> state.y)
        state.running = running != 0;
    return state;
}

/// A press on from, a hand's few steps to to, and the release there, for a drag and drop. The
/// program's wait for the gesture holds the pointer until it has left the press's place; the
/// toolkit's drag that follows holds it itself, and the release comes once a drag motion at to
/// has reached the window under it.
void DragAndDrop(ProgramRun& program, const ScreenRect& from, int toX, int toY)
{
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(from.CenterX()) + " " +
                        std::to_string(from.CenterY())));
    // A title tip left by the hover holds the pointer until the move takes it away.
    ASSERT_TRUE(program.WaitForCapture(false, 30s));
    ASSERT_TRUE(Xdotool("mousedown 1"));
    ASSERT_TRUE(program.WaitForCapture(true, 30s)) << "the press did not wait for a drag";
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step)
    {
        const int x = from.CenterX() + (toX - from.CenterX()) * step / kSteps;
        const int y = from.CenterY() + (toY - from.CenterY()) * step / kSteps;
        ASSERT_TRUE(Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y)));
    }
    const auto running = [](const Answer& answer) { return DragStateOf(answer).running; };
    ASSERT_TRUE(running(program.RequestUntil({"dnd"}, running, 30s))) << "no drag began";
    // Moves once the drag runs reach the target as its drag motions.
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(toX + 2) + " " + std::to_string(toY) +
                        " mousemove " + std::to_string(toX) + " " + std::to_string(toY)));
    const auto over = [toX, toY](const Answer& answer)
    {
        const DragState state = DragStateOf(answer);
        return state.running && state.x == toX && state.y == toY;
    };
    ASSERT_TRUE(over(program.RequestUntil({"dnd"}, over, 30s)))
        << "the drag did not reach the target";
    ASSERT_TRUE(Xdotool("mouseup 1"));
    const auto ended = [](const Answer& answer)
    { return !DragStateOf(answer).running && DragStateOf(answer).motions >= 0; };
    ASSERT_TRUE(ended(program.RequestUntil({"dnd"}, ended, 30s))) << "the drag did not end";
}
} // namespace

TEST(SheetChromeProgram, TheCurrentTabAndACellLabelAreDraggedWithThePointer)
{
    ASSERT_EQ(std::system("which xdotool >/dev/null"), 0) << "scripts/setup.sh installs xdotool";
    TempFolder home;
    std::vector<std::string> runs;
    for (const char* name : {"alpha", "beta", "gamma"})
    {
        runs.push_back(home / (std::string(name) + ".ims"));
        ASSERT_TRUE(WriteRampRun(runs.back(), 200, 100));
    }
    ProgramRun program(SPX_PROGRAM, home.Path());
    pid_t pid = program.Start(runs, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 30s), "") << ReadFile(program.ErrorPath(1));
    ASSERT_EQ(ProgramRun::Find(program.Request({"rawsheet", "One", "S", runs[0], "S", runs[1]},
                                               20s),
                               ""),
              "made");
    ASSERT_EQ(ProgramRun::Find(program.Request({"rawsheet", "Two", "P", runs[0], "P", runs[1],
                                                "Q", runs[2]},
                                               20s),
                               ""),
              "made");
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    ASSERT_EQ(ProgramRun::WaitForExit(pid, 30s), 0) << ReadFile(program.ErrorPath(1));

    // Stack P shows one cell a page: its page strip names both its panes, and a single pane
    // dragged by its label lands on those names.
    const std::string workspace = home / "Spexia/Projects/Experiment3.mws";
    std::string output;
    ASSERT_EQ(RunShell("/usr/bin/python3 -c \"import sys, xml.etree.ElementTree as ET\n"
                       "tree = ET.parse(sys.argv[1])\n"
                       "for stack in tree.iter('Stack'):\n"
                       "    if stack.find('Name').text == 'P':\n"
                       "        stack.find('NbGridX').text = '1'\n"
                       "        stack.find('NbGrid').text = '1'\n"
                       "tree.write(sys.argv[1])\" '" +
                           workspace + "'",
                       output),
              0)
        << output;
    std::filesystem::remove(program.HookPath());
    pid = program.Start({}, 2);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 30s), "") << ReadFile(program.ErrorPath(2));
    Tabs tabs = TabsOf(
        WaitForLayout(program, [](const Answer& l) { return TabsOf(l).captions.size() == 3u; }));
    ASSERT_EQ(tabs.captions, std::vector<std::string>({"Image Pool", "One", "Two"}));
    ASSERT_EQ(tabs.current, 2);

    // The current tab dragged to the first place stays current; the sheets follow its order.
    // The hover's title tip over the tabs must not take the drag's pointer away.
    Drag(program, tabs.rects[2], tabs.rects[0].x + 4, tabs.rects[0].CenterY());
    tabs = TabsOf(WaitForLayout(
        program,
        [](const Answer& l) {
            return TabsOf(l).captions == std::vector<std::string>({"Two", "Image Pool", "One"});
        }));
    EXPECT_EQ(tabs.captions, std::vector<std::string>({"Two", "Image Pool", "One"}));
    EXPECT_EQ(tabs.current, 0);
    const std::string sheets = Sheets(program);
    EXPECT_LT(sheets.find("| Two 0 1 "), sheets.find("| Image Pool ")) << sheets;
    EXPECT_LT(sheets.find("| Image Pool "), sheets.find("| One ")) << sheets;

    // gamma's label, in stack Q, dropped on the name of beta in P's page strip: gamma joins P
    // at beta's place and Q, left empty, goes.
    ASSERT_NE(sheets.find("[P alpha beta] [Q gamma]"), std::string::npos) << sheets;
    auto layout = WaitForSettledTab(program, 0);
    const ScreenRect label = ScreenRect::After(Line(layout, "pane gamma "), "label");
    const ScreenRect betaName = ScreenRect::After(Line(layout, "page P 1 "), "");
    ASSERT_FALSE(label.IsEmpty()) << Line(layout, "pane gamma ");
    ASSERT_FALSE(betaName.IsEmpty()) << Line(layout, "page P ");
    DragAndDrop(program, label, betaName.CenterX(), betaName.CenterY());
    const std::string moved = WaitForSheets(program, "| Two 0 1 [P alpha gamma beta] |");
    EXPECT_NE(moved.find("| Two 0 1 [P alpha gamma beta] |"), std::string::npos) << moved;
    const std::filesystem::path shot = OutputFolder() / "sheet-chrome-program-drags.png";
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root " + shot.string()).c_str()), 0);

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 30s), 0) << ReadFile(program.ErrorPath(2));
}
