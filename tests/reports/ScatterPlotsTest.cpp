/*
 * Opens scatter plot reports on a prepared sheet, sends them commands, keys and pointer input, and
 * checks the grid, the tool bar, the copied text and the message boxes. A report has no cells
 * until its first Rebuild, and it drops its data when a refresh is requested, so the tests rebuild
 * before they read data again. Single reports, the linked table and the window of two columns are
 * each closed by the test that opened them.
 */
#include "reports/GroupsScatterPlot.h"

#include "AnalysisSheetWorld.h"
#include "PlotWindowFactory.h"
#include "PointsSelection.h"
#include "msrun/NormalizationParameter.h"
#include "reports/NScatterTable.h"
#include "reports/PagesCtrlContainer.h"
#include "reports/ScatterPlot.h"
#include "statistics/ScatterData.h"
#include "statistics/ScatterDatas.h"
#include "ui/QOutputServices.h"
#include "view/NSelectableObject.h"
#include "view/NSelectableObjectsContainer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// The scatter plots of a match-set sheet: one page per MS-Run against the reference, the
// display modes, the formula, the empty report, the linked pages of the two columns and the
// column that shows only while the page's MS-Run has an active normalisation.
namespace
{
using namespace analysis_world;

// Takes over the text copier for its lifetime and puts the former one back. The text is static
// because the hook has no object to write to, and the constructor clears what an earlier test
// left.
struct Clipboard
{
    static std::string& Text()
    {
        static std::string text;
        return text;
    }
    static bool Copy(const NBaseString& text)
    {
        Text() = Std(text);
        return true;
    }
    Clipboard() : previous(InstallTextCopier(&Copy)) { Text().clear(); }
    ~Clipboard() { (void)InstallTextCopier(previous); }
    TextCopier previous;
};

class ScatterPlots : public ::testing::Test, public AnalysisSheet
{
protected:
    /// A report of the sheet with its first rebuild done.
    GroupsScatterPlot* OpenReport()
    {
        // The caller ends with CloseWindow and does not use the pointer afterwards.
        GroupsScatterPlot* report = CreateScatterPlot(sheet);
        report->Show();
        // Show alone leaves the grid at 0 cells, which is how the empty report test gets its
        // report.
        report->Rebuild();
        Pump();
        return report;
    }

    bool Command(GroupsScatterPlot& report, int number)
    {
        QMessage message(number);
        return report.DoCommand(message);
    }

    // Built after the AnalysisSheet base and destroyed before it. It gives each plot report window
    // the placeholder for its pane, so it must exist before a report is opened.
    PlotWindowFactory plotWindows;
    Clipboard clipboard;
};
} // namespace

TEST_F(ScatterPlots, OnePagePerMSRunAgainstTheReference)
{
    ASSERT_NE(sheet, nullptr);
    GroupsScatterPlot* report = OpenReport();
    const ScatterGrid& grid = *report->GetScatterPane().GetScatterGrid();
    ASSERT_EQ(grid.GetCount(), 2);
    // A plot report docks at the plot reports' place, not the tables'.
    EXPECT_EQ(report->GetDockingKind(), 2);
    EXPECT_EQ(grid.GetCellsPerPage(), 1);
    ASSERT_NE(report->GetCurrentScatterData(), nullptr);
    const ScatterData& data = *report->GetCurrentScatterData();
    EXPECT_NE(data.GetXRun(), data.GetYRun());
    EXPECT_GT(report->GetItemCount(), 0);
    EXPECT_EQ(Std(report->GetScatterPane().GetEmptyText()), "");
    report->CloseWindow();
}

TEST_F(ScatterPlots, FormulaWithCorrelationAndCountOnOneLine)
{
    GroupsScatterPlot* report = OpenReport();
    ASSERT_TRUE(Command(*report, GroupsScatterPlot::kCopyFormulaCommand));
    const ScatterData& data = *report->GetCurrentScatterData();
    NString expected;
    // Built from the same data with the flags the command should use, so the comparison checks
    // that choice; the two searches below then pin the wording itself.
    data.AppendFormula(true, true, false, expected);
    EXPECT_EQ(Clipboard::Text(), Std(expected));
    EXPECT_NE(Clipboard::Text().find("Corr: "), std::string::npos);
    EXPECT_NE(Clipboard::Text().find(", Count: "), std::string::npos);
    report->CloseWindow();
}

TEST_F(ScatterPlots, LogRatiosModeChecksItsEntryAndRebuilds)
{
    GroupsScatterPlot* report = OpenReport();
    // The mode is the command's distance from kFirstModeCommand, so + 1 gives mode 1.
    ASSERT_TRUE(Command(*report, GroupsScatterPlot::kFirstModeCommand + 1));
    EXPECT_EQ(report->GetDisplayMode(), 1);
    // Either sign will do: a rebuild is waiting, or the plots of the former mode are already gone.
    EXPECT_TRUE(report->IsRefreshQueued() || report->GetScatterPane().GetGrid()->GetCount() == 0);
    report->Rebuild();
    Pump();
    ASSERT_EQ(report->GetScatterPane().GetScatterGrid()->GetCount(), 2);
    EXPECT_EQ(report->GetScatterPane().GetScatterGrid()->GetDatas()->GetDisplayMode(), 1);
    auto* tools = dynamic_cast<QToolBar*>(report->GetToolBar());
    ASSERT_NE(tools, nullptr);
    // The three mode entries exclude each other: choosing one clears the others.
    EXPECT_FALSE(tools->Find(39122)->checked);
    EXPECT_TRUE(tools->Find(39123)->checked);
    EXPECT_FALSE(tools->Find(39124)->checked);
    report->CloseWindow();
}

TEST_F(ScatterPlots, AnEmptyReportAnswersEveryCommandWithTheEmptyMessage)
{
    GroupsScatterPlot* report = CreateScatterPlot(sheet);
    report->Show();
    ASSERT_EQ(report->GetScatterPane().GetGrid()->GetCount(), 0);
    EXPECT_EQ(Std(report->GetScatterPane().GetEmptyText()), "Nothing to draw.");
    for (const int number : {39009, 39122, 39124, 39015})
    {
        SCOPED_TRACE(number);
        // The boxes add up over the loop, so each command is measured against the count just
        // before it.
        const std::size_t before = boxes.Messages().size();
        EXPECT_TRUE(Command(*report, number));
        ASSERT_EQ(boxes.Messages().size(), before + 1);
        EXPECT_EQ(boxes.Messages().back().text, "No action can be performed");
        EXPECT_EQ(boxes.Messages().back().detail, "The report is empty.");
    }
    // The mode commands in the loop were refused as well, so the mode is still the initial one.
    EXPECT_EQ(report->GetDisplayMode(), 0);
    EXPECT_EQ(Clipboard::Text(), "");
    report->CloseWindow();
}

TEST_F(ScatterPlots, TheScatterTableListsThePointsOfTheShownPage)
{
    GroupsScatterPlot* report = OpenReport();
    NScatterReport* table = CreateScatterTable(sheet);
    report->SetScatterTable(table);
    table->Show();
    table->Rebuild();
    const auto& model = *static_cast<NScatterTable*>(table->GetTable());
    ASSERT_NE(model.GetData(), nullptr);
    EXPECT_EQ(model.GetRowCount(), report->GetCurrentScatterData()->GetCount());
    // The request alone drops the report's data, before any rebuild, so the table must let go of
    // its pointer at this moment.
    report->RequestRefresh();
    EXPECT_EQ(model.GetData(), nullptr) << "the table forgets data that goes";
    // Closed before the table, to check that the table does not keep a pointer to a report that is
    // gone.
    report->CloseWindow();
    EXPECT_EQ(table->GetSource(), nullptr);
    table->CloseWindow();
}

TEST_F(ScatterPlots, TheRightColumnShowsOnlyWhileThePagesMSRunIsNormalized)
{
    NormalisationSplitterWindow* window = OpenScatterPlots();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(OpenScatterPlots(), window) << "the command shows the same window again";
    GroupsScatterPlot* left = window->GetLeft()->GetReport();
    GroupsScatterPlot* right = window->GetRight()->GetReport();
    EXPECT_EQ(right->GetValueSource(), 1);
    // Each column has a report of its own, and both need their first rebuild.
    left->Rebuild();
    right->Rebuild();
    Pump();
    EXPECT_EQ(window->GetHiddenColumn(), 1) << "no normalisation: the right column hides";
    // Paging one column moves the other.
    left->GetPageBrowser()->GoToPage(1);
    // One cell a page, so the first shown cell is also the page number.
    EXPECT_EQ(right->GetPane()->GetGrid()->GetFirstShown(), 1);
    // Kept here because the report's data, through which the run is reached, goes when the peaks
    // change.
    Gel* shown = left->GetCurrentScatterData()->GetXRun();
    // Factor 2 and offset 1 come back in the formula box as "2 *X + 1".
    shown->GetSpotsManager()->SetNormalization(2.0f, 1.0f, nullptr);
    // The peaks' change asks both reports to rebuild.
    Pump();
    EXPECT_EQ(left->GetCurrentScatterData(), nullptr);
    left->Rebuild();
    right->Rebuild();
    // Goes to the normalised run's page again after the rebuild, before UpdatePanes decides by the
    // shown page which column hides.
    left->GetPageBrowser()->GoToPage(1);
    window->UpdatePanes();
    ASSERT_NE(left->GetCurrentScatterData(), nullptr);
    ASSERT_EQ(left->GetCurrentScatterData()->GetXRun(), shown);
    EXPECT_EQ(window->GetHiddenColumn(), -1) << "a normalised MS-Run shows both columns";
    ScatterPlot* plot = right->GetScatterPane().GetCurrentPlot();
    ASSERT_NE(plot, nullptr);
    // rfind with position 0 can match only at the start, so this tests that the text begins with
    // the normalisation line.
    EXPECT_EQ(Std(plot->GetFormulaBox()).rfind("Norm.:2 *X + 1\n", 0), 0U)
        << Std(plot->GetFormulaBox());
    EXPECT_EQ(Std(left->GetScatterPane().GetCurrentPlot()->GetFormulaBox()).find("Norm.:"),
              std::string::npos)
        << "the matched peaks' column writes no normalisation";
    // Only the run of page 1 was normalised, so page 0 hides the right column again.
    left->GetPageBrowser()->GoToPage(0);
    window->UpdatePanes();
    EXPECT_EQ(window->GetHiddenColumn(), 1);
    window->CloseWindow();
}

TEST_F(ScatterPlots, ThePointersBandSelectsEveryPointAndAClickBesideClearsThem)
{
    GroupsScatterPlot* report = OpenReport();
    ScatterPlot* plot = report->GetScatterPane().GetCurrentPlot();
    ASSERT_NE(plot, nullptr);
    const int points = plot->GetPoints().GetCount();
    // Without points the expected pair would be 0 and 0, and the test would pass without selecting
    // anything.
    ASSERT_GT(points, 0);
    bool taken = false;
    EXPECT_EQ(BandThenClickInTheCorner(*plot, taken), std::make_pair(points, 0));
    EXPECT_TRUE(taken);
    report->CloseWindow();
}

// Up and "Previous Selection" move the current point to the next higher index, Down and "Next
// Selection" to the next lower one, wrapping: through every point with one point selected,
// through the selection with several.
TEST_F(ScatterPlots, UpAndPreviousSelectionStepToTheHigherPoint)
{
    // Paired before the report opens, so that its first rebuild has the point. Three are needed to
    // tell the directions apart: from point 0, up gives 1 and down wraps to 2, while with two
    // points both would give 1.
    Flat().PairPeaks(Peaks("r1:3 r2:3")); // a third point on the page of r2
    Pump();
    GroupsScatterPlot* report = OpenReport();
    ScatterPlot* plot = report->GetScatterPane().GetCurrentPlot();
    ASSERT_NE(plot, nullptr);
    NSelectableObjectsContainer& points = plot->GetPoints();
    ASSERT_EQ(points.GetCount(), 3);
    const auto up = [&] { EXPECT_TRUE(report->GetScatterPane().OnKeyDown(38)); };
    const auto down = [&] { EXPECT_TRUE(report->GetScatterPane().OnKeyDown(40)); };
    const auto previous = [&]
    { EXPECT_TRUE(Command(*report, NBaseReport::kPreviousSelectionCommand)); };
    const auto next = [&] { EXPECT_TRUE(Command(*report, NBaseReport::kNextSelectionCommand)); };
    const struct
    {
        const char* name;
        std::vector<int> selected;
        int current;
        std::function<void()> step;
        int expected;
        // A single selected point hands its selection to the new current one; with several
        // selected the selection stays and only the current point moves.
        std::vector<int> selectedAfter;
    } cases[] = {
        {"UpFromTheFirst", {0}, 0, up, 1, {1}},
        {"PreviousFromTheFirst", {0}, 0, previous, 1, {1}},
        {"UpWrapsToTheFirst", {2}, 2, up, 0, {0}},
        {"DownFromTheSecond", {1}, 1, down, 0, {0}},
        {"NextWrapsToTheLast", {0}, 0, next, 2, {2}},
        {"UpThroughTheSelection", {0, 1, 2}, 0, up, 1, {0, 1, 2}},
        {"PreviousWrapsInTheSelection", {0, 1, 2}, 2, previous, 0, {0, 1, 2}},
        {"DownWrapsInTheSelection", {0, 1, 2}, 0, down, 2, {0, 1, 2}},
        {"NextThroughTheSelection", {0, 1, 2}, 2, next, 1, {0, 1, 2}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All cases share one report, so the selection left by the case before is cleared first.
        for (int i = 0; i < 3; ++i)
            points.GetObject(i)->ChangeState(NVisualObject::kClearSelected);
        for (const int i : c.selected)
            points.GetObject(i)->ChangeState(NVisualObject::kSetSelected);
        points.SetCurrent(c.current);
        c.step();
        EXPECT_EQ(points.GetCurrent(), c.expected);
        std::vector<int> selected;
        for (int i = 0; i < 3; ++i)
            if (points.GetObject(i)->IsSelected())
                selected.push_back(i);
        EXPECT_EQ(selected, c.selectedAfter);
    }
    report->CloseWindow();
}
