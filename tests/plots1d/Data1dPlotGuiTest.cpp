/*
 * Runs plot windows on a real display and checks what the user would see: the pixels of a curve,
 * the fit of a docked window, the room between axis labels, and the range a new plot starts with.
 * A run with known values is written to a temporary folder, opened and given axes; an annotation
 * on its pane then becomes a curve, which a report window shows. Windows are laid out by the event
 * loop, so the window tests let the loop run before they measure. Reports are deleted before the
 * pane and the run that their curves refer to.
 */
#include "plots1d/Data1dPlotReport.h"

#include "annotation/Annotation.h"
#include "annotation/AnnotationManager.h"
#include "annotation/AnnotationOverlayHost.h"
#include "annotation/OverlayAnnotationManager.h"
#include "base/NStr.h"
#include "msrun/MSImageAxes.h"
#include "native/XDockingManager.h"
#include "native/XMainFrame.h"
#include "native/XOffscreenRender.h"
#include "native/XPixelBuffer.h"
#include "native/XPrinting.h"
#include "plots1d/Data1d.h"
#include "plots1d/Data1dManager.h"
#include "plots1d/Data1dOverlay.h"
#include "plots1d/Data1dOverlayManager.h"
#include "plots1d/Data1dPlotCell.h"
#include "plots1d/Data1dPlotPane.h"
#include "plots1d/Data1dPlotPlotter.h"
#include "plots1d/ScrollData1dPlotWithTextRootView.h"
#include "prefs/SharedCategoryData.h"
#include "reports/PaneWithGrid.h"
#include "ui/QDockingManager.h"
#include "ui/QMessage.h"
#include "ui/QToolBar.h"
#include "view/DisplayPalettes.h"
#include "view/NGridPane.h"
#include "view/NPlotterAxe.h"

#include "GelPaneWorld.h"
#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "LinearWarp.h"
#include "TestOutput.h"

#include <gtest/gtest.h>
#include <wx/cmndata.h>
#include <wx/modalhook.h>
#include <wx/panel.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A chromatogram window on the display: its tool bar and pop-ups written out, its curve drawn
// where its own axes put the run's maximum, and its print into a PDF.
namespace
{
using namespace std::chrono_literals;

constexpr int kWidth = 40;
constexpr int kScans = 1000;

// Column 10 gives 1310 + 17 x scan modulo 5000. Scan 217 gives 1310 + 3689 = 4999, the largest
// value possible, and scan 218 starts again at 16. No other scan of that column reaches 4999, so
// the curve has one known highest point.
std::int32_t Value(int x, int y)
{
    return (x * 131 + y * 17) % 5000;
}

/// Answers every modal dialog with OK without showing it.
class AnswerDialogs : public wxModalDialogHook
{
public:
    // The hook works from construction to destruction, so the object must live around the call
    // that opens the dialog and no longer, or it would also answer later dialogs.
    AnswerDialogs() { Register(); }
    ~AnswerDialogs() override { Unregister(); }
    AnswerDialogs(const AnswerDialogs&) = delete;
    AnswerDialogs& operator=(const AnswerDialogs&) = delete;
    int Enter(wxDialog*) override
    {
        // A hook that returns anything but wxID_NONE keeps wxWidgets from showing the dialog, and
        // the returned value becomes the result of ShowModal. The counter lets a test prove that a
        // dialog was asked for at all.
        ++shown;
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}

    int shown = 0;
};

// Writes a row for each entry and then, by recursion, the entries below it with a depth one
// higher, so the tree can be rebuilt from the first column. The five columns have to match the
// header that the caller writes before the first call.
void WriteEntries(std::ofstream& out, const std::vector<std::unique_ptr<QToolBar::Entry>>& entries,
                  int depth)
{
    for (const auto& entry : entries)
    {
        out << depth << '\t' << entry->number << '\t' << entry->caption.GetText() << '\t'
            << int(entry->kind) << '\t' << (entry->beginGroup ? "group" : "") << '\n';
        WriteEntries(out, entry->entries, depth + 1);
    }
}
} // namespace

TEST(Data1dPlotGui, AChromatogramWindowDrawsItsCurveAtItsAxesMaximum)
{
    ShownApplication shown;
    InitCategoryRegistry(NStr(""));
    InstallAnnotationModel(nullptr);
    InstallAnnotationOverlays();
    ProgramPalettes palettes;
    BuildColourTable();
    TestSheetHost sheetHost;
    IdlePump pump;
    TempFolder folder;
    WriteIms(folder / "known.ims", kWidth, kScans, Value);
    Ptr<Gel> gel = OpenRun(folder / "known.ims");
    auto axes = std::make_unique<MSImageAxes>();
    // Builds an axis from an explicit list of positions: value i is origin + step x i. With origin
    // 60, step 2 and 1000 scans the last value is 60 + 2 x 999 = 2058.
    auto axis = [](double origin, double step, int size, int unit)
    {
        auto a = std::make_unique<ImageAxes::AxisWithArrayImplementation>();
        for (int i = 0; i < size; ++i)
            (void)a->GetValues().Add(origin + step * i);
        a->SetUnit(unit);
        return a;
    };
    axes->SetXAxis(axis(400.0, 0.5, kWidth, 8));
    axes->SetYAxis(axis(60.0, 2.0, kScans, 7));
    gel->SetAxes(std::move(axes));
    ClipView clip{QPoint(128, 96)};
    std::unique_ptr<GelPane> pane = ShowPane(*gel, clip, pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
    // The rectangle is one column wide and covers all scans, so the curve is column 10 as it
    // stands and no merge function is needed for it.
    Annotation* annotation =
        Annotation::CreateAt(*gel->GetAnnotationManager(), QRect(10, 0, 10, kScans - 1), nullptr);
    OverlayAnnotation& object =
        *OverlayAnnotationManager::Of(*pane)->GetContainer()->GetOverlay(annotation->GetIndex());

    // The window is held by a plain pointer and deleted by hand at the end of the test, because it
    // has to go before the pane and the run.
    auto* report = new ChromatogramPlotReport(nullptr, NStr("Chromatogram"), 2);
    auto curves = std::make_unique<Data1dManager>(Data1d::kChromatogram, nullptr, 0, 0, 0);
    (void)curves->AddCurveForOverlay(object, -1);
    report->SetCurves(std::move(curves));
    // SetCurves only hands the list over; CurvesChanged has the plot take it up, so it follows
    // once the list holds its curve.
    report->CurvesChanged();
    report->SetSize(QPoint(300, 500));
    report->Show();
    // Layout and the first paint happen in the event loop. Without this wait the sizes measured
    // below could be those from before the layout.
    RunLoopFor(300ms);

    // The tool bar with its pop-ups and sub-menus, and the curve palette, for the reader.
    auto* bar = dynamic_cast<QToolBar*>(report->GetToolBar());
    ASSERT_NE(bar, nullptr);
    {
        std::ofstream out(OutputFolder() / "plot1d-toolbar.tsv");
        out << "depth\tnumber\tcaption\tkind\tgroup\n";
        WriteEntries(out, bar->GetEntries(), 0);
    }
    for (int number :
         {39300, 39301, 39302, 39303, 39304, 39322, 39105, 39326, 39327, 39323, 39324, 39311,
          39329, 39310, 39312, 39313, 39314, 39315, 39330, 39307, 39308, 39309, 39316, 39317})
        EXPECT_NE(bar->Find(number), nullptr) << number;

    Data1dPlotPlotter* plotter = report->GetPlotter();
    ASSERT_NE(plotter, nullptr);
    EXPECT_FALSE(plotter->IsDataHorizontal()) << "scans run down as in the image";
    NGridPane& grid = *report->GetPane()->GetGrid();
    const QPoint size = grid.GetSize();
    ASSERT_GT(size.x, 50);
    ASSERT_GT(size.y, 100);
    XPixelBuffer buffer;
    RenderViewInto(buffer, grid, QRect(0, 0, size.x - 1, size.y - 1));
    // The pixel lookup below uses the grid's width as the row length of the buffer, so the two
    // must be equal.
    ASSERT_EQ(buffer.GetWidth(), size.x);

    // The layer's highest point, mapped by the plot's own axes into the grid.
    const Data1dOverlay& layer = report->GetLayers()->GetOverlay(0);
    ASSERT_FALSE(layer.GetY().empty());
    const auto top = std::max_element(layer.GetY().begin(), layer.GetY().end());
    EXPECT_EQ(*top, 4999.0) << "scan 217 holds the run's maximum";
    const int index = int(top - layer.GetY().begin());
    // PointPixel gives the point relative to the plotter, while the picture is that of the whole
    // grid, so the plotter's corner in the grid has to be added before a pixel is looked up.
    const QPoint inPlot =
        layer.PointPixel(index, *plotter->GetDataAxis(), *plotter->GetIntensityAxis(), true);
    const QRect plotRect = plotter->GetRectIn(&grid);
    const QPoint point(plotRect.left + inPlot.x, plotRect.top + inPlot.y);
    bool blue = false;
    // A one-pixel margin on each side absorbs rounding between the mapping and the drawn line. The
    // search covers at most nine pixels and leaves out those beyond the grid, which would index
    // outside the buffer.
    for (int dy = -1; dy <= 1 && !blue; ++dy)
        for (int dx = -1; dx <= 1 && !blue; ++dx)
        {
            const int x = point.x + dx;
            const int y = point.y + dy;
            if (x < 0 || y < 0 || x >= size.x || y >= size.y)
                continue;
            const std::uint32_t pixel =
                buffer.GetPixels()[std::size_t(y) * std::size_t(size.x) + std::size_t(x)];
            // The mask drops the top byte, so just the three colour bytes are compared with pure
            // blue, the first colour of the curve palette.
            blue = (pixel & 0xFFFFFF) == 0x0000FF;
        }
    EXPECT_TRUE(blue) << "no (0, 0, 255) near " << point.x << "," << point.y;
    const std::filesystem::path shot = OutputFolder() / "plot1d-chromatogram.png";
    // A picture left by an earlier run is removed first, so that a failed export cannot leave an
    // old one to be mistaken for the new.
    std::filesystem::remove(shot);
    EXPECT_TRUE(ExportViewAsPNG(shot.string().c_str(), grid, QRect(0, 0, size.x - 1, size.y - 1)));

    // Printed into a PDF through the plot report's print command: one page with the window's
    // title in its label (the window has no message line).
    {
        // The chosen print settings are shared by the whole process. They are copied here and put
        // back right after the command, so that later printing does not go to this file.
        const wxPrintData saved = GetChosenPrintData();
        const std::string pdf = folder / "plot.pdf";
        GetChosenPrintData().SetPrintMode(wxPRINT_MODE_FILE);
        GetChosenPrintData().SetFilename(pdf);
        AnswerDialogs answer;
        QMessage print(39004);
        EXPECT_TRUE(report->DoCommand(print));
        GetChosenPrintData() = saved;
        EXPECT_EQ(answer.shown, 1) << "the print dialog";
        std::string text;
        // If the converter cannot be started the text stays empty, and the page count below then
        // fails instead of passing unnoticed.
        if (FILE* pipe = popen(("pdftotext -layout '" + pdf + "' -").c_str(), "r"))
        {
            char chunk[4096];
            std::size_t n = 0;
            while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
                text.append(chunk, n);
            pclose(pipe);
        }
        // The converter ends each page with a form feed, so counting form feeds counts pages.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 1) << "one page";
        EXPECT_NE(text.find("Spexia: Chromatogram"), std::string::npos) << text;
    }

    // Taken down in the reverse order of use: the report's curves refer to overlays of the pane,
    // and the pane shows the run. The installed factories are global and are cleared last, before
    // the category registry goes.
    delete report;
    pane.reset();
    gel.Release();
    (void)PaneAnnotationLayer::InstallFactory(nullptr);
    (void)AnnotationOverlayHost::Install(nullptr);
    DestroyCategoryRegistry();
}

// A chromatogram docked at the right of the main frame: its window was resized twice by its
// constructors before its plot took the placeholder, yet the plot, its range bar and the tool bar
// lie inside the dock's page, and the plot fills it up to the placeholder's margins.
TEST(Data1dPlotGui, ADockedChromatogramFitsItsDock)
{
    ShownApplication shown;
    shown.frame->SetSize(wxSize(900, 640));
    auto* imageArea = new wxPanel(shown.frame, wxID_ANY);
    QDockingManager& manager = QDockingManager::GetDockingManager();
    auto layer = std::make_unique<XDockingManager>(*shown.frame, manager);
    layer->SetImageArea(*imageArea);
    InitCategoryRegistry(NStr(""));
    ProgramPalettes palettes;
    BuildColourTable();
    TestSheetHost sheetHost;
    // The frame must be on the screen before the window is docked, because the checks below
    // compare screen rectangles.
    RunLoopUntil([&] { return shown.frame->IsShownOnScreen(); });

    auto* report = new ChromatogramPlotReport(nullptr, NStr("Chromatogram"), 2);
    report->SetCurves(std::make_unique<Data1dManager>(Data1d::kChromatogram, nullptr, 0, 0, 0));
    manager.DockWindow(*report, false, false);
    report->Show();
    RunLoopFor(400ms);
    ASSERT_TRUE(report->IsDocked());
    ASSERT_EQ(QDockingManager::GetPaneDirection(*report), QDockingManager::kRight);

    auto* docked = dynamic_cast<XDockingManager_Window*>(QDockingManager::PaneOf(*report));
    ASSERT_NE(docked, nullptr);
    const wxRect page = docked->GetPage()->GetScreenRect();
    ASSERT_GT(page.width, 100);
    ASSERT_GT(page.height, 200);
    // Both rectangles are in screen coordinates with inclusive edges: wxRect's GetRight is left +
    // width - 1, the same meaning as QRect's right. A control that ends on the page's last pixel
    // therefore still counts as inside.
    const auto inside = [&page](const QRect& rect)
    {
        return rect.left >= page.GetLeft() && rect.top >= page.GetTop() &&
               rect.right <= page.GetRight() && rect.bottom <= page.GetBottom();
    };
    const auto text = [](const QRect& rect)
    {
        return std::to_string(rect.left) + "," + std::to_string(rect.top) + " " +
               std::to_string(rect.right) + "," + std::to_string(rect.bottom);
    };
    const std::string pageText =
        text(QRect(page.GetLeft(), page.GetTop(), page.GetRight(), page.GetBottom()));

    PaneWithGrid* plot = report->GetPane();
    ASSERT_NE(plot, nullptr);
    // Local bounds are mapped to the screen because the plot, the range bar and the native
    // controls have different parents; the screen is the one system they share with the page.
    const QRect plotRect = plot->MapRectToScreen(plot->GetLocalBounds());
    EXPECT_TRUE(inside(plotRect)) << "plot " << text(plotRect) << " page " << pageText;
    // The plot may end up to 8 pixels before the page's edge. Together with the test that it lies
    // inside, this pins the right side to the last 9 pixel columns of the page.
    EXPECT_GE(plotRect.right, page.GetRight() - 8) << "the plot reaches the page's right side";
    EXPECT_GE(plotRect.bottom, page.GetBottom() - 8) << "and its bottom";
    ASSERT_NE(report->GetRangeBar(), nullptr);
    const QRect bar =
        report->GetRangeBar()->MapRectToScreen(report->GetRangeBar()->GetLocalBounds());
    EXPECT_TRUE(inside(bar)) << "range bar " << text(bar) << " page " << pageText;
    EXPECT_LT(bar.left, plotRect.left) << "left of the plot";

    // Every native window shown in the page stays inside it.
    for (wxWindow* child : docked->GetPage()->GetChildren())
        for (wxWindow* control : child->GetChildren())
        {
            // A hidden control may keep a rectangle from before the layout, so it is left out.
            if (!control->IsShown())
                continue;
            const wxRect r = control->GetScreenRect();
            const QRect rect(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetBottom());
            EXPECT_TRUE(inside(rect)) << control->GetClassInfo()->GetClassName() << " "
                                      << text(rect) << " page " << pageText;
        }

    // The frame made smaller: the plot follows the dock.
    shown.frame->SetSize(wxSize(760, 520));
    (void)RunLoopUntil(
        [&]
        {
            // The page is measured again on each turn of the loop. The rectangle of the same name
            // outside is a copy taken before the frame shrank and would give the wrong edge.
            const wxRect page = docked->GetPage()->GetScreenRect();
            const QRect bounds = plot->MapRectToScreen(plot->GetLocalBounds());
            return bounds.bottom <= page.GetBottom() && bounds.bottom >= page.GetBottom() - 8;
        });
    // Measured once more after the wait, whose result is ignored on purpose: if it timed out, the
    // comparisons below fail and show the actual numbers.
    const wxRect smaller = docked->GetPage()->GetScreenRect();
    const QRect after = plot->MapRectToScreen(plot->GetLocalBounds());
    EXPECT_LE(after.right, smaller.GetRight());
    EXPECT_LE(after.bottom, smaller.GetBottom());
    EXPECT_GE(after.bottom, smaller.GetBottom() - 8);

    // The report goes first, while the docking layer that holds its page still exists.
    delete report;
    layer.reset();
    DestroyCategoryRegistry();
}

// The tick labels of both axes and the two unit names, measured from the plot's own layout:
// at every width, for both plot kinds as opened and after the orientation is switched, none
// of them meets another, and each axis still labels at least two ticks.
TEST(Data1dPlotGui, TickLabelsAndUnitNamesNeverOverlapAtAnyWidth)
{
    ShownApplication shown;
    InitCategoryRegistry(NStr(""));
    InstallAnnotationModel(nullptr);
    InstallAnnotationOverlays();
    ProgramPalettes palettes;
    BuildColourTable();
    TestSheetHost sheetHost;
    IdlePump pump;
    TempFolder folder;
    WriteIms(folder / "known.ims", kWidth, kScans, Value);
    Ptr<Gel> gel = OpenRun(folder / "known.ims");
    auto axes = std::make_unique<MSImageAxes>();
    auto axis = [](double origin, double step, int size, int unit)
    {
        auto a = std::make_unique<ImageAxes::AxisWithArrayImplementation>();
        for (int i = 0; i < size; ++i)
            (void)a->GetValues().Add(origin + step * i);
        a->SetUnit(unit);
        return a;
    };
    // Wide m/z values make long labels.
    axes->SetXAxis(axis(1234.56789, 0.01234, kWidth, 8));
    // Scans keep the simple axis, so the time labels stay short while the m/z labels carry many
    // digits: column 10 lies at 1234.56789 + 0.1234 = 1234.69129.
    axes->SetYAxis(axis(60.0, 2.0, kScans, 7));
    gel->SetAxes(std::move(axes));
    ClipView clip{QPoint(128, 96)};
    std::unique_ptr<GelPane> pane = ShowPane(*gel, clip, pump, ZoomScale{1.0f, 1.0f}, QPoint(0, 0));
    // Eleven columns by all scans: thick in both directions, so the chromatogram as well as the
    // spectrum has to merge values.
    Annotation* annotation =
        Annotation::CreateAt(*gel->GetAnnotationManager(), QRect(10, 0, 20, kScans - 1), nullptr);
    OverlayAnnotation& object =
        *OverlayAnnotationManager::Of(*pane)->GetContainer()->GetOverlay(annotation->GetIndex());

    const auto text = [](const QRect& r)
    {
        return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
               std::to_string(r.right) + "," + std::to_string(r.bottom);
    };
    // Four windows are made, one for each pair of kind and orientation, and each is measured at
    // three widths. A new window for each pair keeps one orientation's layout from leaking into
    // the next.
    for (const int kind : {Data1d::kChromatogram, Data1d::kMassSpectrum})
        for (const bool switched : {false, true})
        {
            Data1dPlotReport* report =
                kind == Data1d::kChromatogram
                    ? static_cast<Data1dPlotReport*>(
                          new ChromatogramPlotReport(nullptr, NStr("Chromatogram"), 2))
                    : new MassSpectrumPlotReport(nullptr, NStr("Mass Spectrum"), 2);
            // The three units are given here in place of zeros: first the one along the data axis,
            // then the intensity, then the one that is merged. For a chromatogram that is 7 along
            // and 8 merged, for a spectrum the reverse.
            auto curves = std::make_unique<Data1dManager>(
                kind, nullptr, kind == Data1d::kChromatogram ? 7 : 8, Data1dManager::kIntensityUnit,
                kind == Data1d::kChromatogram ? 8 : 7);
            // A merge function given: the spectrum's band is many scans thick.
            (void)curves->AddCurveForOverlay(object, 0);
            report->SetCurves(std::move(curves));
            report->CurvesChanged();
            report->Show();
            if (switched)
                report->SwitchOrientation();
            for (const int width : {200, 400, 900})
            {
                SCOPED_TRACE((kind == Data1d::kChromatogram ? "chromatogram " : "spectrum ") +
                             std::string(switched ? "switched " : "") + std::to_string(width));
                report->SetSize(QPoint(width, 500));
                NGridPane& grid = *report->GetPane()->GetGrid();
                // The grid is narrower than the window because other parts stand beside it, so the
                // wait accepts a difference below 80 pixels. At 200 that means a grid wider than
                // 120.
                RunLoopUntil([&] { return std::abs(grid.GetSize().x - width) < 80; });
                auto* plotPane = dynamic_cast<Data1dPlotPane*>(report->GetPane());
                ASSERT_NE(plotPane, nullptr);
                Data1dPlotCell* cell = plotPane->GetFirstCell();
                ASSERT_NE(cell, nullptr);
                // A draw lays the labels out as the user sees them.
                const QPoint size = grid.GetSize();
                // The picture itself is not looked at; rendering is what makes the axes and the
                // cell work out their current label boxes.
                XPixelBuffer buffer;
                RenderViewInto(buffer, grid, QRect(0, 0, size.x - 1, size.y - 1));
                Data1dPlotPlotter* plotter = report->GetPlotter();
                ASSERT_NE(plotter, nullptr);
                // Label boxes are relative to the plotter and title boxes to the cell. Moving the
                // labels by the plotter's corner in the cell makes the two comparable.
                const QRect at = plotter->GetRectIn(cell);
                std::vector<std::pair<std::string, QRect>> boxes;
                QRect across;
                QRect down;
                cell->GetTitleRects(across, down);
                ASSERT_FALSE(across.IsEmpty());
                ASSERT_FALSE(down.IsEmpty());
                boxes.emplace_back("across title", across);
                boxes.emplace_back("down title", down);
                for (NPlotterAxe* shownAxis : {plotter->GetDataAxis(), plotter->GetIntensityAxis()})
                {
                    // The boxes are those of the labels the axis really shows, so an axis could
                    // avoid overlaps by dropping labels. The minimum of two keeps it from passing
                    // that way.
                    const std::vector<QRect> labels = shownAxis->GetLabelRects();
                    const std::string name =
                        shownAxis == plotter->GetDataAxis() ? "data" : "intensity";
                    EXPECT_GE(labels.size(), 2u) << name << " axis";
                    for (const QRect& label : labels)
                        boxes.emplace_back(name + " label",
                                           QRect::Translated(label, QPoint(at.left, at.top)));
                }
                // Each pair is compared once, since k starts after i. With two titles and three
                // labels on each axis there are 8 boxes and 8 x 7 / 2 = 28 pairs.
                for (std::size_t i = 0; i < boxes.size(); ++i)
                    for (std::size_t k = i + 1; k < boxes.size(); ++k)
                        EXPECT_TRUE(QRect::Intersected(boxes[i].second, boxes[k].second).IsEmpty())
                            << boxes[i].first << " " << text(boxes[i].second) << " meets "
                            << boxes[k].first << " " << text(boxes[k].second);
                // The narrowest width with the switched orientation is the tightest layout, so
                // just this one is kept as a picture for each kind.
                if (width == 200 && switched)
                {
                    const std::string name =
                        kind == Data1d::kChromatogram ? "chromatogram" : "spectrum";
                    const std::filesystem::path shot =
                        OutputFolder() / ("plot1d-narrow-" + name + ".png");
                    EXPECT_TRUE(ExportViewAsPNG(shot.string().c_str(), grid,
                                                QRect(0, 0, size.x - 1, size.y - 1)));
                }
            }
            // Deleted inside the loop, so that its curves are gone before the next window is made
            // and long before the pane is.
            delete report;
        }

    pane.reset();
    gel.Release();
    (void)PaneAnnotationLayer::InstallFactory(nullptr);
    (void)AnnotationOverlayHost::Install(nullptr);
    DestroyCategoryRegistry();
}

// A new plot starts on the part of the run's image its pane shows, read through the run's axes
// (scan s at 60 + 2 s seconds, column c at 400 + 0.5 c): also in a pane aligned to a reference
// whose grid lies 500 scans further on, and the whole run when the pane shows all of it.
TEST(Data1dPlotGui, ANewPlotStartsOnThePartOfItsRunThePaneShows)
{
    ShownApplication shown;
    IdlePump pump;
    TempFolder folder;
    WriteIms(folder / "known.ims", kWidth, kScans, Value);
    Ptr<Gel> gel = OpenRun(folder / "known.ims");
    auto axes = std::make_unique<MSImageAxes>();
    auto axis = [](double origin, double step, int size, int unit)
    {
        auto a = std::make_unique<ImageAxes::AxisWithArrayImplementation>();
        for (int i = 0; i < size; ++i)
            (void)a->GetValues().Add(origin + step * i);
        a->SetUnit(unit);
        return a;
    };
    axes->SetXAxis(axis(400.0, 0.5, kWidth, 8));
    axes->SetYAxis(axis(60.0, 2.0, kScans, 7));
    gel->SetAxes(std::move(axes));
    struct Case
    {
        const char* name;
        int shift; // the reference's grid, in scans after the run's; 0: not aligned
        float zoom;
        QPoint offset;
        int kind;
        double low;
        double high;
    };
    // A 128 x 96 pane: 96 scans at zoom 1, 48 at zoom 2 (from scan 500 in the zoomed cases).
    const Case cases[] = {
        {"Plain", 0, 1.0f, QPoint(0, 0), Data1d::kChromatogram, 60.0, 250.0},
        {"PlainZoomed", 0, 2.0f, QPoint(0, -1000), Data1d::kChromatogram, 1060.0, 1154.0},
        {"Aligned", 500, 1.0f, QPoint(0, -500), Data1d::kChromatogram, 60.0, 250.0},
        {"AlignedZoomed", 500, 2.0f, QPoint(0, -2000), Data1d::kChromatogram, 1060.0, 1154.0},
        {"AlignedWhole", 500, 0.05f, QPoint(0, 0), Data1d::kChromatogram, 60.0, 2058.0},
        {"AlignedSpectrum", 500, 1.0f, QPoint(0, -500), Data1d::kMassSpectrum, 400.0, 419.5},
    };
    // Two examples: at zoom 2 and offset -1000 the pane starts at scan 1000 / 2 = 500, which is 60
    // + 1000 = 1060, and 48 scans later it ends at scan 547, which is 1154. In the aligned case
    // the offset is -2000, so the pane starts at grid row 1000; less the shift of 500 that is scan
    // 500 again.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipView clip{QPoint(128, 96)};
        auto pane = std::make_unique<GelPane>(*gel, nullptr);
        pane->SetParent(&clip);
        pane->ChangeState(NVisualObject::kVisibleNotSelected);
        // The warp is set before zoom and offset because the offsets of the aligned cases count
        // rows of the reference's grid, not scans of the run.
        if (c.shift != 0)
            pane->SetWarp(std::make_unique<LinearWarp>(1, 0, 1, c.shift, gel->GetImageRect()),
                          nullptr);
        pane->SetZoomAndOffset(ZoomScale{c.zoom, c.zoom}, c.offset);
        pane->RequestFrame();
        // The first pump starts the frame, the wait lets the worker finish it, and the second pump
        // delivers the result, so the range is asked of a settled pane.
        pump.Pump();
        pump.WaitForWorker({pane.get()});
        pump.Pump();
        double low = 0;
        double high = 0;
        int abscissa = 0;
        int ordinate = 0;
        int merged = 0;
        // At zoom 0.05 the pane spans 96 / 0.05 = 1920 grid rows, more than the 1500 that the
        // shifted run reaches, so the whole run from 60 to 2058 is expected.
        Data1dPlotReport::GetDefaultRange(gel.Get(), pane.get(), c.kind, low, high, abscissa,
                                          ordinate, merged);
        // Within a scan at either end.
        EXPECT_NEAR(low, c.low, 2.0);
        EXPECT_NEAR(high, c.high, 2.0);
        // The data axis and the merged axis trade units with the kind: a chromatogram runs along 7
        // and merges 8, a spectrum the other way round.
        EXPECT_EQ(abscissa, c.kind == Data1d::kChromatogram ? 7 : 8);
        EXPECT_EQ(merged, c.kind == Data1d::kChromatogram ? 8 : 7);
    }
    gel.Release();
}
