// The user guide's pictures, taken of the built program as a user meets it: four runs of one
// experiment (make_sample_runs) imported, shown as a match set, detected, matched, and the
// statistics of the matches. Run by scripts/make_screenshots.sh, which gives it a display with
// a window manager, the runs' folder ($SPX_GUIDE_RUNS) and where the pictures go
// ($SPX_GUIDE_PICTURES); not a test of the suite.

#include "LabWorkspace.h"
#include "ProgramRun.h"
#include "ProgramSteps.h"
#include "TempFolder.h"

#include "msrun/Gel.h"
#include "msrun/GelID.h"
#include "project/NClass.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace std::chrono_literals;

const char* const kRuns[] = {"ctrlA", "ctrlB", "ctrlC", "treatD"};

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

/// Project "Lab" with match set "M" of the four runs, imported by the console import, ctrlA
/// its reference, and the classes "control" (the ctrl runs) and "treated".
bool BuildExperiment(const TempFolder& home, const std::string& runs)
{
    return lab_workspace::BuildLabProject(
        home,
        [&runs](NPopulation& root, const std::string& raw)
        {
            std::vector<NPopulationLeaf*> leaves;
            for (const char* name : kRuns)
            {
                const std::string ims = raw + "/" + name + ".ims";
                const std::string import = "'" SPX_IMPORT_TOOL "' '" + runs + "/" + name +
                                           ".mzXML' '" + ims + "' >/dev/null";
                if (std::system(import.c_str()) != 0)
                    return false;
                GelID id;
                Ptr<Gel> gel;
                if (!id.Register(lab_workspace::PathOf(ims)) || !OpenGel(id, gel) ||
                    !gel->EnsureImage())
                    return false;
                leaves.push_back(
                    NPopulation::AddMSRun(&root, gel->GetId(), Tree<NPopulation>::kLast, false));
                if (leaves.back() == nullptr)
                    return false;
            }
            root.SetReference(leaves[0]);
            NClassRoot& classes = root.GetRootData()->GetClassRoot();
            NClass* control =
                classes.CreateChild(NStr("control"), NStr(""), Tree<NClass>::kLast, false);
            NClass* treated =
                classes.CreateChild(NStr("treated"), NStr(""), Tree<NClass>::kLast, false);
            for (std::size_t i = 0; i + 1 < leaves.size(); ++i)
                (void)control->AddGel(leaves[i], Tree<NClass>::kLast);
            (void)treated->AddGel(leaves.back(), Tree<NClass>::kLast);
            return true;
        });
}

/// The screen as docs/images/<name>.png, made small: at most 1024 pixels wide, 256 colours.
void Shoot(const std::string& name)
{
    const std::string out = Environment("SPX_GUIDE_PICTURES") + "/" + name + ".png";
    const std::string shot = std::filesystem::temp_directory_path() / (name + "-full.png");
    ASSERT_EQ(std::system(("import -window root '" + shot + "'").c_str()), 0);
    ASSERT_EQ(std::system(("convert '" + shot + "' -resize '1024x>' -colors 256 -strip 'PNG8:" +
                           out + "'")
                              .c_str()),
              0);
    std::filesystem::remove(shot);
}

/// Waits until no progress shows (the hook's last "progress" line is "progress hide") and none
/// came back for two seconds.
bool WaitForProgressGone(const ProgramRun& program)
{
    const auto end = std::chrono::steady_clock::now() + 600s;
    auto quiet = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end)
    {
        std::string last;
        for (const std::string& line : program.HookLines())
            if (line.rfind("progress ", 0) == 0)
                last = line;
        if (!last.empty() && last != "progress hide")
            quiet = std::chrono::steady_clock::now();
        else if (std::chrono::steady_clock::now() - quiet > 2s)
            return true;
        std::this_thread::sleep_for(200ms);
    }
    return false;
}

class GuidePictures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        runs = Environment("SPX_GUIDE_RUNS");
        ASSERT_FALSE(runs.empty()) << "scripts/make_screenshots.sh sets SPX_GUIDE_RUNS";
        ASSERT_FALSE(Environment("SPX_GUIDE_PICTURES").empty());
    }
    void Stop(ProgramRun& program, pid_t pid)
    {
        (void)kill(pid, SIGTERM);
        EXPECT_EQ(ProgramRun::WaitForExit(pid, 60s), 0) << ReadFile(program.ErrorPath(1));
    }
    /// Waits until the request's answer holds a line starting with prefix that accept takes;
    /// that line without the prefix ("" when none came in time).
    static std::string WaitFor(
        ProgramRun& program, const std::vector<std::string>& request, const std::string& prefix,
        std::chrono::seconds limit,
        const std::function<bool(const std::string&)>& accept = [](const std::string&)
        { return true; })
    {
        const auto taken = [&](const std::optional<std::vector<std::string>>& lines)
        {
            if (lines)
                for (const std::string& line : *lines)
                    if (line.rfind(prefix, 0) == 0 && accept(line.substr(prefix.size())))
                        return true;
            return false;
        };
        const auto answer = program.RequestUntil(request, taken, limit);
        if (!taken(answer))
            return "";
        for (const std::string& line : *answer)
            if (line.rfind(prefix, 0) == 0 && accept(line.substr(prefix.size())))
                return line.substr(prefix.size());
        return "";
    }

    std::string runs;
};
} // namespace

TEST_F(GuidePictures, ImportWindow)
{
    TempFolder home;
    ProgramRun program{SPX_PROGRAM, home.Path()};
    std::vector<std::string> files;
    for (const char* name : kRuns)
        files.push_back(runs + "/" + name + ".mzXML");
    const pid_t pid = program.Start(files, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 60s), "") << ReadFile(program.ErrorPath(1));
    ASSERT_NE(WaitForWindow("Import MS-Datas", 30s), "");
    ASSERT_TRUE(program.Request({"importstart"}, 10s).has_value());
    ASSERT_NE(program.WaitForLine("imported", 300s), "") << ReadFile(program.HookPath());
    ASSERT_TRUE(WaitForSplashGone(program, 60s));
    Shoot("import");
    Stop(program, pid);
}

TEST_F(GuidePictures, AMatchSetDetectedMatchedAndItsStatistics)
{
    TempFolder home;
    ASSERT_TRUE(BuildExperiment(home, runs));
    ProgramRun program{SPX_PROGRAM, home.Path()};
    const pid_t pid = program.Start({}, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 60s), "") << ReadFile(program.ErrorPath(1));

    // A double click on the match set in the tree opens it with every run selected.
    const ScreenRect item = ScreenRect::After(
        WaitFor(program, {"treeitem", "Lab", "M"}, "treeitem ", 30s), "");
    ASSERT_FALSE(item.IsEmpty()) << ReadFile(program.HookPath());
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(item.x + 4) + " " +
                        std::to_string(item.CenterY()) + " sleep 0.3 click --repeat 2 --delay 80 1"));
    ASSERT_EQ(WaitFor(program, {"status"}, "status 0 ", 60s,
                      [](const std::string& text) { return text == "MS-Runs 4"; }),
              "MS-Runs 4");
    ASSERT_TRUE(WaitForPanesRead(program, 120s));
    Shoot("match-set");

    // "Detect..." with the offered values on all four runs.
    ASSERT_TRUE(program.Request({"menu", "40657"}, 60s).has_value());
    ASSERT_NE(WaitForWindow("Detect Peaks", 30s), "");
    std::this_thread::sleep_for(1s);
    Shoot("detect-peaks");
    // Its first field keeps its value ("Dilate", 1); the answer presses OK.
    ASSERT_TRUE(program.Request({"answer", "Detect Peaks", "1"}, 60s).has_value());
    const auto detected = [](const std::optional<std::vector<std::string>>& lines)
    {
        int withPeaks = 0;
        if (lines)
            for (const std::string& line : *lines)
                withPeaks += line.rfind("peaks ", 0) == 0 && line.substr(line.rfind(' ')) != " 0";
        return withPeaks == 4;
    };
    ASSERT_TRUE(detected(program.RequestUntil({"peaks"}, detected, 600s)))
        << ReadFile(program.HookPath());
    ASSERT_TRUE(WaitForProgressGone(program));
    ASSERT_TRUE(WaitForPanesRead(program, 120s));
    Shoot("detected");

    // "Match MS-Runs..." with the offered tolerances.
    ASSERT_TRUE(program.Request({"answer", "Matching parameters", "0.05"}, 10s).has_value());
    ASSERT_TRUE(program.Request({"menu", "7003"}, 600s).has_value());
    ASSERT_NE(program.WaitForLine("box Matching MS-Runs is finished", 600s), "")
        << ReadFile(program.HookPath());
    ASSERT_TRUE(WaitForProgressGone(program));
    ASSERT_TRUE(WaitForPanesRead(program, 120s));
    Shoot("matched");

    // The statistics of the matches.
    ASSERT_TRUE(program.Request({"menu", "5954"}, 60s).has_value());
    ASSERT_NE(WaitFor(program, {"report", "MS-Run Analysis Table"}, "report ", 60s,
                      [](const std::string& text) { return text != "none"; }),
              "");
    std::this_thread::sleep_for(2s);
    Shoot("statistics");
    Stop(program, pid);
}
