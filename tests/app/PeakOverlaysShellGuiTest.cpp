#include "ConvertListing.h"
#include "DialogSteps.h"
#include "GuiLoop.h"
#include "PeakDrawingRules.h"
#include "ProgramRuns.h"
#include "ProgramSteps.h"
#include "ShellRun.h"
#include "ShellWindow.h"
#include "TempFolder.h"
#include "TestOutput.h"

#include "display/GelPane.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Gel.h"
#include "native/XTrackBar.h"
#include "native/XWindowPeer.h"
#include "sheets/Sheet.h"
#include "sheets/SheetsManager.h"
#include "sheets/SpotsVisibilityDialog.h"
#include "ui/QPushText.h"
#include "ui/QTrackBar.h"
#include "view/GlobalColorTable.h"

#include <gtest/gtest.h>
#include <wx/slider.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// Two panes of one MS-Run in a sheet of the program's window, the first the display reference
// with its overlapped shape "Crossed" and the selection outliner on: "Spots Visibility" moved
// from 50 to 25 with the keyboard redraws the image area while it moves, and the second pane,
// in the adaptive shape, draws its peaks as the lower factor asks. The status bar counts the
// selected peaks of the selected panes.
namespace
{
using namespace std::chrono_literals;

std::uint32_t Rgb(int entry)
{
    const QColor c = GlobalColorTable::Get(entry);
    return std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue;
}

/// The screen point of a run pixel in pane.
QPoint ScreenPoint(const GelPane& pane, const QPoint& run)
{
    const QPoint view = pane.ModelToViewPoint(run);
    const QRect screen = pane.MapRectToScreen(QRect(view.x, view.y, view.x, view.y));
    return QPoint(screen.left, screen.top);
}

/// The screen's pixels at points, read back from the PNG written as name.
std::vector<std::uint32_t> ShotPixels(const std::string& name, const std::vector<QPoint>& points)
{
    EXPECT_TRUE(ShootScreen(name));
    std::vector<std::uint32_t> out;
    for (const QPoint& p : points)
    {
        std::string listing;
        (void)RunShell("/usr/bin/convert '" + (OutputFolder() / name).string() + "' -crop 1x1+" +
                           std::to_string(p.x) + "+" + std::to_string(p.y) +
                           " +repage -depth 8 txt:-",
                       listing);
        const ConvertPixels pixel = ParseConvertListing(listing);
        out.push_back(pixel.size() == 1 ? pixel.begin()->second : 0xFF000000u);
    }
    return out;
}

wxSlider* SliderOf(QDialog& dialog)
{
    QTrackBar* bar = dialog.GetTrackBar(SpotsVisibilityDialog::kTrackBarId);
    return bar != nullptr ? static_cast<XTrackBar*>(bar->GetPeer())->GetWidget() : nullptr;
}
} // namespace

TEST(PeakOverlaysShellGuiTest, TheVisibilityKeysRedrawTheReferencesPeaksAndTheAdaptiveShape)
{
    SpotOverlayManager::SetVisibilityFactor(0.5);
    TempFolder home;
    FirstButton answers;
    ShellWindow window(home.Path());
    SheetsManager* sheets = window.App().GetSheetsManager();
    ASSERT_NE(sheets, nullptr);
    // One unit of m/z per run pixel: at zoom 6 the panes show 6 pixels per unit.
    Ptr<Gel> gel = MakeRunOf(home / "peaks.ims", 400, 200,
                             [](int x, int y) { return std::int32_t(100 + 5 * x + 3 * y); },
                             0.0, 1.0, 0.0, 1.0);
    ASSERT_TRUE(gel.IsValid());
    // The region of interest is the whole run: no mask dims the panes.
    gel->SetSelectionBox(gel->GetImageRect());
    const CraftedPeaks crafted = CraftedPeaks::Make();
    {
        NDynamicArray<BaseSpot*> peaks;
        for (BaseSpot* peak : crafted.All())
            (void)peaks.Add(peak);
        ASSERT_TRUE(gel->AddSpots(nullptr, peaks, true, false));
        crafted.group->UpdateFromIsotopes();
    }
    Sheet* sheet = sheets->CreateSheet(NStr("Overlaid"), SheetsManager::kRawDataSheet);
    ASSERT_NE(sheet, nullptr);
    GelPane* reference = sheet->AddPane(*gel, NStr("A"), 0);
    GelPane* adaptive = sheet->AddPane(*gel, NStr("B"), 0);
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(adaptive, nullptr);
    ASSERT_TRUE(RunLoopUntil(
        [&] { return sheets->GetCurrentSheet() == sheet && adaptive->GetSize().x > 0; }));
    RunLoopFor(300ms);
    for (GelPane* pane : {reference, adaptive})
        pane->SetZoomAndOffset(ZoomScale{6.0f, 6.0f}, QPoint(0, 0));
    sheet->SetReference(reference);
    sheet->SetOverlappedShape(SpotOverlayManager::kModeCrossed);
    adaptive->GetSpotOverlays().SetShapeMode(SpotOverlayManager::kModeAdaptive);
    sheet->SelectAllPanes(true);
    // The peak to select in both panes, and a second one in the adaptive pane.
    ASSERT_TRUE(reference->GetSpotOverlays().SelectPeak(crafted.chosen->GetId()));
    ASSERT_TRUE(adaptive->GetSpotOverlays().SelectPeak(crafted.chosen->GetId()));
    ASSERT_TRUE(adaptive->GetSpotOverlays().SelectPeak(crafted.near->GetId()));
    wxStatusBar* status = window.frame->GetStatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(RunLoopUntil([&] { return status->GetStatusText(1) == "Peaks 3"; }))
        << status->GetStatusText(1);
    ASSERT_TRUE(RunLoopUntil(
        [&]
        {
            return adaptive->GetPaneZoom().x == 6.0f && reference->GetPaneZoom().x == 6.0f &&
                   adaptive->GetFrameMapper() != nullptr;
        }));
    (void)RunLoopUntil(
        [&]
        {
            return adaptive->GetSpotOverlays().GetEffectiveShapeMode() ==
                   SpotOverlayManager::kModeCrossed;
        });
    ASSERT_EQ(adaptive->GetSpotOverlays().GetEffectiveShapeMode(),
              SpotOverlayManager::kModeCrossed)
        << "6 pixels per unit at f = 0.5: above 4 / f - 4, below 30 / f - 30";

    // In the adaptive pane, three pixels and one pixel right of a free peak: the crossed shape
    // of half size 3 colours both alike. In the reference pane the overlapped pass lays the
    // reference's peaks crossed inside their outlines: three pixels right of the peak's
    // position, where only that cross reaches.
    // Ten pixels left of the selected peak runs the outliner's box.
    const QPoint alone = ScreenPoint(*adaptive, crafted.alone->GetPosition());
    const QPoint own = ScreenPoint(*reference, crafted.alone->GetPosition());
    const QPoint chosen = ScreenPoint(*adaptive, crafted.chosen->GetPosition());
    const std::vector<QPoint> probes = {QPoint(alone.x + 3, alone.y), QPoint(alone.x + 1, alone.y),
                                        QPoint(alone.x + 3, alone.y + 1),
                                        QPoint(own.x + 3, own.y), QPoint(own.x + 3, own.y + 1),
                                        QPoint(chosen.x - 10, chosen.y)};
    const std::uint32_t enabled = Rgb(BaseSpotOverlay::kEnabledColor);
    // Shot again until the panes have painted what is probed.
    std::vector<std::uint32_t> before;
    (void)RunLoopUntil(
        [&]
        {
            before = ShotPixels("peak-overlays-shell.png", probes);
            return before.size() == probes.size() && before[0] == enabled &&
                   before[3] == Rgb(BaseSpotOverlay::kOverlappedColor) &&
                   before[5] == Rgb(BaseSpotOverlay::kSelectedColor);
        });
    ASSERT_EQ(before.size(), probes.size());
    EXPECT_EQ(before[0], enabled);
    EXPECT_EQ(before[1], enabled);
    EXPECT_NE(before[2], enabled) << "the image beside the cross";
    EXPECT_EQ(before[3], Rgb(BaseSpotOverlay::kOverlappedColor))
        << "the reference's crossed peak in its own pane";
    EXPECT_NE(before[4], before[3]);
    EXPECT_EQ(before[5], Rgb(BaseSpotOverlay::kSelectedColor))
        << "the outliner's box in the selected pane's colour";
    sheet->SetOverlappedShape(SpotOverlayManager::kModeNone);
    (void)RunLoopUntil(
        [&]
        { return ShotPixels("peak-overlays-shell-outlined.png", {probes[3]}).at(0) == before[4]; });
    EXPECT_EQ(ShotPixels("peak-overlays-shell-outlined.png", {probes[3]}).at(0), before[4])
        << "without the overlapped shape the reference's pass draws outlines, no cross";
    sheet->SetOverlappedShape(SpotOverlayManager::kModeCrossed);
    RunLoopFor(500ms);

    // The dialog is moved off the panes, then 25 presses of Left move its bar to 25.
    double afterKeys = -1.0;
    int modeWhileOpen = -2;
    std::vector<std::uint32_t> whileOpen;
    DialogSteps steps({
        [&](QDialog& dialog)
        {
            wxWindow* shown = XWindowPeer::GetNativeWindow(&dialog);
            if (shown != nullptr)
            {
                shown->Move(1010, 600);
                shown->Raise();
            }
            SliderOf(dialog)->SetFocus();
        },
        [&](QDialog& dialog)
        {
            // Without a window manager the keys may go to the window under the pointer.
            wxSlider* slider = SliderOf(dialog);
            const wxRect bar = slider->GetScreenRect();
            (void)wxUIActionSimulator().MouseMove(bar.GetLeft() + bar.GetWidth() / 2,
                                                  bar.GetTop() + bar.GetHeight() / 2);
            RunLoopFor(200ms);
            slider->SetFocus();
        },
        [&](QDialog& dialog)
        {
            wxUIActionSimulator keys;
            for (int i = 0; i < 25; ++i)
                (void)keys.Char(WXK_LEFT);
            (void)RunLoopUntil([] { return SpotOverlayManager::GetVisibilityFactor() <= 0.25; });
            afterKeys = SpotOverlayManager::GetVisibilityFactor();
            modeWhileOpen = adaptive->GetSpotOverlays().GetEffectiveShapeMode();
            // The panes redraw after the last key, late on a busy machine.
            (void)RunLoopUntil(
                [&]
                {
                    whileOpen = ShotPixels("peak-overlays-shell-visibility.png", probes);
                    return whileOpen.size() == probes.size() && whileOpen[0] == before[2] &&
                           whileOpen[1] == enabled && whileOpen[3] == before[3];
                });
            dialog.GetPushText(1)->Click();
        },
    });
    ShowSpotsVisibilityDialog(nullptr);
    EXPECT_FALSE(steps.HadToCancel());
    EXPECT_DOUBLE_EQ(afterKeys, 0.25);
    EXPECT_DOUBLE_EQ(SpotOverlayManager::GetVisibilityFactor(), 0.25);
    EXPECT_EQ(modeWhileOpen, SpotOverlayManager::kModeSmallCross)
        << "6 pixels per unit at f = 0.25: above 1 / f - 1, below 4 / f - 4";
    ASSERT_EQ(whileOpen.size(), probes.size());
    // Redrawn while the dialog is open: the pane's own cross shrank to half size 1.
    EXPECT_EQ(whileOpen[1], enabled);
    EXPECT_EQ(whileOpen[0], before[2]) << "three pixels right shows the image again";
    EXPECT_EQ(whileOpen[3], before[3]) << "the reference pane keeps its shapes";
    EXPECT_EQ(status->GetStatusText(1), "Peaks 3");
    SpotOverlayManager::SetVisibilityFactor(0.5);
}
