/*
 * Checks the peak that CreatePeakFromBox makes from a box on a run. The fixture draws a flat image
 * with a few bright pixels and keeps a copy of it, from which Sum works out the expected volumes.
 * A table of boxes then covers the search for the maximum, ties and the size of the resulting box,
 * and a last test takes a box that lies off the image.
 */
#include "detection/PeakFromBox.h"

#include "DetectionRuns.h"
#include "TempFolder.h"
#include "msrun/Isotope.h"

#include <gtest/gtest.h>

#include <string>

using namespace detection_test;

namespace
{
class PeakFromBoxTest : public ::testing::Test
{
protected:
    PeakFromBoxTest()
    {
        // With a background of 1 the volume of a plain box equals its pixel count, so one wrong
        // row or column shows in the sum.
        Image image = Blank(40, 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                image[std::size_t(y)][std::size_t(x)] = 1;
        image[12][22] = 90; // strongest, lower right of the box below
        image[20][5] = 50;  // two equal maxima: the lower column wins
        image[18][7] = 50;
        image[21][5] = 50;
        m_rows = image;
        m_gel = OpenRun(m_temp / "run.ims", image);
    }

    std::int64_t Sum(const QRect& box) const
    {
        std::int64_t sum = 0;
        // Clips to the 40 x 30 image, so a box reaching over the edge adds only real pixels.
        for (int y = std::max(box.top, 0); y <= std::min(box.bottom, 29); ++y)
            for (int x = std::max(box.left, 0); x <= std::min(box.right, 39); ++x)
                sum += m_rows[std::size_t(y)][std::size_t(x)];
        return sum;
    }

    TestCommandHost m_commands;
    TempFolder m_temp;
    Image m_rows;
    Ptr<Gel> m_gel;
};
} // namespace

TEST_F(PeakFromBoxTest, PeakSitsOnTheStrongestPixelWithTheBoxAroundIt)
{
    struct Case
    {
        const char* what;
        QRect box;
        int a, b;
        QPoint position;
        QRect peakBox;
        float value;
    };
    // In the first case margins of 3 stretch the search to columns 17 to 23 and rows 7 to 13,
    // which takes in (22, 12). Its 11 x 11 box holds 120 ones and the 90, a volume of 210. In the
    // tie case (7, 18) lies in an earlier row, yet (5, 20) wins because the column decides first.
    const Case cases[] = {
        {"point: 11 x 11 around the maximum", {20, 10, 20, 10}, 3, 3, {22, 12}, {17, 7, 27, 17},
         90},
        {"empty box counts as its corner", {20, 10, 19, 9}, 3, 3, {22, 12}, {17, 7, 27, 17}, 90},
        {"larger box keeps its size, centred on the maximum", {16, 8, 24, 14}, 0, 0, {22, 12},
         {18, 9, 26, 15}, 90},
        {"equal maxima: lowest column, then lowest row", {6, 19, 6, 19}, 1, 2, {5, 20},
         {0, 15, 10, 25}, 50},
        {"maximum outside the margins is not seen", {30, 25, 30, 25}, 2, 2, {28, 23},
         {23, 18, 33, 28}, 1},
    };
    for (const Case& c : cases)
    {
        const std::unique_ptr<Isotope> peak = CreatePeakFromBox(*m_gel, c.box, c.a, c.b);
        ASSERT_NE(peak, nullptr) << c.what;
        EXPECT_EQ(peak->GetPosition(), c.position) << c.what;
        EXPECT_EQ(peak->GetBounds(), c.peakBox) << c.what;
        EXPECT_FLOAT_EQ(peak->GetValues().Get(_SpotValueType::kIntensity), c.value) << c.what;
        // The volume is summed over the peak's own box, not over the box that was searched.
        EXPECT_FLOAT_EQ(peak->GetValues().Get(_SpotValueType::kVol), float(Sum(c.peakBox)))
            << c.what;
        EXPECT_TRUE(peak->GetBounds().Contains(peak->GetPosition())) << c.what;
    }
}

TEST_F(PeakFromBoxTest, BoxOutsideTheImageGivesItsCentreWithNoValue)
{
    const std::unique_ptr<Isotope> peak = CreatePeakFromBox(*m_gel, QRect(100, 100, 104, 102), 2, 2);
    ASSERT_NE(peak, nullptr);
    // The middle of columns 100 to 104 and rows 100 to 102. The box keeps its 5 x 3 size here and
    // is not widened to 11 x 11.
    EXPECT_EQ(peak->GetPosition(), QPoint(102, 101));
    EXPECT_EQ(peak->GetBounds(), QRect(100, 100, 104, 102));
    EXPECT_FLOAT_EQ(peak->GetValues().Get(_SpotValueType::kIntensity), 0.0f);
}
