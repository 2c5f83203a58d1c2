// A driver for the peak overlay benchmark's world: writes the overlay part of a repaint of the
// full-screen pane, in each shape mode at both zooms, over a blank raster to files (to compare
// two builds with cmp), or repeats the repaint after a change, or as the benchmark without one
// (to count instructions of it). With a count of repaints, dump writes the last of them.
//   peak_overlays_dump dump <folder> [repaints]
//   peak_overlays_dump repaint <fitted 0|1> <count>
//   peak_overlays_dump replay <fitted 0|1> <count> [toggle 0|1]
#include "display/GelPane.h"
#include "display/SpotOverlay.h"
#include "display/SpotOverlayManager.h"
#include "msrun/Gel.h"
#include "native/TextRaster.h"
#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"
#include "numeric/ColorMapping.h"
#include "numeric/MappingImageToPixmap.h"
#include "ui/QFont.h"
#include "view/DisplayPalettes.h"

#include "BenchRun.h"
#include "PeakRun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace
{
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kPeaks = 100000;

void Show(GelPane& pane, bool fitted)
{
    const ZoomScale zoom = fitted ? ZoomScale{float(kScreenWidth) / benchrun::kColumns,
                                              float(kScreenHeight) / benchrun::kRows}
                                  : ZoomScale{1.0f, 1.0f};
    const QPoint offset =
        fitted ? QPoint(0, 0) : QPoint(-benchrun::kColumns / 2, -benchrun::kRows / 2);
    if (!benchrun::ShowView(pane, zoom, offset))
        throw std::runtime_error("no frame");
}

/// The overlay part of one repaint; together, the kept drawings are written together, as the
/// benchmark and the pane draw them.
[[gnu::noinline]] void Repaint(GelPane& pane, XPixelBuffer& raster, const QRect* part = nullptr,
                               bool together = false)
{
    SpotOverlayManager& layer = pane.GetSpotOverlays();
    const QRect bounds = part != nullptr ? *part : pane.GetLocalBounds();
    XBufferDrawContext context(raster, &pane);
    if (part != nullptr)
        context.SetClip(*part);
    const SpotOverlayManager::DrawScope scope(layer);
    KeptReplayBatch replays;
    KeptReplayBatch* const batch = together ? &replays : nullptr;
    layer.DrawPeaks(context, bounds, pane, true, true, batch);
    layer.DrawPeaks(context, bounds, pane, false, true, batch);
    layer.DrawLabels(context, bounds, batch);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string what = argv[1];
    BuildPalettes();
    BuildColourTable();
    TextRaster text;
    QFont::SetTextMetrics(&text);
    benchrun::Screen screen(QPoint(kScreenWidth, kScreenHeight));
    Ptr<Gel> gel = OpenBenchMSRun(benchrun::EnsureRunFile());
    MappingImageToPixmap mapping;
    mapping.SetMapping(ColorMapping(0, 4000, 2.0f, 0, false));
    (void)gel->SetContrastMapping(mapping, false);
    benchrun::SetImportAxes(*gel);
    benchrun::AddPeaks(*gel, kPeaks);
    GelPane pane(*gel, nullptr);
    pane.SetParent(&screen);
    pane.ChangeState(NVisualObject::kVisibleNotSelected);
    SpotOverlayManager& layer = pane.GetSpotOverlays();
    std::mt19937 random(77);
    std::uniform_int_distribution<int> pick(0, layer.GetOverlayCount() - 1);
    // 1000 peaks selected and 1000 with their identifier shown, as in the benchmark.
    for (int i = 0; i < 1000; ++i)
    {
        layer.GetOverlay(pick(random))->ChangeState(NVisualObject::kSetSelected);
        layer.GetOverlay(pick(random))->SetLabel(BaseSpotOverlay::kPeakLabel, true);
    }
    XPixelBuffer raster(kScreenWidth, kScreenHeight);
    if (what == "dump")
    {
        // Later repaints write what the first ones kept.
        const int repaints = argc >= 4 ? std::max(1, std::atoi(argv[3])) : 1;
        for (const bool fitted : {true, false})
        {
            Show(pane, fitted);
            for (int mode = -1; mode <= 5; ++mode)
                for (const bool partial : {false, true})
                {
                    const QRect part(301, 207, 1500, 900);
                    layer.SetShapeMode(mode);
                    for (int i = 0; i < repaints; ++i)
                    {
                        for (int y = 0; y < kScreenHeight; ++y)
                            std::fill(raster.GetRow(y), raster.GetRow(y) + kScreenWidth,
                                      0x00808080u);
                        Repaint(pane, raster, partial ? &part : nullptr, repaints > 1);
                    }
                    const std::string path =
                        std::string(argv[2]) + "/overlay-" + (fitted ? "fitted" : "unit") +
                        "-mode" + std::to_string(mode) + (partial ? "-part" : "") + ".raw";
                    std::ofstream out(path, std::ios::binary);
                    out.write(reinterpret_cast<const char*>(raster.GetPixels().data()),
                              std::streamsize(raster.GetPixels().size() * 4));
                }
        }
        return 0;
    }
    if (what == "repaint" && argc >= 4)
    {
        Show(pane, std::atoi(argv[2]) != 0);
        layer.SetShapeMode(SpotOverlayManager::kModeOutlined);
        BaseSpotOverlay* toggled = layer.GetOverlay(kPeaks / 2);
        Repaint(pane, raster); // labels laid out
        for (int i = std::atoi(argv[3]); i > 0; --i)
        {
            toggled->ChangeState(NVisualObject::kToggleSelected);
            Repaint(pane, raster);
        }
        return 0;
    }
    if (what == "replay" && argc >= 4)
    {
        Show(pane, std::atoi(argv[2]) != 0);
        layer.SetShapeMode(SpotOverlayManager::kModeOutlined);
        // With toggle, a peak's selection changes before each repaint.
        const bool toggle = argc >= 5 && std::atoi(argv[4]) != 0;
        BaseSpotOverlay* toggled = layer.GetOverlay(kPeaks / 2);
        for (int i = std::atoi(argv[3]); i > 0; --i)
        {
            if (toggle)
                toggled->ChangeState(NVisualObject::kToggleSelected);
            Repaint(pane, raster, nullptr, true);
        }
        return 0;
    }
    return 2;
}
