/*
 * Checks the scatter table at three levels: the distance formula on its own, the rows and columns
 * that a table makes from scatter data, and the columns of a report that is filled twice. SetLine
 * supplies three matches lying on the diagonal, so the fitted line and its errors are known
 * beforehand. The report test needs the fake peer factories in place before it creates the report,
 * and finds columns by title because their positions can change.
 */
#include "reports/NScatterReport.h"

#include "base/NStr.h"
#include "msrun/Gel.h"
#include "reports/NScatterTable.h"
#include "statistics/ScatterData.h"
#include "ui/QDelayedCallbackManager.h"
#include "ui/QTableRowModel.h"

// Inside ViewFakes.h the name TestPane becomes ViewTestPane; the undef straight after ends this,
// so the headers that follow can use the name TestPane for themselves.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "FakeTablePeer.h"
#include "FakeWindowPeer.h"
#include "GelWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The scatter table: the distance of each point to the fitted line, the columns named after
// the two MS-Runs, and the value columns that keep their place and width when the pair of
// MS-Runs changes.
namespace
{
/// Points on y = x + 0 fitted through (x, y) of three matches.
void SetLine(ScatterData& data, Gel* xRun, Gel* yRun, std::vector<float> x)
{
    // With y a copy of x the fit has slope 1 and intercept 0, and no point is off the line. x must
    // hold three values, one for each of the matches 11, 12 and 13.
    std::vector<float> y = x;
    data.Set(xRun, yRun, {11, 12, 13}, x, y, NStr("x"), NStr("y"));
}

std::string CaptionAt(NScatterReport& report, int position)
{
    // A position without a column gives an empty caption, so a wrong position shows up as a failed
    // comparison.
    QTableColumn* column = report.GetTableCtrl().GetRows().GetColumn(position);
    return column != nullptr ? Std(column->title) : std::string();
}

/// The position of the column titled title; -1 when none.
int PositionOf(NScatterReport& report, const std::string& title)
{
    QTableRowModel& rows = report.GetTableCtrl().GetRows();
    for (int i = 0; i < rows.GetColumnCount(); ++i)
        if (Std(rows.GetColumn(i)->title) == title)
            return i;
    return -1;
}
} // namespace

TEST(ScatterTable, FittingErrorIsTheDistanceToTheLine)
{
    const struct
    {
        const char* name;
        float x;
        float y;
        float slope;
        float intercept;
        float error;
    } cases[] = {
        {"AboveTheDiagonal", 0, 2, 1, 0, std::sqrt(2.0f)},
        {"OnTheDiagonal", 3, 3, 1, 0, 0},
        {"OnASteepLine", 2, 7, 3, 1, 0},
        {"UnderAFlatLine", 5, 1, 0, 4, 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(NScatterTable::FittingError(c.x, c.y, c.slope, c.intercept), c.error);
    }
}

TEST(ScatterTable, RowsOfThePointsWithTheirMatchesAndNamedValueColumns)
{
    Ptr<Gel> reference = MakeGel("reference");
    Ptr<Gel> other = MakeGel("other");
    ScatterData data;
    SetLine(data, other.Get(), reference.Get(), {1, 2, 3});
    NScatterTable table;
    EXPECT_EQ(table.GetRowCount(), 0);
    table.SetData(3, NStr::Empty(), &data);
    ASSERT_EQ(table.GetRowCount(), 3);
    for (int row = 0; row < 3; ++row)
    {
        // Rows keep the order of the points: row 0 is match 11 with x value 1, row 2 is match 13
        // with x value 3.
        EXPECT_EQ(table.GetRow(row).match, 11 + row);
        EXPECT_FLOAT_EQ(table.GetRow(row).xValue, float(row + 1));
        EXPECT_NEAR(table.GetRow(row).fittingError, 0.0f, 1e-5f) << "points on the line";
    }
    const NColumnArray& columns = table.GetColumns();
    ASSERT_EQ(columns.size(), 4U);
    EXPECT_EQ(columns[1].propertyId, 26);
    // The y MS-Run comes first: column 1 is named after the reference, which SetLine got as yRun,
    // and column 2 after the x MS-Run.
    EXPECT_EQ(Std(columns[1].caption), Std(reference->GetName()));
    EXPECT_EQ(Std(columns[2].caption), Std(other->GetName()));
    table.ClearData();
    EXPECT_EQ(table.GetData(), nullptr);
    EXPECT_EQ(table.GetRowCount(), 3) << "rows stay until the next fill";
}

TEST(ScatterTable, TheValueColumnsKeepTheirPlaceAndWidthWhenThePairChanges)
{
    FakeRootPanePeerFactory rootPeers;
    FakePeerFactory windowPeers;
    FakeTableFactory tables;
    Ptr<Gel> reference = MakeGel("reference");
    Ptr<Gel> first = MakeGel("first");
    Ptr<Gel> second = MakeGel("second");
    auto* report = CreateScatterTable(nullptr);
    ScatterData one;
    SetLine(one, first.Get(), reference.Get(), {1, 2, 3});
    report->Fill(&one, 3, NStr::Empty());
    const std::string referenceName = Std(reference->GetName());
    const std::string firstName = Std(first->GetName());
    const int xPosition = PositionOf(*report, firstName);
    ASSERT_GE(xPosition, 0);
    ASSERT_GE(PositionOf(*report, referenceName), 0);
    // The user widens the x column and moves it to the front.
    QTableRowModel& rows = report->GetTableCtrl().GetRows();
    // Width and place are both changed from what Fill gave, so finding 123 at position 1 after the
    // second Fill proves that the column was renamed and not built anew.
    rows.GetColumn(xPosition)->width = 123;
    rows.MoveColumn(xPosition, 1);
    ScatterData two;
    SetLine(two, second.Get(), reference.Get(), {4, 5, 6});
    report->Fill(&two, 3, NStr::Empty());
    const std::string secondName = Std(second->GetName());
    EXPECT_EQ(PositionOf(*report, firstName), -1);
    EXPECT_EQ(PositionOf(*report, secondName), 1);
    EXPECT_EQ(report->GetTableCtrl().GetRows().GetColumn(1)->width, 123);
    EXPECT_EQ(CaptionAt(*report, 1), secondName);
    // The captions are crosswise to the data: the report's y caption names the x MS-Run of the
    // scatter data, and its x caption the y MS-Run.
    EXPECT_EQ(Std(report->GetYCaption()), secondName);
    EXPECT_EQ(Std(report->GetXCaption()), referenceName);
    NString title;
    report->GetTitle(title);
    EXPECT_EQ(Std(title).rfind("Scatter Table [", 0), 0U) << Std(title);
    delete report;
    QDelayedCallbackManager::Get().DeleteAll();
}
