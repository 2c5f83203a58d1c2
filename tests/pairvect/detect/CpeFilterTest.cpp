/*
 * Tests the two 9 x 9 filters, the Gaussian one with its box variant and the Busse one, and how a
 * chain of them stops. The number given to TestJob selects the smoothing: 60 for the box and 50
 * for the Gaussian. Known results on constant and single-pixel images come first, then a
 * comparison of Run with the per-pixel methods FilterBorder and FilterInner on random images. Run
 * writes into the target image that the filter was given, so the tests read their results there.
 */
#include "TestJob.h"
#include "pairvect/detect/CRawImg.h"
#include "pairvect/detect/CpeBusseFilter.h"
#include "pairvect/detect/CpeGaussianFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace
{

TEST(CpeGaussianFilter, BoxSmoothingOfAConstantKeepsItInsideAndClipsAtTheEdges)
{
    struct Case
    {
        unsigned short value;
        double interior, corner, edge; // summed in order, truncated into 16 bits
    };
    // The box weighs each of its 81 pixels by 1/81 and ignores those outside the image. A corner
    // keeps 5 x 5 = 25 of them and an edge 5 x 9 = 45, so 1234 gives 380.86 and 685.56, cut to 380
    // and 685. Inside, rounding in the sum can end just below the value, hence 1233.
    for (const Case& c :
         {Case{810, 810, 250, 450}, Case{1234, 1233, 380, 685}, Case{65535, 65534, 20226, 36408}})
    {
        SCOPED_TRACE(c.value);
        // Rows come first here but x comes first in GetPixel, so (39, 29) is the corner opposite
        // (0, 0).
        CRawImg<unsigned short> source(30, 40);
        source.Fill(c.value);
        CRawImg<unsigned short> smoothed(30, 40);
        TestJob job(60);
        CpeGaussianFilter(&source, &smoothed, &job).Run();
        EXPECT_EQ(smoothed.GetPixel(20, 15), c.interior);
        // The first pixel from the corner whose whole window lies inside the image.
        EXPECT_EQ(smoothed.GetPixel(4, 4), c.interior);
        EXPECT_EQ(smoothed.GetPixel(0, 0), c.corner);
        EXPECT_EQ(smoothed.GetPixel(39, 29), c.corner);
        EXPECT_EQ(smoothed.GetPixel(20, 0), c.edge);
        EXPECT_EQ(smoothed.GetPixel(0, 15), c.edge);
        EXPECT_EQ(smoothed.GetMax(), c.interior);
        EXPECT_EQ(job.Progress(), std::vector<std::string>{"Filtering image"});
    }
}

TEST(CpeGaussianFilter, AlgorithmFiftyIsARoundedGaussian)
{
    CRawImg<unsigned short> source(21, 21);
    // With a single bright pixel the result at its place is the centre weight alone: 10000 x
    // 0.02346 = 234.6, stored as 234.
    source.SetPixel(10, 10, 10000);
    CRawImg<unsigned short> smoothed(21, 21);
    TestJob job(50);
    CpeGaussianFilter filter(&source, &smoothed, &job);
    EXPECT_EQ(filter.Kernel(0, 0), 0.02346114926271);
    EXPECT_EQ(filter.Kernel(0, 4), 0.00964516681132);
    EXPECT_EQ(filter.Kernel(-4, 0), 0.00964516681132);
    EXPECT_EQ(filter.Kernel(4, -4), 0.00396524662013);
    double total = 0;
    for (int i = -4; i <= 4; ++i)
        for (int j = -4; j <= 4; ++j)
            total += filter.Kernel(i, j);
    EXPECT_NEAR(total, 1.0, 1e-12);
    filter.Run();
    EXPECT_EQ(smoothed.GetPixel(10, 10), 234.0);
    EXPECT_EQ(filter.GetName(), "Gaussian Filter");
}

TEST(CpeBusseFilter, IsZeroOnFlatAreasAndNotAtTheEdges)
{
    const double v = 50000;
    CRawImg<unsigned short> source(40, 40);
    source.Fill(static_cast<unsigned short>(v));
    CRawImg<float> edges(40, 40);
    CpeBusseFilter filter(&source, &edges, nullptr);
    filter.Run();
    EXPECT_EQ(filter.GetName(), "Laplace Filter");
    // The weights cancel out only up to rounding, so the bound scales with the value: 3e-10 x
    // 50000 is 0.000015.
    for (int y = 4; y < 36; ++y)
        for (int x = 4; x < 36; ++x)
            ASSERT_LE(std::abs(edges.GetPixel(x, y)), 3e-10 * v) << x << "," << y;
    // Within 4 pixels of an edge the clipped window loses some weights and the rest no longer
    // cancel. The loop covers the left and the bottom edge.
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_GT(std::abs(edges.GetPixel(k, 20)), 1.0);
        EXPECT_GT(std::abs(edges.GetPixel(20, 39 - k)), 1.0);
    }
}

// The row-wise pass gives, bit for bit, what the per-pixel computation of each pixel gives:
// the whole window inside the image, or the window clipped to it within 4 of an edge (and
// everywhere in images under 10 pixels a side).
TEST(CpeFilter, RowPassEqualsThePerPixelSums)
{
    // A fixed seed keeps the pixels the same from run to run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pixel(0, 65535);
    for (const auto& [rows, columns] :
         {std::pair{37, 53}, std::pair{9, 12}, std::pair{3, 5}, std::pair{1, 1}, std::pair{12, 2}})
    {
        SCOPED_TRACE(std::to_string(rows) + "x" + std::to_string(columns));
        CRawImg<unsigned short> source(rows, columns);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                source.SetPixel(x, y, pixel(random));
        // 0 is this test's own mark for the Busse filter; 50 and 60 select the Gaussian filter's
        // variants.
        for (const int algorithm : {50, 60, 0})
        {
            TestJob job(algorithm);
            CRawImg<float> fast(rows, columns);
            CRawImg<float> reference(rows, columns);
            std::unique_ptr<CpeFilter> filter;
            if (algorithm == 0)
                filter = std::make_unique<CpeBusseFilter>(&source, &fast, &job);
            else
                filter = std::make_unique<CpeGaussianFilter>(&source, &fast, &job);
            filter->Run();
            // This filter is never run; it only lends its per-pixel methods to fill the reference
            // image.
            std::unique_ptr<CpeFilter> slow;
            if (algorithm == 0)
                slow = std::make_unique<CpeBusseFilter>(&source, &reference, &job);
            else
                slow = std::make_unique<CpeGaussianFilter>(&source, &reference, &job);
            for (int y = 0; y < rows; ++y)
            {
                for (int x = 0; x < columns; ++x)
                {
                    // Inner pixels exist only from 11 rows and 11 columns on, so of the sizes
                    // above just 37 x 53 reaches FilterInner, for rows 5 to 31 and columns 5 to
                    // 47.
                    if (y <= 4 || x <= 4 || y >= rows - 5 || x >= columns - 5)
                        slow->FilterBorder(y, x);
                    else
                        slow->FilterInner(y, x);
                }
            }
            // Comparing bytes is stricter than comparing floats: even 0.0 and -0.0 would count as
            // different.
            EXPECT_EQ(
                std::memcmp(fast.Pixels(), reference.Pixels(), fast.PixelCount() * sizeof(float)),
                0)
                << "algorithm " << algorithm;
        }
    }
}

TEST(CprocessEvent, StopLeavesTheRestOfTheChainUnrun)
{
    CRawImg<unsigned short> source(20, 20);
    source.Fill(100);
    CRawImg<unsigned short> smoothed(20, 20);
    CRawImg<float> edges(20, 20);
    TestJob job;
    job.OnProgress([&job](const std::string&) { job.RequestStop(); });
    CpeGaussianFilter chain(&source, &smoothed, &job);
    chain.Append(std::make_unique<CpeBusseFilter>(&smoothed, &edges, &job));
    // Run returns 1 for a stopped chain too, so the stop shows only in the messages and images.
    EXPECT_EQ(chain.Run(), 1);
    EXPECT_EQ(job.Count("Filtering image"), 1);
    // The filter that was running when the stop came still finished its image.
    EXPECT_EQ(smoothed.GetPixel(10, 10), 100.0);
    EXPECT_EQ(edges.GetMax(), -1.0); // never filtered
}

} // namespace
