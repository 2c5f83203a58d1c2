/*
 * Checks an image list of 16 x 16 entries against PNGs held in memory. The fixture registers a red
 * and a blue one under its own ids, and the tests ask the list for them by resource. One test
 * follows the indexes handed out, including a request that fails and later succeeds; the other
 * draws an entry and probes single pixels.
 */
#include "native/QImageList.h"

#include "TestPngs.h"
#include "resources/BitmapResources.h"
#include "ui/QResource.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/imaglist.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr int kRed = 990301;
constexpr int kBlue = 990302;
constexpr int kLate = 990303; // registered only after a first, failing request

class QImageListTest : public ::testing::Test
{
protected:
    QImageListTest()
    {
        // The member initialisers have already run here, so m_red and m_blue hold their PNG bytes
        // when they are registered.
        BitmapResources::Add({kRed, m_red});
        BitmapResources::Add({kBlue, m_blue});
    }
    ~QImageListTest() override
    {
        for (const int id : {kRed, kBlue, kLate})
            BitmapResources::Remove(id);
    }

    std::vector<std::uint8_t> m_red = MakePng(255, 0, 0);
    std::vector<std::uint8_t> m_blue = MakePng(0, 0, 255);
    QImageList m_list{16, 16};
};

TEST_F(QImageListTest, LoadsEachBitmapOnceAndRetriesAMissingOne)
{
    EXPECT_EQ(m_list.AddImage(QResource(kRed)), 0);
    EXPECT_EQ(m_list.AddImage(QResource(kBlue)), 1);
    EXPECT_EQ(m_list.AddImage(QResource(kRed)), 0);
    EXPECT_EQ(m_list.GetNative().GetImageCount(), 2);

    EXPECT_EQ(m_list.AddImage(QResource(kLate)), -1);
    EXPECT_EQ(m_list.FindBitmap(QResource(kLate)), -1) << "a failure is not recorded";
    EXPECT_EQ(m_list.GetNative().GetImageCount(), 2);
    const std::vector<std::uint8_t> late = MakePng(0, 255, 0);
    BitmapResources::Add({kLate, late});
    // The failed request used up no index, so the late bitmap gets the next one after 0 and 1.
    EXPECT_EQ(m_list.AddImage(QResource(kLate)), 2);
    EXPECT_EQ(m_list.FindBitmap(QResource(kLate)), 2);
}

TEST_F(QImageListTest, DrawsWhitePixelsTransparent)
{
    ASSERT_EQ(m_list.AddImage(QResource(kRed)), 0);
    wxBitmap target(20, 20, 24);
    {
        // The block ends the DC's life before ConvertToImage, because a bitmap should not be read
        // while it is still selected into a wxMemoryDC.
        wxMemoryDC dc(target);
        dc.SetBackground(*wxGREEN_BRUSH);
        dc.Clear();
        EXPECT_TRUE(m_list.Draw(&dc, 0, QPoint(2, 3)));
        EXPECT_FALSE(m_list.Draw(&dc, 1, QPoint(2, 3))) << "no image at index 1";
        EXPECT_FALSE(m_list.Draw(nullptr, 0, QPoint(2, 3)));
    }
    const wxImage image = target.ConvertToImage();
    const wxColour green = *wxGREEN;
    struct Probe
    {
        int x;
        int y;
        unsigned char red;
        unsigned char green;
        unsigned char blue;
    };
    // Drawn at (2, 3), target pixel (x, y) shows image pixel (x - 2, y - 3): x = 9 is column 7,
    // still white, and x = 10 is column 8, already red. (5, 10) is column 3 of row 7, red although
    // the top row is white there.
    const Probe probes[] = {
        {2, 3, green.Red(), green.Green(), green.Blue()},  // white: the background shows
        {9, 3, green.Red(), green.Green(), green.Blue()},
        {10, 3, 255, 0, 0},                                // red half of the top row
        {5, 10, 255, 0, 0},
        {1, 1, green.Red(), green.Green(), green.Blue()}, // outside the image
    };
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(image.GetRed(p.x, p.y), p.red);
        EXPECT_EQ(image.GetGreen(p.x, p.y), p.green);
        EXPECT_EQ(image.GetBlue(p.x, p.y), p.blue);
    }
}
} // namespace
