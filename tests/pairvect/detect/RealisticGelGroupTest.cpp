/*
 * Tests the scoring of found gel spots against true ones and the generator of lifelike gel groups.
 * Scoring is checked with small hand-made lists, matching first and then the counts per height
 * band. The generator is run twice with equal options to show that it repeats itself, after which
 * its spots and pixels are held against fixed limits.
 */
#include "RealisticGelGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

GelSpotTruth At(double x, double y, double height)
{
    GelSpotTruth spot;
    spot.x = x;
    spot.y = y;
    spot.height = height;
    return spot;
}

TEST(GelGroupScore, MatchesOneToOneWithinThreePixelsNearestFirst)
{
    struct Case
    {
        const char* name;
        std::vector<GelSpotTruth> truth;
        std::vector<FoundGelSpot> found;
        int matched;
        double recall;
        double precision;
    };
    // 2.12 each way is 2.998 pixels apart, just inside the limit of 3. Two finds on one true spot
    // give one match, so recall is 1/1 and precision 1/2. With neighbours at 10 and 15, the find
    // at 16 is 1 from 15 and is paired first; the find at 12 then goes to 10, 2 away.
    const Case cases[] = {
        {"exact", {At(10, 10, 500)}, {{10, 10, 500}}, 1, 1.0, 1.0},
        {"2.9 pixels away", {At(10, 10, 500)}, {{12.9, 10, 500}}, 1, 1.0, 1.0},
        {"diagonal 2.12 each way", {At(10, 10, 500)}, {{12.12, 12.12, 500}}, 1, 1.0, 1.0},
        {"3.1 pixels away", {At(10, 10, 500)}, {{10, 13.1, 500}}, 0, 0.0, 0.0},
        {"two found on one spot", {At(10, 10, 500)}, {{11, 10, 500}, {9.5, 10, 500}}, 1, 1.0, 0.5},
        // Nearest pairs first: the found spot between two true ones goes to the nearer, the
        // other true spot keeps its own.
        {"shared neighbour",
         {At(10, 10, 500), At(15, 10, 500)},
         {{12, 10, 500}, {16, 10, 500}},
         2,
         1.0,
         1.0},
        {"nothing found", {At(10, 10, 500)}, {}, 0, 0.0, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const GelGroupScore score = ScoreGelGroup(c.truth, c.found, 100);
        EXPECT_EQ(score.matched, c.matched);
        EXPECT_DOUBLE_EQ(score.recall, c.recall);
        EXPECT_DOUBLE_EQ(score.precision, c.precision);
    }
}

TEST(GelGroupScore, BandsTrueSpotsByHeightAndFoundOnesByMeasuredHeight)
{
    // Noise 100: true spots of 5x, 20x and 200x; the 20x one is found with a measured 8x,
    // a spurious spot of 50x.
    const std::vector<GelSpotTruth> truth = {At(10, 10, 500), At(50, 10, 2000),
                                             At(90, 10, 20000)};
    const std::vector<FoundGelSpot> found = {{50, 11, 800}, {90, 10, 18000}, {130, 10, 5000}};
    const GelGroupScore score = ScoreGelGroup(truth, found, 100);
    ASSERT_EQ(score.bands.size(), 5u);
    struct Expected
    {
        int truth, found, matchedTruth, matchedFound;
    };
    // The fourth band holds the 200x spot and its find at 180x. The last one overlaps the others:
    // it counts the true 20x and 200x and the found 50x and 180x, but neither the 5x nor the 8x. A
    // match counts in the band of each side's own height, so the 20x spot scores in the second
    // band and its 8x find in the first.
    const Expected expected[] = {{1, 1, 0, 1}, {1, 0, 1, 0}, {0, 1, 0, 0}, {1, 1, 1, 1},
                                 {2, 2, 2, 1}};
    for (std::size_t b = 0; b < 5; ++b)
    {
        SCOPED_TRACE(b);
        EXPECT_EQ(score.bands[b].truth, expected[b].truth);
        EXPECT_EQ(score.bands[b].found, expected[b].found);
        EXPECT_EQ(score.bands[b].matchedTruth, expected[b].matchedTruth);
        EXPECT_EQ(score.bands[b].matchedFound, expected[b].matchedFound);
    }
    EXPECT_EQ(score.foundOfTruth, (std::vector<int>{-1, 0, 1}));
}

TEST(RealisticGelGroup, IsRepeatableAndKeepsItsSpotsApartAndInside)
{
    GelGroupOptions options;
    options.imageCount = 2;
    options.width = 300;
    options.height = 260;
    options.spotCount = 60;
    const RealisticGelGroup group = MakeRealisticGelGroup(options);
    const RealisticGelGroup again = MakeRealisticGelGroup(options);
    ASSERT_EQ(group.images.size(), 2u);
    EXPECT_EQ(group.images, again.images);
    ASSERT_EQ(group.spots.size(), 60u);
    int crowded = 0;
    for (std::size_t i = 0; i < group.spots.size(); ++i)
    {
        const GelSpotTruth& spot = group.spots[i];
        EXPECT_GT(spot.x, 30);
        EXPECT_LT(spot.x, 270);
        EXPECT_GT(spot.y, 30);
        EXPECT_LT(spot.y, 230);
        // Heights vary by up to 25 % per image and 15 % per spot around the drawn one.
        EXPECT_GT(spot.height, 300 * 0.6);
        // The two variations multiply: 1.25 * 1.15 = 1.4375 and 0.75 * 0.85 = 0.6375, so 1.7 and
        // 0.6 leave some room.
        EXPECT_LT(spot.height, 30000 * 1.7);
        EXPECT_GE(spot.radius, 1.0);
        EXPECT_LE(spot.radius, 12.5);
        crowded += spot.crowded ? 1 : 0;
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_GE(std::hypot(spot.x - group.spots[j].x, spot.y - group.spots[j].y), 6.0);
    }
    EXPECT_EQ(crowded, 15);
    // A bright isolated spot stands above its surroundings in every image.
    for (const GelSpotTruth& spot : group.spots)
    {
        // A crowded spot may have a neighbour where its surroundings are sampled, and a narrow
        // peak loses more when its centre is rounded to a whole pixel, so neither is judged.
        if (spot.crowded || spot.height < 5000 || spot.radius < 2)
            continue;
        for (const auto& pixels : group.images)
        {
            const auto at = [&](double x, double y)
            {
                // Four radii can be up to 50 pixels while a centre may lie little more than 30
                // from the border, so samples are held inside the image.
                const long column = std::clamp(std::lround(x), 0L, 299L);
                const long row = std::clamp(std::lround(y), 0L, 259L);
                return double(pixels[std::size_t(row * 300 + column)]);
            };
            const double reach = 4 * spot.radius;
            // The lowest of the four sides is taken, since another spot may brighten one of them.
            const double around =
                std::min({at(spot.x - reach, spot.y), at(spot.x + reach, spot.y),
                          at(spot.x, spot.y - reach), at(spot.x, spot.y + reach)});
            EXPECT_GT(at(spot.x, spot.y), around + 0.3 * spot.height);
        }
    }
}

} // namespace
