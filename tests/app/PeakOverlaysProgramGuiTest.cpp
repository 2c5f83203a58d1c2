#include "ConvertListing.h"
#include "GuiLoop.h"
#include "LabWorkspace.h"
#include "PeakDrawingRules.h"
#include "ProgramRun.h"
#include "ProgramRuns.h"
#include "ProgramSteps.h"
#include "ShellRun.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include "display/GelPane.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Gel.h"
#include "sheets/MatchSetSheet.h"
#include "view/GlobalColorTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The crafted peaks of a match set's MS-Run in the built program: the match set opened from the
// workspace tree, a peak selected with a click in "Selection" mode, the pane brought to zoom 2
// by "Zoom Images 2", and the screen read back pixel by pixel against the drawing rules.
namespace
{
using namespace std::chrono_literals;
using namespace lab_workspace;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr const char* kRunFile = "peaks.ims";
/// The name the hook gives the match set's copy of the run.
constexpr const char* kPaneFile = "peaks";
constexpr int kSelectionModeCommand = 20003;
constexpr int kZoomImages2Command = 6274;

std::uint32_t Rgb(int entry)
{
    const QColor c = GlobalColorTable::Get(entry);
    return std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue;
}

std::string Hex(std::uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "%06x", unsigned(rgb));
    return text;
}

/// Project "Lab" with match set "M" of one MS-Run, kRunFile: kWidth x kHeight, one unit of
/// m/z and of retention time per pixel.
bool BuildPeaksWorkspace(const TempFolder& home)
{
    return lab_workspace::BuildLabProject(
        home,
        [](NPopulation& node, const std::string& raw)
        {
            NPopulation* root = &node;
            const Ptr<Gel> gel = MakeRunOf(
                raw + "/" + kRunFile, kWidth, kHeight,
                [](int x, int y) { return std::int32_t(100 + 40 * x + 20 * y); }, 0.0, 1.0, 0.0,
                1.0);
            if (!gel.IsValid() || !gel->Save(Gel::kDefaultParts))
                return false;
            NPopulationLeaf* leaf =
                NPopulation::AddMSRun(root, gel->GetId(), Tree<NPopulation>::kLast, false);
            if (leaf == nullptr)
                return false;
            root->SetReference(leaf);
            return true;
        });
}

/// The pointer goes to (x, y), then clicks there; the caller waits for what the clicks do.
void ClickAt(int x, int y, int clicks = 1)
{
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y)));
    ASSERT_TRUE(Xdotool("click --repeat " + std::to_string(clicks) + " --delay 80 1"));
}

/// The screen rectangle of a run rectangle in the current sheet's pane of the run.
ScreenRect OnScreen(ProgramRun& program, const QRect& rect)
{
    return ScreenRect::After(
        ProgramRun::Find(program.Request({"imagerect", kPaneFile, std::to_string(rect.left),
                                          std::to_string(rect.top), std::to_string(rect.right),
                                          std::to_string(rect.bottom)},
                                         10s),
                         "rect "),
        "");
}
} // namespace

TEST(PeakOverlaysProgram, TheCraftedPeaksOfAMatchSetAreDrawnAsTheRulesList)
{
    ASSERT_EQ(std::system("which xdotool >/dev/null"), 0) << "scripts/setup.sh installs xdotool";
    TempFolder home;
    ASSERT_TRUE(BuildPeaksWorkspace(home));
    // The peaks are added to the match set's MS-Run in the program's own window and saved into
    // the match set's data file; the program starts without the sheet.
    const CraftedPeaks crafted = CraftedPeaks::Make();
    // The peaks' places, kept: the run owns the peaks and goes with the window.
    const struct
    {
        const char* name;
        const char* group;
        QPoint position;
        std::vector<QRect> rects;
    } listed[] = {{"notched", "-", crafted.notched->GetPosition(), crafted.notched->GetRects()},
                  {"main", "g", crafted.main->GetPosition(), crafted.main->GetRects()},
                  {"second", "g", crafted.second->GetPosition(), crafted.second->GetRects()},
                  {"third", "g", crafted.third->GetPosition(), crafted.third->GetRects()},
                  {"barred", "-", crafted.barred->GetPosition(), crafted.barred->GetRects()},
                  {"chosen", "-", crafted.chosen->GetPosition(), crafted.chosen->GetRects()},
                  {"near", "-", crafted.near->GetPosition(), crafted.near->GetRects()},
                  {"far", "-", crafted.far->GetPosition(), crafted.far->GetRects()},
                  {"alone", "-", crafted.alone->GetPosition(), crafted.alone->GetRects()}};
    const QRect chosenRect = crafted.chosen->GetRects()[0];
    const QRect secondRect = crafted.second->GetRects()[0];
    // The colour table's entries as the program installs them.
    std::uint32_t enabled = 0;
    std::uint32_t selected = 0;
    std::uint32_t bar = 0;
    {
        FirstButton answers;
        ShellWindow shell(home.Path());
        enabled = Rgb(BaseSpotOverlay::kEnabledColor);
        selected = Rgb(BaseSpotOverlay::kSelectedColor);
        bar = Rgb(BaseSpotOverlay::kBarColor);
        ASSERT_NE(enabled, selected);
        NPopulation* root = FindRoot("M");
        ASSERT_NE(root, nullptr);
        MatchSetSheet* matchSet = OpenMatchSetSheet(root);
        ASSERT_NE(matchSet, nullptr) << ::testing::PrintToString(answers.boxes);
        RunLoopFor(300ms);
        NDynamicArray<GelPane*> panes;
        matchSet->GetAllPanes(panes);
        ASSERT_EQ(panes.GetCount(), 1);
        Gel& gel = panes[0]->GetGel();
        // The region of interest is the whole run: no mask dims the pane.
        gel.SetSelectionBox(gel.GetImageRect());
        NDynamicArray<BaseSpot*> peaks;
        for (BaseSpot* peak : crafted.All())
            (void)peaks.Add(peak);
        ASSERT_TRUE(gel.AddSpots(nullptr, peaks, true, false));
        crafted.group->UpdateFromIsotopes();
        ASSERT_EQ(crafted.group->GetMainIsotope(), crafted.main);
        panes[0]->GetSpotOverlays().SyncOverlays();
        RunLoopFor(300ms);
        ASSERT_TRUE(root->Save());
        ASSERT_TRUE(matchSet->Close());
        RunLoopFor(300ms);
        ASSERT_TRUE(shell.shell->Close());
    }
    // The test's own frame goes at idle time.
    ASSERT_TRUE(RunLoopUntil([] { return wxTopLevelWindows.empty(); }));

    ProgramRun program(SPX_PROGRAM, home.Path());
    const pid_t pid = program.Start({}, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 120s), "") << ReadFile(program.ErrorPath(1));

    // A double click on "M" in the workspace tree opens its sheet.
    const auto itemShown = [](const std::optional<std::vector<std::string>>& answer)
    { return !ScreenRect::After(ProgramRun::Find(answer, "treeitem "), "").IsEmpty(); };
    const ScreenRect item = ScreenRect::After(
        ProgramRun::Find(program.RequestUntil({"treeitem", "Lab", "M"}, itemShown, 60s),
                         "treeitem "),
        "");
    ASSERT_FALSE(item.IsEmpty()) << ReadFile(program.HookPath());
    ClickAt(item.x + 4, item.CenterY(), 2);
    ScreenRect chosen;
    ASSERT_TRUE(WaitUntil(
        [&]
        {
            chosen = OnScreen(program, chosenRect);
            return !chosen.IsEmpty();
        },
        60s))
        << ProgramRun::Find(program.Request({"sheets"}, 10s), "sheets")
        << ReadFile(program.ErrorPath(1));
    ASSERT_TRUE(WaitForPanesRead(program, 60s));

    // "Selection" mode, a click on the peak to select, then "Zoom Images 2".
    ASSERT_TRUE(program.Request({"menu", std::to_string(kSelectionModeCommand)}, 10s));
    ClickAt(chosen.CenterX(), chosen.CenterY());
    // The click selected one peak: the status bar counts it.
    const auto counted = [](const std::optional<std::vector<std::string>>& status)
    {
        return status.has_value() &&
               std::find(status->begin(), status->end(), "status 1 Peaks 1") != status->end();
    };
    EXPECT_TRUE(counted(program.RequestUntil({"status"}, counted, 30s)))
        << ReadFile(program.HookPath());
    ASSERT_TRUE(program.Request({"menu", std::to_string(kZoomImages2Command)}, 10s));
    // The pointer leaves the image area: no tip or cursor over the pane.
    ASSERT_TRUE(Xdotool("mousemove 1 1"));
    ASSERT_TRUE(WaitForPanesRead(program, 60s));

    const ScreenRect run = OnScreen(program, QRect(0, 0, kWidth - 1, kHeight - 1));
    ASSERT_EQ(run.w, 2 * kWidth) << "zoom 2";
    ASSERT_EQ(run.h, 2 * kHeight);

    // The peaks in pane pixels, counted from the run's first pixel, for the rules script.
    std::string input = "colours " + Hex(enabled) + " " + Hex(selected) + " " + Hex(bar) +
                        " 000000 " + std::to_string(run.w) + " " + std::to_string(run.h) + "\n";
    for (const auto& p : listed)
    {
        const std::string name = p.name;
        const QPoint position = p.position;
        const ScreenRect at =
            OnScreen(program, QRect(position.x, position.y, position.x, position.y));
        ASSERT_FALSE(at.IsEmpty()) << p.name;
        input += std::string("peak ") + p.name + (name == "chosen" ? " 1 " : " 0 ") + p.group +
                 (name == "main" ? " 1 " : " 0 ") + std::to_string(at.x - run.x) + " " +
                 std::to_string(at.y - run.y);
        for (const QRect& rect : p.rects)
        {
            const ScreenRect r = OnScreen(program, rect);
            ASSERT_FALSE(r.IsEmpty()) << p.name;
            const QPoint size = rect.GetSize();
            for (const int v : {r.x - run.x, r.y - run.y, r.x + r.w - 1 - run.x,
                                r.y + r.h - 1 - run.y, size.x, size.y})
                input += " " + std::to_string(v);
        }
        input += "\n";
    }
    ASSERT_TRUE(ShootSettledScreen("peak-overlays-program.png"));

    const std::string inputPath = home / "peaks.txt";
    const std::string script = home / "rules.py";
    {
        std::ofstream(inputPath) << input;
        std::ofstream(script) << kPeakRulesScript;
    }
    std::string listing;
    ASSERT_EQ(RunShell("/usr/bin/python3 '" + script + "' '" + inputPath + "' " +
                           std::to_string(SpotOverlayManager::kModeOutlined),
                       listing),
              0)
        << listing;
    std::map<std::pair<int, int>, std::uint32_t> expected;
    {
        std::istringstream lines(listing);
        int x = 0;
        int y = 0;
        std::string colour;
        while (lines >> x >> y >> colour)
            expected[{x, y}] = std::uint32_t(std::stoul(colour, nullptr, 16));
    }
    ASSERT_GT(expected.size(), 60u);

    std::string shown;
    ASSERT_EQ(RunShell("/usr/bin/convert '" +
                           (OutputFolder() / "peak-overlays-program.png").string() + "' -crop " +
                           std::to_string(run.w) + "x" + std::to_string(run.h) + "+" +
                           std::to_string(run.x) + "+" + std::to_string(run.y) +
                           " +repage -depth 8 txt:-",
                       shown),
              0);
    const ConvertPixels pixels = ParseConvertListing(shown);
    ASSERT_EQ(pixels.size(), std::size_t(run.w * run.h));
    int wrong = 0;
    for (const auto& [at, rgb] : expected)
    {
        const auto found = pixels.find(at);
        const std::uint32_t got = found != pixels.end() ? found->second : 0xFF000000u;
        if (got != rgb && ++wrong <= 20)
            ADD_FAILURE() << "pixel (" << at.first << ", " << at.second << ") of the run is "
                          << Hex(got) << ", the rules give " << Hex(rgb);
    }
    EXPECT_EQ(wrong, 0);
    // Nothing else of the run has a peak's colour.
    int stray = 0;
    for (const auto& [at, rgb] : pixels)
        if ((rgb == enabled || rgb == selected) && expected.count(at) == 0 && ++stray <= 20)
            ADD_FAILURE() << "pixel (" << at.first << ", " << at.second << ") of the run is "
                          << Hex(rgb) << ", not listed";
    EXPECT_EQ(stray, 0);

    // The selected peak's outline in the selected colour, the non-main isotopes' dotted outlines:
    // three pixels of the enabled colour, then three of the image.
    const auto at = [&](int x, int y) { return pixels.at({x - run.x, y - run.y}); };
    chosen = OnScreen(program, chosenRect);
    ASSERT_FALSE(chosen.IsEmpty());
    EXPECT_EQ(at(chosen.x, chosen.y), selected);
    EXPECT_EQ(at(chosen.x + chosen.w - 1, chosen.y + chosen.h - 1), selected);
    const ScreenRect second = OnScreen(program, secondRect);
    ASSERT_FALSE(second.IsEmpty());
    for (int i = 0; i < 6; ++i)
        if (i < 3)
            EXPECT_EQ(at(second.x + i, second.y), enabled) << "dot " << i;
        else
            EXPECT_NE(at(second.x + i, second.y), enabled) << "gap " << i;

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 120s), 0) << ReadFile(program.ErrorPath(1));
}
