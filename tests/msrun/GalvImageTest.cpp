#include "msrun/GalvImage.h"

#include "base/QRect.h"
#include "numeric/IntensityHistogram.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// 4 x 3 raster of the values 10 x (x + 4y): 0, 10, ..., 110.
void Fill(GalvImage& image)
{
    ASSERT_TRUE(image.Allocate(QPoint(4, 3), 1, false));
    image.Fill(9999, true); // the margin must never be counted
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            image.At(x, y) = std::uint16_t(10 * (x + 4 * y));
}

std::vector<std::uint64_t> Counts(const IntensityHistogram& histogram)
{
    std::vector<std::uint64_t> out;
    for (int i = 0; i < histogram.GetBinCount(); ++i)
        out.push_back(std::uint64_t(histogram.GetCount(i)));
    return out;
}

} // namespace

TEST(GalvImage, AccumulateHistogramCountsTheAreaClampedToTheRange)
{
    GalvImage image;
    Fill(image);
    struct Case
    {
        const char* name;
        QRect rect;
        int lowest;
        int bins;
        std::vector<std::uint64_t> counts;
    };
    const Case cases[] = {
        // bins 0..119, one per value, but only multiples of 10 occur: check by summing below.
        {"inner rectangle", QRect(1, 1, 2, 2), 50, 61, {}},
        {"outside gives the whole image", QRect(10, 10, 20, 20), 0, 1, {12}},
        {"empty gives the whole image", QRect(0, 0, -1, -1), 0, 1, {12}},
        {"cut to the image", QRect(-5, 2, 1, 9), 0, 1, {2}},
        // 0 and 10 below the range go to the first bin, 30..110 above it to the last.
        {"clamped both ways", QRect(0, 0, 3, 2), 15, 10, {2, 0, 0, 0, 0, 1, 0, 0, 0, 9}},
    };
    for (const Case& c : cases)
    {
        IntensityHistogram histogram;
        histogram.SetRange(c.lowest, c.lowest + c.bins - 1);
        image.AccumulateHistogram(histogram, c.rect);
        if (!c.counts.empty())
        {
            EXPECT_EQ(Counts(histogram), c.counts) << c.name;
            continue;
        }
        // Pixels (1, 1), (2, 1), (1, 2), (2, 2): 50, 60, 90, 100.
        std::vector<std::uint64_t> expected(61, 0);
        for (int value : {50, 60, 90, 100})
            expected[std::size_t(value - 50)] = 1;
        EXPECT_EQ(Counts(histogram), expected) << c.name;
    }
}
