/*
 * Tests one-dimensional plots of an MS run, from the curve data up to the plot window and its
 * dialogs. A fixture writes a run of computed values and shows it in a pane; an annotation there
 * becomes a curve, the curve's extractor supplies points, a layer keeps those of the shown
 * interval, and the plotter maps them to pixels through its axes. Expected numbers come from the
 * formula that filled the file. Fakes for windows, drawing, message boxes and pointer input
 * install themselves process-wide, so their scope and order matter.
 */
#include "plots1d/Data1d.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationOverlayHost.h"
#include "annotation/CategoryLabel.h"
#include "annotation/Data1dPlotAnnotationManager.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NStr.h"
#include "base/NString.h"
#include "command/CommandHost.h"
#include "command/NCmd.h"
#include "command/NCommandManager.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Charge.h"
#include "msrun/ImageAxes.h"
#include "msrun/Isotope.h"
#include "msrun/MSImageAxes.h"
#include "msrun/SpotsManager.h"
#include "msrun/TagParts.h"
#include "plots1d/ChooseCoordDlg.h"
#include "plots1d/Data1dManager.h"
#include "plots1d/Data1dOverlay.h"
#include "plots1d/Data1dOverlayManager.h"
#include "plots1d/Data1dPlotCell.h"
#include "plots1d/Data1dPlotDialogs.h"
#include "plots1d/Data1dPlotPane.h"
#include "plots1d/Data1dPlotPlotter.h"
#include "plots1d/Data1dPlotReport.h"
#include "plots1d/DiskDataExtractor.h"
#include "plots1d/DrawingPointInfoContainer.h"
#include "plots1d/EditDataDialog.h"
#include "plots1d/IntervalMouseTask.h"
#include "plots1d/MultiLevelDataExtractor.h"
#include "plots1d/Plot1dCoordinates.h"
#include "plots1d/Plot1dHooks.h"
#include "plots1d/PositionLabelLayout.h"
#include "plots1d/ScrollData1dPlotWithTextRootView.h"
#include "prefs/SharedCategoryData.h"
#include "resources/ResourceRegistry.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/ChooseIntervalFunction.h"
#include "ui/QControl.h"
#include "ui/QEditField.h"
#include "ui/QFont.h"
#include "ui/QMessage.h"
#include "ui/QTableControl.h"
#include "view/GlobalColorTable.h"
#include "view/NPlotterAxe.h"
#include "view/NPlotterPane.h"
#include "view/QDrawContext.h"
#include "view/QViewServices.h"

// While ViewFakes.h is read, its TestPane takes the name ViewTestPane, which leaves TestPane free
// for the headers that follow. The macro has to go right after the include, or it would rename
// those as well.
#define TestPane ViewTestPane
#include "ViewFakes.h"
#undef TestPane

#include "FakeControlPeer.h"
#include "FakeTablePeer.h"
#include "FakeWindowPeer.h"
#include "GelPaneWorld.h"
#include "LabelAnswers.h"
#include "MessageRecorder.h"
#include "PaneMouseScript.h"
#include "ScansFiles.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int kWidth = 40;
constexpr int kScans = 1000;

// Column x starts at 131 x and grows by 17 a scan, wrapping at 5000. Column 10 runs 1310, 1327,
// 1344 and so on up to 4999 at scan 217, then goes on from 16 at scan 218. Expected intensities in
// the tests are computed with this same function, so changing it moves many of the positions that
// are hit below.
std::int32_t Value(int x, int y)
{
    return (x * 131 + y * 17) % 5000;
}

/// The scripted answer to the merge question: Sum, counted.
int g_questions = 0;
std::string g_message;
// Called in place of the merge dialog. It counts the calls and keeps the message, so a test can
// prove both that a question was asked and that none was. Code 3 is the function whose name reads
// back as Sum, and returning true means the user confirmed.
bool AnswerSum(bool, const NString& message, int& code)
{
    ++g_questions;
    g_message = message.GetText();
    code = 3;
    return true;
}

/// An MS-Run of known values with m/z 400 + 0.5 x and retention time 60 + 2 y, shown in a pane
/// with the real annotation layer.
class CurveWorld : public ::testing::Test
{
protected:
    // The answer to the merge question is swapped in the initialiser list and the old one kept for
    // the destructor. The registry, the annotation model and the overlay factories come before the
    // run is opened and its pane shown, because the pane gets its annotation layer from those
    // factories.
    CurveWorld() : m_previousAnswer(InstallIntervalFunctionAnswer(AnswerSum))
    {
        g_questions = 0;
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        InstallAnnotationOverlays();
        gel = Open("known.ims", kWidth, kScans);
        pane = ShowPane(*gel, clip, pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
    }
    // The pane goes before the run it shows, and both go before the annotation hooks and the
    // category registry that their annotations use. The previous merge answer is put back last.
    ~CurveWorld() override
    {
        pane.reset();
        gel.Release();
        (void)PaneAnnotationLayer::InstallFactory(nullptr);
        (void)AnnotationOverlayHost::Install(nullptr);
        DestroyCategoryRegistry();
        (void)InstallIntervalFunctionAnswer(m_previousAnswer);
    }

    // Writes a file of the given size into the temporary folder and opens it with axes that make
    // column x m/z 400 + 0.5 x and row y time 60 + 2 y. The width and height are free, so a test
    // can also ask for a run of a single scan.
    Ptr<Gel> Open(const std::string& name, int width, int height)
    {
        WriteIms(folder / name, width, height, Value);
        Ptr<Gel> run = OpenRun(folder / name);
        auto axis = [](double origin, double step, int size, int unit)
        {
            auto a = std::make_unique<ImageAxes::AxisWithArrayImplementation>();
            for (int i = 0; i < size; ++i)
                (void)a->GetValues().Add(origin + step * i);
            a->SetUnit(unit);
            return a;
        };
        auto axes = std::make_unique<MSImageAxes>();
        axes->SetXAxis(axis(400.0, 0.5, width, 8));
        axes->SetYAxis(axis(60.0, 2.0, height, 7));
        run->SetAxes(std::move(axes));
        return run;
    }

    // Creates an annotation on the run and returns the overlay that the pane made for it; curves
    // are built from this overlay, not from the annotation. The pane must be open, and the
    // reference is valid just as long as the pane is.
    OverlayAnnotation& Object(const QRect& rect)
    {
        Annotation* a = Annotation::CreateAt(*gel->GetAnnotationManager(), rect, nullptr);
        return *OverlayAnnotationManager::Of(*pane)->GetContainer()->GetOverlay(a->GetIndex());
    }

    static std::string Text(const NString& s) { return s.GetText(); }

    // Members are destroyed in reverse order, so the palettes and the sheet host declared first
    // outlive the run and the pane. The clip view stands before the pane, which is shown in it.
    ProgramPalettes palettes;
    TestSheetHost sheetHost;
    IdlePump pump;
    TempFolder folder;
    Ptr<Gel> gel;
    ClipView clip{QPoint(128, 96)};
    std::unique_ptr<GelPane> pane;

private:
    IntervalFunctionAnswer m_previousAnswer;
};

} // namespace

// A one-column object is not merged and asks nothing; a two-column one asks once. Both become
// plot objects, take the palette in turn, and are extracted at once into their pyramid.
TEST_F(CurveWorld, ChromatogramCurvesOfThinAndThickObjects)
{
    Data1dManager curves(Data1d::kChromatogram, nullptr, 0, 0, 0);
    // Function -1 leaves the choice open. For a rectangle one column wide there is nothing to
    // merge, so no question follows and the function stays -1.
    Data1d& thin = curves.AddCurveForOverlay(Object(QRect(10, 0, 10, kScans - 1)), -1);
    EXPECT_EQ(g_questions, 0);
    EXPECT_EQ(thin.GetFunction(), -1);
    EXPECT_FALSE(thin.IsMerged());
    EXPECT_EQ(curves.GetMergedUnit(), 8);
    // The zeros given to the constructor are replaced when the first curve is added: the units
    // then come from the axes of the curve's run.
    EXPECT_EQ(curves.GetAbscissaUnit(), 7);
    EXPECT_EQ(curves.GetOrdinateUnit(), 11);
    NString text;
    // The "Plot1d" label numbers the plot objects.
    thin.GetObjectName(text);
    EXPECT_EQ(Text(text), "1");
    thin.GetRangeText(text);
    EXPECT_EQ(Text(text), "405 m/z");
    EXPECT_EQ(thin.GetColor(), QColor(0, 0, 255));
    EXPECT_EQ(thin.GetFullLow(), 60.0);
    EXPECT_EQ(thin.GetFullHigh(), 60.0 + 2 * (kScans - 1));
    // A tenth of the 2 seconds between scans; the axes use it as the smallest step they may divide
    // into.
    EXPECT_DOUBLE_EQ(thin.GetMinimumStep(), 0.2);

    // The extractor holds the curve at several resolutions. Level 0 has a value for each scan, and
    // coarser levels follow for intervals that would put more points than pixels into the plot.
    const auto& pyramid = dynamic_cast<MultiLevelDataExtractor&>(*thin.GetExtractor());
    ASSERT_EQ(pyramid.GetYLevels().size(), 4u);
    for (int y = 0; y < kScans; ++y)
        ASSERT_EQ(pyramid.GetYLevels()[0][std::size_t(y)], Value(10, y));

    // Two columns have to be merged into one curve, so -1 now leads to the question, and its
    // answer 3 becomes the curve's function.
    Data1d& thick = curves.AddCurveForOverlay(Object(QRect(10, 0, 11, kScans - 1)), -1);
    EXPECT_EQ(g_questions, 1);
    EXPECT_EQ(g_message, "Choose how to merge the interval for annotation '2'.");
    EXPECT_EQ(thick.GetFunction(), 3);
    EXPECT_TRUE(thick.IsMerged());
    thick.GetRangeText(text);
    EXPECT_EQ(Text(text), "405-405.5 m/z");
    thick.GetFunctionName(text);
    EXPECT_EQ(Text(text), "Sum");
    EXPECT_EQ(thick.GetColor(), QColor(0, 128, 0));
    // The whole run at 400 pixels gets the 500-point level.
    std::vector<double> x;
    std::vector<double> y;
    // 1000 scans do not fit 400 pixels, so the level with half the points is used. A point there
    // is the larger of two neighbouring scans: 1310 + 1441 = 2751 for scan 0 and 1327 + 1458 =
    // 2785 for scan 1, so the first value is 2785. Keeping the maximum means that a narrow peak
    // survives the reduction.
    thick.GetExtractor()->Extract(thick.GetFullLow(), thick.GetFullHigh(), 400, x, y);
    ASSERT_EQ(y.size(), 500u);
    EXPECT_EQ(y[0], std::max(Value(10, 0) + Value(11, 0), Value(10, 1) + Value(11, 1)));

    // A copy has its own pyramid; the list's range spans the curves.
    Data1d copy(thick);
    // Two curves sharing an extractor would change each other when one of them is prepared again.
    EXPECT_NE(copy.GetExtractor(), thick.GetExtractor());
    double low = 0;
    double high = 0;
    curves.GetFullRange(low, high);
    EXPECT_EQ(low, 60.0);
    EXPECT_EQ(high, 60.0 + 2 * (kScans - 1));
    EXPECT_DOUBLE_EQ(curves.GetMinimumStep(), 0.2);

    // The pane closes: its overlays go, and the curves with them at the next refresh.
    pane.reset();
    // A curve does not own its overlay. When the pane closes, the pointer is cleared, and
    // UpdateFromObject answers false, which is the sign for its owner to drop the curve.
    EXPECT_EQ(thin.GetObject(), nullptr);
    EXPECT_FALSE(thin.UpdateFromObject());
}

// A mass spectrum answers a repeated request from its last read, even once the file is gone; a
// new request that cannot read leaves the caller's arrays as they were.
TEST_F(CurveWorld, MassSpectrumKeepsItsLastRead)
{
    Data1dManager curves(Data1d::kMassSpectrum, nullptr, 0, 0, 0);
    // Function 0 merges by the maximum, as the comparison with three scans below shows, and being
    // given it asks no question.
    Data1d& curve = curves.AddCurveForOverlay(Object(QRect(0, 100, kWidth - 1, 102)), 0);
    EXPECT_EQ(curves.GetMergedUnit(), 7);
    EXPECT_EQ(curves.GetAbscissaUnit(), 8);
    // Values outside the image take the end on their side.
    std::vector<double> wide;
    std::vector<double> wideY;
    // 100 and 9000 lie beyond both ends of the m/z axis, so the request is narrowed to columns 0
    // to 39 and gives 40 points from 400 to 419.5.
    curve.GetExtractor()->Extract(100.0, 9000.0, kWidth, wide, wideY);
    ASSERT_EQ(wide.size(), std::size_t(kWidth));
    EXPECT_EQ(wide.front(), 400.0);
    EXPECT_EQ(wide.back(), 400.0 + 0.5 * (kWidth - 1));

    std::vector<double> x;
    std::vector<double> y;
    // m/z 402 is column 4 and 410 is column 20, which makes 17 points for 17 pixels. The first is
    // the largest of 524 + 1700, 524 + 1717 and 524 + 1734, so 2258.
    curve.GetExtractor()->Extract(402.0, 410.0, 17, x, y);
    ASSERT_EQ(x.size(), 17u);
    EXPECT_EQ(x.front(), 402.0);
    EXPECT_EQ(x.back(), 410.0);
    EXPECT_EQ(y[0], std::max({Value(4, 100), Value(4, 101), Value(4, 102)}));

    // With the file removed, an answer can come just from memory. This is what tells a kept read
    // from a second read that happens to give the same numbers.
    ASSERT_EQ(std::remove((folder / "known.ims").c_str()), 0);
    std::vector<double> again;
    std::vector<double> againY;
    curve.GetExtractor()->Extract(402.0, 410.0, 17, again, againY);
    EXPECT_EQ(again, x);
    EXPECT_EQ(againY, y);
    std::vector<double> other{1.0};
    std::vector<double> otherY{2.0};
    // The upper end differs from the kept request by one unit of m/z, so a read is needed and
    // fails. The arrays were filled with 1 and 2 beforehand to show that a failed read does not
    // touch them.
    curve.GetExtractor()->Extract(402.0, 411.0, 17, other, otherY);
    EXPECT_EQ(other, std::vector<double>{1.0});
    EXPECT_EQ(otherY, std::vector<double>{2.0});
    // Prepared again (the object changed), the curve reads anew.
    curve.GetExtractor()->Prepare();
    // The interval is the one answered from memory before. After Prepare that read is forgotten,
    // so the same request now fails and the array still holds 1.
    curve.GetExtractor()->Extract(402.0, 410.0, 17, other, otherY);
    EXPECT_EQ(other, std::vector<double>{1.0});
}

// A one-scan MS-Run: the step between scans stays 1, every position is the first.
TEST_F(CurveWorld, OneScanRunKeepsAFiniteStep)
{
    // The pane has to close before the run it shows is replaced, and the new pane is opened on the
    // new run afterwards.
    pane.reset();
    gel = Open("one.ims", 8, 1);
    pane = ShowPane(*gel, clip, pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
    Data1dManager curves(Data1d::kChromatogram, nullptr, 0, 0, 0);
    Data1d& curve = curves.AddCurveForOverlay(Object(QRect(2, 0, 3, 0)), 0);
    // With one scan there is no distance to a neighbour to derive a step from. A step of 0 would
    // later divide an axis into endless ticks, so 1 is used.
    EXPECT_EQ(curve.GetMinimumStep(), 1.0);
    std::vector<double> x;
    std::vector<double> y;
    curve.GetExtractor()->Extract(curve.GetFullLow(), curve.GetFullHigh(), 100, x, y);
    // The whole range starts and ends at 60, and the extractor still gives one point: time 60 with
    // the larger of 2 x 131 = 262 and 3 x 131 = 393.
    EXPECT_EQ(x, std::vector<double>{60.0});
    EXPECT_EQ(y, std::vector<double>{double(std::max(Value(2, 0), Value(3, 0)))});
}

// A one-column object collects the peaks and annotations on its column, which the plot can
// select; a thicker object collects nothing.
TEST_F(CurveWorld, ThinObjectCollectsWhatLiesOnItsLine)
{
    auto* peak = new Isotope();
    peak->SetPositionAndBox(QPoint(10, 300), QRect(8, 299, 12, 301));
    NDynamicArray<BaseSpot*> peaks;
    peaks.Add(peak);
    gel->GetSpotsManager()->AddSpots(peaks, false);
    auto* away = new Isotope();
    away->SetPositionAndBox(QPoint(20, 300), QRect(18, 299, 22, 301));
    // The list is emptied before it is used again; otherwise the first peak would be handed to the
    // manager a second time.
    peaks.SetCount(0);
    peaks.Add(away);
    gel->GetSpotsManager()->AddSpots(peaks, false);
    // Spots of the run get their overlays in the pane through this call. A curve collects
    // overlays, so without it there would be none to find for the new peaks.
    pane->GetSpotOverlays().SyncOverlays();
    OverlayAnnotation& mark = Object(QRect(10, 500, 10, 500));
    (void)Object(QRect(30, 500, 30, 500));

    // The peaks and marks exist before the curve is made, because the curve gathers what lies on
    // its column when it is added. The second isotope, with a box from column 18 to 22, and the
    // mark on column 30 must stay out.
    Data1dManager curves(Data1d::kChromatogram, nullptr, 0, 0, 0);
    Data1d& thin = curves.AddCurveForOverlay(Object(QRect(10, 0, 10, kScans - 1)), -1);
    ASSERT_EQ(thin.GetPeaks().GetCount(), 1);
    EXPECT_EQ(thin.GetPeaks()[0], pane->GetSpotOverlays().GetOverlayOf(*peak));
    bool hasMark = false;
    for (OverlayAnnotation* a : thin.GetAnnotations())
        hasMark = hasMark || a == &mark;
    EXPECT_TRUE(hasMark);
    EXPECT_EQ(thin.GetAnnotations().GetCount(), 2); // the mark and the object itself

    // Selection goes through the list of curves to the overlays of the pane, so what is selected
    // in the plot is selected on the image too.
    curves.SelectAllPeaks(true);
    curves.SelectAllAnnotations(true);
    EXPECT_TRUE(thin.GetPeaks()[0]->IsSelected());
    EXPECT_TRUE(mark.IsSelected());
    curves.SelectAllAnnotations(false);
    EXPECT_FALSE(mark.IsSelected());

    // The rectangle still contains column 10 with its peak and its mark, yet a merged curve
    // belongs to no single column, so it collects neither.
    Data1d& thick = curves.AddCurveForOverlay(Object(QRect(10, 0, 11, kScans - 1)), 0);
    EXPECT_EQ(thick.GetPeaks().GetCount(), 0);
    EXPECT_EQ(thick.GetAnnotations().GetCount(), 0);
}

// The curve palette, written for comparison from outside.
TEST(Data1dManager, PaletteCyclesThroughNineColours)
{
    // The colours are written as plain numbers, a row for each entry, so the table can be compared
    // by another tool. The checks below pin the two ends of the palette.
    std::ofstream out(OutputFolder() / "plot1d-palette.tsv");
    out << "index\tred\tgreen\tblue\n";
    for (std::size_t i = 0; i < Data1dManager::kPalette.size(); ++i)
    {
        const QColor& c = Data1dManager::kPalette[i];
        out << i << '\t' << int(c.red) << '\t' << int(c.green) << '\t' << int(c.blue) << '\n';
    }
    EXPECT_EQ(Data1dManager::kPalette[0], QColor(0, 0, 255));
    EXPECT_EQ(Data1dManager::kPalette[8], QColor(192, 192, 0));
}

namespace
{
/// View services answering "AxisInverted" on while they live.
class VerticalSpectra : public QViewServices
{
public:
    // Installing returns the services that were active, and the destructor puts them back. Objects
    // of this class must therefore be nested, the last made being the first to go.
    VerticalSpectra() : m_previous(Install(this)) {}
    VerticalSpectra(const VerticalSpectra&) = delete;
    VerticalSpectra& operator=(const VerticalSpectra&) = delete;
    ~VerticalSpectra() override { (void)Install(m_previous); }

    QCursor::State SetTableCursor(int) override { return {}; }
    bool IsSelectionOutlinerOn() override { return true; }
    bool AreMassSpectraVertical() override { return true; }
    void OnGridRelaidOut(NGridPane&) override {}
    bool MaySwitchLastMove(NGridPane&) override { return true; }

private:
    QViewServices* m_previous;
};
} // namespace

// The units swap with "AxisInverted"; a copied list keeps its curves, colours and count.
TEST_F(CurveWorld, UnitsFollowTheOrientationAndListsCopy)
{
    struct Case
    {
        int kind;
        bool inverted;
        int merged;
        int abscissa;
    };
    // Kind 1 is the chromatogram, which merges m/z (8) and runs along time (7); kind 0 is the
    // spectrum with the reverse. Turning the axes swaps the two units of either kind, so an
    // inverted chromatogram has the units of a normal spectrum.
    for (const Case& c :
         {Case{1, false, 8, 7}, Case{0, false, 7, 8}, Case{1, true, 7, 8}, Case{0, true, 8, 7}})
    {
        std::unique_ptr<VerticalSpectra> vertical;
        if (c.inverted)
            vertical = std::make_unique<VerticalSpectra>();
        Data1dManager curves(c.kind, nullptr, 0, 0, 0);
        curves.SetUnitsFromMSRun(gel.Get());
        EXPECT_EQ(curves.GetMergedUnit(), c.merged) << c.kind << " " << c.inverted;
        EXPECT_EQ(curves.GetAbscissaUnit(), c.abscissa) << c.kind << " " << c.inverted;
        // Without a run there are no axes to ask, and the units fall back to 0.
        curves.SetUnitsFromMSRun(nullptr);
        EXPECT_EQ(curves.GetMergedUnit(), 0);
    }

    Data1dManager curves(Data1d::kChromatogram, nullptr, 0, 0, 0);
    (void)curves.AddCurveForOverlay(Object(QRect(3, 0, 3, kScans - 1)), -1);
    (void)curves.AddCurveForOverlay(Object(QRect(5, 0, 5, kScans - 1)), -1);
    Data1dManager copy(Data1d::kMassSpectrum, nullptr, 0, 0, 0);
    // The target starts as a mass spectrum and takes over the kind of its source. Its curves are
    // objects of their own that point to the same overlays, so an edit of the copy leaves the
    // source alone.
    copy.CopyFrom(curves, false, true);
    EXPECT_EQ(copy.GetKind(), Data1d::kChromatogram);
    ASSERT_EQ(copy.GetCount(), 2);
    // The count of curves ever added is copied too. The next curve's colour is chosen by it, so a
    // copy goes on in the palette where its source stopped.
    EXPECT_EQ(copy.GetAddedCount(), 2);
    EXPECT_EQ(copy.GetCurve(1).GetColor(), QColor(0, 128, 0));
    EXPECT_EQ(copy.GetCurve(1).GetObject(), curves.GetCurve(1).GetObject());
    EXPECT_NE(&copy.GetCurve(1), &curves.GetCurve(1));
    copy.Clear();
    EXPECT_TRUE(copy.IsEmpty(false));
    // Clearing sets the modified flag, which tells the owner of the layers that they no longer
    // match the list.
    EXPECT_TRUE(copy.IsModified());
}

// Curve layers over a chromatogram of known values: the points of an interval and their range,
// the stretch of each curve to the plot's height, the snapped positions and the line drawn.
namespace
{
using CurveLayers = CurveWorld;

/// A plot of 512 x 200 pixels whose intensity axis runs (1000, 0) downwards, as a plot with a
/// horizontal data axis sets it.
struct PlotAxes
{
    // The size comes first and the scale is computed after each range, because the mapping from
    // values to pixels depends on both. The intensity range is given as 5000 to 0, so larger
    // intensities get smaller pixel numbers and lie higher up. The data step 0.2 is that of the
    // test runs' scans.
    PlotAxes()
    {
        plot.SetSize(QPoint(512, 200));
        Data().SetRange(60.0, 2058.0, 0.2);
        Data().ComputeScale();
        Intensity().SetRange(5000.0, 0.0, 1.0);
        Intensity().ComputeScale();
    }
    NPlotterAxe& Data() { return *plot.GetFirstAxis(); }
    NPlotterAxe& Intensity() { return *plot.GetSecondAxis(); }

    NPlotterPane plot{nullptr, &NPlotterPane::NewHorizontalAxis, &NPlotterPane::NewVerticalAxis,
                      true};
};

/// Logs the lines drawn.
class LineLog : public QDrawContext
{
public:
    // There is no view behind this context, so the drawing calls made by the layer end in the two
    // lists and nothing reaches a screen.
    LineLog() : QDrawContext(nullptr) {}
    void SetPenRGB(const QColor& color, int) override { pens.push_back(color); }
    void DrawLine(const QPoint& from, const QPoint& to) override { lines.push_back({from, to}); }
    void FillRectRGB(const QRect&, const QColor&) override {}

    std::vector<QColor> pens;
    std::vector<std::pair<QPoint, QPoint>> lines;
};
} // namespace

TEST_F(CurveLayers, UpdateKeepsThePointsOfTheIntervalAndTheirRange)
{
    Data1dManager curves(Data1d::kChromatogram, nullptr, 0, 0, 0);
    Data1d& curve = curves.AddCurveForOverlay(Object(QRect(10, 0, 10, kScans - 1)), -1);
    Data1dOverlay layer(curve);
    // The third argument is the length in pixels, which decides the resolution. 1000 pixels for
    // about 51 scans keeps each scan as a point of its own.
    ASSERT_TRUE(layer.Update(100.0, 200.0, 1000));
    const std::vector<double>& x = layer.GetX();
    ASSERT_FALSE(x.empty());
    // The point before the interval is the first drawn: scan 19 at 98.
    ASSERT_LT(layer.GetFirst(), int(x.size()));
    // The first point kept lies before the interval: 60 + 2 x 19 = 98. With it the line enters the
    // plot from its edge instead of starting at the first point inside.
    EXPECT_EQ(x[std::size_t(layer.GetFirst())], 98.0);
    // The expected range is worked out from the formula over the same scans: 1310 + 17 x 19 = 1633
    // at the low end and 1310 + 17 x 70 = 2500 at the high end, without a wrap in between.
    double low = 1e300;
    double high = -1e300;
    for (int scan = 19; scan <= 70; ++scan)
    {
        low = std::min(low, double(Value(10, scan)));
        high = std::max(high, double(Value(10, scan)));
    }
    EXPECT_EQ(layer.GetLow(), low);
    EXPECT_EQ(layer.GetHigh(), high);
    EXPECT_FALSE(layer.Update(100.0, 200.0, 1000)) << "a clean layer asks nothing";

    // An interval before every point: no range.
    layer.SetDirty(true);
    // The interval ends at 50, before the first scan at 60, so there is no point to take a range
    // from. The range becomes (0, 0) instead of keeping the values of the last update.
    ASSERT_TRUE(layer.Update(0.0, 50.0, 1000));
    EXPECT_EQ(layer.GetLow(), 0.0);
    EXPECT_EQ(layer.GetHigh(), 0.0);

    // The manager's range spans its layers; a list without curves gives (0, 0).
    Data1dManager none(Data1d::kChromatogram, nullptr, 0, 0, 0);
    Data1dOverlayManager empty(none);
    // The variables still hold the range of the first curve, so the zeros prove that the call
    // writes its results even without a layer.
    empty.IntensityRange(low, high);
    EXPECT_EQ(low, 0.0);
    EXPECT_EQ(high, 0.0);
    (void)curves.AddCurveForOverlay(Object(QRect(30, 0, 30, kScans - 1)), -1);
    // Building the layers also clears the list's modified flag: from here on layers and curves
    // match until the list changes again.
    Data1dOverlayManager layers(curves);
    EXPECT_FALSE(curves.IsModified());
    ASSERT_EQ(layers.GetCount(), 2);
    EXPECT_TRUE(layers.Update(100.0, 200.0, 1000));
    layers.IntensityRange(low, high);
    // Column 30 wraps inside the interval: scan 62 gives 3930 + 1054 = 4984 and scan 63 gives 5001
    // - 5000 = 1. The common range has to take in both this curve and column 10 with its 1633 to
    // 2500.
    EXPECT_EQ(low, std::min(layers.GetOverlay(0).GetLow(), layers.GetOverlay(1).GetLow()));
    EXPECT_EQ(high, std::max(layers.GetOverlay(0).GetHigh(), layers.GetOverlay(1).GetHigh()));
    curves.GetCurve(1).SetVisible(false);
    layers.SetDirty(true);
    EXPECT_TRUE(layers.Update(300.0, 400.0, 1000));
    // The layer of a hidden curve stays dirty, so it is brought up to date as soon as the curve is
    // shown again, and no time is spent on it before.
    EXPECT_TRUE(layers.GetOverlay(1).IsDirty()) << "hidden curves are not updated";
}

TEST_F(CurveLayers, EachCurveIsStretchedToThePlotsHeightUnlessScalesAreCommon)
{
    Data1dManager curves(Data1d::kChromatogram, nullptr, 0, 0, 0);
    Data1dOverlay layer(curves.AddCurveForOverlay(Object(QRect(10, 0, 10, kScans - 1)), -1));
    ASSERT_TRUE(layer.Update(100.0, 200.0, 1000));
    PlotAxes axes;
    const NPlotterAxe& intensity = axes.Intensity();
    const int top = intensity.ValueToPixel(5000.0);
    const int bottom = intensity.ValueToPixel(0.0);
    ASSERT_LT(top, bottom);
    // The curve fills just a part of the axis, 1633 to 2500 of 0 to 5000. Its own lowest and
    // highest values are mapped first, so that the stretch can be checked at its two fixed points.
    const int lowPixel = intensity.ValueToPixel(layer.GetLow());
    const int highPixel = intensity.ValueToPixel(layer.GetHigh());
    EXPECT_EQ(layer.Stretch(lowPixel, intensity, false), bottom);
    EXPECT_EQ(layer.Stretch(highPixel, intensity, false), top);
    const int middle = (lowPixel + highPixel) / 2;
    // Between the two fixed points the stretch is linear, so the middle goes to the middle; the
    // pixel of tolerance is for integer rounding. With common scales the pixel comes back
    // unchanged.
    EXPECT_NEAR(layer.Stretch(middle, intensity, false), (top + bottom) / 2, 1);
    EXPECT_EQ(layer.Stretch(middle, intensity, true), middle);

    // A flat curve lies on the lower bound.
    layer.SetDirty(true);
    // An interval without points has low = high = 0. The stretch would divide by the height of the
    // curve, so this case needs its own answer, the lower end of the axis.
    ASSERT_TRUE(layer.Update(0.0, 50.0, 1000));
    EXPECT_EQ(layer.Stretch(middle, intensity, false), bottom);
}

TEST_F(CurveLayers, SnapTakesTheNearestPositionOrTheEndsWithinATenThousandth)
{
    Data1dManager curves(Data1d::kChromatogram, nullptr, 0, 0, 0);
    Data1dOverlay layer(curves.AddCurveForOverlay(Object(QRect(10, 0, 10, kScans - 1)), -1));
    EXPECT_EQ(layer.SnapValue(100.0), Data1dOverlay::kNoValue) << "no points yet";
    // 2000 pixels are enough for each of the 1000 scans, so the positions to snap to are exactly
    // 60, 62, 64 and so on up to 2058.
    ASSERT_TRUE(layer.Update(60.0, 2058.0, 2000));
    ASSERT_EQ(layer.GetX().size(), std::size_t(kScans));
    // Between points the nearer one wins: 100.9 is 0.9 from 100 and 1.1 from 102. Outside, a value
    // counts as the end just when it is off by less than 0.0001, which forgives rounding: 59.99995
    // snaps to 60, while 59.9 gives no value.
    const struct
    {
        double value;
        double expected;
    } cases[] = {{100.9, 100.0},
                 {101.1, 102.0},
                 {60.0, 60.0},
                 {59.99995, 60.0},
                 {59.9, Data1dOverlay::kNoValue},
                 {2058.00005, 2058.0},
                 {2058.1, Data1dOverlay::kNoValue}};
    for (const auto& c : cases)
        EXPECT_EQ(layer.SnapValue(c.value), c.expected) << c.value;

    Data1dOverlayManager layers(curves);
    // The manager has layers of its own, separate from the one updated above, and they hold no
    // points until their first update.
    EXPECT_EQ(layers.SnapValue(100.9), Data1dOverlay::kNoValue) << "not updated yet";
    ASSERT_TRUE(layers.Update(60.0, 2058.0, 2000));
    EXPECT_EQ(layers.SnapValue(100.9), 100.0);
}

TEST_F(CurveLayers, TheLineRunsFromThePointBeforeTheIntervalToTheFirstPointAfterIt)
{
    Data1dManager curves(Data1d::kChromatogram, nullptr, 0, 0, 0);
    Data1d& curve = curves.AddCurveForOverlay(Object(QRect(10, 0, 10, kScans - 1)), -1);
    Data1dOverlay layer(curve);
    ASSERT_TRUE(layer.Update(100.0, 200.0, 1000));
    PlotAxes axes;
    LineLog log;
    layer.Draw(log, QRect(0, 0, 511, 199), axes.Data(), axes.Intensity(), true,
               Data1dOverlay::kCentered, true, false);
    ASSERT_EQ(log.pens.size(), 1u);
    EXPECT_EQ(log.pens[0], curve.GetColor());
    // Scans 19 (98) to 70 (200): 51 segments, without steps (no spectra file).
    ASSERT_EQ(log.lines.size(), 51u);
    // The expected pixel takes the intensity straight from the axis, without Stretch, so the lines
    // match just when the curve is drawn on the common scale.
    const auto pixel = [&axes](int scan)
    {
        return QPoint(axes.Data().ValueToPixel(60.0 + 2 * scan),
                      axes.Intensity().ValueToPixel(Value(10, scan)));
    };
    EXPECT_EQ(log.lines.front().first, pixel(19));
    EXPECT_EQ(log.lines.back().second, pixel(70));

    // The nearest point of the manager, in (data, intensity) pixels.
    Data1dOverlayManager layers(curves);
    ASSERT_TRUE(layers.Update(100.0, 200.0, 1000));
    QPoint found;
    // The pointer is one pixel off the point in both directions. The result is the index of the
    // curve in the list, and the point found comes back with the data pixel first and the
    // intensity pixel second.
    EXPECT_EQ(layers.NearestCurvePoint(pixel(40) + QPoint(1, 1), axes.Data(), axes.Intensity(),
                                       true, true, found),
              0);
    EXPECT_EQ(found, pixel(40));
    // A point far from the curve gives -1, which callers must check before they use the index or
    // the returned point.
    EXPECT_EQ(layers.NearestCurvePoint(QPoint(-100, -100), axes.Data(), axes.Intensity(), true,
                                       true, found),
              -1);
}

// The plot window over window fakes: the orientation rule, the intensity scale, the position
// markers and the switch of orientation.
namespace
{
/// Window peers whose static controls (the placeholders) exist, sized as bound.
class PlaceholderPeers : public FakePeerFactory
{
public:
    // The plot window looks for the placeholders of its dialog template to put its plot and bars
    // there. The base class makes just the window's peer, so a control is added here for each
    // entry of the template before the window goes on with its construction.
    std::unique_ptr<QWindowPeer> Create(QBaseWindow& window, const QWindowResource& resource,
                                        QBaseWindow* parent) override
    {
        auto peer = FakePeerFactory::Create(window, resource, parent);
        if (const DialogTemplate* dialog = ResourceRegistry::Dialog(resource.GetIdentifier()))
            for (const ControlTemplate& control : dialog->controls)
            {
                auto* placeholder = new FakeControlPeer();
                // Dialog units become pixels with a font of 6 by 13: a quarter of the width and an
                // eighth of the height, so a control of 40 by 16 units is 60 by 26 pixels.
                placeholder->size = QPoint(control.cx * 6 / 4, control.cy * 13 / 8);
                (void)new QControl(&window, QControl::kCaption, control.id, placeholder);
            }
        return peer;
    }
};

// Opens plot windows without a display. The reports are the last member and so are destroyed
// first, while the peer factories still live; all of this happens before the base fixture closes
// the pane and the run that the curves point to.
class CurvePlots : public CurveWorld
{
protected:
    /// A window of the chromatogram of column 10 (and of 30 with two), its whole range shown.
    Data1dPlotReport& OpenPlot(int curveCount = 1)
    {
        // The curves are added before the window gets the list, and CurvesChanged follows, so the
        // window builds its layers and takes the whole range once. The fixture owns the window;
        // the caller gets a reference. Both columns are one wide, so no merge question comes up.
        auto curves = std::make_unique<Data1dManager>(Data1d::kChromatogram, nullptr, 0, 0, 0);
        (void)curves->AddCurveForOverlay(Object(QRect(10, 0, 10, kScans - 1)), -1);
        if (curveCount > 1)
            (void)curves->AddCurveForOverlay(Object(QRect(30, 0, 30, kScans - 1)), -1);
        auto* report = new ChromatogramPlotReport(nullptr, NStr("Chromatogram"), 2);
        m_reports.emplace_back(report);
        report->SetCurves(std::move(curves));
        report->CurvesChanged();
        return *report;
    }

    FakeRootPanePeerFactory rootPeers;
    PlaceholderPeers windowPeers;
    std::vector<std::unique_ptr<Data1dPlotReport>> m_reports;
};

/// Logs filled triangles and lines with their raster mode.
class MarkLog : public QDrawContext
{
public:
    MarkLog() : QDrawContext(nullptr) {}
    void SetPenRGB(const QColor&, int) override {}
    void DrawLine(const QPoint& from, const QPoint& to) override
    {
        // The raster mode in force is stored with the line, because a line drawn in xor mode is
        // removed by drawing it again, and tests have to tell it from a plain one.
        lines.push_back({from, to, m_mode});
    }
    void FillRectRGB(const QRect&, const QColor&) override {}
    void SetRasterMode(int mode) override { m_mode = mode; }
    void FillPolygonRGB(const QPoint* points, int count, const QColor&, const QColor&, int) override
    {
        triangles.emplace_back(points, points + count);
    }

    struct Line
    {
        QPoint from;
        QPoint to;
        int mode;
    };
    std::vector<Line> lines;
    std::vector<std::vector<QPoint>> triangles;

private:
    int m_mode = kModeCopy;
};
} // namespace

TEST_F(CurvePlots, TheOrientationRuleChoosesTheWindowAndTheDataAxis)
{
    // The rule in two steps: the tall window is used when exactly one of the two holds, a
    // chromatogram or inverted axes, and the data axis is horizontal in the other window. An
    // inverted spectrum is therefore shown like a normal chromatogram.
    const struct
    {
        bool inverted;
        int kind;
        bool tallWindow;
        bool horizontalData;
    } cases[] = {{false, Data1d::kMassSpectrum, false, true},
                 {false, Data1d::kChromatogram, true, false},
                 {true, Data1d::kMassSpectrum, true, false},
                 {true, Data1d::kChromatogram, false, true}};
    std::ofstream out(OutputFolder() / "plot1d-orientation.tsv");
    out << "AxisInverted\tkind\twindow\thorizontalData\n";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.inverted) + " " + std::to_string(c.kind));
        EXPECT_EQ(UsesChromatogramWindow(c.kind, c.inverted), c.tallWindow);
        EXPECT_EQ(IsDataHorizontal(c.kind, c.inverted), c.horizontalData);
        out << c.inverted << '\t' << c.kind << '\t'
            << (UsesChromatogramWindow(c.kind, c.inverted) ? "ChromatogramPlotReport"
                                                           : "MassSpectrumPlotReport")
            << '\t' << IsDataHorizontal(c.kind, c.inverted) << '\n';
    }
    // The plot of a chromatogram lays its data axis like the images' scans.
    EXPECT_FALSE(OpenPlot().GetPlotter()->IsDataHorizontal());
    {
        VerticalSpectra vertical;
        // The window is made while the inverting services are installed, so it finds them when it
        // chooses its orientation. The window from the line above stays open and is not affected
        // by this check.
        EXPECT_TRUE(OpenPlot().GetPlotter()->IsDataHorizontal());
    }
}

TEST_F(CurvePlots, ADynamicScaleStoresItsBoundsAndShowsItsAxisOnlyWhenCommon)
{
    Data1dPlotReport& report = OpenPlot(2);
    Data1dPlotPlotter& plotter = *report.GetPlotter();
    double low = 0;
    double high = 0;
    // Each window keeps the interval it shows, apart from the scale of its axis, which may be
    // wider because it ends on whole ticks.
    report.GetInterval(low, high);
    EXPECT_EQ(low, 60.0) << "a new plot shows the whole range";
    EXPECT_EQ(high, 2058.0);
    EXPECT_EQ(plotter.GetFrom(), 60.0);
    // The intensity axis is fitted to the range of the layers, so they need points for the shown
    // interval before UpdateIntensityAxis is called.
    ASSERT_TRUE(report.GetLayers()->Update(60.0, 2058.0, 1000));
    report.sameScale = false;
    plotter.UpdateIntensityAxis();
    const NPlotterAxe& axis = *plotter.GetIntensityAxis();
    // With a dynamic scale the bounds found for the axis are written back into the fixed bounds.
    // Switching to a fixed scale then starts from what the user sees. The comparison uses the
    // smaller and the larger of the two, since their order depends on the direction of the axis.
    EXPECT_EQ(report.fixedLow, axis.GetScaleMin());
    EXPECT_EQ(report.fixedHigh, axis.GetScaleMax());
    EXPECT_FALSE(axis.shown) << "each curve on its own scale";
    report.GetLayers()->IntensityRange(low, high);
    EXPECT_LE(std::min(report.fixedLow, report.fixedHigh), low);
    EXPECT_GE(std::max(report.fixedLow, report.fixedHigh), high);

    report.sameScale = true;
    plotter.UpdateIntensityAxis();
    // A common scale gives the axis one meaning for both curves, so it is shown. With curves
    // stretched one by one, its numbers would be true for none of them.
    EXPECT_TRUE(axis.shown);
    report.sameScale = false;
    report.fixedScale = true;
    report.fixedLow = 400.0;
    report.fixedHigh = 100.0;
    plotter.UpdateIntensityAxis();
    EXPECT_TRUE(axis.shown);
    EXPECT_EQ(report.fixedLow, 400.0) << "fixed bounds are kept as given";
    // The bounds were given as 400 and 100. The axis orders them for its own direction, while the
    // report keeps them as they were typed.
    EXPECT_EQ(axis.GetRangeStart(), 100.0) << "a vertical data axis: the intensity grows right";
    EXPECT_EQ(axis.GetRangeEnd(), 400.0);
}

TEST_F(CurvePlots, PositionsSnapAndDrawTrianglesAndAnXorLine)
{
    Data1dPlotReport& report = OpenPlot();
    Data1dPlotPlotter& plotter = *report.GetPlotter();
    ASSERT_TRUE(report.GetLayers()->Update(60.0, 2058.0, 1000));
    // The marker goes to the nearest point of the curves, so the layers had to be updated first;
    // without points there is nothing to snap to. 100.9 becomes 100, the time of scan 20.
    plotter.SetMarker(100.9);
    EXPECT_EQ(plotter.GetMarker(), 100.0);
    plotter.SetOrigin(5000.0, true);
    // 5000 is far beyond the last scan at 2058, so no origin is set, and the call to draw its line
    // below adds nothing to the log.
    EXPECT_EQ(plotter.GetOrigin(), Data1dPlotPlotter::kNoValue) << "beyond the data";

    MarkLog log;
    plotter.DrawMarkerLine(log, QRect());
    plotter.DrawOriginLine(log, QRect());
    ASSERT_EQ(log.triangles.size(), 2u);
    ASSERT_EQ(log.lines.size(), 1u);
    // Vertical data: the band lies along the right edge, the triangles point inwards.
    const int p = plotter.GetDataAxis()->ValueToPixel(100.0);
    // The right end of the band is the last pixel column less the room kept free at that side. The
    // triangles are 10 pixels high and 11 deep, and the line joins their two tips.
    const int right = plotter.GetSize().x - 1 - Data1dPlotPlotter::kRoom;
    EXPECT_EQ(log.triangles[0], (std::vector<QPoint>{{0, p - 5}, {0, p + 5}, {11, p}}));
    EXPECT_EQ(log.triangles[1],
              (std::vector<QPoint>{{right, p - 5}, {right, p + 5}, {right - 11, p}}));
    EXPECT_EQ(log.lines[0].from, QPoint(11, p));
    EXPECT_EQ(log.lines[0].to, QPoint(right - 11, p));
    // In xor mode a second drawing at the same place restores the picture, so the line can follow
    // the pointer without a redraw of the curves.
    EXPECT_EQ(log.lines[0].mode, QDrawContext::kModeXor);
}

TEST_F(CurvePlots, SwitchingOrientationKeepsTheShownInterval)
{
    Data1dPlotReport& report = OpenPlot();
    // An interval that is not the whole range shows whether the switch keeps it; a switch that set
    // up the plot from the beginning would come back with 60 to 2058.
    report.SetInterval(300.0, 700.0);
    Data1dPlotPlotter& plotter = *report.GetPlotter();
    ASSERT_FALSE(plotter.IsDataHorizontal());
    report.SwitchOrientation();
    EXPECT_TRUE(plotter.IsDataHorizontal());
    EXPECT_TRUE(plotter.GetDataAxis()->IsHorizontal());
    // The plotter holds the exact interval and passes it to the new axis as its range, while the
    // scale of the axis is rounded outwards to ticks. Reading the scale back as the interval would
    // widen the plot a little at each switch.
    EXPECT_EQ(plotter.GetFrom(), 300.0);
    EXPECT_EQ(plotter.GetTo(), 700.0);
    EXPECT_EQ(plotter.GetDataAxis()->GetRangeStart(), 300.0);
    EXPECT_EQ(plotter.GetDataAxis()->GetRangeEnd(), 700.0);
    // The shown range reads back widened to whole ticks.
    EXPECT_LE(plotter.GetDataAxis()->GetScaleMin(), 300.0);
    EXPECT_GE(plotter.GetDataAxis()->GetScaleMax(), 700.0);
}

TEST_F(CurvePlots, PlottingAgainKeepsCurvesOfTheSameObjectsAndDropsTheOthers)
{
    auto* report = new ChromatogramPlotReport(nullptr, NStr("Chromatogram"), 2);
    m_reports.emplace_back(report);
    report->SetCurves(std::make_unique<Data1dManager>(Data1d::kChromatogram, nullptr, 0, 0, 0));
    OverlayAnnotation& a = Object(QRect(10, 0, 10, kScans - 1));
    OverlayAnnotation& b = Object(QRect(20, 0, 20, kScans - 1));
    NDynamicArray<GelPane*> panes;
    (void)panes.Add(pane.get());
    NDynamicArray<OverlayAnnotation*> objects;
    (void)objects.Add(&a);
    (void)objects.Add(&b);
    int function = -1;
    // The panes are needed along with the objects, since an annotation is shown by one overlay in
    // each pane. Two new curves are made here, both one column wide, so -1 leads to no question.
    report->SetObjects(objects, panes, function);
    ASSERT_EQ(report->GetCurves()->GetCount(), 2);
    // Objects are taken last first: b's curve comes first.
    const Data1d* curveOfA = &report->GetCurves()->GetCurve(1);
    const QColor colourOfA = curveOfA->GetColor();
    ASSERT_EQ(curveOfA->GetAnnotation(), &a.GetAnnotation());
    EXPECT_EQ(colourOfA, Data1dManager::kPalette[1]);
    EXPECT_EQ(report->GetLayers()->GetCount(), 2);

    // The same object again keeps its curve and colour; an object no longer given goes.
    objects.SetCount(0);
    (void)objects.Add(&a);
    report->SetObjects(objects, panes, function);
    ASSERT_EQ(report->GetCurves()->GetCount(), 1);
    // The address is compared, not just the contents: the curve is kept as it is, with its
    // settings and its loaded data, instead of being made anew for the same annotation. It moves
    // from place 1 to place 0 and keeps the second palette colour.
    EXPECT_EQ(&report->GetCurves()->GetCurve(0), curveOfA);
    EXPECT_EQ(report->GetCurves()->GetCurve(0).GetColor(), colourOfA);
    EXPECT_EQ(report->GetLayers()->GetCount(), 1);
    double low = 0;
    double high = 0;
    report->GetFullRange(low, high);
    EXPECT_EQ(low, 60.0);
    EXPECT_EQ(high, 2058.0);

    // Without panes nothing changes.
    objects.SetCount(0);
    // An empty list of panes gives nothing to look the objects up in, so the call returns with the
    // list as it was, although the list of objects is empty too.
    report->SetObjects(objects, NDynamicArray<GelPane*>(), function);
    EXPECT_EQ(report->GetCurves()->GetCount(), 1);
}

TEST_F(CurveWorld, APlot1dValueOpensThroughTheInstalledOpenerWithItselfAlone)
{
    // The opener is a lambda without captures, which can use a local variable just if it is
    // static. A static one outlives the test body, so it is emptied before use.
    static std::vector<std::vector<CategoryLabel*>> opened;
    opened.clear();
    const Data1dPlotAnnotationManager::LinkOpener previous =
        Data1dPlotAnnotationManager::InstallLinkOpener([](const std::vector<CategoryLabel*>& values)
                                                       { opened.push_back(values); });
    Data1dManager curves(Data1d::kChromatogram, nullptr, 0, 0, 0);
    (void)curves.AddCurveForOverlay(Object(QRect(10, 0, 10, kScans - 1)), -1);
    // Adding a curve marks its object with a label of this category, and the category is created
    // with it. It must have the special type, since that is what links its values to plots.
    AnnotationCategory* category = gel->GetAnnotationManager()->FindCategory(NStr("Plot1d"));
    ASSERT_NE(category, nullptr);
    ASSERT_NE(category->RuntimeCast(Data1dPlotAnnotationManager::s_runtimeInfo), nullptr);
    ASSERT_EQ(category->GetValues().size(), 1u);
    CategoryLabel* value = category->GetValues()[0];
    ASSERT_NE(value->RuntimeCast(Data1dPlotCategoryLabel::s_runtimeInfo), nullptr);
    // Following the link of a value calls the installed opener, with a list that holds this value
    // and nothing else. The previous opener is put back at the end because the hook is global.
    EXPECT_TRUE(value->OpenLink());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], std::vector<CategoryLabel*>{value});
    (void)Data1dPlotAnnotationManager::InstallLinkOpener(previous);
}

TEST_F(CurvePlots, OpenPlotsOfASheetShareIntervalsAndDropCurvesOfDeletedObjects)
{
    SheetsManager manager;
    auto* sheet = new RawDataSheet(&manager, NStr("Runs"));
    manager.AddSheet(sheet);
    // New plot windows go into the current sheet, so one must be set before OpenPlotWindow is
    // called. Deleting the sheet at the end takes its windows along.
    ASSERT_TRUE(manager.SetCurrentSheet(sheet));
    const auto open = [&](int kind, int column)
    {
        auto curves = std::make_unique<Data1dManager>(kind, nullptr, 0, 0, 0);
        (void)curves->AddCurveForOverlay(Object(QRect(column, 0, column, kScans - 1)), -1);
        Data1dPlotReport* plot = OpenPlotWindow(NStr("Plot"), std::move(curves), 2);
        EXPECT_NE(plot, nullptr);
        plot->CurvesChanged();
        return plot;
    };
    Data1dPlotReport* first = open(Data1d::kChromatogram, 10);
    Data1dPlotReport* second = open(Data1d::kChromatogram, 20);
    Data1dPlotReport* spectrum = open(Data1d::kMassSpectrum, 30);
    ASSERT_NE(first->RuntimeCast(ChromatogramPlotReport::s_runtimeInfo), nullptr);
    // Chromatograms and spectra dock as different kinds, which lets them have places of their own.
    EXPECT_EQ(first->GetDockingKind(), 4);
    EXPECT_EQ(spectrum->GetDockingKind(), 5);
    NDynamicArray<Data1dPlotReport*> plots;
    GetOpenPlotWindows(plots);
    EXPECT_EQ(plots.GetCount(), 3);

    first->SetInterval(300.0, 500.0);
    QMessage give(39328);
    // The command gives the interval of this plot to the other open plots of the same kind. Times
    // of 300 to 500 would mean nothing on the m/z axis of a spectrum, so that one still starts at
    // 400.
    ASSERT_TRUE(first->DoCommand(give));
    double low = 0;
    double high = 0;
    second->GetInterval(low, high);
    EXPECT_EQ(low, 300.0);
    EXPECT_EQ(high, 500.0);
    spectrum->GetInterval(low, high);
    EXPECT_EQ(low, 400.0) << "a mass spectrum keeps its own interval";

    // The annotation behind the second plot's curve goes: the next rebuild drops the curve.
    Annotation* annotation = second->GetCurves()->GetCurve(0).GetAnnotation();
    ASSERT_NE(annotation, nullptr);
    // The refresh is asked for before the annotation is deleted, so the plot has work waiting when
    // its object disappears. The rebuild must notice the loss first and drop the curve instead of
    // reading through it.
    second->RequestRefresh();
    gel->GetAnnotationManager()->GetContainer().DeleteAnnotations({annotation});
    second->Rebuild();
    first->Rebuild();
    EXPECT_EQ(second->GetCurves()->GetCount(), 0);
    EXPECT_EQ(first->GetCurves()->GetCount(), 1) << "a curve whose object stays is kept";

    delete sheet;
}

namespace
{
/// Logs as RecordingDrawContext does, with texts 6 pixels a character and 13 high.
class MeasuringContext : public RecordingDrawContext
{
public:
    using RecordingDrawContext::RecordingDrawContext;
    // A fixed size for each character makes the place of a text computable: a text of 25
    // characters is 150 pixels wide on any machine.
    QPoint GetTextSize(const NBaseString& text) override
    {
        return QPoint(6 * text.GetLength(), 13);
    }
    void DrawTextRGB(const QPoint&, const QPoint&, const NBaseString& text, const QColor&,
                     const QColor&, unsigned) override
    {
        texts.emplace_back(text.GetText());
    }
    // Contexts are made for a single drawing and destroyed after it. The texts are therefore kept
    // in a static list that outlives them, and each test has to clear it before use.
    static inline std::vector<std::string> texts;
};

// Puts measuring contexts in the place of the real ones for as long as it lives, and then restores
// the factory it found. The log belongs to the caller and must outlive this object.
class MeasuringContexts : public QDrawContext::Factory
{
public:
    explicit MeasuringContexts(Log& log) : m_log(log), m_previous(QDrawContext::Install(this)) {}
    ~MeasuringContexts() override { QDrawContext::Install(m_previous); }
    std::unique_ptr<QDrawContext> Create(NBaseView& view) override
    {
        return std::make_unique<MeasuringContext>(view, m_log);
    }

private:
    Log& m_log;
    QDrawContext::Factory* m_previous;
};
} // namespace

TEST_F(CurvePlots, TheCursorReadOutNamesTheUnitsAndIsErasedByTheNext)
{
    Data1dPlotReport& report = OpenPlot();
    Data1dPlotPlotter& plotter = *report.GetPlotter();
    // Whole numbers are written without decimals and others with as many as they need, so a time
    // of 494 does not become 494.000.
    EXPECT_EQ(Text(plotter.GetCursorText(494.0, 4999.0)), " sec 494,  Intensity 4999");
    EXPECT_EQ(Text(plotter.GetCursorText(100.125, 0.5)), " sec 100.125,  Intensity 0.5");

    Log log;
    MeasuringContexts contexts(log);
    plotter.ShowCursorValues(494.0, 4999.0);
    const QRect shown = Data1dPlotCell::GetCursorTextRect();
    ASSERT_FALSE(shown.IsEmpty());
    auto& cell = static_cast<Data1dPlotCell&>(*plotter.GetHost());
    EXPECT_EQ(shown.bottom, cell.GetSize().y - 1) << "along the cell's bottom";
    EXPECT_EQ(shown.left, plotter.GetLeftRoom());
    // The text has 9 characters up to the first comma and 16 after it, which makes 25 of 6 pixels
    // each.
    EXPECT_EQ(shown.GetSize(), QPoint(6 * 25, 13));
    // Emptying the log here leaves just what ClearCursorValues draws. The expected entry is a fill
    // of exactly the old text's box in the background colour of the cell; a smaller box would
    // leave parts of the text behind.
    log.clear();
    plotter.ClearCursorValues();
    EXPECT_TRUE(Data1dPlotCell::GetCursorTextRect().IsEmpty());
    const QColor background = cell.GetBackgroundColor();
    const std::string erase = "fill " + Str(shown) + " " + std::to_string(background.red) + "," +
                              std::to_string(background.green) + "," +
                              std::to_string(background.blue);
    EXPECT_NE(std::find(log.begin(), log.end(), erase), log.end()) << "the old text is erased";
}

TEST_F(CurvePlots, TheOriginMakesTheAxisLabelsAndTheReadOutRelative)
{
    Data1dPlotReport& report = OpenPlot();
    report.SetInterval(300.0, 700.0);
    Data1dPlotPlotter& plotter = *report.GetPlotter();
    ASSERT_TRUE(report.GetLayers()->Update(300.0, 700.0, 1000));
    NPlotterAxe& axis = *plotter.GetDataAxis();
    // Reads the labels back as numbers, so that they can be compared with tick values and with
    // each other before and after the origin is set.
    const auto labels = [&axis]
    {
        std::vector<double> out;
        for (int i = 0; i < axis.GetTickCount(); ++i)
            out.push_back(std::stod(axis.GetLabel(i).GetText()));
        return out;
    };
    const std::vector<double> absolute = labels();
    const double pixelOf500 = axis.ValueToPixel(500.0);

    // Dragging the origin moves nothing yet; the release applies it.
    plotter.SetOrigin(494.0, false);
    // The origin snaps to a point of the curve like the marker does, so the value is read back and
    // used from here on instead of the one passed in. 494 is the time of scan 217.
    const double origin = plotter.GetOrigin();
    ASSERT_NE(origin, Data1dPlotPlotter::kNoValue);
    EXPECT_EQ(labels(), absolute);
    plotter.SetOrigin(origin, true);
    const std::vector<double> relative = labels();
    ASSERT_EQ(relative.size(), std::size_t(axis.GetTickCount()));
    EXPECT_NE(std::find(relative.begin(), relative.end(), 0.0), relative.end())
        << "a tick on the origin";
    for (int i = 0; i < axis.GetTickCount(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(relative[std::size_t(i)], axis.TickValue(i) - origin, 1e-6);
        // Ticks are laid out from the origin, not from zero. With an origin of 494 and a step of
        // 50, for example, ticks would lie at 494 - 50, 494 and 494 + 50 and be labelled -50, 0
        // and 50.
        const double steps = relative[std::size_t(i)] / axis.GetTickStep();
        EXPECT_NEAR(steps, std::round(steps), 1e-6) << "ticks at whole steps from the origin";
    }
    // Values and pixels stay absolute: the same value lies within a tick step of where it was.
    EXPECT_NEAR(axis.ValueToPixel(500.0), pixelOf500,
                std::abs(axis.GetTickStep() * axis.GetPixelsPerUnit()));
    // Moving the ticks can move the ends of the scale, since they lie on ticks, so a value may
    // shift by up to a tick step in the check above. Here the way to pixels and back is allowed
    // one pixel of error.
    EXPECT_NEAR(axis.PixelToValue(axis.ValueToPixel(origin)), origin,
                1.0 / std::abs(axis.GetPixelsPerUnit()));

    Log log;
    MeasuringContexts contexts(log);
    MeasuringContext::texts.clear();
    // The caller passes absolute values and the plotter subtracts the origin for the text. The
    // intensity has no origin and reads 4999 as before.
    plotter.ShowCursorValues(origin + 10.0, 4999.0);
    EXPECT_EQ(MeasuringContext::texts, std::vector<std::string>{" sec 10,  Intensity 4999"});

    // Clearing the origin restores absolute labels and read-out.
    plotter.ClearOrigin();
    EXPECT_EQ(labels(), absolute);
    MeasuringContext::texts.clear();
    plotter.ShowCursorValues(origin + 10.0, 4999.0);
    ASSERT_EQ(MeasuringContext::texts.size(), 1u);
    // Searching backwards from position 0 can match just at the start of the text, so this asserts
    // that the read-out no longer begins with the relative value.
    EXPECT_EQ(MeasuringContext::texts[0].rfind(" sec 10,", 0), std::string::npos);
    plotter.ClearCursorValues();
}

// Position labels in a 500 x 200 plot with a horizontal data axis: labels 40 wide and 10 high
// (the distance label 30 wide) standing on the line 13 pixels below the top.
TEST(PositionLabelLayout, LabelsCentreOnTheirPositionsStayInsideAndMakeRoomForTheDistance)
{
    const QRect local(0, 0, 499, 199);
    const QPoint label(40, 10);
    const QPoint distance(30, 10);
    const QPoint none(0, 0);
    struct Case
    {
        const char* name;
        int a;
        int b;
        bool origin;
        bool marker;
        QRect originBox;
        QRect markerBox;
        QRect distanceBox;
    };
    // Numbers for two of the cases: at 250 a label of 40 starts at 250 - 20 = 230 and ends at 269.
    // With labels at 80 to 119 and 280 to 319 the distance is centred between the outer edges, (80
    // + 319) / 2 = 199, and starts at 199 - 15 = 184.
    const Case cases[] = {
        {"MarkerAloneCentred", 0, 250, false, true, kEmptyRect, {230, 4, 269, 13}, kEmptyRect},
        {"MarkerPastTheEndStaysAtTheEnd",
         0,
         900,
         false,
         true,
         kEmptyRect,
         {460, 4, 499, 13},
         kEmptyRect},
        {"MarkerBeforeTheStartStaysAtTheStart",
         0,
         -50,
         false,
         true,
         kEmptyRect,
         {0, 4, 39, 13},
         kEmptyRect},
        {"FarApartEachOnItsPosition",
         100,
         300,
         true,
         true,
         {80, 4, 119, 13},
         {280, 4, 319, 13},
         {184, 4, 213, 13}},
        // Close together (boxes [180, 219] and [200, 239], distance [194, 223] with its room
        // [189, 228]): the origin ends just before the room, the marker starts on its last
        // pixel.
        {"CloseTogetherMoveAside",
         200,
         220,
         true,
         true,
         {149, 4, 188, 13},
         {228, 4, 267, 13},
         {194, 4, 223, 13}},
        {"MarkerBeforeTheOriginMovesLeft",
         220,
         200,
         true,
         true,
         {228, 4, 267, 13},
         {149, 4, 188, 13},
         {194, 4, 223, 13}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PositionLabelLayout layout;
        // A size of (0, 0) stands for a label that is not there and yields an empty box. The
        // distance has a meaning just when both positions exist, so its size is passed in that
        // case alone.
        layout.Place(true, local, c.a, c.b, c.origin ? label : none, c.marker ? label : none,
                     c.origin && c.marker ? distance : none);
        EXPECT_EQ(layout.origin, c.originBox);
        EXPECT_EQ(layout.marker, c.markerBox);
        EXPECT_EQ(layout.distance, c.distanceBox);
        // Whatever moves the labels aside must not push them out of the plot. This is checked for
        // each box apart from the exact places, so it also guards cases added later.
        for (const QRect& box : {layout.origin, layout.marker, layout.distance})
            if (!box.IsEmpty())
            {
                EXPECT_GE(box.left, local.left);
                EXPECT_LE(box.right, local.right);
            }
    }
    // Turned labels run along y with their left edge 9 pixels inside the right edge.
    PositionLabelLayout turned;
    // Along the vertical axis the 40 pixels of the label lie along y, centred on 100 as 80 to 119,
    // and its height of 10 lies along x, from 499 - 9 = 490 to 499.
    turned.Place(false, local, 0, 100, none, label, none);
    EXPECT_EQ(turned.marker, QRect(490, 80, 499, 119));
}

TEST(PositionLabelLayout, TheDistanceHasThreeDecimalsAndItsSign)
{
    // The first argument is the origin and the second the marker, and the result is marker less
    // origin. A marker before the origin gives a negative distance.
    EXPECT_STREQ(Data1dPlotPlotter::DistanceText(100.0, 102.5).GetText(), "2.500");
    EXPECT_STREQ(Data1dPlotPlotter::DistanceText(102.5, 100.0).GetText(), "-2.500");
}

// The peaks and annotations on a curve: their drawing by shape, the label boxes, the hit tests
// of the Selection tool and the tip of the point under the pointer.
namespace
{
/// Fixed text metrics: 6 pixels a character, 13 a line.
class FixedMetrics : public QTextMetrics
{
public:
    // The metrics are global to QFont, so the previous ones are kept and put back. They take
    // effect on layouts made after this point, which is why fixtures declare the object before
    // anything that measures text.
    FixedMetrics() : m_previous(QFont::GetTextMetrics()) { QFont::SetTextMetrics(this); }
    FixedMetrics(const FixedMetrics&) = delete;
    FixedMetrics& operator=(const FixedMetrics&) = delete;
    ~FixedMetrics() override { QFont::SetTextMetrics(m_previous); }
    int GetTextExtent(const QFontRecord&, const char*, int length) override { return 6 * length; }
    int GetLineHeight(const QFontRecord&) override { return 13; }

private:
    QTextMetrics* m_previous;
};

/// Logs lines with their pen, and texts with their colour and box.
class PenLog : public QDrawContext
{
public:
    PenLog() : QDrawContext(nullptr) {}
    // The pen is remembered and stored with the lines that follow. Tests use colour and width
    // together to tell a stem (width 2) from a cross (width 1).
    void SetPenRGB(const QColor& color, int width) override
    {
        m_color = color;
        m_width = width;
    }
    void DrawLine(const QPoint& from, const QPoint& to) override
    {
        lines.push_back({from, to, m_color, m_width});
    }
    void FillRectRGB(const QRect&, const QColor&) override {}
    void DrawTextRGB(const QPoint& point, const QPoint& size, const NBaseString& text,
                     const QColor& color, const QColor&, unsigned) override
    {
        // The box is built with inclusive edges from corner and size, to match the label boxes
        // that the layout gives.
        texts.push_back({std::string(text.GetText()), color,
                         QRect(point.x, point.y, point.x + size.x - 1, point.y + size.y - 1)});
    }
    /// The lines drawn in that colour and width.
    [[nodiscard]] int Count(const QColor& color, int width) const
    {
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const Line& l)
                                 { return l.color == color && l.width == width; }));
    }

    struct Line
    {
        QPoint from;
        QPoint to;
        QColor color;
        int width;
    };
    struct Text
    {
        std::string text;
        QColor color;
        QRect box;
    };
    std::vector<Line> lines;
    std::vector<Text> texts;

private:
    QColor m_color;
    int m_width = 0;
};

/// A plot of 512 x 200 pixels over retention times 600 to 720 (scans 270 to 330), intensities
/// (5000, 0) downwards: about eight pixels a scan.
struct NarrowAxes
{
    // A narrow interval sets neighbouring scans apart: 512 pixels for 60 scans. Over the whole run
    // two scans would share a pixel, and the outline of a peak three scans wide could not be told
    // from its stem.
    NarrowAxes()
    {
        plot.SetSize(QPoint(512, 200));
        Data().SetRange(600.0, 720.0, 0.2);
        Data().ComputeScale();
        Intensity().SetRange(5000.0, 0.0, 1.0);
        Intensity().ComputeScale();
    }
    NPlotterAxe& Data() { return *plot.GetFirstAxis(); }
    NPlotterAxe& Intensity() { return *plot.GetSecondAxis(); }

    NPlotterPane plot{nullptr, &NPlotterPane::NewHorizontalAxis, &NPlotterPane::NewVerticalAxis,
                      true};
};

class CurveObjects : public CurveWorld
{
protected:
    // Adds a peak to the run and makes the pane create its overlay. Call it before Layer, since
    // the curve collects its peaks when it is added. The run's manager takes the pointer; the
    // returned one is for lookups.
    BaseSpot* AddIsotope(const QPoint& at, const QRect& box)
    {
        auto* peak = new Isotope();
        peak->SetPositionAndBox(at, box);
        NDynamicArray<BaseSpot*> peaks;
        peaks.Add(peak);
        gel->GetSpotsManager()->AddSpots(peaks, false);
        pane->GetSpotOverlays().SyncOverlays();
        return peak;
    }
    /// The layer of column 10's chromatogram over the narrow axes' interval.
    Data1dOverlay& Layer()
    {
        // Made at the first call and reused afterwards, so a test can first place the peaks and
        // marks that the curve is to find. The layer is updated with the ends and the length of
        // the axis, as a plot would do it.
        if (!m_layer)
        {
            m_curve = &m_curves.AddCurveForOverlay(Object(QRect(10, 0, 10, kScans - 1)), -1);
            m_layer = std::make_unique<Data1dOverlay>(*m_curve);
            EXPECT_TRUE(m_layer->Update(axes.Data().GetScaleMin(), axes.Data().GetScaleMax(),
                                        axes.Data().GetLength()));
        }
        return *m_layer;
    }
    /// The curve pixel of a scan.
    QPoint Pixel(int scan)
    {
        // Unstretched, so it matches what is drawn on a common scale. Scan 300 lies at time 660
        // with the intensity (1310 + 5100) - 5000 = 1410.
        return QPoint(axes.Data().ValueToPixel(60.0 + 2 * scan),
                      axes.Intensity().ValueToPixel(Value(10, scan)));
    }
    BaseSpotOverlay& OverlayOf(BaseSpot& peak)
    {
        return *pane->GetSpotOverlays().GetOverlayOf(peak);
    }

    // The text metrics come first because label boxes depend on them. The layer is declared last
    // and destroyed first, since it refers to a curve of the list above.
    FixedMetrics metrics;
    NarrowAxes axes;
    Data1dManager m_curves{Data1d::kChromatogram, nullptr, 0, 0, 0};
    Data1d* m_curve = nullptr;
    std::unique_ptr<Data1dOverlay> m_layer;
};
} // namespace

// An isotope at scan 300 (box 299 to 301): a stem from the baseline for "Centered", the
// outline with the curve redrawn for "Outlined", nothing for "None"; the selected colour
// follows the peak's selection.
TEST_F(CurveObjects, PeaksAreDrawnByTheirShape)
{
    BaseSpot* peak = AddIsotope(QPoint(10, 300), QRect(8, 299, 12, 301));
    Data1dOverlay& layer = Layer();
    ASSERT_EQ(m_curve->GetPeaks().GetCount(), 1);
    const QColor peakColor = GlobalColorTable::Get(7);
    const QColor selected = GlobalColorTable::Get(4);
    const QPoint c = Pixel(300);
    {
        PenLog log;
        layer.DrawPeaks(log, axes.Data(), axes.Intensity(), true, Data1dOverlay::kCentered);
        ASSERT_EQ(log.Count(peakColor, 2), 1);
        // 199 is the last pixel row of the plot, so the stem stands on the baseline and ends in
        // the curve's point.
        EXPECT_EQ(log.lines[0].from, QPoint(c.x, 199));
        EXPECT_EQ(log.lines[0].to, c);
        EXPECT_EQ(log.Count(peakColor, 1), 4) << "the cross at the centre";
    }
    {
        PenLog log;
        layer.DrawPeaks(log, axes.Data(), axes.Intensity(), true, Data1dOverlay::kOutlined);
        // Three thick lines make the box without its top: from the baseline up to the curve at
        // scan 299, along the baseline to scan 301, and the side at scan 301. The curve itself,
        // drawn again in the colour of the peak, closes the outline.
        ASSERT_EQ(log.Count(peakColor, 2), 3);
        EXPECT_EQ(log.lines[0].from, QPoint(Pixel(299).x, 199));
        EXPECT_EQ(log.lines[0].to, Pixel(299));
        EXPECT_EQ(log.lines[1].to, QPoint(Pixel(301).x, 199));
        EXPECT_EQ(log.lines[2].from, Pixel(301));
        // Two curve segments and the cross.
        EXPECT_EQ(log.Count(peakColor, 1), 2 + 4);
        // The curve part runs from scan 299 over 300 to 301, hence two segments; they follow the
        // three sides in the log and come before the cross.
        EXPECT_EQ(log.lines[3].from, Pixel(299));
        EXPECT_EQ(log.lines[4].to, Pixel(301));
    }
    {
        PenLog log;
        layer.DrawPeaks(log, axes.Data(), axes.Intensity(), true, Data1dOverlay::kNoShape);
        EXPECT_TRUE(log.lines.empty());
    }
    // The colour is looked up at each drawing from the state of the overlay on the image, so
    // selecting the peak there recolours it in the plot without touching the layer.
    OverlayOf(*peak).ChangeState(NVisualObject::kSetSelected);
    PenLog log;
    layer.DrawPeaks(log, axes.Data(), axes.Intensity(), true, 2);
    EXPECT_EQ(log.Count(selected, 1), 4) << "the further shape: the cross alone";
    EXPECT_EQ(log.lines.size(), 4u);
}

// Clicks and rectangles against an isotope by shape, with and without extend.
TEST_F(CurveObjects, PeaksAreSelectedWhereTheyAreDrawn)
{
    BaseSpot* peak = AddIsotope(QPoint(10, 300), QRect(8, 299, 12, 301));
    Data1dOverlay& layer = Layer();
    const QPoint c = Pixel(300);
    const auto single = [](const QPoint& p) { return QRect(p.x, p.y, p.x, p.y); };
    // A single pixel is a click and may miss the centre by up to 5 pixels or lie close to the
    // stem. A larger rectangle has to contain the centre itself; the one that ends 6 pixels above
    // it misses, though its sides reach past it.
    const struct
    {
        const char* what;
        int shape;
        QRect rect;
        bool hit;
    } cases[] = {
        {"near the centre", Data1dOverlay::kCentered, single(c + QPoint(5, -5)), true},
        {"six pixels off", Data1dOverlay::kCentered, single(c + QPoint(6, 0)), false},
        {"on the stem", Data1dOverlay::kCentered, single(QPoint(c.x + 4, 190)), true},
        {"beside the stem", Data1dOverlay::kCentered, single(QPoint(c.x + 7, 190)), false},
        {"a box around the centre", Data1dOverlay::kCentered,
         QRect(c.x - 20, c.y - 20, c.x + 20, c.y - 6), false},
        {"a box holding the centre", Data1dOverlay::kCentered,
         QRect(c.x - 20, c.y - 20, c.x + 20, c.y), true},
        {"inside the outline", Data1dOverlay::kOutlined, single(QPoint(Pixel(299).x + 1, 198)),
         true},
        {"the same point, centred", Data1dOverlay::kCentered, single(QPoint(Pixel(299).x + 1, 198)),
         false},
        {"on the centre, no shape", Data1dOverlay::kNoShape, single(c), false},
    };
    for (const auto& t : cases)
    {
        // Cleared before each case, so that the state checked afterwards is the work of this call
        // and not left from the case before.
        OverlayOf(*peak).ChangeState(NVisualObject::kClearSelected);
        EXPECT_EQ(
            layer.SelectPeaksInRect(t.rect, axes.Data(), axes.Intensity(), true, t.shape, false),
            t.hit)
            << t.what;
        EXPECT_EQ(OverlayOf(*peak).IsSelected(), t.hit) << t.what;
    }
    // Extend toggles; a miss without extend unselects.
    OverlayOf(*peak).ChangeState(NVisualObject::kClearSelected);
    // The first click with extend selects and the second, at the same place, unselects. Both
    // return true, because the result says whether a peak was hit and not whether it is selected
    // now.
    EXPECT_TRUE(layer.SelectPeaksInRect(single(c), axes.Data(), axes.Intensity(), true, 0, true));
    EXPECT_TRUE(OverlayOf(*peak).IsSelected());
    EXPECT_TRUE(layer.SelectPeaksInRect(single(c), axes.Data(), axes.Intensity(), true, 0, true));
    EXPECT_FALSE(OverlayOf(*peak).IsSelected());
    OverlayOf(*peak).ChangeState(NVisualObject::kSetSelected);
    // The corner is far from the peak. A miss without extend still has an effect: it clears the
    // selection that was there.
    EXPECT_FALSE(layer.SelectPeaksInRect(single(QPoint(0, 0)), axes.Data(), axes.Intensity(), true,
                                         0, false));
    EXPECT_FALSE(OverlayOf(*peak).IsSelected());
}

// Label boxes beside the curve point: above (first label nearest), below near the top (last
// label first), right of a vertical data axis's point, left when the marker band is near.
TEST_F(CurveObjects, LabelBoxesStackAwayFromTheTopAndTheMarkerBand)
{
    // The order in which the labels are set matters, as it is the order of the boxes that come
    // back: index 0 is the short text and index 1 the long one, also when they are stacked from
    // the other end.
    OverlayAnnotation& object = Object(QRect(10, 500, 10, 500));
    Annotation& a = object.GetAnnotation();
    ASSERT_NE(a.SetLabel(NStr("Tag"), NStr("abc")), nullptr);
    ASSERT_NE(a.SetLabel(NStr("Note"), NStr("longer")), nullptr);
    // Box widths: 6 a character + 2; height 13.
    const struct
    {
        const char* what;
        QPoint point;
        bool horizontal;
        int cellWidth;
        QRect first;
        QRect second;
        QPoint connector;
    } cases[] = {
        {"above", QPoint(100, 100), true, 512, QRect(105, 83, 124, 95), QRect(105, 71, 142, 83),
         QPoint(105, 95)},
        // 40 - 5 - 2 x 13 = 9 < 18: below, the last label at the top.
        {"below", QPoint(100, 40), true, 512, QRect(105, 45, 142, 57), QRect(105, 58, 124, 70),
         QPoint(105, 45)},
        {"right", QPoint(100, 100), false, 300, QRect(105, 83, 124, 95), QRect(105, 71, 142, 83),
         QPoint(105, 95)},
        // 250 + 5 + 38 >= 300 - 17: left by the widest label.
        {"left", QPoint(250, 100), false, 300, QRect(207, 83, 226, 95), QRect(207, 71, 244, 83),
         QPoint(245, 95)},
    };
    for (const auto& t : cases)
    {
        std::vector<Data1dOverlay::LabelBox> boxes;
        QPoint connector;
        // The short label is 3 x 6 + 2 = 20 wide, so 105 to 124, and the long one 38, so 105 to
        // 142. They start 5 pixels beside the point. In the last case both move to 250 - 5 - 38 =
        // 207, so that the wider one ends 5 pixels before the point, and the connector changes
        // sides with them.
        Data1dOverlay::LayoutLabels(a, t.point, t.horizontal, t.cellWidth, boxes, connector);
        ASSERT_EQ(boxes.size(), 2u) << t.what;
        EXPECT_EQ(boxes[0].box, t.first) << t.what;
        EXPECT_EQ(boxes[1].box, t.second) << t.what;
        EXPECT_EQ(connector, t.connector) << t.what;
    }
}

// An annotation on the curve's line: its cross and labels drawn, found by a click near the
// cross or on a label, its label selected by a click on its box.
TEST_F(CurveObjects, AnnotationsAreDrawnAndHitOnTheirCrossAndLabels)
{
    // The category is created with a colour of its own before the label is set, so that the text
    // colour in the log can have come from nowhere else.
    ASSERT_NE(SharedCategoryData::Create(NStr("Tag"), CategoryKind(), QColor(10, 20, 30)), nullptr);
    OverlayAnnotation& mark = Object(QRect(10, 300, 10, 300));
    ASSERT_NE(mark.GetAnnotation().SetLabel(NStr("Tag"), NStr("abc")), nullptr);
    // The mark is already there when the curve is made here, and so it is among the annotations
    // that the curve collects.
    Data1dOverlay& layer = Layer();
    const QPoint a = Pixel(300);
    PenLog log;
    layer.DrawAnnotations(log, axes.Data(), axes.Intensity(), true);
    // The curve's own object starts at scan 0, outside the interval: only the mark is drawn.
    ASSERT_EQ(log.texts.size(), 1u);
    EXPECT_EQ(log.texts[0].text, "abc");
    EXPECT_EQ(log.texts[0].color, QColor(10, 20, 30));
    // Three characters are 20 pixels wide, from 5 to 24 right of the point, and 13 high, ending 5
    // above it.
    EXPECT_EQ(log.texts[0].box, QRect(a.x + 5, a.y - 17, a.x + 24, a.y - 5));
    EXPECT_EQ(log.Count(GlobalColorTable::Get(10), 1), 4 + 1) << "the cross and connector";

    const NPlotterAxe& data = axes.Data();
    const NPlotterAxe& intensity = axes.Intensity();
    // Three probes: 5 pixels off in both directions still hits the cross, (10, -10) lies in the
    // label's box, and 6 to the left is beyond the cross on the side where no label stands.
    EXPECT_EQ(layer.AnnotationAt(a + QPoint(5, 5), data, intensity, true), &mark);
    EXPECT_EQ(layer.AnnotationAt(a + QPoint(10, -10), data, intensity, true), &mark);
    EXPECT_EQ(layer.AnnotationAt(a + QPoint(-6, 0), data, intensity, true), nullptr);

    const QPoint onLabel = a + QPoint(10, -10);
    // A click inside the label's box selects the label. The same click on the cross would concern
    // the annotation as a whole.
    EXPECT_TRUE(layer.SelectAnnotationsInRect(QRect(onLabel.x, onLabel.y, onLabel.x, onLabel.y),
                                              data, intensity, true, false));
    OverlayAnnotationLabel* label = mark.FindLabelOfCategory(NStr("Tag"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->IsSelected());
    PenLog selected;
    layer.DrawAnnotations(selected, data, intensity, true);
    ASSERT_EQ(selected.texts.size(), 1u);
    // The colour for selected objects takes the place of the category's colour as long as the
    // label is selected.
    EXPECT_EQ(selected.texts[0].color, GlobalColorTable::Get(4));

    // A rectangle selects by the cross alone; without extend the others are unselected first.
    EXPECT_FALSE(layer.SelectAnnotationsInRect(QRect(0, 0, 20, 20), data, intensity, true, false));
    EXPECT_FALSE(mark.IsSelected());
    // Three by three pixels around the cross are enough for a rectangle, since it just has to hold
    // the centre.
    EXPECT_TRUE(layer.SelectAnnotationsInRect(QRect(a.x - 1, a.y - 1, a.x + 1, a.y + 1), data,
                                              intensity, true, false));
    EXPECT_TRUE(mark.IsSelected());
}

// The tip of a point: built only below 5 pixels in both directions, with the object's name,
// range and the point's values, and the band of the shown interval for the images.
TEST_F(CurveObjects, APointTipIsBuiltOnlyNearADrawnPoint)
{
    Data1dOverlay& layer = Layer();
    const QPoint p = Pixel(300);
    DrawingPointInfoContainer tips;
    // The offset of 5 in one direction is the first one refused. The second call, with 4 in both
    // directions, is accepted, so the limit is tested from both sides.
    layer.AddPointInfo(p + QPoint(0, 5), axes.Data(), axes.Intensity(), 600, 720, true, 7, 11,
                       tips);
    EXPECT_EQ(tips.GetCount(), 0);
    layer.AddPointInfo(p + QPoint(4, -4), axes.Data(), axes.Intensity(), 600, 720, true, 7, 11,
                       tips);
    ASSERT_EQ(tips.GetCount(), 1);
    const DrawingPointInfoContainer::DrawingPointInfo& tip = tips.Get(0);
    const std::string value = std::to_string(Value(10, 300));
    // The first line numbers the annotation, the second gives the m/z of its column, 400 + 0.5 x
    // 10 = 405, and the third the time 60 + 2 x 300 = 660 with the intensity 1410.
    EXPECT_EQ(Text(tip.tipText), "Annotation 1\n405 m/z\n660 " + Text(GetAxisUnitName(7)) + ", " +
                                     Text(GetAxisUnitName(11)) + " " + value);
    EXPECT_EQ(Text(tip.label), " " + value);
    // A vertical chromatogram's pairs put the object's bound first.
    EXPECT_EQ(tip.verticalData, 0);
    // With verticalData at 0 the pairs hold the data value first and the m/z of the object second.
    // The band ends at 720, the end of the interval that was passed in, not at the end of the
    // axis.
    EXPECT_EQ(tip.lineStart[0], 660.0);
    EXPECT_EQ(tip.lineStart[1], 405.0);
    EXPECT_EQ(tip.bandEnd[0], 720.0);
    EXPECT_EQ(tip.colour, QColor(0, 0, 255));
    EXPECT_EQ(tip.run, gel.Get());
    m_curve->SetVisible(false);
    // The pointer is exactly on the point, so the hidden state alone keeps the tip away. The
    // container gathers tips from call to call, which is why the count stays at 1.
    layer.AddPointInfo(p, axes.Data(), axes.Intensity(), 600, 720, true, 7, 11, tips);
    EXPECT_EQ(tips.GetCount(), 1) << "a hidden curve gives no tip";
}

// A double click with the Selection tool: on an annotation it is selected and its label edited;
// beside the curve, a new annotation is made at the clicked point of the MS-Run.
TEST_F(CurveObjects, ADoubleClickEditsTheAnnotationOrCreatesOne)
{
    // Creating or editing a label asks for its category and then for its text. Both questions are
    // answered from here: the category is Tag, a text category, and the typed text comes from a
    // list.
    const CategoryDefinitionAsker previous = InstallCategoryDefinitionAsker(&DefinitionAnswer::Ask);
    DefinitionAnswer::name = "Tag";
    DefinitionAnswer::type = CategoryDataBase::kText;
    TypedTexts texts;
    OverlayAnnotation& mark = Object(QRect(10, 300, 10, 300));
    Data1dOverlay& layer = Layer();
    // Built after Layer has added the curve, because the manager makes its layers from the curves
    // present in the list. These are layers of their own and need their own update.
    Data1dOverlayManager layers(m_curves);
    ASSERT_TRUE(layers.Update(axes.Data().GetScaleMin(), axes.Data().GetScaleMax(),
                              axes.Data().GetLength()));
    (void)layer;

    texts.typed = {"edited"};
    // 3 pixels off in both directions is near enough to the cross. The mark has no label yet, so
    // the edit also creates it.
    layers.DoubleClickAt(Pixel(300) + QPoint(3, 3), axes.Data(), axes.Intensity(), true);
    EXPECT_TRUE(mark.IsSelected());
    ASSERT_EQ(texts.shown.size(), 1u);
    EXPECT_EQ(texts.shown[0].rfind("Edit Annotation", 0), 0u) << texts.shown[0];
    ASSERT_NE(mark.GetAnnotation().FindLabel(NStr("Tag")), nullptr);
    EXPECT_EQ(Text(mark.GetAnnotation().FindLabel(NStr("Tag"))->GetValueText()), "edited");

    // Scan 320 (retention time 700) on column 10: a new one-pixel annotation, selected alone.
    const int before = gel->GetAnnotationManager()->GetContainer().GetCount();
    texts.typed = {"made"};
    // There is no annotation near scan 320, but the curve's point is 4 pixels away, and the new
    // annotation is placed on that scan in column 10 and not under the pointer.
    layers.DoubleClickAt(Pixel(320) + QPoint(0, 4), axes.Data(), axes.Intensity(), true);
    ASSERT_EQ(texts.shown.size(), 2u);
    EXPECT_EQ(texts.shown[1].rfind("Create Annotation", 0), 0u) << texts.shown[1];
    AnnotationContainer& all = gel->GetAnnotationManager()->GetContainer();
    ASSERT_EQ(all.GetCount(), before + 1);
    // New annotations are appended, so the last one in the container is the one just made.
    Annotation& made = *all[all.GetCount() - 1];
    EXPECT_EQ(made.GetRect(), QRect(10, 320, 10, 320));
    EXPECT_EQ(Text(made.FindLabel(NStr("Tag"))->GetValueText()), "made");
    EXPECT_FALSE(mark.IsSelected());

    // Far from any point nothing is asked.
    layers.DoubleClickAt(QPoint(Pixel(320).x, 2), axes.Data(), axes.Intensity(), true);
    // Same scan, but at the top of the plot, while the curve has 1750 of 5000 there. Being at the
    // right time is not enough; the pointer must be near in intensity too.
    EXPECT_EQ(texts.shown.size(), 2u);
    (void)InstallCategoryDefinitionAsker(previous);
}

// A selected peak is plotted through its "Plot1d" annotation, made at the peak's position the
// first time and found again the next.
TEST_F(CurvePlots, ASelectedPeakIsPlottedThroughItsOwnAnnotation)
{
    SheetsManager manager;
    auto* sheet = new RawDataSheet(&manager, NStr("Runs"));
    manager.AddSheet(sheet);
    ASSERT_TRUE(manager.SetCurrentSheet(sheet));
    auto* peak = new Isotope();
    peak->SetPositionAndBox(QPoint(12, 300), QRect(10, 299, 14, 301));
    NDynamicArray<BaseSpot*> peaks;
    peaks.Add(peak);
    gel->GetSpotsManager()->AddSpots(peaks, false);
    pane->GetSpotOverlays().SyncOverlays();
    // The peak is selected through its overlay in the pane, because the plot command collects what
    // is selected in the panes it is given.
    pane->GetSpotOverlays().GetOverlayOf(*peak)->ChangeState(NVisualObject::kSetSelected);
    NDynamicArray<GelPane*> panes;
    (void)panes.Add(pane.get());
    AnnotationContainer& all = gel->GetAnnotationManager()->GetContainer();

    Data1dPlotReport* window = nullptr;
    // There is no window yet, so the pointer starts as null and is set to the new one. The same
    // variable is passed again in the second call.
    ASSERT_TRUE(Data1dPlotReport::CreatePlotFromSelection(Data1d::kChromatogram,
                                                          NStr("Chromatogram"), panes, window));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetCurves()->GetCount(), 1);
    ASSERT_EQ(all.GetCount(), 1);
    Annotation& made = *all[0];
    // A peak has no rectangle that a curve could use, so an annotation of one pixel is made at its
    // position. The link to the peak and the label are what the second call goes by to find it
    // again.
    EXPECT_EQ(made.GetRect(), QRect(12, 300, 12, 300));
    EXPECT_EQ(made.GetLinkedPeak(), peak);
    EXPECT_NE(made.FindLabel(NStr("Plot1d")), nullptr);
    EXPECT_EQ(window->GetCurves()->GetCurve(0).GetAnnotation(), &made);

    ASSERT_TRUE(Data1dPlotReport::CreatePlotFromSelection(Data1d::kChromatogram,
                                                          NStr("Chromatogram"), panes, window));
    EXPECT_EQ(all.GetCount(), 1) << "the peak's annotation is used again";
    EXPECT_EQ(window->GetCurves()->GetCurve(0).GetAnnotation(), &made);
    delete sheet;
}

// The cross profile at the marker: refused without curve or marker, else a plot of the other
// kind through the marker at the start of each curve's merged range, in the curve's colour.
TEST_F(CurvePlots, TheCrossProfileRunsThroughTheMarker)
{
    SheetsManager manager;
    auto* sheet = new RawDataSheet(&manager, NStr("Runs"));
    manager.AddSheet(sheet);
    ASSERT_TRUE(manager.SetCurrentSheet(sheet));
    MessageRecorder boxes;

    // This window has a list without curves. It is refused before any marker is looked for, and
    // the title of the message is that of the plot that would have been opened.
    auto* empty = new ChromatogramPlotReport(nullptr, NStr("Chromatogram"), 2);
    m_reports.emplace_back(empty);
    empty->SetCurves(std::make_unique<Data1dManager>(Data1d::kChromatogram, nullptr, 0, 0, 0));
    EXPECT_EQ(empty->OpenCrossProfile(), nullptr);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Mass Spectrum");
    EXPECT_EQ(boxes.Messages()[0].text, "No data to set in the new Mass Spectrum.");
    EXPECT_EQ(boxes.Messages()[0].kind, NMessageKind::Error);

    auto curves = std::make_unique<Data1dManager>(Data1d::kChromatogram, nullptr, 0, 0, 0);
    Data1d& curve = curves->AddCurveForOverlay(Object(QRect(10, 0, 10, kScans - 1)), -1);
    // A colour that is not taken from the palette here, so that the profile can have it just by
    // inheriting it from this curve.
    curve.SetColor(QColor(1, 2, 3));
    Data1dPlotReport* plot = OpenPlotWindow(NStr("Chromatogram"), std::move(curves), 2);
    ASSERT_NE(plot, nullptr);
    plot->CurvesChanged();
    QMessage cross(39305);
    // Now there is a curve but no marker, so a second message follows. The command is handled all
    // the same and returns true.
    ASSERT_TRUE(plot->DoCommand(cross));
    ASSERT_EQ(boxes.Messages().size(), 2u);
    EXPECT_EQ(boxes.Messages()[1].text, "No selection defined.");

    plot->SetInterval(600.0, 720.0);
    Data1dPlotPlotter& plotter = *plot->GetPlotter();
    const NPlotterAxe& data = *plotter.GetDataAxis();
    // The marker snaps to the points of the layers, so they have to be filled for the new interval
    // before it is set.
    ASSERT_TRUE(
        plot->GetLayers()->Update(data.GetScaleMin(), data.GetScaleMax(), data.GetLength()));
    plotter.SetMarker(660.0);
    ASSERT_EQ(plotter.GetMarker(), 660.0);
    Data1dPlotReport* spectrum = plot->OpenCrossProfile();
    ASSERT_NE(spectrum, nullptr);
    EXPECT_EQ(boxes.Messages().size(), 2u);
    NString title;
    spectrum->GetTitle(title);
    EXPECT_EQ(Text(title).rfind("Mass Spectrum from Chromatogram", 0), 0u) << Text(title);
    EXPECT_NE(spectrum->RuntimeCast(MassSpectrumPlotReport::s_runtimeInfo), nullptr);
    ASSERT_EQ(spectrum->GetCurves()->GetCount(), 1);
    const Data1d& profile = spectrum->GetCurves()->GetCurve(0);
    EXPECT_EQ(profile.GetKind(), Data1d::kMassSpectrum);
    EXPECT_EQ(profile.GetColor(), QColor(1, 2, 3));
    // The marker at 660 is scan (660 - 60) / 2 = 300, and the curve's merged range starts at
    // column 10, so the new object is that single pixel.
    EXPECT_EQ(profile.GetAnnotation()->GetRect(), QRect(10, 300, 10, 300));
    // The profile runs along m/z, where the chromatogram's column 10 lies at 405. Marking it lets
    // the user go back and forth between the two plots.
    EXPECT_EQ(spectrum->GetPlotter()->GetMarker(), 405.0) << "the marker at the old object";
    EXPECT_EQ(spectrum->GetPlotter()->GetOrigin(), Data1dPlotPlotter::kNoValue);
    delete sheet;
}

// A charge group on a mass spectrum is hit along its baseline segment; its isotopes on the
// curve follow the group's selection, also when extend toggles it.
TEST_F(CurveObjects, AChargeGroupIsHitOnItsBaselineAndItsIsotopesFollow)
{
    auto* a = new Isotope();
    a->SetPositionAndBox(QPoint(10, 300), QRect(9, 299, 11, 301));
    auto* b = new Isotope();
    b->SetPositionAndBox(QPoint(14, 300), QRect(13, 299, 15, 301));
    auto* group = new Charge();
    group->SetCharge(2);
    // The group gets its isotopes before all three are added to the run. The list below names the
    // group itself as well, since it is a peak with an overlay of its own.
    group->AddChild(a);
    group->AddChild(b);
    NDynamicArray<BaseSpot*> peaks;
    for (BaseSpot* p :
         {static_cast<BaseSpot*>(a), static_cast<BaseSpot*>(b), static_cast<BaseSpot*>(group)})
        peaks.Add(p);
    gel->GetSpotsManager()->AddSpots(peaks, false);
    pane->GetSpotOverlays().SyncOverlays();

    Data1dManager spectra(Data1d::kMassSpectrum, nullptr, 0, 0, 0);
    // One scan over all columns: both isotopes and their group lie on row 300, so the curve
    // collects three peaks.
    Data1d& curve = spectra.AddCurveForOverlay(Object(QRect(0, 300, kWidth - 1, 300)), -1);
    ASSERT_EQ(curve.GetPeaks().GetCount(), 3);
    NPlotterPane plot(nullptr, &NPlotterPane::NewHorizontalAxis, &NPlotterPane::NewVerticalAxis,
                      true);
    plot.SetSize(QPoint(512, 200));
    NPlotterAxe& data = *plot.GetFirstAxis();
    NPlotterAxe& intensity = *plot.GetSecondAxis();
    // The step is a tenth of the 0.5 between columns, and the interval is the whole m/z range of
    // the run.
    data.SetRange(400.0, 419.5, 0.05);
    data.ComputeScale();
    intensity.SetRange(5000.0, 0.0, 1.0);
    intensity.ComputeScale();
    Data1dOverlay layer(curve);
    ASSERT_TRUE(layer.Update(data.GetScaleMin(), data.GetScaleMax(), data.GetLength()));

    // Column 12 is halfway between the isotopes at columns 10 and 14, at m/z 406. Nothing but the
    // segment joining them is there, so a hit can belong just to the group.
    const int middle = data.ValueToPixel(400.0 + 0.5 * 12);
    const QRect onBaseline(middle, 197, middle, 197);
    BaseSpotOverlay& groupLayer = OverlayOf(*group);
    // Row 197 is 2 pixels above the baseline. Selecting the group selects its isotopes too, which
    // are not under the pointer themselves.
    ASSERT_TRUE(layer.SelectPeaksInRect(onBaseline, data, intensity, true, 2, false));
    EXPECT_TRUE(groupLayer.IsSelected());
    EXPECT_TRUE(OverlayOf(*a).IsSelected());
    EXPECT_TRUE(OverlayOf(*b).IsSelected());
    // The same click with extend turns the group off. The isotopes take the state of the group;
    // toggling them one by one would go wrong as soon as one had been selected on its own.
    ASSERT_TRUE(layer.SelectPeaksInRect(onBaseline, data, intensity, true, 2, true));
    EXPECT_FALSE(groupLayer.IsSelected());
    EXPECT_FALSE(OverlayOf(*a).IsSelected()) << "the isotopes follow a toggled group";
    EXPECT_FALSE(OverlayOf(*b).IsSelected());
    // Above the baseline band the group is not hit.
    EXPECT_FALSE(
        layer.SelectPeaksInRect(QRect(middle, 180, middle, 180), data, intensity, true, 2, false));
    // Without extend this miss clears the selection as well, so the group must be unselected in
    // either case.
    EXPECT_FALSE(groupLayer.IsSelected());
}

// A change of the display mass step prepares again the curves of MS-Runs with a spectra file,
// a mass spectrum with a new disk reader, and marks the list for new layers; curves of image
// files are left as they are.
TEST_F(CurvePlots, AMassStepChangeRefreshesTheCurvesOfSpectraFiles)
{
    using namespace spectra_test;
    const std::string path = folder / "run.spx";
    (void)WriteSpectraFile(path, kSmallMasses, kSmallResolutions, 256, 3,
                           [](int i, int n)
                           {
                               // Small values that repeat every 50 bins and start at 1, so no bin
                               // is empty; each spectrum is shifted by 3 against the one before.
                               std::vector<std::int32_t> s(static_cast<std::size_t>(n));
                               for (int b = 0; b < n; ++b)
                                   s[std::size_t(b)] = (b * 7 + i * 3) % 50 + 1;
                               return s;
                           });
    Ptr<Gel> spectra = OpenRun(path);
    ASSERT_TRUE(spectra->HasSpectraFile());
    TagParts parts;
    const std::string axes = std::string("\x08") + "8 1\x07\x08" + "6 1 3 1 2 3\x07";
    char* text = new char[axes.size() + 1];
    // The text is copied with its terminating zero into a new array, which is what the parts
    // object is given. The string's own buffer would end with the string.
    std::copy(axes.c_str(), axes.c_str() + axes.size() + 1, text);
    parts.Set(GelMS::kAxesSlot, text);
    ASSERT_TRUE(spectra->ReadAxesText(parts));
    ClipView spectraClip{QPoint(128, 96)};
    std::unique_ptr<GelPane> spectraPane =
        ShowPane(*spectra, spectraClip, pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
    const int width = spectra->GetImageRect().right + 1;
    Annotation* row =
        Annotation::CreateAt(*spectra->GetAnnotationManager(), QRect(0, 1, width - 1, 1), nullptr);
    // The object lies on the pane of the spectra file, so it cannot come from the fixture's
    // helper, which uses the fixture's pane.
    OverlayAnnotation& object =
        *OverlayAnnotationManager::Of(*spectraPane)->GetContainer()->GetOverlay(row->GetIndex());

    // The list mixes both sorts of run: curve 0 reads from the spectra file and curve 1 from the
    // fixture's image file. One curve of a spectra file is enough for the plot to be refreshed.
    auto curves = std::make_unique<Data1dManager>(Data1d::kMassSpectrum, nullptr, 0, 0, 0);
    (void)curves->AddCurveForOverlay(object, -1);
    (void)curves->AddCurveForOverlay(Object(QRect(0, 20, kWidth - 1, 20)), -1);
    auto* report = new MassSpectrumPlotReport(nullptr, NStr("Mass Spectrum"), 2);
    m_reports.emplace_back(report);
    report->SetCurves(std::move(curves));
    report->CurvesChanged();
    Data1dManager& list = *report->GetCurves();
    ASSERT_NE(list.GetCurve(0).GetExtractor(), nullptr);
    // Clean layers: a refresh shows as new (dirty) ones.
    const auto clean = [](Data1dPlotReport& plot)
    {
        // The interval is of no interest; any update turns the layers clean. Since new layers
        // start dirty, a dirty one after the refresh proves that the layers were made again.
        Data1dOverlayManager& layers = *plot.GetLayers();
        (void)layers.Update(1.0, 2.0, 100);
        for (int i = 0; i < layers.GetCount(); ++i)
            EXPECT_FALSE(layers.GetOverlay(i).IsDirty());
    };
    clean(*report);
    report->GetPlotter()->RefreshCurvesForMassStep();
    EXPECT_NE(list.GetCurve(0).GetExtractor(), nullptr) << "a new disk reader";
    // The refresh marks the list as modified, and the redraw that follows builds new layers, which
    // clears the mark. Both steps have happened if the flag is down and the layers are dirty.
    EXPECT_FALSE(list.IsModified()) << "the redraw made new layers for the refreshed list";
    ASSERT_EQ(report->GetLayers()->GetCount(), 2);
    EXPECT_TRUE(report->GetLayers()->GetOverlay(0).IsDirty());

    // A plot of image files only is left alone.
    auto images = std::make_unique<Data1dManager>(Data1d::kMassSpectrum, nullptr, 0, 0, 0);
    (void)images->AddCurveForOverlay(Object(QRect(0, 30, kWidth - 1, 30)), -1);
    auto* other = new MassSpectrumPlotReport(nullptr, NStr("Mass Spectrum"), 2);
    m_reports.emplace_back(other);
    other->SetCurves(std::move(images));
    other->CurvesChanged();
    clean(*other);
    other->GetPlotter()->RefreshCurvesForMassStep();
    // Still clean from the update above, so neither the curves nor the layers of this plot were
    // touched.
    EXPECT_FALSE(other->GetLayers()->GetOverlay(0).IsDirty());

    // The window belongs to the fixture and outlives this function, while its first curve points
    // into the pane declared here. The list is taken away before the pane goes.
    report->SetCurves(nullptr);
    spectraPane.reset();
}

// "Delete" of the plot's annotations runs "Delete Labels" on the current sheet, with what the
// plot shows selected still selected.
TEST_F(CurvePlots, DeletingThePlotsAnnotationsRunsDeleteLabels)
{
    struct DeleteLabels : public NCmd
    {
        // The number is the one the plot looks for on the current sheet, so this command answers
        // in place of the real one.
        DeleteLabels() : NCmd(NStr("Delete Labels"), 2, 0, 14, 40084, -1, true) {}
        [[nodiscard]] int GetId() const override { return 40084; }
        bool Execute(CommandContext&) override
        {
            // The selection is read while the command runs, not afterwards. The deletion works on
            // what is selected at that moment, so a selection changed too early would go unnoticed
            // in a later check.
            selectedWhenRun = mark != nullptr && mark->IsSelected();
            ++runs;
            return true;
        }
        OverlayAnnotation* mark = nullptr;
        int runs = 0;
        bool selectedWhenRun = false;
    };
    auto* command = new DeleteLabels();
    NCommandManager::Instance().AddCommand(command);
    OverlayAnnotation& mark = Object(QRect(10, 300, 10, 300));
    command->mark = &mark;
    Data1dPlotReport& plot = OpenPlot();
    // The mark is on column 10 and was made before the window, so the curve knows it and the plot
    // counts it as its own.
    ASSERT_EQ(plot.GetCurves()->GetCurve(0).GetAnnotations().IndexOf(&mark) >= 0, true);
    mark.ChangeState(NVisualObject::kSetSelected);
    QMessage remove(39330);
    ASSERT_TRUE(plot.DoCommand(remove));
    EXPECT_EQ(command->runs, 1);
    EXPECT_TRUE(command->selectedWhenRun);
    // Taken out of the manager before it is deleted, so that the manager does not keep a pointer
    // to it for the tests that follow.
    NCommandManager::Instance().RemoveCommand(command);
    delete command;
}


// The range bar: the fractions of a pane's visible part, the rectangles the images zoom onto,
// and the interval taken from the images.
TEST_F(CurvePlots, TheRangeBarTakesThePaneExtentAndItsVisibleFractions)
{
    // A fraction is the pixel divided by the last pixel: 100 / 999 for scan 100 and 10 / 39 for
    // column 10. If the visible part begins before the image, the whole is shown, 0 to 1. A run of
    // one scan would divide by 0, so it gives 0 to 1 too.
    const struct
    {
        const char* name;
        int height;
        QRect visible;
        bool alongX;
        double first, last, start, end;
    } cases[] = {
        {"scans 100 to 599", kScans, QRect(0, 100, 39, 599), false, 60.0, 2058.0, 100.0 / 999,
         599.0 / 999},
        {"m/z columns 10 to 29", kScans, QRect(10, 0, 29, 99), true, 400.0, 419.5, 10.0 / 39,
         29.0 / 39},
        {"beyond the image: all", kScans, QRect(0, -5, 39, 500), false, 60.0, 2058.0, 0.0, 1.0},
        {"one scan: all, finite", 1, QRect(0, 0, 39, 0), false, 60.0, 60.0, 0.0, 1.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ptr<Gel> run = c.height == kScans ? gel : Open("one.ims", kWidth, c.height);
        // The fractions start at -1, a value that cannot be a result, so a call that left them
        // alone would be noticed.
        double first = 0, last = 0, start = -1, end = -1;
        ASSERT_TRUE(ScrollData1dPlotWithTextRootView::ComputeFractions(*run, c.visible, c.alongX,
                                                                       first, last, start, end));
        EXPECT_DOUBLE_EQ(first, c.first);
        EXPECT_DOUBLE_EQ(last, c.last);
        EXPECT_DOUBLE_EQ(start, c.start);
        EXPECT_DOUBLE_EQ(end, c.end);
    }

    // The bar of a chromatogram plot follows the pane: the run's scans, its visible part shown.
    Data1dPlotReport& report = OpenPlot();
    ScrollData1dPlotWithTextRootView* bar = report.GetRangeBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->IsBarHorizontal()) << "beside the tall plot, along its scans";
    bar->SetPane(pane.get());
    EXPECT_EQ(bar->GetFollowedPane(), pane.get());
    // The visible part is asked of the pane itself, so the test does not depend on how many scans
    // fit into it. The bar turns its rows into times through the axis of the run.
    const QRect visible = pane->PaneToGelRect(pane->GetLocalBounds());
    double low = 0, high = 0;
    bar->GetFullRange(low, high);
    EXPECT_EQ(low, 60.0);
    EXPECT_EQ(high, 2058.0);
    bar->GetInterval(low, high);
    EXPECT_DOUBLE_EQ(low, 60.0 + 2.0 * visible.top);
    EXPECT_DOUBLE_EQ(high, 60.0 + 2.0 * visible.bottom);
    // A change of the pane's view makes the bar forget it.
    pane->OnMoved(pane.get());
    // The bar lets go of the pane when the view moves, so that it does not go on showing a part
    // that is no longer visible.
    EXPECT_EQ(bar->GetFollowedPane(), nullptr);

    // A range without width puts the bar over the whole track, with finite ends.
    bar->SetFullRange(5.0, 5.0);
    // Full and shown range are both a single value. The ends of the bar are parts of the full
    // width, which is 0 here, so this checks that no infinite or undefined number comes out.
    bar->SetShown(5.0, 5.0);
    double start = -1, end = -1;
    bar->GetRange(start, end);
    EXPECT_TRUE(std::isfinite(start) && std::isfinite(end));
    bar->GetInterval(low, high);
    EXPECT_EQ(low, 5.0);
    EXPECT_EQ(high, 5.0);

    // Cleared: nothing shown, the whole range (0, 1) for the mouse tools.
    bar->Clear();
    EXPECT_TRUE(bar->IsEmpty());
    EXPECT_FALSE(bar->IsVisible());
    double limitLow = -1, limitHigh = -1;
    (void)bar->GetLimits(limitLow, limitHigh);
    // Without a range the mouse tools still need limits to work with, and (0, 1) gives them a
    // width that is not 0.
    EXPECT_EQ(limitLow, 0.0);
    EXPECT_EQ(limitHigh, 1.0);
}

TEST_F(CurvePlots, AnIntervalZoomsTheImagesAlongItsOwnAxisOnlyAndStopsAtTheEdges)
{
    // Columns 5 to 30 and scans 10 to 50. In the results the direction across the curve's data
    // axis must keep these numbers, since the interval says nothing about it.
    const QRect visible(5, 10, 30, 50);
    const struct
    {
        const char* name;
        bool chromatogram;
        double a, b;
        QRect rect;
    } cases[] = {
        {"chromatogram: top and bottom", true, 100.0, 200.0, QRect(5, 20, 30, 70)},
        {"reversed values", true, 200.0, 100.0, QRect(5, 20, 30, 70)},
        {"mass spectrum: left and right", false, 405.0, 410.0, QRect(10, 10, 20, 50)},
        {"beyond the scans", true, 0.0, 5000.0, QRect(5, 0, 30, kScans - 1)},
        {"beyond the last m/z", false, 405.0, 900.0, QRect(10, 10, kWidth - 1, 50)},
    };
    std::ofstream out(OutputFolder() / "plot1d-interval-to-images.tsv");
    out << "case\tleft\ttop\tright\tbottom\n";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // For times 100 to 200 the rows become (100 - 60) / 2 = 20 to 70; for m/z 405 to 410 the
        // columns become 10 to 20. The two values may come in either order, and values beyond the
        // axis stop at the first or last pixel.
        const QRect rect =
            Data1dPlotPlotter::IntervalRectOnImage(*gel, visible, c.chromatogram, c.a, c.b);
        EXPECT_EQ(rect, c.rect);
        out << c.name << '\t' << rect.left << '\t' << rect.top << '\t' << rect.right << '\t'
            << rect.bottom << '\n';
    }

    // Without a sheet there is no image: said unless quiet.
    Data1dPlotReport& report = OpenPlot();
    MessageRecorder messages;
    // The argument asks for silence, which suits a synchronisation that runs by itself. The
    // command below comes from the user, so it has to say why nothing happened.
    report.GetPlotter()->ApplyIntervalToImages(true);
    EXPECT_TRUE(messages.Messages().empty());
    QMessage apply(39326);
    ASSERT_TRUE(report.DoCommand(apply));
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].title, "Apply Interval To Images");
    EXPECT_EQ(messages.Messages()[0].text, "No images are selected.");
}

TEST_F(CurvePlots, TheIntervalFromTheImagesNeedsExactlyOneShownPaneUnlessSynchronising)
{
    Data1dPlotReport& report = OpenPlot();
    Data1dPlotPlotter& plotter = *report.GetPlotter();
    report.SetInterval(300.0, 500.0);
    ClipView otherClip{QPoint(128, 96)};
    std::unique_ptr<GelPane> other =
        ShowPane(*gel, otherClip, pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
    NDynamicArray<GelPane*> two;
    (void)two.Add(pane.get());
    (void)two.Add(other.get());
    MessageRecorder messages;
    // Both panes show the same run, yet for a single command it must be clear which one is meant.
    // With two panes or none the interval stays and the message says what to do.
    plotter.ApplyIntervalFromImages(two, false);
    plotter.ApplyIntervalFromImages(NDynamicArray<GelPane*>(), false);
    ASSERT_EQ(messages.Messages().size(), 2u);
    EXPECT_EQ(messages.Messages()[0].title, "Apply Interval From Image");
    EXPECT_EQ(messages.Messages()[0].text, "More than one image is selected");
    EXPECT_EQ(messages.Messages()[0].detail, "Please select only one image.");
    EXPECT_EQ(messages.Messages()[1].text, "No image is selected");
    EXPECT_EQ(messages.Messages()[1].detail, "Please select one image.");
    double low = 0, high = 0;
    report.GetInterval(low, high);
    EXPECT_EQ(low, 300.0) << "the interval stays";
    EXPECT_EQ(high, 500.0);

    // One pane: its visible scans; synchronising takes both panes of the plotted run silently.
    const QRect& visible = pane->GetVisibleRect();
    // The visible rows of the pane become times through the axis of the run, for example rows 0 to
    // 95 to 60 and 250.
    plotter.ApplyIntervalFromImage(pane.get(), false);
    report.GetInterval(low, high);
    EXPECT_EQ(low, 60.0 + 2.0 * visible.top);
    EXPECT_EQ(high, 60.0 + 2.0 * visible.bottom);
    report.SetInterval(300.0, 500.0);
    // The interval is set back first, so that the change must come from this call. While
    // synchronising, two panes are no error, and no third message appears.
    plotter.ApplyIntervalFromImages(two, true);
    report.GetInterval(low, high);
    EXPECT_EQ(low, 60.0 + 2.0 * visible.top);
    EXPECT_EQ(messages.Messages().size(), 2u);

    // The toggles: at most one is on.
    QMessage toImages(39323);
    QMessage fromImage(39324);
    ASSERT_TRUE(report.DoCommand(toImages));
    EXPECT_TRUE(report.syncToImages);
    ASSERT_TRUE(report.DoCommand(fromImage));
    EXPECT_TRUE(report.syncFromImage);
    // If both directions were on, a change in the plot would move the images, and they would move
    // the plot again; so switching one on switches the other off.
    EXPECT_FALSE(report.syncToImages);
}

// The coordinate dialog: conversions between the axis value, pixels and spectrum identifiers,
// the choice remembered per plot kind, and the objects of a typed coordinate.
namespace
{
/// Dialog peers whose edit fields exist (other controls are left out).
class EditPeers : public FakePeerFactory
{
public:
    // The dialogs reach their edit fields by number. The fields are added as the window is
    // created, so they are there when the constructor writes the first values into them.
    std::unique_ptr<QWindowPeer> Create(QBaseWindow& window, const QWindowResource& resource,
                                        QBaseWindow* parent) override
    {
        auto peer = FakePeerFactory::Create(window, resource, parent);
        if (const DialogTemplate* dialog = ResourceRegistry::Dialog(resource.GetIdentifier()))
            for (const ControlTemplate& control : dialog->controls)
                if (control.controlClass == ControlClass::Edit)
                    (void)new QEditField(new FakeControlPeer(), &window, control.id);
        return peer;
    }
};

std::string FieldText(ChooseCoordDlg& dialog, int id)
{
    NString text;
    dialog.GetEditField(id)->GetText(text);
    return text.GetText();
}
} // namespace

TEST_F(CurveWorld, CoordinatesConvertBetweenValuesPixelsAndStayInsideTheImage)
{
    // The flag chooses the axis of the run: false goes along the scans, true along m/z.
    const CoordChooser scans(*gel, false); // retention time 60 + 2 y
    const CoordChooser masses(*gel, true); // m/z 400 + 0.5 x
    // A time goes to the nearest scan: (101.2 - 60) / 2 = 20.6 gives scan 21, whose time is 102.
    // ToPixel limits axis values to the image but hands a typed pixel back as it is, so 90 stays
    // 90; Normalise is the step that brings it to 39.
    const struct
    {
        const char* name;
        const CoordChooser& chooser;
        double number;
        int unit;
        int pixel;
        double normalised;
    } cases[] = {
        {"a time on a scan", scans, 100.0, CoordChooser::kValueUnit, 20, 100.0},
        {"a time between scans snaps", scans, 101.2, CoordChooser::kValueUnit, 21, 102.0},
        {"below the first time", scans, 10.0, CoordChooser::kValueUnit, 0, 60.0},
        {"above the last time", scans, 9000.0, CoordChooser::kValueUnit, kScans - 1, 2058.0},
        {"a pixel", masses, 7.0, CoordChooser::kPixelUnit, 7, 7.0},
        {"a pixel beyond the image", masses, 90.0, CoordChooser::kPixelUnit, 90, kWidth - 1},
        {"a negative pixel", masses, -3.0, CoordChooser::kPixelUnit, -3, 0.0},
        {"below the first m/z", masses, 1.0, CoordChooser::kValueUnit, 0, 400.0},
        {"above the last m/z", masses, 1000.0, CoordChooser::kValueUnit, kWidth - 1, 419.5},
    };
    std::ofstream out(OutputFolder() / "plot1d-coordinates.tsv");
    out << "case\tnumber\tunit\tpixel\tnormalised\n";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.chooser.ToPixel(c.number, c.unit), c.pixel);
        EXPECT_DOUBLE_EQ(c.chooser.Normalise(c.number, c.unit), c.normalised);
        out << c.name << '\t' << c.number << '\t' << c.unit << '\t'
            << c.chooser.ToPixel(c.number, c.unit) << '\t'
            << c.chooser.Normalise(c.number, c.unit) << '\n';
    }
    // Pixel -> value -> pixel comes back.
    for (int pixel : {0, 1, 500, kScans - 1})
        EXPECT_EQ(scans.ToPixel(scans.Convert(pixel, CoordChooser::kPixelUnit,
                                              CoordChooser::kValueUnit),
                                CoordChooser::kValueUnit),
                  pixel);
    // A typed pixel 0 stays 0; across the axis the object lies on the given centre.
    EXPECT_EQ(CoordinateObjectRect(*gel, true, 0, 0, 40), QRect(0, 40, 0, 40));
    EXPECT_EQ(CoordinateObjectRect(*gel, false, 30, 10, 0), QRect(0, 10, 0, 30));
    EXPECT_EQ(CoordinateObjectRect(*gel, false, -5, 5000, 3), QRect(3, 0, 3, kScans - 1));
}

TEST_F(CurveWorld, TheCoordinateChoiceIsRememberedPerPlotKind)
{
    FakeRootPanePeerFactory rootPeers;
    EditPeers peers;
    // The remembered choice is static and survives a dialog, so another test could have left one
    // behind. Both kinds are reset before the first dialog opens.
    ChooseCoordDlg::GetRemembered(false) = ChooseCoordDlg::Remembered();
    ChooseCoordDlg::GetRemembered(true) = ChooseCoordDlg::Remembered();
    {
        // A mass spectrum's scans in pixels: 12 to 30, "Sum"; the fields are written as pixels.
        ChooseCoordDlg dialog(*gel, false, NStr("Retention Time"), NStr("Mass Spectrum"), 12, 30);
        EXPECT_EQ(dialog.GetUnit(), CoordChooser::kValueUnit) << "the remembered unit at start";
        // The dialog was given pixels 12 and 30, and the starting unit is the axis value, so the
        // field shows 60 + 2 x 12 = 84. Changing the unit rewrites both fields for the same
        // positions.
        EXPECT_EQ(FieldText(dialog, 1300), "84");
        dialog.SetUnit(CoordChooser::kPixelUnit);
        EXPECT_EQ(FieldText(dialog, 1300), "12");
        EXPECT_EQ(FieldText(dialog, 1301), "30");
        dialog.SetInterval(true);
        dialog.SetFunction(3);
        dialog.GetEditField(1301)->SetText(NStr("5000"));
        // Confirm brings the typed 5000 to the last scan, 999, writes it back into the field and
        // stores unit, interval, function and positions for the next dialog of this kind.
        dialog.Confirm();
        EXPECT_EQ(FieldText(dialog, 1301), std::to_string(kScans - 1)) << "clamped on OK";
        int low = 0, high = 0;
        dialog.GetPixels(low, high);
        EXPECT_EQ(low, 12);
        EXPECT_EQ(high, kScans - 1);
        double first = 0, last = 0;
        // The values are those of the axis although the unit is pixels: scan 12 is 84 and scan 999
        // is 2058.
        dialog.GetValues(first, &last);
        EXPECT_EQ(first, 84.0);
        EXPECT_EQ(last, 2058.0);
    }
    {
        // The -1 for both positions means that none is given, so the dialog starts with the ones
        // remembered from the confirmed dialog above.
        ChooseCoordDlg again(*gel, false, NStr("Retention Time"), NStr("Mass Spectrum"), -1, -1);
        EXPECT_EQ(again.GetUnit(), CoordChooser::kPixelUnit);
        EXPECT_TRUE(again.IsInterval());
        EXPECT_EQ(again.GetFunction(), 3);
        EXPECT_EQ(FieldText(again, 1300), "12");
        EXPECT_EQ(FieldText(again, 1301), std::to_string(kScans - 1));
    }
    {
        // The chromatogram keeps its own: the axis value, "Value", pixel 0 (m/z 400).
        ChooseCoordDlg other(*gel, true, NStr("m/z"), NStr("Chromatogram"), -1, -1);
        EXPECT_EQ(other.GetUnit(), CoordChooser::kValueUnit);
        EXPECT_FALSE(other.IsInterval());
        EXPECT_EQ(FieldText(other, 1300), "400");
        // Spectrum identifiers belong to scans, so along m/z the request is ignored and the unit
        // stays what it was.
        other.SetUnit(CoordChooser::kSpectrumUnit);
        EXPECT_EQ(other.GetUnit(), CoordChooser::kValueUnit) << "no spectrum identifiers along m/z";
        int low = -1, high = -1;
        other.GetPixels(low, high);
        // 0 is a valid position and must not be taken for a missing one. The variables start at -1
        // to show that it was really written.
        EXPECT_EQ(low, 0) << "a typed 0 stays";
        EXPECT_EQ(high, 0);
    }
}

TEST_F(CurvePlots, TheIntervalAndScaleDialogsOrderTheBoundsAndSwitchTheirFields)
{
    Data1dPlotReport& report = OpenPlot();
    EditPeers peers;
    {
        EditIntervalDlg dialog(report);
        NString text;
        dialog.GetEditField(1300)->GetText(text);
        EXPECT_STREQ(text.GetText(), "60");
        dialog.GetEditField(1300)->SetText(NStr("700"));
        dialog.GetEditField(1301)->SetText(NStr("300"));
        // Apply puts the bounds in order, so 700 and 300 give the interval 300 to 700. The dialog
        // is closed before the report is asked.
        dialog.Apply();
    }
    double low = 0, high = 0;
    report.GetInterval(low, high);
    EXPECT_EQ(low, 300.0);
    EXPECT_EQ(high, 700.0);

    // The report holds its bounds the wrong way round, as it may after a dynamic scale on a
    // reversed axis. The dialog shows the smaller one in the first field.
    report.fixedLow = 90.0;
    report.fixedHigh = 10.0;
    EditIntensityScaleDlg scale(report);
    EXPECT_FALSE(scale.IsFixed());
    // The fields can be used just with a fixed scale, because a dynamic one sets the bounds
    // itself. The state is read from the fake peer, which is what the user would see.
    const auto enabled = [&](int id)
    { return static_cast<FakeControlPeer*>(scale.GetEditField(id)->GetPeer())->enabled; };
    EXPECT_FALSE(enabled(1300)) << "dynamic: no bounds";
    NString text;
    scale.GetEditField(1300)->GetText(text);
    EXPECT_STREQ(text.GetText(), "10");
    scale.SetFixed(true);
    EXPECT_TRUE(enabled(1300));
    EXPECT_TRUE(enabled(1301));
    scale.GetEditField(1301)->SetText(NStr("250"));
    // The untouched first field is written back too, so the bounds end as 10 and 250, in order,
    // and the scale is fixed.
    scale.Apply();
    EXPECT_TRUE(report.fixedScale);
    EXPECT_EQ(report.fixedLow, 10.0);
    EXPECT_EQ(report.fixedHigh, 250.0);
}

// The next-click mode: a click makes a one-pixel object and a new plot without a question;
// Shift keeps the mode, and the next drag joins that plot along the chromatogram's m/z.
TEST_F(CurvePlots, TheNextClickOpensAPlotAndShiftKeepsTheModeForTheNextCurve)
{
    SheetsManager manager;
    auto* sheet = new RawDataSheet(&manager, NStr("Runs"));
    manager.AddSheet(sheet);
    ASSERT_TRUE(manager.SetCurrentSheet(sheet));
    FakeTimeline timeline;
    ScriptedInput input{timeline};
    FixedDoubleClick doubleClick;
    NextClickMode::Install();
    // A known tool is set first, since the mode goes back to the previous one when it ends; its
    // kind is 0, which the checks below rely on.
    CommandHost::Get().SetMouseMode(20001, 0);
    ASSERT_TRUE(
        NextClickMode::EnterMouseMode(Data1d::kChromatogram, NStr("Chromatogram"), nullptr));
    EXPECT_EQ(CommandHost::Get().GetMouseModeKind(), 6);

    const QPoint click(10, 5);
    // The pointer's path must be scripted before the press, because OnMouseDown follows the
    // pointer itself until the button is released.
    input.Drag(click, {click});
    EXPECT_TRUE(pane->OnMouseDown(NMouseEvent(click, 0, pane.get(), NMouseEvent::kLeft, false)));
    EXPECT_EQ(g_questions, 0) << "a click asks no merge function";
    EXPECT_EQ(CommandHost::Get().GetMouseModeKind(), 0) << "the mode ends";
    NDynamicArray<Data1dPlotReport*> plots;
    GetOpenPlotWindows(plots);
    ASSERT_EQ(plots.GetCount(), 1);
    Data1dPlotReport& plot = *plots[0];
    ASSERT_EQ(plot.GetCurves()->GetCount(), 1);
    const QPoint image = pane->ViewToModelPoint(click);
    // The object is the one pixel of the image under the pointer, so it is neither merged nor in
    // need of a question.
    EXPECT_EQ(plot.GetCurves()->GetCurve(0).GetAnnotation()->GetRect(),
              QRect(image.x, image.y, image.x, image.y));

    // Shift keeps the mode: the plot made by the click becomes the target of the next.
    ASSERT_TRUE(
        NextClickMode::EnterMouseMode(Data1d::kChromatogram, NStr("Chromatogram"), nullptr));
    input.keys = NMouseEvent::kShift;
    // The drag moves 10 pixels across and 4 down. For a chromatogram only the part along m/z
    // counts, so the object stays on the row where the press began.
    input.Drag(click, {QPoint(14, 9), QPoint(20, 9)});
    EXPECT_TRUE(pane->OnMouseDown(
        NMouseEvent(click, NMouseEvent::kShift, pane.get(), NMouseEvent::kLeft, false)));
    EXPECT_EQ(CommandHost::Get().GetMouseModeKind(), 6);
    GetOpenPlotWindows(plots);
    ASSERT_EQ(plots.GetCount(), 2);
    // There are two windows now. The first plot was finished when its mode ended, and the target
    // is the one made by this drag, since Shift kept the mode on.
    Data1dPlotReport* second = NextClickMode::GetTarget();
    ASSERT_EQ(second, plots[1]);
    EXPECT_EQ(g_questions, 1) << "a drag asks how its values merge";
    EXPECT_EQ(NextClickMode::GetPendingList(), nullptr)
        << "no pending copy that an edit of the new plot would take for its curves";
    const QPoint end = pane->ViewToModelPoint(QPoint(20, 9));
    EXPECT_EQ(second->GetCurves()->GetCurve(0).GetAnnotation()->GetRect(),
              QRect(image.x, image.y, end.x, image.y))
        << "along m/z only";
    input.Drag(QPoint(30, 5), {QPoint(30, 5)});
    // Shift is released for the last click. The curve still goes to the plot that is the target,
    // and the mode ends after it.
    input.keys = 0;
    EXPECT_TRUE(pane->OnMouseDown(
        NMouseEvent(QPoint(30, 5), 0, pane.get(), NMouseEvent::kLeft, false)));
    EXPECT_EQ(second->GetCurves()->GetCount(), 2) << "the target takes the next curve";
    EXPECT_EQ(CommandHost::Get().GetMouseModeKind(), 0);

    // A plot window made otherwise while the mode is on ends it.
    ASSERT_TRUE(
        NextClickMode::EnterMouseMode(Data1d::kMassSpectrum, NStr("Mass Spectrum"), nullptr));
    (void)OpenPlot();
    EXPECT_EQ(CommandHost::Get().GetMouseModeKind(), 0);
    delete sheet;
    // The target is a plain pointer to a window that the sheet owned, so it has to be cleared when
    // the sheet goes. The click handler is global and is removed as well.
    EXPECT_EQ(NextClickMode::GetTarget(), nullptr) << "the window went with its sheet";
    (void)GelPane::InstallPlotClickHandler(nullptr);
}

// The plot's mouse tools over a scripted pointer: the Zoom click halves the interval around
// the clicked value and the right click doubles it within the whole range; a Move drag keeps
// the grabbed value under the pointer; the wheel zooms in around the pointer.
TEST_F(CurvePlots, ZoomClicksHalveAndDoubleAndAMoveDragKeepsTheGrabbedValue)
{
    Data1dPlotReport& report = OpenPlot();
    Data1dPlotPlotter& plotter = *report.GetPlotter();
    FakeTimeline timeline;
    ScriptedInput input{timeline};
    FixedDoubleClick doubleClick;
    report.SetInterval(500.0, 1500.0);
    // Plays a press at a point of the plotter followed by a path. The path is given in screen
    // coordinates and the event in those of the plotter's parent, and both must be ready before
    // OnMouseDown takes over.
    const auto press = [&](const QPoint& local, int button, const std::vector<QPoint>& path)
    {
        std::vector<QPoint> screen;
        for (const QPoint& p : path)
            screen.push_back(plotter.MapToScreen(p));
        input.steps.clear(); // a right press runs no drag
        input.Drag(plotter.MapToScreen(local), screen);
        // GetOrigin is called by its class name because the plotter has another GetOrigin, which
        // gives the reference value on the data axis and not the place of the view.
        return plotter.OnMouseDown(
            NMouseEvent(local + plotter.NBaseView::GetOrigin(), 0, &plotter, button, false));
    };
    const auto interval = [&]
    {
        double low = 0, high = 0;
        report.GetInterval(low, high);
        return std::make_pair(low, high);
    };

    report.SetTool(Data1dPlotReport::kZoomTool);
    const QPoint at(50, 60);
    double v = plotter.DataValueAt(at);
    ASSERT_TRUE(press(at, NMouseEvent::kLeft, {at}));
    // Each end moves halfway towards the clicked value, so the width goes from 1000 to 500 and the
    // value keeps its place on the screen. For a value of 800 the interval becomes 650 to 1150.
    EXPECT_DOUBLE_EQ(interval().first, (v + 500.0) / 2);
    EXPECT_DOUBLE_EQ(interval().second, (v + 1500.0) / 2);

    // Twice as wide around v, pinned at the whole range's start.
    report.SetInterval(100.0, 600.0);
    v = plotter.DataValueAt(at);
    ASSERT_TRUE(press(at, NMouseEvent::kRight, {at}));
    // Each end moves to twice its distance from v: v - 2 (v - 100) = 200 - v. For v = 150 that is
    // 50, before the first scan, so the interval is pushed to start at 60 and keeps its doubled
    // width of 1000. Which branch applies depends on the height of the plot, so both are covered.
    const double expectedFrom = 2 * 100.0 - v;
    if (expectedFrom < 60.0)
    {
        EXPECT_EQ(interval().first, 60.0);
        EXPECT_DOUBLE_EQ(interval().second, std::min(2058.0, 60.0 + 1000.0));
    }
    else
    {
        EXPECT_DOUBLE_EQ(interval().first, expectedFrom);
        EXPECT_DOUBLE_EQ(interval().second, 2 * 600.0 - v);
    }

    // Move: the value under the press stays under the pointer as it moves along the data axis.
    report.SetInterval(500.0, 1500.0);
    report.SetTool(Data1dPlotReport::kMoveTool);
    const QPoint grab(50, 80);
    const double grabbed = plotter.DataValueAt(grab);
    const QPoint to(50, 120);
    ASSERT_TRUE(press(grab, NMouseEvent::kLeft, {QPoint(50, 100), to}));
    // The axis shows the interval widened to whole ticks: within one tick step.
    EXPECT_LT(interval().first, 500.0) << "the content followed the pointer down";
    EXPECT_NEAR(plotter.DataValueAt(to), grabbed, plotter.GetDataAxis()->GetTickStep());
    // A drag shifts both ends by the same amount. A change of width would mean that an end had
    // been limited or rounded on its own.
    EXPECT_NEAR(interval().second - interval().first, 1000.0, 1e-9) << "the width stays";

    // The wheel towards the user halves around the pointer.
    report.SetInterval(500.0, 1500.0);
    v = plotter.DataValueAt(at);
    // One step of the wheel has the same effect as the left click of the Zoom tool at that point,
    // and no tool has to be chosen for it; the Move tool is still set here.
    EXPECT_TRUE(plotter.OnMouseWheel(
        NMouseEvent::Wheel(at + plotter.NBaseView::GetOrigin(), 0, &plotter, 1)));
    EXPECT_DOUBLE_EQ(interval().first, (v + 500.0) / 2);
    EXPECT_DOUBLE_EQ(interval().second, (v + 1500.0) / 2);
}

namespace
{
/// Logs the lines with the pen width in force.
class WidthLog : public QDrawContext
{
public:
    struct Line
    {
        QPoint from;
        QPoint to;
        int width;
    };
    // The lines go into a list owned by the caller, because a context lives for one drawing and
    // the test looks at the lines afterwards.
    WidthLog(NBaseView& view, std::vector<Line>& lines) : QDrawContext(&view), m_lines(lines) {}
    void SetPenRGB(const QColor&, int width) override { m_width = width; }
    void DrawLine(const QPoint& from, const QPoint& to) override
    {
        m_lines.push_back({from, to, m_width});
    }
    void FillRectRGB(const QRect&, const QColor&) override {}

private:
    std::vector<Line>& m_lines;
    int m_width = 1;
};

// Makes each drawing context a logging one while it lives, and gathers the lines of all of them in
// one list. The previous factory comes back at the end, so objects like this must be nested.
class WidthLogs : public QDrawContext::Factory
{
public:
    WidthLogs() : m_previous(QDrawContext::Install(this)) {}
    ~WidthLogs() override { QDrawContext::Install(m_previous); }
    std::unique_ptr<QDrawContext> Create(NBaseView& view) override
    {
        return std::make_unique<WidthLog>(view, lines);
    }
    std::vector<WidthLog::Line> lines;

private:
    QDrawContext::Factory* m_previous;
};
} // namespace

// A chromatogram point on the image: the band's long sides along the scans at its m/z columns,
// the point's line three strokes thick across it, and a hidden mark redraws the pane over a
// rectangle holding all of them.
TEST_F(CurveWorld, AHoverMarkDrawsTheBandAndThePointAndItsEraseCoversThem)
{
    WidthLogs logs;
    DrawingPointInfoContainer::DrawingPointInfo info;
    info.run = gel.Get();
    // With verticalData at 1 the pairs hold m/z first and time second, the reverse of a plot with
    // a horizontal data axis. The line runs from m/z 405 to 410 at time 100, and the band covers
    // the same m/z over all times.
    info.verticalData = 1;
    info.lineStart[0] = 405.0;
    info.lineStart[1] = 100.0;
    info.lineEnd[0] = 410.0;
    info.lineEnd[1] = 100.0;
    info.bandStart[0] = 405.0;
    info.bandStart[1] = 60.0;
    info.bandEnd[0] = 410.0;
    info.bandEnd[1] = 2058.0;
    info.colour = QColor(200, 0, 0);
    info.label = NString(NStr("100"));
    // The expected ends in pane pixels: m/z 405 is column 10, 410 is column 20, and time 100 is
    // scan 20.
    const QPoint a = pane->ModelToViewPoint(QPoint(10, 20));
    const QPoint b = pane->ModelToViewPoint(QPoint(20, 20));
    const QRect covered = DrawingPointInfoContainer::DrawOnPane(*pane, info, true);
    const auto has = [&](const QPoint& from, const QPoint& to, int width)
    {
        return std::any_of(logs.lines.begin(), logs.lines.end(), [&](const WidthLog::Line& l)
                           { return l.from == from && l.to == to && l.width == width; });
    };
    // The thick line is drawn as three lines of width 1, on the row above, on the row itself and
    // on the row below, so the pen width tells it from the sides of the band.
    EXPECT_TRUE(has(QPoint(a.x, a.y - 1), QPoint(b.x, b.y - 1), 1));
    EXPECT_TRUE(has(a, b, 1));
    EXPECT_TRUE(has(QPoint(a.x, a.y + 1), QPoint(b.x, b.y + 1), 1));
    const int wide = int(std::count_if(logs.lines.begin(), logs.lines.end(),
                                       [](const WidthLog::Line& l) { return l.width == 2; }));
    EXPECT_GE(wide, 2) << "the band's long sides";
    // The rectangle returned must hold the ends of all lines that were drawn. It is the part
    // redrawn when the mark is hidden, and whatever lay outside would stay on the image.
    for (const WidthLog::Line& l : logs.lines)
    {
        EXPECT_TRUE(covered.Contains(l.from)) << l.from.x << "," << l.from.y;
        EXPECT_TRUE(covered.Contains(l.to)) << l.to.x << "," << l.to.y;
    }
    // The same call with false erases the mark and gives the same rectangle, so showing and hiding
    // always concern the same pixels.
    EXPECT_EQ(DrawingPointInfoContainer::DrawOnPane(*pane, info, false), covered);

    // A band wholly beside the visible part marks nothing.
    info.bandStart[0] = info.lineStart[0] = 900.0;
    // m/z 900 to 950 is far beyond the last column at 419.5. An empty rectangle tells the caller
    // that there is nothing to erase later.
    info.bandEnd[0] = info.lineEnd[0] = 950.0;
    EXPECT_TRUE(DrawingPointInfoContainer::DrawOnPane(*pane, info, true).IsEmpty());
}

TEST_F(CurvePlots, RestingOnADataPointMarksItOnTheImagesUntilThePointerMoves)
{
    Data1dPlotReport& report = OpenPlot();
    Data1dPlotPlotter& plotter = *report.GetPlotter();
    const NPlotterAxe& data = *plotter.GetDataAxis();
    ASSERT_TRUE(report.GetLayers()->Update(data.GetScaleMin(), data.GetScaleMax(),
                                           data.GetLength()));
    // The layers were filled just before, and the intensity axis is fitted to them now, so that
    // pixels found through the axes are those of the drawn curve.
    plotter.UpdateIntensityAxis();
    QPoint pixel;
    // Any point of the curve will do, so the nearest to (100, 100) is asked for; its pixels come
    // back with the data direction first.
    ASSERT_GE(report.GetLayers()->NearestCurvePoint(QPoint(100, 100), data,
                                                    *plotter.GetIntensityAxis(), false, true,
                                                    pixel),
              0);
    // Vertical data: the plotter point is (intensity pixel, data pixel).
    WidthLogs logs;
    // The two numbers change places here, because the plotter's x runs along the intensity when
    // the data axis is vertical.
    plotter.ShowHoverInfo(QPoint(pixel.y, pixel.x));
    ASSERT_EQ(plotter.GetHoverPoints().GetCount(), 1);
    const auto& info = plotter.GetHoverPoints().Get(0);
    EXPECT_EQ(info.run, gel.Get());
    EXPECT_EQ(info.verticalData, 1);
    EXPECT_EQ(info.lineStart[0], 405.0) << "the object's m/z column 10";
    // The value of the mark comes from the pixel of the point, so the test takes it through the
    // axis in the same way; the time of the scan itself could differ by part of a pixel.
    EXPECT_EQ(info.lineStart[1], data.PixelToValue(pixel.x));
    EXPECT_EQ(std::string(info.tipText.GetText()).rfind("Annotation ", 0), 0u);
    EXPECT_FALSE(logs.lines.empty()) << "marked on the pane";
    plotter.HideHoverInfo();
    EXPECT_EQ(plotter.GetHoverPoints().GetCount(), 0);
    // Far from every point: nothing.
    plotter.ShowHoverInfo(QPoint(pixel.y + 60, pixel.x));
    EXPECT_EQ(plotter.GetHoverPoints().GetCount(), 0);
}

// "Displayed Data": one row per curve copy; rows move, go, come from objects and take a typed
// interval; on Apply the window's list becomes the rows in their order, objects moved.
TEST_F(CurvePlots, TheDisplayedDataRowsReorderAndReplaceThePlotsCurves)
{
    Data1dPlotReport& report = OpenPlot(2);
    FakeTableFactory tables;
    // The dialog works on copies of the curves. Until Apply is called, moving, adding and removing
    // rows has no effect on the plot.
    EditDataDialog dialog(report, *report.GetCurves());
    QTableRowModel& rows = dialog.GetTable().GetRows();
    // A record keeps its index while rows move, so the one at a position has to be looked up
    // first; the text is then read from its cell.
    const auto text = [&](int position, int item)
    { return Text(rows.GetRecord(rows.GetRecordAt(position))->GetCell(item)->GetText()); };
    ASSERT_EQ(dialog.GetRowCount(), 2);
    EXPECT_TRUE(dialog.GetTable().IsRecordSelected(0));
    NString name;
    NString range;
    report.GetCurves()->GetCurve(0).GetObjectName(name);
    report.GetCurves()->GetCurve(0).GetRangeText(range);
    const struct
    {
        int item;
        std::string expected;
    } cells[] = {{EditDataDialog::kAnnotationItem, Text(name)},
                 {EditDataDialog::kTypeItem, "-"},
                 {EditDataDialog::kCoordItem, Text(range)},
                 {EditDataDialog::kRunItem, Text(gel->GetName())}};
    for (const auto& c : cells)
        EXPECT_EQ(text(0, c.item), c.expected) << "item " << c.item;

    // True moves the row up. The first row cannot go higher, so nothing happens; false then moves
    // it down, and column 30 becomes the first row.
    dialog.MoveSelectedRow(true);
    EXPECT_EQ(dialog.GetRowCurve(0)->GetAnnotation()->GetRect().left, 10) << "the first stays";
    dialog.MoveSelectedRow(false);
    EXPECT_EQ(dialog.GetRowCurve(0)->GetAnnotation()->GetRect().left, 30);
    // Column 10's row: m/z 405 to 407 summed.
    dialog.SetRowCoordinate(1, 405.0, 407.0, true, 3);
    EXPECT_EQ(text(1, EditDataDialog::kTypeItem), "Sum");
    EXPECT_NE(text(1, EditDataDialog::kCoordItem), Text(range));

    NDynamicArray<OverlayAnnotation*> objects;
    (void)objects.Add(&Object(QRect(20, 0, 20, kScans - 1)));
    dialog.AddObjects(objects, -1);
    // The second call brings an object that already has a row, and the number of rows stays at 3.
    // The new row is the third curve counted, so it has the third colour, and it is selected.
    dialog.AddObjects(objects, -1);
    ASSERT_EQ(dialog.GetRowCount(), 3) << "an object shown once";
    EXPECT_EQ(dialog.GetRowCurve(2)->GetColor(), Data1dManager::kPalette[2]);
    EXPECT_TRUE(dialog.GetTable().IsRecordSelected(2));
    dialog.RemoveSelectedRow();
    ASSERT_EQ(dialog.GetRowCount(), 2);
    EXPECT_TRUE(dialog.GetTable().IsRecordSelected(1)) << "the last row takes the selection";
    rows.GetRecord(0)->GetCell(EditDataDialog::kVisibleItem)->SetValue(0);

    // Now the window's list is replaced by the rows. Row 0 is hidden and first, and the annotation
    // of the summed row is widened on the run itself, from column 10 alone to columns 10 to 14.
    dialog.Apply(*report.GetCurves());
    const Data1dManager& curves = *report.GetCurves();
    ASSERT_EQ(curves.GetCount(), 2);
    EXPECT_EQ(curves.GetCurve(0).GetAnnotation()->GetRect().left, 30);
    EXPECT_FALSE(curves.GetCurve(0).IsVisible());
    EXPECT_EQ(curves.GetCurve(1).GetAnnotation()->GetRect(), QRect(10, 0, 14, kScans - 1));
    EXPECT_EQ(curves.GetCurve(1).GetFunction(), 3);
    // The removed row still counts, so the next curve gets the fourth colour and not that of a
    // curve the user has just seen.
    EXPECT_EQ(curves.GetAddedCount(), 3) << "the palette goes on after the removed row";
    ASSERT_NE(report.GetLayers(), nullptr);
    EXPECT_EQ(report.GetLayers()->GetCount(), 2);
}

// "From next mouse click" in "Displayed Data": the rows wait in the pending list, which takes
// the clicked curves; another plot's "Displayed Data" or a mouse command asks before dropping
// it (the text as the program has always shown it), and the pending list goes with its plot.
TEST_F(CurvePlots, AnAddFromMouseEditWaitsAndIsDroppedOnlyWhenTheUserAgrees)
{
    FakeTimeline timeline;
    ScriptedInput input{timeline};
    FixedDoubleClick doubleClick;
    FakeTableFactory tables;
    MessageRecorder boxes;
    NextClickMode::Install();
    // The mode that is active now is the one to return to when the click mode ends.
    CommandHost::Get().SetMouseMode(20001, 0);
    Data1dPlotReport& first = OpenPlot();
    Data1dPlotReport& other = OpenPlot();
    {
        // The dialog closes at the end of this block, yet its rows must not be lost. The command
        // hands them to the pending list, which waits for the clicks.
        EditDataDialog dialog(first, *first.GetCurves());
        QMessage fromMouse(39331);
        ASSERT_TRUE(dialog.DoCommand(fromMouse));
        EXPECT_TRUE(dialog.IsAddingFromMouse());
    }
    EXPECT_EQ(CommandHost::Get().GetMouseModeKind(), 6);
    EXPECT_TRUE(NextClickMode::IsEditing());
    ASSERT_NE(NextClickMode::GetPendingList(), nullptr);
    EXPECT_EQ(NextClickMode::GetPendingList()->GetCount(), 1);

    // Shift keeps the mode: the click joins the pending list, not the plot.
    input.keys = NMouseEvent::kShift;
    input.Drag(QPoint(20, 5), {QPoint(20, 5)});
    EXPECT_TRUE(pane->OnMouseDown(
        NMouseEvent(QPoint(20, 5), NMouseEvent::kShift, pane.get(), NMouseEvent::kLeft, false)));
    // The pending list grows and the plot does not, because its user has not applied the edit yet.
    EXPECT_EQ(NextClickMode::GetPendingList()->GetCount(), 2);
    EXPECT_EQ(first.GetCurves()->GetCount(), 1);
    EXPECT_EQ(CommandHost::Get().GetMouseModeKind(), 6);

    const std::string detail = "You are already in mode 'Add from mouse' on another plot. If you "
                               "continue you will loose changes in other plot 'Edit Data'.";
    // The second button is No. The answer has to be set before the call, since the question comes
    // up inside it.
    boxes.Answer(MessageRecorder::kFirstButton + 1);
    ShowDisplayedData(other);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].title, "Add from mouse");
    EXPECT_EQ(boxes.Messages()[0].text, "Do you want to continue?");
    EXPECT_EQ(boxes.Messages()[0].detail, detail);
    EXPECT_EQ(boxes.Messages()[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    ASSERT_NE(NextClickMode::GetPendingList(), nullptr) << "\"No\" keeps the edit";

    boxes.Answer(MessageRecorder::kFirstButton + 1);
    // Refused with No, so the call returns false and the pending edit and its target stay exactly
    // as they were.
    EXPECT_FALSE(
        NextClickMode::EnterMouseMode(Data1d::kMassSpectrum, NStr("Mass Spectrum"), nullptr));
    ASSERT_EQ(boxes.Messages().size(), 2u);
    EXPECT_EQ(boxes.Messages()[1].detail, detail);
    EXPECT_NE(NextClickMode::GetPendingList(), nullptr);
    EXPECT_EQ(NextClickMode::GetTarget(), &first);
    // No answer is set this time, and the question is answered with Yes: the edit is dropped and
    // the new mode begins.
    EXPECT_TRUE(
        NextClickMode::EnterMouseMode(Data1d::kMassSpectrum, NStr("Mass Spectrum"), nullptr));
    EXPECT_EQ(NextClickMode::GetPendingList(), nullptr) << "\"Yes\" drops it";
    EXPECT_FALSE(NextClickMode::IsEditing());

    // The edit goes with its window.
    {
        EditDataDialog dialog(first, *first.GetCurves());
        QMessage fromMouse(39331);
        ASSERT_TRUE(dialog.DoCommand(fromMouse));
    }
    ASSERT_NE(NextClickMode::GetPendingList(), nullptr);
    // The first plot is destroyed while an edit of it is pending. The list and the target both
    // refer to that window, so they must go with it; a later click would otherwise reach for a
    // plot that no longer exists.
    m_reports.erase(m_reports.begin());
    EXPECT_EQ(NextClickMode::GetPendingList(), nullptr);
    EXPECT_EQ(NextClickMode::GetTarget(), nullptr);
    // The mode is still on after its plot has gone, so it is ended by hand and the global click
    // handler removed before the next test.
    NextClickMode::RestoreMouseMode();
    (void)GelPane::InstallPlotClickHandler(nullptr);
}

// The Selection tool over a scripted pointer: a click selects the annotation under it alone, a
// Ctrl click elsewhere keeps it, a plain one clears it, a band across it selects it again, and
// a double click edits its labels.
TEST_F(CurvePlots, TheSelectionToolSelectsByClickAndBandAndEditsOnDoubleClick)
{
    const CategoryDefinitionAsker previous = InstallCategoryDefinitionAsker(&DefinitionAnswer::Ask);
    DefinitionAnswer::name = "Tag";
    DefinitionAnswer::type = CategoryDataBase::kText;
    TypedTexts texts;
    OverlayAnnotation& mark = Object(QRect(10, 300, 10, 300));
    ASSERT_NE(mark.GetAnnotation().SetLabel(NStr("Tag"), NStr("abc")), nullptr);
    Data1dPlotReport& report = OpenPlot();
    report.Rebuild();
    Data1dPlotPlotter& plotter = *report.GetPlotter();
    // 40 seconds or 20 scans around the mark at 660 spread the points widely, so the places
    // clicked beside it are clearly apart from it.
    report.SetInterval(640.0, 680.0);
    const NPlotterAxe& data = *plotter.GetDataAxis();
    const NPlotterAxe& intensity = *plotter.GetIntensityAxis();
    (void)report.GetLayers()->Update(data.GetScaleMin(), data.GetScaleMax(), data.GetLength());
    // Drawing would normally fit the axis and fill the layers. Nothing is drawn here, so both are
    // done by hand, the layers first, because the axis takes its range from them.
    plotter.UpdateIntensityAxis();
    ASSERT_FALSE(plotter.IsDataHorizontal());
    // Vertical data: the plotter point is (intensity pixel, data pixel).
    const QPoint at(intensity.ValueToPixel(Value(10, 300)), data.ValueToPixel(660.0));
    ASSERT_EQ(report.GetLayers()->AnnotationAt(at, data, intensity, true), &mark);
    report.SetTool(Data1dPlotReport::kSelectionTool);
    FakeTimeline timeline;
    ScriptedInput input{timeline};
    FixedDoubleClick doubleClick;
    // As a press in the zoom test, with the keys and the double click added. The keys are set in
    // two places: in the event for the press and in the scripted input for the time the button is
    // held.
    const auto press = [&](const QPoint& local, const std::vector<QPoint>& path, int keys,
                           bool twice)
    {
        std::vector<QPoint> screen;
        for (const QPoint& p : path)
            screen.push_back(plotter.MapToScreen(p));
        input.steps.clear();
        input.keys = keys;
        input.Drag(plotter.MapToScreen(local), screen);
        return plotter.OnMouseDown(NMouseEvent(local + plotter.NBaseView::GetOrigin(), keys,
                                               &plotter, NMouseEvent::kLeft, twice));
    };
    // 30 pixels further along the data axis, well beyond the 5 pixels within which the cross is
    // hit.
    const QPoint empty(at.x, at.y + 30);

    ASSERT_TRUE(press(at, {at}, 0, false));
    EXPECT_TRUE(mark.IsSelected()) << "a click on the cross";
    ASSERT_TRUE(press(empty, {empty}, NMouseEvent::kControl, false));
    EXPECT_TRUE(mark.IsSelected()) << "Ctrl keeps the selection";
    ASSERT_TRUE(press(empty, {empty}, 0, false));
    EXPECT_FALSE(mark.IsSelected()) << "a plain click clears it";
    const QPoint from(at.x - 10, at.y - 10);
    const QPoint to(at.x + 10, at.y + 10);
    // The band starts 10 pixels before the cross and ends 10 after it in both directions, so it
    // holds the centre, which is what a rectangle needs for a hit.
    ASSERT_TRUE(press(from, {QPoint(at.x, at.y), to}, 0, false));
    EXPECT_TRUE(mark.IsSelected()) << "a band across the cross";
    // This band ends 15 pixels left of the cross and starts 10 below it. It holds no annotation,
    // and without Ctrl that clears the selection as a click beside it does.
    ASSERT_TRUE(press(QPoint(at.x - 20, at.y + 10), {QPoint(at.x - 15, at.y + 20)}, 0, false));
    EXPECT_FALSE(mark.IsSelected()) << "a band beside it";

    texts.typed = {"edited"};
    // The text is set before the press, since the edit opens and ends inside the call. It replaces
    // the value abc of the label that the mark already has.
    ASSERT_TRUE(press(at, {at}, 0, true));
    ASSERT_EQ(texts.shown.size(), 1u);
    EXPECT_EQ(texts.shown[0].rfind("Edit Annotation", 0), 0u) << texts.shown[0];
    EXPECT_EQ(Text(mark.GetAnnotation().FindLabel(NStr("Tag"))->GetValueText()), "edited");
    (void)InstallCategoryDefinitionAsker(previous);
}
