/*
 * Fills a selector dialog with named, checkable rows and checks both its table layout and the
 * order it returns after a row is dragged. The rows come from two parallel arrays, and GetRows
 * hands them back as two parallel arrays in display order. The drag is imitated on the native grid
 * while the dialog runs modally, so the result passes through the same event handling as a user's
 * move.
 */
#include "ui/NDlgCheckSelector.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "base/NStringArray.h"
#include "native/XTableControl.h"
#include "ui/CtrlCheckSelector.h"
#include "ui/QPushText.h"
#include "ui/QTableControl.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/grid.h>

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{
class NDlgCheckSelectorGuiTest : public ::testing::Test
{
protected:
    NDlgCheckSelectorGuiTest()
    {
        // Entry i of names belongs to entry i of checks: Spot and Area start ticked, Volume and
        // Slope do not.
        for (const char* name : {"Spot", "Volume", "Area", "Slope"})
            (void)names.Add(NStr(name));
        for (const bool check : {true, false, true, false})
            (void)checks.Add(check);
    }

    std::vector<std::string> Names(const NStringArray& list) const
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetCount(); ++i)
            out.push_back(Text(*list[i]));
        return out;
    }

    ShownApplication shown;
    RecordingPresenter presenter;
    NStringArray names;
    NDynamicArray<bool> checks;
};

TEST_F(NDlgCheckSelectorGuiTest, ColumnsAreACheckColumnAndNames)
{
    NDlgCheckSelector dialog(NStr("Columns"), nullptr, false, true);
    dialog.AddRows(names, checks);
    const QTableRowModel& rows = dialog.GetSelector().GetTable()->GetRows();
    ASSERT_EQ(rows.GetColumnCount(), 2);
    EXPECT_EQ(Text(rows.GetColumn(0)->title), "     ");
    EXPECT_EQ(Text(rows.GetColumn(1)->title), "Name");
    EXPECT_FALSE(dialog.GetSelector().GetTable()->GetOptions().header);
    EXPECT_GE(dialog.GetSelector().GetTable()->GetSize().y, 80);
    bool checked = false;
    int index = -1;
    NString name;
    ASSERT_TRUE(dialog.GetSelector().GetRow(2, &checked, &index, &name));
    EXPECT_TRUE(checked);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(Text(name), "Area");
    // Four rows end at index 3, so row 4 is refused. The null pointers show that a caller may
    // leave out results it does not need.
    EXPECT_FALSE(dialog.GetSelector().GetRow(4, nullptr, nullptr, nullptr));
}

TEST_F(NDlgCheckSelectorGuiTest, DraggingTheThirdEntryToTheTopListsItFirst)
{
    NDlgCheckSelector dialog(NStr("Columns"), nullptr, false, true);
    dialog.AddRows(names, checks);
    auto* table = static_cast<XTableControl*>(dialog.GetSelector().GetTable()->GetTablePeer());
    wxGrid* grid = table->GetGrid();
    // The move and the click on OK are separate steps, so the dialog closes only after the new
    // order has been applied.
    DialogSteps steps({
        [&](QDialog&)
        {
            // What the grid does when a row header drag ends: it reports the move, then moves.
            wxGridEvent moved(grid->GetId(), wxEVT_GRID_ROW_MOVE, grid, 2, -1);
            (void)grid->ProcessWindowEvent(moved);
            grid->SetRowPos(2, 0);
            // The table applies the move after the event; a loaded machine could otherwise
            // fire the next step's timer first.
            wxTheApp->ProcessPendingEvents();
        },
        [&](QDialog& running) { running.GetPushText(1)->Click(); },
    });
    ASSERT_TRUE(dialog.RunModal());
    NStringArray order;
    NDynamicArray<bool> ticks;
    dialog.GetRows(order, ticks);
    EXPECT_EQ(Names(order), (std::vector<std::string>{"Area", "Spot", "Volume", "Slope"}));
    ASSERT_EQ(ticks.GetCount(), 4);
    // The ticks travel with their names: true, false, true, false becomes true for Area, true for
    // Spot, false for Volume and false for Slope.
    EXPECT_TRUE(ticks[0]);
    EXPECT_TRUE(ticks[1]);
    EXPECT_FALSE(ticks[2]);
    int index = -1;
    // The first argument is the current position, while the index handed back is the number from
    // AddRows, so the two differ once a row has moved.
    ASSERT_TRUE(dialog.GetSelector().GetRow(0, nullptr, &index, nullptr));
    EXPECT_EQ(index, 2) << "an entry keeps the number it was added with";
    EXPECT_FALSE(steps.HadToCancel());
}
} // namespace
