/*
 * Compares the lookup table with std::bit_width at each index, plus fixed values such as 255 (8
 * bits) and 256 (9 bits).
 */
#include "base/BitLengthTable.h"

#include <gtest/gtest.h>

#include <bit>

TEST(BitLengthTable, CountsSignificantBits)
{
    EXPECT_EQ(BitLengthTable[0], 0);
    EXPECT_EQ(BitLengthTable[1], 1);
    EXPECT_EQ(BitLengthTable[255], 8);
    EXPECT_EQ(BitLengthTable[256], 9);
    EXPECT_EQ(BitLengthTable[65535], 16);
    for (unsigned i = 0; i < BitLengthTable.size(); ++i)
        ASSERT_EQ(BitLengthTable[i], std::bit_width(i)) << "entry " << i;
}
