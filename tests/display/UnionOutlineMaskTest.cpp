/*
 * Checks two ways of drawing the outline of a union of rectangles as a bit mask, OutlineSmall and
 * OutlineRows, against hand-drawn pictures and against each other. Both helpers take the same
 * path: MaskBox finds the box, the outline function fills one 64-bit word per row, and Picture
 * turns the words into text. A mismatch therefore shows up as a readable drawing. The fixed cases
 * pin down the expected shapes, while the random rounds look for differences between the two
 * functions.
 */
#include "display/UnionOutlineMask.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
/// The mask rows as text, '#' for a set pixel, one line per row of the box.
std::string Picture(const std::uint64_t* mask, const QRect& box)
{
    // Box edges are inclusive, hence the <= in both loops: QRect(5, 5, 5, 5) gives one row of one
    // character. Row 0 and bit 0 stand for the box's top left corner, so the text doesn't depend
    // on where the shape lies.
    std::ostringstream out;
    for (int y = 0; y <= box.bottom - box.top; ++y)
    {
        for (int x = 0; x <= box.right - box.left; ++x)
            out << ((mask[y] >> x & 1) != 0 ? '#' : '.');
        out << '\n';
    }
    return out.str();
}

std::string Small(const std::vector<QRect>& rects, bool dotted)
{
    QRect box;
    EXPECT_TRUE(outline::MaskBox(rects.data(), int(rects.size()), box));
    // The mask starts uninitialised, so the outline function has to write each row of the box,
    // blank ones included, or Picture reads garbage.
    std::uint64_t mask[outline::kMaskSide];
    const bool any = outline::OutlineSmall(rects.data(), int(rects.size()), box, dotted, mask);
    const std::string picture = Picture(mask, box);
    // The returned flag must agree with the mask: true exactly when at least one pixel is set.
    EXPECT_EQ(any, picture.find('#') != std::string::npos) << picture;
    return picture;
}

// Same steps as Small but through OutlineRows, so that differing text can only come from the
// outline functions.
std::string Rows(const std::vector<QRect>& rects, bool dotted)
{
    QRect box;
    EXPECT_TRUE(outline::MaskBox(rects.data(), int(rects.size()), box));
    std::uint64_t mask[outline::kMaskSide];
    const bool any = outline::OutlineRows(rects.data(), int(rects.size()), box, dotted, mask);
    const std::string picture = Picture(mask, box);
    EXPECT_EQ(any, picture.find('#') != std::string::npos) << picture;
    return picture;
}
} // namespace

TEST(UnionOutlineMaskTest, SmallShapesGiveTheirOutlines)
{
    struct Case
    {
        const char* what;
        std::vector<QRect> rects;
        bool dotted;
        const char* picture;
    };
    // In the cut case, the bottom edge in row 1 loses columns 3 and 4. The right piece restarts
    // its dots at column 5 and gives "###"; a pattern running on from column 0 would leave column
    // 5 off.
    const Case cases[] = {
        {"one pixel", {QRect(5, 5, 5, 5)}, false, "#\n"},
        {"a ring", {QRect(0, 0, 2, 2)}, false, "###\n#.#\n###\n"},
        {"a cross: each edge cut where the other covers it",
         {QRect(1, 0, 2, 3), QRect(0, 1, 3, 2)},
         false,
         ".##.\n#..#\n#..#\n.##.\n"},
        {"sides on the same line are not cut", {QRect(0, 0, 1, 1), QRect(2, 0, 3, 1)}, false,
         "####\n####\n"},
        {"a dotted edge of eight pixels: three on, three off, two on",
         {QRect(10, 20, 17, 21)},
         true,
         "###...##\n###...##\n"},
        {"dotted sides run from the top",
         {QRect(0, 0, 1, 7)},
         true,
         "##\n##\n##\n..\n..\n..\n##\n##\n"},
        {"a dotted piece starts again after a cut",
         {QRect(0, 0, 7, 1), QRect(3, 0, 4, 3)},
         true,
         "#####.##\n###..###\n...##...\n...##...\n"},
        {"a dotted side of four: its gap on the bottom edge", {QRect(0, 0, 1, 3)}, true,
         "##\n##\n##\n##\n"},
        {"a dotted side of five: its gap shows", {QRect(0, 0, 1, 4)}, true,
         "##\n##\n##\n..\n##\n"},
        {"a dotted top of five: its gap shows", {QRect(0, 0, 4, 1)}, true, "###.#\n###.#\n"},
        {"the widest and tallest small box", {QRect(0, 0, 7, 7)}, false,
         "########\n#......#\n#......#\n#......#\n#......#\n#......#\n#......#\n########\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Small(c.rects, c.dotted), c.picture);
        EXPECT_EQ(Rows(c.rects, c.dotted), c.picture);
    }
}

TEST(UnionOutlineMaskTest, SmallShapesEqualTheRowByRowOutline)
{
    // Unions of one to six rectangles within 8 x 8 pixels, from single pixels to the whole box,
    // solid and dotted: the one-word outline equals the row-by-row one pixel for pixel.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> side(1, outline::kSmallSide);
    std::uniform_int_distribution<int> count(1, 6);
    // Negative corners are included, so boxes also start left of or above the origin.
    std::uniform_int_distribution<int> corner(-3, 40);
    int tested = 0;
    int small = 0;
    for (int round = 0; round < 20000; ++round)
    {
        const int width = side(random);
        const int height = side(random);
        const QPoint at(corner(random), corner(random));
        std::uniform_int_distribution<int> xs(0, width - 1);
        std::uniform_int_distribution<int> ys(0, height - 1);
        std::vector<QRect> rects;
        for (int n = count(random); n > 0; --n)
        {
            int left = xs(random);
            int right = xs(random);
            int top = ys(random);
            int bottom = ys(random);
            // The ends are drawn independently; 5 and 2 become 2 to 5, keeping left <= right.
            // Equal ends give a one-pixel width.
            if (left > right)
                std::swap(left, right);
            if (top > bottom)
                std::swap(top, bottom);
            rects.emplace_back(at.x + left, at.y + top, at.x + right, at.y + bottom);
        }
        for (const bool dotted : {false, true})
        {
            const std::string rows = Rows(rects, dotted);
            ASSERT_EQ(Small(rects, dotted), rows) << "round " << round << (dotted ? ", dotted" : "");
            ++tested;
            // A one-pixel box prints as "#\n", two characters, so this counts the outlines of
            // larger boxes.
            small += rows.size() > 2 ? 1 : 0;
        }
    }
    EXPECT_EQ(tested, 40000);
    // Guards against the random shapes collapsing into mostly single pixels, which would make the
    // comparison nearly empty.
    EXPECT_GT(small, 30000);
}
