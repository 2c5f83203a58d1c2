#include "native/QGrayPixmap.h"

#include "numeric/DisplayColorTables.h"
#include "numeric/MappingImageToPixmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace
{
/// Colour of table entry m in the test's table: (m, 255 - m, 7).
std::uint32_t Colour(int m)
{
    return std::uint32_t(m) << 16 | std::uint32_t(255 - m) << 8 | 7u;
}

/// Installs one display colour table, entry m = Colour(m), and puts the old tables back.
class QGrayPixmapTest : public ::testing::Test
{
protected:
    QGrayPixmapTest()
    {
        DisplayColorTables& tables = DisplayColorTables::Get();
        for (int i = 0; i < tables.GetCount(); ++i)
            m_saved.push_back(*tables.GetTable(i));
        DisplayColorTables::Table table{};
        for (int m = 0; m < 256; ++m)
            table[std::size_t(m)] = {std::uint8_t(m), std::uint8_t(255 - m), 7, 0};
        tables.SetTables({table});
    }
    ~QGrayPixmapTest() override { DisplayColorTables::Get().SetTables(std::move(m_saved)); }

    /// width x height pixels, pixel (x, y) = 10 y + x.
    static void Fill(NImage<std::uint16_t>& image, int width, int height)
    {
        ASSERT_TRUE(image.Allocate(QPoint(width, height), 1, false));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.At(x, y) = std::uint16_t(10 * y + x);
    }

    // Thresholds 0, 1, ..., 254, 65535: values up to 254 are their own level.
    MappingImageToPixmap identity{0, 254};

private:
    std::vector<DisplayColorTables::Table> m_saved;
};

TEST_F(QGrayPixmapTest, PixelsTakeTheColourOfTheirLevelUpright)
{
    NImage<std::uint16_t> image;
    Fill(image, 8, 6);
    QGrayPixmap pixmap;
    ASSERT_TRUE(pixmap.Build(image, identity, QRect(2, 1, 5, 4)));
    EXPECT_EQ(pixmap.GetSize(), QPoint(4, 4));
    EXPECT_EQ(pixmap.GetRowWidth(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(pixmap.GetRow(y)[x], Colour(10 * (y + 1) + x + 2)) << x << "," << y;

    // An empty clip means the whole image; a clip over the edge is cut to it.
    ASSERT_TRUE(pixmap.Build(image, identity, kEmptyRect));
    EXPECT_EQ(pixmap.GetSize(), QPoint(8, 6));
    EXPECT_EQ(pixmap.GetRow(5)[7], Colour(57));
    ASSERT_TRUE(pixmap.Build(image, identity, QRect(6, -3, 20, 0)));
    EXPECT_EQ(pixmap.GetSize(), QPoint(2, 1));
    EXPECT_EQ(pixmap.GetRow(0)[0], Colour(6));
}

TEST_F(QGrayPixmapTest, RowsArePaddedToMultiplesOfFourWithZero)
{
    NImage<std::uint16_t> image;
    Fill(image, 101, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 101; ++x)
            image.At(x, y) = 300; // above the window: level 255
    QGrayPixmap pixmap;
    ASSERT_TRUE(pixmap.Build(image, identity, kEmptyRect));
    EXPECT_EQ(pixmap.GetSize(), QPoint(101, 3));
    EXPECT_EQ(pixmap.GetRowWidth(), 104);
    for (int y = 0; y < 3; ++y)
    {
        EXPECT_EQ(pixmap.GetRow(y)[100], Colour(255));
        for (int x = 101; x < 104; ++x)
            EXPECT_EQ(pixmap.GetRow(y)[x], 0u) << x << "," << y;
    }

    // A narrower build keeps the buffer: what were pixels before is padding now, and 0.
    ASSERT_TRUE(pixmap.Build(image, identity, QRect(0, 0, 98, 1)));
    EXPECT_EQ(pixmap.GetSize(), QPoint(99, 2));
    EXPECT_EQ(pixmap.GetRowWidth(), 100);
    for (int y = 0; y < 2; ++y)
    {
        EXPECT_EQ(pixmap.GetRow(y)[98], Colour(255));
        EXPECT_EQ(pixmap.GetRow(y)[99], 0u) << y;
    }
}

// A pixmap of more than a megabyte is written another way than a small one (around the
// cache): the same colours, for clips whose rows end off a block of four.
TEST_F(QGrayPixmapTest, LargePixmapsTakeTheColourOfEveryLevel)
{
    NImage<std::uint16_t> image;
    ASSERT_TRUE(image.Allocate(QPoint(1200, 400), 1, false));
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 1200; ++x)
            image.At(x, y) = std::uint16_t((x * 7 + y * 13) % 300);
    for (const QRect clip : {QRect(0, 0, 1199, 399), QRect(3, 2, 1101, 380)})
    {
        QGrayPixmap pixmap;
        ASSERT_TRUE(pixmap.Build(image, identity, clip));
        ASSERT_EQ(pixmap.GetSize(), clip.GetSize());
        int wrong = 0;
        for (int y = 0; y < clip.GetSize().y; ++y)
            for (int x = 0; x < clip.GetSize().x; ++x)
            {
                const int value = image.At(clip.left + x, clip.top + y);
                if (pixmap.GetRow(y)[x] != Colour(std::min(value, 255)) && ++wrong <= 5)
                    ADD_FAILURE() << x << "," << y << " of clip " << clip.left;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(QGrayPixmapTest, InvertedMappingReadsTheTableBackwards)
{
    NImage<std::uint16_t> image;
    ASSERT_TRUE(image.Allocate(QPoint(3, 1), 0, false));
    image.At(0, 0) = 0;
    image.At(1, 0) = 100;
    image.At(2, 0) = 1000;
    identity.invert = true;
    QGrayPixmap pixmap;
    ASSERT_TRUE(pixmap.Build(image, identity, kEmptyRect));
    EXPECT_EQ(pixmap.GetRow(0)[0], Colour(255));
    EXPECT_EQ(pixmap.GetRow(0)[1], Colour(155));
    EXPECT_EQ(pixmap.GetRow(0)[2], Colour(0));
}

// A level table longer than the 256-entry colour table: the palette stops at 256 entries and
// higher levels show the last one, inverted or not.
TEST_F(QGrayPixmapTest, MoreThan256LevelsStayInsideTheColourTable)
{
    NImage<std::uint16_t> image;
    ASSERT_TRUE(image.Allocate(QPoint(4, 1), 0, false));
    BuildLevelTable(GrayMapping(0, 298, 1.0f), 300, identity.GetLevels()); // entry i = i
    ASSERT_EQ(identity.GetLevels().GetCount(), 300);
    image.At(0, 0) = 0;
    image.At(1, 0) = 200;
    image.At(2, 0) = 280;
    image.At(3, 0) = 65535;
    for (const bool invert : {false, true})
    {
        SCOPED_TRACE(invert);
        identity.invert = invert;
        QGrayPixmap pixmap;
        ASSERT_TRUE(pixmap.Build(image, identity, kEmptyRect));
        const auto expected = [invert](int level) { return Colour(invert ? 255 - level : level); };
        EXPECT_EQ(pixmap.GetRow(0)[0], expected(0));
        EXPECT_EQ(pixmap.GetRow(0)[1], expected(200));
        EXPECT_EQ(pixmap.GetRow(0)[2], expected(255));
        EXPECT_EQ(pixmap.GetRow(0)[3], expected(255));
    }
}

TEST_F(QGrayPixmapTest, FailureLeavesThePixmapEmpty)
{
    NImage<std::uint16_t> image;
    Fill(image, 8, 6);
    MappingImageToPixmap noTable(0, 254);
    noTable.colorTable = 3;
    const MappingImageToPixmap noLevels;
    struct Case
    {
        const char* name;
        const MappingImageToPixmap* mapping;
        QRect clip;
    };
    for (const Case& c : {Case{"clip outside the image", &identity, QRect(8, 0, 12, 5)},
                          Case{"clip above the image", &identity, QRect(0, -4, 7, -1)},
                          Case{"no such colour table", &noTable, kEmptyRect},
                          Case{"no level table", &noLevels, kEmptyRect}})
    {
        SCOPED_TRACE(c.name);
        QGrayPixmap pixmap;
        ASSERT_TRUE(pixmap.Build(image, identity, kEmptyRect));
        EXPECT_FALSE(pixmap.Build(image, *c.mapping, c.clip));
        EXPECT_FALSE(pixmap.HasBitmap());
        EXPECT_EQ(pixmap.GetSize(), QPoint(0, 0));
    }
}

// The table gives every intensity the colour of its searched level, including windows whose
// search ends past the palette and level tables longer than it.
TEST_F(QGrayPixmapTest, ColourTableMatchesTheSearchedLevelOfEveryIntensity)
{
    struct Case
    {
        const char* name;
        ColorMapping mapping;
        int levelCount;
    };
    for (const Case& c : {Case{"linear", ColorMapping(0, 4096, 1.0f, 0, false), 256},
                          Case{"bent inverted", ColorMapping(100, 30000, 2.5f, 0, true), 256},
                          Case{"reversed window", ColorMapping(500, 100, 1.0f, 0, false), 256},
                          Case{"steep", ColorMapping(7, 1000, 1000.0f, 0, true), 256},
                          Case{"empty window", ColorMapping(700, 700, 1.0f, 0, false), 256},
                          Case{"300 levels", ColorMapping(0, 298, 1.0f, 0, false), 300}})
    {
        SCOPED_TRACE(c.name);
        MappingImageToPixmap mapping;
        mapping.SetMapping(c.mapping);
        if (c.levelCount != MappingImageToPixmap::kLevelCount)
            BuildLevelTable(c.mapping, c.levelCount, mapping.GetLevels());
        QLevelColorTable table;
        ASSERT_TRUE(table.Update(mapping));
        for (int value = 0; value < QLevelColorTable::kSize; ++value)
        {
            const int level = std::min(mapping.FindLevel(value), 255);
            ASSERT_EQ(table.GetColors()[value], Colour(c.mapping.invert ? 255 - level : level))
                << "value " << value;
        }
    }
}

// A pixmap built after the mapping or the colours of its table changed shows the change.
TEST_F(QGrayPixmapTest, ColoursFollowChangesOfMappingAndTable)
{
    NImage<std::uint16_t> image;
    ASSERT_TRUE(image.Allocate(QPoint(1, 1), 0, false));
    image.At(0, 0) = 100;
    QGrayPixmap pixmap;
    ASSERT_TRUE(pixmap.Build(image, identity, kEmptyRect));
    EXPECT_EQ(pixmap.GetRow(0)[0], Colour(100));

    identity.SetMapping(ColorMapping(0, 508, 1.0f, 0, false)); // thresholds 2 apart
    ASSERT_TRUE(pixmap.Build(image, identity, kEmptyRect));
    EXPECT_EQ(pixmap.GetRow(0)[0], Colour(50));

    identity.GetLevels()[50] = 99; // edited in place: value 100 is now above it
    ASSERT_TRUE(pixmap.Build(image, identity, kEmptyRect));
    EXPECT_EQ(pixmap.GetRow(0)[0], Colour(51));

    DisplayColorTables::Table table = *DisplayColorTables::Get().GetTable(0);
    table[51] = {1, 2, 3, 0};
    DisplayColorTables::Get().SetTables({table});
    ASSERT_TRUE(pixmap.Build(image, identity, kEmptyRect));
    EXPECT_EQ(pixmap.GetRow(0)[0], 0x010203u);
}

TEST(DibRowWidth, RoundsUpToMultiplesOfFour)
{
    EXPECT_EQ(DibRowWidth(8), 8);
    EXPECT_EQ(DibRowWidth(9), 12);
    EXPECT_EQ(DibRowWidth(1), 4);
    EXPECT_EQ(DibRowWidth(101), 104);
}
} // namespace
