#include "GuiLoop.h"
#include "LabWorkspace.h"
#include "ShellWindow.h"
#include "TestOutput.h"

#include "app/Application.h"
#include "reports/NClassReport.h"
#include "reports/NClassTable.h"
#include "reports/NGroupReport.h"
#include "reports/NGroupTable.h"
#include "sheets/MatchSetSheet.h"
#include "statistics/ClassDatas.h"
#include "statistics/GroupDatas.h"
#include "ui/QWindowContainer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace std::chrono_literals;

// The analysis tables in the program's main window: "MS-Run Analysis Table" on the match-set
// sheet and "Class Analysis Table" on the sheet of the two classes, chosen from the menu, over a
// match set without matches.
namespace
{
using namespace lab_workspace;
} // namespace

TEST(AnalysisTablesProgram, TheMenuOpensBothAnalysisTablesOnTheirSheets)
{
    TempFolder home;
    ASSERT_TRUE(BuildWorkspace(home));
    FirstButton answers;
    ShellWindow shell(home.Path());
    NPopulation* root = FindRoot("M");
    ASSERT_NE(root, nullptr);
    MatchSetSheet* matchSet = OpenMatchSetSheet(root);
    ASSERT_NE(matchSet, nullptr) << ::testing::PrintToString(answers.boxes);
    // The sheet's commands come with its first idle passes, late on a busy machine.
    ASSERT_TRUE(RunLoopUntil([&] { return shell.App().HandleMenuCommand(5954); }));
    (void)RunLoopUntil(
        [&]
        {
            const NGroupReport* shown = FindReport<NGroupReport>(*matchSet);
            return shown != nullptr && !shown->IsRefreshQueued();
        });
    NGroupReport* group = FindReport<NGroupReport>(*matchSet);
    ASSERT_NE(group, nullptr);
    // The match set holds no matches yet: the columns of its three MS-Runs and no rows.
    EXPECT_EQ(group->GetTable()->GetRowCount(), 0);
    EXPECT_EQ(group->GetGroupTable().GetData()->GetGels().GetCount(), 3);
    EXPECT_EQ(group->GetTable()->GetColumns().size(), std::size_t(9 + 3 + 3));
    EXPECT_EQ(group->GetChosenDisplayedValue(), 0);
    // Again: the same window comes forward.
    ASSERT_TRUE(shell.App().HandleMenuCommand(5954));
    EXPECT_EQ(FindReport<NGroupReport>(*matchSet), group);

    AnalysisSetSheet* analysis = OpenAnalysisSetSheet(NStr("Classes"), ClassesOf(*root));
    ASSERT_NE(analysis, nullptr) << ::testing::PrintToString(answers.boxes);
    // The sheet's commands come with its first idle passes, late on a busy machine.
    ASSERT_TRUE(RunLoopUntil([&] { return shell.App().HandleMenuCommand(40135); }));
    (void)RunLoopUntil(
        [&]
        {
            const NClassReport* shown = FindReport<NClassReport>(*analysis);
            return shown != nullptr && !shown->IsRefreshQueued();
        });
    NClassReport* report = FindReport<NClassReport>(*analysis);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->GetClassTable().GetData()->GetClassCount(), 2);
    const NColumnArray& columns = report->GetTable()->GetColumns();
    ASSERT_GE(columns.size(), std::size_t(NClassTable::kFixedColumnCount));
    EXPECT_EQ(std::string(columns[5].GetFullCaption().GetText()), "Wilcoxon (C1,C2) ");
    EXPECT_EQ(std::string(columns[6].GetFullCaption().GetText()), "Kolmogorov (C1,C2) ");
    // The match-set sheet's table went with its sheet.
    EXPECT_EQ(FindReport<NClassReport>(*matchSet), nullptr);
    EXPECT_TRUE(answers.boxes.empty()) << answers.boxes.front();
    const std::filesystem::path shot = OutputFolder() / "analysis-tables-program.png";
    std::filesystem::remove(shot);
    RunLoopFor(500ms);
    EXPECT_EQ(std::system(("import -window root '" + shot.string() + "'").c_str()), 0);
    ASSERT_TRUE(shell.shell->Close());
}
