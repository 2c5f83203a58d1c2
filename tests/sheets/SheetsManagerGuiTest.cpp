#include "sheets/SheetsManager.h"

#include "base/NStr.h"
#include "base/NTaskDialogPresenter.h"
#include "command/CommandContext.h"
#include "display/GelPane.h"
#include "display/GelPaneMS.h"
#include "display/PaneGelHost.h"
#include "display/SpotOverlayManager.h"
#include "display/RefreshMSImageManager.h"
#include "msrun/Gel.h"
#include "msrun/GelObjects.h"
#include "msrun/ImageAxes.h"
#include "msrun/Isotope.h"
#include "msrun/MSImageAxes.h"
#include "native/XRootPane.h"
#include "native/XTaskDialog.h"
#include "native/XBufferDrawContext.h"
#include "native/XImageWriters.h"
#include "native/XPixelBuffer.h"
#include "resources/ResourceRegistry.h"
#include "sheets/GelGridCell.h"
#include "sheets/GelStackPane.h"
#include "sheets/LabelControl.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsCommandHost.h"
#include "ui/QApplication.h"
#include "ui/QCommander.h"
#include "ui/QResource.h"
#include "ui/QWindow.h"
#include "view/DisplayPalettes.h"
#include "view/GlobalColorTable.h"
#include "view/NGridPane.h"
#include "view/NMouseEvent.h"

#include "GuiFixtures.h"
#include "GuiLoop.h"
#include "ImageTools.h"
#include "PaneWorld.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/window.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace std::chrono_literals;

// The sheets manager in a window under Xvfb: two sheets, the current one a stack of three
// MS-Run panes in one row; the screenshot shows each cell's two-pixel frame where the layout
// put the cell, and a click on a pane selects it, which the command context sees.
namespace
{
constexpr int kWindowId = 990701;
const DialogTemplate kWindow{kWindowId, "Sheets", 8, "MS Sans Serif", 320, 200, 0, {}};

class HostWindow : public QWindow
{
public:
    HostWindow() : QWindow(QWindowResource(kWindowId), QApplication::Get(), nullptr, true) {}
};

/// The sheets half of the host, in the sheet mode.
class SheetModeHost : public SheetsCommandHost
{
public:
    int GetApplicationMode() override { return 2; }
};

/// Writes what the screen shows of the native window as a PNG file; false when it was not
/// written. Read from the screen, since the window's own drawing context leaves out what its
/// child windows show.
bool SaveScreenShot(wxWindow& window, const std::string& path)
{
    const wxSize size = window.GetClientSize();
    const wxPoint origin = window.ClientToScreen(wxPoint(0, 0));
    wxBitmap shot(size.x, size.y, 24);
    {
        wxMemoryDC memory(shot);
        wxScreenDC screen;
        if (!memory.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y))
            return false;
    }
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    return shot.ConvertToImage().SaveFile(wxString(path), wxBITMAP_TYPE_PNG);
}

/// The RGB of a colour-table entry, as the screen shows it.
std::uint32_t TableRGB(int entry)
{
    const QColor colour = GlobalColorTable::Get(entry);
    return std::uint32_t(colour.red) << 16 | std::uint32_t(colour.green) << 8 |
           colour.blue;
}

using Pixels = std::map<std::pair<int, int>, std::uint32_t>;

/// Whether the two rings inside rect show the frame colours: the outer one topLeft on its top
/// and left sides and bottomRight on the others, the inner one innerTopLeft and
/// innerBottomRight. Probed at the middle of each side.
::testing::AssertionResult ShowsFrame(const Pixels& pixels, const QRect& rect, int topLeft,
                                      int bottomRight, int innerTopLeft, int innerBottomRight)
{
    const int cx = (rect.left + rect.right) / 2;
    const int cy = (rect.top + rect.bottom) / 2;
    const struct
    {
        const char* side;
        int x;
        int y;
        int entry;
    } probes[] = {{"top", cx, rect.top, topLeft},
                  {"left", rect.left, cy, topLeft},
                  {"bottom", cx, rect.bottom, bottomRight},
                  {"right", rect.right, cy, bottomRight},
                  {"inner top", cx, rect.top + 1, innerTopLeft},
                  {"inner left", rect.left + 1, cy, innerTopLeft},
                  {"inner bottom", cx, rect.bottom - 1, innerBottomRight},
                  {"inner right", rect.right - 1, cy, innerBottomRight}};
    for (const auto& probe : probes)
    {
        const auto found = pixels.find({probe.x, probe.y});
        if (found == pixels.end())
            return ::testing::AssertionFailure() << probe.side << " is outside the picture";
        if (found->second != TableRGB(probe.entry))
            return ::testing::AssertionFailure()
                   << probe.side << " at " << probe.x << "," << probe.y << " is " << std::hex
                   << found->second << ", not entry " << std::dec << probe.entry;
    }
    return ::testing::AssertionSuccess();
}
/// The program's colours, the sheets half of the command host, three small MS-Runs and the
/// manager in its window; all taken down again in order.
struct World
{
    World()
    {
        BuildPalettes();
        BuildColourTable();
        GelPane::InstallFactory();
        previousHost = CommandHost::Install(&host);
        ResourceRegistry::AddDialog(&kWindow);
        for (const char* name : {"a.ims", "b.ims", "c.ims"})
        {
            WriteIms(folder / name, 40, 30);
            gels.push_back(OpenRun(folder / name));
        }
        window = new HostWindow;
        window->Show();
        manager = new SheetsManager(*window, QPoint(0, 0), QPoint(420, 260));
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World()
    {
        delete manager;
        RefreshMSImageManager::Get().Shutdown();
        delete window;
        RunLoopFor(50ms);
        ResourceRegistry::RemoveDialog(&kWindow);
        (void)CommandHost::Install(previousHost);
        SetCommandTarget(nullptr);
    }

    ShownApplication shown;
    SheetModeHost host;
    CommandHost* previousHost = nullptr;
    TempFolder folder;
    std::vector<Ptr<Gel>> gels;
    HostWindow* window = nullptr;
    SheetsManager* manager = nullptr;
};
} // namespace

TEST(SheetsManagerGuiTest, TheCurrentSheetsCellsAreFramedAndAClickSelectsAPane)
{
    if (!HaveTool("convert"))
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    World world;
    SheetModeHost& host = world.host;
    std::vector<Ptr<Gel>>& gels = world.gels;
    SheetsManager* manager = world.manager;
    Sheet* first = manager->CreateSheet(NStr("First"), SheetsManager::kRawDataSheet);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->AddPane(*gels[0], NStr("Alone"), 0), nullptr);
    Sheet* second = manager->CreateSheet(NStr("Second"), SheetsManager::kRawDataSheet);
    ASSERT_NE(second, nullptr);
    std::vector<GelPane*> panes;
    for (const Ptr<Gel>& gel : gels)
        panes.push_back(second->AddPane(*gel, NStr("Three"), 0));
    GelStackPane* stack = second->FindStackByName(NStr("Three"));
    ASSERT_NE(stack, nullptr);
    stack->SetLayout(3, 1);
    ASSERT_EQ(manager->GetCurrentSheet(), second);
    EXPECT_FALSE(first->IsVisible());

    XRootPane& peer = *static_cast<XRootPane*>(manager->GetPeer());
    const auto settled = [&]
    {
        RefreshMSImageManager::Get().InstallFinishedFrames();
        for (GelPane* pane : panes)
            if (pane->GetState() != GelPaneMS::kIdle || pane->HasPendingFrame() ||
                pane->GetDisplayImage() == nullptr)
                return false;
        return true;
    };
    ASSERT_TRUE(RunLoopUntil(settled)) << "the panes got their frames";
    const auto shoot = [&](const char* name)
    {
        RunLoopFor(150ms);
        peer.GetWindow()->Refresh();
        peer.GetWindow()->Update();
        RunLoopFor(150ms);
        const std::string path = (OutputFolder() / name).string();
        EXPECT_TRUE(SaveScreenShot(*peer.GetWindow(), path));
        return PixelsByConvert(path);
    };

    // The layout: three columns of a third of the stack's inner grid each, one row.
    NGridPane& cells = stack->GetInnerGrid();
    ASSERT_EQ(cells.GetCount(), 3);
    const QRect area = cells.GetRectIn(manager);
    const int width = area.GetSize().x / 3;
    std::vector<QRect> rects;
    for (int i = 0; i < 3; ++i)
    {
        rects.emplace_back(area.left + i * width, area.top, area.left + (i + 1) * width - 1,
                           area.bottom);
        EXPECT_EQ(cells.GetCell(i)->GetRectIn(manager), rects.back()) << "cell " << i;
        EXPECT_TRUE(cells.GetCell(i)->IsFramed()) << "cell " << i;
    }

    const Pixels before = shoot("SheetsManagerTwoSheets.png");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(ShowsFrame(before, rects[i], 43, 1, 42, 43)) << "cell " << i;

    // A click on the middle pane selects it; the command context sees a selected pane.
    CommandContext context;
    context.Update(host.GetCurrentSheet());
    EXPECT_EQ(context.GetFlags() & CommandContext::kPaneSelected, 0u);
    const QPoint centre = rects[1].GetCenter();
    const wxPoint screen = peer.GetWindow()->ClientToScreen(wxPoint(centre.x, centre.y));
    wxUIActionSimulator mouse;
    (void)mouse.MouseMove(screen);
    RunLoopFor(50ms);
    (void)mouse.MouseClick();
    ASSERT_TRUE(RunLoopUntil([&] { return panes[1]->IsSelected(); }));
    EXPECT_FALSE(panes[0]->IsSelected());
    EXPECT_FALSE(panes[2]->IsSelected());
    context.Update(host.GetCurrentSheet());
    EXPECT_EQ(context.GetSheet(), second);
    EXPECT_NE(context.GetFlags() & CommandContext::kPaneSelected, 0u);
    ASSERT_EQ(context.GetSelectedPanes().GetCount(), 1);
    EXPECT_EQ(context.GetSelectedPanes()[0], panes[1]);

    const Pixels after = shoot("SheetsManagerPaneSelected.png");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(ShowsFrame(after, rects[i], 43, 1, 42, 43)) << "cell " << i;
}

namespace
{
/// A regular axis of a unit: value 300 + step * index.
class StepAxis : public ImageAxes::Axis
{
public:
    StepAxis(int unit, double step, int size) : m_step(step), m_size(size) { m_unit = unit; }
    double GetValue(int index) const override { return 300.0 + m_step * index; }
    int GetIndex(double value) const override
    {
        const int i = int(std::floor((value - 300.0) / m_step + 0.5));
        return i >= 0 && i < m_size ? i : kNoPixel;
    }
    int GetSize() const override { return m_size; }
    void Crop(int, int) override {}
    std::unique_ptr<Axis> Clone() const override
    {
        return std::make_unique<StepAxis>(m_unit, m_step, m_size);
    }
    void Clear() override {}

private:
    double m_step;
    int m_size;
};

void SetMzAxes(Gel& gel, double mzStep, int width, int height)
{
    auto axes = std::make_unique<MSImageAxes>();
    axes->SetXAxis(std::make_unique<StepAxis>(kAxisMz, mzStep, width));
    axes->SetYAxis(std::make_unique<StepAxis>(kAxisSeconds, 1.0, height));
    gel.SetAxes(std::move(axes));
}
} // namespace

// Two runs over the same m/z range at m/z steps 1 : 2 in the current sheet, three peaks on the
// first: showing its rightmost peak selects it and scrolls its pane to it; the other pane, in a
// sheet that is not aligned, shows the same image point at the same place at twice the x zoom,
// and follows a wheel zoom over the first the same way.
TEST(SheetsManagerGuiTest, SynchronizingObjectsShowsThePeakAndBringsTheOtherRunAlong)
{
    World world;
    PaneGelHost peakHost;
    GelHost* previousGelHost = GelHost::Install(&peakHost);
    WriteIms(world.folder / "fine.ims", 80, 40);
    WriteIms(world.folder / "coarse.ims", 40, 40);
    Ptr<Gel> fine = OpenRun(world.folder / "fine.ims");
    Ptr<Gel> coarse = OpenRun(world.folder / "coarse.ims");
    SetMzAxes(*fine, 0.01, 80, 40);
    SetMzAxes(*coarse, 0.02, 40, 40);
    NDynamicArray<BaseSpot*> peaks;
    for (const QPoint at : {QPoint(6, 10), QPoint(14, 20), QPoint(26, 30)})
    {
        auto* peak = new Isotope();
        peak->SetPositionAndBox(at, QRect(at.x - 1, at.y - 1, at.x + 1, at.y + 1));
        (void)peaks.Add(peak);
    }
    ASSERT_TRUE(fine->AddSpots(nullptr, peaks, true, false));

    SheetsManager* manager = world.manager;
    Sheet* sheet = manager->CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet);
    ASSERT_NE(sheet, nullptr);
    GelPane* finePane = sheet->AddPane(*fine, NStr("Fine"), 0);
    GelPane* coarsePane = sheet->AddPane(*coarse, NStr("Coarse"), 0);
    ASSERT_NE(finePane, nullptr);
    ASSERT_NE(coarsePane, nullptr);
    const auto settled = [&]
    {
        RefreshMSImageManager::Get().InstallFinishedFrames();
        for (GelPane* pane : {finePane, coarsePane})
            if (pane->GetState() != GelPaneMS::kIdle || pane->HasPendingFrame() ||
                pane->GetDisplayImage() == nullptr)
                return false;
        return true;
    };
    ASSERT_TRUE(RunLoopUntil(settled)) << "the panes got their frames";
    // Zoomed in so that neither pane shows its whole run, both at their left edge.
    finePane->SetZoomAndOffset(ZoomScale{16, 4}, QPoint(0, 0));
    coarsePane->SetZoomAndOffset(ZoomScale{16, 4}, QPoint(0, 0));
    ASSERT_TRUE(RunLoopUntil(settled));
    const QRect before = finePane->ViewToModelRect(finePane->GetLocalBounds());
    ASSERT_FALSE(before.Contains(peaks[2]->GetPosition())) << "the peak starts out of view";
    ASSERT_FLOAT_EQ(finePane->GetPaneZoom().x, 16.0f);

    GelObjects objects;
    (void)objects.FindOrAddGel(*fine, -1).AddObject(*peaks[2], -1);
    objects.Synchronize(true);
    ASSERT_TRUE(RunLoopUntil(settled));

    NDynamicArray<BaseSpot*> selected;
    finePane->GetSpotOverlays().GetSelectedPeaks(selected);
    EXPECT_EQ(std::vector<BaseSpot*>(selected.begin(), selected.end()),
              std::vector<BaseSpot*>{peaks[2]});
    EXPECT_FLOAT_EQ(finePane->GetPaneZoom().x, 16.0f) << "the pane keeps its zoom";
    const QRect shown = finePane->ViewToModelRect(finePane->GetLocalBounds());
    EXPECT_TRUE(shown.Contains(peaks[2]->GetPosition()))
        << shown.left << "," << shown.top << " - " << shown.right << "," << shown.bottom;
    // The other pane's centre is the first's, its x zoom scaled by the m/z steps.
    EXPECT_EQ(coarsePane->GetVisibleCenter(), finePane->GetVisibleCenter());
    EXPECT_FLOAT_EQ(coarsePane->GetPaneZoom().x, 2 * finePane->GetPaneZoom().x);
    EXPECT_FLOAT_EQ(coarsePane->GetPaneZoom().y, finePane->GetPaneZoom().y);

    // A wheel notch over the first pane, with the keys that take every pane along: the second
    // zooms alike and shows the point under the pointer at the same place.
    const QPoint at(150, 20);
    ASSERT_TRUE(finePane->OnMouseWheel(NMouseEvent::Wheel(finePane->MapPointTo(at, nullptr),
                                                          NMouseEvent::kShift, finePane, 1)));
    ASSERT_TRUE(RunLoopUntil(settled));
    EXPECT_FLOAT_EQ(finePane->GetPaneZoom().x, 32.0f);
    EXPECT_FLOAT_EQ(coarsePane->GetPaneZoom().x, 64.0f);
    EXPECT_EQ(coarsePane->ViewToModelPoint(at), finePane->ViewToModelPoint(at));

    XRootPane& peer = *static_cast<XRootPane*>(manager->GetPeer());
    RunLoopFor(150ms);
    peer.GetWindow()->Refresh();
    peer.GetWindow()->Update();
    RunLoopFor(150ms);
    EXPECT_TRUE(
        SaveScreenShot(*peer.GetWindow(), (OutputFolder() / "SynchronizedRuns.png").string()));
    (void)GelHost::Install(previousGelHost);
}

// After a zoom the panes' labels lose " [loading]" once their frames are in, and the window
// shows no stale tail of the longer text: what it shows is what it shows when drawn whole.
TEST(SheetsManagerGuiTest, LabelsLoseTheLoadingMarkerOnceTheFrameIsIn)
{
    World world;
    SheetsManager* manager = world.manager;
    Sheet* sheet = manager->CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet);
    ASSERT_NE(sheet, nullptr);
    std::vector<GelPane*> panes;
    for (const Ptr<Gel>& gel : world.gels)
        panes.push_back(sheet->AddPane(*gel, NStr("Runs"), 0));
    XRootPane& peer = *static_cast<XRootPane*>(manager->GetPeer());
    const auto label = [](GelPane* pane)
    { return std::string(pane->GetGridCell()->GetLabel().GetShownText().GetText()); };
    // Frames in, titles updated, redraws done and the window's paints flushed.
    const auto settle = [&]
    {
        const bool done = RunLoopUntil(
            [&]
            {
                RefreshMSImageManager::Get().InstallFinishedFrames();
                for (GelPane* pane : panes)
                    if (pane->GetState() != GelPaneMS::kIdle || pane->HasPendingFrame() ||
                        pane->GetDisplayImage() == nullptr ||
                        label(pane).find("[loading]") != std::string::npos ||
                        !pane->GetPendingImageRect().IsEmpty())
                        return false;
                return true;
            });
        peer.GetWindow()->Update();
        return done;
    };
    ASSERT_TRUE(settle()) << "the panes got their frames";

    // A zoom installs new frames, which draw the panes again.
    for (GelPane* pane : panes)
        pane->ZoomAtPoint(QPoint(20, 15), ZoomScale{2.0f, 2.0f});
    // The marker comes with the title update that leaving the idle state posts.
    ASSERT_TRUE(
        RunLoopUntil([&] { return label(panes[0]).find(" [loading]") != std::string::npos; }));
    ASSERT_TRUE(settle()) << "the labels lost the marker";
    // A read that ends with no new frame (found shown, or failed) takes the marker away with
    // no drawing of the pane: the label alone shrinks.
    for (GelPane* pane : panes)
    {
        GelGridCell& cell = *pane->GetGridCell();
        const NString name = pane->GetName();
        NString marked = name;
        marked.Append(NStr(" [loading]"));
        cell.SetTexts(name, marked, NString(), 0);
        cell.GetLabel().SetText(false);
    }
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            for (GelPane* pane : panes)
                if (!pane->GetPendingImageRect().IsEmpty())
                    return false;
            return true;
        }));
    peer.GetWindow()->Update();
    for (GelPane* pane : panes)
        pane->UpdateTitle();
    ASSERT_TRUE(settle()) << "the labels lost the marker";
    const std::vector<std::uint32_t> stepped = peer.GetBuffer().GetPixels();
    EXPECT_TRUE(WritePNG(ViewOf(peer.GetBuffer()),
                         (OutputFolder() / "LabelsAfterZoom.png").string().c_str()));

    manager->Invalidate();
    ASSERT_TRUE(settle());
    const XPixelBuffer& fresh = peer.GetBuffer();
    ASSERT_EQ(stepped.size(), fresh.GetPixels().size());
    int differing = 0;
    for (int y = 0; y < fresh.GetHeight(); ++y)
        for (int x = 0; x < fresh.GetWidth(); ++x)
        {
            const std::uint32_t before = stepped[std::size_t(y) * fresh.GetWidth() + x];
            if (before != fresh.Get(x, y) && ++differing <= 5)
                ADD_FAILURE() << x << "," << y << ": " << std::hex << before << " after the zoom, "
                              << fresh.Get(x, y) << " drawn whole";
        }
    EXPECT_EQ(differing, 0);
}

// A message box (the one at the end of an import, say) holds the idle work back, but not the
// frames: a zoom's frames go in while the box is open, and the labels lose " [loading]" then,
// not only when the box closes.
TEST(SheetsManagerGuiTest, LabelsLoseTheLoadingMarkerWhileAMessageBoxIsOpen)
{
    World world;
    Sheet* sheet = world.manager->CreateSheet(NStr("Runs"), SheetsManager::kRawDataSheet);
    ASSERT_NE(sheet, nullptr);
    std::vector<GelPane*> panes;
    for (const Ptr<Gel>& gel : world.gels)
        panes.push_back(sheet->AddPane(*gel, NStr("Runs"), 0));
    // As the program does: the idle work takes the finished frames.
    QApplication& application = world.shown.application;
    QApplication::Hooks hooks = application.GetHooks();
    hooks.installFinishedFrames = [] { RefreshMSImageManager::Get().InstallFinishedFrames(); };
    application.SetHooks(hooks);
    const auto complete = [&]
    {
        for (GelPane* pane : panes)
            if (pane->GetState() != GelPaneMS::kIdle || pane->HasPendingFrame() ||
                pane->GetDisplayImage() == nullptr ||
                std::string(pane->GetGridCell()->GetLabel().GetShownText().GetText())
                        .find("[loading]") != std::string::npos)
                return false;
        return true;
    };
    ASSERT_TRUE(RunLoopUntil(complete)) << "the panes got their first frames";

    bool zoomed = false;
    bool completeInBox = false;
    const auto end = std::chrono::steady_clock::now() + 30s;
    wxTimer watch;
    watch.Bind(wxEVT_TIMER,
               [&](wxTimerEvent&)
               {
                   XTaskDialog* box = nullptr;
                   for (wxWindow* window : wxTopLevelWindows)
                       if (auto* shown = dynamic_cast<XTaskDialog*>(window);
                           shown != nullptr && shown->IsShown())
                           box = shown;
                   if (box == nullptr || !XTaskDialog::IsRunning())
                       return;
                   if (!zoomed)
                   {
                       for (GelPane* pane : panes)
                           pane->ZoomAtPoint(QPoint(20, 15), ZoomScale{2.0f, 2.0f});
                       zoomed = true;
                       EXPECT_FALSE(complete()) << "the zoom asks for new frames";
                       return;
                   }
                   completeInBox = complete();
                   if (completeInBox || std::chrono::steady_clock::now() >= end)
                       box->End(NTaskDialogPresenter::kFirstButton);
               });
    (void)watch.Start(20);
    NTaskDialogPresenter::Dialog dialog;
    dialog.title = "Import";
    dialog.mainText = "The runs are imported.";
    (void)dialog.buttons.Add(NStr("OK"));
    (void)NTaskDialogPresenter::Run(dialog);
    watch.Stop();
    EXPECT_TRUE(zoomed);
    EXPECT_TRUE(completeInBox) << "frames and labels complete while the box was open";
    application.SetHooks(QApplication::Hooks{});
}
