/*
 * Measures four operations of the annotation model: filling a unique number category, labelling
 * and sorting texts, deleting in bulk, and linking points to peaks. Each stands beside a bare loop
 * of the same size over standard containers or the peak lookup. Three of them share one World and
 * take their labels off again while the clock is paused, so that each iteration starts from
 * unlabelled annotations. The deletion is not taken back, so it builds a World of its own for each
 * iteration.
 */
#include "annotation/Annotation.h"
#include "annotation/AnnotationCategory.h"
#include "annotation/AnnotationContainer.h"
#include "annotation/AnnotationLabel.h"
#include "annotation/AnnotationManager.h"
#include "base/NFilePath.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"
#include "prefs/SharedCategoryData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// An MS-Run of n peaks over a 20,000 x 4,000 image, each with one point annotation linked to it.
constexpr int kWidth = 20000;
constexpr int kHeight = 4000;
constexpr int kPeaks = 100000;
// Times ten this must not exceed kPeaks: the linking benchmarks use every tenth peak, up to index
// 99 990.
constexpr int kLabels = 10000;
constexpr int kTexts = 1000;

// One MS-Run with its peaks and annotations, where annotations[i] belongs to peaks[i]. The
// pointers in both lists are plain references into the run's managers.
struct World
{
    Ptr<Gel> gel;
    AnnotationManager* manager = nullptr;
    std::vector<BaseSpot*> peaks;
    std::vector<Annotation*> annotations;

    explicit World(int count)
    {
        // The registry and the two categories serve the whole process, while the deletion
        // benchmark makes several Worlds; the flag limits the set-up to the first of them.
        static bool installed = false;
        if (!installed)
        {
            InitCategoryRegistry(NStr(""));
            InstallAnnotationModel(nullptr);
            CategoryData& mass = SharedCategoryData::FindOrCreate(NStr("Mass"));
            mass.SetNameAndType(mass.GetName(), CategoryDataBase::kNumber);
            // Makes the category refuse repeated values, which is the check that the first
            // benchmark measures.
            mass.unique = true;
            mass.SetPersistent(true);
            CategoryData& name = SharedCategoryData::FindOrCreate(NStr("Name"));
            name.SetPersistent(true);
            installed = true;
        }
        // Gives each World a file path of its own within the process, so that two runs never go by
        // the same name.
        static int serial = 0;
        const std::string path = "/tmp/spx-bench-annotations-" + std::to_string(++serial) + ".ims";
        CreateGelForNewFile(NFilePath(NFilePath::Empty(), NStr(path.c_str())), gel);
        std::mt19937 random(42);
        // The margins keep each peak's box inside the image: x runs from 2 to 19 997 and the box
        // reaches 2 to either side, so it stays within 0 to 19 999. For y the margin is 1.
        std::uniform_int_distribution<int> x(2, kWidth - 3);
        std::uniform_int_distribution<int> y(1, kHeight - 2);
        NDynamicArray<BaseSpot*> list(count);
        for (int i = 0; i < count; ++i)
        {
            auto* peak = new Isotope();
            const QPoint at(x(random), y(random));
            peak->SetPositionAndBox(at, QRect(at.x - 2, at.y - 1, at.x + 2, at.y + 1));
            // The same pointer goes into both lists: this one is handed to the spots manager, the
            // other keeps the order for the benchmarks.
            list.Add(peak);
            peaks.push_back(peak);
        }
        gel->GetSpotsManager()->AddSpots(list, false);
        manager = gel->GetAnnotationManager();
        annotations.reserve(std::size_t(count));
        // The peaks are already in the run's manager when the annotations are linked to them. The
        // empty rectangle goes with a peak, unlike the points made for linking, which have a place
        // and no peak.
        for (BaseSpot* peak : peaks)
            annotations.push_back(Annotation::CreateAt(*manager, QRect(), peak));
    }

    /// Takes every label off again, keeping the annotations.
    void Unlabel()
    {
        // Takes the first label until none is left, so it relies on each DeleteLabel call removing
        // one; otherwise the loop would not end.
        for (Annotation* annotation : annotations)
            while (annotation->GetLabelCount() > 0)
                (void)annotation->DeleteLabel(annotation->GetLabel(0), false);
    }
};

// Built at the first call, which the benchmarks make ahead of their timing loop. The library may
// call a benchmark function several times to settle its iteration count, so each has to leave this
// World unlabelled.
World& GetWorld()
{
    static World world(kPeaks);
    return world;
}

std::vector<std::string> DistinctNumbers()
{
    // The fixed seed gives the benchmark and its baseline the same texts.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(0.0, 1e6);
    std::set<double> seen;
    std::vector<std::string> texts;
    while (texts.size() < std::size_t(kLabels))
    {
        // Rounds to four decimals: 123.45678 becomes 1234567.8, then 1234568, then 123.4568.
        // Distinct values are thus about 0.0001 or more apart, far beyond the baseline's tolerance
        // of 1e-8, and the six decimals of std::to_string keep them apart as text.
        const double v = std::round(value(random) * 1e4) / 1e4;
        if (seen.insert(v).second)
            texts.push_back(std::to_string(v));
    }
    return texts;
}

// (1) An import into a unique "Number" category: each text checked, then set.
void BM_AnnotationCategory_CheckAndSetUniqueNumbers(benchmark::State& state)
{
    World& w = GetWorld();
    const std::vector<std::string> texts = DistinctNumbers();
    // The reference is held over all iterations, so the category has to outlive Unlabel, which
    // leaves it without labels.
    AnnotationCategory& mass = w.manager->FindOrCreateCategory(NStr("Mass"));
    for (auto _ : state)
    {
        int refused = 0;
        for (int i = 0; i < kLabels; ++i)
        {
            const NStr text(texts[std::size_t(i)].c_str());
            if (!mass.CheckValue(text, false, nullptr))
            {
                ++refused;
                continue;
            }
            benchmark::DoNotOptimize(w.annotations[std::size_t(i)]->SetLabel(NStr("Mass"), text));
        }
        benchmark::DoNotOptimize(refused);
        state.PauseTiming();
        // Without this, the next iteration would offer a unique category the values it already
        // holds.
        w.Unlabel();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_AnnotationCategory_CheckAndSetUniqueNumbers)->Unit(benchmark::kMillisecond);

void BM_AnnotationCategory_CheckAndSetUniqueNumbers_StdSetBaseline(benchmark::State& state)
{
    const std::vector<std::string> texts = DistinctNumbers();
    for (auto _ : state)
    {
        std::set<double> values;
        int refused = 0;
        for (const std::string& text : texts)
        {
            const double v = std::strtod(text.c_str(), nullptr);
            // Finds the first stored value not below v - 1e-8; as the set is sorted, this one
            // neighbour decides. With 5 stored and v = 5.000000005, the search starts at
            // 4.999999995 and finds 5, which is not above 5.000000015, so v is refused.
            const auto above = values.lower_bound(v - 1e-8);
            if (above != values.end() && *above <= v + 1e-8)
            {
                ++refused;
                continue;
            }
            values.insert(v);
        }
        benchmark::DoNotOptimize(refused);
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_AnnotationCategory_CheckAndSetUniqueNumbers_StdSetBaseline)
    ->Unit(benchmark::kMillisecond);

// (2) Every annotation labelled in a "Text" category of 1,000 texts, then the sorted values.
void BM_AnnotationCategory_SetLabelsAndSort(benchmark::State& state)
{
    World& w = GetWorld();
    std::vector<std::string> texts;
    // 7919 and 1000 share no factor, so the remainders 0, 919, 838 and so on reach each number
    // below 1000 exactly once. The texts are distinct and arrive unsorted.
    for (int i = 0; i < kTexts; ++i)
        texts.push_back("Protein " + std::to_string((i * 7919) % kTexts));
    for (auto _ : state)
    {
        // The texts repeat in turn, so each of the 1 000 is set on 100 annotations.
        for (std::size_t i = 0; i < w.annotations.size(); ++i)
            benchmark::DoNotOptimize(
                w.annotations[i]->SetLabel(NStr("Name"), NStr(texts[i % texts.size()].c_str())));
        // The labels just set guarantee that the category exists. Reading the front value makes
        // the sorted list part of the timed work.
        benchmark::DoNotOptimize(
            w.manager->FindCategory(NStr("Name"))->GetSortedValues().front());
        state.PauseTiming();
        w.Unlabel();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPeaks);
}
BENCHMARK(BM_AnnotationCategory_SetLabelsAndSort)->Unit(benchmark::kMillisecond);

void BM_AnnotationCategory_SetLabelsAndSort_HashMapBaseline(benchmark::State& state)
{
    std::vector<std::string> texts;
    for (int i = 0; i < kTexts; ++i)
        texts.push_back("Protein " + std::to_string((i * 7919) % kTexts));
    for (auto _ : state)
    {
        std::unordered_map<std::string, std::vector<int>> users;
        for (int i = 0; i < kPeaks; ++i)
            users[texts[std::size_t(i) % texts.size()]].push_back(i);
        // Sorts pointers to the map's keys instead of copies; they stay valid because the map no
        // longer changes. The order is by character, so "Protein 10" comes before "Protein 2".
        std::vector<const std::string*> sorted;
        for (const auto& [text, list] : users)
            sorted.push_back(&text);
        std::sort(sorted.begin(), sorted.end(),
                  [](const std::string* a, const std::string* b) { return *a < *b; });
        benchmark::DoNotOptimize(sorted.front());
    }
    state.SetItemsProcessed(state.iterations() * kPeaks);
}
BENCHMARK(BM_AnnotationCategory_SetLabelsAndSort_HashMapBaseline)->Unit(benchmark::kMillisecond);

// (3) Deleting every tenth annotation of n labelled ones; twice the count should take about
// twice the time.
void BM_AnnotationContainer_DeleteEveryTenth(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        // Building and labelling the World is far more work than the deletion, so it stays outside
        // the timing.
        auto world = std::make_unique<World>(count);
        for (std::size_t i = 0; i < world->annotations.size(); ++i)
            (void)world->annotations[i]->SetLabel(
                NStr("Name"), NStr(("Protein " + std::to_string(i % kTexts)).c_str()));
        std::vector<Annotation*> doomed;
        // Takes indices 0, 10, 20 and so on, which makes 10 000 of 100 000.
        for (std::size_t i = 0; i < world->annotations.size(); i += 10)
            doomed.push_back(world->annotations[i]);
        state.ResumeTiming();
        world->manager->GetContainer().DeleteAnnotations(doomed);
        state.PauseTiming();
        // The World's own list still names the deleted annotations, so the World is dropped, not
        // used again. Dropping it while paused keeps its destruction out of the time.
        world.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count / 10);
}
BENCHMARK(BM_AnnotationContainer_DeleteEveryTenth)
    ->Arg(kPeaks)
    ->Arg(2 * kPeaks)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_AnnotationContainer_DeleteEveryTenth_VectorBaseline(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<std::unique_ptr<int>> items;
        for (int i = 0; i < count; ++i)
            items.push_back(std::make_unique<int>(i));
        state.ResumeTiming();
        // Counts positions. The lambda holds it by reference, because std::remove_if may copy its
        // predicate and the copies have to share one count.
        std::size_t k = 0;
        items.erase(std::remove_if(items.begin(), items.end(), [&k](const auto&) {
                        return k++ % 10 == 0;
                    }),
                    items.end());
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * count / 10);
}
BENCHMARK(BM_AnnotationContainer_DeleteEveryTenth_VectorBaseline)
    ->Arg(kPeaks)
    ->Arg(2 * kPeaks)
    ->Unit(benchmark::kMillisecond);

// (4) Linking 10,000 labelled point annotations to the peaks under them; each peak already has
// one unlabelled annotation, so each new one merges into it.
void BM_Annotation_LinkAnnotationsToPeaks(benchmark::State& state)
{
    World& w = GetWorld();
    for (auto _ : state)
    {
        state.PauseTiming();
        // Made anew for each iteration, since linking merges these annotations into those of the
        // peaks.
        std::vector<Annotation*> points;
        for (int i = 0; i < kLabels; ++i)
        {
            // The exact position of a peak, so that there is one under each point.
            const QPoint at = w.peaks[std::size_t(i) * 10]->GetPosition();
            points.push_back(Annotation::CreateAt(*w.manager, QRect(at.x, at.y, at.x, at.y), nullptr));
            (void)points.back()->SetLabel(NStr("Name"), NStr("linked"));
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(LinkAnnotationsToPeaks(points));
        state.PauseTiming();
        // Also removes the labels that the merge brought to the peaks' annotations, so the next
        // points again meet unlabelled ones.
        w.Unlabel();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_Annotation_LinkAnnotationsToPeaks)->Unit(benchmark::kMillisecond);

void BM_Annotation_LinkAnnotationsToPeaks_FindSpotAtBaseline(benchmark::State& state)
{
    // Times only the search for the peak at the same 10 000 positions, without any merging of
    // annotations or labels.
    World& w = GetWorld();
    SpotsManager& spots = *w.gel->GetSpotsManager();
    for (auto _ : state)
        for (int i = 0; i < kLabels; ++i)
            benchmark::DoNotOptimize(spots.FindSpotAt(w.peaks[std::size_t(i) * 10]->GetPosition()));
    state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_Annotation_LinkAnnotationsToPeaks_FindSpotAtBaseline)->Unit(benchmark::kMillisecond);
} // namespace
