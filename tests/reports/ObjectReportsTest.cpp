/*
 * Opens the table windows on the fixture's sheet and checks how they are shared, filled, refreshed
 * and drawn. The open functions take no sheet and work on the manager's current one, so a test
 * switches sheets to reach another window. Changes only queue a refresh, and a test has to call
 * Idle before it looks at rows or columns. The picture tests draw into a recording context and
 * count region reads to tell a kept picture from a new one.
 */
#include "reports/NGelReport.h"
#include "reports/NSpotReport.h"

#include "msrun/MSDataAccess.h"
#include "native/QGrayPixmap.h"
#include "numeric/MappingImageToPixmap.h"
#include "numeric/NImage.h"
#include "ui/QMessage.h"
#include "ui/QTableRowModel.h"
#include "view/QDrawContext.h"

#include "PeakSheetWorld.h"
#include "TestPalette.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The MS-Run, Peak and Isotope Table windows over a sheet of peaks: one per sheet and class,
// their listeners, the isotope order and the peak pictures.
namespace
{
// Adds a second sheet and a fuller idle step to the shared world. Its Idle hides the base class's,
// which fires the delayed callbacks without running the pump.
class ObjectReports : public PeakSheetWorld
{
protected:
    /// The idle time: the queued refreshes run.
    void Idle()
    {
        // The pump runs on both sides of the callbacks, so that work waiting before them and work
        // they add are both done when Idle returns.
        pump.Pump();
        QDelayedCallbackManager::Get().FireDue();
        pump.Pump();
    }

    /// A second sheet, current, of the image-pool kind, showing run 0.
    Sheet& PoolSheet()
    {
        // The sheet joins the manager before it is made current, and it stays current on return:
        // the next open call acts on it. Run 0 is then shown by two sheets at once.
        Sheet* pool = NewSheetOfKind(manager.get(), NStr("Pool"), Sheet::kImagePoolSheet);
        manager->AddSheet(pool);
        EXPECT_TRUE(manager->SetCurrentSheet(pool));
        poolPanes.push_back(pool->AddPane(*runs[0], NStr("pool"), 0));
        return *pool;
    }

    std::vector<GelPane*> poolPanes;
    TestPalette palette;
};

/// Records the pixmaps drawn.
class PixmapContext : public QDrawContext
{
public:
    explicit PixmapContext(NBaseView& view) : QDrawContext(&view) {}
    void SetPenRGB(const QColor&, int) override {}
    void DrawLine(const QPoint&, const QPoint&) override {}
    void FillRectRGB(const QRect& rect, const QColor& colour) override
    {
        fills.emplace_back(rect, colour);
    }
    void DrawPixmap(const QPixmap& pixmap, const QRect& source, double zoomX, double zoomY,
                    const QPoint& position, QRect*) override
    {
        // Keeps the pixmap's size and not the pixmap, so a record stays valid after the picture is
        // gone.
        drawn.push_back({pixmap.GetSize(), source, zoomX, zoomY, position});
    }
    struct Drawn
    {
        QPoint size;
        QRect source;
        double zoomX;
        double zoomY;
        QPoint position;
    };
    std::vector<Drawn> drawn;
    std::vector<std::pair<QRect, QColor>> fills;
};
} // namespace

TEST_F(ObjectReports, EachSheetHoldsOneReportOfEachClass)
{
    NSpotReport* peaks = OpenPeakTable();
    ASSERT_NE(peaks, nullptr);
    EXPECT_EQ(OpenPeakTable(), peaks) << "asking again brings the same window";
    EXPECT_EQ(peaks->GetDockingKind(), 1);
    NIsotopeReport* isotopes = OpenIsotopeTable();
    ASSERT_NE(isotopes, nullptr);
    // The two classes are compared through their common base.
    EXPECT_NE(static_cast<NBaseSpotReport*>(isotopes), static_cast<NBaseSpotReport*>(peaks))
        << "an Isotope Table is no Peak Table";
    EXPECT_EQ(OpenIsotopeTable(), isotopes);
    NGelReport* runsTable = OpenMSRunTable();
    ASSERT_NE(runsTable, nullptr);
    EXPECT_EQ(OpenMSRunTable(), runsTable);
    NDynamicArray<QBaseWindow*> found;
    // Searching by the base class's runtime info also finds derived windows: the Peak and the
    // Isotope Table count, the MS-Run Table does not.
    sheet->GetWindows().FindWindows(NBaseSpotReport::s_runtimeInfo, found);
    EXPECT_EQ(found.GetCount(), 2) << "both peak reports are peak reports";

    // Makes the new sheet current, so the following call opens a window there instead of finding
    // the first one.
    Sheet& pool = PoolSheet();
    NSpotReport* other = OpenPeakTable();
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, peaks) << "another sheet has its own";
    EXPECT_EQ(other->GetSheet(), &pool);
    (void)manager->SetCurrentSheet(sheet);
    // Leaving a sheet does not close its window; coming back finds the same one.
    EXPECT_EQ(OpenPeakTable(), peaks);
}

TEST_F(ObjectReports, TablesFillFromTheSheetAtIdleTime)
{
    NSpotReport* peaks = OpenPeakTable();
    NGelReport* gels = OpenMSRunTable();
    Idle();
    // Run 0 gives two isotopes, their charge and the lone peak, run 1 its enabled peak: 4 + 1 = 5.
    // The disabled peak has no row.
    EXPECT_EQ(peaks->GetTable()->GetRowCount(), 5);
    EXPECT_EQ(gels->GetTable()->GetRowCount(), 2);
    NString title;
    peaks->GetTitle(title);
    EXPECT_EQ(std::string(title.GetText()), "Peak Table");
    // The sheet's description columns follow the "Current" template.
    (void)runs[1]->SetProperty(NStr("Operator"), NStr("Ann"));
    // The test announces the property change itself; the new column appears with the refresh at
    // the next idle time.
    runs[1]->GetNotifier().Notify();
    Idle();
    NColumnArray shown;
    gels->GetColumns(shown);
    EXPECT_EQ(std::string(shown.back().caption.GetText()), "Operator");
}

TEST_F(ObjectReports, RawDataSheetsListenToAnnotationsAndNotToPanes)
{
    NSpotReport* peaks = OpenPeakTable();
    NGelReport* gels = OpenMSRunTable();
    Idle();
    // One annotation listener for each of the two runs; the MS-Run Table has two for each, 2 x 2 =
    // 4.
    EXPECT_EQ(peaks->GetAnnotationListenerCount(), 2);
    EXPECT_FALSE(peaks->HasGroupListener()) << "no match set";
    EXPECT_EQ(gels->GetListenerCount(), 4) << "description and MS-Run of each";
    EXPECT_FALSE(gels->HasPaneListener());

    // An annotation change of a run refreshes the peak table.
    ASSERT_FALSE(peaks->IsRefreshQueued());
    (void)Linked(*lone, "Note", "later");
    EXPECT_TRUE(peaks->IsRefreshQueued());
    Idle();
    // Finds the row of the lone peak after the refill; -1 means that the peak is not listed.
    const int row = [&]
    {
        for (int r = 0; r < peaks->GetTable()->GetRowCount(); ++r)
            if (peaks->GetSpotTable().GetPeak(r) == lone)
                return r;
        return -1;
    }();
    EXPECT_EQ(Text(*peaks->GetTable(), row, kNote), "later");

    PoolSheet();
    NGelReport* pooled = OpenMSRunTable();
    Idle();
    EXPECT_TRUE(pooled->HasPaneListener()) << "an image-pool sheet's panes come and go";
}

TEST_F(ObjectReports, TheIsotopeTableOpensSortedByParentId)
{
    NIsotopeReport* isotopes = OpenIsotopeTable();
    Idle();
    const QTableRowModel& rows = isotopes->GetTableCtrl().GetRows();
    // The sort item is turned into its column, so the check reads the title and does not depend on
    // the column's position.
    const QTableColumn* sorted = rows.FindColumnOfItem(rows.GetSortItem());
    ASSERT_NE(sorted, nullptr);
    EXPECT_EQ(std::string(sorted->title.GetText()), "Parent ID");
    EXPECT_TRUE(rows.IsSortIncreasing());
    // Only the two isotopes grouped under the charge are listed.
    EXPECT_EQ(isotopes->GetTable()->GetRowCount(), 2);
    EXPECT_EQ(isotopes->GetReportType(), 7);
}

TEST_F(ObjectReports, ThePeakPictureFillsItsCellAndIsReadOncePerPeak)
{
    NSpotReport* report = OpenPeakTable();
    Idle();
    const int image = report->GetTable()->FindColumn(NStr("Image"));
    // The caller owns the view that CreateCellView returns. A column without a picture gives null,
    // as column 0 does below.
    std::unique_ptr<NView> view(report->CreateCellView(image));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetSize(), QPoint(75, 75));
    EXPECT_EQ(report->CreateCellView(0), nullptr);

    NSpotTable& table = report->GetSpotTable();
    // The counter is shared by the whole class and not reset here, so the test compares
    // differences from this value. The fixture has cleared the picture cache, so no peak starts
    // with a kept picture.
    const long reads = DrawSpotPane::GetRegionReads();
    for (int row = 0; row < table.GetRowCount(); ++row)
    {
        // One view serves all rows: positioning it hands it the row's peak. QRect edges are
        // inclusive, so 0 to 74 is 75 pixels.
        table.PositionViewCell(row, image, *view, QRect(0, 0, 74, 74));
        ASSERT_EQ(static_cast<DrawSpotPane&>(*view).GetSpot(), table.GetPeak(row));
        PixmapContext context(*view);
        view->Draw(context, QRect(0, 0, 74, 74));
        ASSERT_EQ(context.drawn.size(), 1u) << row;
        const PixmapContext::Drawn& drawn = context.drawn[0];
        // A box of 5 x 3 pixels grown by 10 on each side, read at full resolution.
        if (table.GetPeak(row)->GetBounds().right - table.GetPeak(row)->GetBounds().left == 4)
        {
            // Inclusive edges again: a difference of 4 is 5 pixels. 5 + 2 x 10 = 25 and 3 + 2 x 10
            // = 23.
            EXPECT_EQ(drawn.size, QPoint(25, 23)) << row;
        }
        // Each axis is stretched on its own to fill the cell: 25 pixels need a zoom of 3, 23 need
        // about 3.26.
        EXPECT_DOUBLE_EQ(drawn.zoomX * drawn.size.x, 75.0);
        EXPECT_DOUBLE_EQ(drawn.zoomY * drawn.size.y, 75.0);
        EXPECT_EQ(drawn.position, QPoint(0, 0));
    }
    EXPECT_EQ(DrawSpotPane::GetRegionReads() - reads, table.GetRowCount());

    // Again: the kept pictures; a contrast change reads that MS-Run's peaks anew.
    for (int row = 0; row < table.GetRowCount(); ++row)
        ASSERT_NE(DrawSpotPane::GetPicture(*table.GetPeak(row), QPoint(75, 75)), nullptr);
    EXPECT_EQ(DrawSpotPane::GetRegionReads() - reads, table.GetRowCount());
    ASSERT_TRUE(runs[1]->SetContrastMapping(MappingImageToPixmap(0, 1000), false));
    for (int row = 0; row < table.GetRowCount(); ++row)
        (void)DrawSpotPane::GetPicture(*table.GetPeak(row), QPoint(75, 75));
    // Run 1 has one enabled peak, so the change costs one read; the four pictures of run 0 are
    // kept.
    EXPECT_EQ(DrawSpotPane::GetRegionReads() - reads, table.GetRowCount() + 1);

    // No peak: no picture, the cell's colour (a match without a peak in the MS-Run).
    static_cast<DrawSpotPane&>(*view).SetSpot(nullptr);
    view->SetBackgroundColor(QColor(245, 245, 245));
    PixmapContext empty(*view);
    view->Draw(empty, QRect(0, 0, 74, 74));
    EXPECT_TRUE(empty.drawn.empty());
    ASSERT_EQ(empty.fills.size(), 1u);
    EXPECT_EQ(empty.fills[0].first, QRect(0, 0, 74, 74));
    EXPECT_EQ(empty.fills[0].second, QColor(245, 245, 245));
}

TEST_F(ObjectReports, ARegionPastTheImageBorderReadsZeroOutside)
{
    Gel& gel = *runs[0];
    NImage<int> inside;
    ASSERT_TRUE(gel.GetDataAccess()->ReadRegion(0, 0, 14, 12, QPoint(75, 75), inside, nullptr));
    NImage<int> padded;
    // Inclusive edges make -10 to 14 a width of 25 and -10 to 12 a height of 23.
    ASSERT_TRUE(ReadPaddedRegion(gel, QRect(-10, -10, 14, 12), QPoint(75, 75), padded));
    ASSERT_EQ(padded.GetWidth(), 25);
    ASSERT_EQ(padded.GetHeight(), 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 25; ++x)
        {
            // The region starts 10 pixels before the image, so padded (10, 10) is image (0, 0);
            // smaller coordinates are padding.
            const int expected = x < 10 || y < 10 ? 0 : inside.At(x - 10, y - 10);
            ASSERT_EQ(padded.At(x, y), expected) << x << "," << y;
        }
    // The far corner, and a region wholly outside.
    ASSERT_TRUE(ReadPaddedRegion(gel, QRect(190, 110, 214, 132), QPoint(75, 75), padded));
    EXPECT_EQ(padded.At(0, 0), PixelValue(190, 110));
    // Position (24, 22) is image (214, 132), beyond the 200 x 120 pixels of the run.
    EXPECT_EQ(padded.At(24, 22), 0);
    // A region that shares no pixel with the image is refused, not returned as zeros.
    EXPECT_FALSE(ReadPaddedRegion(gel, QRect(300, 300, 310, 310), QPoint(75, 75), padded));
}

TEST_F(ObjectReports, ThePeakTablesIsotopeButtonRunsTheIsotopeTableCommand)
{
    // The manager owns the command once made.
    (void)new TableCommand(40883, "Isotope Table", 2, 32,
                           [](NCmd&, CommandContext&) { return OpenIsotopeTable() != nullptr; });
    NSpotReport* peaks = OpenPeakTable();
    // The command has to exist before this message is sent, because the button reaches the Isotope
    // Table through it.
    QMessage message(NSpotReport::kIsotopeTableCommand);
    EXPECT_TRUE(peaks->DoCommand(message));
    NDynamicArray<QBaseWindow*> found;
    sheet->GetWindows().FindWindows(NIsotopeReport::s_runtimeInfo, found);
    EXPECT_EQ(found.GetCount(), 1);
    // The array is used again without being emptied; a count of 1 relies on FindWindows starting
    // it anew.
    sheet->GetWindows().FindWindows(NSpotReport::s_runtimeInfo, found);
    EXPECT_EQ(found.GetCount(), 1) << "an Isotope Table is not found as a Peak Table";
}
