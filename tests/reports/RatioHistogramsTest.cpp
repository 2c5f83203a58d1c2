#include "reports/RatioHistogramReport.h"

#include "PlotWindowFactory.h"
#include "PointsSelection.h"
#include "reports/RatioHistoPlotter.h"
#include "statistics/RatioHistogramData.h"
#include "view/NPlotterAxe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The ratio histograms of a match-set sheet: one page per MS-Run but the reference, in sheet
// order; the shared measure; points at their log ratio and measure height, also when the
// measure axis tops at 0; the empty report.
namespace
{
using namespace analysis_world;

class RatioHistograms : public ::testing::Test, public AnalysisSheet
{
protected:
    RatioHistograms()
    {
        // The measure is shared while the program runs: each test starts from the first.
        SpotHistogramReport* report = CreateRatioHistogramReport(sheet);
        report->SetMeasureIndex(0);
        report->CloseWindow();
    }

    /// A report of the sheet with its first rebuild done.
    SpotHistogramReport* OpenReport()
    {
        SpotHistogramReport* report = CreateRatioHistogramReport(sheet);
        report->Show();
        report->Rebuild();
        Pump();
        return report;
    }

    bool Command(SpotHistogramReport& report, int number)
    {
        QMessage message(number);
        return report.DoCommand(message);
    }

    static RatioHistoPlotter& Plotter(SpotHistogramReport& report, int page)
    {
        auto* cell =
            static_cast<RatioHistoCell*>(report.GetHistoPane().GetHistoGrid()->GetCell(page));
        return *cell->GetPlotter();
    }

    PlotWindowFactory plotWindows;
};
} // namespace

TEST_F(RatioHistograms, OnePagePerMSRunButTheReferenceInSheetOrder)
{
    ASSERT_NE(sheet, nullptr);
    SpotHistogramReport* report = OpenReport();
    const RatioHistoGrid& grid = *report->GetHistoPane().GetHistoGrid();
    ASSERT_EQ(grid.GetCount(), 2);
    EXPECT_EQ(report->GetDockingKind(), 2);
    EXPECT_EQ(grid.GetData()[0]->GetGel(), &GelOf("r2"));
    EXPECT_EQ(grid.GetData()[1]->GetGel(), &GelOf("r3"));
    EXPECT_EQ(grid.GetData()[0]->GetReference(), &GelOf("r1"));
    // r2 shares two matches with r1, r3 two as well.
    EXPECT_EQ(report->GetItemCount(), 4);
    EXPECT_EQ(Std(report->GetHistoPane().GetEmptyText()), "");
    report->CloseWindow();
}

TEST_F(RatioHistograms, AnotherMeasureMovesThePointsOnlyUpAndDown)
{
    SpotHistogramReport* report = OpenReport();
    auto* tools = dynamic_cast<QToolBar*>(report->GetToolBar());
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->Find(44000)->checked);
    RatioHistoPlotter& plotter = Plotter(*report, 0);
    std::vector<QPoint> before;
    for (int i = 0; i < plotter.GetData().GetPairCount(); ++i)
        before.push_back(plotter.GetPairPoint(i));
    const double axisStart = plotter.GetFirstAxis()->GetScaleMin();
    ASSERT_TRUE(Command(*report, 44002));
    EXPECT_FALSE(tools->Find(44000)->checked);
    EXPECT_TRUE(tools->Find(44002)->checked);
    EXPECT_EQ(Std(plotter.GetMeasureName()), "Max Area");
    EXPECT_EQ(plotter.GetFirstAxis()->GetScaleMin(), axisStart);
    for (int i = 0; i < int(before.size()); ++i)
        EXPECT_EQ(plotter.GetPairPoint(i).x, before[std::size_t(i)].x);
    // The next report starts with the measure chosen last.
    SpotHistogramReport* second = CreateRatioHistogramReport(sheet);
    EXPECT_EQ(second->GetMeasureIndex(), 2);
    second->CloseWindow();
    report->CloseWindow();
}

TEST_F(RatioHistograms, AMeasureAxisToppedAtZeroPutsThePointsOnTheBaseLine)
{
    // Peaks without an area: every "Max Area" value is 0, the ratios (of intensities) stay.
    for (const char* run : {"r1", "r2", "r3"})
        for (BaseSpot* peak : GelOf(run).GetSpotsManager()->GetSpots())
            peak->GetValues().Set(1, 0.0f);
    SpotHistogramReport* report = OpenReport();
    ASSERT_TRUE(Command(*report, 44002));
    RatioHistoPlotter& plotter = Plotter(*report, 0);
    for (const float value : plotter.GetMeasureValues())
        ASSERT_EQ(value, 0.0f);
    const int baseLine = plotter.ValueToPoint(0, 0).y;
    ASSERT_GT(plotter.GetData().GetPairCount(), 0);
    for (int i = 0; i < plotter.GetData().GetPairCount(); ++i)
    {
        const QPoint point = plotter.GetPairPoint(i);
        EXPECT_NE(point, kUnsetPoint);
        EXPECT_EQ(point.y, baseLine);
    }
    report->CloseWindow();
}

TEST_F(RatioHistograms, AnEmptyReportSaysSoAndTakesTheMeasureCommands)
{
    SpotHistogramReport* report = CreateRatioHistogramReport(sheet);
    report->Show();
    EXPECT_EQ(Std(report->GetHistoPane().GetEmptyText()), "Nothing to draw.");
    const std::size_t boxesBefore = boxes.Messages().size();
    EXPECT_TRUE(Command(*report, 44001));
    EXPECT_EQ(boxes.Messages().size(), boxesBefore) << "no empty-report message";
    EXPECT_EQ(report->GetMeasureIndex(), 1);
    EXPECT_TRUE(Command(*report, 39006));
    EXPECT_EQ(boxes.Messages().size(), boxesBefore + 1);
    EXPECT_EQ(boxes.Messages().back().text, "No action can be performed");
    report->CloseWindow();
}

TEST_F(RatioHistograms, ThePointersBandSelectsEveryPointAndAClickBesideClearsThem)
{
    SpotHistogramReport* report = OpenReport();
    RatioHistoPlotter& plotter = Plotter(*report, 0);
    const int pairs = plotter.GetData().GetPairCount();
    ASSERT_GT(pairs, 0);
    bool taken = false;
    EXPECT_EQ(BandThenClickInTheCorner(plotter, taken), std::make_pair(pairs, 0));
    EXPECT_TRUE(taken);
    report->CloseWindow();
}
