/*
 * Runs the detection on groups of spot maps and checks the spots, spot sets and contours that it
 * puts into the group. The expected values come from the same images sent through the detection's
 * neutral interface, which knows nothing of these objects. A run goes through BuildChain, Run and
 * RetrieveSpots in that order, and the tests check the number each step returns, with 0 for
 * success. Failures are provoked by unfit groups and by an allocation that is made to fail.
 */
#include "FailingAllocation.h"
#include "PairvectTestSupport.h"
#include "SyntheticGelGroup.h"
#include "TestJob.h"
#include "pairvect/detect/CPairvectAlg.h"
#include "pairvect/module/CCoContour.h"
#include "pairvect/module/CCoSpot.h"
#include "pairvect/module/CCoSpotMap.h"
#include "pairvect/module/CCoSpotMapGroup.h"
#include "pairvect/module/CCoSpotSet.h"

#include <gtest/gtest.h>


namespace {

/// A group of spot maps built from images as a client hands them over; a null image gives a
/// map whose image has its size but no pixels.
std::unique_ptr<CCoSpotMapGroup> GroupOf(int width, int height,
                                         const std::vector<const std::uint16_t*>& images)
{
    auto group = std::make_unique<CCoSpotMapGroup>();
    // Spot maps are numbered from 1 in a group.
    SHORT number = 1;
    for (const std::uint16_t* pixels : images)
    {
        AlgSpotMap record{};
        record.nImageWidth = SHORT(width);
        record.nImageHeight = SHORT(height);
        record.dye = DYE_UNKNOWN;
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void. No pointer to the new map is kept here, so it belongs to the group from now on.
        EXPECT_TRUE(group->SetSpotMap(number++, new CCoSpotMap(&record, pixels)));
    }
    return group;
}

std::unique_ptr<CCoSpotMapGroup> GroupOf(const SyntheticGelGroup& gels)
{
    std::vector<const std::uint16_t*> images;
    // These pointers lead into the caller's vectors and hold only as long as those live unchanged.
    for (const auto& pixels : gels.images)
        images.push_back(pixels.data());
    return GroupOf(gels.width, gels.height, images);
}

/// The neutral spot sets of the same images, for comparison.
std::vector<DetectedSpotSet> DetectNeutrally(const SyntheticGelGroup& gels, short estimate)
{
    std::vector<DetectionImage> images;
    // Height comes before width here, the reverse of GroupOf's parameters.
    for (const auto& pixels : gels.images)
        images.push_back({gels.height, gels.width, pixels.data()});
    TestJob job;
    CPairvectAlg alg;
    EXPECT_EQ(alg.BuildChain(images, &job, estimate), 0);
    EXPECT_EQ(alg.Run(), 0);
    std::vector<DetectedSpotSet> spotSets;
    alg.RetrieveSpotSets(spotSets);
    return spotSets;
}

class DetectionSpotModel : public ::testing::Test
{
protected:
    ScopedRegistry m_registry; // the spot maps read their dye tags
    TestJob m_job;
    CPairvectAlg m_alg;
};

TEST_F(DetectionSpotModel, HandsEveryDetectedSpotToItsMapAndSpotSet)
{
    const SyntheticGelGroup gels = MakeSyntheticGelGroup(3, 300, 260, 25);
    const std::vector<DetectedSpotSet> expected = DetectNeutrally(gels, 25);
    // Without a lower bound an empty result on both sides would pass the comparisons below.
    ASSERT_GE(expected.size(), 20u);
    const auto group = GroupOf(gels);

    ASSERT_EQ(m_alg.BuildChain(*group, &m_job, 25), 0);
    ASSERT_EQ(m_alg.Run(), 0);
    ASSERT_EQ(m_alg.RetrieveSpots(*group), 0);
    EXPECT_EQ(m_alg.GetSpotSegments(), nullptr); // everything released

    const LONG n = 3;
    ASSERT_EQ(group->GetSpotSetCount(), LONG(expected.size()));
    // Maps count from 1, but spot sets in the group and spots in a map count from 0.
    for (SHORT map = 1; map <= n; ++map)
        EXPECT_EQ(group->GetSpotMap(map)->GetSpotCount(), SHORT(expected.size()));
    for (LONG k = 0; k < LONG(expected.size()); ++k)
    {
        SCOPED_TRACE(k);
        const DetectedSpotSet& want = expected[std::size_t(k)];
        const CCoSpotSet* spotSet = group->GetSpotSet(k);
        EXPECT_EQ(spotSet->GetXPosition(), want.x);
        EXPECT_EQ(spotSet->GetYPosition(), want.y);
        EXPECT_EQ(spotSet->GetArea(), LONG(want.area));
        EXPECT_EQ(spotSet->GetSpotNumber(), want.spotNumber);
        EXPECT_EQ(spotSet->GetRadius(), want.radius);
        EXPECT_EQ(spotSet->GetAutoAssign(), SPOT_INCLUDED35); // the defaults of a new set
        EXPECT_EQ(spotSet->GetTemplateMW(), -1);
        const CCoContour* contour = spotSet->GetContour();
        ASSERT_NE(contour, nullptr);
        EXPECT_EQ(contour->GetStartX(), want.contourStartX);
        EXPECT_EQ(contour->GetStartY(), want.contourStartY);
        EXPECT_EQ(contour->GetCode(), want.chainCode);
        EXPECT_FALSE(contour->GetCode().empty());
        ASSERT_EQ(spotSet->GetSpotCount(), n);
        for (SHORT i = 0; i < n; ++i)
        {
            const CCoSpot* spot = spotSet->GetSpot(SHORT(i + 1));
            // The set and the map must lead to the same spot object, not to equal copies. Within a
            // set the spot's number is its map's number, from 1; within a map it is the set's
            // index, from 0.
            EXPECT_EQ(spot, group->GetSpotMap(SHORT(i + 1))->GetSpot(SHORT(k)));
            // Identifiers run through the maps of one set before the next set starts: with 3 maps,
            // set 2 has 6, 7 and 8.
            EXPECT_EQ(spot->GetIdentifier(), k * n + i);
            EXPECT_EQ(spot->GetPeakHeight(), LONG(want.spots[std::size_t(i)].peakHeight));
            EXPECT_EQ(spot->GetVolume(), LONG(want.spots[std::size_t(i)].volume));
            EXPECT_GT(spot->GetVolume(), 0);
        }
    }
}

TEST_F(DetectionSpotModel, ReadsTheMapsImagesAndRefusesAGroupItCannotRead)
{
    const SyntheticGelGroup gels = MakeSyntheticGelGroup(2, 120, 100, 1);
    const auto empty = std::make_unique<CCoSpotMapGroup>();
    // A group without maps is refused with 2, the same answer as for a gap in the numbering.
    EXPECT_EQ(m_alg.BuildChain(*empty, &m_job, 10), 2);

    auto gap = GroupOf(gels);
    AlgSpotMap record{};
    record.nImageWidth = 120;
    record.nImageHeight = 100;
    ASSERT_TRUE(gap->SetSpotMap(4, new CCoSpotMap(&record, gels.images[0].data())));
    EXPECT_EQ(m_alg.BuildChain(*gap, &m_job, 10), 2); // maps 1, 2 and 4: map 3 is missing

    const auto sizes = GroupOf(120, 100, {gels.images[0].data()});
    const SyntheticGelGroup other = MakeSyntheticGelGroup(1, 100, 120, 1);
    // Map 2 has the right size and merely lacks pixels, so it is not the reason for the refusal.
    ASSERT_TRUE(sizes->SetSpotMap(2, new CCoSpotMap(&record, nullptr)));
    record.nImageWidth = 100;
    record.nImageHeight = 120;
    // 100 x 120 has the same 12000 pixels as 120 x 100, so a comparison of pixel counts alone
    // would let this map pass.
    ASSERT_TRUE(sizes->SetSpotMap(3, new CCoSpotMap(&record, other.images[0].data())));
    EXPECT_EQ(m_alg.BuildChain(*sizes, &m_job, 10), 8);

    // A map without pixels is read as 0: the blank group detects nothing.
    const auto blank = GroupOf(120, 100, {nullptr, nullptr});
    ASSERT_EQ(m_alg.BuildChain(*blank, &m_job, 10), 0);
    ASSERT_EQ(m_alg.Run(), 0);
    // Finding nothing counts as success.
    EXPECT_EQ(m_alg.RetrieveSpots(*blank), 0);
    EXPECT_EQ(blank->GetSpotSetCount(), 0);
    EXPECT_EQ(blank->GetSpotMap(1)->GetSpotCount(), 0);
}

TEST_F(DetectionSpotModel, FailsWithOneWhenASpotHasNoMapOrASpotSetNoMemory)
{
    const SyntheticGelGroup gels = MakeSyntheticGelGroup(2, 300, 260, 25);
    const auto group = GroupOf(gels);

    // Into a group without map 2: the first spot stays in map 1, no spot set.
    const auto single = GroupOf(300, 260, {gels.images[0].data()});
    ASSERT_EQ(m_alg.BuildChain(*group, &m_job, 25), 0);
    ASSERT_EQ(m_alg.Run(), 0);
    // The results cover two maps, but the receiving group has only map 1. The first set's spot for
    // map 1 is stored before the one for map 2 finds no place.
    EXPECT_EQ(m_alg.RetrieveSpots(*single), 1);
    EXPECT_EQ(single->GetSpotMap(1)->GetSpotCount(), 1);
    EXPECT_EQ(single->GetSpotSetCount(), 0);

    // The third spot set cannot be had: the run fails instead of leaving spots without a set.
    ASSERT_EQ(m_alg.BuildChain(*group, &m_job, 25), 0);
    ASSERT_EQ(m_alg.Run(), 0);
    // Two allocations of this size succeed and the next one fails.
    FailAllocationOfSize(sizeof(CCoSpotSet), 2);
    const int result = m_alg.RetrieveSpots(*group);
    // Switched off before any check, which is why the result was kept in a variable: a later
    // allocation of the same size must not fail.
    FailAllocationOfSize(0, 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(group->GetSpotSetCount(), 2);
    // The third set's spots were already in their maps when the set itself failed, hence three
    // spots against two sets.
    EXPECT_EQ(group->GetSpotMap(1)->GetSpotCount(), 3);
    EXPECT_EQ(group->GetSpotMap(2)->GetSpotCount(), 3);
    // The second set's spot for map 2 is the second spot of that map: number 2 in the set, index 1
    // in the map.
    EXPECT_EQ(group->GetSpotSet(1)->GetSpot(2), group->GetSpotMap(2)->GetSpot(1));
}

} // namespace
