/*
 * Drives the factor analysis through real windows, in one pass from a group report to the
 * projection window and its dialog. Random abundances become GroupDatas inside an NGroupTable,
 * whose report runs the analysis on 40 chosen rows; a command on that report opens the splitter
 * window with plot and table. The steps build on each other and need the event loop to run between
 * them, because tables refresh and windows are laid out there. Dialogs are answered by steps
 * queued beforehand.
 */
#include "reports/FactorialProjectionPlot.h"
#include "reports/FactorialTables.h"
#include "reports/NGroupReport.h"
#include "reports/NGroupTable.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "msrun/Gel.h"
#include "native/XWindowPeer.h"
#include "prefs/StatisticSettings.h"
#include "statistics/FactorialStatisticals.h"
#include "statistics/GroupDatas.h"
#include "ui/QDialog.h"
#include "ui/QMessage.h"
#include "ui/QPushText.h"
#include "ui/QStaticText.h"
#include "ui/QWindowContainer.h"
#include "view/GlobalColorTable.h"
#include "view/NSelectableObject.h"
#include "view/NSelectableObjectsContainer.h"

#include "GelWorld.h"

#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/panel.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

// The factor analysis in real windows, in process over a hand-built MS-Run analysis table: 39114
// on chosen rows opens the factor analysis table with its first two axes selected, and "Factor
// Projection Report" opens the split window of plot and table.
namespace
{
/// The open windows of a class, found by their script numbers.
template <class Window> std::vector<Window*> OpenWindows()
{
    std::vector<Window*> out;
    // Only numbers below 1000 are searched. A number without a window gives null, which
    // dynamic_cast passes on as null, so gaps and windows of other classes are both skipped.
    for (int id = 1; id < 1000; ++id)
        if (auto* window = dynamic_cast<Window*>(FindWindowByScriptId(id)))
            out.push_back(window);
    return out;
}
} // namespace

TEST(FactorAnalysisGui, ChosenRowsOpenTheAnalysisAndItsProjectionWindow)
{
    ShownApplication shown;
    TestCommandHost commands;
    RecordingPresenter boxes; // "Selected rows"
    const std::pair<int, QColor> colours[] = {
        {0, QColor(255, 255, 255)},  {1, QColor(0, 0, 0)},        {9, QColor(0, 0, 255)},
        {17, QColor(192, 192, 192)}, {18, QColor(200, 0, 0)},     {44, QColor(255, 255, 255)},
        {45, QColor(255, 255, 255)}, {46, QColor(245, 245, 245)}, {47, QColor(242, 250, 255)},
        {48, QColor(232, 240, 245)}, {49, QColor(180, 210, 255)}, {50, QColor(215, 215, 215)},
        {64, QColor(255, 255, 255)}};
    // The colour table is reached through static calls, so the entries are set before the first
    // window that might draw with them is created.
    for (const auto& [number, color] : colours)
        GlobalColorTable::Set(number, color);
    // Holds the references that keep the runs alive; gels has only bare pointers to them, so this
    // vector must outlive the windows.
    std::vector<Ptr<Gel>> runs;
    NDynamicArray<Gel*> gels;
    for (int i = 0; i < 6; ++i)
    {
        runs.push_back(MakeGel("run" + std::to_string(i)));
        (void)gels.Add(&*runs.back());
    }
    // The seed makes the engine's sequence the same on every run, but the standard leaves the
    // algorithm of normal_distribution open. The checks below therefore rest on counts and order,
    // not on single values.
    std::mt19937 random(4);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<std::vector<float>> rows(50, std::vector<float>(6, 0.0f));
    for (auto& row : rows)
    {
        // Each row gets its own slope across the runs, which gives the analysis one strong common
        // direction above the noise. With a = 12, run 0 gets nothing added, run 1 gets 2 and run 5
        // gets 10, around a base of 50.
        const float a = 10.0f * noise(random);
        for (int j = 0; j < 6; ++j)
            row[std::size_t(j)] = 50.0f + a * float(j) / 6.0f + 3.0f * noise(random);
    }
    auto data = std::make_unique<GroupDatas>();
    data->BuildFromValues(gels, rows, StatisticSettings(), false);
    auto table = std::make_unique<NGroupTable>();
    table->SetData(std::move(data));
    auto* group = new NGroupReport(nullptr, NStr(NGroupReport::kName), std::move(table));
    group->Show();
    // The rows are filled in by a queued refresh. Selecting before it has run would find no
    // records, so both the end of the refresh and a row count above zero are awaited.
    ASSERT_TRUE(RunLoopUntil(
        [group] {
            return !group->IsRefreshQueued() && group->GetTableCtrl().GetRows().GetRowCount() > 0;
        }));

    std::vector<int> chosen;
    for (int i = 0; i < 40; ++i)
        chosen.push_back(i);
    group->GetTableCtrl().SelectRecords(chosen, false);
    // What 39114 runs in the report.
    FactorialAnalysisReport* analysis = group->RunFactorAnalysis();
    RunLoopFor(std::chrono::milliseconds(50));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Factor Analysis");
    ASSERT_NE(analysis, nullptr);
    // 40 and not 50: only the selected rows enter the analysis.
    EXPECT_EQ(analysis->GetAnalysisTable().GetStatistics()->GetItemCount(), 40);
    std::vector<int> selected;
    analysis->GetTableCtrl().GetSelectedRecords(selected, true);
    EXPECT_EQ(selected, (std::vector<int>{0, 1}));

    QMessage project(FactorialAnalysisReport::kProjectionCommand);
    EXPECT_TRUE(analysis->DoCommand(project));
    std::vector<FactorialProjectionSplitterWindow*> splitters;
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            splitters = OpenWindows<FactorialProjectionSplitterWindow>();
            // The size is tested first, so the element access is valid only when exactly one
            // window is open. The lambda fills the outer vector, which is used after the loop
            // ends.
            return splitters.size() == 1 && splitters[0]->GetPlot()->GetCellPane() != nullptr &&
                   !splitters[0]->GetTable()->IsRefreshQueued();
        }));
    FactorialProjectionSplitterWindow* splitter = splitters[0];
    EXPECT_NE(splitter->GetSplitter(), nullptr);
    EXPECT_EQ(splitter->GetFirst(), splitter->GetPlot());
    EXPECT_EQ(splitter->GetSecond(), splitter->GetTable());
    EXPECT_EQ(splitter->GetTable()->GetItemCount(), 40);
    EXPECT_EQ(splitter->GetPlot()->GetCellPane()->GetLayout().points.size(), 40u);
    NString title;
    splitter->GetTitle(title);
    EXPECT_EQ(Text(title), "Factor Projection Report [Mean(100%) and M.S.D]");
    // A fixed size and some time for the layout come before the measurements below, which compare
    // the children with the room in each pane.
    splitter->SetSize(QPoint(500, 700));
    RunLoopFor(std::chrono::milliseconds(150));
    EXPECT_TRUE(SaveScreenshot(*splitter, "factor-projection.png"));
    // Each pane shows its window's tool bar over its whole width, and the window's content
    // below it, inside the pane.
    for (QWindow* pane : {static_cast<QWindow*>(splitter->GetPlot()),
                          static_cast<QWindow*>(splitter->GetTable())})
    {
        wxPanel* panel = PeerOf(*pane).GetClientPanel();
        const wxSize room = panel->GetClientSize();
        int bars = 0;
        for (wxWindow* child : panel->GetChildren())
        {
            // Hidden children keep a rectangle too, so they are left out of the layout checks.
            if (!child->IsShown())
                continue;
            const wxRect rect = child->GetRect();
            if (dynamic_cast<wxAuiToolBar*>(child) != nullptr)
            {
                ++bars;
                EXPECT_EQ(rect.width, room.x);
                EXPECT_GT(rect.height, 0);
            }
            else
            {
                EXPECT_GE(rect.y, 26);
                EXPECT_GT(rect.width, room.x / 2);
                EXPECT_GT(rect.height, 100);
                // GetBottom() is the last row inside the rectangle, y + height - 1, so in a pane
                // 300 high it may be 299 at most.
                EXPECT_LE(rect.GetBottom(), room.y - 1);
            }
        }
        EXPECT_EQ(bars, 1);
    }
    // "Matches Displayed" keeps the five most contributing matches; 41 of 40 is refused.
    FactorialProjectionPlotReport* plot = splitter->GetPlot();
    FactorialProjectionCellPane* points = plot->GetCellPane();
    NString plotTitle;
    plot->GetTitle(plotTitle);
    std::string preset, dialogTitle, message;
    bool refusedKeptOpen = false;
    // The first step answers the first command. The other two belong to the second command: one
    // enters 41, the next sees the same dialog still open after the refusal and leaves it with
    // button 2. The steps write to the locals above by reference, so those must be declared first.
    DialogSteps steps({
        [&](QDialog& dialog)
        {
            preset = TextOf(dialog, 1300)->GetValue().utf8_string();
            NString text;
            dialog.GetTitle(text);
            dialogTitle = Text(text);
            dialog.GetStaticText(1001)->GetText(text);
            message = Text(text);
            TextOf(dialog, 1300)->SetValue("5");
            dialog.GetPushText(1)->Click();
        },
        [&](QDialog& dialog)
        {
            TextOf(dialog, 1300)->SetValue("41");
            dialog.GetPushText(1)->Click();
        },
        [&](QDialog& dialog)
        {
            refusedKeptOpen = dialog.GetResult() == QDialog::kRunning;
            dialog.GetPushText(2)->Click();
        },
    });
    QMessage visible(FactorialProjectionPlotReport::kVisibleCommand);
    EXPECT_TRUE(plot->DoCommand(visible));
    // The dialog has been answered by the time DoCommand() returns, so the captured values can be
    // checked at once. The preset equals the number of points, as nothing is hidden yet.
    EXPECT_EQ(preset, "40");
    EXPECT_EQ(dialogTitle, Text(plotTitle));
    EXPECT_EQ(message, "Please select permanently visible matches.");
    EXPECT_EQ(points->GetVisibleCount(), 5);
    const FactorialStatisticals& stats = plot->GetStatistics();
    // A match counts by the larger of its contributions to the two axes on display, so being
    // strong on one axis is enough.
    const auto contribution = [&](int item)
    {
        return std::max(stats.GetContribution(item, plot->GetAxisX()),
                        stats.GetContribution(item, plot->GetAxisY()));
    };
    double leastShown = 2.0;
    double mostHidden = -1.0;
    int shownCount = 0;
    for (int i = 0; i < points->GetPoints().GetCount(); ++i)
    {
        // The key is the item's number in the statistics; the position i in the container need not
        // be the same.
        const int item = points->GetPoints().GetObject(i)->GetKey();
        if (points->GetPoints().GetObject(i)->IsVisible())
        {
            ++shownCount;
            leastShown = std::min(leastShown, contribution(item));
        }
        else
            mostHidden = std::max(mostHidden, contribution(item));
    }
    EXPECT_EQ(shownCount, 5);
    // Equal contributions are allowed, since a tie at the fifth place may be settled either way.
    EXPECT_GE(leastShown, mostHidden);
    // Removes the box from the start of the analysis, so that the count of one below stands for
    // the refusal alone.
    boxes.boxes.clear();
    EXPECT_TRUE(plot->DoCommand(visible));
    EXPECT_TRUE(refusedKeptOpen);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "Matches Displayed");
    EXPECT_EQ(points->GetVisibleCount(), 5);
    EXPECT_FALSE(steps.HadToCancel());

    // Closed in the reverse order of opening, and the loop then gets a moment for whatever closing
    // has queued, while the application object still exists.
    splitter->CloseWindow();
    analysis->CloseWindow();
    group->CloseWindow();
    RunLoopFor(std::chrono::milliseconds(20));
}
