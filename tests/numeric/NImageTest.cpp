/*
 * Checks the NImage pixel container: how its buffer is laid out, which sizes it takes, and how
 * copies, margin changes, rows and columns, value ranges and flood fills treat the pixels. A
 * typical test fills an image with known values, runs one operation and compares the pixels, often
 * with the margin around them, with numbers worked out by hand. Coordinates start at 0 inside the
 * image and run negative into the left and top margin, so At(-1, -1) is a valid read once the
 * margin is at least 1. The flood fill is also held against a plain reference on random images.
 */
#include "numeric/NImage.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{
// An image whose pixel (x, y) holds 100 y + x, with every margin pixel -1.
void Number(NImage<int>& image, int width, int height, int margin)
{
    // ASSERT_TRUE returns without a value when it fails, so this helper has to return void and
    // hand the image back by reference.
    ASSERT_TRUE(image.Allocate(QPoint(width, height), margin, false));
    // The margin is filled along with the pixels here and the loop then overwrites only the
    // inside, so -1 marks what lies outside the image.
    image.Fill(-1, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.At(x, y) = 100 * y + x;
}

// Lists the pixels row by row without the margin, so images with different margins or strides can
// be compared as plain vectors.
std::vector<int> Pixels(const NImage<int>& image)
{
    std::vector<int> pixels;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            pixels.push_back(image.At(x, y));
    return pixels;
}

// Lists only the margin pixels, row by row from (-m, -m). Together with Pixels it covers the whole
// buffer without overlap, and a margin of 0 gives an empty list.
std::vector<int> Ring(const NImage<int>& image)
{
    std::vector<int> ring;
    const int m = image.GetMargin();
    for (int y = -m; y < image.GetHeight() + m; ++y)
        for (int x = -m; x < image.GetWidth() + m; ++x)
            if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight())
                ring.push_back(image.At(x, y));
    return ring;
}
} // namespace

TEST(NImage, AllocateLaysOutRowsWithMargins)
{
    NImage<int> image;
    ASSERT_TRUE(image.Allocate(QPoint(100, 50), 2, false));
    // Each row carries its margin on both sides: 100 + 2 x 2 = 104. The buffer has 50 + 2 x 2 = 54
    // such rows, hence 54 x 104 = 5616.
    EXPECT_EQ(image.GetStride(), 104);
    EXPECT_EQ(image.GetBufferCount(), 5616);
    const int* start = image.GetFirstRowStart();
    // Indexing by row yields a pointer to x = 0, past the left margin. Row -2 is the first in the
    // buffer, so it starts 2 in; row 0 comes two rows later at 2 x 104 + 2 = 210; row 51 is the
    // last row of the bottom margin.
    EXPECT_EQ(image[-2] - start, 2);
    EXPECT_EQ(image[0] - start, 210);
    EXPECT_EQ(image[51] - start, 53 * 104 + 2);
}

// One request to Allocate and whether it must succeed. The name becomes part of the test name, so
// it has to be unique and made of letters, digits or underscores.
struct SizeCase
{
    const char* name;
    int width;
    int height;
    int margin;
    bool accepted;
};

class NImageSize : public ::testing::TestWithParam<SizeCase>
{
};

// Every size is checked in 64 bits with the margin rows and columns counted; a refused size
// leaves the image as it was.
TEST_P(NImageSize, ChecksWholeBuffer)
{
    const SizeCase& c = GetParam();
    NImage<std::uint8_t> image;
    // A small image with a known margin comes first, so that a refusal has something to preserve.
    ASSERT_TRUE(image.Allocate(QPoint(3, 2), 1, false));
    image.Fill(7, true);
    const bool accepted = image.Allocate(QPoint(c.width, c.height), c.margin, false);
    EXPECT_EQ(accepted, c.accepted);
    if (accepted)
    {
        EXPECT_EQ(image.GetWidth(), c.width);
        EXPECT_EQ(image.GetHeight(), c.height);
        // The checks below describe the first image and hold only after a refusal.
        return;
    }
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.GetMargin(), 1);
    // (-1, -1) and (3, 2) are the first and last of the 5 x 4 buffered pixels, so both ends of the
    // old storage are looked at.
    EXPECT_EQ(image.At(-1, -1), 7);
    EXPECT_EQ(image.At(3, 2), 7);
}

// With one-byte pixels the cases bracket a total of 2^27 = 134217728: 4096 x 32767 is 4096 short
// of it and accepted, 4096 x 32768 reaches it and is refused. A margin of 1 turns 4096 x 32767
// into 4098 x 32769 and 4094 x 32767 into 4096 x 32769, both above it. In 32 bits 65536 x 65536
// would wrap to 0 and 10 + 2 x INT_MAX to 8, so both would look small. A width of 0 does not
// excuse a huge height.
INSTANTIATE_TEST_SUITE_P(
    Limits, NImageSize,
    ::testing::Values(SizeCase{"Largest", 4096, 32767, 0, true},
                      SizeCase{"OneRowTooMany", 4096, 32768, 0, false},
                      SizeCase{"MarginRowsCount", 4096, 32767, 1, false},
                      SizeCase{"MarginColumnsCount", 4094, 32767, 1, false},
                      SizeCase{"ZeroWidthSmall", 0, 10, 0, true},
                      SizeCase{"ZeroWidthHuge", 0, 200000000, 0, false},
                      SizeCase{"ZeroWidthMarginOverflow", 0, 2, 1 << 30, false},
                      SizeCase{"ProductOverflow", 65536, 65536, 0, false},
                      SizeCase{"HugeMargin", 10, 10, INT_MAX, false},
                      SizeCase{"WidestInt", INT_MAX, 1, 0, false},
                      SizeCase{"NegativeWidth", -1, 10, 0, false},
                      SizeCase{"NegativeMargin", 10, 10, -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NImage, NeighbourhoodAndGrid)
{
    NImage<std::uint8_t> image;
    // Width 6 plus a margin of 2 on both sides makes the stride 10, from which the offsets below
    // are built.
    ASSERT_TRUE(image.Allocate(QPoint(6, 4), 2, false));
    std::array<int, 8> offsets{};
    int step = 0;
    image.GetNeighbourhood(true, offsets, step);
    // The order starts at the right neighbour and goes round by way of the row above: right, upper
    // right, up, upper left, left, lower left, down, lower right. A step of 1 visits all eight; a
    // step of 2 picks 1, -10, -1 and 10, the four that share an edge.
    EXPECT_EQ(offsets, (std::array<int, 8>{1, -9, -10, -11, -1, 9, 10, 11}));
    EXPECT_EQ(step, 1);
    image.GetNeighbourhood(false, offsets, step);
    EXPECT_EQ(offsets, (std::array<int, 8>{1, -9, -10, -11, -1, 9, 10, 11}));
    EXPECT_EQ(step, 2);

    // Points in the margin count too: (-2, -1) gives -10 - 2 = -12 from pixel (0, 0), still inside
    // the buffer.
    for (const QPoint p : {QPoint(0, 0), QPoint(3, 2), QPoint(-2, -1), QPoint(7, -2)})
    {
        EXPECT_EQ(image.GetPixelOffset(p), 10 * p.y + p.x);
        EXPECT_EQ(&image[0][image.GetPixelOffset(p)], &image.At(p.x, p.y));
    }

    NImage<std::uint8_t> square;
    ASSERT_TRUE(square.Allocate(QPoint(4, 4), 0, false));
    QPoint out;
    square.ClampPoint(QPoint(-5, 3), out);
    EXPECT_EQ(out, QPoint(0, 3));
    square.ClampPoint(QPoint(7, 9), out);
    EXPECT_EQ(out, QPoint(3, 3));
    NImage<std::uint8_t> narrow;
    ASSERT_TRUE(narrow.Allocate(QPoint(0, 4), 0, false));
    // With width 0 there is no valid column: the upper limit, width - 1 = -1, wins over the lower
    // limit 0.
    narrow.ClampPoint(QPoint(2, 1), out);
    EXPECT_EQ(out, QPoint(-1, 1));
}

TEST(NImage, CopyRegionCutsToSource)
{
    struct Case
    {
        const char* name;
        QRect rect;
        QRect used;
    };
    // Rectangles include their right and bottom edges, so {5, 5, 20, 20} cut to a 10 x 10 source
    // becomes {5, 5, 9, 9}, a 5 x 5 area. One whose right edge lies before its left is empty and
    // selects the whole source. One wholly outside keeps its left and top, so its cut form {20,
    // 20, 9, 9} holds no pixels, and the copy still succeeds.
    const std::vector<Case> cases = {
        {"EmptyMeansWhole", {0, 0, -1, -1}, {0, 0, 9, 9}},
        {"CutAtEdge", {5, 5, 20, 20}, {5, 5, 9, 9}},
        {"Outside", {20, 20, 30, 30}, {20, 20, 9, 9}},
        {"Inner", {2, 3, 4, 7}, {2, 3, 4, 7}},
    };
    NImage<int> source;
    Number(source, 10, 10, 2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NImage<int> target;
        // The target's own margin of 1 has to survive the copy, although the source has 2.
        ASSERT_TRUE(target.Allocate(QPoint(1, 1), 1, false));
        QRect used;
        ASSERT_TRUE(target.CopyRegion(source, c.rect, &used));
        EXPECT_EQ(used, c.used);
        const QPoint size = c.used.GetSize();
        ASSERT_EQ(target.GetSize(), size);
        EXPECT_EQ(target.GetMargin(), 1);
        // Target pixel (x, y) comes from the source shifted by the corner of the cut rectangle;
        // for Outside the loops do not run.
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x)
                ASSERT_EQ(target.At(x, y), source.At(c.used.left + x, c.used.top + y));
    }
}

// The source may look into the target's own pixels: they must be read before they are freed.
TEST(NImage, CopyRegionOfItself)
{
    NImage<int> image;
    Number(image, 10, 10, 1);
    // Columns 2 to 6 and rows 3 to 5 are both inclusive, hence 5 x 3; the first pixel is 100 x 3 +
    // 2 = 302.
    ASSERT_TRUE(image.CopyRegion(image, QRect(2, 3, 6, 5), nullptr));
    ASSERT_EQ(image.GetSize(), QPoint(5, 3));
    EXPECT_EQ(Pixels(image), (std::vector<int>{302, 303, 304, 305, 306, 402, 403, 404, 405, 406,
                                               502, 503, 504, 505, 506}));
}

TEST(NImage, CopyFromWithAndWithoutMargin)
{
    NImage<int> source;
    Number(source, 4, 3, 3);
    // Marks the first and the last pixel of the whole 10 x 9 buffer, so a margin copy that misses
    // either corner shows up in Ring.
    source.At(-3, -3) = 11;
    source.At(6, 5) = 22;
    NImage<int> withRing;
    ASSERT_TRUE(withRing.Allocate(QPoint(1, 1), 1, false));
    // Copying with the margin takes over the source's margin width in place of the 1 allocated
    // above; copying without it, further down, keeps the target's own.
    ASSERT_TRUE(withRing.CopyFrom(source, true));
    EXPECT_EQ(withRing.GetMargin(), 3);
    EXPECT_EQ(Pixels(withRing), Pixels(source));
    EXPECT_EQ(Ring(withRing), Ring(source));

    NImage<int> inner;
    ASSERT_TRUE(inner.Allocate(QPoint(1, 1), 1, false));
    ASSERT_TRUE(inner.CopyFrom(source, false));
    EXPECT_EQ(inner.GetMargin(), 1);
    EXPECT_EQ(Pixels(inner), Pixels(source));
}

TEST(NImage, EnlargeMarginKeepsPixelsInPlace)
{
    struct Case
    {
        const char* name;
        int width;
        int height;
        int from;
        int to;
    };
    // A smaller request changes nothing, so Smaller stays at 2. The others get a new stride:
    // FromNone goes from 3 to 3 + 2 x 1 = 5, which moves the rows in the buffer while At must
    // still find the same values.
    const std::vector<Case> cases = {
        {"FromNone", 3, 2, 0, 1}, {"Wider", 7, 5, 1, 4}, {"OneColumn", 1, 6, 2, 3},
        {"OneRow", 6, 1, 0, 2},   {"Smaller", 5, 5, 2, 1}, {"Empty", 0, 0, 0, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NImage<int> image;
        Number(image, c.width, c.height, c.from);
        const std::vector<int> before = Pixels(image);
        ASSERT_TRUE(image.EnlargeMargin(c.to));
        EXPECT_EQ(image.GetMargin(), std::max(c.from, c.to));
        EXPECT_EQ(image.GetStride(), c.width + 2 * image.GetMargin());
        EXPECT_EQ(Pixels(image), before);
    }

    // A margin that cannot be had leaves the image whole.
    NImage<int> image;
    Number(image, 3, 2, 1);
    // Twice INT_MAX / 2 is 2147483646, and with the width of 3 added the stride would pass
    // INT_MAX.
    EXPECT_FALSE(image.EnlargeMargin(INT_MAX / 2));
    EXPECT_EQ(image.GetMargin(), 1);
    EXPECT_EQ(Pixels(image), (std::vector<int>{0, 1, 2, 100, 101, 102}));
}

TEST(NImage, FillAndReplicateMargin)
{
    NImage<int> image;
    Number(image, 3, 2, 2);
    image.FillMargin(9);
    // The image with its margin covers 7 x 6 pixels, of which 6 are inside; only the other 36 may
    // change.
    EXPECT_EQ(Ring(image), std::vector<int>(7 * 6 - 6, 9));
    EXPECT_EQ(Pixels(image), (std::vector<int>{0, 1, 2, 100, 101, 102}));

    image.ReplicateMargin();
    // Clamping the coordinates gives the nearest inside pixel: (-2, -2) must equal (0, 0) = 0 and
    // (4, 3) must equal (2, 1) = 102. For inside points the check compares a pixel with itself.
    for (int y = -2; y < 4; ++y)
        for (int x = -2; x < 5; ++x)
            EXPECT_EQ(image.At(x, y), image.At(std::clamp(x, 0, 2), std::clamp(y, 0, 1)))
                << x << ", " << y;
}

TEST(NImage, RowsAndColumnsThroughVectors)
{
    NImage<int> image;
    Number(image, 4, 3, 1);
    NVector<int> row;
    // Taken with its margins the row has 1 + 4 + 1 stored values, and the two outer ones are the
    // -1 set by Number.
    ASSERT_TRUE(image.GetRow(1, row, true));
    ASSERT_EQ(row.GetLeft(), 1);
    EXPECT_EQ(std::vector<int>(row.GetStorage(), row.GetStorage() + 6),
              (std::vector<int>{-1, 100, 101, 102, 103, -1}));
    NVector<int> column;
    ASSERT_TRUE(image.GetColumn(2, column, false));
    EXPECT_EQ(std::vector<int>(column.GetElements(), column.GetElements() + 3),
              (std::vector<int>{2, 102, 202}));

    NImage<int> wide;
    Number(wide, 5, 2, 1);
    NVector<int> three;
    // Three elements with one margin element on each side hold 49 to 53.
    ASSERT_TRUE(three.SetCount(3, 1));
    for (int i = -1; i < 4; ++i)
        three[i] = 50 + i;
    // The vector is shorter than the row: without margins it replaces pixels 0 to 2 and leaves 3
    // and 4.
    wide.SetRow(0, three, false);
    EXPECT_EQ(Pixels(wide), (std::vector<int>{50, 51, 52, 3, 4, 100, 101, 102, 103, 104}));
    // With margins the write runs from x = -1 to 3, so the vector's right margin, 53, lands on an
    // ordinary pixel and 104 at x = 4 stays.
    wide.SetRow(1, three, true);
    EXPECT_EQ(wide.At(-1, 1), 49);
    EXPECT_EQ(std::vector<int>(&wide.At(0, 1), &wide.At(5, 1)),
              (std::vector<int>{50, 51, 52, 53, 104}));

    NImage<int> tall;
    Number(tall, 2, 4, 1);
    // The same along a column: 49 goes into the top margin and 53 into row 3, the last row, while
    // column 0 keeps its values.
    tall.SetColumn(1, three, true);
    EXPECT_EQ(tall.At(1, -1), 49);
    EXPECT_EQ((std::vector<int>{tall.At(1, 0), tall.At(1, 1), tall.At(1, 2), tall.At(1, 3)}),
              (std::vector<int>{50, 51, 52, 53}));
    EXPECT_EQ(tall.At(0, 0), 0);
}

TEST(NImage, GetMinMax)
{
    NImage<std::uint16_t> empty;
    std::uint16_t min = 1;
    std::uint16_t max = 1;
    // Both results are overwritten even when there is nothing to read: min gets the type's largest
    // value and max its smallest.
    NImage<std::uint16_t>::GetMinMax(empty, QRect(0, 0, 5, 5), min, max);
    EXPECT_EQ(min, 65535);
    EXPECT_EQ(max, 0);

    NImage<std::uint16_t> image;
    ASSERT_TRUE(image.Allocate(QPoint(3, 3), 1, false));
    // The margin of 0 is below every pixel value, so a scan that strays outside would report a
    // minimum of 0.
    image.Fill(0, true);
    const std::uint16_t values[3][3] = {{5, 9, 4}, {7, 3, 8}, {6, 1, 2}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            image.At(x, y) = values[y][x];
    struct Case
    {
        const char* name;
        QRect rect;
        std::uint16_t min;
        std::uint16_t max;
    };
    // An empty rectangle means the whole image, and so does one that misses it, unlike CopyRegion,
    // where that gives an empty result. Corner is cut to columns 1 to 2 and rows 0 to 1, the
    // values 9, 4, 3, 8; LowerLeft to column 0 and rows 1 to 2, the values 7 and 6.
    for (const Case& c : {Case{"Whole", {0, 0, 2, 2}, 1, 9}, Case{"Empty", {2, 2, 1, 1}, 1, 9},
                          Case{"Outside", {5, 5, 9, 9}, 1, 9}, Case{"Corner", {1, 0, 5, 1}, 3, 9},
                          Case{"LowerLeft", {-3, 1, 0, 9}, 6, 7}})
    {
        SCOPED_TRACE(c.name);
        NImage<std::uint16_t>::GetMinMax(image, c.rect, min, max);
        EXPECT_EQ(min, c.min);
        EXPECT_EQ(max, c.max);
    }
}

TEST(NImage, CopyTransposedClamps)
{
    NImage<int> source;
    ASSERT_TRUE(source.Allocate(QPoint(3, 2), 0, false));
    // Values outside 0 to 65535 must be pinned to the nearer end; cutting them to 16 bits would
    // turn 65536 into 0 and 70000 into 4464.
    const int values[2][3] = {{-5, 70000, 12}, {0, 65535, 65536}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            source.At(x, y) = values[y][x];

    NImage<std::uint16_t> straight;
    ASSERT_TRUE(straight.Allocate(QPoint(1, 1), 2, false));
    // The target takes the source's size but keeps its own margin of 2.
    NImage<int>::CopyTransposed(source, straight, false);
    ASSERT_EQ(straight.GetSize(), QPoint(3, 2));
    EXPECT_EQ(straight.GetMargin(), 2);
    EXPECT_EQ(straight.At(0, 0), 0);
    EXPECT_EQ(straight.At(1, 0), 65535);
    EXPECT_EQ(straight.At(2, 0), 12);
    EXPECT_EQ(straight.At(2, 1), 65535);

    NImage<std::uint16_t> turned;
    // With true the axes are swapped: pixel (x, y) comes from source (y, x), so 3 x 2 becomes 2 x
    // 3.
    NImage<int>::CopyTransposed(source, turned, true);
    ASSERT_EQ(turned.GetSize(), QPoint(2, 3));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(turned.At(x, y), straight.At(y, x)) << x << ", " << y;

    // Large enough to cross the tiles of the transposed copy.
    NImage<int> big;
    // The largest value is 100 x 69 + 129 = 7029, so nothing is clamped here and only the
    // positions are tested.
    Number(big, 130, 70, 0);
    NImage<std::uint16_t> bigTurned;
    NImage<int>::CopyTransposed(big, bigTurned, true);
    ASSERT_EQ(bigTurned.GetSize(), QPoint(70, 130));
    for (int y = 0; y < 130; ++y)
        for (int x = 0; x < 70; ++x)
            ASSERT_EQ(bigTurned.At(x, y), std::clamp(big.At(y, x), 0, 65535));

    // Straight copies eight at a time and the rest one by one: every width up to 19, the
    // extremes at every place of a row.
    const int extremes[] = {INT_MIN, -65536, -1, 0, 1, 32767, 32768, 65535, 65536, INT_MAX, 4000};
    // Widths 1 to 7 never fill a group of eight, 8 and 16 leave no rest, and 19 gives two groups
    // and three single pixels.
    for (int width = 1; width <= 19; ++width)
    {
        NImage<int> row;
        ASSERT_TRUE(row.Allocate(QPoint(width, 11), 1, false));
        // Each row starts the list of eleven values one further on, so over eleven rows each
        // column meets each value once.
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < width; ++x)
                row.At(x, y) = extremes[(x + y) % 11];
        NImage<std::uint16_t> copied;
        NImage<int>::CopyTransposed(row, copied, false);
        ASSERT_EQ(copied.GetSize(), QPoint(width, 11));
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(copied.At(x, y), std::clamp(row.At(x, y), 0, 65535))
                    << "width " << width << " at " << x << ", " << y;
    }
}

// Reference fill: breadth-first over the 4 or 8 neighbours within the image.
std::vector<std::uint8_t> ReferenceFill(std::vector<std::uint8_t> pixels, int width, int height,
                                        QPoint seed, std::uint8_t value, bool eightConnected)
{
    const std::uint8_t old = pixels[seed.y * width + seed.x];
    // Painting with the old value would leave painted pixels still matching, and the loop would
    // push them again without end.
    if (old == value)
        return pixels;
    std::vector<QPoint> pending{seed};
    pixels[seed.y * width + seed.x] = value;
    while (!pending.empty())
    {
        // The newest point is taken first; the order does not affect the result, which is the set
        // of pixels reachable from the seed.
        const QPoint p = pending.back();
        pending.pop_back();
        for (int dy = -1; dy <= 1; ++dy)
        {
            for (int dx = -1; dx <= 1; ++dx)
            {
                // Skips the point itself and, with four neighbours, the diagonals, where both
                // steps are non-zero.
                if ((dx == 0 && dy == 0) || (!eightConnected && dx != 0 && dy != 0))
                    continue;
                const QPoint q(p.x + dx, p.y + dy);
                if (q.x < 0 || q.y < 0 || q.x >= width || q.y >= height)
                    continue;
                std::uint8_t& pixel = pixels[q.y * width + q.x];
                if (pixel == old)
                {
                    // Painting on push rather than on pop keeps a pixel from entering the list
                    // twice.
                    pixel = value;
                    pending.push_back(q);
                }
            }
        }
    }
    return pixels;
}

TEST(NImageFloodFill, CornerContactDependsOnConnectivity)
{
    // Two 2 x 2 areas of 1 touching at a corner, inside a ring of 0 margin.
    const char* rows[] = {"11..", "11..", "..11", "..11"};
    for (const bool eight : {true, false})
    {
        SCOPED_TRACE(eight ? "8-connected" : "4-connected");
        NImage<std::uint8_t> image;
        ASSERT_TRUE(image.Allocate(QPoint(4, 4), 1, false));
        // The zero margin differs from the 1 being filled and so stops the fill at the image edge.
        image.Fill(0, true);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                image.At(x, y) = rows[y][x] == '1' ? 1 : 0;
        image.FloodFill(QPoint(0, 0), 1, eight); // same value: nothing
        EXPECT_EQ(image.At(3, 3), 1);
        image.FloodFill(QPoint(0, 0), 5, eight);
        EXPECT_EQ(image.At(1, 1), 5);
        // (1, 1) and (2, 2) meet only diagonally, so the lower right area is reached with eight
        // neighbours and not with four.
        EXPECT_EQ(image.At(3, 3), eight ? 5 : 1);
        EXPECT_EQ(image.At(0, 3), 0);
        EXPECT_EQ(image.At(-1, -1), 0);
    }
}

TEST(NImageFloodFill, AgreesWithReferenceOnRandomImages)
{
    std::mt19937 random(20240613);
    for (int trial = 0; trial < 200; ++trial)
    {
        const int width = 1 + int(random() % 23);
        const int height = 1 + int(random() % 17);
        // Connectivity alternates every trial and density cycles through 0.45, 0.55 and 0.65, so
        // six trials in a row cover every pair.
        const bool eight = trial % 2 == 0;
        // Dense enough for long winding regions.
        std::bernoulli_distribution on(0.45 + 0.1 * (trial % 3));
        std::vector<std::uint8_t> pixels(std::size_t(width * height));
        for (std::uint8_t& p : pixels)
            p = on(random) ? 1 : 0;
        const QPoint seed(int(random() % width), int(random() % height));
        const std::uint8_t value = 7;

        NImage<std::uint8_t> image;
        ASSERT_TRUE(image.Allocate(QPoint(width, height), 1, false));
        image.Fill(9, true); // the ring differs from every region
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.At(x, y) = pixels[y * width + x];
        image.FloodFill(seed, value, eight);

        const std::vector<std::uint8_t> expected =
            ReferenceFill(pixels, width, height, seed, value, eight);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(image.At(x, y), expected[y * width + x])
                    << "trial " << trial << " at " << x << ", " << y;
        // The margin row above the image must still hold its 9.
        for (int x = -1; x <= width; ++x)
            ASSERT_EQ(image.At(x, -1), 9);
    }
}
