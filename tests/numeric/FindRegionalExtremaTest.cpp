/*
 * Checks the labelling of regional maxima and minima against hand-drawn masks, and against a slow
 * plateau-growing reference on random images. Test images are written as grids of rows, copied
 * into an NImage and passed to the function, which fills a byte mask; the mask is then turned back
 * into a 0/1 grid for comparison. The hand-drawn cases run once for maxima and once negated for
 * minima, so one expected grid serves both directions. A last test uses label 0 and reads the mask
 * directly.
 */
#include "numeric/FindRegionalExtrema.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

namespace
{
using Grid = std::vector<std::vector<int>>;

// Rows are y and columns x, and the width comes from the first row, so the other rows must be at
// least that long. The image comes back by reference because ASSERT_TRUE can only be used in a
// function that returns void.
void Load(NImage<int>& image, const Grid& values)
{
    const int height = int(values.size());
    const int width = height > 0 ? int(values[0].size()) : 0;
    ASSERT_TRUE(image.Allocate(QPoint(width, height), 0, false));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.At(x, y) = values[y][x];
}

// 1 where the mask holds label, 0 where it holds 0; anything else fails the test.
Grid MaskOf(const NImage<std::uint8_t>& mask, std::uint8_t label)
{
    Grid out(std::size_t(mask.GetHeight()), std::vector<int>(std::size_t(mask.GetWidth())));
    for (int y = 0; y < mask.GetHeight(); ++y)
    {
        for (int x = 0; x < mask.GetWidth(); ++x)
        {
            const std::uint8_t m = mask.At(x, y);
            // EXPECT, since ASSERT cannot return from a function with a result. The cast to int
            // prints a number instead of a character.
            EXPECT_TRUE(m == 0 || m == label) << int(m);
            // Needs a non-zero label: with label 0 the background would match too and read as 1.
            out[y][x] = m == label ? 1 : 0;
        }
    }
    return out;
}

// Reference: a plateau (connected equal pixels) is an extremum when every neighbour outside
// it, within the image, is strictly lower (higher).
Grid BruteForce(const Grid& values, bool eight, bool maxima)
{
    const int height = int(values.size());
    const int width = int(values[0].size());
    Grid result(values.size(), std::vector<int>(values[0].size(), 0));
    // Marks pixels already taken into a plateau, so that a plateau is grown and judged once, from
    // its first pixel in row order.
    Grid seen(values.size(), std::vector<int>(values[0].size(), 0));
    for (int sy = 0; sy < height; ++sy)
    {
        for (int sx = 0; sx < width; ++sx)
        {
            if (seen[sy][sx])
                continue;
            const int v = values[sy][sx];
            std::vector<std::pair<int, int>> plateau{{sx, sy}};
            seen[sy][sx] = 1;
            bool extremum = true;
            // The plateau is also the work queue: pixels appended inside the loop are visited by
            // later passes, so the size is read again each time.
            for (std::size_t i = 0; i < plateau.size(); ++i)
            {
                // A copy, not a reference, because push_back below may move the elements.
                const auto [px, py] = plateau[i];
                for (int dy = -1; dy <= 1; ++dy)
                {
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        if ((dx == 0 && dy == 0) || (!eight && dx != 0 && dy != 0))
                            continue;
                        const int x = px + dx;
                        const int y = py + dy;
                        // Pixels outside the image have no say, so a plateau at the border can be
                        // an extremum and a constant image is one as a whole.
                        if (x < 0 || y < 0 || x >= width || y >= height)
                            continue;
                        const int n = values[y][x];
                        if (n == v)
                        {
                            if (!seen[y][x])
                            {
                                seen[y][x] = 1;
                                plateau.push_back({x, y});
                            }
                        }
                        else if (maxima ? n > v : n < v)
                        {
                            // Growing goes on after this. In the row 9 5 5, stopping at the 9
                            // would leave the last 5 unseen; it would later be judged alone and
                            // wrongly pass as a maximum.
                            extremum = false;
                        }
                    }
                }
            }
            if (extremum)
                for (const auto& [x, y] : plateau)
                    result[y][x] = 1;
        }
    }
    return result;
}

// Swaps maxima and minima while keeping the plateaus. Values must not be INT_MIN, which has no
// negative in int.
Grid Negated(Grid values)
{
    for (auto& row : values)
        for (int& v : row)
            v = -v;
    return values;
}

struct ExtremaCase
{
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    Grid values;
    Grid eightConnected;
    Grid fourConnected;
};

class FindRegionalExtremaCases : public ::testing::TestWithParam<ExtremaCase>
{
};
} // namespace

TEST_P(FindRegionalExtremaCases, LabelsWholePlateaus)
{
    const ExtremaCase& c = GetParam();
    for (const bool eight : {true, false})
    {
        SCOPED_TRACE(eight ? "8-connected" : "4-connected");
        const Grid& expected = eight ? c.eightConnected : c.fourConnected;
        NImage<int> image;
        Load(image, c.values);
        NImage<std::uint8_t> mask;
        ASSERT_TRUE(FindRegionalExtrema(image, mask, 255, eight, true));
        EXPECT_EQ(MaskOf(mask, 255), expected);
        // The image keeps its pixels; its margin now holds the lowest value.
        EXPECT_GE(image.GetMargin(), 1);
        // No int is below INT_MIN, so for maxima the margin can never count as a higher neighbour
        // of a border pixel.
        EXPECT_EQ(image.At(-1, -1), INT_MIN);
        for (std::size_t y = 0; y < c.values.size(); ++y)
            for (std::size_t x = 0; x < c.values[0].size(); ++x)
                ASSERT_EQ(image.At(int(x), int(y)), c.values[y][x]);

        // Minima of the negated image are the same areas.
        Load(image, Negated(c.values));
        // The mask still holds 255 from the first run; MaskOf accepts just 0 and 3 here, so any
        // leftover would fail.
        ASSERT_TRUE(FindRegionalExtrema(image, mask, 3, eight, false));
        EXPECT_EQ(MaskOf(mask, 3), expected);
    }
}

// The two expected grids differ where pixels touch at corners. In PlateauWithHigherNeighbour the 6
// meets the last 5 diagonally, so the plateau is lost with 8-connectivity and kept with 4.
INSTANTIATE_TEST_SUITE_P(
    Images, FindRegionalExtremaCases,
    ::testing::Values(
        ExtremaCase{"SinglePeak",
                    {{0, 0, 0}, {0, 10, 0}, {0, 0, 0}},
                    {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}},
                    {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}},
        ExtremaCase{"Plateau",
                    {{0, 0, 0, 0, 0}, {0, 5, 5, 5, 0}, {0, 0, 0, 0, 0}},
                    {{0, 0, 0, 0, 0}, {0, 1, 1, 1, 0}, {0, 0, 0, 0, 0}},
                    {{0, 0, 0, 0, 0}, {0, 1, 1, 1, 0}, {0, 0, 0, 0, 0}}},
        ExtremaCase{"PlateauWithHigherNeighbour",
                    {{0, 0, 0, 0, 0}, {0, 5, 5, 5, 0}, {0, 0, 0, 0, 6}},
                    {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 1}},
                    {{0, 0, 0, 0, 0}, {0, 1, 1, 1, 0}, {0, 0, 0, 0, 1}}},
        // The higher pixel is met only after the left arm and the bottom were labelled.
        ExtremaCase{"UShapedPlateau",
                    {{5, 0, 0, 5, 9}, {5, 0, 0, 5, 0}, {5, 5, 5, 5, 0}},
                    {{0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
                    {{0, 0, 0, 0, 1}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}}},
        ExtremaCase{"Constant",
                    {{4, 4, 4}, {4, 4, 4}},
                    {{1, 1, 1}, {1, 1, 1}},
                    {{1, 1, 1}, {1, 1, 1}}},
        ExtremaCase{"TwoPeaksWithSaddle",
                    {{1, 2, 1, 2, 1}, {2, 7, 3, 7, 2}, {1, 2, 1, 2, 1}},
                    {{0, 0, 0, 0, 0}, {0, 1, 0, 1, 0}, {0, 0, 0, 0, 0}},
                    {{0, 0, 0, 0, 0}, {0, 1, 0, 1, 0}, {0, 0, 0, 0, 0}}},
        // Diagonal neighbours only count with 8-connectivity.
        ExtremaCase{"DiagonalPair",
                    {{3, 0, 0}, {0, 3, 0}, {0, 0, 4}},
                    {{0, 0, 0}, {0, 0, 0}, {0, 0, 1}},
                    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindRegionalExtrema, AgreesWithBruteForceOnRandomImages)
{
    std::mt19937 random(424242);
    for (int trial = 0; trial < 300; ++trial)
    {
        // Widths 1 to 19 and heights 1 to 13, so single rows, columns and pixels can occur.
        const int width = 1 + int(random() % 19);
        const int height = 1 + int(random() % 13);
        // Few levels make plateaus of every shape; many levels make single-pixel extrema.
        const int levels = trial % 3 == 0 ? 2 : (trial % 3 == 1 ? 4 : 1000);
        const std::vector<int> row(static_cast<std::size_t>(width));
        Grid values(static_cast<std::size_t>(height), row);
        // Shifts the values around zero: 2 levels give -1 and 0, 4 give -2 to 1, and 1000 give
        // -500 to 499.
        for (auto& row : values)
            for (int& v : row)
                v = int(random() % unsigned(levels)) - levels / 2;
        for (const bool eight : {true, false})
        {
            for (const bool maxima : {true, false})
            {
                SCOPED_TRACE("trial " + std::to_string(trial) + (eight ? " 8" : " 4")
                             + (maxima ? " maxima" : " minima"));
                NImage<int> image;
                Load(image, values);
                NImage<std::uint8_t> mask;
                ASSERT_TRUE(FindRegionalExtrema(image, mask, 200, eight, maxima));
                ASSERT_EQ(MaskOf(mask, 200), BruteForce(values, eight, maxima));
            }
        }
    }
}

TEST(FindRegionalExtrema, LabelZeroLeavesMaskEmpty)
{
    NImage<int> image;
    Load(image, {{0, 9, 0}, {0, 0, 0}});
    NImage<std::uint8_t> mask;
    ASSERT_TRUE(FindRegionalExtrema(image, mask, 0, true, true));
    // The image is 3 x 2, so these ranges also take in one margin pixel on each side.
    for (int y = -1; y <= 2; ++y)
        for (int x = -1; x <= 3; ++x)
            EXPECT_EQ(mask.At(x, y), 0) << x << ", " << y;
}
