// The built program with a written MS-Run on its command line: an annotation two columns wide
// made with the selection box and "Add Annotation from Box", its chromatogram chosen from
// "Reports" with the keyboard, kept through a second plot, refreshed once for a new display mass
// step, opened again from its "Plot1d" label, opened wide with the vertical orientation, and
// emptied when the annotation is deleted. The docked plots' peaks are looked for on the screen.
#include "ProgramRun.h"
#include "ProgramRuns.h"
#include "ProgramSteps.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;

constexpr int kWidth = 64;
constexpr int kScans = 300;
constexpr int kPeakScan = 217;
constexpr int kSum = 3;
constexpr char kMergeQuestion[] = "Interval Function Type";

std::int32_t Value(int x, int y)
{
    if ((x == 10 || x == 11) && y == kPeakScan)
        return 5000;
    return (x * 7 + y * 3) % 100;
}

struct Curve
{
    int red = -1, green = -1, blue = -1;
    int function = -1;
    int kind = -1;
    int annotation = -1;
    bool drawn = false; // a highest point is known
    int x = 0, y = 0;   // its screen pixel
    double data = 0.0, intensity = 0.0;
    int viewX = 0, viewY = 0; // its pixel in the plot's picture
};

struct Plot
{
    std::string windowClass;
    int dock = 0;
    bool docked = false;
    bool horizontal = false;
    ScreenRect pane;
    std::string title;
    std::vector<Curve> curves;
};

/// The plots of a "plots" answer and its mass-step refresh count.
std::vector<Plot> ParsePlots(const std::optional<std::vector<std::string>>& answer,
                             int* massStep = nullptr)
{
    std::vector<Plot> plots;
    if (!answer.has_value())
        return plots;
    for (const std::string& line : *answer)
    {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "plot")
        {
            Plot plot;
            int docked = 0, horizontal = 0, curves = 0;
            words >> plot.windowClass >> word >> plot.dock >> word >> docked >> word >> horizontal;
            plot.docked = docked != 0;
            plot.horizontal = horizontal != 0;
            plot.pane = ScreenRect::After(line, "pane");
            plot.title = line.substr(line.find('\t') + 1);
            (void)curves;
            plots.push_back(plot);
        }
        else if (word == "curve" && !plots.empty())
        {
            Curve curve;
            int index = 0;
            words >> index >> word >> curve.red >> curve.green >> curve.blue >> word >>
                curve.function >> word >> curve.kind >> word >> curve.annotation >> word;
            std::string x;
            words >> x;
            if (x != "none")
            {
                curve.drawn = true;
                curve.x = std::stoi(x);
                words >> curve.y >> word >> curve.data >> curve.intensity >> word >> curve.viewX >>
                    curve.viewY;
            }
            plots.back().curves.push_back(curve);
        }
        else if (word == "massstep" && massStep != nullptr)
            words >> *massStep;
    }
    return plots;
}

std::vector<Plot> PlotsOfClass(const std::vector<Plot>& plots, const std::string& windowClass)
{
    std::vector<Plot> out;
    std::copy_if(plots.begin(), plots.end(), std::back_inserter(out),
                 [&](const Plot& plot) { return plot.windowClass == windowClass; });
    return out;
}

/// The hook lines that start with prefix.
int CountLines(const ProgramRun& program, const std::string& prefix)
{
    const std::vector<std::string> lines = program.HookLines();
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }));
}

/// What the program told, without request answers: for failure messages.
std::string Told(const ProgramRun& program)
{
    std::string told;
    for (const std::string& line : program.HookLines())
        if (line.rfind("r", 0) != 0 && line.rfind("done ", 0) != 0)
            told += line + "\n";
    return told;
}

/// Asks "plots" until ready says yes of the answer; the last plots read.
std::vector<Plot> WaitForPlots(ProgramRun& program,
                               const std::function<bool(const std::vector<Plot>&)>& ready,
                               std::chrono::milliseconds limit, int* massStep = nullptr)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    std::vector<Plot> plots;
    do
    {
        plots = ParsePlots(program.Request({"plots"}, 10s), massStep);
        if (ready(plots))
            break;
        std::this_thread::sleep_for(200ms);
    } while (std::chrono::steady_clock::now() < end);
    return plots;
}

/// "Reports > Chromatogram > From selected objects" of a sheet's menu bar: the menu opens with a
/// click on its title, the sub-menu under the pointer, its entry with the keys (without a window
/// manager under Xvfb the menu bar takes no Alt or F10 key).
/// Each step waits until its menu shows; an open menu holds the keyboard, so the keys reach it
/// in their order.
void ChromatogramFromReports(const std::string& frame)
{
    const int shown = OpenMenus();
    ASSERT_TRUE(Xdotool("mousemove --window " + frame + " 216 11 click 1"));
    ASSERT_TRUE(WaitUntil([shown] { return OpenMenus() > shown; }, 30s))
        << "the Reports menu did not open";
    ASSERT_TRUE(Xdotool("mousemove --window " + frame + " 264 61"));
    ASSERT_TRUE(WaitUntil([shown] { return OpenMenus() > shown + 1; }, 30s))
        << "the Chromatogram sub-menu did not open";
    ASSERT_TRUE(Xdotool("key Right Down Return"));
}

/// Whether a pixel within one of (x, y) of the image is exactly (red, green, blue).
bool ColourNear(const wxImage& image, int x, int y, int red, int green, int blue)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
        {
            const int px = x + dx;
            const int py = y + dy;
            if (px >= 0 && py >= 0 && px < image.GetWidth() && py < image.GetHeight() &&
                image.GetRed(px, py) == red && image.GetGreen(px, py) == green &&
                image.GetBlue(px, py) == blue)
                return true;
        }
    return false;
}

/// Whether a pixel within one of (x, y) in the PNG is exactly (red, green, blue).
bool ColourNear(const std::string& png, int x, int y, int red, int green, int blue)
{
    wxImage image;
    if (!image.LoadFile(png, wxBITMAP_TYPE_PNG))
        return false;
    return ColourNear(image, x, y, red, green, blue);
}

/// The plot's pane lies on the screen shot, and the highest point of its first curve shows
/// there in the curve's colour: the plot is laid out inside what its window shows.
void ExpectCurveOnScreen(const std::string& shot, const Plot& plot)
{
    wxImage screen;
    ASSERT_TRUE(screen.LoadFile(shot, wxBITMAP_TYPE_PNG)) << shot;
    ASSERT_FALSE(plot.curves.empty());
    const Curve& curve = plot.curves[0];
    ASSERT_TRUE(curve.drawn);
    EXPECT_GE(plot.pane.x, 0);
    EXPECT_GE(plot.pane.y, 0);
    EXPECT_LE(plot.pane.x + plot.pane.w, screen.GetWidth()) << "the plot runs off the screen";
    EXPECT_LE(plot.pane.y + plot.pane.h, screen.GetHeight()) << "the plot runs off the screen";
    EXPECT_TRUE(curve.x >= plot.pane.x && curve.x < plot.pane.x + plot.pane.w &&
                curve.y >= plot.pane.y && curve.y < plot.pane.y + plot.pane.h)
        << "the highest point " << curve.x << "," << curve.y << " is outside the plot";
    EXPECT_TRUE(ColourNear(screen, curve.x, curve.y, curve.red, curve.green, curve.blue))
        << "no (" << curve.red << ", " << curve.green << ", " << curve.blue << ") near " << curve.x
        << "," << curve.y << " on the screen";
}
} // namespace

TEST(PlotsFromAnnotationProgram, ChromatogramsOfADrawnAnnotationFollowTheRunAndItsLabel)
{
    ASSERT_EQ(std::system("which xdotool >/dev/null"), 0) << "scripts/setup.sh installs xdotool";
    TempFolder home;
    const std::string run = home / "known.ims";
    ASSERT_TRUE(WriteRunOf(run, kWidth, kScans, &Value, 400.0, 0.5, 60.0, 2.0));
    ProgramRun program{SPX_PROGRAM, home.Path()};
    // The root panes judge a double click by when the program takes each press.
    ASSERT_TRUE(program.SetLongDoubleClickTime());
    const pid_t pid = program.Start({run}, 1);
    ASSERT_GT(pid, 0);
    // A failed step ends the program with the test.
    struct Ending
    {
        pid_t pid;
        ~Ending()
        {
            if (pid > 0)
                (void)ProgramRun::WaitForExit(pid, 0ms);
        }
    } ending{pid};
    ASSERT_NE(program.WaitForLine("ready ", 120s), "") << ReadFile(program.ErrorPath(1));
    const std::string frame = WaitForWindow("Spexia", 30s);
    ASSERT_FALSE(frame.empty()) << "no main window";
    // A sheet of its own: the image pool takes no annotation commands.
    ASSERT_EQ(ProgramRun::Find(program.Request({"rawsheet", "Plots", "Runs", run}, 20s), ""),
              "made");

    // Columns 10 and 11 over the scans as the pane shows them.
    ScreenRect columns;
    const auto end = std::chrono::steady_clock::now() + 60s;
    do
    {
        columns =
            ScreenRect::After(ProgramRun::Find(program.Request({"imagerect", "known", "10", "20",
                                                                "11", std::to_string(kScans - 21)},
                                                               10s),
                                               "rect "),
                              "");
        std::this_thread::sleep_for(200ms);
    } while (columns.w < 4 && std::chrono::steady_clock::now() < end);
    ASSERT_FALSE(columns.IsEmpty()) << "the run's pane did not show\n"
                                    << ReadFile(program.HookPath());
    ASSERT_GE(columns.w, 4) << "a column narrower than two pixels: " << columns.x << " "
                            << columns.y << " " << columns.w << " " << columns.h;
    ASSERT_TRUE(WaitForPanesRead(program, 60s)) << ReadFile(program.HookPath());

    // The selection-box tool, a box from column 10 to column 11, then "Add Annotation from
    // Box" in the category "Comment" with the text "peak". The tool's click reaches the
    // program before the press on the pane.
    ASSERT_TRUE(Xdotool("mousemove --window " + frame + " 101 43 click 1"));
    const int left = columns.x + columns.w / 4;
    const int right = columns.x + 3 * columns.w / 4;
    // The box follows the pointer once the press's wait for a double click is over.
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(left) + " " + std::to_string(columns.y) +
                        " mousedown 1"));
    ASSERT_TRUE(program.WaitForCapture(true, 30s));
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string((left + right) / 2) + " " +
                        std::to_string(columns.CenterY()) + " mousemove " +
                        std::to_string(right) + " " + std::to_string(columns.y + columns.h - 1)));
    ASSERT_TRUE(WaitForPointerTaken(program, 30s));
    ASSERT_TRUE(Xdotool("mouseup 1"));
    ASSERT_TRUE(program.WaitForCapture(false, 30s));
    ASSERT_TRUE(program.Request({"answer", "Add Annotation from Box", "Comment"}, 5s));
    ASSERT_TRUE(program.Request({"answer", "Add Annotation from Box", "peak"}, 5s));
    ASSERT_TRUE(program.Request({"menu", "40992"}, 20s)) << "the annotation's dialogs stayed open";
    const auto annotations = program.Request({"annotations"}, 10s);
    const std::string drawn = ProgramRun::Find(annotations, "annotation known ");
    std::istringstream fields(drawn);
    int id = -1;
    QRect rect;
    std::string word;
    int selected = 0;
    fields >> id >> rect.left >> rect.top >> rect.right >> rect.bottom >> word >> selected;
    ASSERT_GE(id, 0) << "no annotation was made\n" << Told(program);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.right, 11);
    EXPECT_EQ(selected, 1);
    EXPECT_NE(ProgramRun::Find(annotations, "label known " + std::to_string(id) + " Comment"), "");

    // 40699 from "Reports": one merge question, answered "Sum"; a tall chromatogram docked as
    // kind 4 with its data axis vertical, drawn in blue where its axes put the peak scan.
    ASSERT_TRUE(program.Request({"answer", kMergeQuestion, "Sum"}, 5s));
    ChromatogramFromReports(frame);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<Plot> plots = WaitForPlots(
        program,
        [](const std::vector<Plot>& open)
        { return open.size() == 1 && open[0].curves.size() == 1 && open[0].curves[0].drawn; },
        60s);
    ASSERT_EQ(plots.size(), 1u);
    EXPECT_EQ(CountLines(program, std::string("modal ") + kMergeQuestion), 1);
    EXPECT_EQ(CountLines(program, std::string("answered ") + kMergeQuestion), 1);
    const Plot& first = plots[0];
    EXPECT_EQ(first.windowClass, "Chromatogram");
    EXPECT_EQ(first.dock, 4);
    EXPECT_TRUE(first.docked);
    EXPECT_FALSE(first.horizontal);
    EXPECT_GT(first.pane.h, first.pane.w) << "a tall window";
    ASSERT_EQ(first.curves.size(), 1u);
    const Curve& curve = first.curves[0];
    EXPECT_EQ(curve.function, kSum);
    EXPECT_EQ(curve.annotation, id);
    EXPECT_EQ(std::make_tuple(curve.red, curve.green, curve.blue), std::make_tuple(0, 0, 255));
    EXPECT_EQ(curve.data, 60.0 + 2.0 * kPeakScan) << "the peak scan's retention time";
    EXPECT_EQ(curve.intensity, 10000.0) << "the two columns' sum";
    ASSERT_TRUE(ShootSettledScreen("plot1d-program-process-screen.png"));
    ExpectCurveOnScreen((OutputFolder() / "plot1d-program-process-screen.png").string(), first);
    const std::string picture = (OutputFolder() / "plot1d-program-process.png").string();
    ASSERT_NE(ProgramRun::Find(program.Request({"plotimage", "0", picture}, 10s), "image "), "");
    EXPECT_TRUE(ColourNear(picture, curve.viewX, curve.viewY, 0, 0, 255))
        << "no (0, 0, 255) near " << curve.viewX << "," << curve.viewY;

    // The command again on the same annotation: a second plot whose curve keeps the colour and
    // the merge function.
    ASSERT_TRUE(program.Request({"answer", kMergeQuestion, "Sum"}, 5s));
    ChromatogramFromReports(frame);
    ASSERT_FALSE(HasFatalFailure());
    plots = WaitForPlots(
        program,
        [](const std::vector<Plot>& open)
        { return open.size() == 2 && open[1].curves.size() == 1; },
        60s);
    ASSERT_EQ(plots.size(), 2u);
    EXPECT_EQ(CountLines(program, std::string("modal ") + kMergeQuestion), 2);
    ASSERT_EQ(plots[1].curves.size(), 1u);
    EXPECT_EQ(plots[1].curves[0].annotation, id);
    EXPECT_EQ(plots[1].curves[0].function, kSum);
    EXPECT_EQ(
        std::make_tuple(plots[1].curves[0].red, plots[1].curves[0].green, plots[1].curves[0].blue),
        std::make_tuple(0, 0, 255));

    // A new display mass step typed into "Edit Display Mass Step": the plots refresh once.
    int before = -1;
    (void)ParsePlots(program.Request({"plots"}, 10s), &before);
    ASSERT_GE(before, 0);
    ASSERT_TRUE(program.Request({"answer", "Edit Display Mass Step", "0.5"}, 5s));
    ASSERT_TRUE(program.Request({"menu", "41056"}, 10s));
    int refreshes = -1;
    plots = WaitForPlots(
        program, [&](const std::vector<Plot>&) { return refreshes > before; }, 60s, &refreshes);
    // A deliberate pause: a second refresh, which must not come, would come within it.
    std::this_thread::sleep_for(1s);
    plots = ParsePlots(program.Request({"plots"}, 10s), &refreshes);
    EXPECT_EQ(CountLines(program, "answered Edit Display Mass Step"), 1);
    EXPECT_EQ(refreshes, before + 1);
    ASSERT_EQ(plots.size(), 2u);
    for (const Plot& plot : plots)
        EXPECT_EQ(plot.curves.size(), 1u);

    // A double click on the annotation's "Plot1d" label with the selection tool, answered
    // "Chromatogram": a third chromatogram of the annotation.
    const std::string plotLabel = ProgramRun::Find(
        program.Request({"annotations"}, 10s), "label known " + std::to_string(id) + " Plot1d ");
    const ScreenRect label = ScreenRect::After(plotLabel, "");
    ASSERT_FALSE(label.IsEmpty()) << "the Plot1d label is not shown: " << plotLabel;
    ASSERT_TRUE(program.Request({"menu", "20003"}, 5s));
    ASSERT_TRUE(program.Request({"answer", "Choose one kind of plot", "Chromatogram"}, 5s));
    ASSERT_TRUE(program.Request({"answer", kMergeQuestion, "Sum"}, 5s));
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(label.CenterX()) + " " +
                        std::to_string(label.CenterY()) + " click --repeat 2 --delay 80 1"));
    plots = WaitForPlots(
        program,
        [](const std::vector<Plot>& open)
        { return open.size() == 3 && open[2].curves.size() == 1; },
        60s);
    EXPECT_EQ(CountLines(program, "box Choose one kind of plot"), 1);
    ASSERT_EQ(PlotsOfClass(plots, "Chromatogram").size(), 3u);
    ASSERT_EQ(plots[2].curves.size(), 1u);
    EXPECT_EQ(plots[2].curves[0].annotation, id);

    // "Vertical" in "Options": the same command opens the wide mass-spectrum window, its data
    // along the width, docked as kind 5, still plotting the chromatogram.
    ASSERT_TRUE(program.Request({"answer", "Options", "Vertical"}, 5s));
    ASSERT_TRUE(program.Request({"menu", "40256"}, 20s));
    EXPECT_EQ(CountLines(program, "answered Options"), 1);
    ASSERT_TRUE(WaitUntil([] { return WaitForWindow("Options", 0ms).empty(); }, 30s))
        << "the Options window stayed open";
    ASSERT_TRUE(program.Request({"answer", kMergeQuestion, "Sum"}, 5s));
    ChromatogramFromReports(frame);
    ASSERT_FALSE(HasFatalFailure());
    plots = WaitForPlots(
        program,
        [](const std::vector<Plot>& open)
        { return open.size() == 4 && open[3].curves.size() == 1; },
        60s);
    const std::vector<Plot> wide = PlotsOfClass(plots, "MassSpectrum");
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].dock, 5);
    EXPECT_TRUE(wide[0].horizontal);
    EXPECT_GT(wide[0].pane.w, wide[0].pane.h) << "a wide window";
    ASSERT_EQ(wide[0].curves.size(), 1u);
    EXPECT_EQ(wide[0].curves[0].kind, 1) << "a chromatogram";
    EXPECT_EQ(wide[0].curves[0].annotation, id);
    ASSERT_TRUE(ShootSettledScreen("plot1d-program-process-wide.png"));
    plots = ParsePlots(program.Request({"plots"}, 10s));
    ExpectCurveOnScreen((OutputFolder() / "plot1d-program-process-wide.png").string(),
                        PlotsOfClass(plots, "MassSpectrum").at(0));

    // "Delete" of the selected annotation: every plot loses its curve at the next refresh.
    ASSERT_TRUE(program.Request({"menu", "41047"}, 20s));
    plots = WaitForPlots(
        program,
        [](const std::vector<Plot>& open)
        {
            return std::all_of(open.begin(), open.end(),
                               [](const Plot& plot) { return plot.curves.empty(); });
        },
        60s);
    ASSERT_EQ(plots.size(), 4u);
    for (const Plot& plot : plots)
        EXPECT_TRUE(plot.curves.empty()) << plot.title;
    ASSERT_TRUE(ShootScreen("plot1d-program-process-end.png"));

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 120s), 0) << ReadFile(program.ErrorPath(1));
    ending.pid = -1;
}
