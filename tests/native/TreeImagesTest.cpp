/*
 * Checks the tree's picture resources, numbered 500 to 549, by loading them and comparing their
 * pixels. One test makes sure each index loads at 16 x 16 and that the next number does not; the
 * other that pictures with a listed meaning differ from one another and from the plain one shared
 * by the rest. The table of meanings drives the second test, so an index given a meaning needs
 * both an entry there and a picture of its own.
 */
#include "native/QResourcePixmap.h"
#include "ui/QResource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr int kFirst = 500;
constexpr int kCount = 50;
constexpr std::uint32_t kTransparent = 0xFFFFFF;

/// The indexes that have a meaning in the workspace tree, with it.
struct Meaning
{
    int index;
    const char* what;
};
const Meaning kMeanings[] = {
    {0, "MS-Run"},
    {1, "MS-Run, file missing"},
    {2, "container"},
    {4, "class"},
    {5, "class tree"},
    {6, "project"},
    {7, "project, file missing"},
    {8, "reference MS-Run"},
    {12, "match set"},
    {13, "reference sub-match set"},
    {15, "DIGE set"},
    {16, "reference DIGE set"},
    {19, "Match node"},
    {20, "class MS-Run of a DIGE set"},
    {22, "DIGE MS-Run, file missing"},
    {23, "MS-Run, detected"},
    {24, "reference MS-Run, matched or detected"},
    {25, "class MS-Run of a DIGE set, detected"},
    {27, "MS-Run, matched"},
    {29, "match set, matched"},
    {31, "imported file"},
    {37, "image pool"},
    {42, "series sub-match set"},
    {43, "DIGE set under a series"},
    {44, "series MS-Run"},
    {45, "series sub-match set, matched"},
    {46, "DIGE set under a series, matched"},
    {47, "series MS-Run, detected"},
    {48, "series MS-Run, matched"},
    {49, "DIGE set, matched"},
};

// Row by row from the top, with the top byte masked off so that colours alone are compared. A
// picture that fails to load gives an empty list.
std::vector<std::uint32_t> Pixels(int index)
{
    QResourcePixmap pixmap;
    if (!pixmap.Load(QResource(kFirst + index), false))
        return {};
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < pixmap.GetSize().y; ++y)
        for (int x = 0; x < pixmap.GetSize().x; ++x)
            pixels.push_back(pixmap.GetRow(y)[x] & 0xFFFFFF);
    return pixels;
}

bool HasMeaning(int index)
{
    for (const Meaning& meaning : kMeanings)
        if (meaning.index == index)
            return true;
    return false;
}
} // namespace

TEST(TreeImages, EveryIndexLoadsAsASixteenPixelSquare)
{
    for (int index = 0; index < kCount; ++index)
    {
        QResourcePixmap pixmap;
        ASSERT_TRUE(pixmap.Load(QResource(kFirst + index), false)) << index;
        EXPECT_EQ(pixmap.GetSize(), QPoint(16, 16)) << index;
    }
    QResourcePixmap after;
    EXPECT_FALSE(after.Load(QResource(kFirst + kCount), false));
}

// Each meaning has a picture of its own that shows on the tree (white is transparent there);
// the indexes without one share a plain picture unlike all of them.
TEST(TreeImages, EachMeaningIsToldApartAndTheRestArePlain)
{
    // Taken from the first index without a meaning, which is 3, and compared with the others like
    // it.
    std::vector<std::uint32_t> plain;
    for (int index = 0; index < kCount; ++index)
    {
        if (HasMeaning(index))
            continue;
        if (plain.empty())
            plain = Pixels(index);
        EXPECT_EQ(Pixels(index), plain) << index;
    }
    // Failed loads would all be empty and equal, so this keeps them from passing as a shared
    // picture.
    ASSERT_FALSE(plain.empty());
    for (const Meaning& meaning : kMeanings)
    {
        SCOPED_TRACE(meaning.what);
        const std::vector<std::uint32_t> pixels = Pixels(meaning.index);
        int shown = 0;
        for (const std::uint32_t pixel : pixels)
            shown += pixel != kTransparent ? 1 : 0;
        EXPECT_GT(shown, 40);
        EXPECT_NE(pixels, plain);
        for (const Meaning& other : kMeanings)
        {
            // Taking higher indexes alone compares each pair once and never a picture with itself.
            if (other.index > meaning.index)
            {
                EXPECT_NE(Pixels(other.index), pixels) << other.what;
            }
        }
    }
}
