#include "GelWorld.h"
#include "LabWorkspace.h"
#include "ProgramRun.h"
#include "ProgramRuns.h"
#include "ProgramSteps.h"
#include "TempFolder.h"

#include "msrun/Gel.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

// Several MS-Runs of a match set at once in the built program: the match set opened from the
// workspace tree with every pane selected and the keyboard in the sheet, panes picked with
// plain, Ctrl and Shift presses on their labels while their hover tips show, and matching run
// once over the picked ones.
namespace
{
using namespace std::chrono_literals;

constexpr int kRuns = 4;
constexpr int kPeaks = 5;

/// Project "Lab" with match set "M" of the runs r1 .. r4 (r1 the reference), each a 60 x 40
/// ramp with kPeaks peaks at the same places.
bool BuildFourRuns(const TempFolder& home)
{
    return lab_workspace::BuildLabProject(
        home,
        [](NPopulation& root, const std::string& raw)
        {
            for (int i = 1; i <= kRuns; ++i)
            {
                const Ptr<Gel> gel = MakeRunOf(
                    raw + "/r" + std::to_string(i) + ".ims", 60, 40,
                    [](int x, int y) { return std::int32_t(100 + 10 * x + 5 * y); }, 400.0, 0.01,
                    0.0, 1.0);
                if (!gel.IsValid())
                    return false;
                NDynamicArray<BaseSpot*> peaks;
                for (int k = 0; k < kPeaks; ++k)
                    (void)peaks.Add(MakeIsotope(6 + 10 * k, 5 + 6 * k, 1, 10.0f + float(k)));
                if (!gel->AddSpots(nullptr, peaks, true, false) || !gel->Save(Gel::kDefaultParts))
                    return false;
                if (NPopulation::AddMSRun(&root, gel->GetId(), Tree<NPopulation>::kLast, false) ==
                    nullptr)
                    return false;
            }
            return true;
        });
}

/// The program started on the home of BuildFourRuns, driven by requests and the pointer.
class SeveralRunsProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(std::system("which xdotool >/dev/null"), 0)
            << "scripts/setup.sh installs xdotool";
        ASSERT_TRUE(BuildFourRuns(home));
        pid = program.Start({}, 1);
        ASSERT_GT(pid, 0);
        ASSERT_NE(program.WaitForLine("ready ", 120s), "") << ReadFile(program.ErrorPath(1));
    }
    void TearDown() override
    {
        if (pid <= 0)
            return;
        (void)kill(pid, SIGTERM);
        EXPECT_EQ(ProgramRun::WaitForExit(pid, 120s), 0) << ReadFile(program.ErrorPath(1));
    }

    std::string Status(int field)
    {
        return ProgramRun::Find(program.Request({"status"}, 10s),
                                "status " + std::to_string(field) + " ");
    }
    /// Waits until the status field reads text; the last text read.
    std::string WaitForStatus(int field, const std::string& text)
    {
        std::string read;
        const auto end = std::chrono::steady_clock::now() + 60s;
        while ((read = Status(field)) != text && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(100ms);
        return read;
    }
    /// The screen rectangles of the current sheet's pane labels, by run.
    std::map<std::string, ScreenRect> Labels()
    {
        std::map<std::string, ScreenRect> out;
        if (const auto layout = program.Request({"layout"}, 10s))
            for (const std::string& line : *layout)
                if (line.rfind("pane ", 0) == 0)
                {
                    const std::string file = line.substr(5, line.find(' ', 5) - 5);
                    out[file] = ScreenRect::After(line, "label");
                }
        return out;
    }
    /// Waits until the current sheet shows every run; their labels.
    std::map<std::string, ScreenRect> WaitForLabels()
    {
        std::map<std::string, ScreenRect> labels;
        const auto end = std::chrono::steady_clock::now() + 60s;
        while ((labels = Labels()).size() < std::size_t(kRuns) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(200ms);
        return labels;
    }
    /// A press on the label with the keys ("ctrl", "shift" or "") held.
    static bool PressLabel(const ScreenRect& label, const std::string& keys)
    {
        const std::string at =
            "mousemove " + std::to_string(label.x + 3) + " " + std::to_string(label.CenterY());
        if (keys.empty())
            return Xdotool(at + " click 1");
        return Xdotool("keydown " + keys + " " + at + " click 1 keyup " + keys);
    }
    /// A double click on "M" in the workspace tree, which opens its sheet.
    void OpenFromTree()
    {
        const auto shown = [](const std::optional<std::vector<std::string>>& answer)
        { return !ScreenRect::After(ProgramRun::Find(answer, "treeitem "), "").IsEmpty(); };
        const ScreenRect item = ScreenRect::After(
            ProgramRun::Find(program.RequestUntil({"treeitem", "Lab", "M"}, shown, 60s),
                             "treeitem "),
            "");
        ASSERT_FALSE(item.IsEmpty()) << ReadFile(program.HookPath());
        ASSERT_TRUE(DoubleClickAt(item.x + 4, item.CenterY()));
    }

    TempFolder home;
    ProgramRun program{SPX_PROGRAM, home.Path()};
    pid_t pid = -1;
};
} // namespace

TEST_F(SeveralRunsProgram, AnOpenedMatchSetHasItsRunsSelectedAndTheKeyboardInTheSheet)
{
    OpenFromTree();
    const std::map<std::string, ScreenRect> labels = WaitForLabels();
    ASSERT_EQ(labels.size(), std::size_t(kRuns)) << ReadFile(program.HookPath());
    EXPECT_EQ(WaitForStatus(0, "MS-Runs 4"), "MS-Runs 4");
    // The focus window lies inside the image area.
    ScreenRect area;
    ScreenRect focus;
    const auto end = std::chrono::steady_clock::now() + 60s;
    do
    {
        std::this_thread::sleep_for(100ms);
        const auto layout = program.Request({"layout"}, 10s);
        ASSERT_TRUE(layout.has_value());
        area = ScreenRect::After(ProgramRun::Find(layout, "area "), "");
        focus = ScreenRect::After(ProgramRun::Find(layout, "focus "), "");
    } while ((focus.IsEmpty() || focus.x > area.x || focus.y > area.y ||
              focus.x + focus.w < area.x + area.w) &&
             std::chrono::steady_clock::now() < end);
    EXPECT_FALSE(focus.IsEmpty());
    EXPECT_LE(focus.x, area.x);
    EXPECT_LE(focus.y, area.y);
    EXPECT_GE(focus.x + focus.w, area.x + area.w);
    EXPECT_GE(focus.y + focus.h, area.y + area.h);
    ASSERT_TRUE(ShootScreen("several-runs-opened.png"));
}

TEST_F(SeveralRunsProgram, LabelPressesPickRunsWhichOneMatchingTakes)
{
    OpenFromTree();
    const std::map<std::string, ScreenRect> labels = WaitForLabels();
    ASSERT_EQ(labels.size(), std::size_t(kRuns)) << ReadFile(program.HookPath());
    ASSERT_EQ(WaitForStatus(0, "MS-Runs 4"), "MS-Runs 4");
    // Presses on the labels, each waited for: a press on a selected label takes it alone out,
    // Ctrl+presses toggle, a press on an unselected one makes it the only one, Shift extends
    // from the last one picked over the stack's order.
    const struct
    {
        const char* run;
        const char* keys;
        const char* status;
    } presses[] = {
        {"r4", "", "MS-Runs 3"},      {"r1", "ctrl", "MS-Runs 2"}, {"r2", "ctrl", "MS-Runs 1"},
        {"r3", "ctrl", "MS-Runs 0"},  {"r1", "", "MS-Runs 1"},     {"r2", "ctrl", "MS-Runs 2"},
        {"r3", "ctrl", "MS-Runs 3"},  {"r4", "", "MS-Runs 1"},     {"r2", "shift", "MS-Runs 3"},
    };
    for (const auto& press : presses)
    {
        SCOPED_TRACE(std::string(press.keys) + " " + press.run);
        ASSERT_TRUE(PressLabel(labels.at(press.run), press.keys));
        ASSERT_EQ(WaitForStatus(0, press.status), press.status);
    }
    ASSERT_TRUE(ShootScreen("several-runs-picked.png"));

    // "Match MS-Runs..." with the offered tolerances matches the three picked runs (r2, r3, r4)
    // with the reference r1 at once.
    ASSERT_TRUE(program.Request({"answer", "Matching parameters", "0.05"}, 10s).has_value());
    ASSERT_TRUE(program.Request({"menu", "7003"}, 60s).has_value());
    ASSERT_NE(program.WaitForLine("box Matching MS-Runs is finished", 60s), "")
        << ReadFile(program.HookPath());
    const std::string report = program.WaitForLine("boxcontent ", 60s);
    EXPECT_NE(report.find(" matches have been created to 3 MS-Runs"), std::string::npos)
        << ReadFile(program.HookPath());
    EXPECT_EQ(report.rfind("boxcontent 15 matches", 0), 0u) << report;
}
