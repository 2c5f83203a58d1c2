#include "McomTestObjects.h"
#include "PairvectClientJob.h"
#include "PairvectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr SHORT kWidth = 80;
constexpr SHORT kHeight = 60;

/// Gel pixel (x, y) of image i: a different value everywhere.
SHORT Intensity(int i, int x, int y)
{
    return SHORT(1000 + 100 * i + 7 * x + 3 * y);
}

/// The contour as a client hands it over, in task memory, and what comes back.
struct Outline
{
    explicit Outline(const std::vector<std::pair<float, float>>& points)
        : count(SHORT(points.size()))
    {
        radii = static_cast<FLOAT*>(CoTaskMemAlloc(std::max<std::size_t>(points.size(), 1) * 4));
        angles = static_cast<FLOAT*>(CoTaskMemAlloc(std::max<std::size_t>(points.size(), 1) * 4));
        for (std::size_t k = 0; k < points.size(); ++k)
        {
            radii[k] = points[k].first;
            angles[k] = points[k].second;
        }
    }
    ~Outline()
    {
        CoTaskMemFree(radii);
        CoTaskMemFree(angles);
    }
    SHORT count;
    FLOAT* radii;
    FLOAT* angles;
};

/// Polar points of a closed path along the boundary of the rasterised disc of radius r: each
/// point one pixel from the last along one axis, the last equal to the first.
std::vector<std::pair<float, float>> DiscBoundary(int r)
{
    std::vector<std::pair<int, int>> cells;
    const auto inside = [r](int x, int y) { return x * x + y * y <= r * r; };
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x)
            if (inside(x, y)
                && (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1)))
                cells.emplace_back(x, y);
    std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
        return std::atan2(double(a.second), double(a.first))
               < std::atan2(double(b.second), double(b.first));
    });
    cells.push_back(cells.front());
    std::vector<std::pair<int, int>> path{cells.front()};
    for (std::size_t k = 1; k < cells.size(); ++k)
    {
        auto [x, y] = path.back();
        while (x != cells[k].first)
            path.emplace_back(x += x < cells[k].first ? 1 : -1, y);
        while (y != cells[k].second)
            path.emplace_back(x, y += y < cells[k].second ? 1 : -1);
    }
    std::vector<std::pair<float, float>> polar;
    for (const auto& [x, y] : path)
        polar.emplace_back(float(std::hypot(x, y)), float(std::atan2(double(y), double(x))));
    return polar;
}

class DetectSpot : public ::testing::Test
{
protected:
    DetectSpot()
    {
        EXPECT_EQ(RunCommand({MCOM_REGSVR, PAIRVECT_LIBRARY}).exitCode, 0);
        m_owned = std::make_unique<Job>();
        EXPECT_EQ(Answer([&](LONG* a) { return m_owned->pairvect->PrepareDetection(0, a); }), 1);
        for (int i = 0; i < 2; ++i)
        {
            std::vector<SHORT> pixels(std::size_t(kWidth * kHeight));
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    pixels[std::size_t(y * kWidth + x)] = Intensity(i, x, y);
            AlgSpotMap record{};
            record.nImageWidth = kWidth;
            record.nImageHeight = kHeight;
            EXPECT_EQ(Answer([&](LONG* a) {
                          return m_owned->pairvect->AddSpotMap(&record, pixels.data(),
                                                            LONG(pixels.size()), a);
                      }),
                      1);
        }
    }

    LONG Measure(Outline& outline, LONG x, LONG y, std::vector<SHORT> maps = {1, 2})
    {
        m_set = SpotSet40{};
        m_set.nXpos = x;
        m_set.nYpos = y;
        m_set.nSpotNo = 12;
        m_spots[0] = m_spots[1] = Spot{-1, -1, -1.0f, -1.0f};
        return Answer([&](LONG* a) {
            return m_owned->pairvect->DetectSpot(&m_set, &outline.count, &outline.radii,
                                              &outline.angles, 2, m_spots, maps.data(), a);
        });
    }

    ScopedRegistry m_registry;
    std::unique_ptr<Job> m_owned;

    SpotSet40 m_set{};
    Spot m_spots[2]{};
};

TEST_F(DetectSpot, MeasuresADiscTracedAlongItsBoundary)
{
    const auto points = DiscBoundary(10);
    Outline outline(points);
    ASSERT_EQ(Measure(outline, 40, 30), 1);
    std::printf("disc of radius 10: area %d, radius %.3f\n", int(m_set.nArea), m_set.fRadius);
    EXPECT_NEAR(m_set.nArea, 317, 317 * 0.15);
    EXPECT_NEAR(m_set.fRadius, 10.0f, 1.0f);
    EXPECT_EQ(m_set.nSpotNo, 12);
    EXPECT_EQ(outline.count, SHORT(points.size()));
    EXPECT_EQ(outline.radii[3], points[3].first);
    for (int i = 0; i < 2; ++i)
    {
        // The background lies under the contour; the peak is above it at the position.
        EXPECT_GT(m_spots[i].nPeakHeight, 0);
        EXPECT_LT(m_spots[i].nPeakHeight, Intensity(i, 40, 30));
        EXPECT_GT(m_spots[i].nVolume, 0);
        EXPECT_EQ(m_spots[i].fSlope, 0.0f);
    }
    // Past the image border nothing outside the image is read.
    Outline corner(points);
    EXPECT_EQ(Measure(corner, 2, 3), 1);
    EXPECT_GT(m_set.nArea, 200);
}

TEST_F(DetectSpot, ACircleOfDiagonalStepsLetsTheFillSpread)
{
    std::vector<std::pair<float, float>> points;
    for (int k = 0; k <= 64; ++k)
        points.emplace_back(10.0f, float(2.0 * M_PI * (k % 64) / 64.0));
    Outline outline(points);
    ASSERT_EQ(Measure(outline, 40, 30), 1);
    EXPECT_GE(m_set.nArea, 20 * 20); // the whole inside of the 22 x 22 canvas
}

TEST_F(DetectSpot, ZeroRadiiMeasureThePositionAlone)
{
    Outline outline({{0.0f, 0.0f}, {0.0f, 1.0f}, {0.0f, 2.0f}});
    ASSERT_EQ(Measure(outline, 40, 30, {2, 1}), 1);
    EXPECT_NEAR(m_set.fRadius, 0.5642f, 1e-4f);
    EXPECT_EQ(m_set.nArea, 1);
    // Spot i reports map maps[i]: map 2 first.
    EXPECT_EQ(m_spots[0].nVolume, Intensity(1, 40, 30));
    EXPECT_EQ(m_spots[0].nPeakHeight, Intensity(1, 40, 30));
    EXPECT_EQ(m_spots[1].nVolume, Intensity(0, 40, 30));
}

TEST_F(DetectSpot, RefusesRepeatedSpotMapsAndResizesTheArraysToTheContour)
{
    Outline repeated(DiscBoundary(5));
    EXPECT_EQ(Measure(repeated, 40, 30, {1, 1}), 0);
    EXPECT_EQ(Measure(repeated, 40, 30, {1, 3}), 0);
    // A count that the contour cannot hold: the arrays come back in task memory of its size.
    Outline negative({{3.0f, 0.0f}});
    negative.count = -1;
    EXPECT_EQ(Measure(negative, 40, 30), 1);
    EXPECT_EQ(negative.count, 0);
}

} // namespace
