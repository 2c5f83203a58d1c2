/*
 * Checks how groups of matched features turn into matches of a pair table. Three leaves with five
 * peaks each supply the peaks, features are built by hand to refer to them, and PairSuperHirnPeaks
 * has to find the one group that qualifies among several that do not.
 */
#include "results/SuperHirnFeature.h"

#include "match/BasePairTable.h"
#include "ui/QDelayedCallbackManager.h"

#include "PairTableWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::unique_ptr<SuperHirn::Feature> FeatureOn(int run, BaseSpot* peak)
{
    auto feature = std::make_unique<SuperHirn::Feature>();
    feature->runNumber = run;
    feature->peak = peak;
    return feature;
}

// The unique_ptr gives up ownership here, so the matched list holds the bare pointer from now on.
void Match(SuperHirn::Feature& feature, int run, BaseSpot* peak)
{
    (void)feature.matched.Add(FeatureOn(run, peak).release());
}
} // namespace

TEST(SuperHirnPairs, MatchedGroupsOfSeveralPeaksBecomeMatches)
{
    PairTableWorld world;
    world.AddLeaf(world.root, "a", 5);
    world.AddLeaf(world.root, "b", 5);
    world.AddLeaf(world.root, "c", 5);
    BuildPairTables(world.root);
    BasePairTable table(world.root);
    // Run 3 has no MS-Run.
    const std::vector<Gel*> runs = {world.gels["a"].Get(), world.gels["b"].Get(),
                                    world.gels["c"].Get(), nullptr};
    std::vector<std::unique_ptr<SuperHirn::Feature>> features;
    features.push_back(FeatureOn(0, world.Peak("a", 0)));
    Match(*features.back(), 1, world.Peak("b", 1));
    Match(*features.back(), 2, world.Peak("c", 2));
    // A group with one created peak: no match.
    features.push_back(FeatureOn(0, world.Peak("a", 3)));
    Match(*features.back(), 1, nullptr);
    // This peak does not count, because entry 3 of runs is null. Run 7 below lies past the four
    // entries, so of this group just a's peak 3 is left.
    Match(*features.back(), 3, world.Peak("b", 4));
    Match(*features.back(), 7, world.Peak("c", 4));
    // A feature without a peak pairs nothing.
    features.push_back(FeatureOn(1, nullptr));
    Match(*features.back(), 2, world.Peak("c", 0));
    // Unmatched features are not matches.
    features.push_back(FeatureOn(2, world.Peak("c", 3)));

    PairSuperHirnPeaks(features, runs, table);
    ASSERT_EQ(table.GetPairCount(), 1);
    std::vector<BaseSpot*> peaks;
    table.GetPairPeaks(0, peaks);
    // The order of peaks within a pair is not part of the check, so both lists are sorted by
    // address before they are compared.
    std::sort(peaks.begin(), peaks.end());
    std::vector<BaseSpot*> expected = {world.Peak("a", 0), world.Peak("b", 1), world.Peak("c", 2)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(peaks, expected);
    QDelayedCallbackManager::Get().DeleteAll();
}
