/*
 * Checks the two things QColor does with its four bytes: packing red, green and blue into one
 * number, and comparing colours. The flags byte is treated differently by the two, left out of the
 * packed number but counted in the comparison, so two unequal colours can have the same ToRGB
 * value.
 */
#include "base/QColor.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
TEST(QColor, ToRGBPutsRedLowestAndDropsTheFlag)
{
    struct Case
    {
        QColor color;
        std::uint32_t rgb;
    };
    // Red is the lowest byte, then green, then blue: 255 + 230 * 256 = 59135, and blue alone is
    // 255 * 65536 = 16711680. The failure message casts the components to int because bytes would
    // print as characters.
    for (const Case& c : {Case{QColor(255, 230, 0), 59135u}, Case{QColor(255, 230, 0, 1), 59135u},
                          Case{QColor(255, 230, 0, 255), 59135u}, Case{QColor(0, 0, 255), 16711680u},
                          Case{QColor(1, 2, 3, 4), 0x030201u}, Case{QColor(), 0u},
                          Case{QColor(255, 255, 255, 255), 0xFFFFFFu}})
        EXPECT_EQ(c.color.ToRGB(), c.rgb) << int(c.color.red) << "," << int(c.color.green) << ","
                                          << int(c.color.blue) << "," << int(c.color.flags);
}

TEST(QColor, EqualOnlyWhenAllFourBytesAre)
{
    struct Case
    {
        QColor a;
        QColor b;
        bool equal;
    };
    for (const Case& c : {Case{QColor(10, 20, 30), QColor(10, 20, 30), true},
                          Case{QColor(10, 20, 30, 1), QColor(10, 20, 30, 1), true},
                          Case{QColor(10, 20, 30, 1), QColor(10, 20, 30, 0), false},
                          Case{QColor(10, 20, 30, 1), QColor(10, 20, 30, 2), false},
                          Case{QColor(11, 20, 30), QColor(10, 20, 30), false},
                          Case{QColor(10, 21, 30), QColor(10, 20, 30), false},
                          Case{QColor(10, 20, 31), QColor(10, 20, 30), false}})
    {
        EXPECT_EQ(c.a == c.b, c.equal);
        // Asked both ways round, since equality must not depend on the order.
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}
} // namespace
