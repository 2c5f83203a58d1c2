/*
 * Opens the scatter plots and the ratio histograms of an analysis sheet as real windows and drives
 * them by commands, paging and the simulated pointer. The fixture first records the real peer
 * factories, then lets the sheet install its fakes, and finally puts the real ones back for the
 * length of the test. Tests wait through Until, which also delivers the sheet's notifications,
 * before they read cells, selections or the clipboard. The order of the fixture's bases and of its
 * member is what keeps this working.
 */
#include "reports/GroupsScatterPlot.h"

#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "TestOutput.h"

#include "AnalysisSheetWorld.h"
#include "msrun/NormalizationParameter.h"
#include "reports/PagesCtrlContainer.h"
#include "reports/RatioHistoPlotter.h"
#include "reports/RatioHistogramReport.h"
#include "reports/ScatterPlot.h"
#include "statistics/ScatterData.h"
#include "ui/QTableControl.h"
#include "view/DisplayPalettes.h"
#include "view/NSelectableObjectsContainer.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

// Commands 5956 and 40559 on a match-set sheet of three MS-Runs, in real windows: the two
// scatter columns page together and the right one shows only while the page's MS-Run has an
// active normalisation; the formula reaches the clipboard; the ratio histograms give one page
// per MS-Run but the reference; the real pointer selects points in both.
using namespace std::chrono_literals;

namespace
{
using namespace analysis_world;

/// The application with its real window peers, taken before the sheet's fixture installs its
/// fakes.
struct RealPeers
{
    /// The factory install answers, left installed.
    template <class Factory> static Factory* Installed(Factory* (*install)(Factory*))
    {
        // Installing null answers the factory in place but leaves none, so the next line puts it
        // back at once. No peer may be created between the two calls.
        Factory* installed = install(nullptr);
        (void)install(installed);
        return installed;
    }

    // The window factory can be asked for directly; the other two are read by way of Installed.
    // The shown application is built before all three, being the first member.
    RealPeers()
        : windows(QWindowPeer::GetFactory()),
          panes(Installed(&QRootPane::InstallPeerFactory)),
          tables(Installed(&QTableControl::InstallPeerFactory))
    {
        BuildColourTable();
    }

    ShownApplication shown;
    QWindowPeer::Factory* windows;
    QRootPane::PeerFactory* panes;
    QTableControlPeer::Factory* tables;
};

/// The real peers again while it lives.
struct RealAgain
{
    // Each install call answers the factory it replaces, so these members hold what was in place
    // before, ready for the destructor.
    explicit RealAgain(RealPeers& real)
        : windows(QWindowPeer::Install(real.windows)),
          panes(QRootPane::InstallPeerFactory(real.panes)),
          tables(QTableControl::InstallPeerFactory(real.tables))
    {
    }
    // Puts the earlier factories back in the reverse order of their installation. This happens
    // before the sheet is torn down, so the sheet meets the same factories it was set up with.
    ~RealAgain()
    {
        (void)QTableControl::InstallPeerFactory(tables);
        (void)QRootPane::InstallPeerFactory(panes);
        (void)QWindowPeer::Install(windows);
    }
    QWindowPeer::Factory* windows;
    QRootPane::PeerFactory* panes;
    QTableControlPeer::Factory* tables;
};

/// The screen as a PNG under the test output folder.
bool Shoot(const std::string& name)
{
    // The path goes into the command line without quotes, so neither the folder nor the name may
    // contain spaces. A command that cannot run or that fails gives false.
    const std::string shot = (OutputFolder() / name).string();
    return std::system(("import -window root " + shot).c_str()) == 0;
}

std::string ClipboardText()
{
    // The clipboard must be open while it is read and closed afterwards for others to use it.
    // Empty text is answered both when it cannot be opened and when it holds no text.
    if (!wxTheClipboard->Open())
        return std::string();
    wxTextDataObject data;
    const bool read = wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    return read ? data.GetText().utf8_string() : std::string();
}

// Bases are constructed in the order listed, so RealPeers reads the factories before AnalysisSheet
// replaces them. Swapping the two would record the fakes.
class DistributionPlotsGui : public ::testing::Test, public RealPeers, public AnalysisSheet
{
protected:
    /// Idle work until done, the sheet's notifications and delayed calls included.
    bool Until(const std::function<bool()>& done)
    {
        return RunLoopUntil(
            [&]
            {
                // Notifications are delivered before the condition is tested, so done sees their
                // effects in the same round.
                Pump();
                return done();
            });
    }

    static int Cells(GroupsScatterPlot& report)
    {
        return report.GetScatterPane().GetGrid()->GetCount();
    }

    static int Selected(const PointsPlotterPane& plot)
    {
        // Counts the selected keys, not the points drawn, so the result can be compared with the
        // number of points in the container.
        NDynamicArray<int> keys;
        plot.GetPoints().GetSelectedKeys(keys, false);
        return keys.GetCount();
    }

    /// With the real pointer: a band from the plot's top left corner to beyond its bottom
    /// right, then a click in that corner. Answers the points selected after each.
    struct PointerResult
    {
        // A count is never negative, so -1 marks a step that did not get as far as counting.
        int band = -1;
        int click = -1;
    };
    PointerResult BandThenClickWithThePointer(PointsPlotterPane& plot)
    {
        // Parks the pointer in the last pixel of the display, so that going to the corner is a
        // real move wherever the pointer was before.
        const wxSize display = wxGetDisplaySize();
        (void)wxUIActionSimulator().MouseMove(display.x - 1, display.y - 1);
        const QRect screen = plot.MapRectToScreen(plot.GetRectIn(&plot));
        const QPoint corner(screen.left, screen.top);
        // A stop halfway gives the band a move inside the plot before it leaves it.
        const QPoint middle((screen.left + screen.right) / 2, (screen.top + screen.bottom) / 2);
        // Forty pixels past the edge, so a plot ending at 500 is dragged to 540 and points on its
        // right or bottom border still fall inside the band.
        const QPoint beyond(screen.right + 40, screen.bottom + 40);
        PointerResult result;
        EventWitness seen;
        EXPECT_TRUE(RunSteps({
            DoubleClickPause(),
            MoveStep(seen, wxPoint(corner.x, corner.y)),
            DownStep(seen),
            MoveStep(seen, wxPoint(middle.x, middle.y)),
            MoveStep(seen, wxPoint(beyond.x, beyond.y)),
            UpStep(seen),
        })) << "the band's steps were not all taken";
        result.band = Selected(plot);
        // This press lands on the same spot as the band's press. Without the pause the two could
        // be taken for a double click.
        EXPECT_TRUE(RunSteps({
            DoubleClickPause(),
            MoveStep(seen, wxPoint(corner.x, corner.y)),
            DownStep(seen),
            UpStep(seen),
        })) << "the click's steps were not all taken";
        result.click = Selected(plot);
        return result;
    }

    // Initialised after all the bases and destroyed before them: the fakes are in place while the
    // sheet is built and torn down, and the real peers while a test runs.
    RealAgain again{*this};
};
} // namespace

TEST_F(DistributionPlotsGui, ScatterPlotsPageTogetherAndShowTheNormalisedColumn)
{
    ASSERT_NE(sheet, nullptr);
    NormalisationSplitterWindow* window = OpenScatterPlots();
    ASSERT_NE(window, nullptr);
    GroupsScatterPlot& left = *window->GetLeft()->GetReport();
    GroupsScatterPlot& right = *window->GetRight()->GetReport();
    // The three MS-Runs give two cells in each column, so this waits until both columns are
    // filled.
    ASSERT_TRUE(Until([&] { return Cells(left) == 2 && Cells(right) == 2; }));
    // Column 1 is the right one. It is hidden at first because the MS-Run on the first page has no
    // active normalisation.
    EXPECT_EQ(window->GetHiddenColumn(), 1);
    // One plot a page, so that the two columns page together.
    window->SetSize(QPoint(300, 400));
    RunLoopFor(100ms);
    // Paging goes through the left browser alone, yet the right grid has to follow.
    left.GetPageBrowser()->GoToPage(1);
    EXPECT_EQ(right.GetPane()->GetGrid()->GetFirstShown(), 1);

    // The MS-Run of page 1 gets an active normalisation.
    Gel* shown = left.GetCurrentScatterData()->GetXRun();
    // The factor 2 and offset 1 come back below in the formula as 2 *X + 1.
    shown->GetSpotsManager()->SetNormalization(2.0f, 1.0f,
                                               std::make_unique<NormalizationParameter>(1));
    // The peaks' change rebuilds both columns.
    Pump();
    // Both columns had two cells before the change too, so the count alone proves nothing. Pumping
    // first lets the refreshes be queued, and this then waits for them to finish.
    ASSERT_TRUE(Until(
        [&]
        {
            return !left.IsRefreshQueued() && !right.IsRefreshQueued() && Cells(left) == 2 &&
                   Cells(right) == 2;
        }));
    // The rebuild need not keep the page, so page 1 is chosen again before its MS-Run is compared.
    left.GetPageBrowser()->GoToPage(1);
    ASSERT_EQ(left.GetCurrentScatterData()->GetXRun(), shown);
    // Brings the columns up to date at once, without waiting for the event loop. The answer -1
    // means that no column is hidden.
    window->UpdatePanes();
    EXPECT_EQ(window->GetHiddenColumn(), -1);
    ScatterPlot* plot = right.GetScatterPane().GetCurrentPlot();
    ASSERT_NE(plot, nullptr);
    // Searching backwards from position 0 can match nowhere but at the start, which makes this a
    // test for the beginning of the text.
    EXPECT_EQ(Text(plot->GetFormulaBox()).rfind("Norm.:2 *X + 1\n", 0), 0U);
    RunLoopFor(200ms);
    EXPECT_TRUE(Shoot("scatter_plots_normalised.png"));

    QMessage copy(GroupsScatterPlot::kCopyFormulaCommand);
    ASSERT_TRUE(left.DoCommand(copy));
    NString formula;
    // The expected text is built from the same scatter data that the command copies from.
    left.GetCurrentScatterData()->AppendFormula(true, true, false, formula);
    EXPECT_EQ(ClipboardText(), Text(formula));
    // ClipboardText answers empty text on failure, so equality alone could hold for two empty
    // strings. This asks for real content.
    EXPECT_NE(ClipboardText().find(", Count: "), std::string::npos);

    // The first page's MS-Run was left without normalisation, so the right column must hide again:
    // it depends on the page, not on the whole sheet.
    left.GetPageBrowser()->GoToPage(0);
    window->UpdatePanes();
    EXPECT_EQ(window->GetHiddenColumn(), 1);
    window->CloseWindow();
    RunLoopFor(50ms);
}

TEST_F(DistributionPlotsGui, RatioHistogramsHaveOnePagePerMSRunButTheReference)
{
    ASSERT_NE(sheet, nullptr);
    SpotHistogramReport* report = OpenRatioHistogramReport();
    ASSERT_NE(report, nullptr);
    // Three MS-Runs less the reference make two cells.
    ASSERT_TRUE(Until([&] { return report->GetHistoPane().GetGrid()->GetCount() == 2; }));
    EXPECT_EQ(report->GetPageBrowser()->GetSliderCtrl() != nullptr, true);
    RunLoopFor(200ms);
    EXPECT_TRUE(Shoot("ratio_histogram.png"));
    report->CloseWindow();
    RunLoopFor(50ms);
}

TEST_F(DistributionPlotsGui, ThePointersBandSelectsEveryPointAndAClickBesideClearsThem)
{
    ASSERT_NE(sheet, nullptr);
    // Both windows go through the same pointer check. open answers the plot to work on, or null
    // when the window or its cells do not come, and the assertion in the loop then ends the test.
    const struct
    {
        const char* name;
        std::function<PointsPlotterPane*()> open;
        std::function<void()> close;
    } windows[] = {
        {"scatter plots",
         [&]() -> PointsPlotterPane*
         {
             NormalisationSplitterWindow* window = OpenScatterPlots();
             if (window == nullptr)
                 return nullptr;
             GroupsScatterPlot& left = *window->GetLeft()->GetReport();
             RunLoopFor(200ms);
             if (!Until([&] { return !left.IsRefreshQueued() && Cells(left) == 2; }))
                 return nullptr;
             return left.GetScatterPane().GetCurrentPlot();
         },
         []
         {
             // No pointer is kept from open. This relies on the same call answering the window
             // that is already there.
             if (NormalisationSplitterWindow* window = OpenScatterPlots())
                 window->CloseWindow();
         }},
        {"ratio histograms",
         [&]() -> PointsPlotterPane*
         {
             SpotHistogramReport* report = OpenRatioHistogramReport();
             if (report == nullptr)
                 return nullptr;
             RunLoopFor(200ms);
             if (!Until(
                     [&] {
                         return !report->IsRefreshQueued() &&
                                report->GetHistoPane().GetGrid()->GetCount() == 2;
                     }))
                 return nullptr;
             // The cast is not checked at run time, so it depends on this grid holding
             // RatioHistoCell objects.
             auto* cell =
                 static_cast<RatioHistoCell*>(report->GetHistoPane().GetGrid()->GetCell(0));
             return cell->GetPlotter();
         },
         []
         {
             if (SpotHistogramReport* report = OpenRatioHistogramReport())
                 report->CloseWindow();
         }},
    };
    for (const auto& w : windows)
    {
        SCOPED_TRACE(w.name);
        PointsPlotterPane* plot = w.open();
        ASSERT_NE(plot, nullptr);
        // One plot a page, filling the pane however it was sized before.
        const auto* grid = static_cast<const NGridPane*>(plot->GetParentView()->GetParentView());
        // The grid is two parents up from the plot, with the plot's cell between them.
        EXPECT_EQ(grid->GetCellsPerPage(), 1);
        EXPECT_EQ(plot->GetParentView()->GetSize().x, plot->GetRootPane()->GetSize().x);
        const int points = plot->GetPoints().GetCount();
        // With no points a band that selects nothing would pass, so there must be at least one.
        ASSERT_GT(points, 0);
        // Nothing may be selected beforehand, or the count after the band would not show what the
        // band did.
        ASSERT_EQ(Selected(*plot), 0);
        const PointerResult result = BandThenClickWithThePointer(*plot);
        // The band covers the whole plot and must reach every point. The click that follows in the
        // empty corner must bring the selection back to none.
        EXPECT_EQ(result.band, points);
        EXPECT_EQ(result.click, 0);
        // Closed before the next round, so that this window cannot cover the next plot and take
        // its pointer events.
        w.close();
        RunLoopFor(50ms);
    }
}
