#include "ProgramRun.h"
#include "ProgramSteps.h"
#include "RunXmllint.h"
#include "ShellRun.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The built program keeps its image area in the workspace file at exit and shows it again at
// the next start.
namespace
{
using namespace std::chrono_literals;

const std::string kSample =
    SPX_SAMPLES_DIR "/usr/lib/R/site-library/readMzXmlData/Examples/A1-0_A1.mzXML";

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

namespace
{
/// The main window's place on the screen as xwininfo finds it: x, y, width, height.
ScreenRect MainWindowGeometry()
{
    const std::string found =
        CommandOutput("xdotool search --onlyvisible --name '^Spexia$' 2>/dev/null | head -1");
    ScreenRect rect;
    if (found.empty())
        return rect;
    const std::string info = CommandOutput("xwininfo -id " + found.substr(0, found.find('\n')));
    const auto value = [&info](const std::string& label)
    {
        const std::size_t at = info.find(label);
        return at == std::string::npos ? -99999 : std::atoi(info.c_str() + at + label.size());
    };
    rect.x = value("Absolute upper-left X:");
    rect.y = value("Absolute upper-left Y:");
    rect.w = value("Width:");
    rect.h = value("Height:");
    return rect;
}

/// The screen's size as xwininfo gives the root window's.
ScreenRect ScreenGeometry()
{
    const std::string info = CommandOutput("xwininfo -root");
    ScreenRect rect;
    const std::size_t w = info.find("Width:");
    const std::size_t h = info.find("Height:");
    if (w != std::string::npos && h != std::string::npos)
    {
        rect.w = std::atoi(info.c_str() + w + 6);
        rect.h = std::atoi(info.c_str() + h + 7);
    }
    return rect;
}

/// A python3 script that reads two workspace files and prints "equal" when they keep the same
/// desktop state, else what differs: the current sheet, the sheets' names, kinds and grids, the
/// stacks' names and grids, each pane's MS-Run file and identifier, the image point at its
/// cell's corner (origin / zoom, within a pixel) and its zoom per cell pixel (within 2 %), and
/// the main window's place.
constexpr const char* kSameStateScript =
    "import sys, os, xml.etree.ElementTree as ET\n"
    "def text(node, name):\n"
    "    child = node.find(name)\n"
    "    return None if child is None else child.text\n"
    "def state(path):\n"
    "    root = ET.parse(path).getroot()\n"
    "    out = [('current', text(root, 'CurrentSheet'))]\n"
    "    window = root.find('ApplicationWindow')\n"
    "    out.append(('window', [text(window, n) for n in ('Left', 'Top', 'Width', 'Height')]))\n"
    "    for sheet in root.find('Sheets'):\n"
    "        out.append(('sheet', [text(sheet, n) for n in ('Name', 'Type', 'NbGridX', 'NbGrid')]))\n"
    "        for stack in sheet.find('Stacks'):\n"
    "            out.append(('stack', [text(stack, n) for n in ('Name', 'NbGridX', 'NbGrid')]))\n"
    "            for gel in stack.find('Gels'):\n"
    "                g = gel.find('Gel')\n"
    "                d = gel.find('Display')\n"
    "                v = {n: float(text(d, n)) for n in ('Origin_X', 'Origin_Y', 'Zoom_X',\n"
    "                                                 'Zoom_Y', 'Last_Width', 'Last_Height')}\n"
    "                out.append(('gel', os.path.basename(text(g, 'File_Path').replace('\\\\', '/')),\n"
    "                            text(g, 'Id'), v))\n"
    "    return out\n"
    "a, b = state(sys.argv[1]), state(sys.argv[2])\n"
    "problems = []\n"
    "if len(a) != len(b): problems.append('lengths %d %d' % (len(a), len(b)))\n"
    "for x, y in zip(a, b):\n"
    "    if x[0] != 'gel' or y[0] != 'gel':\n"
    "        if x != y: problems.append(str(x) + ' / ' + str(y))\n"
    "        continue\n"
    "    if x[1:3] != y[1:3]: problems.append(str(x[1:3]) + ' / ' + str(y[1:3]))\n"
    "    u, w = x[3], y[3]\n"
    "    for o, z, s in (('Origin_X', 'Zoom_X', 'Last_Width'), ('Origin_Y', 'Zoom_Y', 'Last_Height')):\n"
    "        if abs(u[o] / u[z] - w[o] / w[z]) > 1.0:\n"
    "            problems.append('%s %s %g / %g' % (x[1], o, u[o] / u[z], w[o] / w[z]))\n"
    "        if abs((u[z] / u[s]) / (w[z] / w[s]) - 1.0) > 0.02:\n"
    "            problems.append('%s %s %g / %g' % (x[1], z, u[z] / u[s], w[z] / w[s]))\n"
    "print('equal' if not problems else '\\n'.join(problems))\n";

/// Runs a python3 script text with arguments; its output.
std::string RunPython(const TempFolder& home, const char* script, const std::string& arguments)
{
    const std::string file = home / "check.py";
    std::ofstream(file) << script;
    return CommandOutput("/usr/bin/python3 '" + file + "' " + arguments + " 2>&1");
}

/// The workspace file's text with the content of its first element name set to value.
void SetElement(const std::string& path, const std::string& name, const std::string& value)
{
    std::string text = ReadFile(path);
    const std::size_t start = text.find("<" + name + ">");
    ASSERT_NE(start, std::string::npos) << name;
    const std::size_t from = start + name.size() + 2;
    text.replace(from, text.find("</" + name + ">", from) - from, value);
    std::ofstream(path) << text;
}

/// Starts the program in home and waits for its first idle pass and its main window on the
/// screen.
pid_t StartProgram(ProgramRun& program, int run)
{
    std::filesystem::remove(program.HookPath());
    const pid_t pid = program.Start({}, run);
    EXPECT_GT(pid, 0);
    EXPECT_NE(program.WaitForLine("ready ", 30s), "") << ReadFile(program.ErrorPath(run));
    EXPECT_NE(WaitForWindow("Spexia", 30s), "") << ReadFile(program.ErrorPath(run));
    return pid;
}

/// The main window's place once check takes it (the server may place the window after the
/// program is idle), or the last one found after the time is up.
ScreenRect WaitForGeometry(const std::function<bool(const ScreenRect&)>& check)
{
    ScreenRect rect;
    (void)WaitUntil(
        [&]
        {
            rect = MainWindowGeometry();
            return check(rect);
        },
        30s);
    return rect;
}

void Leave(ProgramRun& program, pid_t pid, int run)
{
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 30s), 0) << ReadFile(program.ErrorPath(run));
}
} // namespace

// The workspace kept by a process without a window is the built program's default one: the
// program shows its sheets, views and window place again, keeps them again at exit, and places
// a window stored maximised or off every screen as it should.
TEST(DesktopProgram, TheProgramRestoresTheStateKeptByAnotherProcess)
{
    TempFolder home;
    std::string written;
    ASSERT_EQ(RunShell("'" SPX_DESKTOP_STATE_DRIVER "' write '" + home.Path() + "'", written), 0)
        << written;
    const std::string workspace = home / "Spexia/Projects/Experiment3.mws";
    ASSERT_TRUE(std::filesystem::exists(workspace));
    const std::string kept = home / "kept.mws";
    std::filesystem::copy_file(workspace, kept);

    ProgramRun program(SPX_PROGRAM, home.Path());
    pid_t pid = StartProgram(program, 1);
    // The same sheets in the same order, the raw sheet current, the same stacks and panes.
    const std::string restored = LastLine(program, "sheets");
    EXPECT_EQ(SheetsWithoutViews(restored),
              "| Raw 0 1 [A single g1] [B g2] | Image Pool 3 0 [Files single] [Group g1 g2]")
        << restored;
    // The window at its stored place and size.
    const ScreenRect window =
        WaitForGeometry([](const ScreenRect& r) { return r.x == 120 && r.y == 90 && r.w == 900; });
    EXPECT_EQ(window.x, 120);
    EXPECT_EQ(window.y, 90);
    EXPECT_EQ(window.w, 900);
    EXPECT_EQ(window.h, 640);
    const std::filesystem::path shot = OutputFolder() / "desktop_restored_from_driver.png";
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root " + shot.string()).c_str()), 0);
    // Leaving keeps the state again: an outside reader finds it equal to the one read.
    Leave(program, pid, 1);
    EXPECT_EQ(RunPython(home, kSameStateScript, "'" + kept + "' '" + workspace + "'"), "equal\n");

    // A window stored maximised comes back maximised.
    SetElement(workspace, "Width", "0");
    pid = StartProgram(program, 2);
    const ScreenRect screen = ScreenGeometry();
    const auto maximisedFrame = [](const std::optional<std::vector<std::string>>& layout)
    {
        const std::string frame = ProgramRun::Find(layout, "frame ");
        return !frame.empty() && frame.back() == '1';
    };
    EXPECT_TRUE(maximisedFrame(program.RequestUntil({"layout"}, maximisedFrame, 30s)));
    const ScreenRect maximised =
        WaitForGeometry([&screen](const ScreenRect& r)
                        { return r.w >= screen.w * 9 / 10 && r.h >= screen.h * 8 / 10; });
    EXPECT_GE(maximised.w, screen.w * 9 / 10);
    EXPECT_GE(maximised.h, screen.h * 8 / 10);
    Leave(program, pid, 2);

    // A place off every screen comes back inside the work area.
    SetElement(workspace, "Left", "-5000");
    SetElement(workspace, "Top", "-4000");
    SetElement(workspace, "Width", "700");
    SetElement(workspace, "Height", "500");
    pid = StartProgram(program, 3);
    const ScreenRect inside = WaitForGeometry(
        [&screen](const ScreenRect& r)
        { return r.x >= 0 && r.y >= 0 && r.x + r.w <= screen.w && r.y + r.h <= screen.h; });
    EXPECT_GE(inside.x, 0);
    EXPECT_GE(inside.y, 0);
    EXPECT_LE(inside.x + inside.w, screen.w);
    EXPECT_LE(inside.y + inside.h, screen.h);
    Leave(program, pid, 3);
}

// After a run imported through "File > Import > MS-Data..." shows in the pool, the sheet goes
// to a PNG file, a printed PDF page and the clipboard, each at the size the program shows it.
TEST(DesktopProgram, TheImportedRunsSheetIsExportedPrintedAndCopied)
{
    ASSERT_TRUE(std::filesystem::exists(kSample)) << "scripts/setup.sh fetches the samples";
    ASSERT_EQ(std::system("which xclip pdfimages identify >/dev/null"), 0)
        << "scripts/setup.sh installs xclip, poppler-utils and imagemagick";
    TempFolder home;
    ProgramRun program(SPX_PROGRAM, home.Path());
    const pid_t pid = StartProgram(program, 1);

    ASSERT_TRUE(program.Request({"openfiles", kSample}, 10s).has_value());
    ASSERT_TRUE(program.Request({"menu", "41067"}, 20s).has_value());
    EXPECT_EQ(ProgramRun::Find(program.Request({"importstart"}, 10s), "import "), "started");
    ASSERT_NE(program.WaitForLine("imported", 90s), "") << ReadFile(program.ErrorPath(1));
    const std::string sheets = ProgramRun::Find(
        program.RequestUntil(
            {"sheets"},
            [](const std::optional<std::vector<std::string>>& answer)
            { return ProgramRun::Find(answer, "sheets").find("A1-0_A1") != std::string::npos; },
            60s),
        "sheets");
    ASSERT_NE(sheets.find("| Image Pool 3 1 [Files A1-0_A1 "), std::string::npos) << sheets;
    // The run's pane laid out, and the sheet and the image area settled: the same in two answers
    // one after the other.
    std::string settled;
    const auto layout = program.RequestUntil(
        {"layout"},
        [&settled](const std::optional<std::vector<std::string>>& answer)
        {
            const std::string place = ProgramRun::Find(answer, "sheet ") + " / " +
                                      ProgramRun::Find(answer, "area ") + " / " +
                                      ProgramRun::Find(answer, "pane A1-0_A1 ");
            const bool same =
                place == settled &&
                !ScreenRect::After(ProgramRun::Find(answer, "pane A1-0_A1 "), "at").IsEmpty();
            settled = place;
            return same;
        },
        30s);
    const ScreenRect sheet = ScreenRect::After(ProgramRun::Find(layout, "sheet "), "");
    const ScreenRect area = ScreenRect::After(ProgramRun::Find(layout, "area "), "");
    ASSERT_FALSE(sheet.IsEmpty());
    ASSERT_FALSE(area.IsEmpty());
    const std::filesystem::path shot = OutputFolder() / "desktop_imported_run.png";
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root " + shot.string()).c_str()), 0);

    // "Export Sheet As": the save dialog answered with a PNG name.
    const std::string png = home / "sheet.png";
    ASSERT_TRUE(program.Request({"saveas", png}, 10s).has_value());
    ASSERT_TRUE(program.Request({"menu", "40200"}, 30s).has_value());
    EXPECT_NE(LastLine(program, "save "), "");
    EXPECT_EQ(CommandOutput("identify -format '%m %w %h' '" + png + "'"),
              "PNG " + std::to_string(sheet.w) + " " + std::to_string(sheet.h));

    // "Print Sheet" into a PDF file: one page with one image.
    const std::string pdf = home / "sheet.pdf";
    ASSERT_TRUE(program.Request({"printpdf", pdf}, 10s).has_value());
    ASSERT_TRUE(program.Request({"menu", "4201"}, 60s).has_value());
    EXPECT_NE(LastLine(program, "print dialog"), "");
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(CommandOutput("pdfinfo '" + pdf + "' | grep '^Pages:' | tr -s ' '"), "Pages: 1\n");
    const std::string images = CommandOutput("pdfimages -list '" + pdf + "' | tail -n +3");
    EXPECT_EQ(std::count(images.begin(), images.end(), '\n'), 1) << images;
    EXPECT_EQ(std::atoi(images.c_str()), 1) << "on page 1: " << images;

    // "Export Sheet In Clipboard": a bitmap of the image area.
    ASSERT_TRUE(program.Request({"menu", "40206"}, 30s).has_value());
    std::string copied;
    (void)WaitUntil(
        [&copied]
        {
            copied = CommandOutput("xclip -selection clipboard -t image/png -o 2>/dev/null | "
                                   "identify -format '%m %w %h' - 2>/dev/null");
            return !copied.empty();
        },
        30s);
    EXPECT_EQ(copied, "PNG " + std::to_string(area.w) + " " + std::to_string(area.h));

    Leave(program, pid, 1);
}
