#include "DialogSteps.h"
#include "GuiLoop.h"
#include "PointerSteps.h"
#include "PoolPanes.h"
#include "ProgramRuns.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationManager.h"
#include "annotation/CategoryLabel.h"
#include "annotation/OverlayAnnotationManager.h"
#include "app/Application.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "command/NCommandManager.h"
#include "display/GelPane.h"
#include "display/GelPaneMS.h"
#include "display/RefreshMSImageManager.h"
#include "msrun/Gel.h"
#include "msrun/MSAxis.h"
#include "msrun/MSImageAxes.h"
#include "msrun/MSImageFile.h"
#include "native/XOffscreenRender.h"
#include "native/XPixelBuffer.h"
#include "plots1d/Data1d.h"
#include "plots1d/Data1dManager.h"
#include "plots1d/Data1dOverlay.h"
#include "plots1d/Data1dOverlayManager.h"
#include "plots1d/Data1dPlotPlotter.h"
#include "plots1d/Data1dPlotReport.h"
#include "plots1d/DrawingPointInfoContainer.h"
#include "plots1d/ScrollData1dPlotWithTextRootView.h"
#include "prefs/NUserPreferences.h"
#include "reports/PaneWithGrid.h"
#include "sheets/ImagePool.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "ui/DelayedCallback.h"
#include "ui/NDialogSelector.h"
#include "ui/QApplication.h"
#include "ui/QMessage.h"
#include "ui/QPushText.h"
#include "ui/QWindowContainer.h"
#include "view/NGridPane.h"
#include "view/NPlotterAxe.h"
#include "view/RangeControl.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The program's shell with a written MS-Run on its command line: a selected annotation two
// columns wide plotted from the "Reports" commands, kept through a second plot, followed when
// the mass step changes, opened again from its "Plot1d" value, and gone from the plots with
// the annotation.
namespace
{
using namespace std::chrono_literals;

constexpr int kWidth = 64;
constexpr int kScans = 300;
constexpr int kPeakScan = 217;
constexpr int kChromatogramFromSelection = 40699;
constexpr int kSum = 3;

std::int32_t Value(int x, int y)
{
    if ((x == 10 || x == 11) && y == kPeakScan)
        return 5000;
    return (x * 7 + y * 3) % 100;
}

/// m/z 400 + 0.5 x, retention time 60 + 2 y, stored as a converted run has them.
void WriteRun(const std::string& path)
{
    ASSERT_TRUE(WriteRunOf(path, kWidth, kScans, &Value, 400.0, 0.5, 60.0, 2.0));
}

/// The open plot windows of the sheet of class Report, in opening order.
template <class Report> std::vector<Report*> Plots(Sheet& sheet)
{
    std::vector<Report*> plots;
    for (QBaseWindow* window : sheet.GetWindows().GetWindows())
        if (auto* plot = dynamic_cast<Report*>(window))
            plots.push_back(plot);
    return plots;
}

/// Boxes answered with their first button, the plot-kind question with its second
/// ("Chromatogram"); their main texts kept.
class PlotKindAnswer : public NTaskDialogPresenter
{
public:
    PlotKindAnswer() : m_previous(Install(this)) {}
    ~PlotKindAnswer() override { (void)Install(m_previous); }
    PlotKindAnswer(const PlotKindAnswer&) = delete;
    PlotKindAnswer& operator=(const PlotKindAnswer&) = delete;
    int RunTaskDialog(const Dialog& dialog) override
    {
        boxes.emplace_back(dialog.mainText.GetText());
        return boxes.back() == "Choose one kind of plot" ? kFirstButton + 1 : kFirstButton;
    }
    std::vector<std::string> boxes;

private:
    NTaskDialogPresenter* m_previous;
};

/// Counts the runs of the installed mass-step refresh, which still runs.
int g_massStepRefreshes = 0;
Sheet::MassStepRefresh g_installedRefresh = nullptr;
void CountingRefresh(void* data)
{
    ++g_massStepRefreshes;
    if (g_installedRefresh != nullptr)
        g_installedRefresh(data);
}

/// The interval-function selector answered with "Sum"; counts how often it ran.
DialogSteps AnswerSum()
{
    return DialogSteps({[](QDialog& dialog)
                        {
                            auto& selector = static_cast<NDialogSelector&>(dialog);
                            selector.ClearSelection();
                            selector.SetRowSelected(kSum, true);
                            dialog.GetPushText(1)->Click();
                        }});
}
} // namespace

TEST(PlotsProgramGuiTest, ChromatogramsOfASelectedAnnotationFollowTheRunAndItsLabel)
{
    TempFolder home;
    const std::string run = home / "known.ims";
    WriteRun(run);
    ASSERT_FALSE(HasFatalFailure());
    PlotKindAnswer answers;
    ShellWindow window(home.Path());
    Application& application = window.App();
    RunLoopFor(300ms);
    application.OpenCommandLine(NStr(("\"" + run + "\"").c_str()));
    Sheet* pool = nullptr;
    NDynamicArray<GelPane*> panes;
    ASSERT_TRUE(WaitForPoolPanes(pool, panes, 1))
        << (answers.boxes.empty() ? "" : answers.boxes.back());
    SheetsManager* sheets = application.GetSheetsManager();
    ASSERT_EQ(sheets->GetCurrentSheet(), pool);
    GelPane& pane = *panes[0];
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            RefreshMSImageManager::Get().InstallFinishedFrames();
            return pane.IsVisible() && pane.GetState() == GelPaneMS::kIdle &&
                   !pane.HasPendingFrame() && pane.GetDisplayImage() != nullptr;
        },
        60s));

    // The annotation over columns 10 and 11, selected in the selected pane.
    Gel& gel = pane.GetGel();
    Annotation* annotation = Annotation::CreateAt(*gel.GetAnnotationManager(),
                                                  QRect(10, 0, 11, kScans - 1), nullptr);
    ASSERT_NE(annotation, nullptr);
    OverlayAnnotationManager* layer = OverlayAnnotationManager::Of(pane);
    ASSERT_NE(layer, nullptr);
    OverlayAnnotation* object = layer->GetContainer()->GetOverlay(annotation->GetIndex());
    ASSERT_NE(object, nullptr);
    pool->SelectAllPanes(true);
    object->ChangeState(NVisualObject::kSetSelected);
    g_massStepRefreshes = 0;
    g_installedRefresh = Sheet::InstallMassStepRefresh(&CountingRefresh);
    ASSERT_NE(g_installedRefresh, nullptr) << "the plots install their refresh at start-up";

    // 40699: one question, answered "Sum"; a tall chromatogram window docked as kind 4 with
    // its data axis vertical.
    {
        DialogSteps sum = AnswerSum();
        NCommandManager::Instance().UpdateContext();
        ASSERT_TRUE(application.HandleMenuCommand(kChromatogramFromSelection));
        EXPECT_EQ(sum.GetDone(), 1u);
        EXPECT_FALSE(sum.HadToCancel()) << "the merge question is asked once";
    }
    EXPECT_TRUE(RunLoopUntil([&] { return Plots<ChromatogramPlotReport>(*pool).size() == 1; }));
    std::vector<ChromatogramPlotReport*> plots = Plots<ChromatogramPlotReport>(*pool);
    ASSERT_EQ(plots.size(), 1u);
    ChromatogramPlotReport& first = *plots[0];
    EXPECT_EQ(first.GetDockingKind(), 4);
    EXPECT_TRUE(first.IsDocked());
    Data1dPlotPlotter* plotter = first.GetPlotter();
    ASSERT_NE(plotter, nullptr);
    EXPECT_FALSE(plotter->IsDataHorizontal());
    ASSERT_EQ(first.GetCurves()->GetCount(), 1);
    const Data1d& curve = first.GetCurves()->GetCurve(0);
    EXPECT_EQ(curve.GetFunction(), kSum);
    EXPECT_EQ(curve.GetColor(), QColor(0, 0, 255));
    const QColor colour = curve.GetColor();

    // The curve as the window draws it: blue where the plot's own axes put the peak scan.
    first.Redraw();
    EXPECT_TRUE(RunLoopUntil(
        [&]
        {
            return first.GetLayers() != nullptr && first.GetLayers()->GetCount() > 0 &&
                   !first.GetLayers()->GetOverlay(0).GetY().empty();
        }));
    plotter = first.GetPlotter();
    ASSERT_NE(plotter, nullptr);
    ASSERT_GT(first.GetLayers()->GetCount(), 0);
    const Data1dOverlay& points = first.GetLayers()->GetOverlay(0);
    ASSERT_FALSE(points.GetY().empty());
    const auto top = std::max_element(points.GetY().begin(), points.GetY().end());
    EXPECT_EQ(*top, 10000.0) << "the two columns' sum at the peak scan";
    const int index = int(top - points.GetY().begin());
    EXPECT_EQ(points.GetX()[std::size_t(index)], 60.0 + 2.0 * kPeakScan);
    const QPoint inPlot =
        points.PointPixel(index, *plotter->GetDataAxis(), *plotter->GetIntensityAxis(), true);
    NGridPane& grid = *first.GetPane()->GetGrid();
    const QPoint size = grid.GetSize();
    ASSERT_GT(size.x, 20);
    ASSERT_GT(size.y, 50);
    const QRect area(0, 0, size.x - 1, size.y - 1);
    XPixelBuffer buffer;
    RenderViewInto(buffer, grid, area);
    ASSERT_EQ(buffer.GetWidth(), size.x);
    const QRect plotRect = plotter->GetRectIn(&grid);
    const QPoint peak(plotRect.left + inPlot.x, plotRect.top + inPlot.y);
    bool blue = false;
    for (int dy = -1; dy <= 1 && !blue; ++dy)
        for (int dx = -1; dx <= 1 && !blue; ++dx)
        {
            const int x = peak.x + dx;
            const int y = peak.y + dy;
            if (x >= 0 && y >= 0 && x < size.x && y < size.y)
                blue = (buffer.GetPixels()[std::size_t(y) * std::size_t(size.x) +
                                           std::size_t(x)] &
                        0xFFFFFF) == 0x0000FF;
        }
    EXPECT_TRUE(blue) << "no (0, 0, 255) near " << peak.x << "," << peak.y;
    const std::filesystem::path shot = OutputFolder() / "plot1d-program.png";
    std::filesystem::remove(shot);
    EXPECT_TRUE(ExportViewAsPNG(shot.string().c_str(), grid, area));

    // The same annotation plotted again into the open window keeps its curve, colour and
    // merge function without a question.
    {
        DialogSteps none({});
        NDynamicArray<OverlayAnnotation*> objects;
        (void)objects.Add(object);
        int function = -1;
        const Data1d* kept = &first.GetCurves()->GetCurve(0);
        first.SetObjects(objects, panes, function);
        // A deliberate pause: a second question, which must not come, would come within it.
        RunLoopFor(300ms);
        EXPECT_FALSE(none.HadToCancel()) << "no second question";
        ASSERT_EQ(first.GetCurves()->GetCount(), 1);
        EXPECT_EQ(&first.GetCurves()->GetCurve(0), kept);
        EXPECT_EQ(kept->GetColor(), colour);
        EXPECT_EQ(kept->GetFunction(), kSum);
    }
    // The command again opens a new plot of its own, whose list asks again.
    {
        DialogSteps sum = AnswerSum();
        NCommandManager::Instance().UpdateContext();
        ASSERT_TRUE(application.HandleMenuCommand(kChromatogramFromSelection));
        EXPECT_TRUE(RunLoopUntil(
            [&]
            {
                const auto open = Plots<ChromatogramPlotReport>(*pool);
                return open.size() == 2 && open[1]->GetCurves() != nullptr &&
                       open[1]->GetCurves()->GetCount() == 1;
            }));
        EXPECT_EQ(sum.GetDone(), 1u);
        EXPECT_FALSE(sum.HadToCancel());
    }
    plots = Plots<ChromatogramPlotReport>(*pool);
    ASSERT_EQ(plots.size(), 2u);
    ASSERT_EQ(plots[1]->GetCurves()->GetCount(), 1);
    EXPECT_EQ(plots[1]->GetCurves()->GetCurve(0).GetColor(), colour);
    EXPECT_EQ(plots[1]->GetCurves()->GetCurve(0).GetFunction(), kSum);
    EXPECT_EQ(plots[1]->GetCurves()->GetCurve(0).GetAnnotation(), annotation);

    // Two changes of the display mass step before the next idle: one refresh of the plots.
    EXPECT_TRUE(pool->SetDisplayMassStep(0.5, true));
    EXPECT_TRUE(pool->SetDisplayMassStep(0.25, true));
    EXPECT_TRUE(RunLoopUntil([] { return g_massStepRefreshes > 0; }));
    // A deliberate pause: a second refresh, which must not come, would come within it.
    RunLoopFor(500ms);
    EXPECT_EQ(g_massStepRefreshes, 1);
    for (ChromatogramPlotReport* plot : plots)
        EXPECT_EQ(plot->GetCurves()->GetCount(), 1);

    // The annotation's "Plot1d" value answered "Chromatogram" opens a third plot.
    AnnotationCategory* category = gel.GetAnnotationManager()->FindCategory(NStr("Plot1d"));
    ASSERT_NE(category, nullptr);
    ASSERT_EQ(category->GetValues().size(), 1u);
    {
        DialogSteps sum = AnswerSum();
        EXPECT_TRUE(category->GetValues()[0]->OpenLink());
        EXPECT_TRUE(RunLoopUntil(
            [&]
            {
                const auto open = Plots<ChromatogramPlotReport>(*pool);
                return open.size() == 3 && open[2]->GetCurves() != nullptr &&
                       open[2]->GetCurves()->GetCount() == 1;
            }));
        EXPECT_FALSE(sum.HadToCancel());
    }
    EXPECT_EQ(std::count(answers.boxes.begin(), answers.boxes.end(), "Choose one kind of plot"),
              1);
    plots = Plots<ChromatogramPlotReport>(*pool);
    ASSERT_EQ(plots.size(), 3u);
    ASSERT_EQ(plots[2]->GetCurves()->GetCount(), 1);
    EXPECT_EQ(plots[2]->GetCurves()->GetCurve(0).GetAnnotation(), annotation);

    // "AxisInverted": the same command opens the wide window, data along the width, kind 5.
    application.GetUserPreferences().lcms.axisInverted = true;
    {
        DialogSteps sum = AnswerSum();
        NCommandManager::Instance().UpdateContext();
        ASSERT_TRUE(application.HandleMenuCommand(kChromatogramFromSelection));
        EXPECT_TRUE(RunLoopUntil(
            [&]
            {
                const auto open = Plots<MassSpectrumPlotReport>(*pool);
                return open.size() == 1 && open[0]->GetCurves() != nullptr &&
                       open[0]->GetCurves()->GetCount() == 1;
            }));
    }
    application.GetUserPreferences().lcms.axisInverted = false;
    std::vector<MassSpectrumPlotReport*> wide = Plots<MassSpectrumPlotReport>(*pool);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0]->GetDockingKind(), 5);
    ASSERT_NE(wide[0]->GetPlotter(), nullptr);
    EXPECT_TRUE(wide[0]->GetPlotter()->IsDataHorizontal());
    ASSERT_EQ(wide[0]->GetCurves()->GetCount(), 1);
    EXPECT_EQ(wide[0]->GetCurves()->GetCurve(0).GetKind(), Data1d::kChromatogram);

    // The annotation deleted: every plot loses its curve at the next refresh.
    gel.GetAnnotationManager()->GetContainer().DeleteAnnotations({annotation});
    std::vector<Data1dPlotReport*> all = Plots<Data1dPlotReport>(*pool);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_TRUE(RunLoopUntil(
        [&]
        {
            RunDelayedCallbacks();
            return std::all_of(all.begin(), all.end(),
                               [](Data1dPlotReport* plot)
                               { return plot->GetCurves()->GetCount() == 0; });
        },
        60s));
    (void)Sheet::InstallMassStepRefresh(g_installedRefresh);
    EXPECT_TRUE(window.shell->Close());
}

namespace
{
/// The screen pixels of a screen rectangle, as the X server shows them, saved under name.
wxImage GrabScreen(const wxRect& rect, const std::string& name)
{
    const std::filesystem::path shot = OutputFolder() / name;
    std::filesystem::remove(shot);
    if (std::system(("import -window root '" + shot.string() + "'").c_str()) != 0)
        return wxImage();
    wxImage screen;
    if (!screen.LoadFile(shot.string(), wxBITMAP_TYPE_PNG))
        return wxImage();
    return screen.GetSubImage(rect);
}

bool SamePixels(const wxImage& a, const wxImage& b)
{
    return a.IsOk() && b.IsOk() && a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           std::equal(a.GetData(), a.GetData() + std::size_t(a.GetWidth()) * a.GetHeight() * 3,
                      b.GetData());
}
/// The shell with two written MS-Runs in the image pool, both shown, and the chromatogram
/// of a one-column object (column 10) of the first, docked and drawn.
struct TwoRunsAndAPlot
{
    explicit TwoRunsAndAPlot(const TempFolder& home) : window(home.Path()) {}

    void Open(const TempFolder& home)
    {
        const std::string first = home / "first.ims";
        WriteRun(first);
        WriteRun(home / "second.ims");
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        Application& application = window.App();
        RunLoopFor(300ms);
        application.OpenCommandLine(
            NStr(("\"" + first + "\" \"" + (home / "second.ims") + "\"").c_str()));
        NDynamicArray<GelPane*> panes;
        ASSERT_TRUE(WaitForPoolPanes(pool, panes, 2));
        ASSERT_TRUE(RunLoopUntil(
            [&]
            {
                RefreshMSImageManager::Get().InstallFinishedFrames();
                return std::all_of(panes.begin(), panes.end(),
                                   [](GelPane* p)
                                   {
                                       return p->IsVisible() && p->GetState() == GelPaneMS::kIdle &&
                                              !p->HasPendingFrame() &&
                                              p->GetDisplayImage() != nullptr;
                                   });
            },
            60s));
        for (GelPane* p : panes)
            (std::string(p->GetGel().GetId().GetPath().GetText()).find("first") !=
                     std::string::npos
                 ? pane
                 : other) = p;
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(other, nullptr);
        Annotation* annotation = Annotation::CreateAt(*pane->GetGel().GetAnnotationManager(),
                                                      QRect(10, 0, 10, kScans - 1), nullptr);
        ASSERT_NE(annotation, nullptr);
        OverlayAnnotation* object = OverlayAnnotationManager::Of(*pane)->GetContainer()->GetOverlay(
            annotation->GetIndex());
        ASSERT_NE(object, nullptr);
        pool->SelectAllPanes(false);
        pane->SetSelected(true);
        object->ChangeState(NVisualObject::kSetSelected);
        NCommandManager::Instance().UpdateContext();
        ASSERT_TRUE(application.HandleMenuCommand(kChromatogramFromSelection));
        EXPECT_TRUE(RunLoopUntil([&] { return Plots<ChromatogramPlotReport>(*pool).size() == 1; }));
        std::vector<ChromatogramPlotReport*> plots = Plots<ChromatogramPlotReport>(*pool);
        ASSERT_EQ(plots.size(), 1u);
        plot = plots[0];
        plot->Redraw();
        ASSERT_TRUE(RunLoopUntil(
            [&]
            {
                return plot->GetLayers() != nullptr && plot->GetLayers()->GetCount() > 0 &&
                       !plot->GetLayers()->GetOverlay(0).GetY().empty();
            }));
    }

    ShellWindow window;
    Sheet* pool = nullptr;
    GelPane* pane = nullptr;  // of the first run
    GelPane* other = nullptr; // of the second
    ChromatogramPlotReport* plot = nullptr;
};
} // namespace

// The chromatogram of a one-column object of the first of two shown MS-Runs, worked with the
// real pointer: a Zoom click halves the interval around the clicked value and a right click
// doubles it pinned at the run's start; a Move drag keeps the grabbed value under the pointer;
// "Interval from Image" with both panes shown asks for one; resting on a data point shows its
// tip and marks it on the pane, and moving away gives the pane its pixels back.
TEST(PlotsProgramGuiTest, TheChromatogramsMouseToolsWorkWithThePointer)
{
    TempFolder home;
    PlotKindAnswer answers;
    TwoRunsAndAPlot world(home);
    world.Open(home);
    ASSERT_FALSE(HasFatalFailure());
    ChromatogramPlotReport& plot = *world.plot;
    GelPane* pane = world.pane;
    Data1dPlotPlotter& plotter = *plot.GetPlotter();
    const QPoint size = plotter.GetSize();
    ASSERT_GT(size.y, 100);
    // Along the data axis (down) in the middle of the plot zone.
    const QPoint middle(size.x / 3, size.y / 2);
    const auto screen = [&](const QPoint& local)
    {
        const QPoint p = plotter.MapToScreen(local);
        return wxPoint(p.x, p.y);
    };
    const auto interval = [&]
    {
        double low = 0, high = 0;
        plot.GetInterval(low, high);
        return std::make_pair(low, high);
    };

    // Zoom: a click halves the interval around the clicked value.
    plot.SetTool(Data1dPlotReport::kZoomTool);
    plot.SetInterval(200.0, 400.0);
    RunLoopFor(200ms);
    double from = plotter.GetFrom();
    double to = plotter.GetTo();
    double v = plotter.DataValueAt(middle);
    std::pair<double, double> set = interval();
    ASSERT_TRUE(RunPointerSteps(
        {MoveTo(screen(middle)), {[] { (void)wxUIActionSimulator().MouseClick(); }}},
        [&] { return interval() != set; }))
        << "the click did not zoom";
    EXPECT_NEAR(interval().first, (v + from) / 2, 1e-6);
    EXPECT_NEAR(interval().second, (v + to) / 2, 1e-6);
    // A right click doubles it, pinned at the run's first scan (retention time 60).
    plot.SetInterval(60.0, 160.0);
    RunLoopFor(200ms);
    from = plotter.GetFrom();
    to = plotter.GetTo();
    v = plotter.DataValueAt(middle);
    set = interval();
    ASSERT_TRUE(RunPointerSteps({MoveTo(screen(middle)), {[] {
                                     (void)wxUIActionSimulator().MouseClick(wxMOUSE_BTN_RIGHT);
                                 }}},
                                [&] { return interval() != set; }))
        << "the right click did not zoom out";
    if (2 * from - v < 60.0)
    {
        EXPECT_EQ(interval().first, 60.0);
        EXPECT_NEAR(interval().second, 60.0 + 2 * (to - from), 1e-6);
    }

    // Move: the value under the press stays under the pointer.
    plot.SetTool(Data1dPlotReport::kMoveTool);
    plot.SetInterval(200.0, 400.0);
    RunLoopFor(200ms);
    const QPoint grab(size.x / 3, size.y / 3);
    const QPoint drop(size.x / 3, size.y / 3 + 60);
    const double grabbed = plotter.DataValueAt(grab);
    const auto moveTo = [&](const QPoint& local) { return TrackedMoveTo(screen(local)); };
    ASSERT_TRUE(RunPointerSteps({MoveTo(screen(grab)), Press(), moveTo(QPoint(grab.x, grab.y + 20)),
                                 moveTo(QPoint(grab.x, grab.y + 40)), moveTo(drop), Release()},
                                [&] {
                                    return std::abs(plotter.DataValueAt(drop) - grabbed) <=
                                           plotter.GetDataAxis()->GetTickStep();
                                }))
        << "the content did not follow the pointer to the drop";
    EXPECT_LT(interval().first, 200.0) << "the content followed the pointer down";
    EXPECT_NEAR(plotter.DataValueAt(drop), grabbed, plotter.GetDataAxis()->GetTickStep());

    // "Interval from Image" with both panes shown.
    answers.boxes.clear();
    QMessage fromImage(39327);
    EXPECT_TRUE(plot.DoCommand(fromImage));
    EXPECT_NE(std::find(answers.boxes.begin(), answers.boxes.end(),
                        "More than one image is selected"),
              answers.boxes.end());

    // Resting on a data point: the tip and the mark on the pane; away, the pane as before.
    plot.SetInterval(60.0, 60.0 + 2.0 * (kScans - 1));
    RunLoopFor(300ms);
    const NPlotterAxe& data = *plotter.GetDataAxis();
    QPoint pixel;
    ASSERT_GE(plot.GetLayers()->NearestCurvePoint(middle, data, *plotter.GetIntensityAxis(),
                                                  false, true, pixel),
              0);
    const QPoint onPoint(pixel.y, pixel.x); // vertical data: (intensity, data)
    const QPoint away(onPoint.x + 40 < size.x ? onPoint.x + 40 : onPoint.x - 40, onPoint.y);
    const QPoint paneTopLeft = pane->MapToScreen(QPoint(0, 0));
    const QPoint paneSize = pane->GetSize();
    const wxRect paneRect(paneTopLeft.x, paneTopLeft.y, paneSize.x, paneSize.y);
    ASSERT_TRUE(RunPointerSteps({MoveTo(screen(away))}));
    // The pane settles before its first picture; nothing is hovered yet to wait for.
    RunLoopFor(300ms);
    RunDelayedCallbacks();
    EXPECT_EQ(plotter.GetHoverPoints().GetCount(), 0) << "nothing near the pointer";
    const wxImage before = GrabScreen(paneRect, "plot1d_hover_before.png");
    ASSERT_TRUE(RunPointerSteps({MoveTo(screen(onPoint))}));
    EXPECT_TRUE(RunLoopUntil(
        [&]
        {
            RunDelayedCallbacks();
            return plotter.GetHoverPoints().GetCount() == 1;
        }));
    // A deliberate rest on the point: the mark stays while the pointer does.
    RunLoopFor(800ms);
    EXPECT_EQ(plotter.GetHoverPoints().GetCount(), 1);
    const wxImage marked = GrabScreen(paneRect, "plot1d_hover_mark.png");
    EXPECT_FALSE(SamePixels(before, marked)) << "the point is marked on the pane";
    ASSERT_TRUE(RunPointerSteps({MoveTo(screen(away))},
                                [&]
                                {
                                    RunDelayedCallbacks();
                                    return plotter.GetHoverPoints().GetCount() == 0;
                                }))
        << "the point stayed marked";
    // The pane repaints without the mark in its own time.
    wxImage after;
    EXPECT_TRUE(RunLoopUntil(
        [&]
        {
            after = GrabScreen(paneRect, "plot1d_hover_erased.png");
            return SamePixels(before, after);
        }));
    EXPECT_EQ(plotter.GetHoverPoints().GetCount(), 0);
    EXPECT_TRUE(SamePixels(before, after)) << "the mark leaves no trace";
    EXPECT_TRUE(world.window.shell->Close());
}

// The chromatogram's range bar dragged with the pointer shows the same fraction of the run's
// extent; "Interval to Images" zooms both panes along their scans only, and undoing the panes'
// move and zoom gives them their views back.
TEST(PlotsProgramGuiTest, TheRangeBarAndTheIntervalToTheImagesWorkOnTheDisplay)
{
    TempFolder home;
    PlotKindAnswer answers;
    TwoRunsAndAPlot world(home);
    world.Open(home);
    ASSERT_FALSE(HasFatalFailure());
    ChromatogramPlotReport& plot = *world.plot;
    ScrollData1dPlotWithTextRootView* bar = plot.GetRangeBar();
    ASSERT_NE(bar, nullptr);
    plot.SetInterval(200.0, 400.0);
    RangeControl& control = bar->GetControl();
    double start = 0, end = 0;
    // The thumb is where the pointer grabs it once the bar is laid out and shows the interval.
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            double low = 0, high = 0, from = 0, to = 0;
            bar->GetFullRange(low, high);
            plot.GetInterval(from, to);
            control.GetRange(start, end);
            const double tolerance = 1e-6 * (high - low);
            return control.GetSize().y > 0 && high > low &&
                   std::abs(low + start * (high - low) - from) <= tolerance &&
                   std::abs(low + end * (high - low) - to) <= tolerance;
        }))
        << "the bar shows the interval";
    const QPoint length = control.GetSize();
    ASSERT_FALSE(control.IsHorizontal()) << "the chromatogram's scans run down";
    // The middle of the bar's thumb, dragged 30 pixels down.
    const QPoint grab(length.x / 2, int((start + end) / 2 * length.y));
    const auto screen = [&](const QPoint& local)
    {
        const QPoint p = control.MapToScreen(local);
        return wxPoint(p.x, p.y);
    };
    const auto moveTo = [&](const QPoint& local) { return TrackedMoveTo(screen(local)); };
    ASSERT_TRUE(RunPointerSteps({MoveTo(screen(grab)), Press(), moveTo(QPoint(grab.x, grab.y + 15)),
                                 moveTo(QPoint(grab.x, grab.y + 30)), Release()},
                                [&]
                                {
                                    double now = 0, nowEnd = 0;
                                    control.GetRange(now, nowEnd);
                                    return now > start;
                                }))
        << "the thumb did not follow the pointer";
    double moved = 0, movedEnd = 0;
    control.GetRange(moved, movedEnd);
    EXPECT_GT(moved, start) << "the thumb went down";
    double low = 0, high = 0;
    bar->GetFullRange(low, high);
    double from = 0, to = 0;
    plot.GetInterval(from, to);
    EXPECT_NEAR(from, low + moved * (high - low), 1e-6 * (high - low));
    EXPECT_NEAR(to, low + movedEnd * (high - low), 1e-6 * (high - low));

    // Interval to Images: the scans (top and bottom) change, the m/z (left and right) stay.
    GelPane* panes[] = {world.pane, world.other};
    QRect before[2];
    for (int i = 0; i < 2; ++i)
        before[i] = panes[i]->GetVisibleRect();
    plot.SetInterval(300.0, 400.0);
    RunLoopFor(200ms);
    QMessage toImages(39326);
    EXPECT_TRUE(plot.DoCommand(toImages));
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            RunDelayedCallbacks();
            RefreshMSImageManager::Get().InstallFinishedFrames();
            return panes[0]->GetVisibleRect() != before[0] &&
                   panes[1]->GetVisibleRect() != before[1] &&
                   !panes[0]->HasPendingFrame() && !panes[1]->HasPendingFrame();
        }));
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const QRect now = panes[i]->GetVisibleRect();
        EXPECT_EQ(now.left, before[i].left);
        EXPECT_EQ(now.right, before[i].right);
        EXPECT_NE(now.bottom - now.top, before[i].bottom - before[i].top);
    }
    world.pool->SelectAllPanes(true);
    NCommandManager::Instance().UpdateContext();
    ASSERT_TRUE(world.window.App().HandleMenuCommand(40678));
    EXPECT_TRUE(RunLoopUntil(
        [&]
        {
            RunDelayedCallbacks();
            RefreshMSImageManager::Get().InstallFinishedFrames();
            return panes[0]->GetVisibleRect() == before[0] &&
                   panes[1]->GetVisibleRect() == before[1];
        }))
        << "undo gives the panes their views back";
    const std::filesystem::path shot = OutputFolder() / "plot1d_interval_to_images.png";
    std::filesystem::remove(shot);
    EXPECT_EQ(std::system(("import -window root '" + shot.string() + "'").c_str()), 0);
    EXPECT_TRUE(world.window.shell->Close());
}

// "Chromatogram From next mouse click" with the pointer: a click on the second pane makes a
// one-pixel object and a new plot without a merge question, and the mode ends; with Shift held
// it stays. A double click with the Move tool gives the first plot's interval to the others.
TEST(PlotsProgramGuiTest, TheNextClickModeAndTheMoveDoubleClickWorkWithThePointer)
{
    TempFolder home;
    PlotKindAnswer answers;
    TwoRunsAndAPlot world(home);
    world.Open(home);
    ASSERT_FALSE(HasFatalFailure());
    Application& application = world.window.App();
    ChromatogramPlotReport& first = *world.plot;
    GelPane& other = *world.other;
    const QRect bounds = other.GetLocalBounds();
    const QPoint centre((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
    const auto onPane = [&](const QPoint& local)
    {
        const QPoint p = other.MapToScreen(local);
        return wxPoint(p.x, p.y);
    };
    constexpr int kChromatogramFromMouse = 40701;
    {
        DialogSteps none({});
        ASSERT_TRUE(application.HandleMenuCommand(kChromatogramFromMouse));
        EXPECT_EQ(application.GetMouseModeKind(), 6);
        EventWitness seen;
        ASSERT_TRUE(
            RunPointerSteps({MoveStep(seen, onPane(centre)), DownStep(seen), UpStep(seen)},
                            [&] { return Plots<ChromatogramPlotReport>(*world.pool).size() == 2; }))
            << "the click made no plot";
        EXPECT_EQ(none.GetDone(), 0u) << "a click asks no merge function";
        EXPECT_FALSE(none.HadToCancel());
    }
    EXPECT_NE(application.GetMouseModeKind(), 6) << "the mode ended";
    std::vector<ChromatogramPlotReport*> plots = Plots<ChromatogramPlotReport>(*world.pool);
    ASSERT_EQ(plots.size(), 2u);
    ChromatogramPlotReport& second = *plots[1];
    ASSERT_EQ(second.GetCurves()->GetCount(), 1);
    const QRect object = second.GetCurves()->GetCurve(0).GetAnnotation()->GetRect();
    EXPECT_EQ(object.left, object.right);
    EXPECT_EQ(object.top, object.bottom);
    EXPECT_EQ(second.GetCurves()->GetCurve(0).GetMSRun(), &other.GetGel());

    ASSERT_TRUE(application.HandleMenuCommand(kChromatogramFromMouse));
    EventWitness seen;
    ASSERT_TRUE(RunPointerSteps(
        {MoveStep(seen, onPane(centre + QPoint(3, 3))),
         {[] { (void)wxUIActionSimulator().KeyDown(WXK_SHIFT); }}, DownStep(seen), UpStep(seen),
         {[] { (void)wxUIActionSimulator().KeyUp(WXK_SHIFT); }}},
        [&] { return Plots<ChromatogramPlotReport>(*world.pool).size() == 3; }))
        << "the Shift click made no plot";
    EXPECT_EQ(application.GetMouseModeKind(), 6) << "Shift keeps the mode";
    ASSERT_TRUE(application.HandleMenuCommand(20001));

    // Move's double click in the first plot: the other chromatograms take its interval.
    first.SetTool(Data1dPlotReport::kMoveTool);
    first.SetInterval(250.0, 450.0);
    RunLoopFor(300ms);
    double from = 0, to = 0;
    first.GetInterval(from, to);
    Data1dPlotPlotter& plotter = *first.GetPlotter();
    const QPoint at(plotter.GetSize().x / 3, plotter.GetSize().y / 2);
    const QPoint screen = plotter.MapToScreen(at);
    double low = 0, high = 0;
    std::vector<PointerStep> doubleClick = DoubleClick();
    doubleClick.insert(doubleClick.begin(), MoveTo(wxPoint(screen.x, screen.y)));
    ASSERT_TRUE(RunPointerSteps(doubleClick,
                                [&]
                                {
                                    second.GetInterval(low, high);
                                    return low == from && high == to;
                                }))
        << "the double click did not pass the interval on";
    second.GetInterval(low, high);
    EXPECT_DOUBLE_EQ(low, from);
    EXPECT_DOUBLE_EQ(high, to);
    EXPECT_TRUE(world.window.shell->Close());
}
