// Outlines of selected plot points: the grid over the boxes against the plain pass over the box
// list, for points on a lattice 30 pixels apart (every point its own box) and in clusters.
#include "view/NSelectableObject.h"
#include "view/NSelectableObjectsContainer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace
{
/// count selected points of radius 3: on a lattice 30 pixels apart, or in clusters of about 50
/// points within 60 x 60 pixels, the clusters 200 pixels apart.
std::unique_ptr<NSelectableObjectsContainer> MakePoints(int count, bool clustered)
{
    auto container = std::make_unique<NSelectableObjectsContainer>(
        nullptr, NSelectableObjectsContainer::kSquare, 9, 3, nullptr, nullptr);
    std::mt19937 random(7);
    int side = 1;
    while (side * side < count)
        ++side;
    for (int i = 0; i < count; ++i)
    {
        QPoint p(i % side * 30, i / side * 30);
        if (clustered)
        {
            const int cluster = i / 50;
            p = QPoint(cluster % side * 200 + int(random() % 60),
                       cluster / side * 200 + int(random() % 60));
        }
        auto* object = new NSelectableObject(i, p);
        container->AddObject(object);
        object->ChangeState(NVisualObject::kSetSelected);
    }
    return container;
}

void Recompute(benchmark::State& state, bool clustered, bool plain)
{
    const auto container = MakePoints(int(state.range(0)), clustered);
    SelectedObjectsOutliner& outliner = container->GetOutliner();
    if (plain)
        outliner.SetGridThreshold(1 << 30);
    for (auto _ : state)
    {
        outliner.Invalidate();
        benchmark::DoNotOptimize(outliner.Recompute());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SelectedObjectsOutliner_RecomputeLattice(benchmark::State& state)
{
    Recompute(state, false, false);
}

void BM_SelectedObjectsOutliner_RecomputeLattice_Baseline(benchmark::State& state)
{
    Recompute(state, false, true);
}

void BM_SelectedObjectsOutliner_RecomputeClusters(benchmark::State& state)
{
    Recompute(state, true, false);
}

void BM_SelectedObjectsOutliner_RecomputeClusters_Baseline(benchmark::State& state)
{
    Recompute(state, true, true);
}
} // namespace

BENCHMARK(BM_SelectedObjectsOutliner_RecomputeLattice)
    ->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectedObjectsOutliner_RecomputeLattice_Baseline)
    ->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectedObjectsOutliner_RecomputeClusters)
    ->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectedObjectsOutliner_RecomputeClusters_Baseline)
    ->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
