#include "pairvect/detect/CpeGrassFire.h"
#include "TestJob.h"
#include "pairvect/detect/CRawImg.h"
#include "pairvect/detect/CSegImg.h"
#include "pairvect/detect/CpeCoJoinImages.h"

#include <gtest/gtest.h>

#include <cmath>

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

} // namespace
