/*
 * Opens a group report on a real wxWidgets window and checks what the user would see after the
 * event loop has run. Each test builds value rows by hand, moves them into a table, hands the
 * table to a report and waits until its queued refresh has filled the rows. Only then does it look
 * up the native controls and read sizes, texts and selections from them. The MS-Runs are locals of
 * the test, so the report is closed before they go out of scope.
 */
#include "reports/GroupHistogramsPane.h"
#include "reports/NGroupReport.h"
#include "reports/NGroupTable.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "msrun/Gel.h"
#include "native/XTableControl.h"
#include "native/XTableGridTable.h"
#include "native/XWindowPeer.h"
#include "prefs/StatisticSettings.h"
#include "statistics/GroupData.h"
#include "statistics/GroupDatas.h"
#include "ui/NTable.h"
#include "view/DisplayPalettes.h"
#include "view/GlobalColorTable.h"

#include "GelWorld.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/panel.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The MS-Run analysis table in a real window: its size, the "Displayed value" choice of its tool
// bar and a choice made there.
namespace
{
/// The first choice control among window's descendants; null when there is none.
wxChoice* FindChoice(wxWindow* window)
{
    // The window itself is tried before its children, and the search goes depth first, so a choice
    // nested in an early child wins over a later sibling. The window must not be null.
    if (auto* choice = dynamic_cast<wxChoice*>(window))
        return choice;
    for (wxWindow* child : window->GetChildren())
        if (wxChoice* found = FindChoice(child))
            return found;
    return nullptr;
}

/// The colour table as the application fills it.
void SetTableColours()
{
    const std::pair<int, QColor> colours[] = {
        {0, QColor(255, 255, 255)},  {1, QColor(0, 0, 0)},        {17, QColor(192, 192, 192)},
        {45, QColor(255, 255, 255)}, {46, QColor(245, 245, 245)}, {47, QColor(242, 250, 255)},
        {48, QColor(232, 240, 245)}, {49, QColor(180, 210, 255)}, {50, QColor(215, 215, 215)}};
    // Only the numbers listed above are set; any other number keeps what the table already held.
    for (const auto& [number, color] : colours)
        GlobalColorTable::Set(number, color);
}

/// count MS-Runs named run0, run1, ... and the list of them a group table is built from.
struct Runs
{
    explicit Runs(int count)
    {
        // Each run is stored in owned first and its plain pointer then added to gels, so index i
        // means the same run in both.
        for (int i = 0; i < count; ++i)
        {
            owned.push_back(MakeGel("run" + std::to_string(i)));
            gels.Add(&*owned.back());
        }
    }

    // Keeps the runs alive. The plain pointers in gels are valid only as long as this object
    // exists.
    std::vector<Ptr<Gel>> owned;
    NDynamicArray<Gel*> gels;
};

std::string Cell(NTable& table, int row, int column)
{
    // Goes through the model, not the grid, so the text is right even for a column that is hidden
    // or scrolled away.
    NTable::ItemValue value;
    table.GetItemValue(row, column, value);
    NString text;
    value.ToString(text);
    return text.GetText();
}
} // namespace

TEST(AnalysisTableGui, TheDisplayedValueChoiceRefillsTheTableKeepingTheSelection)
{
    ShownApplication shown;
    TestCommandHost commands;
    SetTableColours();
    Runs runs(3);
    auto data = std::make_unique<GroupDatas>();
    // One inner list per row, one value per MS-Run. Row 0 has the mean (2 + 4 + 6) / 3 = 4, which
    // the ratio check below relies on.
    data->BuildFromValues(runs.gels, {{2, 4, 6}, {1, 1, 4}, {10, 0, 30}, {5, 5, 5}},
                          StatisticSettings(), false);
    auto table = std::make_unique<NGroupTable>();
    table->SetData(std::move(data));
    // Without a sheet the report keeps the rows it was given.
    auto* report = new NGroupReport(nullptr, NStr(NGroupReport::kName), std::move(table));
    report->Show();
    // Show only queues the filling, so the loop has to run first. The row count is tested as well,
    // because an empty queue alone does not prove that rows have arrived.
    ASSERT_TRUE(RunLoopUntil(
        [report] {
            return !report->IsRefreshQueued() && report->GetTableCtrl().GetRows().GetRowCount() > 0;
        }));
    wxFrame* frame = PeerOf(*report).GetFrame();
    EXPECT_EQ(frame->GetSize(), wxSize(NGroupReport::kWidth, NGroupReport::kHeight));

    wxChoice* choice = FindChoice(frame);
    ASSERT_NE(choice, nullptr);
    // The positions 0 to 3 in this list are also the value type numbers the data takes, as the
    // checks after the choice show.
    ASSERT_EQ(choice->GetCount(), 4u);
    EXPECT_EQ(choice->GetString(0), "Value");
    EXPECT_EQ(choice->GetString(3), "Normalized");
    EXPECT_EQ(choice->GetSelection(), 0);

    NTable& model = *report->GetTable();
    // Selected before the choice is made, so that the refill has a selection to lose.
    report->GetTableCtrl().SelectRecords({1, 3}, false);
    // Nine fixed columns come first, so column 11 is the value of the third run, shown here as
    // given.
    EXPECT_EQ(Cell(model, 0, 11), "6");
    // The user picks "Ratio": the row's values over their mean.
    choice->SetSelection(2);
    // In wxWidgets, SetSelection changes the control without sending an event, so the event a
    // user's click would cause is built and sent by hand.
    wxCommandEvent picked(wxEVT_CHOICE, choice->GetId());
    picked.SetEventObject(choice);
    picked.SetInt(2);
    (void)choice->ProcessWindowEvent(picked);
    // Gives the loop time to carry out a refill that may be queued rather than done at once.
    RunLoopFor(std::chrono::milliseconds(50));
    EXPECT_EQ(report->GetChosenDisplayedValue(), 2);
    EXPECT_EQ(report->GetGroupTable().GetData()->GetValueType(), 2);
    // 6 over the row mean of 4.
    EXPECT_EQ(Cell(model, 0, 11), "1.5");
    std::vector<int> selected;
    report->GetTableCtrl().GetSelectedRecords(selected, true);
    EXPECT_EQ(selected, (std::vector<int>{1, 3}));
    RunLoopFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(SaveScreenshot(*report, "analysis-table.png"));
    report->CloseWindow();
    RunLoopFor(std::chrono::milliseconds(20));
}

TEST(AnalysisTableGui, HistogramCellsGiveTheirRowsThePlotsPreferredSize)
{
    ShownApplication shown;
    TestCommandHost commands;
    BuildColourTable();
    Runs runs(4);
    auto data = std::make_unique<GroupDatas>();
    data->BuildFromValues(runs.gels, {{2, 4, 6, 1}, {1, 1, 4, 9}, {10, 0, 30, 3}},
                          StatisticSettings(), false);
    // What the rows' plots ask for: one height, widths by their value axes' labels.
    OneCellGroupHistogramsPane probe;
    // The first row's height is the reference. The loop then measures every row, row 0 included,
    // to prove one common height and to find the greatest width.
    const QPoint asked = probe.SetValues(&data->GetRow(0), QColor(255, 255, 255));
    int widest = 0;
    for (int row = 0; row < 3; ++row)
    {
        const QPoint size = probe.SetValues(&data->GetRow(row), QColor(255, 255, 255));
        EXPECT_EQ(size.y, asked.y) << row;
        widest = std::max(widest, size.x);
    }
    // The probing has to be finished by now: the move below leaves data null, and its rows can
    // then be reached only through the table.
    auto table = std::make_unique<NGroupTable>();
    table->SetData(std::move(data));
    auto* report = new NGroupReport(nullptr, NStr(NGroupReport::kName), std::move(table));
    report->Show();
    ASSERT_TRUE(RunLoopUntil(
        [report] {
            return !report->IsRefreshQueued() && report->GetTableCtrl().GetRows().GetRowCount() > 0;
        }));
    // The user shows the "Histogram" column.
    NColumnArray columns = report->GetTable()->GetColumns();
    int histogram = -1;
    for (int i = 0; i < int(columns.size()); ++i)
        if (columns[std::size_t(i)].propertyId == 110)
        {
            columns[std::size_t(i)].visible = true;
            histogram = i;
        }
    ASSERT_GE(histogram, 0);
    report->SetColumns(columns);
    // The grid is reached through the native peer. The redraw makes it take over the new columns
    // before its rows are measured.
    auto* peer = static_cast<XTableControl*>(report->GetTableCtrl().GetTablePeer());
    peer->Redraw();
    wxGrid* grid = peer->GetGrid();
    ASSERT_EQ(grid->GetNumberRows(), 3);
    // Guards the row comparison below against passing on a trivially small height.
    EXPECT_GT(asked.y, 100);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(grid->GetRowSize(row), asked.y) << row;
    // Fitting the columns measures the plot's width, and the header's.
    peer->BestFitAllColumns();
    // The lookup takes the array index plus one and gives the position in the grid, which counts
    // shown columns and so can differ from the index.
    const int col = peer->GetGridTable().GetGridColumn(histogram + 1);
    ASSERT_GE(col, 0);
    const QTableColumn* plotColumn = peer->GetGridTable().GetShownColumn(col);
    ASSERT_NE(plotColumn, nullptr);
    // The wider of plot and title decides, with 10 added to the plot. A widest plot of 200 gives
    // 210, unless the title needs more.
    EXPECT_EQ(grid->GetColSize(col), std::max(widest + 10, peer->TitleWidth(*plotColumn)));
    EXPECT_GE(grid->GetColSize(col), widest + 10);
    RunLoopFor(std::chrono::milliseconds(100));
    EXPECT_TRUE(SaveScreenshot(*report, "analysis-table-histograms.png"));
    report->CloseWindow();
    RunLoopFor(std::chrono::milliseconds(20));
    // Counterpart of BuildColourTable above, called only once the report has been closed and the
    // loop has run.
    ReleasePalettesAndColours();
}
