#include "GelWorld.h"
#include "GuiLoop.h"
#include "LabWorkspace.h"
#include "ProgramRun.h"
#include "ProgramRuns.h"
#include "ProgramSteps.h"
#include "ScreenGrey.h"
#include "TempFolder.h"
#include "WindowManager.h"

#include "base/NStr.h"
#include "msrun/Gel.h"
#include "msrun/ImageAxes.h"
#include "msrun/MSAxis.h"
#include "msrun/MSImageAxes.h"
#include "native/XStatusBarProgress.h"
#include "project/NPopulation.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Commands over several runs of a match set in the built program: three selected runs detected
// by one "Detect Peaks" whose progress names each run in turn in the main window's status bar,
// Esc in the middle taking the whole run back, one matching over the detected runs, and "Align
// Image" bringing every run to the reference's view.
namespace
{
using namespace std::chrono_literals;

constexpr int kRuns = 3;
constexpr int kOwnPeaks = 2;
constexpr int kWidth = 1800;
constexpr int kHeight = 1200;
/// Retention-time shift of the peaks from one run to the next, in scans.
constexpr int kShift = 3;

/// The peak of the 40 x 40 cell (i, j) in the first run: somewhere inside it, differently in
/// each cell, so that no peak looks like its neighbours' place.
QPoint PeakOfCell(int i, int j)
{
    const unsigned h = unsigned(i) * 73856093u ^ unsigned(j) * 19349663u;
    return QPoint(40 * i + 10 + int(h % 20u), 40 * j + 10 + int((h / 20u) % 20u));
}

/// One round peak per 40 x 40 cell (PeakOfCell) over a low ramp; each run after the first has
/// them kShift scans later along retention time. Big enough that detecting one run takes a
/// noticeable time.
std::int32_t PeakImage(int run, int x, int y)
{
    double value = 100.0 + 0.2 * x + 0.1 * y;
    for (int j = y / 40 - 1; j <= y / 40 + 1; ++j)
        for (int i = x / 40 - 1; i <= x / 40 + 1; ++i)
        {
            const QPoint c = PeakOfCell(i, j) + QPoint(0, kShift * (run - 1));
            const double d2 = double(x - c.x) * (x - c.x) + double(y - c.y) * (y - c.y);
            if (d2 < 100.0)
                value += 20000.0 * std::exp(-d2 / 18.0);
        }
    return std::int32_t(value);
}

/// Project "Lab" with match set "M" of the runs r1 .. r3 (r1 the reference), each of width x
/// height with kOwnPeaks peaks of its own.
bool BuildRuns(const TempFolder& home, int width, int height)
{
    return lab_workspace::BuildLabProject(
        home,
        [width, height](NPopulation& root, const std::string& raw)
        {
            for (int i = 1; i <= kRuns; ++i)
            {
                const Ptr<Gel> gel = MakeRunOf(
                    raw + "/r" + std::to_string(i) + ".ims", width, height,
                    [i](int x, int y) { return PeakImage(i, x, y); }, 400.0, 0.01, 0.0, 1.0);
                if (!gel.IsValid())
                    return false;
                // An m/z axis: detection skips runs without one.
                auto axes = std::make_unique<MSImageAxes>();
                auto mz = std::make_unique<MSAxis>();
                mz->SetRegular(kAxisMz, width, 400.0, 0.01);
                auto time = std::make_unique<MSAxis>();
                time->SetRegular(kAxisMinutes, height, 0.0, 0.05);
                axes->SetXAxis(std::move(mz));
                axes->SetYAxis(std::move(time));
                gel->SetAxes(std::move(axes));
                NDynamicArray<BaseSpot*> peaks;
                for (int k = 0; k < kOwnPeaks; ++k)
                    (void)peaks.Add(MakeIsotope(20 + 20 * k, 20, 1, 10.0f));
                if (!gel->AddSpots(nullptr, peaks, true, false) || !gel->Save(Gel::kDefaultParts))
                    return false;
                if (NPopulation::AddMSRun(&root, gel->GetId(), Tree<NPopulation>::kLast, false) ==
                    nullptr)
                    return false;
            }
            return true;
        });
}

class SelectionDetectionProgram : public ::testing::Test
{
protected:
    /// The runs' width.
    virtual int Width() const { return kWidth; }

    void SetUp() override
    {
        ASSERT_EQ(std::system("which xdotool >/dev/null"), 0)
            << "scripts/setup.sh installs xdotool";
        ASSERT_TRUE(BuildRuns(home, Width(), kHeight));
        pid = program.Start({}, 1);
        ASSERT_GT(pid, 0);
        ASSERT_NE(program.WaitForLine("ready ", 180s), "") << ReadFile(program.ErrorPath(1));
    }
    void TearDown() override
    {
        if (pid <= 0)
            return;
        (void)kill(pid, SIGTERM);
        EXPECT_EQ(ProgramRun::WaitForExit(pid, 120s), 0) << ReadFile(program.ErrorPath(1));
    }

    /// Waits until status field 0 reads text; the last text read.
    std::string WaitForRunCount(const std::string& text)
    {
        std::string read;
        const auto end = std::chrono::steady_clock::now() + 60s;
        while ((read = ProgramRun::Find(program.Request({"status"}, 60s), "status 0 ")) != text &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(100ms);
        return read;
    }
    /// A double click on "M" in the workspace tree opens its sheet with every run selected.
    void OpenMatchSet()
    {
        const auto shown = [](const std::optional<std::vector<std::string>>& answer)
        { return !ScreenRect::After(ProgramRun::Find(answer, "treeitem "), "").IsEmpty(); };
        const ScreenRect item = ScreenRect::After(
            ProgramRun::Find(program.RequestUntil({"treeitem", "Lab", "M"}, shown, 60s),
                             "treeitem "),
            "");
        ASSERT_FALSE(item.IsEmpty()) << ReadFile(program.HookPath());
        ASSERT_TRUE(DoubleClickAt(item.x + 4, item.CenterY()));
        ASSERT_EQ(WaitForRunCount("MS-Runs 3"), "MS-Runs 3") << ReadFile(program.HookPath());
    }
    /// The screen rectangles of the current sheet's pane cells, by run.
    std::map<std::string, ScreenRect> Cells()
    {
        std::map<std::string, ScreenRect> out;
        if (const auto layout = program.Request({"layout"}, 60s))
            for (const std::string& line : *layout)
                if (line.rfind("pane ", 0) == 0)
                    out[line.substr(5, line.find(' ', 5) - 5)] = ScreenRect::After(line, "cell");
        return out;
    }
    /// Where image pixel (x, y) of run's pane shows, relative to its cell.
    QPoint PixelInCell(const std::string& run, int x, int y, const ScreenRect& cell)
    {
        const ScreenRect at = ScreenRect::After(
            ProgramRun::Find(program.Request({"imagerect", run, std::to_string(x),
                                              std::to_string(y), std::to_string(x),
                                              std::to_string(y)},
                                             10s),
                             "rect "),
            "");
        if (at.IsEmpty())
            return QPoint(-1000000, -1000000);
        return QPoint(at.CenterX() - cell.x, at.CenterY() - cell.y);
    }
    /// The screen rectangles of the current sheet's pane labels, by run.
    std::map<std::string, ScreenRect> Labels()
    {
        std::map<std::string, ScreenRect> out;
        if (const auto layout = program.Request({"layout"}, 60s))
            for (const std::string& line : *layout)
                if (line.rfind("pane ", 0) == 0)
                    out[line.substr(5, line.find(' ', 5) - 5)] = ScreenRect::After(line, "label");
        return out;
    }
    /// The zoom of run's pane as the "sheets" line gives it ("<zoom x> <zoom y>").
    std::string ZoomOf(const std::string& run)
    {
        const std::string line = ProgramRun::Find(program.Request({"sheets"}, 60s), "sheets");
        const std::size_t at = line.find(" " + run + " ");
        if (at == std::string::npos)
            return "";
        std::istringstream in(line.substr(at + run.size() + 2));
        std::string x;
        std::string y;
        in >> x >> y;
        return x + " " + y;
    }
    /// Peaks per run of the current sheet.
    std::map<std::string, int> Peaks()
    {
        std::map<std::string, int> out;
        if (const auto answer = program.Request({"peaks"}, 60s))
            for (const std::string& line : *answer)
                if (line.rfind("peaks ", 0) == 0)
                {
                    const std::size_t space = line.rfind(' ');
                    out[line.substr(6, space - 6)] = std::atoi(line.c_str() + space + 1);
                }
        return out;
    }
    /// The hook's "progress" lines after the last line that starts with mark, without
    /// "progress ", leaving out those that tell a drawing.
    std::vector<std::string> ProgressAfter(const std::string& mark) const
    {
        std::vector<std::string> out;
        for (const std::string& line : program.HookLines())
            if (line.rfind(mark, 0) == 0)
                out.clear();
            else if (line.rfind("progress ", 0) == 0 && line.rfind("progress drawn ", 0) != 0)
                out.push_back(line.substr(9));
        return out;
    }
    /// "Detect Peaks" opened on the selection and confirmed with its first field (the erosion)
    /// at 0, without waiting for the detection.
    void StartDetection()
    {
        ASSERT_TRUE(program.Request({"menu", "40657"}, 120s).has_value());
        ASSERT_NE(WaitForWindow("Detect Peaks", 30s), "");
        ASSERT_FALSE(program.Post({"answer", "Detect Peaks", "0"}, 60s).empty());
    }

    /// StartDetection, then waits for its end: detection, then deisotoping, each under its
    /// window (requests are taken meanwhile).
    void Detect()
    {
        ASSERT_NO_FATAL_FAILURE(StartDetection());
        ASSERT_NE(program.WaitForLine("answered Detect Peaks", 60s), "")
            << ReadFile(program.HookPath());
        const auto end = std::chrono::steady_clock::now() + 300s;
        std::vector<std::string> phases;
        while (std::chrono::steady_clock::now() < end &&
               ((phases = ProgressAfter("answered Detect Peaks")).empty() ||
                std::find(phases.begin(), phases.end(), "show Peaks deisotoping") ==
                    phases.end() ||
                phases.back() != "hide"))
            std::this_thread::sleep_for(100ms);
    }
    /// "Match MS-Runs..." with the offered tolerances; its report.
    std::string Match()
    {
        if (!program.Request({"answer", "Matching parameters", "0.05"}, 60s).has_value())
            return "";
        // The commands follow the end of a detection when the sheets are next drawn: until then
        // the command is off, as its tool bar button shows.
        const auto enabled = [](const std::optional<std::vector<std::string>>& answer)
        { return ProgramRun::Find(answer, "tool ").find(" enabled 1") != std::string::npos; };
        if (!enabled(program.RequestUntil({"tool", "Match MS-Runs"}, enabled, 120s)) ||
            !program.Request({"menu", "7003"}, 120s).has_value() ||
            program.WaitForLine("answered Matching parameters", 0ms).empty() ||
            program.WaitForLine("box Matching MS-Runs is finished", 60s).empty())
            return "";
        return program.WaitForLine("boxcontent ", 60s);
    }

    TempFolder home;
    ProgramRun program{SPX_PROGRAM, home.Path()};
    pid_t pid = -1;
};
} // namespace

TEST_F(SelectionDetectionProgram, OneDetectionOverTheSelectionThenOneMatching)
{
    ASSERT_NO_FATAL_FAILURE(OpenMatchSet());
    const std::map<std::string, int> own = Peaks();
    ASSERT_EQ(own.size(), std::size_t(kRuns)) << ReadFile(program.HookPath());
    for (const auto& [run, count] : own)
        EXPECT_EQ(count, kOwnPeaks) << run;

    ASSERT_NO_FATAL_FAILURE(Detect());
    // The detection phase shows one progress from the first run to the last, naming each in
    // turn (deisotoping follows with a progress of its own).
    const std::vector<std::string> progress = ProgressAfter("answered Detect Peaks");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), "show Peaks detection") << ReadFile(program.HookPath());
    const auto hide = std::find(progress.begin(), progress.end(), "hide");
    std::vector<std::string> named;
    for (auto line = progress.begin(); line != hide; ++line)
        for (int i = 1; i <= kRuns; ++i)
            if (line->rfind("message 'r" + std::to_string(i) + "'", 0) == 0 &&
                (named.empty() || named.back() != "r" + std::to_string(i)))
                named.push_back("r" + std::to_string(i));
    EXPECT_EQ(named, (std::vector<std::string>{"r1", "r2", "r3"})) << ReadFile(program.HookPath());
    const std::map<std::string, int> detected = Peaks();
    ASSERT_EQ(detected.size(), std::size_t(kRuns));
    for (const auto& [run, count] : detected)
        EXPECT_GT(count, 50) << run;
    ASSERT_TRUE(ShootScreen("selection-detection-done.png"));

    // "Match MS-Runs..." matches the two runs besides the reference at once, under at most one
    // progress.
    const std::string report = Match();
    EXPECT_NE(report.find(" matches have been created to 2 MS-Runs"), std::string::npos)
        << ReadFile(program.HookPath());
    // The matching progress stays up over both runs: the refinement of each run shows in it,
    // never on its own.
    const std::vector<std::string> matching = ProgressAfter("answered Matching parameters");
    const auto shown = std::find(matching.begin(), matching.end(), "show Match MS-Runs");
    ASSERT_NE(shown, matching.end()) << ReadFile(program.HookPath());
    const auto hidden = std::find(shown, matching.end(), "hide");
    ASSERT_NE(hidden, matching.end());
    EXPECT_EQ(std::count_if(shown + 1, hidden,
                            [](const std::string& line) { return line.rfind("show ", 0) == 0; }),
              0)
        << ReadFile(program.HookPath());
    EXPECT_EQ(std::count(matching.begin(), matching.end(), "show Refine Peptide Matching"), 0)
        << ReadFile(program.HookPath());
}

/// Runs wide enough that detecting one takes long after the test sees it begin (about a
/// second, more on a loaded machine), so that the Esc pressed then comes before the last run
/// ends.
class SlowDetectionProgram : public SelectionDetectionProgram
{
protected:
    int Width() const override { return 3 * kWidth; }
};

TEST_F(SlowDetectionProgram, EscStopsTheDetectionAndEveryRunKeepsItsPeaks)
{
    ASSERT_NO_FATAL_FAILURE(OpenMatchSet());
    const std::map<std::string, int> own = Peaks();
    ASSERT_EQ(own.size(), std::size_t(kRuns)) << ReadFile(program.HookPath());
    ASSERT_NO_FATAL_FAILURE(StartDetection());
    // Esc while the second run is detected.
    ASSERT_NE(program.WaitForLine("progress message 'r2'", 120s), "")
        << ReadFile(program.HookPath());
    ASSERT_TRUE(Xdotool("key Escape"));
    ASSERT_NE(program.WaitForLine("box Peak detection was cancelled by the user.", 60s), "")
        << ReadFile(program.HookPath());
    ASSERT_NE(program.WaitForLine("progress hide", 60s), "") << ReadFile(program.HookPath());
    // The run is taken back as a whole: every run has its own peaks again, none of them lost.
    EXPECT_EQ(Peaks(), own) << ReadFile(program.HookPath());
    ASSERT_TRUE(ShootScreen("selection-detection-cancelled.png"));
}

namespace
{
/// A rectangle of the screen in 8-bit grey levels, row by row; empty when it cannot be read.
std::string GreyPixels(const ScreenRect& rect)
{
    return ScreenGrey(rect.x, rect.y, rect.w, rect.h);
}

/// The ink of a text: the dark pixels in the smallest box around them.
struct Ink
{
    int w = 0;
    int h = 0;
    std::vector<bool> dark; // row by row

    /// The dark pixels of grey (w x h), leaving out a border of two pixels (the pane's edges).
    static Ink Of(const std::string& grey, int w, int h)
    {
        Ink ink;
        if (grey.size() != std::size_t(w) * std::size_t(h))
            return ink;
        int left = w;
        int right = -1;
        int top = h;
        int bottom = -1;
        const auto isDark = [&](int x, int y)
        { return static_cast<unsigned char>(grey[std::size_t(y) * std::size_t(w) + x]) < 128; };
        for (int y = 2; y < h - 2; ++y)
            for (int x = 2; x < w - 2; ++x)
                if (isDark(x, y))
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        if (right < left)
            return ink;
        ink.w = right - left + 1;
        ink.h = bottom - top + 1;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                ink.dark.push_back(isDark(x, y));
        return ink;
    }

    /// True when text's ink shows somewhere in this ink exactly, its box holding nothing else.
    [[nodiscard]] bool Shows(const Ink& text) const
    {
        if (text.dark.empty())
            return false;
        for (int y = 0; y + text.h <= h; ++y)
            for (int x = 0; x + text.w <= w; ++x)
            {
                bool same = true;
                for (int j = 0; same && j < text.h; ++j)
                    for (int i = 0; same && i < text.w; ++i)
                        same = dark[std::size_t(y + j) * std::size_t(w) + std::size_t(x + i)] ==
                               text.dark[std::size_t(j) * std::size_t(text.w) + std::size_t(i)];
                if (same)
                    return true;
            }
        return false;
    }
};

/// The fields of a "progress drawn" hook line after its two words: title, message, Esc hint,
/// counter and the message pane's rectangle.
std::vector<std::string> DrawnFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line.substr(std::string("progress drawn ").size()));
    for (std::string field; std::getline(in, field, '\t');)
        fields.push_back(field);
    return fields;
}

/// The slow runs detected under a window manager, as on a user's desktop.
class SlowDetectionUnderAWindowManager : public SlowDetectionProgram
{
protected:
    void SetUp() override
    {
        // The ink of each run's name in a status bar of this display, drawn before the manager
        // runs: it would frame this process's window.
        ASSERT_NO_FATAL_FAILURE(DrawNames());
        manager.emplace();
        ASSERT_TRUE(manager->Started()) << "scripts/setup.sh installs openbox";
        ASSERT_TRUE(WaitUntil([] { return WindowManager::IsRunning(); }, 30s))
            << "openbox did not start";
        SlowDetectionProgram::SetUp();
    }

    /// Draws "'r1'" .. "'r3'" as the message of a progress status bar and keeps their ink.
    void DrawNames()
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Names", wxPoint(0, 0), wxSize(900, 200));
        {
            XStatusBarProgress bar(*frame);
            std::optional<ScreenRect> drawn;
            bar.SetDrawnListener(
                [&drawn](const XStatusBarProgress::Drawn& shown)
                {
                    const wxRect& r = shown.messageRect;
                    drawn = ScreenRect{r.x, r.y, r.width, r.height};
                });
            bar.SetTitle(NStr("Peaks detection"), false);
            bar.ShowEscapeHint(true, false);
            bar.SetRange(0, 100, false);
            (void)frame->Show();
            bar.Show();
            for (int i = 1; i <= kRuns; ++i)
            {
                const std::string name = "r" + std::to_string(i);
                drawn.reset();
                bar.SetMessage(NStr(("'" + name + "'").c_str()), true);
                ASSERT_TRUE(RunLoopUntil([&drawn] { return drawn.has_value(); }));
                names[name] = Ink::Of(GreyPixels(*drawn), drawn->w, drawn->h);
                ASSERT_FALSE(names[name].dark.empty()) << name;
            }
            bar.Hide();
        }
        (void)frame->Destroy();
        ASSERT_TRUE(RunLoopUntil([] { return wxTopLevelWindows.empty(); }));
    }

    std::map<std::string, Ink> names;
    std::optional<WindowManager> manager;
};
} // namespace

// Under a window manager the progress window never showed while the runs were detected: the
// manager maps a window only when the busy program answers it. The progress is drawn in the
// main window's status bar, which shows, while the program works, the run being detected;
// Esc stops the detection.
TEST_F(SlowDetectionUnderAWindowManager, TheStatusBarNamesTheRunBeingDetectedAndEscStopsIt)
{
    ASSERT_NO_FATAL_FAILURE(OpenMatchSet());
    const std::map<std::string, int> own = Peaks();
    ASSERT_EQ(own.size(), std::size_t(kRuns)) << ReadFile(program.HookPath());
    ASSERT_NO_FATAL_FAILURE(StartDetection());
    // Esc must come while the second run is detected: the last run's detector stops that run
    // alone.
    ASSERT_NE(program.WaitForLine("progress drawn Peaks detection\t'r2'", 120s), "")
        << ReadFile(program.HookPath());
    // The program stands still while the screen is read: it shows what it last told it drew,
    // or the drawing after, not yet told.
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    std::string last;
    for (const std::string& line : program.HookLines())
        if (line.rfind("progress drawn ", 0) == 0)
            last = line;
    const std::vector<std::string> fields = DrawnFields(last);
    const bool shot = ShootScreen("status-bar-detection.png");
    const ScreenRect pane = fields.size() == 5 ? ScreenRect::After(fields[4], "") : ScreenRect();
    const Ink shown = Ink::Of(GreyPixels(pane), pane.w, pane.h);
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    EXPECT_TRUE(shot);
    ASSERT_EQ(fields.size(), 5u) << last;
    EXPECT_EQ(fields[0], "Peaks detection");
    EXPECT_EQ(fields[2], "Press <esc> to cancel");
    // The message names the run being detected, on the screen as in the pane.
    const std::string run = fields[1].substr(1, 2);
    ASSERT_TRUE(run == "r2" || run == "r3") << fields[1];
    EXPECT_TRUE(shown.Shows(names.at(run)) || (run == "r2" && shown.Shows(names.at("r3"))))
        << "the screen does not show '" << run << "'";
    EXPECT_FALSE(shown.Shows(names.at("r1")));

    ASSERT_TRUE(Xdotool("key Escape"));
    ASSERT_NE(program.WaitForLine("box Peak detection was cancelled by the user.", 60s), "")
        << ReadFile(program.HookPath());
    ASSERT_NE(program.WaitForLine("progress hide", 60s), "") << ReadFile(program.HookPath());
    EXPECT_EQ(Peaks(), own) << ReadFile(program.HookPath());
}

TEST_F(SelectionDetectionProgram, AlignedRunsShowTheReferencesViewWithTheFeatureInPlace)
{
    ASSERT_NO_FATAL_FAILURE(OpenMatchSet());
    // Detected and matched, the runs' peaks make the warp onto the reference r1.
    ASSERT_NO_FATAL_FAILURE(Detect());
    ASSERT_NE(Match().find(" matches have been created to 2 MS-Runs"), std::string::npos)
        << ReadFile(program.HookPath());
    // Only the reference r1 stays selected and is zoomed in twice; r2 and r3 keep their whole
    // image in view.
    const std::map<std::string, ScreenRect> labels = Labels();
    ASSERT_EQ(labels.size(), std::size_t(kRuns));
    for (const char* run : {"r2", "r3"})
    {
        const ScreenRect& label = labels.at(run);
        ASSERT_TRUE(Xdotool("keydown ctrl mousemove " + std::to_string(label.x + 3) + " " +
                            std::to_string(label.CenterY()) + " click 1 keyup ctrl"));
    }
    ASSERT_EQ(WaitForRunCount("MS-Runs 1"), "MS-Runs 1");
    const std::string whole = ZoomOf("r2");
    ASSERT_FALSE(whole.empty());
    ASSERT_TRUE(program.Request({"menu", "6279"}, 120s).has_value());
    ASSERT_TRUE(program.Request({"menu", "6279"}, 120s).has_value());
    const std::string zoomed = ZoomOf("r1");
    ASSERT_NE(zoomed, whole);
    EXPECT_EQ(ZoomOf("r2"), whole);

    // The pointer rests on the peak of r1 nearest to the middle of its cell.
    const std::map<std::string, ScreenRect> cells = Cells();
    ASSERT_EQ(cells.size(), std::size_t(kRuns));
    const ScreenRect& cell = cells.at("r1");
    // The feature: the peak of the cell in the middle of r1's pane, from its zoom and offset,
    // once its frame shows it.
    double zoomX = 0;
    double zoomY = 0;
    int offsetX = 0;
    int offsetY = 0;
    {
        const std::string line = ProgramRun::Find(program.Request({"sheets"}, 60s), "sheets");
        std::istringstream in(line.substr(line.find(" r1 ") + 4));
        in >> zoomX >> zoomY >> offsetX >> offsetY;
    }
    ASSERT_GT(zoomX, 0);
    ASSERT_GT(zoomY, 0);
    const QPoint feature = PeakOfCell(
        std::clamp(int((cell.w / 2 - offsetX) / zoomX) / 40, 1, kWidth / 40 - 2),
        std::clamp(int((cell.h / 2 - offsetY) / zoomY) / 40, 1, kHeight / 40 - 2));
    QPoint under;
    const auto inside = [&]
    {
        under = PixelInCell("r1", feature.x, feature.y, cell);
        return under.x >= 0 && under.x < cell.w && under.y >= 0 && under.y < cell.h;
    };
    for (const auto end = std::chrono::steady_clock::now() + 30s;
         !inside() && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(inside()) << feature.x << " " << feature.y << " at " << under.x << " " << under.y;
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(cell.x + under.x) + " " +
                        std::to_string(cell.y + under.y)));

    // "Align Image": r2 and r3 take r1's zoom and offset, which place the reference's grid in an
    // aligned pane, so that the feature (in r2 and r3 their own peak, kShift scans later, which
    // the warp brings onto it) stands at the same pixel of each pane; in r1 it stays under the
    // pointer.
    ASSERT_TRUE(program.Request({"menu", "6901"}, 60s).has_value());
    std::map<std::string, QPoint> shown;
    const auto end = std::chrono::steady_clock::now() + 30s;
    bool same = false;
    do
    {
        std::this_thread::sleep_for(100ms);
        const std::string line = ProgramRun::Find(program.Request({"sheets"}, 60s), "sheets");
        for (int i = 1; i <= kRuns; ++i)
        {
            const std::string run = "r" + std::to_string(i);
            const std::size_t at = line.find(" " + run + " ");
            if (at == std::string::npos)
                continue;
            std::istringstream in(line.substr(at + run.size() + 2));
            double zx = 0;
            double zy = 0;
            int ox = 0;
            int oy = 0;
            in >> zx >> zy >> ox >> oy;
            shown[run] = QPoint(int(std::lround(ox + (feature.x + 0.5) * zx)),
                                int(std::lround(oy + (feature.y + 0.5) * zy)));
        }
        same = shown.size() == std::size_t(kRuns);
        for (const auto& [run, at] : shown)
            same = same && std::abs(at.x - shown["r1"].x) <= 1 &&
                   std::abs(at.y - shown["r1"].y) <= 1;
    } while (!same && std::chrono::steady_clock::now() < end);
    ASSERT_TRUE(ShootScreen("selection-aligned.png"));
    ASSERT_EQ(shown.size(), std::size_t(kRuns));
    for (const auto& [run, at] : shown)
    {
        SCOPED_TRACE(run);
        EXPECT_NEAR(at.x, shown["r1"].x, 1);
        EXPECT_NEAR(at.y, shown["r1"].y, 1);
    }
    EXPECT_EQ(ZoomOf("r2"), ZoomOf("r1"));
    EXPECT_EQ(ZoomOf("r3"), ZoomOf("r1"));
    const QPoint stays = PixelInCell("r1", feature.x, feature.y, Cells().at("r1"));
    EXPECT_NEAR(stays.x, under.x, 1);
    EXPECT_NEAR(stays.y, under.y, 1);
}
