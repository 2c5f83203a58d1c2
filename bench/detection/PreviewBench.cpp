// The detection preview of the "Detect Peaks" window on a 300 x 200 selection box: the preview
// step that follows a parameter change (the window's records previewed through its run), and,
// as the baseline, the second detector alone on the same box.
#include "DetectionRuns.h"
#include "detection/DetectPeptideDialog2.h"
#include "detection/PeakDetector2.h"
#include "display/GelPane.h"
#include "display/SelectionBox.h"
#include "msrun/SpotsManager.h"
#include "sheets/Sheet.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <unistd.h>

using namespace detection_test;

namespace
{
const QRect kBox(100, 100, 399, 299);

/// image as an MS-Run at path: m/z 300 + 0.05 x column, one second per row.
Ptr<Gel> OpenBenchRun(const std::string& path, const Image& image)
{
    Ptr<Gel> gel;
    if (!msimage_test::WriteImage(path, image))
        return gel;
    CreateGelForNewFile(msimage_test::PathOf(path), gel);
    if (!gel->EnsureImage())
        return Ptr<Gel>();
    auto axes = std::make_unique<MSImageAxes>();
    axes->SetXAxis(std::make_unique<UnitAxis>(kAxisMz, 300.0, 0.05, int(image.front().size())));
    axes->SetYAxis(std::make_unique<UnitAxis>(kAxisSeconds, 0.0, 1.0, int(image.size())));
    gel->SetAxes(std::move(axes));
    return gel;
}

/// The command host of the MS-Run fixtures, with the world's sheet as the current one.
class SheetHost : public TestCommandHost
{
public:
    Sheet* GetCurrentSheet() override { return sheet; }
    Sheet* sheet = nullptr;
};

/// A 600 x 400 MS-Run of 400 isotope traces, in a sheet of its own with the window open on it
/// and one preview record on the selection box.
struct World
{
    World()
    {
        GelPane::InstallFactory();
        Image image = Blank(600, 400);
        std::mt19937 random(20261214);
        std::uniform_int_distribution<int> column(2, 597);
        std::uniform_int_distribution<int> row(10, 389);
        std::uniform_real_distribution<double> height(500.0, 20000.0);
        for (int i = 0; i < 400; ++i)
            AddTrace(image, {column(random), row(random), height(random)});
        std::filesystem::create_directories(folder);
        gel = OpenBenchRun((folder / "preview.ims").string(), image);
        sheet = std::make_unique<RawDataSheet>(nullptr, NStr("Preview"));
        host.sheet = sheet.get();
        pane = sheet->AddPane(*gel, NStr("Stack"), 0);
        NDynamicArray<GelPane*> panes;
        panes.Add(pane);
        sheet->SelectPanes(panes, true);
        pane->SetSelectionBox(kBox, QPoint(-32000, -32000));
        BaseDetectDialog::SetAutoPreview(true);
        window = &DetectPeptideDialog2::GetInstance();
        window->Open(sheet.get());
        RefreshPreviewSet(window->GetPreviewSet());
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World()
    {
        BaseDetectDialog::DeleteWindows();
        pane = nullptr;
        sheet.reset();
        gel.Release();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    SheetHost host;
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("spx-preview-bench-" + std::to_string(getpid()));
    Ptr<Gel> gel;
    std::unique_ptr<Sheet> sheet;
    GelPane* pane = nullptr;
    DetectPeptideDialog2* window = nullptr;
};

void BM_DetectorAloneOnTheBox_Baseline(benchmark::State& state)
{
    World world;
    MSDetectionValues2 values;
    InitDetection2Record(values);
    for (auto _ : state)
    {
        NDynamicArray<BaseSpot*> peaks;
        if (!DetectPeaksByRowExtrema(*world.gel, values, kBox, peaks))
            state.SkipWithError("the detector stopped");
        state.counters["peaks"] = peaks.GetCount();
        for (BaseSpot* peak : peaks)
            delete peak;
    }
}
BENCHMARK(BM_DetectorAloneOnTheBox_Baseline)->Unit(benchmark::kMillisecond);

void BM_PreviewAfterAParameterChange(benchmark::State& state)
{
    World world;
    if (world.window->GetPreviewSet().size() != 1)
    {
        state.SkipWithError("no preview record");
        return;
    }
    for (auto _ : state)
    {
        RunPreview(world.window->GetPreviewSet());
        state.counters["peaks"] = world.gel->GetSpotsManager()->GetCount();
    }
}
BENCHMARK(BM_PreviewAfterAParameterChange)->Unit(benchmark::kMillisecond);
} // namespace
