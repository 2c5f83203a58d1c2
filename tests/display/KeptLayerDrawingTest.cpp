#include "display/KeptLayerDrawing.h"

#include "native/XBufferDrawContext.h"
#include "native/XPixelBuffer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
/// A drawing of size pixels: runs long and short, far-apart single pixels, a few colours.
KeptLayerDrawing MakeDrawing(const QPoint& size, std::mt19937& random)
{
    XPixelBuffer scratch(size.x, size.y, KeptLayerDrawing::kUnwritten);
    for (int y = 0; y < size.y; ++y)
    {
        std::uint32_t* row = scratch.GetRow(y);
        int x = int(random() % 7);
        while (x < size.x)
        {
            const int length = random() % 4 == 0 ? 8 + int(random() % 30) : 1 + int(random() % 3);
            const std::uint32_t colour = 0x10101 * (1 + random() % 5);
            for (int i = x; i < std::min(x + length, size.x); ++i)
                row[i] = colour;
            // Gaps past 255 pixels now and then.
            x += length + (random() % 8 == 0 ? 300 : 1 + int(random() % 12));
        }
    }
    KeptLayerDrawing drawing;
    drawing.Reset(size);
    EXPECT_TRUE(drawing.Take(scratch, QPoint(0, 0), QRect(0, 0, size.x - 1, size.y - 1)));
    return drawing;
}

struct Placement
{
    QPoint origin;
    QRect clip;
};
} // namespace

TEST(KeptLayerDrawingTest, DrawingsWrittenTogetherGiveWhatEachInTurnGives)
{
    std::mt19937 random(5);
    const QPoint size(700, 60);
    const KeptLayerDrawing drawings[] = {MakeDrawing(size, random), MakeDrawing(size, random),
                                         MakeDrawing(QPoint(650, 40), random)};
    // The same origin and clip, shifted origins (a reference pane elsewhere), narrow clips,
    // a clip off the drawing.
    const std::vector<std::vector<Placement>> cases = {
        {{{0, 0}, {0, 0, 699, 59}}, {{0, 0}, {0, 0, 699, 59}}, {{0, 0}, {0, 0, 699, 59}}},
        {{{-30, 7}, {0, 0, 699, 59}}, {{0, 0}, {0, 0, 699, 59}}, {{12, -5}, {0, 0, 699, 59}}},
        {{{0, 0}, {40, 3, 333, 50}}, {{5, 2}, {0, 10, 699, 20}}, {{0, 0}, {300, 0, 301, 59}}},
        {{{0, 0}, {0, 0, 699, 59}}, {{0, 70}, {0, 0, 699, 59}}, {{-3, 0}, {0, 0, 699, 59}}},
    };
    for (std::size_t c = 0; c < cases.size(); ++c)
    {
        SCOPED_TRACE(testing::Message() << "case " << c);
        XPixelBuffer oneByOne(size.x, size.y, 0x123456);
        XPixelBuffer together(size.x, size.y, 0x123456);
        {
            XBufferDrawContext a(oneByOne, nullptr);
            XBufferDrawContext b(together, nullptr);
            KeptReplayBatch batch;
            for (std::size_t i = 0; i < std::size(drawings); ++i)
            {
                for (XBufferDrawContext* context : {&a, &b})
                {
                    context->SetOrigin(cases[c][i].origin);
                    context->SetClip(cases[c][i].clip);
                }
                drawings[i].Replay(a);
                batch.Add(drawings[i], b);
            }
            // Nothing is written before the flush.
            EXPECT_EQ(together.GetPixels(), XPixelBuffer(size.x, size.y, 0x123456).GetPixels());
            batch.Flush();
            EXPECT_TRUE(batch.IsEmpty());
        }
        EXPECT_NE(oneByOne.GetPixels(), XPixelBuffer(size.x, size.y, 0x123456).GetPixels());
        EXPECT_EQ(together.GetPixels(), oneByOne.GetPixels());
    }
}
