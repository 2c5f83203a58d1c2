/*
 * Times the steps of matching one run to another: pairing peaks, computing a warp from landmarks
 * and updating the landmarks, with plain sorting as a baseline for the pairing. Each benchmark
 * first builds its own world of run files, where every twin holds the reference's peaks at rows
 * shifted by a smooth known drift. Landmarks follow the same drift, so the warp computed from them
 * fits the peaks it is applied to. Construction ends with a landmark update, and the benchmarks
 * start from that state. A world must be torn down in the order its destructor uses, since runs,
 * tree and landmark manager refer to one another.
 */
#include "match/LandmarkManager.h"
#include "match/MatchingMS.h"
#include "match/Warp1D.h"

#include "GelWorld.h"
#include "msrun/Isotope.h"
#include "msrun/MSImageAxes.h"
#include "msrun/MSImageFile.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "ui/QDelayedCallbackManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// Used where m/z spread matters; the landmark update passes 200 instead, which keeps its 20 files
// small.
constexpr int kWidth = 6000;
constexpr int kHeight = 1000;

/// An open MS-Run over a blank image of width x kHeight: m/z 300 + 0.25 x, 60 + 1.74 y s.
Ptr<Gel> OpenRun(const std::string& name, int width)
{
    // The process id keeps concurrent benchmark processes apart. Worlds built one after another in
    // the same process use the same names again.
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/spx-matcher-bench-" +
                             std::to_string(getpid()) + "-" + name + ".ims";
    MSImageFile::Writer writer;
    NFilePath file(NFilePath::Empty(), NStr(path.c_str()));
    if (writer.Open(file, QPoint(width, kHeight), 0.0, 1.0, 0.0, 1.0))
    {
        // Every pixel is 1, and exactly the kHeight rows announced to Open are added. The peaks
        // are placed as objects later and are not drawn into the image.
        const std::vector<std::int32_t> row(std::size_t(width), 1);
        for (int y = 0; y < kHeight; ++y)
            writer.AddRow(row);
        (void)writer.Close();
    }
    Ptr<Gel> gel;
    CreateGelForNewFile(file, gel);
    (void)gel->EnsureImage();
    // Set after the image is loaded, so that these axes are the ones in force. Column 100 then
    // means m/z 325 and row 100 means 234 s.
    auto axes = std::make_unique<MSImageAxes>();
    axes->SetXAxis(std::make_unique<LinearAxis>(300.0, 0.25, width));
    axes->SetYAxis(std::make_unique<LinearAxis>(60.0, 1.74, kHeight));
    gel->SetAxes(std::move(axes));
    return gel;
}

/// Retention-time drift of a twin, in rows.
double Drift(double row, double phase)
{
    // The shift is 15 s plus up to 20 s either way, divided by 1.74 s per row, so it stays between
    // about -2.9 and 20.1 rows. With phase 0, row 0 moves by 15 / 1.74 = 8.6 rows.
    const double t = 60.0 + 1.74 * row;
    return (15.0 + 20.0 * std::sin(3.14159265358979 * (t - 60.0) / 3540.0 + phase)) / 1.74;
}

/// A match set of a reference and twins holding the same peaks with drifted rows, and
/// landmarks placed on a few of them.
struct MatcherWorld
{
    MatcherWorld(int twins, int peaks, int landmarks, int width) : root(new NPopulation(nullptr))
    {
        root->CreateRootData();
        std::mt19937 random(7);
        std::uniform_int_distribution<int> column(10, width - 10);
        // Stops 60 rows before the end, more than the largest drift, so shifted peaks keep their
        // distance from the last row.
        std::uniform_int_distribution<int> row(5, kHeight - 60);
        std::uniform_real_distribution<float> intensity(10.0f, 10000.0f);
        std::vector<std::pair<int, int>> positions;
        std::vector<float> values;
        // Positions and intensities are drawn once for all runs, so peak i is the same peak in
        // each of them.
        for (int i = 0; i < peaks; ++i)
        {
            positions.emplace_back(column(random), row(random));
            values.push_back(intensity(random));
        }
        for (int g = 0; g <= twins; ++g)
        {
            Ptr<Gel> gel = OpenRun("run" + std::to_string(g), width);
            NDynamicArray<BaseSpot*> list;
            for (int i = 0; i < peaks; ++i)
            {
                const auto [x, y] = positions[std::size_t(i)];
                // The reference, g = 0, keeps its rows. In the first twin row 100 drifts by 11.51
                // rows, rounded to 12, and the peak lands on row 112.
                const int shifted = g == 0 ? y : y + int(std::lround(Drift(y, 0.1 * g)));
                (void)list.Add(
                    MakeIsotope(x, std::min(shifted, kHeight - 1), 1, values[std::size_t(i)]));
            }
            gel->GetSpotsManager()->AddSpots(list, false);
            gel->GetSpotsManager()->Reindex();
            auto* leaf = new NPopulationLeaf(gel->GetId(), gel->GetId(), nullptr);
            gel->SetLeaf(leaf);
            (void)root->AddChild(leaf, Tree<NPopulation>::kLast);
            leaves.push_back(leaf);
            gels.push_back(gel);
        }
        // Fetched only once all leaves hang under the root, since each landmark row below has one
        // anchor per run.
        manager = LandmarkManager::Get(root);
        for (int k = 0; k < landmarks; ++k)
        {
            auto landmark = std::make_unique<LandmarkManager::Row>(*manager, twins + 1);
            // Spreads the landmarks evenly from row 20 to row 920: with 12 of them the second is
            // at 20 + 900 / 11 = 101 in integer division. The max avoids dividing by zero for a
            // single landmark.
            const int y = 20 + k * (kHeight - 100) / std::max(landmarks - 1, 1);
            // Placed on the reference and the first twin; the update predicts the others.
            for (int g = 0; g < std::min(2, twins + 1); ++g)
            {
                LandmarkManager::LandmarkAnchor& anchor = landmark->anchors[std::size_t(g)];
                anchor.x = 100 + k;
                anchor.y = g == 0 ? y : y + int(std::lround(Drift(y, 0.1 * g)));
                anchor.state = LandmarkManager::Placed;
            }
            manager->AppendRow(std::move(landmark));
        }
        manager->SetModified();
        (void)manager->UpdateAll(false);
    }
    // The manager goes first, then each run drops its leaf pointer, then the tree is deleted, so
    // no run refers to a leaf while the tree goes. The gels member is destroyed after this body,
    // which keeps the runs open throughout.
    ~MatcherWorld()
    {
        LandmarkManager::Release(manager);
        for (Ptr<Gel>& gel : gels)
            gel->SetLeaf(nullptr);
        delete root;
        QDelayedCallbackManager::Get().DeleteAll();
    }

    NPopulation* root;
    LandmarkManager* manager = nullptr;
    std::vector<NPopulationLeaf*> leaves;
    std::vector<Ptr<Gel>> gels;
};

// The matcher's state over 8 000 isotopes per run: elements through the inverse warp, the
// sliding window, the greedy pairs.
void BM_MatchingState(benchmark::State& state)
{
    MatcherWorld world(1, 8000, 12, kWidth);
    std::vector<int> referenceRows;
    std::vector<int> runRows;
    // The anchors are read once, outside the timing; the loop starts from them with an empty state
    // each time.
    MatchingMS::GetLandmarkAnchors(*world.gels[0], *world.gels[1], referenceRows, runRows);
    for (auto _ : state)
    {
        MatchingState matching;
        // The later steps work on the elements built here, so they run only if building succeeds.
        if (matching.BuildElements(*world.gels[0], *world.gels[1], referenceRows, runRows))
        {
            matching.FindCandidates(0.1, 12.0);
            matching.AssignGreedy();
        }
        benchmark::DoNotOptimize(matching.referenceElements.data());
    }
}

// Baseline: both element lists sorted once by m/z and once by intensity.
void BM_MatchingState_Baseline(benchmark::State& state)
{
    MatcherWorld world(1, 8000, 12, kWidth);
    std::vector<std::pair<double, float>> a;
    std::vector<std::pair<double, float>> b;
    // Recomputes m/z with the same line as the axis in OpenRun, so column 100 again gives 325.
    for (BaseSpot* peak : world.gels[0]->GetSpotsManager()->GetSpots())
        a.emplace_back(300.0 + 0.25 * peak->GetX(), peak->GetValue(0));
    for (BaseSpot* peak : world.gels[1]->GetSpotsManager()->GetSpots())
        b.emplace_back(300.0 + 0.25 * peak->GetX(), peak->GetValue(0));
    for (auto _ : state)
    {
        for (std::vector<std::pair<double, float>>* list : {&a, &b})
        {
            // Sorting a copy gives each iteration the same unsorted input; the cost of copying is
            // part of the measured time.
            std::vector<std::pair<double, float>> copy = *list;
            std::sort(copy.begin(), copy.end(),
                      [](const auto& x, const auto& y) { return x.first < y.first; });
            std::sort(copy.begin(), copy.end(),
                      [](const auto& x, const auto& y) { return x.second < y.second; });
            benchmark::DoNotOptimize(copy.data());
        }
    }
}

// The landmark warp with both tables at this size.
void BM_ComputeWarp1DFromLandmarks(benchmark::State& state)
{
    // Ten peaks are enough here, because the warp is computed from the 12 landmarks.
    MatcherWorld world(1, 10, 12, kWidth);
    Warp1D forward;
    Warp1D inverse;
    for (auto _ : state)
    {
        const bool ok = ComputeWarp1DFromLandmarks(world.gels[0].Get(), world.gels[1].Get(),
                                                   &forward, &inverse, false, nullptr);
        benchmark::DoNotOptimize(ok);
    }
}

// The landmark update of 20 MS-Runs and 30 landmarks.
void BM_LandmarkUpdateAll(benchmark::State& state)
{
    MatcherWorld world(19, 10, 30, 200);
    for (auto _ : state)
    {
        // Repeated before every update, as in the constructor, so that no iteration times a call
        // on an unchanged manager.
        world.manager->SetModified();
        benchmark::DoNotOptimize(world.manager->UpdateAll(false));
    }
}
} // namespace

// No iteration count is fixed for these four, so the library chooses one from the time a run
// takes.
BENCHMARK(BM_MatchingState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchingState_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeWarp1DFromLandmarks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LandmarkUpdateAll)->Unit(benchmark::kMillisecond);
