/*
 * Checks the lookup of bitmaps by identifier: the latest addition is found, and an unknown or
 * removed identifier gives empty data.
 */
#include "resources/BitmapResources.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace
{
constexpr int kTestId = 990101;

TEST(BitmapResources, LaterAdditionsWinAndRemovalForgetsThem)
{
    static constexpr std::array<std::uint8_t, 2> first = {1, 2};
    static constexpr std::array<std::uint8_t, 3> second = {3, 4, 5};
    EXPECT_TRUE(BitmapResources::Find(kTestId).empty());

    BitmapResources::Add({kTestId, first});
    BitmapResources::Add({kTestId, second});
    // Comparing the pointers shows that Find returns the added bytes themselves, not a copy.
    EXPECT_EQ(BitmapResources::Find(kTestId).data(), second.data());
    EXPECT_EQ(BitmapResources::Find(kTestId).size(), 3u);
    EXPECT_TRUE(BitmapResources::Find(kTestId + 1).empty());

    // One removal drops both additions; the first does not reappear.
    BitmapResources::Remove(kTestId);
    EXPECT_TRUE(BitmapResources::Find(kTestId).empty());
}
} // namespace
