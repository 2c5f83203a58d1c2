/*
 * Checks that resizing one reused buffer gives the same width, height and pixels as constructing a
 * fresh one of that size.
 */
#include "native/XPixelBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(XPixelBufferTest, ResizingABufferOfOneValueGivesWhatResizeGives)
{
    // Growing, shrinking, keeping the count with other sides, to nothing and back.
    const QPoint sizes[] = {{3, 2}, {5, 4}, {2, 2}, {4, 1}, {0, 0}, {7, 3}, {-1, 5}, {6, 6}};
    constexpr std::uint32_t kFill = 0xFF000000;
    // Kept across the loop, so each resize starts from the previous size: 5 x 4 shrinks to 2 x 2.
    XPixelBuffer buffer(1, 1, kFill);
    for (const QPoint& size : sizes)
    {
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        buffer.ResizeFilled(size.x, size.y, kFill);
        const XPixelBuffer expected(size.x, size.y, kFill);
        EXPECT_EQ(buffer.GetWidth(), expected.GetWidth());
        EXPECT_EQ(buffer.GetHeight(), expected.GetHeight());
        EXPECT_EQ(buffer.GetPixels(), expected.GetPixels());
    }
}
