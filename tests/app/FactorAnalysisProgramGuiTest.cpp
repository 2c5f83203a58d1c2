#include "GelWorld.h"
#include "GuiLoop.h"
#include "LabMatches.h"
#include "LabWorkspace.h"
#include "ProgramRun.h"
#include "ProgramSteps.h"
#include "ShellWindow.h"
#include "TestOutput.h"

#include "base/NModificationNotifier.h"
#include "display/GelPane.h"
#include "display/SpotOverlayManager.h"
#include "match/BasePairTable.h"
#include "match/MatchSetTables.h"
#include "msrun/SpotsManager.h"
#include "sheets/MatchSetSheet.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

// The analysis tables and the factor analysis in the built program, on the lab workspace's
// match-set sheet "M" (three MS-Runs, twelve matches) and its sheet of the classes C1 and C2,
// driven through the program's test hook.
namespace
{
using namespace lab_workspace;

constexpr int kFactorMatches = 12;

/// Twelve peaks in every MS-Run of the sheet, peak i of each run matched with peak i of the
/// others; the values vary unlike from run to run, so that the analysis keeps two axes or more.
void AddFactorMatches(MatchSetSheet& sheet)
{
    lab_workspace::AddMatches(sheet, kFactorMatches, 4, 5, [](int i, int p)
                              { return float(10 + (i * 7 + p * 13 + i * p * 5) % 23); });
}

/// What the hook tells of a report window: its lines by first word, without it.
struct ReportState
{
    std::string size;     // "<w> <h>"
    int rows = -1;
    std::string selected; // records in row order, each after a blank
    std::string title;
    std::vector<std::string> columns; // visible, then hidden ones
    std::string choice;
    std::string split;
    bool docked = false;
};

class FactorAnalysisProgram : public ::testing::Test
{
protected:
    std::optional<std::vector<std::string>> Ask(const std::vector<std::string>& fields)
    {
        return program.Request(fields, 20s);
    }

    ReportState Report(const std::string& name)
    {
        ReportState state;
        const auto answer = Ask({"report", name});
        const std::string head = ProgramRun::Find(answer, "report ");
        std::istringstream words(head);
        std::string w, h, word;
        words >> w >> h >> word >> state.rows >> word;
        state.size = w + " " + h;
        std::getline(words, state.selected);
        state.title = ProgramRun::Find(answer, "title ");
        for (const char* kind : {"columns\t", "hidden\t"})
        {
            std::istringstream columns(ProgramRun::Find(answer, kind));
            for (std::string caption; std::getline(columns, caption, '\t');)
                state.columns.push_back(caption);
        }
        state.choice = ProgramRun::Find(answer, "choice ");
        state.split = ProgramRun::Find(answer, "split ");
        state.docked = ProgramRun::Find(answer, "docked ") == "1";
        return state;
    }

    /// The report once its first refresh is done (its title no longer says " Updating...").
    ReportState Refreshed(const std::string& name)
    {
        ReportState state;
        (void)WaitUntil(
            [&]
            {
                state = Report(name);
                return !state.title.empty() &&
                       state.title.find(" Updating...") == std::string::npos;
            },
            60s);
        return state;
    }

    /// How often command number occurs in the global history.
    int Recorded(int number)
    {
        std::istringstream words(ProgramRun::Find(Ask({"history"}), "history"));
        int count = 0;
        for (int recorded = 0; words >> recorded;)
            count += recorded == number ? 1 : 0;
        return count;
    }

    int Boxes(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : program.HookLines())
            count += line == "box " + text ? 1 : 0;
        return count;
    }

    /// A program left running by a failed step is ended; what it told goes with the failure.
    void TearDown() override
    {
        if (pid > 0)
            (void)ProgramRun::WaitForExit(pid, 0ms);
        if (HasFailure())
            ADD_FAILURE() << ReadFile(program.HookPath()) << ReadFile(program.ErrorPath(1));
    }

    TempFolder home;
    ProgramRun program{SPX_PROGRAM, home.Path()};
    pid_t pid = -1;
};
} // namespace

TEST_F(FactorAnalysisProgram, AnalysisTablesStatisticsAndTheFactorAnalysisInTheProgram)
{
    ASSERT_TRUE(BuildWorkspace(home));
    // The user opens the match set, gives it its matches and opens the sheet of its classes;
    // the exit keeps both sheets.
    {
        FirstButton answers;
        ShellWindow shell(home.Path());
        NPopulation* root = FindRoot("M");
        ASSERT_NE(root, nullptr);
        MatchSetSheet* matchSet = OpenMatchSetSheet(root);
        ASSERT_NE(matchSet, nullptr) << ::testing::PrintToString(answers.boxes);
        RunLoopFor(300ms);
        AddFactorMatches(*matchSet);
        ASSERT_EQ(MatchSetTables::Of(matchSet->GetMatchSet())->GetTable().GetPairCount(),
                  kFactorMatches);
        // The match set saves its MS-Runs' peaks with its pairs, and keeps the new peaks
        // enabled (a load enables only the kept ones).
        ASSERT_TRUE(root->Save()) << ::testing::PrintToString(answers.boxes);
        AnalysisSetSheet* classes = OpenAnalysisSetSheet(NStr("Classes"), ClassesOf(*root));
        ASSERT_NE(classes, nullptr) << ::testing::PrintToString(answers.boxes);
        RunLoopFor(300ms);
        ASSERT_TRUE(shell.shell->Close());
    }

    pid = program.Start({}, 1);
    ASSERT_GT(pid, 0);
    ASSERT_NE(program.WaitForLine("ready ", 60s), "") << ReadFile(program.ErrorPath(1));
    ASSERT_EQ(ProgramRun::Find(Ask({"sheet", "M"}), ""), "sheet current");

    // 5954: the MS-Run analysis table with its "Displayed value" list. The program docks its
    // tables, which then take the dock's size; a floating one opens at 550 x 300.
    ASSERT_TRUE(Ask({"menu", "5954"}).has_value());
    ReportState group = Refreshed("MS-Run Analysis Table");
    if (!group.docked)
    {
        EXPECT_EQ(group.size, "550 300");
    }
    EXPECT_EQ(group.rows, kFactorMatches);
    EXPECT_EQ(group.choice, "[Value] Relative Ratio Normalized");
    // "Ratio" keeps the selected rows and is recorded once; choosing it again does nothing.
    ASSERT_TRUE(Ask({"select", "MS-Run Analysis Table", "1", "3", "5"}).has_value());
    const int before = Recorded(39108);
    ASSERT_TRUE(Ask({"choose", "MS-Run Analysis Table", "Ratio"}).has_value());
    group = Report("MS-Run Analysis Table");
    EXPECT_EQ(group.choice, "Value Relative [Ratio] Normalized");
    EXPECT_EQ(group.selected, " 1 3 5");
    EXPECT_EQ(Recorded(39108), before + 1);
    ASSERT_TRUE(Ask({"choose", "MS-Run Analysis Table", "Ratio"}).has_value());
    EXPECT_EQ(Recorded(39108), before + 1);
    EXPECT_EQ(Report("MS-Run Analysis Table").selected, " 1 3 5");

    // Statistics accepted through 39009 in the table reach the sheet's histograms too, unless
    // their synchronisation is suspended.
    ASSERT_TRUE(Ask({"menu", "5955"}).has_value());
    const std::string histograms = "MS-Run Analysis Histograms";
    const std::string first = Refreshed(histograms).title;
    EXPECT_EQ(first.find("Midrange"), std::string::npos) << first;
    const auto statistics = [this](const std::vector<std::string>& controls)
    {
        const std::string token =
            program.Post({"command", "MS-Run Analysis Table", "39009"}, 20s);
        ASSERT_NE(token, "");
        // The command runs after the request's tick: the dialog comes in its own time, and a
        // press before it finds no control.
        const auto pressed = [](const std::optional<std::vector<std::string>>& answer)
        { return ProgramRun::Find(answer, "") == "modal pressed"; };
        for (const std::string& control : controls)
            EXPECT_TRUE(pressed(program.RequestUntil({"modal", control}, pressed, 30s))) << control;
        EXPECT_TRUE(pressed(program.RequestUntil({"modal", "1"}, pressed, 30s))); // OK
        ASSERT_NE(program.WaitForLine("done " + token, 20s), "");
    };
    ASSERT_TRUE(Ask({"command", histograms, "39120"}).has_value()); // "Suspend Synchronization"
    statistics({"1601"});                                              // "Midrange"
    EXPECT_NE(Report("MS-Run Analysis Table").title.find("[Midrange"), std::string::npos)
        << Report("MS-Run Analysis Table").title;
    EXPECT_EQ(Report(histograms).title, first);
    ASSERT_TRUE(Ask({"command", histograms, "39119"}).has_value()); // "Activate Synchronization"
    statistics({"1601", "1605"});                                      // and the range
    const std::string table = Report("MS-Run Analysis Table").title;
    EXPECT_NE(table.find("[Midrange"), std::string::npos) << table;
    EXPECT_EQ(table.find("M.S.D"), std::string::npos) << table;
    EXPECT_EQ(Report(histograms).title.substr(histograms.size()),
              table.substr(std::string("MS-Run Analysis Table").size()));
    EXPECT_EQ(Recorded(39128), 2);

    // 39114 on six chosen rows ("Selected rows" answers the question): the factor analysis
    // table opens with rows 0 and 1 selected; "Factor Projection Report" opens the split window.
    ASSERT_TRUE(
        Ask({"select", "MS-Run Analysis Table", "0", "2", "4", "6", "8", "10"}).has_value());
    ASSERT_TRUE(Ask({"command", "MS-Run Analysis Table", "39114"}).has_value());
    EXPECT_EQ(Boxes("Which rows do you want to use?"), 1);
    const ReportState analysis = Refreshed("Factor Analysis Table");
    ASSERT_GE(analysis.rows, 2) << analysis.title;
    EXPECT_EQ(analysis.selected, " 0 1");
    ASSERT_TRUE(Ask({"command", "Factor Analysis Table", "39129"}).has_value());
    const ReportState projection = Refreshed("Factor Projection Table");
    EXPECT_EQ(projection.rows, kFactorMatches);
    EXPECT_EQ(projection.columns, (std::vector<std::string>{"Match ID", "Max Contrib.",
                                                             "Contrib. Axe1", "Contrib. Axe2",
                                                             "Quality"}));
    EXPECT_EQ(projection.split, "1 1");
    EXPECT_EQ(Report("Factor Projection Plot").split, "1 1");
    EXPECT_TRUE(ShootSettledScreen("factor-analysis-program.png"));

    // 40135 on the sheet of the classes: the tests' columns name both classes.
    ASSERT_EQ(ProgramRun::Find(Ask({"sheet", "Classes"}), ""), "sheet current");
    ASSERT_TRUE(Ask({"menu", "40135"}).has_value());
    const ReportState classTable = Refreshed("Class Analysis Table");
    ASSERT_NE(classTable.title, "");
    int tests = 0;
    for (const std::string& caption : classTable.columns)
        if (caption.size() > 9 && caption.compare(caption.size() - 9, 9, " (C1,C2) ") == 0)
            ++tests;
    EXPECT_GE(tests, 1) << ::testing::PrintToString(classTable.columns);
    // The class table keeps its own statistics.
    EXPECT_EQ(classTable.title.find("Midrange"), std::string::npos) << classTable.title;

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(ProgramRun::WaitForExit(pid, 30s), 0) << ReadFile(program.ErrorPath(1));
    pid = -1;
}
