/*
 * Opens table reports and a cumulative histogram as shown windows and checks what passes between
 * them. Each test builds its windows with OpenTable and then OpenHistogram, which hands the
 * table's column to the histogram, and the event loop runs in between so that refreshes and
 * painting are done before anything is read. What the table sends is read back from the plotter,
 * while drawing is judged by comparing pixels, in a buffer or grabbed from the panel. The
 * plotter's mode is shared state, so the test that sets it puts the defaults back at its end.
 */
#include "reports/CumulativeHistogramReport.h"

#include "DialogSteps.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "GuiScreens.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"
#include "reports/CumulativeHistogramPlotter.h"
#include "reports/NTableReport.h"
#include "ui/NDlgChangeSelectionByValue.h"
#include "ui/NTable.h"
#include "ui/QEditField.h"
#include "ui/QPushText.h"
#include "ui/QToggleControl.h"
#include "view/DisplayPalettes.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

// The cumulative histogram in real windows: its links with the table reports that showed a
// column in it, the exclusive-or crosshair, and a Ctrl-drag that opens the table's
// select-by-value dialog on the outside of the dragged range, its band shown at each step.
using namespace std::chrono_literals;

namespace
{
/// One real column "Vol".
class Numbers : public NTable
{
public:
    explicit Numbers(std::vector<double> values) : m_values(std::move(values))
    {
        m_columns.emplace_back(36, true, NStr("Vol"));
    }
    NString GetName() const override { return NString("Numbers"); }
    void GetObjects(const std::vector<int>&, GelObjects&) override {}
    // The row count follows the vector and so bounds the rows that GetItemValue may be asked for.
    int GetRowCount() const override { return int(m_values.size()); }
    void GetItemValue(int row, int, ItemValue& out) override
    {
        // There is no bounds check here: row must lie from 0 to GetRowCount() - 1. The column
        // argument is ignored because there is one column.
        out.SetNumber(m_values[std::size_t(row)], ItemValue::kReal);
    }

private:
    std::vector<double> m_values;
};

// Row i holds i + 1, so row 9 holds 10. The selection test below counts on this offset.
std::vector<double> OneToHundred()
{
    std::vector<double> values;
    for (int i = 1; i <= 100; ++i)
        values.push_back(i);
    return values;
}

/// A shown table report over values, its first refresh done.
NTableReport* OpenTable(std::vector<double> values)
{
    // The report comes back as a plain pointer that no test deletes; CloseWindow ends it.
    auto* report =
        new NTableReport(nullptr, NStr("Numbers"), std::make_unique<Numbers>(std::move(values)));
    report->Show();
    // An idle refresh queue could also mean that no refresh was queued yet, so rows must have
    // arrived as well. With empty values this condition could never hold, so callers pass at least
    // one.
    EXPECT_TRUE(RunLoopUntil(
        [report] {
            return !report->IsRefreshQueued() && report->GetTableCtrl().GetRows().GetRowCount() > 0;
        }));
    return report;
}

const NColumn& VolumeOf(NTableReport& report)
{
    // at(0) throws while the control has no columns, so this belongs after the wait in OpenTable.
    return report.GetTableCtrl().GetPeerColumns().at(0).column;
}

/// A shown histogram of the table's column.
CumulativeHistogramReport* OpenHistogram(NTableReport& table)
{
    // The colours are built before the window is created and shown, so the first paint already
    // finds them.
    BuildColourTable();
    auto* histogram =
        new CumulativeHistogramReport(nullptr, NStr(CumulativeHistogramReport::kTitle));
    histogram->Show();
    // This call also makes the link that the table answers from GetLinkedHistogram. The fixed wait
    // after it leaves time for layout and painting.
    histogram->SetColumn(table.GetTableCtrl(), VolumeOf(table));
    RunLoopFor(300ms);
    return histogram;
}

QPoint OnScreen(const CumulativeHistogramPlotter& plotter, const QPoint& point)
{
    // A rectangle whose corners coincide carries a single point through MapRectToScreen, and its
    // left top is the mapped point.
    const QRect r = plotter.MapRectToScreen(QRect(point.x, point.y, point.x, point.y));
    return QPoint(r.left, r.top);
}

/// The pointer where no window of the test lies.
void PointerAway()
{
    // Screen coordinates start at 0, so a display 1280 pixels wide has its last column at 1279.
    const wxSize display = wxGetDisplaySize();
    (void)wxUIActionSimulator().MouseMove(display.x - 1, display.y - 1);
    RunLoopFor(100ms);
}
} // namespace

TEST(CumulativeHistogramGui, ClosingTheHistogramUnlinksEveryTableThatShowedAColumn)
{
    // Declared first and so destroyed last, after the windows of the test have been closed.
    ShownApplication shown;
    NTableReport* first = OpenTable({1, 2, 3});
    NTableReport* second = OpenTable({4, 5, 6, 7});
    CumulativeHistogramReport* histogram = OpenHistogram(*first);
    // Docked with the plot reports, not beside its tables.
    EXPECT_EQ(histogram->GetDockingKind(), 2);
    // The second column replaces the plotted values, hence four and not three, but it does not cut
    // the link with the first table. Both tables must therefore be told when the histogram closes.
    histogram->SetColumn(second->GetTableCtrl(), VolumeOf(*second));
    EXPECT_EQ(histogram->GetPlotter()->GetValueCount(), 4);
    EXPECT_EQ(first->GetLinkedHistogram(), histogram);
    EXPECT_EQ(second->GetLinkedHistogram(), histogram);
    // The links are read straight after Close, before the event loop runs again, so clearing them
    // has to be part of closing and not of some later clean-up.
    EXPECT_TRUE(histogram->Close(false));
    EXPECT_EQ(first->GetLinkedHistogram(), nullptr);
    EXPECT_EQ(second->GetLinkedHistogram(), nullptr);
    // Neither table reaches for the closed window (AddressSanitizer would tell).
    NDynamicArray<int> rows;
    (void)rows.Add(1);
    first->SelectItems(rows);
    first->FocusItems(rows);
    first->CloseWindow();
    second->CloseWindow();
    // Gives work put off by the closing windows a chance to run while the application object still
    // exists.
    RunLoopFor(20ms);
}

TEST(CumulativeHistogramGui, ATableGoingClosesTheHistogramWhichTheOtherTableForgets)
{
    ShownApplication shown;
    NTableReport* first = OpenTable({1, 2, 3});
    NTableReport* second = OpenTable({4, 5, 6});
    CumulativeHistogramReport* histogram = OpenHistogram(*first);
    histogram->SetColumn(second->GetTableCtrl(), VolumeOf(*second));
    // The histogram shows the second table's column by now, yet its link with the first still
    // counts. The histogram pointer is not used after this call, because the window may be gone.
    first->CloseWindow();
    EXPECT_EQ(second->GetLinkedHistogram(), nullptr);
    NDynamicArray<int> rows;
    (void)rows.Add(0);
    // A selection is what a table passes on to its histogram, so a stale link would be followed
    // here.
    second->SelectItems(rows);
    second->CloseWindow();
    RunLoopFor(20ms);
}

TEST(CumulativeHistogramGui, TheTablesSelectionAndCurrentRowReachThePlot)
{
    ShownApplication shown;
    NTableReport* table = OpenTable(OneToHundred());
    CumulativeHistogramReport* histogram = OpenHistogram(*table);
    const CumulativeHistogramPlotter& plotter = *histogram->GetPlotter();
    EXPECT_EQ(plotter.GetValueCount(), 100);
    NDynamicArray<int> rows;
    // Rows count from 0, so these hold the values 10, 20 and 30.
    for (const int row : {9, 19, 29})
        (void)rows.Add(row);
    table->SelectItems(rows);
    table->FocusItems(rows);
    int selected = 0;
    // The counts are kept per bin; their sum is the number of selected values however the bins are
    // cut.
    for (const int s : plotter.GetSelectedCounts())
        selected += s;
    EXPECT_EQ(selected, 3);
    // Stops the test here, since kNone must not be used as an index in the next check.
    ASSERT_NE(plotter.GetCurrentBin(), CumulativeHistogramPlotter::kNone);
    // Of the three focused rows the first, with value 10, is the current one. A bin's position can
    // differ from the value it holds, so one step of difference is allowed.
    EXPECT_NEAR(plotter.GetBinPositions()[std::size_t(plotter.GetCurrentBin())], 10.0,
                plotter.GetStep());
    RunLoopFor(100ms);
    EXPECT_TRUE(SaveScreenshot(*histogram, "cumulative_histogram.png"));
    table->CloseWindow();
    RunLoopFor(20ms);
}

TEST(CumulativeHistogramGui, DrawingTheCrosshairTwiceLeavesTheBufferAsItWas)
{
    ShownApplication shown;
    NTableReport* table = OpenTable(OneToHundred());
    CumulativeHistogramReport* histogram = OpenHistogram(*table);
    CumulativeHistogramPlotter& plotter = *histogram->GetPlotter();
    ASSERT_GT(plotter.GetBinCount(), 0);
    XPixelBuffer buffer(1200, 1200, 0x00808080u);
    XBufferDrawContext context(buffer, &plotter);
    plotter.DrawInto(context);
    // Taken after the plot is drawn, so the crosshair is combined with real curve pixels and not
    // just with the plain background.
    const std::vector<std::uint32_t> before = buffer.GetPixels();
    // The middle of the axis and its two ends, where the lines run along the border of the plot.
    for (const QPoint& mouse : {plotter.ValueToPoint(50.0, 20.0), plotter.ValueToPoint(1.0, 0.0),
                                plotter.ValueToPoint(100.0, 99.0)})
    {
        QPoint snapped;
        double x = 0;
        double level = 0;
        double h = 0;
        ASSERT_TRUE(plotter.SnapToCurve(mouse, snapped, x, level, h));
        // Both drawings below share this clip. If it changed between them, the second would miss
        // pixels of the first and leave parts of the lines behind.
        context.ClipToView(plotter);
        plotter.DrawCrosshair(context, snapped);
        // Without this check a crosshair that draws nothing would pass the comparison after the
        // second drawing.
        EXPECT_NE(buffer.GetPixels(), before);
        plotter.DrawCrosshair(context, snapped);
        EXPECT_EQ(buffer.GetPixels(), before);
    }
    // Through the window: the crosshair goes on screen and leaves nothing behind.
    PointerAway();
    wxSize size;
    wxWindow* panel = PeerOf(*histogram).GetClientPanel();
    // The baseline is grabbed after the pointer has left, so it holds no crosshair caused by the
    // pointer.
    const std::vector<std::uint32_t> shownBefore = Grab(panel, size);
    // Moves the crosshair without the pointer. The result of the wait is dropped because the
    // expectation after it makes the same comparison and reports a failure.
    plotter.MoveCrosshair(plotter.ValueToPoint(50.0, 20.0));
    (void)RunLoopUntil([&] { return Grab(panel, size) != shownBefore; });
    EXPECT_NE(Grab(panel, size), shownBefore);
    EXPECT_NE(histogram->GetCell()->GetInformation().GetLength(), 0);
    // The unset point takes the crosshair away, after which the panel must equal the baseline
    // pixel for pixel.
    plotter.MoveCrosshair(kUnsetPoint);
    (void)RunLoopUntil([&] { return Grab(panel, size) == shownBefore; });
    EXPECT_EQ(Grab(panel, size), shownBefore);
    table->CloseWindow();
    RunLoopFor(20ms);
}

TEST(CumulativeHistogramGui, ACtrlDragAsksForTheOutsideOfTheDraggedRangeShowingItsBand)
{
    ShownApplication shown;
    NTableReport* table = OpenTable(OneToHundred());
    CumulativeHistogramReport* histogram = OpenHistogram(*table);
    CumulativeHistogramPlotter& plotter = *histogram->GetPlotter();
    // The mode belongs to all plotters together, so ApplyMode is needed to make the open report
    // take it over.
    CumulativeHistogramPlotter::Shared().mode = CumulativeHistogramPlotter::kHistogram;
    histogram->ApplyMode();
    RunLoopFor(200ms);
    PointerAway();
    wxSize size;
    wxWindow* panel = PeerOf(*histogram).GetClientPanel();
    const std::vector<std::uint32_t> idle = Grab(panel, size);
    // The three points share one level, which makes the drag horizontal. They are turned into
    // screen coordinates because the simulated pointer works in those.
    const QPoint from = OnScreen(plotter, plotter.ValueToPoint(30.0, 0.5));
    const QPoint middle = OnScreen(plotter, plotter.ValueToPoint(45.0, 0.5));
    const QPoint to = OnScreen(plotter, plotter.ValueToPoint(60.0, 0.5));
    std::vector<std::uint32_t> during;
    bool finished = false;
    std::string low;
    std::string high;
    bool useLow = false;
    bool useHigh = false;
    // Set up before the drag, since the dialog appears while the drag's steps are being run. The
    // callback copies the fields out while the dialog is up; finished is set last, so it also
    // tells that the button was clicked.
    DialogSteps dialog({[&](QDialog& d)
                        {
                            NString text;
                            d.GetEditField(NDlgChangeSelectionByValue::kLowerId)->GetText(text);
                            low = Text(text);
                            d.GetEditField(NDlgChangeSelectionByValue::kUpperId)->GetText(text);
                            high = Text(text);
                            useLow = d.GetToggleControl(NDlgChangeSelectionByValue::kUseLowerId)
                                         ->IsChecked();
                            useHigh = d.GetToggleControl(NDlgChangeSelectionByValue::kUseUpperId)
                                          ->IsChecked();
                            d.GetPushText(2)->Click();
                            finished = true;
                        }});
    // Counts differing pixels over the shorter of the two images. Before the first grab during is
    // empty and the count is 0.
    const auto changedFromIdle = [&]
    {
        std::size_t count = 0;
        for (std::size_t i = 0; i < idle.size() && i < during.size(); ++i)
            count += during[i] != idle[i] ? 1 : 0;
        return count;
    };
    EventWitness seen;
    // Ctrl is seen to be down before the button is pressed and is let go after the button is up,
    // so the whole drag runs with it. The end condition also waits until no window holds the mouse
    // capture.
    EXPECT_TRUE(RunSteps(
        {
            DoubleClickPause(),
            MoveStep(seen, wxPoint(from.x, from.y)),
            {[] { (void)wxUIActionSimulator().KeyDown(WXK_CONTROL); },
             [] { return wxGetKeyState(WXK_CONTROL); }},
            DownStep(seen),
            MoveStep(seen, wxPoint(middle.x, middle.y)),
            // Held until the band has reached the screen.
            {[] {},
             [&]
             {
                 // Grab sets size before size.y is read. More pixels must change than the panel is
                 // high, so a panel of 400 rows needs at least 401, more than one thin vertical
                 // line gives. The image that passes stays in during for the checks below.
                 during = Grab(panel, size);
                 return changedFromIdle() > std::size_t(size.y);
             }},
            {[&] { EXPECT_TRUE(SaveScreenshot(*histogram, "cumulative_histogram_drag.png")); }},
            MoveStep(seen, wxPoint(to.x, to.y)),
            UpStep(seen),
            {[] { (void)wxUIActionSimulator().KeyUp(WXK_CONTROL); },
             [] { return !wxGetKeyState(WXK_CONTROL); }},
        },
        [&] { return finished && wxWindow::GetCapture() == nullptr; }))
        << "the drag's steps were not all taken";
    // The band reached the screen while the button was held.
    ASSERT_EQ(during.size(), idle.size());
    const std::size_t changed = changedFromIdle();
    EXPECT_GT(changed, std::size_t(size.y)) << "the XOR band shows during the drag";
    // Ctrl exchanges the bounds: the rows below 30 and above 60 are asked for.
    ASSERT_FALSE(low.empty());
    const double h = plotter.GetStep() / 2;
    // Each end of the range moves outwards by half a bin, giving 60 + h and 30 - h. The three
    // steps of tolerance cover the rounding of values to pixels.
    EXPECT_NEAR(std::stod(low), 60.0 + h, 3 * plotter.GetStep());
    EXPECT_NEAR(std::stod(high), 30.0 - h, 3 * plotter.GetStep());
    // Both bounds are in use because neither end of the drag reaches the first value, 1, or the
    // last, 100.
    EXPECT_TRUE(useLow);
    EXPECT_TRUE(useHigh);
    // Later tests in the same process start from the default shared state again.
    CumulativeHistogramPlotter::Shared() = {};
    table->CloseWindow();
    RunLoopFor(20ms);
}
