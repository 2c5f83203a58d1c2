/*
 * Times how long a set of runs takes to settle after one landmark anchor moves. Synthetic runs are
 * opened from image files, hung as leaves under one population root and given a full grid of
 * placed anchors, on top of which panes and pairwise warps are built. That world is built once, on
 * first use and outside the timed loop. Each iteration then changes one anchor, marks the manager
 * modified, updates it and recomputes the warps, so every pass works on the state the previous one
 * left.
 */
#include "annotation/AnnotationManager.h"
#include "annotation/LandmarkTool.h"
#include "base/NFilePath.h"
#include "base/NStr.h"
#include "display/GelPane.h"
#include "match/LandmarkManager.h"
#include "match/Warping1DManager.h"
#include "msrun/Gel.h"
#include "msrun/MSImageFile.h"
#include "prefs/SharedCategoryData.h"
#include "project/NPopulation.h"
#include "project/NPopulationLeaf.h"
#include "ui/QDelayedCallbackManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The update after a landmark is placed in a match set of 20 MS-Runs with 30 landmarks: the
// landmark manager's update (rows, their numbers and the "Landmark" labels of every anchor),
// then the warps of the 19 panes aligned on the first MS-Run's pane.
namespace
{
constexpr int kRuns = 20;
constexpr int kLandmarks = 30;
constexpr int kWidth = 400;
constexpr int kHeight = 600;

/// A run of kWidth x kHeight pixels, one scan a second, written once under $TMPDIR.
Ptr<Gel> OpenRun(int index)
{
    // An empty TMPDIR counts as unset, so both cases fall back to /tmp.
    const char* root = std::getenv("TMPDIR");
    const std::string path = std::string(root != nullptr && *root != 0 ? root : "/tmp") +
                             "/spx-bench-landmarks-" + std::to_string(index) + ".ims";
    const NFilePath file(NFilePath::Empty(), NStr(path.c_str()));
    // An existing file is reused as it is. After changing the size constants or the pixel formula,
    // delete the old files or the change has no effect.
    if (!std::filesystem::exists(path))
    {
        MSImageFile::Writer writer;
        if (!writer.Open(file, QPoint(kWidth, kHeight), 400.0, 0.01, 2.0 * index, 1.0))
            throw std::runtime_error("cannot write a landmark run");
        std::vector<std::int32_t> row(kWidth, 0);
        for (int y = 0; y < kHeight; ++y)
        {
            // Values stay within 100 to 999: x = 200, y = 100, index = 3 gives 1703 % 900 = 803,
            // hence 903.
            for (int x = 0; x < kWidth; ++x)
                row[std::size_t(x)] = 100 + (x * 7 + y * 3 + index) % 900;
            (void)writer.AddRow(row);
        }
        if (!writer.Close())
            throw std::runtime_error("cannot write a landmark run");
    }
    Ptr<Gel> gel;
    CreateGelForNewFile(file, gel);
    if (gel.Get() == nullptr || !gel->EnsureImage())
        throw std::runtime_error("cannot open a landmark run");
    return gel;
}

class LandmarkWorld
{
public:
    LandmarkWorld() : root(new NPopulation(nullptr))
    {
        InitCategoryRegistry(NStr(""));
        InstallAnnotationModel(nullptr);
        InstallLandmarkTool();
        root->CreateRootData();
        for (int i = 0; i < kRuns; ++i)
        {
            Ptr<Gel> gel = OpenRun(i);
            auto* leaf = new NPopulationLeaf(gel->GetId(), gel->GetId(), nullptr);
            leaf->SetName(NStr(("run " + std::to_string(i)).c_str()));
            gel->SetLeaf(leaf);
            (void)root->AddChild(leaf, Tree<NPopulation>::kLast);
            gels.push_back(gel);
        }
        manager = LandmarkManager::Get(root);
        manager->SetVisible(true);
        for (int k = 0; k < kLandmarks; ++k)
        {
            // The row is sized by the manager's gel count, so all leaves must be under the root
            // before the first row is made.
            auto row = std::make_unique<LandmarkManager::Row>(*manager, manager->GetGelCount());
            for (int i = 0; i < kRuns; ++i)
            {
                // The column comes from FindGel, so nothing here relies on the manager keeping the
                // gels in loop order.
                LandmarkManager::LandmarkAnchor& anchor =
                    row->anchors[std::size_t(manager->FindGel(*gels[std::size_t(i)]))];
                // x stays within 10 to 389, inside the 400 pixel width; k = 11 gives 407 % 380 =
                // 27, hence 37.
                anchor.x = 10 + (k * 37) % (kWidth - 20);
                // Landmarks lie about 19 rows apart and runs differ by at most 4, so their order
                // down the image is the same in every run. For k = 15 and i = 7, y is 10 + 290 + 2
                // = 302.
                anchor.y = 10 + k * (kHeight - 20) / kLandmarks + (i % 5);
                anchor.state = LandmarkManager::Placed;
            }
            manager->AppendRow(std::move(row));
        }
        manager->SetModified();
        if (!manager->UpdateAll(false))
            throw std::runtime_error("the first landmark update failed");
        for (Ptr<Gel>& gel : gels)
            panes.push_back(std::make_unique<GelPane>(*gel, nullptr));
        // Starts at 1 because pane 0 is the common partner of each warp.
        for (int i = 1; i < kRuns; ++i)
            warps.push_back(std::make_unique<Warping1DManager>(*panes[0], *panes[std::size_t(i)]));
        // Only the last warp is computed here, because the summary below prints its table sizes.
        warps.back()->Recompute();
        int labelled = 0;
        for (int k = 0; k < manager->GetRowCount(); ++k)
            for (const LandmarkManager::LandmarkAnchor& anchor : manager->GetRow(k)->anchors)
                labelled += anchor.annotation != nullptr ? 1 : 0;
        std::printf("%d runs, %d landmarks, %d labelled anchors, warp table %d x %d\n",
                    manager->GetGelCount(), manager->GetRowCount(), labelled,
                    int(warps.back()->GetForward().GetXTable().GetCount()),
                    int(warps.back()->GetForward().GetYTable().GetCount()));
    }

    NPopulation* root;
    LandmarkManager* manager = nullptr;
    std::vector<Ptr<Gel>> gels;
    std::vector<std::unique_ptr<GelPane>> panes;
    std::vector<std::unique_ptr<Warping1DManager>> warps;
};

LandmarkWorld& TheWorld()
{
    // Deliberately never deleted, so no destructors of the world run at program exit.
    static LandmarkWorld* world = new LandmarkWorld();
    return *world;
}

void BM_Landmarks_UpdateAfterPlacing_20Runs30Landmarks(benchmark::State& state)
{
    LandmarkWorld& world = TheWorld();
    LandmarkManager& manager = *world.manager;
    // The column can be looked up once, since the loop adds and removes no gels.
    const int column = manager.FindGel(*world.gels[7]);
    int step = 0;
    for (auto _ : state)
    {
        // An anchor of the middle landmark placed 1 .. 4 rows further down.
        step = step % 4 + 1;
        LandmarkManager::LandmarkAnchor& anchor =
            manager.GetRow(kLandmarks / 2)->anchors[std::size_t(column)];
        // With step running 1, 2, 3, 4, 1, y goes through 301 to 304. Successive iterations
        // therefore always move the anchor, and it stays between its neighbours at 282 and 321.
        anchor.y = 10 + (kLandmarks / 2) * (kHeight - 20) / kLandmarks + step;
        anchor.state = LandmarkManager::Placed;
        manager.SetModified();
        const bool updated = manager.UpdateAll(false);
        for (std::unique_ptr<Warping1DManager>& warp : world.warps)
            warp->Recompute();
        // The panes' own delayed updates would align them again; the loop did it.
        for (std::unique_ptr<Warping1DManager>& warp : world.warps)
            QDelayedCallbackManager::Get().RemoveAll(&warp->GetListener());
        benchmark::DoNotOptimize(updated);
    }
    state.counters["landmarks"] = manager.GetRowCount();
}
BENCHMARK(BM_Landmarks_UpdateAfterPlacing_20Runs30Landmarks)->Unit(benchmark::kMillisecond);
} // namespace
