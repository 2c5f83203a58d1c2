#include "GuiLoop.h"
#include "ProgramRun.h"
#include "ProgramSteps.h"
#include "RawPointer.h"
#include "RunXmllint.h"
#include "ShellRun.h"
#include "SyntheticMSRun.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include "base/NFilePath.h"
#include "base/NStr.h"
#include "msrun/GelNewMSRunFactory.h"
#include "msrun/MSDataAccess.h"
#include "msrun/NewMSRunFactory.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/wait.h>
#include <string>
#include <thread>
#include <vector>

// The real program shows the benchmarks' synthetic run in its image pool; once its row index is
// complete, wheel zooms to full resolution at ten new places show the same screens as a second
// start that reads without the index.
namespace
{
using namespace std::chrono_literals;

NFilePath PathOf(const std::string& path)
{
    NFilePath file;
    file.Set(NFilePath::Empty(), NStr(path.c_str()));
    return file;
}

/// Writes the benchmarks' synthetic run of width x height as an MS-Run the program opens: its
/// image, then the parts of a new MS-Run saved behind it.
bool WriteSyntheticRun(const std::string& path, int width, int height)
{
    const std::string part = path + ".part";
    WriteSyntheticMSRun(part, width, height);
    NewMSRunImage image;
    image.file = PathOf(part);
    image.access = std::make_unique<MSDataAccess>();
    if (!image.access->Open(image.file))
        return false;
    image.mappingHigh = std::int32_t(0.1 * image.access->GetMaximum());
    GelNewMSRunFactory factory;
    if (!factory.Create(PathOf(path), std::move(image), kNewMSRunParts))
        return false;
    std::error_code error;
    std::filesystem::rename(part, path, error);
    return !error && factory.Placed(PathOf(path));
}

/// Differing pixels of two pictures by ImageMagick's compare; -1 when it cannot compare them.
long DifferingPixels(const std::string& a, const std::string& b)
{
    std::string count;
    const int status =
        RunShell("/usr/bin/compare -metric AE '" + a + "' '" + b + "' null:", count);
    if ((status != 0 && status != 1) || count.empty() ||
        count.find_first_not_of("0123456789 ()e.+\n") != std::string::npos)
        return -1;
    return std::atol(count.c_str());
}

/// Reads the screen back into the PNG at path once it differs from the PNG at changedFrom (when
/// given) and has stopped changing: three reads 400 ms apart show the same pixels (compared as
/// the bytes of PPM files, which hold nothing else). False when that does not happen within
/// timeout.
bool ReadSettledScreen(const std::string& path, std::chrono::seconds timeout,
                       const std::string& changedFrom = "")
{
    const std::string now = path + ".ppm";
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::string output;
    std::string previous;
    int same = 0;
    bool changed = changedFrom.empty();
    while (std::chrono::steady_clock::now() < end)
    {
        if (RunShell("import -window root '" + now + "'", output) != 0)
            return false;
        const std::string screen = ReadFile(now);
        same = !screen.empty() && screen == previous ? same + 1 : 0;
        previous = screen;
        if (same >= 2)
        {
            if (RunShell("convert '" + now + "' '" + path + "'", output) != 0)
                return false;
            changed = changed || DifferingPixels(changedFrom, path) != 0;
            if (changed)
            {
                std::filesystem::remove(now);
                return true;
            }
        }
        std::this_thread::sleep_for(400ms);
    }
    return false;
}

/// notches away from the user when positive, toward when negative; each notch waits until the
/// program has zoomed the pane, so that none merges with the next. False when one did not zoom.
bool Turn(ProgramRun& program, RawPointer& wheel, int notches)
{
    for (int i = 0; i < std::abs(notches); ++i)
    {
        const std::string before = ProgramRun::Find(program.Request({"sheets"}, 30s), "sheets");
        wheel.Notch(notches > 0);
        const auto zoomed = [&before](const std::optional<std::vector<std::string>>& answer)
        {
            const std::string now = ProgramRun::Find(answer, "sheets");
            return !now.empty() && now != before;
        };
        if (before.empty() || !zoomed(program.RequestUntil({"sheets"}, zoomed, 60s)))
            return false;
    }
    return true;
}

/// Moves the pointer to place and waits until the server has it there.
bool MovePointer(wxUIActionSimulator& mouse, const wxPoint& place)
{
    (void)mouse.MouseMove(place);
    const std::string wanted =
        "X=" + std::to_string(place.x) + "\nY=" + std::to_string(place.y) + "\n";
    return WaitUntil(
        [&wanted] { return CommandOutput("xdotool getmouselocation --shell").find(wanted) == 0; },
        30s);
}

/// Kills the program when a test leaves before it ended.
struct EndOnReturn
{
    explicit EndOnReturn(pid_t started) : pid(started) {}
    EndOnReturn(const EndOnReturn&) = delete;
    EndOnReturn& operator=(const EndOnReturn&) = delete;
    ~EndOnReturn()
    {
        if (waitpid(pid, nullptr, WNOHANG) == 0)
            (void)ProgramRun::WaitForExit(pid, 0ms);
    }
    pid_t pid;
};

/// Screen points inside the run's pane, which fills the image area right of the docked
/// "Workspace" pane on the 1280 x 1024 screen of xvfb-run, apart enough that each zoom shows
/// columns and rows not shown before.
const std::vector<wxPoint> kPlaces = {{360, 260}, {450, 820}, {540, 480}, {630, 660},
                                      {720, 300}, {810, 760}, {900, 420}, {990, 600},
                                      {1080, 340}, {1170, 800}};
/// Notches from the fitted view until the pane reads the run at full resolution both ways.
constexpr int kNotchesToFullResolution = 4;

/// One start of the program on run with a fresh home: the fitted view and the view after each
/// zoom into kPlaces, read back into folder as fitted.png and zoom<i>.png.
void ShowZooms(const std::string& run, bool index, const std::filesystem::path& folder)
{
    TempFolder home;
    ProgramRun program(SPX_PROGRAM, home.Path());
    if (!index)
        (void)setenv("SPEXIA_NO_ROW_INDEX", "1", 1);
    const pid_t pid = program.Start({run}, 1);
    (void)unsetenv("SPEXIA_NO_ROW_INDEX");
    ASSERT_GT(pid, 0);
    const EndOnReturn end(pid);
    ASSERT_NE(program.WaitForLine("ready ", 60s), "") << ReadFile(program.ErrorPath(1));
    if (index)
    {
        const std::string line = program.WaitForLine("index ", 300s);
        ASSERT_NE(line, "") << ReadFile(program.ErrorPath(1));
        EXPECT_EQ(std::filesystem::path(line.substr(6)).filename(),
                  std::filesystem::path(run).filename());
    }
    ASSERT_TRUE(WaitForSplashGone(program, 60s));
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(WaitForPanesRead(program, 60s));
    EXPECT_TRUE(ReadSettledScreen(folder / "fitted.png", 60s));

    wxUIActionSimulator mouse;
    RawPointer wheel;
    ASSERT_TRUE(wheel.IsReady());
    for (std::size_t i = 0; i < kPlaces.size(); ++i)
    {
        ASSERT_TRUE(MovePointer(mouse, kPlaces[i])) << i;
        ASSERT_TRUE(Turn(program, wheel, kNotchesToFullResolution)) << i;
        EXPECT_TRUE(WaitForPanesRead(program, 60s)) << i;
        EXPECT_TRUE(ReadSettledScreen(folder / ("zoom" + std::to_string(i) + ".png"), 60s,
                                      folder / "fitted.png"))
            << i;
        ASSERT_TRUE(Turn(program, wheel, -kNotchesToFullResolution)) << i;
    }
    if (index)
    {
        const std::vector<std::string> lines = program.HookLines();
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("index ", 0) == 0; }),
                  1);
    }
    else
    {
        EXPECT_EQ(program.WaitForLine("index ", 0ms), "");
    }
    // The exit goes through the exit question; the workspace keeps the run in the image pool.
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 60s), 0) << ReadFile(program.ErrorPath(1));
    EXPECT_EQ(program.HookLines().back(), "exit");
    std::vector<std::filesystem::path> workspaces;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path()))
        if (entry.path().extension() == ".mws")
            workspaces.push_back(entry.path());
    ASSERT_EQ(workspaces.size(), 1u);
    const std::optional<std::string> kept = RunXmllintXPath(
        workspaces[0], "string(//Imported_Files/File[@Name='Files']/Path[@Status='8'])");
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(std::filesystem::path(*kept).filename(), std::filesystem::path(run).filename());
}
} // namespace

TEST(RowIndexProgram, WheelZoomsShowTheSameScreensWithAndWithoutTheIndex)
{
    const wxSize screen = wxGetDisplaySize();
    ASSERT_GE(screen.x, 1280) << "the places are chosen for the screen of xvfb-run";
    ASSERT_GE(screen.y, 1024) << "the places are chosen for the screen of xvfb-run";
    const std::filesystem::path output = OutputFolder();
    const std::string run = (output / "row-index-run-20000x4000.ims").string();
    std::filesystem::remove(run);
    ASSERT_TRUE(WriteSyntheticRun(run, 20000, 4000));
    const std::filesystem::path withIndex = output / "row-index-program" / "index";
    const std::filesystem::path withoutIndex = output / "row-index-program" / "no-index";
    std::filesystem::remove_all(output / "row-index-program");
    // The action simulator wants a window of this process shown: a small one in the screen's
    // corner, outside the program's window, in every screen read back.
    auto* corner = new wxFrame(nullptr, wxID_ANY, "corner", wxPoint(0, 0), wxSize(8, 8));
    // Painted before the first read: the test runs no event loop while the program runs.
    bool painted = false;
    corner->Bind(wxEVT_PAINT,
                 [corner, &painted](wxPaintEvent&)
                 {
                     const wxPaintDC dc(corner);
                     painted = true;
                 });
    corner->Show();
    ASSERT_TRUE(RunLoopUntil([&painted] { return painted; }));
    {
        SCOPED_TRACE("with the index");
        ShowZooms(run, true, withIndex);
    }
    if (HasFatalFailure())
    {
        corner->Destroy();
        return;
    }
    {
        SCOPED_TRACE("without the index");
        ShowZooms(run, false, withoutIndex);
    }
    if (HasFatalFailure())
    {
        corner->Destroy();
        return;
    }
    std::string previous = withIndex / "fitted.png";
    for (std::size_t i = 0; i < kPlaces.size(); ++i)
    {
        SCOPED_TRACE(i);
        const std::string name = "zoom" + std::to_string(i) + ".png";
        EXPECT_EQ(DifferingPixels(withIndex / name, withoutIndex / name), 0);
        // Each zoom showed a new view.
        EXPECT_GT(DifferingPixels(withIndex / name, withIndex / "fitted.png"), 10000);
        EXPECT_GT(DifferingPixels(withIndex / name, previous), 10000);
        previous = withIndex / name;
    }
    EXPECT_EQ(DifferingPixels(withIndex / "fitted.png", withoutIndex / "fitted.png"), 0);
    corner->Destroy();
}
