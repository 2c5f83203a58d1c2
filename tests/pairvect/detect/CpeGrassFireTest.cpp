#include "pairvect/detect/CpeGrassFire.h"
#include "TestJob.h"
#include "pairvect/detect/CRawImg.h"
#include "pairvect/detect/CSegImg.h"
#include "pairvect/detect/CpeCoJoinImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <set>

namespace
{

/// The four images of the grass fire, 40 x 60, with seeds put into the label image.
class GrassFire : public ::testing::Test
{
protected:
    static constexpr int kRows = 40;
    static constexpr int kColumns = 60;

    void Cone(int cx, int cy, double height, double slope)
    {
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kColumns; ++x)
            {
                const double v = height - slope * std::hypot(x - cx, y - cy);
                if (v > m_intensity.GetPixel(x, y))
                    m_intensity.SetPixel(x, y, v);
                if (v > m_response.GetPixel(x, y)) // the response falls away from the seed too
                    m_response.SetPixel(x, y, v);
            }
    }

    void Seed(int x, int y, unsigned short label)
    {
        m_labelStore.SetPixel(x, y, label);
        if (m_labels.GetSegmentSize(label) == 0)
            m_labels.AddSegment(label);
    }

    /// A region that grows over exactly shape from the seed: the response falls with the
    /// distance inside the shape and lies above it outside, on a flat intensity.
    void Shape(const std::set<std::pair<int, int>>& shape, int seedX, int seedY)
    {
        m_response.Fill(2000);
        std::deque<std::pair<int, int>> queue{{seedX, seedY}};
        m_response.SetPixel(seedX, seedY, 1000);
        while (!queue.empty())
        {
            const auto [x, y] = queue.front();
            queue.pop_front();
            for (const auto& [dx, dy] : {std::pair{0, -1}, {1, 0}, {0, 1}, {-1, 0}})
            {
                if (shape.count({x + dx, y + dy}) && m_response.GetPixel(x + dx, y + dy) == 2000)
                {
                    m_response.SetPixel(x + dx, y + dy, m_response.GetPixel(x, y) - 1);
                    queue.emplace_back(x + dx, y + dy);
                }
            }
        }
        Seed(seedX, seedY, 1);
    }

    static void Disc(std::set<std::pair<int, int>>& shape, int cx, int cy, int radius)
    {
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                    shape.emplace(x, y);
    }

    int Run(TestJob& job)
    {
        m_intensity.UpdateMinMax();
        m_labelStore.UpdateMinMax();
        m_step = std::make_unique<CpeGrassFire>(&m_intensity, &m_response, &m_growth, &m_labels,
                                                nullptr, &job);
        m_step->Append(std::make_unique<CpeCoJoinImages>(std::vector<CBaseImg*>{&m_intensity},
                                                         &m_after, nullptr));
        return m_step->Run();
    }

    CRawImg<unsigned short> m_intensity{kRows, kColumns};
    CRawImg<float> m_response{kRows, kColumns};
    CRawImg<unsigned short> m_growthStore{kRows, kColumns};
    CRawImg<unsigned short> m_labelStore{kRows, kColumns};
    CSegImg m_growth{kRows, kColumns, 0, 0, &m_growthStore, 0};
    CSegImg m_labels{kRows, kColumns, 0, 0, &m_labelStore, 0};
    CRawImg<unsigned short> m_after{kRows, kColumns}; // written by the step after the growth
    std::unique_ptr<CpeGrassFire> m_step;
};

TEST_F(GrassFire, KeepsGrownRegionsAndDropsSmallAndBorderOnes)
{
    Cone(30, 20, 800, 100); // seed 2 grows down its hill for 8 layers
    Cone(7, 20, 900, 100);  // seed 3 grows down to the border band
    Seed(48, 20, 1);        // on the flat: only its ring pixels
    Seed(30, 20, 2);
    Seed(7, 20, 3);
    TestJob job;
    ASSERT_EQ(Run(job), 1);
    EXPECT_EQ(m_step->GetGrown()[1], 18u); // distance 1 to 3, without the 6 straight up and down
    EXPECT_GT(m_step->GetGrown()[2], 30u);
    EXPECT_GT(m_step->GetGrown()[3], 30u);
    EXPECT_EQ(m_growth.GetSegmentSize(1), 0);
    EXPECT_GT(m_growth.GetSegmentSize(2), 30);
    EXPECT_EQ(m_growth.GetSegmentSize(3), 0);
    EXPECT_EQ(m_growthStore.GetPixel(30, 20), 2.0);
    EXPECT_EQ(m_growthStore.GetPixel(48, 20), 0.0);
    EXPECT_EQ(job.Count("Grass fire algorithm finished"), 1);
    EXPECT_EQ(m_after.GetMax(), m_intensity.GetMax()); // the chain went on
}

TEST_F(GrassFire, StopDuringTheGrowthClearsBothImagesAndEndsTheChain)
{
    Cone(30, 20, 800, 100);
    Seed(30, 20, 1);
    TestJob job;
    job.StopAfterQueries(3); // the third iteration finds the flag set
    ASSERT_EQ(Run(job), 1);
    m_growthStore.UpdateMinMax();
    m_labelStore.UpdateMinMax();
    EXPECT_EQ(m_growthStore.GetMax(), 0.0);
    EXPECT_EQ(m_labelStore.GetMax(), 0.0);
    EXPECT_EQ(m_growth.GetSegmentCount(), 0);
    EXPECT_EQ(m_labels.GetSegmentCount(), 0);
    EXPECT_EQ(job.Count("Grass fire algorithm finished"), 0);
    EXPECT_EQ(m_after.GetMax(), -1.0); // the next step never ran
}

TEST_F(GrassFire, ARegionSplitByTheErosionKeepsItsLargerPart)
{
    std::set<std::pair<int, int>> shape;
    Disc(shape, 15, 20, 6);
    for (int x = 22; x <= 27; ++x) // a bridge one pixel wide
        shape.emplace(x, 20);
    Disc(shape, 31, 20, 3);
    Shape(shape, 15, 20);
    TestJob job;
    ASSERT_EQ(Run(job), 1);
    EXPECT_EQ(m_step->GetGrown()[1], shape.size() - 1); // the region was the whole shape
    EXPECT_EQ(m_growthStore.GetPixel(15, 20), 1.0);
    EXPECT_EQ(m_growthStore.GetPixel(20, 20), 1.0); // the core grown back by one pixel
    EXPECT_EQ(m_growthStore.GetPixel(25, 20), 0.0);
    EXPECT_EQ(m_growthStore.GetPixel(31, 20), 0.0); // the smaller part is gone
    // The larger disc's core (pixels whose 8 neighbours all lie in the shape), dilated by one.
    std::set<std::pair<int, int>> grown;
    for (const auto& [x, y] : shape)
    {
        bool inside = x < 22;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                inside = inside && shape.count({x + dx, y + dy});
        if (!inside)
            continue;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                grown.emplace(x + dx, y + dy);
    }
    EXPECT_EQ(m_growth.GetSegmentSize(1), int(grown.size()));
}

TEST_F(GrassFire, ARegionThatErodesToNothingKeepsAnEmptySegment)
{
    std::set<std::pair<int, int>> line;
    for (int x = 10; x < 50; ++x)
        line.emplace(x, 20);
    Shape(line, 10, 20);
    TestJob job;
    ASSERT_EQ(Run(job), 1);
    EXPECT_GT(m_step->GetGrown()[1], 30u);
    EXPECT_EQ(m_growth.GetSegmentCount(), 1);
    EXPECT_EQ(m_growth.GetSegmentSize(1), 0);
    m_growthStore.UpdateMinMax();
    EXPECT_EQ(m_growthStore.GetMax(), 0.0);
}

} // namespace
