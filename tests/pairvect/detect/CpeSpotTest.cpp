/*
 * Tests how a labelled segment becomes a spot record: its contour code, background, volume,
 * centroid and radius, and the linked list of records for all segments. The fixture paints labels
 * into m_store, which m_segments reads as its label image, and sets intensities in m_image.
 * Measured then collects the pixels and measures one spot, so a test must finish painting and
 * setting intensities before calling it. The list tests instead start from a head record, whose
 * Run or the quantifying step adds the records that follow.
 */
#include "pairvect/detect/CpeSpot.h"
#include "TestJob.h"
#include "pairvect/detect/CRawImg.h"
#include "pairvect/detect/CSegImg.h"
#include "pairvect/detect/CpeQuantifySpots.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

class SpotRecords : public ::testing::Test
{
protected:
    static constexpr int kSize = 30;

    // Writes straight into the store, which leaves the segment's pixel list behind; Measured or
    // the test must call CollectSegmentPixels afterwards.
    void Paint(const std::vector<std::pair<int, int>>& pixels, unsigned short label)
    {
        for (const auto& [x, y] : pixels)
            m_store.SetPixel(x, y, label);
        m_segments.AddSegment(label);
    }
    void Block(int x, int y, int width, int height, unsigned short label)
    {
        std::vector<std::pair<int, int>> pixels;
        for (int r = y; r < y + height; ++r)
            for (int c = x; c < x + width; ++c)
                pixels.emplace_back(c, r);
        Paint(pixels, label);
    }
    std::unique_ptr<CpeSpot> Measured(unsigned short label)
    {
        m_segments.CollectSegmentPixels();
        m_store.UpdateMinMax();
        // The same image is passed for both image arguments, so a single set of intensities
        // decides every measured value.
        auto spot = std::make_unique<CpeSpot>(&m_image, &m_image, &m_segments, label, nullptr);
        spot->Measure();
        return spot;
    }

    CRawImg<unsigned short> m_image{kSize, kSize};
    CRawImg<unsigned short> m_store{kSize, kSize};
    CSegImg m_segments{kSize, kSize, 0, 0, &m_store, 0};
};

TEST_F(SpotRecords, TracesTheCrackCodeAroundTheSegment)
{
    struct Case
    {
        const char* name;
        int width, height;
        const char* traced;
        const char* compressed;
    };
    for (const Case& c :
         {Case{"TwoByOne", 2, 1, "RRDLLU", "RRDLLU"},
          Case{"ThreeByThree", 3, 3, "RRRDDDLLLUUU", "3R3D3L3U"},
          Case{"OneByTwo", 1, 2, "RDDLUU", "RDDLUU"}, Case{"SinglePixel", 1, 1, "", ""}})
    {
        SCOPED_TRACE(c.name);
        // The cases share label 1 and the same top left corner, so pixels left from the 3 x 3
        // block would widen the 1 x 2 block after it.
        m_segments.Clear();
        Block(10, 12, c.width, c.height, 1);
        auto spot = Measured(1);
        EXPECT_EQ(spot->GetContourStartX(), 10);
        EXPECT_EQ(spot->GetContourStartY(), 12);
        // The code follows the outer pixel edges clockwise from the top left corner. Compression
        // writes a count only from three equal letters on, since "2R" would be no shorter than
        // "RR". A single pixel has an empty code.
        EXPECT_EQ(spot->TraceContour(), c.traced);
        spot->BuildChainCode();
        EXPECT_EQ(spot->GetChainCode(), c.compressed);
    }
}

TEST_F(SpotRecords, TracesAroundAConcaveShape)
{
    // An L: a column of three with a foot to the right; the contour starts at the top.
    Paint({{5, 5}, {5, 6}, {5, 7}, {6, 7}}, 1);
    auto spot = Measured(1);
    // From corner (5, 5) the path goes right to (6, 5), down to (6, 7), right and down around the
    // foot to (7, 8), left to (5, 8) and back up.
    EXPECT_EQ(spot->TraceContour(), "RDDRDLLUUU");
}

TEST(CpeSpot, CompressesRunsOfOneLetter)
{
    EXPECT_EQ(CpeSpot::CompressChainCode(""), "");
    EXPECT_EQ(CpeSpot::CompressChainCode("RRDLLU"), "RRDLLU");
    // Eleven equal letters need a count of two digits.
    EXPECT_EQ(CpeSpot::CompressChainCode("UUUUUUUUUUUR"), "11UR");
    EXPECT_EQ(CpeSpot::CompressChainCode("RRRDDDLLLUUU"), "3R3D3L3U");
}

TEST_F(SpotRecords, BackgroundIsTheLowerDecileOfTheRim)
{
    // A line of 25 pixels: every pixel is on the rim; values 125, 124, ... 101.
    Block(2, 10, 25, 1, 1);
    for (int k = 0; k < 25; ++k)
        m_image.SetPixel(2 + k, 10, 125 - k);
    // Measuring reads the intensities, so it has to follow the loop that sets them.
    auto spot = Measured(1);
    EXPECT_EQ(spot->EstimateBackground(), 103.0); // index 25 / 10 = 2 of the sorted values
    // The area counts all 25 pixels, including the three at or below the background, which add
    // nothing to the volume.
    EXPECT_EQ(spot->GetArea(), 25.0);
    // 22 + 21 + ... + 1 above the background: centroid weighted towards the left.
    EXPECT_DOUBLE_EQ(spot->GetVolume(), 22.0 * 23.0 / 2.0);
    double weighted = 0;
    // Column 2 + k lies 22 - k above the background of 103, which reaches 0 at k = 22; the darker
    // pixels after it must not pull the centroid with negative weights.
    for (int k = 0; k < 22; ++k)
        weighted += (2 + k) * (22.0 - k);
    EXPECT_FLOAT_EQ(spot->GetCentroidX(), float(weighted / spot->GetVolume()));
    EXPECT_FLOAT_EQ(spot->GetCentroidY(), 10.0f);
    // The radius is that of a circle with the same area, here about 2.82.
    EXPECT_FLOAT_EQ(spot->GetRadius(), float(std::sqrt(25.0 / 3.141592654)));
}

TEST_F(SpotRecords, ABrighterRimGivesVolumeZeroAndTheBoxCentre)
{
    Block(4, 6, 3, 4, 1);
    m_image.Fill(1000);
    // The two inner pixels are the only dark ones. The ten on the rim put the background at 1000,
    // so no pixel rises above it.
    m_image.SetPixel(5, 7, 10);
    m_image.SetPixel(5, 8, 10);
    auto spot = Measured(1);
    EXPECT_EQ(spot->GetVolume(), 0.0);
    // Without volume there is no weighted mean, so the centroid falls back to the middle of
    // columns 4 to 6 and rows 6 to 9.
    EXPECT_EQ(spot->GetCentroidX(), 5.0f);
    EXPECT_EQ(spot->GetCentroidY(), 7.5f);
    EXPECT_EQ(spot->GetPeakHeight(), 0.0f);
}

TEST_F(SpotRecords, ListHoldsOneRecordPerNonEmptySegmentInLabelOrder)
{
    Block(2, 2, 3, 3, 1);
    m_segments.AddSegment(2); // eroded to nothing
    Block(10, 10, 4, 4, 3);
    m_segments.AddSegment(4); // the last label is empty too
    m_image.Fill(500);
    m_segments.CollectSegmentPixels();
    m_store.UpdateMinMax();
    // The head is itself the first record, so label 1 is measured in it and only label 3 needs a
    // new one.
    CpeSpot head(&m_image, &m_image, &m_segments, 1, nullptr);
    TestJob job;
    CpeQuantifySpots quantify(&head, &job);
    ASSERT_EQ(quantify.Run(), 1);
    EXPECT_EQ(job.Count("Spots quantified"), 1);
    ASSERT_NE(head.GetNextRecord(), nullptr);
    EXPECT_EQ(head.GetLabel(), 1);
    EXPECT_EQ(head.GetArea(), 9.0);
    EXPECT_EQ(head.GetNextRecord()->GetLabel(), 3);
    EXPECT_EQ(head.GetNextRecord()->GetArea(), 16.0);
    // The empty label 4 adds no record at the end of the list.
    EXPECT_EQ(head.GetNextRecord()->GetNextRecord(), nullptr);
}

// With nothing but an empty segment the head stays in place with zeros, and building its chain
// code must cope with having no contour.
TEST_F(SpotRecords, NoSegmentLeavesAnEmptyHead)
{
    m_segments.AddSegment(1);
    m_segments.CollectSegmentPixels();
    CpeSpot head(&m_image, &m_image, &m_segments, 1, nullptr);
    ASSERT_EQ(head.Run(), 1);
    EXPECT_EQ(head.GetArea(), 0.0);
    EXPECT_EQ(head.GetVolume(), 0.0);
    EXPECT_EQ(head.GetNextRecord(), nullptr);
    head.BuildChainCode();
    EXPECT_EQ(head.GetChainCode(), "");
}

TEST_F(SpotRecords, ALongListRunsWithoutNesting)
{
    // 200 single pixels: a list of 200 records, run and destroyed one after the other.
    for (int k = 0; k < 200; ++k)
        Paint({{1 + (k % 14) * 2, 1 + (k / 14) * 2}}, static_cast<unsigned short>(k + 1));
    // The pixels stand two apart, 14 to a row, so none touches another: label 1 is at (1, 1) and
    // label 200 at (7, 29), within the 30 x 30 image.
    m_segments.CollectSegmentPixels();
    m_store.UpdateMinMax();
    // The head owns the start of the list, so the whole list is destroyed when this pointer goes
    // at the end of the test.
    auto head = std::make_unique<CpeSpot>(&m_image, &m_image, &m_segments, 1, nullptr);
    ASSERT_EQ(head->Run(), 1);
    int records = 0;
    for (CpeSpot* r = head.get(); r; r = r->GetNextRecord())
        ++records;
    EXPECT_EQ(records, 200);
}

} // namespace
