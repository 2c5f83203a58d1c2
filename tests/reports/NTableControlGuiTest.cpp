/*
 * Runs the report's table control in a real window over a native wxGrid and checks how models are
 * bound, how cells are filled and how view cells set row heights and column widths. Each test
 * registers a dialog template, opens a window from it and puts the control in the place of the
 * template's list box. The grid has a leading column of its own, so the first column of the model
 * is found under index 1. The event loop has to run before the window can be taken as shown.
 * Control and window must be gone before the template is removed.
 */
#include "reports/NTableControl.h"

#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "GuiScreens.h"
#include "native/XImageWriters.h"
#include "native/XTableControl.h"
#include "native/XTableGridTable.h"
#include "resources/ResourceRegistry.h"
#include "ui/NTable.h"
#include "ui/QResource.h"
#include "ui/QWindow.h"
#include "view/GlobalColorTable.h"
#include "view/NView.h"
#include "view/QDrawContext.h"

#include <gtest/gtest.h>
#include <wx/grid.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace
{
using enum ControlClass;

// Links the template to the window that is opened from it.
constexpr int kDialogId = 7952;
// The list box in the template with this number gives the control its place.
constexpr int kPlaceholderId = 1082;
// Rows count from 0, so the last one is 99999. Its volume is 49999.5 and its name "peak 99999".
constexpr int kRows = 100000;

// clang-format off
const DialogTemplate kReportDialog{
    kDialogId, "Peak Table", 8, "MS Sans Serif", 291, 186,
    DialogFlag::kSizable | DialogFlag::kSysMenu,
    {
        {ListBox, 0, ControlFlag::kBorder, kPlaceholderId, "", 0, 29, 291, 156},
    }};
// clang-format on

/// kRows peaks: a real volume, a name, a peak-set flag; columns as listed.
class PeakTable : public NTable
{
public:
    explicit PeakTable(const std::vector<int>& properties)
    {
        // The columns follow the order of the list, so a test reorders or drops columns by passing
        // another list.
        for (const int property : properties)
            m_columns.emplace_back(property, true);
    }
    NString GetName() const override { return NString("Peak Table"); }
    void GetObjects(const std::vector<int>& /*records*/, GelObjects& /*out*/) override {}
    int GetRowCount() const override { return kRows; }
    void GetItemValue(int row, int column, ItemValue& out) override
    {
        // The value depends on the column's property and not on its position, so it stays right
        // when a second model lists the columns in another order.
        switch (m_columns[std::size_t(column)].propertyId)
        {
        case 36:
            // Half the row number: row 2 gives 1 and row 99999 gives 49999.5.
            out.SetNumber(row * 0.5, ItemValue::kReal);
            break;
        case kSpotsSetProperty:
            // The flag alternates, 0 for even rows and 1 for odd ones.
            out.SetByte(row % 2);
            break;
        default:
            out.SetText(NStr(("peak " + std::to_string(row)).c_str()));
            break;
        }
    }
};
} // namespace

TEST(NTableControlGui, BindsAHundredThousandRowsAndRebindsKeepingItsColumns)
{
    ShownApplication shown;
    // Has to come before the window, which finds its layout by the dialog number.
    ResourceRegistry::AddDialog(&kReportDialog);
    // The colour table as the application fills it.
    const std::pair<int, QColor> colours[] = {
        {0, QColor(255, 255, 255)},  {1, QColor(0, 0, 0)},        {45, QColor(255, 255, 255)},
        {46, QColor(245, 245, 245)}, {47, QColor(242, 250, 255)}, {48, QColor(232, 240, 245)},
        {49, QColor(180, 210, 255)}, {50, QColor(215, 215, 215)}};
    for (const auto& [number, color] : colours)
        GlobalColorTable::Set(number, color);
    {
        // The inner scope makes sure that the window is destroyed before the template leaves the
        // registry.
        QWindow window(QWindowResource(kDialogId), QApplication::Get(), nullptr, false);
        auto* control = new NTableControl(&window, kPlaceholderId);
        // The cast reaches the native peer and through it the wxGrid, so the test can compare what
        // the grid really holds.
        auto* peer = static_cast<XTableControl*>(control->GetTablePeer());
        ASSERT_NE(peer, nullptr);
        wxGrid* grid = peer->GetGrid();

        PeakTable first({36, 29, kSpotsSetProperty});
        // Caption and kind are set before the model is bound, so the first binding already sees a
        // boolean column.
        first.GetColumns()[2].caption = "Set A";
        first.GetColumns()[2].SetKind(kKindBoolean);
        control->SetTable(first);
        window.Show();
        wxTopLevelWindow* top = PeerOf(window).GetTopLevel();
        ASSERT_TRUE(RunLoopUntil([top] { return top->IsShownOnScreen(); }));
        EXPECT_EQ(grid->GetNumberRows(), kRows);
        // Three columns of the model and the leading one.
        EXPECT_EQ(grid->GetNumberCols(), 4);
        // The grid column is looked up, not assumed, and the test stops on a negative result
        // before using it as an index.
        const int volCol = peer->GetGridTable().GetGridColumn(1);
        ASSERT_GE(volCol, 0);
        EXPECT_EQ(grid->GetCellValue(kRows - 1, volCol), "49999.5");
        EXPECT_EQ(grid->GetColSize(peer->GetGridTable().GetGridColumn(0)), 10) << "leading column";
        QTableColumn* vol = control->GetPeerColumns()[0].peer;
        // Stands for a width set by the user; the next binding must keep it.
        vol->width = 83;

        // The next model drops the peak set and puts the name first.
        PeakTable next({29, 36});
        // The volume moves from first to second place and the flag column disappears. Columns are
        // matched by what they show, so the volume keeps its column object and with it the width
        // of 83.
        control->SetTable(next);
        (void)RunLoopUntil([&] { return grid->GetNumberCols() == 3; });
        EXPECT_EQ(grid->GetNumberCols(), 3);
        EXPECT_EQ(grid->GetNumberRows(), kRows);
        EXPECT_EQ(control->GetPeerColumns()[1].peer, vol);
        EXPECT_EQ(vol->width, 83);
        const int nameCol = peer->GetGridTable().GetGridColumn(1);
        EXPECT_EQ(grid->GetCellValue(kRows - 1, nameCol), "peak 99999");
        // Row 2 gives 2 * 0.5, shown as "1" without decimals.
        EXPECT_EQ(grid->GetCellValue(2, peer->GetGridTable().GetGridColumn(2)), "1");

        wxSize size;
        const std::vector<std::uint32_t> pixels = Grab(PeerOf(window).GetClientPanel(), size);
        const std::string path = (OutputFolder() / "report-table.png").string();
        // Only the writing is checked. The picture is left in the output folder for a person to
        // look at.
        EXPECT_TRUE(WritePNG(XPixelView{pixels.data(), size.x, size.y, size.x}, path.c_str()));
        // Deleted by hand while the window and both models are still alive.
        delete control;
    }
    ResourceRegistry::RemoveDialog(&kReportDialog);
}

namespace
{
/// A cell view filled with a shade of the row it was placed for.
class ShadeView : public NView
{
public:
    ShadeView() : NView(nullptr, QPoint(40, 20)) {}
    void Draw(QDrawContext& context, const QRect&) override
    {
        const QPoint size = GetSize();
        // The red part changes with the row, so neighbouring cells differ: row 1 gives 40, row 2
        // gives 80, and row 7 wraps from 280 to 24.
        context.FillRectRGB(QRect(0, 0, size.x - 1, size.y - 1),
                            QColor(std::uint8_t(row * 40 % 256), 90, 160));
    }
    // Set by the table each time the view is placed; -1 means that it was not placed yet.
    int row = -1;
};

/// Twenty rows of an identifier and a picture; records the rows whose picture was placed.
class PictureTable : public NTable
{
public:
    PictureTable()
    {
        m_columns.emplace_back(30, true);
        m_columns.emplace_back(111, true);
    }
    NString GetName() const override { return NString("Pictures"); }
    void GetObjects(const std::vector<int>&, GelObjects&) override {}
    int GetRowCount() const override { return 20; }
    void GetItemValue(int row, int column, ItemValue& out) override
    {
        // The identifier equals the row number. The picture column has no value to print, as its
        // content comes from the view.
        if (column == 0)
            out.SetInt(row);
        else
            out.SetUndefined(ItemValue::kReal);
    }
    void PositionViewCell(int row, int column, NView& view, const QRect&) override
    {
        // The view takes on the row just before it is drawn there. The cast lets views of another
        // class pass untouched.
        if (auto* shade = dynamic_cast<ShadeView*>(&view); shade != nullptr && column == 1)
        {
            shade->row = row;
            placed.push_back(row);
        }
    }
    // A row is noted again each time its picture is placed, so the list can hold repeats.
    std::vector<int> placed;
};

// Takes the place of the control's own choice of view, so view cells are drawn by a ShadeView
// whatever the column.
class PictureControl : public NTableControl
{
public:
    using NTableControl::NTableControl;
    NView* CreateCellView(int) override { return new ShadeView(); }
};
} // namespace

TEST(NTableControlGui, AViewColumnIsPlacedForEachRowItDraws)
{
    ShownApplication shown;
    ResourceRegistry::AddDialog(&kReportDialog);
    {
        QWindow window(QWindowResource(kDialogId), QApplication::Get(), nullptr, false);
        auto* control = new PictureControl(&window, kPlaceholderId);
        PictureTable table;
        control->SetTable(table);
        window.Show();
        wxTopLevelWindow* top = PeerOf(window).GetTopLevel();
        ASSERT_TRUE(RunLoopUntil([top] { return top->IsShownOnScreen(); }));
        // Placing happens while the grid paints, so the loop runs until at least three placements
        // are noted.
        ASSERT_TRUE(RunLoopUntil([&table] { return table.placed.size() >= 3; }));
        // The first three rows are in view, so each must have been placed.
        for (const int row : {0, 1, 2})
            EXPECT_NE(std::find(table.placed.begin(), table.placed.end(), row), table.placed.end())
                << row;
        wxSize size;
        const std::vector<std::uint32_t> pixels = Grab(PeerOf(window).GetClientPanel(), size);
        const std::string path = (OutputFolder() / "report-picture-cells.png").string();
        EXPECT_TRUE(WritePNG(XPixelView{pixels.data(), size.x, size.y, size.x}, path.c_str()));
        delete control;
    }
    ResourceRegistry::RemoveDialog(&kReportDialog);
}

namespace
{
/// Pictures whose rows ask for their own sizes: even records 60 x 48, record 5 120 x 70, the
/// other odd records nothing.
class SizedPictureTable : public PictureTable
{
public:
    // A size of (0, 0) asks for nothing and leaves the row at the height of its text. Record 5 is
    // tested before the parity, because as an odd record it would otherwise ask for nothing:
    // record 4 gets 60 x 48, record 5 gets 120 x 70, record 3 gets no size.
    QPoint GetViewCellSize(int row, int column, NView&) override
    {
        if (column != 1)
            return QPoint(0, 0);
        if (row == 5)
            return QPoint(120, 70);
        return row % 2 == 0 ? QPoint(60, 48) : QPoint(0, 0);
    }
};
} // namespace

TEST(NTableControlGui, ViewCellsGiveTheirRowsTheHeightAndTheirColumnTheWidthTheyAskFor)
{
    ShownApplication shown;
    ResourceRegistry::AddDialog(&kReportDialog);
    {
        QWindow window(QWindowResource(kDialogId), QApplication::Get(), nullptr, false);
        auto* control = new PictureControl(&window, kPlaceholderId);
        auto* peer = static_cast<XTableControl*>(control->GetTablePeer());
        wxGrid* grid = peer->GetGrid();
        SizedPictureTable table;
        control->SetTable(table);
        window.Show();
        wxTopLevelWindow* top = PeerOf(window).GetTopLevel();
        ASSERT_TRUE(RunLoopUntil([top] { return top->IsShownOnScreen(); }));
        // The height expected of a row without a picture: one line of the grid's font plus 6.
        const int text = grid->GetCharHeight() + 6;
        // Heights follow the records through a sort: the rows in decreasing identifiers.
        control->SetSortColumn(*control->GetPeerColumns()[0].peer, false);
        // Fills the rows again in the new order, so the positions read below are the sorted ones.
        control->Populate();
        const QTableRowModel& rows = control->GetRows();
        ASSERT_EQ(grid->GetNumberRows(), 20);
        for (int position = 0; position < 20; ++position)
        {
            // Position and record differ after the sort: with identifiers falling from 19,
            // position 14 holds record 5 and must be 70 high.
            const int record = rows.GetRecordAt(position);
            const int expected = record == 5 ? 70 : record % 2 == 0 ? 48 : text;
            EXPECT_EQ(grid->GetRowSize(position), expected) << "record " << record;
        }
        // The largest identifier comes first, which proves that the sort took effect and the
        // heights were not compared in the original order.
        EXPECT_EQ(rows.GetRecordAt(0), 19);
        // The first binding fitted the picture column to the widest view, plus the margin.
        EXPECT_EQ(grid->GetColSize(peer->GetGridTable().GetGridColumn(2)), 130);

        // Without the picture column every row has the text's height again, and back.
        NColumnArray shown = table.GetColumns();
        // Works on a copy of the columns, which reaches the control only through ApplyColumns.
        shown[1].visible = false;
        control->ApplyColumns(shown);
        peer->Redraw();
        for (int position = 0; position < 20; ++position)
            EXPECT_EQ(grid->GetRowSize(position), text) << position;
        shown[1].visible = true;
        control->ApplyColumns(shown);
        peer->Redraw();
        // The sort is still in force, so the position is looked up from the record instead of
        // using the record number as a row.
        EXPECT_EQ(grid->GetRowSize(rows.GetPositionOfRecord(5)), 70);
        EXPECT_EQ(grid->GetRowSize(rows.GetPositionOfRecord(3)), text);
        delete control;
    }
    ResourceRegistry::RemoveDialog(&kReportDialog);
}
