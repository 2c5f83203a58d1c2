/*
 * Times the peptide refinement of the matcher, the matcher alone and the reset of a refined
 * MS-Run, on two small synthetic MS-Runs that need no detection. RefinePair writes two blank
 * images, fills both with peaks drawn from one list of definitions, and removes the files at its
 * end. Its Match fills a MatchingState in a fixed order: elements, candidates, greedy pairs. The
 * refinement works on that state and changes the MS-Runs, so the benchmarks that refine take the
 * changes back before the next iteration starts.
 */
#include "match/MatchingMS.h"
#include "match/PeptideRefinement.h"

#include "GelWorld.h"
#include "msrun/Charge.h"
#include "msrun/Isotope.h"
#include "msrun/MSImageAxes.h"
#include "msrun/MSImageFile.h"
#include "msrun/SpotsManager.h"
#include "ui/QDelayedCallbackManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{
// With the axes set in OpenRun the image spans m/z 300 to 1799.75 (300 + 0.25 * 5999) and 60 to
// about 1798.3 s (60 + 1.74 * 999).
constexpr int kWidth = 6000;
constexpr int kHeight = 1000;
constexpr int kGroups = 2800;

/// An open MS-Run over a blank image: m/z 300 + 0.25 x, 60 + 1.74 y s, written at path.
Ptr<Gel> OpenRun(const std::string& path)
{
    MSImageFile::Writer writer;
    NFilePath file(NFilePath::Empty(), NStr(path.c_str()));
    if (writer.Open(file, QPoint(kWidth, kHeight), 0.0, 1.0, 0.0, 1.0))
    {
        // Each row holds the value 1 throughout, so the image carries no signal; the peaks are
        // added by RefinePair, not detected.
        const std::vector<std::int32_t> row(std::size_t(kWidth), 1);
        for (int y = 0; y < kHeight; ++y)
            writer.AddRow(row);
        (void)writer.Close();
    }
    Ptr<Gel> gel;
    CreateGelForNewFile(file, gel);
    (void)gel->EnsureImage();
    auto axes = std::make_unique<MSImageAxes>();
    axes->SetXAxis(std::make_unique<LinearAxis>(300.0, 0.25, kWidth));
    axes->SetYAxis(std::make_unique<LinearAxis>(60.0, 1.74, kHeight));
    gel->SetAxes(std::move(axes));
    return gel;
}

/// A reference of charge groups (charges 1 to 3, three or four isotopes) and a twin drifted by
/// a few rows, in which a quarter of the groups lack their last isotope and a tenth are lone
/// isotopes only.
struct RefinePair
{
    RefinePair()
    {
        // The fixed seed gives the same groups at each construction, so the benchmarks of one
        // build work on equal data.
        std::mt19937 random(11);
        // The margins keep the peaks inside the image: the last isotope of a charge 1 group lies
        // at most at column 5960 + 3 * 4 = 5972, and a drifted row at most at 990 + 3 = 993.
        std::uniform_int_distribution<int> column(20, kWidth - 40);
        std::uniform_int_distribution<int> row(5, kHeight - 10);
        std::uniform_int_distribution<int> charge(1, 3);
        std::uniform_int_distribution<int> count(3, 4);
        std::uniform_real_distribution<float> intensity(10.0f, 10000.0f);
        struct Def
        {
            int x, y, z, n;
            float value;
        };
        // Drawn once, before either MS-Run is made, so that index i is the same group in the
        // reference and in the twin.
        std::vector<Def> defs;
        for (int i = 0; i < kGroups; ++i)
            defs.push_back(
                {column(random), row(random), charge(random), count(random), intensity(random)});
        const char* tmp = std::getenv("TMPDIR");
        for (int g = 0; g < 2; ++g)
        {
            // The process id keeps two benchmark processes apart, and the suffix the two files of
            // one pair.
            paths.push_back(std::string(tmp != nullptr ? tmp : "/tmp") + "/spx-refine-bench-" +
                            std::to_string(getpid()) + "-" + (g == 0 ? "reference" : "twin") +
                            ".ims");
            Ptr<Gel> gel = OpenRun(paths.back());
            NDynamicArray<BaseSpot*> list;
            for (std::size_t i = 0; i < defs.size(); ++i)
            {
                const Def& d = defs[i];
                const int y = g == 0 ? d.y : std::min(d.y + 3, kHeight - 1);
                int n = d.n;
                // Index 0, 4, 8 and so on lose an isotope; the lone groups below have the odd
                // indices 1, 11, 21, so no group is hit by both changes.
                if (g == 1 && i % 4 == 0)
                    --n;
                const bool lone = g == 1 && i % 10 == 1;
                Charge* group = nullptr;
                if (!lone)
                {
                    group = new Charge();
                    group->SetCharge(d.z);
                    (void)list.Add(group);
                }
                for (int k = 0; k < n; ++k)
                {
                    // Isotopes lie 1/z apart in m/z, which is 4/z columns of 0.25: 4 columns for
                    // charge 1, 2 for charge 2, and 1.33 rounded to 1 for charge 3. The intensity
                    // falls as value / (k + 1), so 1000 gives 1000, 500, 333.
                    Isotope* iso = MakeIsotope(d.x + k * int(std::lround(4.0 / d.z)), y, 1,
                                               d.value / float(k + 1));
                    (void)list.Add(iso);
                    if (group != nullptr)
                        group->AddChild(iso);
                }
            }
            gel->GetSpotsManager()->AddSpots(list, false);
            gel->GetSpotsManager()->Reindex();
            // The list holds isotopes as well as groups, and the cast is valid for groups only.
            // The update comes last because it derives a group's values from children that must
            // already be attached.
            for (BaseSpot* peak : gel->GetSpotsManager()->GetSpots())
                if (peak->GetKind() == BaseSpot::kCharge)
                    static_cast<Charge*>(peak)->UpdateFromIsotopes();
            gels.push_back(gel);
        }
    }
    ~RefinePair()
    {
        // Pending callbacks are dropped while the MS-Runs still exist, and the files are removed
        // after this object has let go of the MS-Runs opened on them.
        QDelayedCallbackManager::Get().DeleteAll();
        gels.clear();
        for (const std::string& path : paths)
            std::remove(path.c_str());
    }

    void Match(MatchingState& state)
    {
        // When the elements can't be built, the state is left as BuildElements left it, with no
        // candidates sought and no pairs assigned.
        if (state.BuildElements(*gels[0], *gels[1], {}, {}))
        {
            state.FindCandidates(0.1, 12.0);
            state.AssignGreedy();
        }
    }

    // Index 0 is the reference and index 1 the twin, in both vectors.
    std::vector<std::string> paths;
    std::vector<Ptr<Gel>> gels;
};

// The matcher alone on the pair, to compare the refinement with.
void BM_MatcherOnRefinePair(benchmark::State& state)
{
    RefinePair pair;
    for (auto _ : state)
    {
        MatchingState matching;
        pair.Match(matching);
        benchmark::DoNotOptimize(matching.referenceElements.data());
    }
}

// The refinement after the matcher; both MS-Runs are reset between the runs (not timed).
void BM_RefinePeptideMatching(benchmark::State& state)
{
    RefinePair pair;
    // The matcher gets no pair table, since only its refinement is called here and the pairs stay
    // in the MatchingState.
    MatchingMS matcher(NStr("Match MS-Runs"), nullptr, true);
    for (auto _ : state)
    {
        state.PauseTiming();
        auto matching = std::make_unique<MatchingState>();
        pair.Match(*matching);
        state.ResumeTiming();
        matcher.RefinePeptideMatching(*matching, *pair.gels[0], *pair.gels[1]);
        state.PauseTiming();
        // The matching goes before the peaks of its two MS-Runs are reset, so it doesn't outlive
        // the state it was built from.
        matching.reset();
        (void)ResetPeptideModifications(nullptr, *pair.gels[0], nullptr);
        (void)ResetPeptideModifications(nullptr, *pair.gels[1], nullptr);
        state.ResumeTiming();
    }
}

// The reset of one refined MS-Run (its part of "Unmatch MS-Runs").
void BM_ResetPeptideModifications(benchmark::State& state)
{
    RefinePair pair;
    MatchingMS matcher(NStr("Match MS-Runs"), nullptr, true);
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            // The inner scope ends the matching before the resets below.
            MatchingState matching;
            pair.Match(matching);
            matcher.RefinePeptideMatching(matching, *pair.gels[0], *pair.gels[1]);
        }
        (void)ResetPeptideModifications(nullptr, *pair.gels[0], nullptr);
        state.ResumeTiming();
        // Only the twin's reset is timed; the reference was reset just above while the clock stood
        // still.
        benchmark::DoNotOptimize(ResetPeptideModifications(nullptr, *pair.gels[1], nullptr));
    }
}
} // namespace

BENCHMARK(BM_MatcherOnRefinePair)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefinePeptideMatching)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResetPeptideModifications)->Unit(benchmark::kMillisecond);
