/*
 * Shows a table in the place of a dialog's list box and checks how it scrolls, groups, shows
 * header tooltips and opens the list of a combo cell. Fill() builds ten columns over 100,000
 * records, and ShowTable() creates the table, fills it and waits for the window; the tooltip test
 * builds a small table of its own. The tests send events straight to the grid or its header, with
 * menus answered by a fake factory, and then read the results back. Each deletes its table before
 * the window goes out of scope.
 */
#include "native/XTableControl.h"

#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "FakePopUpMenu.h"
#include "GuiScreens.h"
#include "TestViews.h"
#include "native/XImageWriters.h"
#include "native/XTableGridTable.h"
#include "resources/ResourceRegistry.h"
#include "ui/QResource.h"
#include "ui/QWindow.h"
#include "view/GlobalColorTable.h"

#include <gtest/gtest.h>
#include <wx/grid.h>

#include <chrono>
#include <memory>
#include <string>

using namespace std::chrono_literals;

namespace
{
using enum ControlClass;

constexpr int kDialogId = 7951;
constexpr int kPlaceholderId = 1500;
constexpr int kRecords = 100000;

// clang-format off
/// A window whose list box only reserves the table's place.
const DialogTemplate kTableDialog{
    kDialogId, "Peaks", 8, "MS Sans Serif", 470, 200,
    DialogFlag::kSizable | DialogFlag::kSysMenu,
    {
        {Static, 0, 0, 1000, "Peaks of the run", 5, 4, 200, 9},
        {ListBox, 0, ControlFlag::kBorder, kPlaceholderId, "", 5, 16, 460, 180},
    }};
// clang-format on

enum Item
{
    // The values are places in a record, so they must follow the order in which Fill() adds the
    // columns and items. The row number is item 0 even though its column is added after the
    // others.
    kNumber,
    kName,
    kDone,
    kUse,
    kKind,
    kColour,
    kDate,
    kProgress,
    kShape,
    kCharge,
};

class XTableControlGuiTest : public ::testing::Test
{
protected:
    XTableControlGuiTest()
    {
        // Registered by address and taken out again in the destructor, so that the next test can
        // register the same template anew.
        ResourceRegistry::AddDialog(&kTableDialog);
        // The colour table as the application fills it.
        const std::pair<int, QColor> colours[] = {
            {0, QColor(255, 255, 255)},   {1, QColor(0, 0, 0)},         {9, QColor(0, 0, 255)},
            {17, QColor(230, 230, 235)},  {45, QColor(255, 255, 255)},  {46, QColor(245, 245, 245)},
            {47, QColor(242, 250, 255)},  {48, QColor(232, 240, 245)},  {49, QColor(180, 210, 255)},
            {50, QColor(215, 215, 215)}};
        for (const auto& [number, color] : colours)
            GlobalColorTable::Set(number, color);
    }
    ~XTableControlGuiTest() override
    {
        ResourceRegistry::RemoveDialog(&kTableDialog);
    }

    /// Every kind of cell over 100,000 records, the first column numbering the rows.
    void Fill(QTableControl& table)
    {
        table.SetColumns({NString("Name"), NString("Done"), NString("Use"), NString("Kind"),
                          NString("Colour"), NString("Date"), NString("Progress"), NString("Shape"),
                          NString("Charge")},
                         false);
        table.AddRowNumberColumn();
        QTableRowModel& rows = table.GetRows();
        QTableColumn* kind = rows.FindColumnOfItem(kKind);
        // Each text goes with the value a cell stores: AddComboItem(1 + r % 3) stores 1 to 3, so
        // record 4 holds 2 and stands for "medium".
        kind->constraints = {{NString("light"), 1}, {NString("medium"), 2}, {NString("heavy"), 3}};
        kind->comboButton = true;
        const int widths[] = {50, 90, 40, 40, 80, 60, 130, 80, 60, 50};
        for (int item = 0; item < 10; ++item)
            rows.FindColumnOfItem(item)->width = widths[item];
        const auto shape = std::make_shared<Tile>(nullptr, QPoint(60, 18), QColor(250, 200, 80));
        const QColor colours[] = {QColor(200, 30, 30), QColor(30, 160, 30), QColor(40, 40, 220)};
        for (int r = 0; r < kRecords; ++r)
        {
            QTableRecord& record = rows.AddRecord();
            // Holds the place of item 0. The text stays empty because the number shown is worked
            // out from the row: the last row is expected to read "100000" although nothing is
            // stored here.
            record.AddItem(NString());
            record.AddItem(NStr(("peak " + std::to_string(r)).c_str()));
            record.AddCheckItem(r % 3 == 0);
            record.AddCheckWithDefaultItem(nullptr, 0).SetValue(r % 4 == 0 ? 8 : r % 4 == 1 ? 9 : r % 4 == 2 ? 4 : 2);
            record.AddComboItem(1 + r % 3);
            record.AddColorItem(colours[r % 3]);
            record.AddDateTimeItem(130000000000000000ull + std::uint64_t(r) * 36000000000ull);
            record.AddProgressItem(r % 101);
            record.AddViewItem(shape);
            record.AddItem(NStr(r % 3 == 0 ? "2+" : r % 3 == 1 ? "3+" : "1+"));
        }
        table.Populate();
    }

    /// A new table in the window's placeholder, filled, with the window shown.
    XTableControl& ShowTable(QWindow& window, QTableControl*& table, bool border)
    {
        table = new QTableControl(&window, kPlaceholderId, border);
        auto* peer = static_cast<XTableControl*>(table->GetTablePeer());
        Fill(*table);
        window.Show();
        wxTopLevelWindow* top = PeerOf(window).GetTopLevel();
        // An ASSERT would return without a value, which does not compile in a function that
        // returns a reference.
        EXPECT_TRUE(RunLoopUntil([top] { return top->IsShownOnScreen(); }));
        return *peer;
    }

    ShownApplication shown;
    FakePopUpFactory menus; // answers the header menus
};
} // namespace

TEST_F(XTableControlGuiTest, LargeTableGroupsOpensItsComboAndDrawsOnlyWhatItShows)
{
    QWindow window(QWindowResource(kDialogId), QApplication::Get(), nullptr, false);
    QTableControl* table = nullptr;
    XTableControl& peer = ShowTable(window, table, true);
    wxGrid* grid = peer.GetGrid();
    // The first drawing has to be over before the counters are reset, or its rows from the top of
    // the table would count as asked for by the scroll.
    RunLoopFor(200ms);
    EXPECT_EQ(grid->GetNumberFrozenCols(), 1);
    EXPECT_EQ(grid->GetNumberRows(), kRecords);

    // Scrolling to the last row asks only for the rows it shows.
    peer.GetGridTable().ResetCounts();
    peer.EnsureVisible(kRecords - 1);
    grid->Update();
    (void)RunLoopUntil([&] { return peer.GetGridTable().GetHighestRowAsked() == kRecords - 1; });
    EXPECT_GT(peer.GetGridTable().GetValueCount(), 0);
    // Rows count from 0, so the last is 99,999 and the lowest allowed is 99,940: 60 rows at most
    // for a screenful. Reading the whole table would bring the lowest row down to 0.
    EXPECT_GE(peer.GetGridTable().GetLowestRowAsked(), kRecords - 60);
    EXPECT_EQ(peer.GetGridTable().GetHighestRowAsked(), kRecords - 1);
    EXPECT_EQ(grid->GetCellValue(kRecords - 1, 0), "100000");

    // Grouped by "Charge" through the header's menu, with the group-by strip showing.
    menus.answer = QTableControl::kAddToGroupBy;
    const int chargeCol = peer.GetGridTable().GetGridColumn(kCharge);
    // Row -1 marks the column labels. The handler opens the header menu, which the fake factory
    // answers with the entry set above.
    wxGridEvent rightClick(grid->GetId(), wxEVT_GRID_LABEL_RIGHT_CLICK, grid, -1, chargeCol, 10, 5);
    (void)grid->ProcessWindowEvent(rightClick);
    QTableRowModel& rows = table->GetRows();
    EXPECT_EQ(rows.GetGroupOrder(), (std::vector<int>{kCharge}));
    EXPECT_TRUE(peer.GetGroupByStrip()->IsShown());
    EXPECT_EQ(peer.GetGridTable().GetGridColumn(kCharge), -1) << "a grouped column is hidden";
    // The strip's menu ungroups it again.
    menus.answer = QTableControl::kHideGroupBy;
    peer.ShowHeaderMenu(rows.FindColumnOfItem(kCharge), true, wxPoint());
    EXPECT_TRUE(rows.GetGroupOrder().empty());
    EXPECT_FALSE(peer.GetGroupByStrip()->IsShown());
    // The same event serves again, as ungrouping has put the column back at its former place.
    menus.answer = QTableControl::kAddToGroupBy;
    (void)grid->ProcessWindowEvent(rightClick);
    ASSERT_TRUE(rows.IsGroupRow(0));
    // Groups are sorted by value and not by first appearance: record 0 has "2+", and the first
    // "1+" is record 2.
    EXPECT_STREQ(rows.GetGroupRowText(0).GetText(), "Charge: 1+");
    rows.SetGroupRowCollapsed(0, true);
    peer.Redraw();
    peer.EnsureVisible(0);
    rows.SortBy(kName, true);
    table->Populate();
    table->SelectRecords({0, 3}, true);
    // Row numbers follow the display: the first record row is the grid's third row.
    ASSERT_FALSE(rows.IsGroupRow(2));
    // With the first group collapsed, row 0 is its heading, row 1 the next heading and row 2 a
    // record. It reads "3", so headings are counted too.
    EXPECT_EQ(grid->GetCellValue(2, 0), "3");
    RunLoopFor(300ms);
    wxSize size;
    const std::vector<std::uint32_t> pixels = Grab(PeerOf(window).GetClientPanel(), size);
    const std::string path = (OutputFolder() / "table-grouped.png").string();
    // The picture is not compared with anything; the test only checks that it could be written.
    // Its rows are packed, so the stride equals the width.
    EXPECT_TRUE(WritePNG(XPixelView{pixels.data(), size.x, size.y, size.x}, path.c_str()));

    delete table;
}

// Over the header each column shows its own tooltip; a column without one shows none.
TEST_F(XTableControlGuiTest, TheHeaderShowsTheTooltipOfTheColumnUnderThePointer)
{
    QWindow window(QWindowResource(kDialogId), QApplication::Get(), nullptr, false);
    auto* table = new QTableControl(&window, kPlaceholderId, false);
    auto& peer = *static_cast<XTableControl*>(table->GetTablePeer());
    table->SetColumns({NString("Name"), NString("Comment")}, false, true);
    // A second call adds its columns after the first ones, so "Plain" becomes item 2. The third
    // argument, left out here, is what gives the other two their names as tooltips.
    table->SetColumns({NString("Plain")}, false);
    for (int item = 0; item < 3; ++item)
        table->GetRows().FindColumnOfItem(item)->width = 100;
    // The helper below asks for the rectangle of a cell in row 0, so there has to be a row.
    table->GetRows().AddRecord().AddItem(NStr("a"));
    table->Populate();
    window.Show();
    wxTopLevelWindow* top = PeerOf(window).GetTopLevel();
    ASSERT_TRUE(RunLoopUntil([top] { return top->IsShownOnScreen(); }));

    wxGrid* grid = peer.GetGrid();
    wxWindow* header = grid->GetGridColLabelWindow();
    const auto tipOver = [&](int item)
    {
        const int col = peer.GetGridTable().GetGridColumn(item);
        const wxRect cell = grid->CellToRect(0, col);
        // Only x is corrected for scrolling, as the header moves sideways with the columns but not
        // up and down with the rows.
        const int x = grid->CalcScrolledPosition(wxPoint(cell.x + cell.width / 2, 0)).x;
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetEventObject(header);
        motion.m_x = x;
        motion.m_y = grid->GetColLabelSize() / 2;
        (void)header->ProcessWindowEvent(motion);
        return std::string(header->GetToolTipText().utf8_str());
    };
    EXPECT_EQ(tipOver(0), "Name");
    EXPECT_EQ(tipOver(1), "Comment");
    EXPECT_EQ(tipOver(2), "");
    EXPECT_EQ(tipOver(0), "Name");
    delete table;
}

TEST_F(XTableControlGuiTest, ComboStripOpensTheListUnlessItJustClosed)
{
    QWindow window(QWindowResource(kDialogId), QApplication::Get(), nullptr, false);
    QTableControl* table = nullptr;
    XTableControl& peer = ShowTable(window, table, false);
    wxGrid* grid = peer.GetGrid();

    const int col = peer.GetGridTable().GetGridColumn(kKind);
    const wxRect rect = grid->CellToRect(1, col);
    const auto clickStrip = [&]
    {
        // The click lands 4 pixels inside the cell's right edge, on the strip that opens the list.
        const wxPoint at = grid->CalcScrolledPosition(wxPoint(rect.GetRight() - 4, rect.y + 4));
        wxGridEvent click(grid->GetId(), wxEVT_GRID_CELL_LEFT_CLICK, grid, 1, col, at.x, at.y);
        (void)grid->ProcessWindowEvent(click);
    };
    clickStrip();
    EXPECT_TRUE(grid->IsCellEditControlShown());
    EXPECT_EQ(table->GetFocusedRecord(), 1);
    grid->DisableCellEditControl(); // the list closed
    EXPECT_TRUE(peer.IsComboClosing());
    // A click that closes an open list can reach the cell as well; without the guard it would open
    // the list again at once.
    clickStrip();
    EXPECT_FALSE(grid->IsCellEditControlShown());
    // The guard lets go 0.2 s later; a loaded machine may take longer to run that timer.
    EXPECT_TRUE(RunLoopUntil([&] { return !peer.IsComboClosing(); }));
    clickStrip();
    EXPECT_TRUE(grid->IsCellEditControlShown());
    grid->DisableCellEditControl();
    delete table;
}
