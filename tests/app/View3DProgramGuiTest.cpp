#include "ProgramRun.h"
#include "ProgramSteps.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include <gtest/gtest.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

// "3D View" in the real program, on the "Image Pool" sheet of two imported public samples.
namespace
{
const std::string kExamples =
    std::string(SPX_SAMPLES_DIR) + "/usr/lib/R/site-library/readMzXmlData/Examples/";

/// The sample's one spectrum as five scans a second apart, written to path, so that a region
/// of the run is a surface.
std::string FiveScans(const std::string& sample, const std::string& path)
{
    const std::string text = ReadFile(sample);
    const std::size_t begin = text.find("<scan ");
    const std::size_t end = text.find("</scan>") + 7;
    const std::string scan = text.substr(begin, end - begin);
    std::string scans;
    for (int i = 1; i <= 5; ++i)
    {
        std::string copy = scan;
        copy.replace(copy.find("num=\"1\""), 7, "num=\"" + std::to_string(i) + "\"");
        copy.replace(copy.find("PT0.00000000S"), 13, "PT" + std::to_string(i) + ".00000000S");
        scans += copy + "\n";
    }
    std::string out = text.substr(0, begin) + scans + text.substr(end);
    out.replace(out.find("scanCount=\"1\""), 13, "scanCount=\"5\"");
    std::ofstream(path, std::ios::binary) << out;
    return path;
}

/// "Reports > 3D View" chosen with the pointer and keys: the menu opens on the "Reports" title
/// (the frame's fonts and size are fixed); the third entry past the two plot pop-ups is it.
void ChooseReports3DView(ProgramRun& program)
{
    // The splash picture would go with the click and hide the menu's window from the count.
    ASSERT_TRUE(WaitForSplashGone(program, 30s));
    const std::string id = WaitForWindow("Spexia", 30s);
    ASSERT_FALSE(id.empty()) << "no main window";
    ASSERT_TRUE(ChooseInMenu(id, 1, 160, 11, {"Down", "Down", "Down", "Return"}));
}

/// The lines of the program's answer to request that start with prefix.
std::vector<std::string> Lines(ProgramRun& program, const std::string& request,
                               const std::string& prefix)
{
    std::vector<std::string> lines;
    const std::optional<std::vector<std::string>> answer = program.Request({request}, 10s);
    EXPECT_TRUE(answer.has_value()) << request;
    if (answer)
        for (const std::string& line : *answer)
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
    return lines;
}

/// The "view3d" lines of the program's answer, once no refresh is pending.
std::vector<std::string> SettledViews(ProgramRun& program);

/// The "view3d" lines of the program's answer.
std::vector<std::string> Views(ProgramRun& program)
{
    std::vector<std::string> views;
    const std::optional<std::vector<std::string>> answer = program.Request({"views3d"}, 10s);
    EXPECT_TRUE(answer.has_value());
    if (answer)
        for (const std::string& line : *answer)
            if (line.rfind("view3d ", 0) == 0)
                views.push_back(line);
    return views;
}

/// The rectangle "x y w h" that follows the first skip words of line.
struct Extent
{
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

Extent ExtentAfter(const std::string& line, int skip)
{
    std::istringstream words(line);
    std::string word;
    for (int i = 0; i < skip; ++i)
        words >> word;
    Extent extent;
    words >> extent.x >> extent.y >> extent.w >> extent.h;
    return extent;
}

/// Two runs of five scans each imported into home; their paths.
std::vector<std::string> ImportFiveScanRuns(const TempFolder& home)
{
    std::vector<std::string> runs;
    for (const char* sample : {"A1-0_A1", "A1-0_A2"})
    {
        const std::string source = kExamples + sample + ".mzXML";
        EXPECT_TRUE(std::filesystem::exists(source)) << "scripts/setup.sh fetches the samples";
        const std::string scans = FiveScans(source, home / (std::string(sample) + ".mzXML"));
        runs.push_back(home / (std::string(sample) + ".ims"));
        EXPECT_EQ(
            std::system(
                ("'" SPX_IMPORT_TOOL "' '" + scans + "' '" + runs.back() + "' >/dev/null").c_str()),
            0);
    }
    return runs;
}

std::vector<std::string> SettledViews(ProgramRun& program)
{
    std::vector<std::string> views;
    (void)WaitUntil(
        [&]
        {
            views = Views(program);
            return views.size() != 1 || views[0].find("Updating") == std::string::npos;
        },
        60s);
    return views;
}
} // namespace

TEST(View3DProgram, OneWindowPerSheetWithoutTheModeChoiceOnTheImagePool)
{
    TempFolder home;
    std::vector<std::string> runs;
    for (const char* sample : {"A1-0_A1", "A1-0_A2"})
    {
        const std::string source = kExamples + sample + ".mzXML";
        ASSERT_TRUE(std::filesystem::exists(source)) << "scripts/setup.sh fetches the samples";
        runs.push_back(home / (std::string(sample) + ".ims"));
        ASSERT_EQ(
            std::system(("'" SPX_IMPORT_TOOL "' '" + source + "' '" + runs.back() + "' >/dev/null")
                            .c_str()),
            0);
    }
    ProgramRun program(SPX_PROGRAM, home.Path());
    const pid_t pid = program.Start(runs, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 30s), "") << ReadFile(program.ErrorPath(1));
    EXPECT_TRUE(Views(program).empty());

    ASSERT_TRUE(program.Request({"menu", "40373"}, 10s).has_value());
    // The first refresh runs once the panes have their frames.
    std::vector<std::string> views = SettledViews(program);
    ASSERT_EQ(views.size(), 1u);
    // Region mode, no "Synchronisation" combo, nothing to draw without a box; docked.
    EXPECT_EQ(views[0], "view3d 3D View\t1 combo 0 runs 0 39202:d 39239:e 39249:d 39204:d "
                        "39206:d 39242:e docked 1 shown 1");

    // A box in each pane refreshes the view; the samples hold one scan each, so each region is
    // one row high and the load leaves it out (a run needs 2 x 2 points).
    ASSERT_TRUE(program.Request({"selectionbox"}, 10s).has_value());
    views = SettledViews(program);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0], "view3d 3D View\t1 combo 0 runs 0 39202:d 39239:e 39249:d 39204:d "
                        "39206:d 39242:e docked 1 shown 1");

    // Once more: the same window, docked and shown.
    ASSERT_TRUE(program.Request({"menu", "40373"}, 10s).has_value());
    views = Views(program);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_NE(views[0].find("docked 1 shown 1"), std::string::npos) << views[0];

    const std::filesystem::path shot = OutputFolder() / "3d-view-program.png";
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root '" + shot.string() + "'").c_str()), 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 30s), 0) << ReadFile(program.ErrorPath(1));
}

// Two runs of five scans each: their regions load as two surfaces, the first current and the
// second the reference; hidden in the auto-hide bar, "3D View" chosen from the "Reports" menu
// brings the one window back to the front.
TEST(View3DProgram, TwoRunsLoadAndRunningItAgainBringsTheWindowToTheFront)
{
    TempFolder home;
    std::vector<std::string> runs;
    for (const char* sample : {"A1-0_A1", "A1-0_A2"})
    {
        const std::string source = kExamples + sample + ".mzXML";
        ASSERT_TRUE(std::filesystem::exists(source)) << "scripts/setup.sh fetches the samples";
        const std::string scans = FiveScans(source, home / (std::string(sample) + ".mzXML"));
        runs.push_back(home / (std::string(sample) + ".ims"));
        ASSERT_EQ(
            std::system(
                ("'" SPX_IMPORT_TOOL "' '" + scans + "' '" + runs.back() + "' >/dev/null").c_str()),
            0);
    }
    ProgramRun program(SPX_PROGRAM, home.Path());
    const pid_t pid = program.Start(runs, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 30s), "") << ReadFile(program.ErrorPath(1));

    ASSERT_TRUE(program.Request({"selectionbox"}, 10s).has_value());
    ASSERT_TRUE(program.Request({"menu", "40373"}, 10s).has_value());
    std::vector<std::string> views;
    (void)WaitUntil(
        [&]
        {
            views = SettledViews(program);
            return views.size() != 1 || views[0].find(" runs 2 ") != std::string::npos;
        },
        60s);
    ASSERT_EQ(views.size(), 1u);
    // Two runs: Stack and Transparent Mode enabled; Next and Animate wait for stacked display.
    EXPECT_EQ(views[0], "view3d 3D View\t1 combo 0 runs 2 39202:e 39239:e 39249:e 39204:d "
                        "39206:d 39242:e docked 1 shown 1");
    EXPECT_EQ(Lines(program, "runs3d", "run3d "),
              (std::vector<std::string>{"run3d 0 A1-0_A1 current 1 reference 0",
                                        "run3d 1 A1-0_A2 current 0 reference 1"}));
    EXPECT_EQ(Lines(program, "front3d", "front3d "), std::vector<std::string>{"front3d 1"});
    const std::filesystem::path shot = OutputFolder() / "3d-view-program-two-runs.png";
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root '" + shot.string() + "'").c_str()), 0);

    ASSERT_TRUE(program.Request({"autohide3d"}, 10s).has_value());
    EXPECT_EQ(Lines(program, "front3d", "front3d "), std::vector<std::string>{"front3d 0"});
    ASSERT_EQ(std::system("which xdotool >/dev/null"), 0) << "scripts/setup.sh installs xdotool";
    ASSERT_NO_FATAL_FAILURE(ChooseReports3DView(program));
    const std::vector<std::string> front = {"front3d 1"};
    EXPECT_TRUE(WaitUntil([&] { return Lines(program, "front3d", "front3d ") == front; }, 30s))
        << ::testing::PrintToString(Lines(program, "front3d", "front3d "));
    views = Views(program);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_NE(views[0].find("runs 2 "), std::string::npos) << views[0];

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 30s), 0) << ReadFile(program.ErrorPath(1));
}

// Each run's plate seen straight from the top has the shape that the run's selection box has on
// the screen (the panes stretch five scans over their height), and the run names are drawn at
// least as tall as the text of the tables.
TEST(View3DProgram, PlatesTakeTheShapeOfTheBoxesAndNamesAreReadable)
{
    TempFolder home;
    const std::vector<std::string> runs = ImportFiveScanRuns(home);
    ASSERT_FALSE(HasFailure());
    ProgramRun program(SPX_PROGRAM, home.Path());
    const pid_t pid = program.Start(runs, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 30s), "") << ReadFile(program.ErrorPath(1));

    ASSERT_TRUE(program.Request({"selectionbox"}, 10s).has_value());
    ASSERT_TRUE(program.Request({"menu", "40373"}, 10s).has_value());
    std::vector<std::string> views;
    (void)WaitUntil(
        [&]
        {
            views = SettledViews(program);
            return views.size() == 1 && views[0].find(" runs 2 ") != std::string::npos;
        },
        60s);
    ASSERT_EQ(views.size(), 1u);
    ASSERT_NE(views[0].find(" runs 2 "), std::string::npos) << views[0];
    // The first run's name, top left in its viewport, in the grey of the legend.
    const std::string picture = (OutputFolder() / "3d-view-program-names.png").string();
    ASSERT_NE(ProgramRun::Find(program.Request({"image3d", picture}, 10s), "image "), "");
    wxImage image;
    ASSERT_TRUE(image.LoadFile(picture, wxBITMAP_TYPE_PNG));
    int first = -1;
    int last = -1;
    for (int y = 0; y < std::min(image.GetHeight(), 80); ++y)
        for (int x = 0; x < std::min(image.GetWidth(), 200); ++x)
        {
            const int red = image.GetRed(x, y);
            if ((red == 51 || red == 102) && image.GetGreen(x, y) == red &&
                image.GetBlue(x, y) == red)
            {
                first = first < 0 ? y : first;
                last = y;
            }
        }
    ASSERT_GE(first, 0) << "no name drawn";
    wxScreenDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    wxCoord width = 0, tableLine = 0;
    dc.GetTextExtent("Xg", &width, &tableLine);
    // "A1-0_A1" from the top of its capitals to its underscore.
    EXPECT_GE(last - first + 1, int(0.6 * tableLine)) << "table text line " << tableLine;

    const std::vector<std::string> names = Lines(program, "runs3d", "run3d ");
    // The boxes as they are drawn now that the view docked beside the panes.
    const std::vector<std::string> boxes = Lines(program, "boxes", "box ");
    const std::vector<std::string> plates = Lines(program, "plate3d", "plate3d ");
    ASSERT_EQ(boxes.size(), 2u);
    ASSERT_EQ(names.size(), 2u);
    ASSERT_EQ(plates.size(), 2u);
    for (std::size_t i = 0; i < plates.size(); ++i)
    {
        // "run3d <index> <name> ..." and "box <name> x y w h".
        std::istringstream words(names[i]);
        std::string word, index, name;
        words >> word >> index >> name;
        SCOPED_TRACE(name);
        const auto box = std::find_if(boxes.begin(), boxes.end(),
                                      [&](const std::string& line)
                                      { return line.rfind("box " + name + " ", 0) == 0; });
        ASSERT_NE(box, boxes.end());
        const Extent onScreen = ExtentAfter(*box, 2);
        const Extent plate = ExtentAfter(plates[i], 2);
        ASSERT_GT(onScreen.w, 0);
        ASSERT_GT(plate.w, 0);
        const double boxAspect = double(onScreen.h) / onScreen.w;
        const double plateAspect = double(plate.h) / plate.w;
        EXPECT_NEAR(plateAspect / boxAspect, 1.0, 0.1)
            << "box " << onScreen.w << " x " << onScreen.h << ", plate " << plate.w << " x "
            << plate.h;
    }
    ASSERT_TRUE(ShootSettledScreen("3d-view-program-top.png"));

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 30s), 0) << ReadFile(program.ErrorPath(1));
}

// Docked beside a table report, the view keeps a drawing area of its own: the dock shares
// its space.
TEST(View3DProgram, DockedBesideATableTheViewKeepsItsDrawingArea)
{
    TempFolder home;
    const std::vector<std::string> runs = ImportFiveScanRuns(home);
    ASSERT_FALSE(HasFailure());
    ProgramRun program(SPX_PROGRAM, home.Path());
    const pid_t pid = program.Start(runs, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 30s), "") << ReadFile(program.ErrorPath(1));
    ASSERT_TRUE(program.Request({"selectionbox"}, 10s).has_value());
    // "3D View", then "MS-Run Table" docked at the bottom, then the view once more.
    for (const char* number : {"40373", "40854", "40373"})
        ASSERT_TRUE(program.Request({"menu", number}, 10s).has_value());
    std::vector<std::string> panes;
    (void)WaitUntil(
        [&]
        {
            panes = Lines(program, "pane3d", "pane3d ");
            return panes.size() == 1 && ExtentAfter(panes[0], 1).h >= 200;
        },
        60s);
    ASSERT_EQ(panes.size(), 1u);
    const Extent pane = ExtentAfter(panes[0], 1);
    EXPECT_GE(pane.h, 200) << panes[0];
    EXPECT_GE(pane.w, 200) << panes[0];
    const std::vector<std::string> layout = Lines(program, "layout", "frame ");
    ASSERT_EQ(layout.size(), 1u);
    const Extent frame = ExtentAfter(layout[0], 1);
    EXPECT_LE(pane.y + pane.h, frame.y + frame.h) << "the drawing area ends inside the frame";
    ASSERT_TRUE(ShootSettledScreen("3d-view-program-docked.png"));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 30s), 0) << ReadFile(program.ErrorPath(1));
}
