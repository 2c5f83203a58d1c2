/*
 * Tests the search for two bright reference discs in a summed gel image, first as a whole and then
 * by its parts. The whole runs on drawn discs with known centres. The parts are kernel values, a
 * geometric sequence, the thinning of masks, the tracing of curves and the flux along circles.
 * Masks are written as text rows, so input and expected result can be compared by eye.
 */
#include "pairvect/detect/PickReferences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

/// The sum of count gel images of width x height with two bright discs of radius on a
/// background of 1000 per image.
std::unique_ptr<CRawImg<int>> SummedDiscs(int width, int height, int count, int radius, int x1,
                                          int y1, int x2, int y2)
{
    auto summed = std::make_unique<CRawImg<int>>(height, width);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const bool disc = std::hypot(x - x1, y - y1) <= radius
                              || std::hypot(x - x2, y - y2) <= radius;
            *summed->At(x, y) = count * (disc ? 20000 : 1000);
        }
    return summed;
}

struct Found
{
    int x1, y1, x2, y2, r, count;
};

Found Detect(const std::unique_ptr<CRawImg<int>>& summed)
{
    // Zeroed first, so the -1 values expected for a failed search must come from
    // DetectPickReferences itself.
    Found f{};
    DetectPickReferences(*summed, f.x1, f.y1, f.x2, f.y2, f.r, f.count);
    return f;
}

TEST(PickReferences, FindsTwoDiscsInTheHalvesOfASummedGroup)
{
    // Each centre lies in its own half of the 400 columns, and four images make the discs 80000 on
    // a background of 4000.
    const Found f = Detect(SummedDiscs(400, 240, 4, 40, 100, 120, 300, 110));
    std::printf("found %d: (%d, %d) and (%d, %d), radius %d\n", f.count, f.x1, f.y1, f.x2, f.y2,
                f.r);
    ASSERT_EQ(f.count, 2);
    EXPECT_NEAR(f.x1, 100, 1);
    EXPECT_NEAR(f.y1, 120, 1);
    EXPECT_NEAR(f.x2, 300, 1);
    EXPECT_NEAR(f.y2, 110, 1);
    EXPECT_NEAR(f.r, 40, 1);
}

TEST(PickReferences, FindsNoneWhenASideIsBelow24Pixels)
{
    // Both discs fit whole into the 23 rows (3 to 19), so it is the height, one short of 24, that
    // is put to the test.
    const Found f = Detect(SummedDiscs(200, 23, 4, 8, 50, 11, 150, 11));
    EXPECT_EQ(f.count, 0);
    EXPECT_EQ(f.x1, -1);
    EXPECT_EQ(f.r, -1);
    // Radius 0 around a point outside the image draws no disc, which leaves a flat image with
    // sides well above 24.
    const Found flat = Detect(SummedDiscs(200, 100, 2, 0, -100, -100, -100, -100));
    EXPECT_EQ(flat.count, 0);
}

TEST(PickReferences, KernelsAndRadiusScale)
{
    EXPECT_FLOAT_EQ(PickRefSmoothingKernel()[10], 0.12626463f);
    EXPECT_FLOAT_EQ(PickRefSmoothingKernel()[0], 0.0008507644f);
    EXPECT_EQ(PickRefDerivativeKernel()[19], 0.032782f);
    EXPECT_EQ(PickRefDerivativeKernel()[20], 0.0f);
    EXPECT_EQ(PickRefDerivativeKernel()[40], -0.00084842f);
    std::vector<float> edges;
    GeometricSequence(edges, 10.0f, 15.0f, 1.1f);
    const float f = 1.1f;
    // The steps are 10, 11, 12.1, 13.31 and 14.641; the next would be 16.1, so the limit 15 closes
    // the list. Each product is rounded to float before the next one, since the comparison is
    // exact.
    EXPECT_EQ(edges, (std::vector<float>{10.0f, float(10.0f * f), float(float(10.0f * f) * f),
                                         float(float(float(10.0f * f) * f) * f),
                                         float(float(float(float(10.0f * f) * f) * f) * f),
                                         15.0f}));
    EXPECT_NEAR(edges[4], 14.641f, 1e-4f);
    edges.clear();
    GeometricSequence(edges, 20.0f, 15.0f, 1.1f);
    EXPECT_EQ(edges, std::vector<float>{15.0f});
    EXPECT_EQ(MidpointAt({10.0f, 11.0f}, 0), 10.5f);
}

/// A mask from rows of '#' (set) and '.'.
std::unique_ptr<CRawImg<unsigned char>> Mask(const std::vector<std::string>& rows)
{
    // The first row sets the width, so rows must hold at least one string and the strings must be
    // equally long.
    auto mask = std::make_unique<CRawImg<unsigned char>>(int(rows.size()), int(rows[0].size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            *mask->At(int(x), int(y)) = rows[y][x] == '#' ? 1 : 0;
    return mask;
}

std::vector<std::string> Rows(const CRawImg<unsigned char>& mask)
{
    std::vector<std::string> rows;
    for (int y = 0; y < mask.GetHeight(); ++y)
    {
        rows.emplace_back();
        for (int x = 0; x < mask.GetWidth(); ++x)
            rows.back() += mask.Pixels()[y * mask.GetWidth() + x] ? '#' : '.';
    }
    return rows;
}

TEST(PickReferences, ThinsSquaresToALineAndKeepsDiagonals)
{
    const std::vector<std::vector<std::string>> cases[] = {
        {{".....", ".###.", ".###.", ".###.", "....."},
         {".....", ".....", ".###.", ".....", "....."}},
        {{"......", ".#....", "..#...", "...#..", "....#.", "......"},
         {"......", ".#....", "..#...", "...#..", "....#.", "......"}},
    };
    for (const auto& c : cases)
    {
        // Left without a size, so Thin has to give it the mask's dimensions for the rows to match.
        CRawImg<unsigned char> thinned;
        Thin(*Mask(c[0]), thinned);
        EXPECT_EQ(Rows(thinned), c[1]);
    }
}

TEST(PickReferences, ExtractsCurvesAndMergesThoseThatMeet)
{
    // A U: two branches that start apart and join along the bottom row.
    std::vector<PickCurve> curves;
    ExtractCurves(*Mask({"#.#", "###"}), curves);
    ASSERT_EQ(curves.size(), 1u);
    // The mask has five set pixels and the merged curve counts five, so joining neither drops nor
    // doubles one.
    EXPECT_EQ(curves[0].size(), 5u);
    // A V meets in one pixel, which looks at one upper neighbour only: the branches stay apart.
    curves.clear();
    ExtractCurves(*Mask({"#...#", ".#.#.", "..#.."}), curves);
    EXPECT_EQ(curves.size(), 2u);
    curves.clear();
    ExtractCurves(*Mask({"#...#", "#...#"}), curves);
    EXPECT_EQ(curves.size(), 2u);
}

TEST(PickReferences, EdgeFluxSamplesTheLastColumnAndRowInsideTheImage)
{
    // Five rows by six columns: the last column is 5 = 3 + 2 and the last row 4 = 2 + 2, centre
    // plus radius.
    CRawImg<float> dx(5, 6);
    CRawImg<float> dy(5, 6);
    dx.Fill(1.0f);
    dy.Fill(2.0f);
    // Circles whose sample points reach x = W - 1 and y = H - 1 exactly; the sanitizer sees
    // any read past the image.
    const double flux = EdgeFlux(2.0, 3.0, 2.0, 3.0, 2.0, dx, dy);
    EXPECT_TRUE(std::isfinite(flux));
    // With both circles wholly off the image no sample adds to the flux, and the result is exactly
    // 0.
    EXPECT_EQ(EdgeFlux(1.0, -50.0, -50.0, 80.0, 80.0, dx, dy), 0.0);
    SUCCEED();
}

} // namespace
