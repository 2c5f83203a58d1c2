#include "reports/FactorialProjectionPlot.h"
#include "reports/FactorialTables.h"
#include "reports/NGroupReport.h"
#include "reports/NGroupTable.h"

#include "base/NBigString.h"
#include "base/NOutputXML.h"
#include "base/NStr.h"
#include "base/NTagName.h"
#include "command/NAction.h"
#include "command/NCommandManager.h"
#include "command/NUndoList.h"
#include "prefs/StatisticSettings.h"
#include "project/NPopulation.h"
#include "statistics/FactorialStatisticals.h"
#include "statistics/GroupDatas.h"
#include "ui/QMessage.h"
#include "ui/QTableRowModel.h"
#include "ui/QWindowContainer.h"
#include "view/NSelectableObject.h"
#include "view/NSelectableObjectsContainer.h"

#include "AnalysisSheetWorld.h"
#include "FakeControlPeer.h"
#include "RunXmllint.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The factor analysis run from the MS-Run analysis table, the projection of two axes it opens,
// its record in the history and the replay of that record, and the projection of a sheet whose
// MS-Runs changed after the analysis.
namespace
{
using namespace analysis_world;

/// Window peers with tool bars that keep their choices, and the plot windows' pane placeholder.
class PlotPlaceholderPeers : public ChoiceBarFactory
{
public:
    std::unique_ptr<QWindowPeer> Create(QBaseWindow& window, const QWindowResource& resource,
                                        QBaseWindow* parent) override
    {
        auto peer = ChoiceBarFactory::Create(window, resource, parent);
        if (resource.GetIdentifier() == FactorialProjectionPlotReport::kResourceId)
        {
            auto* placeholder = new FakeControlPeer();
            placeholder->size = QPoint(400, 300);
            (void)new QControl(&window, QControl::kCaption, PaneWithGrid::kPlaceholderId,
                               placeholder);
        }
        return peer;
    }
};

class FactorAnalysisReports : public ::testing::Test, public AnalysisSheet
{
protected:
    PlotPlaceholderPeers plotPeers;

    template <class Window> std::vector<Window*> Windows() const
    {
        NDynamicArray<QBaseWindow*> found;
        sheet->GetWindows().FindWindows(Window::s_runtimeInfo, found);
        std::vector<Window*> out;
        for (QBaseWindow* window : found)
            out.push_back(dynamic_cast<Window*>(window));
        return out;
    }

    /// The factor analysis of every row of the sheet's MS-Run analysis table.
    FactorialAnalysisReport* Analyse()
    {
        group = Open(&CreateMSRunAnalysisTable);
        QMessage message(NGroupReport::kFactorAnalysisCommand);
        EXPECT_TRUE(group->DoCommand(message));
        Pump();
        const std::vector<FactorialAnalysisReport*> tables = Windows<FactorialAnalysisReport>();
        return tables.empty() ? nullptr : tables.back();
    }

    static std::string Script(const NAction& action)
    {
        NOutputXML out(NTagName(NStr("Script")));
        action.WriteXML(out);
        NBigString script;
        EXPECT_TRUE(out.WriteToString(script));
        return script.GetText();
    }

    TestCommand factorCommand{"Factor Analysis Table", 39114, &ExecuteFactorProjectionFromScript};
    NGroupReport* group = nullptr;
};
} // namespace

// 39114 in the MS-Run analysis table analyses every row and opens the factor analysis table
// with its first two axes selected; the projection of the selected axes 2 and 1 (in that order)
// opens the split window and is recorded as "Factor X" 2, "Factor Y" 1; the record replays.
TEST_F(FactorAnalysisReports, TheProjectionOfTheSelectedAxesOpensAndReplays)
{
    ASSERT_NE(sheet, nullptr);
    FactorialAnalysisReport* analysis = Analyse();
    ASSERT_NE(analysis, nullptr);
    const FactorialStatisticals* stats = analysis->GetAnalysisTable().GetStatistics();
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->GetItemCount(), 3);
    ASSERT_EQ(stats->GetAxisCount(), 2);
    EXPECT_EQ(analysis->GetTable()->GetColumns().size(), 2u + 3u);
    std::vector<int> selected;
    analysis->GetTableCtrl().GetSelectedRecords(selected, true);
    EXPECT_EQ(selected, (std::vector<int>{0, 1}));
    // Selected in that order too: the projection of the opening selection is of axes 1 and 2.
    analysis->GetTableCtrl().GetSelectedRecords(selected, false);
    EXPECT_EQ(selected, (std::vector<int>{0, 1}));
    EXPECT_EQ(Title(*analysis), "Factor Analysis Table [Mean(100%) and M.S.D]");

    analysis->GetTableCtrl().SelectRecords({1}, false);
    analysis->GetTableCtrl().SelectRecords({1, 0}, false);
    const NAction* before = NUndoList::GetGlobal().GetLast();
    QMessage projection(FactorialAnalysisReport::kProjectionCommand);
    EXPECT_TRUE(analysis->DoCommand(projection));
    Pump();
    std::vector<FactorialProjectionSplitterWindow*> splitters =
        Windows<FactorialProjectionSplitterWindow>();
    ASSERT_EQ(splitters.size(), 1u);
    FactorialProjectionReport* table = splitters[0]->GetTable();
    FactorialProjectionPlotReport* plot = splitters[0]->GetPlot();
    ASSERT_NE(table, nullptr);
    ASSERT_NE(plot, nullptr);
    NTable& cells = *table->GetTable();
    EXPECT_EQ(cells.GetRowCount(), 3);
    // Sorted by "Max Contrib.", largest first, on the first rebuild.
    const QTableRowModel& shown = table->GetTableCtrl().GetRows();
    ASSERT_EQ(shown.GetRowCount(), 3);
    for (int row = 1; row < 3; ++row)
    {
        NTable::ItemValue above, below;
        cells.GetItemValue(shown.GetRecordAt(row - 1), 1, above);
        cells.GetItemValue(shown.GetRecordAt(row), 1, below);
        EXPECT_GE(above.GetValue(), below.GetValue()) << row;
    }
    // ... and scrolled back to its first row.
    auto* tablePeer = dynamic_cast<FakeTablePeer*>(table->GetTableCtrl().GetTablePeer());
    ASSERT_NE(tablePeer, nullptr);
    EXPECT_EQ(tablePeer->shownRow, 0);
    const int axisX = table->GetProjectionTable().GetAxisX();
    const int axisY = table->GetProjectionTable().GetAxisY();
    EXPECT_EQ(axisX, 1);
    EXPECT_EQ(axisY, 0);
    EXPECT_EQ(cells.GetColumns()[2].caption.GetText(), "Contrib. Axe" + std::to_string(axisX + 1));
    EXPECT_EQ(cells.GetColumns()[3].caption.GetText(), "Contrib. Axe" + std::to_string(axisY + 1));
    EXPECT_EQ(plot->GetAxisX(), axisX);
    EXPECT_EQ(plot->GetAxisY(), axisY);
    ASSERT_NE(plot->GetCellPane(), nullptr);
    EXPECT_EQ(plot->GetCellPane()->GetPoints().GetCount(), 3);
    EXPECT_EQ(Title(*splitters[0]), "Factor Projection Report [Mean(100%) and M.S.D]");

    const NAction* recorded = NUndoList::GetGlobal().GetLast();
    ASSERT_NE(recorded, before);
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(recorded->GetCommand(), &factorCommand);
    const std::string script = Script(*recorded);
    TempFolder folder;
    TempFolder::WriteBytes(folder / "history.xml", script);
    EXPECT_EQ(RunXmllint(folder / "history.xml"), 0) << script;
    EXPECT_NE(script.find(std::to_string(axisX + 1)), std::string::npos) << script;

    // The same script replays the opening; axes 0 and 11 are refused like a missing window.
    NCommandManager::Instance().RunScript(NStr("Replay"), NString(script.c_str()));
    Pump();
    splitters = Windows<FactorialProjectionSplitterWindow>();
    ASSERT_EQ(splitters.size(), 2u);
    EXPECT_EQ(splitters[1]->GetTable()->GetProjectionTable().GetAxisX(), axisX);
    EXPECT_EQ(splitters[1]->GetTable()->GetProjectionTable().GetAxisY(), axisY);
    for (const char* axis : {"0", "11", "3"})
    {
        SCOPED_TRACE(axis);
        std::string wrong = script;
        const std::string key = "<Factor_X>";
        std::size_t at = wrong.find(key);
        ASSERT_NE(at, std::string::npos) << script;
        at = wrong.find_first_of("0123456789", at);
        const std::size_t end = wrong.find_first_not_of("0123456789", at);
        wrong.replace(at, end - at, axis);
        NCommandManager::Instance().RunScript(NStr("Replay"), NString(wrong.c_str()));
        Pump();
        EXPECT_EQ(Windows<FactorialProjectionSplitterWindow>().size(), 2u) << wrong;
    }
    for (FactorialProjectionSplitterWindow* splitter : Windows<FactorialProjectionSplitterWindow>())
        splitter->CloseWindow();
    analysis->CloseWindow();
    group->CloseWindow();
    Pump();
}

// An MS-Run taken out of the sheet after the analysis: the projection's rebuild reads nothing
// past the sheet's MS-Runs; table and plot are empty and their titles say they are out of date.
TEST_F(FactorAnalysisReports, AnMSRunRemovedAfterTheAnalysisLeavesTheProjectionEmptyAndStale)
{
    ASSERT_NE(sheet, nullptr);
    FactorialAnalysisReport* analysis = Analyse();
    ASSERT_NE(analysis, nullptr);
    ASSERT_NE(analysis->OpenProjectionOfAxes(0, 1), nullptr);
    Pump();
    const std::vector<FactorialProjectionSplitterWindow*> splitters =
        Windows<FactorialProjectionSplitterWindow>();
    ASSERT_EQ(splitters.size(), 1u);
    FactorialProjectionReport* table = splitters[0]->GetTable();
    FactorialProjectionPlotReport* plot = splitters[0]->GetPlot();
    ASSERT_EQ(table->GetItemCount(), 3);

    NDynamicArray<GelPane*> panes;
    sheet->GetAllPanes(panes);
    ASSERT_EQ(panes.GetCount(), 3);
    NDynamicArray<GelPane*> last;
    (void)last.Add(panes[2]);
    ASSERT_TRUE(sheet->ClosePanes(last));
    Pump();
    table->RequestRefresh();
    plot->RequestRefresh();
    Pump();
    GroupDatas now;
    now.Build(sheet, StatisticSettings());
    ASSERT_EQ(now.GetGels().GetCount(), 2) << "the sheet no longer shows r3";
    EXPECT_EQ(table->GetItemCount(), 0);
    EXPECT_TRUE(table->GetProjectionTable().GetStatistics()->IsStale());
    EXPECT_NE(Title(*table).find(kOutOfDateText), std::string::npos) << Title(*table);
    ASSERT_NE(plot->GetCellPane(), nullptr);
    EXPECT_TRUE(plot->GetCellPane()->IsEmpty());
    EXPECT_EQ(plot->GetCellPane()->GetPoints().GetCount(), 0);
    EXPECT_NE(Title(*splitters[0]).find(kOutOfDateText), std::string::npos) << Title(*splitters[0]);
    // Any axis beyond the kept ones is refused.
    EXPECT_EQ(analysis->OpenProjectionOfAxes(0, 2), nullptr);
    EXPECT_EQ(analysis->OpenProjectionOfAxes(-1, 0), nullptr);
    splitters[0]->CloseWindow();
    analysis->CloseWindow();
    group->CloseWindow();
    Pump();
}

// The plot's "Display" choice, its Up and Down stepping, and the split window's buttons, each
// toggling one pane.
TEST_F(FactorAnalysisReports, DisplayChoiceKeysAndPaneButtons)
{
    ASSERT_NE(sheet, nullptr);
    FactorialAnalysisReport* analysis = Analyse();
    ASSERT_NE(analysis, nullptr);
    FactorialProjectionSplitterWindow* splitter = analysis->OpenProjectionOfAxes(0, 1);
    ASSERT_NE(splitter, nullptr);
    Pump();
    FactorialProjectionPlotReport* plot = splitter->GetPlot();
    FactorialProjectionCellPane* pane = plot->GetCellPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->ShowsMatches() && pane->ShowsRuns()) << "Matches+MS-Runs at first";

    struct Display
    {
        int entry;
        bool matches, runs;
    };
    for (const Display& d :
         {Display{0, true, false}, Display{1, false, true}, Display{2, true, true}})
    {
        SCOPED_TRACE(d.entry);
        plot->SetDisplay(d.entry);
        EXPECT_EQ(pane->ShowsMatches(), d.matches);
        EXPECT_EQ(pane->ShowsRuns(), d.runs);
        EXPECT_EQ(pane->GetLayout().points.size(), d.matches ? 3u : 0u);
    }
    // A rebuild keeps the display and the number of visible matches.
    plot->SetDisplay(1);
    plot->SetVisibleCount(2);
    plot->RequestRefresh();
    Pump();
    pane = plot->GetCellPane();
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->ShowsMatches());
    EXPECT_EQ(pane->GetVisibleCount(), 2);

    // Up (previous selection) steps forward through every point and wraps; Down goes back.
    NSelectableObjectsContainer& points = pane->GetPoints();
    points.GetObject(0)->ChangeState(NVisualObject::kSetSelected);
    points.SetCurrent(0);
    std::vector<int> visited;
    for (int i = 0; i < 3; ++i)
    {
        plot->GoToSelection(true);
        visited.push_back(points.GetCurrent());
    }
    EXPECT_EQ(visited, (std::vector<int>{1, 2, 0}));
    plot->GoToSelection(false);
    EXPECT_EQ(points.GetCurrent(), 2);

    // Each button hides its pane while both show, and shows both again.
    EXPECT_FALSE(splitter->IsPaneHidden());
    QMessage tableButton(FactorialProjectionPlotReport::kTableCommand);
    EXPECT_TRUE(plot->DoCommand(tableButton));
    EXPECT_TRUE(splitter->IsPaneHidden());
    EXPECT_TRUE(plot->DoCommand(tableButton));
    EXPECT_FALSE(splitter->IsPaneHidden());
    QMessage plotButton(FactorialProjectionReport::kPlotCommand);
    EXPECT_TRUE(splitter->GetTable()->DoCommand(plotButton));
    EXPECT_TRUE(splitter->IsPaneHidden());
    splitter->CloseWindow();
    analysis->CloseWindow();
    group->CloseWindow();
    Pump();
}
