/*
 * Tests the steps that turn an image into numbered spot seeds. Thresholding marks local maxima in
 * a seed image, labelling groups touching seeds and numbers the groups, and a check compares the
 * number of groups with an estimate and reruns the threshold step with a new cut until the count
 * fits or stalls. The steps share the images by pointer, so each one reads what the step before it
 * wrote. The last test covers the joining of several images into their mean or maximum.
 */
#include "TestJob.h"
#include "pairvect/detect/CRawImg.h"
#include "pairvect/detect/CSegImg.h"
#include "pairvect/detect/CpeCheckNoOfSpots.h"
#include "pairvect/detect/CpeCoJoinImages.h"
#include "pairvect/detect/CpeCoJoinMaxImages.h"
#include "pairvect/detect/CpeLableSegments.h"
#include "pairvect/detect/CpeThreshold.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

namespace
{

/// The threshold and labelling steps over one source, as the joint chain has them.
class SeedChain
{
public:
    SeedChain(int rows, int columns)
        : source(rows, columns), seedStore(rows, columns), labelStore(rows, columns),
          seeds(rows, columns, 0, 0, &seedStore, 0), labels(rows, columns, 0, 0, &labelStore, 0)
    {
    }

    /// Runs threshold -> labelling -> (check); the chain's result.
    int Run(int allMaxima, unsigned short estimate = 0, TestJob* job = nullptr)
    {
        // Tests set pixels directly, so the maximum from which the cut is derived is measured
        // again here.
        source.UpdateMinMax();
        auto threshold = std::make_unique<CpeThreshold>(&source, &seeds, allMaxima);
        // Taken before the move below, because the chain then owns the step; the pointer is good
        // until the next Run replaces the chain.
        thresholdStep = threshold.get();
        auto labelling = std::make_unique<CpeLableSegments>(&seeds, &labels);
        labellingStep = labelling.get();
        threshold->Append(std::move(labelling));
        // The check counts the groups in labels, so it has to follow labelling; it gets the
        // threshold step in order to run it again with another cut.
        auto check = std::make_unique<CpeCheckNoOfSpots>(&labels, estimate, thresholdStep, job);
        checkStep = check.get();
        threshold->Append(std::move(check));
        chain = std::move(threshold);
        return chain->Run();
    }

    CRawImg<float> source;
    CRawImg<unsigned short> seedStore;
    CRawImg<unsigned short> labelStore;
    CSegImg seeds;
    CSegImg labels;
    std::unique_ptr<CprocessEvent> chain;
    CpeThreshold* thresholdStep = nullptr;
    CpeLableSegments* labellingStep = nullptr;
    CpeCheckNoOfSpots* checkStep = nullptr;
};

TEST(CpeThreshold, EveryLocalMaximumIsASeedWithoutAnEstimate)
{
    SeedChain c(30, 30);
    for (int y = 0; y < 30; ++y) // a gentle slope: no maximum of its own inside
        for (int x = 0; x < 30; ++x)
            c.source.SetPixel(x, y, 0.01 * (x + y));
    c.source.SetPixel(8, 8, 100);  // high
    c.source.SetPixel(20, 8, 1.5); // low, still a local maximum
    for (int x = 10; x <= 12; ++x) // a plateau: one group
        c.source.SetPixel(x, 22, 50);
    // Lies 6 columns and rows from (8, 8), outside the 4-pixel neighbourhood, so it does not
    // suppress that peak.
    c.source.SetPixel(2, 2, 500); // within 4 of the edge: never a seed
    ASSERT_EQ(c.Run(1), 1);
    EXPECT_EQ(c.labels.GetSegmentCount(), 3);
    EXPECT_EQ(c.labelStore.GetPixel(8, 8), 1.0);
    EXPECT_EQ(c.labelStore.GetPixel(20, 8), 2.0);
    EXPECT_EQ(c.labels.GetSegmentSize(3), 3);
    // Equal neighbours do not rule each other out, so the three plateau pixels are seeds, and
    // touching makes them one group.
    EXPECT_EQ(*c.labels.GetSegmentXs(3), (std::vector<unsigned>{10, 11, 12}));
    EXPECT_EQ(c.seedStore.GetPixel(2, 2), 0.0);
}

TEST(CpeThreshold, FlatBackgroundMaximaAreSeedsToo)
{
    SeedChain c(20, 20);
    // The untouched image is one large tie at 0, and the border of 4 leaves columns and rows 4 to
    // 15, which is 12 by 12.
    ASSERT_EQ(c.Run(1), 1);
    // Every pixel of 4 .. 15 is a seed: one group.
    EXPECT_EQ(c.labels.GetSegmentCount(), 1);
    EXPECT_EQ(c.labels.GetSegmentSize(1), 12 * 12);
}

TEST(CpeThreshold, FirstRunKeepsMaximaAboveHalfTheTop)
{
    SeedChain c(40, 40);
    c.source.SetPixel(10, 10, 100);
    c.source.SetPixel(25, 10, 51);
    c.source.SetPixel(10, 25, 50); // not above the cut of 50
    ASSERT_EQ(c.Run(0), 1);
    EXPECT_EQ(c.thresholdStep->GetThreshold(), 50.0);
    EXPECT_EQ(c.labels.GetSegmentCount(), 2);
    EXPECT_EQ(c.seedStore.GetPixel(10, 25), 0.0);
}

// The reruns of the bisection mark exactly the maxima above each new cut, no stale seed left.
TEST(CpeThreshold, EachRerunMarksTheMaximaAboveItsCut)
{
    SeedChain c(60, 70);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> noise(0.0f, 1.0f);
    std::uniform_real_distribution<float> height(10.0f, 1000.0f);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 70; ++x)
            c.source.SetPixel(x, y, noise(random));
    // Peaks 6 apart lie outside each other's 4-pixel neighbourhood. Those in row 59 fall into the
    // border, which leaves 9 rows of 11, or 99 possible seeds.
    for (int y = 5; y < 60; y += 6) // peaks of every height over a low background
        for (int x = 5; x < 70; x += 6)
            c.source.SetPixel(x, y, height(random));
    for (const unsigned short estimate : {5, 20, 50})
    {
        SCOPED_TRACE(estimate);
        ASSERT_EQ(c.Run(0, estimate), 1);
        ASSERT_GE(c.checkStep->GetRounds(), 2);
        const double top = c.source.GetMax();
        // The threshold is a percentage down from the top: 25 with a top of 1000 gives a cut of
        // 750, so a larger percentage lets in more seeds.
        const double cut = top - top * c.thresholdStep->GetThreshold() / 100.0;
        int seeds = 0;
        for (int y = 0; y < 60; ++y)
        {
            for (int x = 0; x < 70; ++x)
            {
                // The expected mark is worked out afresh: inside the border of 4, above the cut,
                // and with no larger pixel within 4 in either direction.
                bool marked = y >= 4 && x >= 4 && y < 56 && x < 66 && c.source.GetPixel(x, y) > cut;
                for (int i = -4; i <= 4 && marked; ++i)
                    for (int j = -4; j <= 4 && marked; ++j)
                        marked = c.source.GetPixel(x + j, y + i) <= c.source.GetPixel(x, y);
                seeds += marked ? 1 : 0;
                ASSERT_EQ(c.seedStore.GetPixel(x, y), marked ? 1.0 : 0.0) << x << "," << y;
            }
        }
        EXPECT_EQ(c.labels.GetSegmentCount(), seeds);
    }
}

TEST(CpeLableSegments, EightConnectedGroupsInRasterOrderAndMarginGroupsErased)
{
    CRawImg<unsigned short> seedStore(12, 12);
    CRawImg<unsigned short> labelStore(12, 12);
    CSegImg seeds(12, 12, 0, 0, &seedStore, 0);
    CSegImg labels(12, 12, 0, 0, &labelStore, 0);
    for (const auto& [x, y] :
         {std::pair{3, 4}, std::pair{2, 5}, std::pair{1, 6}, // reaches the margin
          std::pair{5, 7}, std::pair{6, 8},                  // diagonal: one group
          std::pair{4, 9}})
        seedStore.SetPixel(x, y, 1);
    CpeLableSegments labelling(&seeds, &labels);
    ASSERT_EQ(labelling.Run(), 1);
    EXPECT_EQ(labels.GetSegmentCount(), 2);
    EXPECT_EQ(labelStore.GetPixel(5, 7), 1.0); // the erased group's label goes to the next
    EXPECT_EQ(labelStore.GetPixel(6, 8), 1.0);
    EXPECT_EQ(labelStore.GetPixel(4, 9), 2.0);
    for (const auto& [x, y] : {std::pair{3, 4}, std::pair{2, 5}, std::pair{1, 6}})
    {
        EXPECT_EQ(labelStore.GetPixel(x, y), 0.0);
        EXPECT_EQ(seedStore.GetPixel(x, y), 0.0); // erased from the seeds too
    }
}

// More groups than 16-bit labels fail the chain instead of wrapping to label 0.
TEST(CpeLableSegments, MoreThan65535GroupsFailTheChain)
{
    // Peaks every 5 pixels put one inside each 9 by 9 neighbourhood, so no background pixel is a
    // seed. Without those in the border, columns and rows 7 to 1292 remain, 258 each, and 258 *
    // 258 = 66564 exceeds 65535.
    SeedChain c(1300, 1300);
    for (int y = 2; y < 1300; y += 5)
        for (int x = 2; x < 1300; x += 5)
            c.source.SetPixel(x, y, 10);
    EXPECT_EQ(c.Run(1), 0);
    EXPECT_TRUE(c.labellingStep->Overflowed());
    c.labelStore.UpdateMinMax();
    EXPECT_EQ(c.labelStore.GetMax(), 65535.0);
}

struct CountCase
{
    const char* name;
    int labels;
    double threshold; // after the check; 50: accepted
};

class SeedCount : public ::testing::TestWithParam<CountCase>
{
};

TEST_P(SeedCount, BisectsTheThresholdTowardsTheEstimate)
{
    const CountCase& c = GetParam();
    CRawImg<float> source(10, 10);
    CRawImg<unsigned short> seedStore(10, 10);
    CRawImg<unsigned short> labelStore(10, 10);
    CSegImg seeds(10, 10, 0, 0, &seedStore, 0);
    CSegImg labels(10, 10, 0, 0, &labelStore, 0);
    CpeThreshold threshold(&source, &seeds, 0);
    // This must run first to set the starting 50 %, from which the check moves to 25 or 75.
    threshold.Run(); // 50 %
    // Segments without pixels are enough, since the check goes by the number of segments.
    for (int k = 1; k <= c.labels; ++k)
        labels.AddSegment(static_cast<unsigned short>(k));
    TestJob job;
    CpeCheckNoOfSpots check(&labels, 100, &threshold, &job);
    check.Run(); // runs the threshold step again when out of range; that chain ends there
    EXPECT_EQ(threshold.GetThreshold(), c.threshold);
    EXPECT_EQ(job.Count("Determined appropriate number of spot seeds."),
              c.threshold == 50.0 ? 1 : 0);
}

// Around an estimate of 100, counts of 91 to 110 are accepted; 90 and 111 already move the
// threshold.
INSTANTIATE_TEST_SUITE_P(
    Estimate100, SeedCount,
    ::testing::Values(CountCase{"TooMany120", 120, 25.0}, CountCase{"TooFew80", 80, 75.0},
                      CountCase{"TooFew90", 90, 75.0}, CountCase{"Lowest91", 91, 50.0},
                      CountCase{"Highest110", 110, 50.0}, CountCase{"TooMany111", 111, 25.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CpeCheckNoOfSpots, ARepeatedCountIsAStallZeroIncluded)
{
    CRawImg<unsigned short> labelStore(10, 10);
    CSegImg labels(10, 10, 0, 0, &labelStore, 0);
    CpeCheckNoOfSpots check(&labels, 100, nullptr, nullptr);
    for (const int count : {0, 40})
    {
        SCOPED_TRACE(count);
        // A new count starts the run over, so 40 gets its own three passes after the stall at 0.
        EXPECT_FALSE(check.IsStalled(count));
        EXPECT_FALSE(check.IsStalled(count));
        EXPECT_FALSE(check.IsStalled(count));
        EXPECT_TRUE(check.IsStalled(count)); // the fourth in a row
    }
    EXPECT_FALSE(check.IsStalled(41));
}

TEST(CpeCheckNoOfSpots, ABlankSourceWithAnEstimateEndsAsAStall)
{
    SeedChain c(30, 30);
    TestJob job;
    // The blank image has a top of 0 and no pixel lies above its cut of 0, so each round counts 0
    // seeds; the stall ends the chain as a success.
    ASSERT_EQ(c.Run(0, 100, &job), 1);
    EXPECT_EQ(c.labels.GetSegmentCount(), 0);
    EXPECT_EQ(c.checkStep->GetRounds(), 3); // counts 0, 0, 0 rerun; the fourth 0 stalls
    EXPECT_EQ(job.Count("Determined appropriate number of spot seeds."), 1);
}

TEST(CpeCoJoinImages, MeanTruncatesAndMaximumTakesTheLargest)
{
    CRawImg<unsigned short> a(2, 2);
    CRawImg<unsigned short> b(2, 2);
    a.SetPixel(0, 0, 1);
    b.SetPixel(0, 0, 2);
    a.SetPixel(1, 1, 9);
    CRawImg<unsigned short> mean(2, 2);
    CpeCoJoinImages({&a, &b}, &mean, nullptr).Run();
    // (1 + 2) / 2 = 1.5 is stored as 1, and (9 + 0) / 2 = 4.5 as 4.
    EXPECT_EQ(mean.GetPixel(0, 0), 1.0);
    EXPECT_EQ(mean.GetPixel(1, 1), 4.0);
    CRawImg<float> top(2, 2);
    CpeCoJoinMaxImages({&a, &b}, &top).Run();
    EXPECT_EQ(top.GetPixel(0, 0), 2.0);
    // The joining step has measured its result, as UpdateMinMax is not called here.
    EXPECT_EQ(top.GetMax(), 9.0);
    EXPECT_THROW(CpeCoJoinMaxImages({}, &top).Run(), std::invalid_argument);
}

} // namespace
