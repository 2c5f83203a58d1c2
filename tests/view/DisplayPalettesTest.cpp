/*
 * Compares the display palettes and the colour table with worked values. Entry builds one palette
 * into a local array, so the gradient and fallback checks do not read the global tables.
 * BuildPalettes and BuildColourTable fill global tables instead, and the tests that call them end
 * with ReleasePalettesAndColours so that the contents do not carry over. ButtonDesktop acts as the
 * desktop to give the colour table known button colours.
 */
#include "view/DisplayPalettes.h"

#include "base/NString.h"
#include "base/QColor.h"
#include "platform/NDesktop.h"
#include "view/GlobalColorTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Ints make the channels print as numbers in failure messages, whatever type the palette entry
// stores.
struct Rgb
{
    int red;
    int green;
    int blue;

    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

// The level indexes the palette directly, so it must lie in 0 to 255; the palette number may be
// out of range.
Rgb Entry(int palette, int level)
{
    Palette p{};
    BuildPalette(palette, p);
    const DisplayColorTables::Entry& e = p[std::size_t(level)];
    return {e.red, e.green, e.blue};
}

// Worked values of the gradient rule and of the fixed palettes.
TEST(DisplayPalettes, EntriesFollowTheirRules)
{
    struct Case
    {
        int palette;
        int level;
        Rgb colour;
    };
    // The gradient values fit steps that count both ends of a segment. In palette 8 green sits at
    // 128, so level 85 has 255 * 85 / 129 = 168 green and 87 red. Level 255 is 127 of 128 steps
    // towards blue, 253, so the last control colour is not quite reached. From 15 to 26 an odd
    // palette falls from white by the level (10 gives 245) and the even one after it rises from
    // black (10 gives 10).
    const Case cases[] = {
        {8, 0, {255, 0, 0}},     {8, 128, {0, 255, 0}},   {8, 85, {87, 168, 0}},
        {8, 254, {0, 4, 251}},   {8, 255, {0, 2, 253}},   {4, 85, {255, 255, 0}},
        {4, 170, {255, 0, 0}},   {4, 255, {3, 0, 0}},     {2, 255, {1, 1, 128}},
        {2, 0, {236, 236, 255}}, {0, 0, {255, 255, 255}}, {0, 255, {0, 0, 0}},
        {1, 1, {100, 100, 200}}, {1, 2, {253, 253, 253}}, {1, 254, {200, 0, 0}},
        {13, 0, {100, 150, 240}}, {13, 255, {240, 150, 0}}, {12, 77, {255, 255, 255}},
        {14, 0, {235, 255, 235}}, {14, 1, {0, 200, 200}}, {14, 255, {235, 255, 235}},
        {15, 10, {255, 245, 245}}, {16, 10, {10, 0, 0}},   {17, 10, {245, 245, 255}},
        {18, 10, {0, 0, 10}},     {19, 10, {245, 255, 245}}, {20, 10, {0, 10, 0}},
        {21, 10, {255, 245, 255}}, {22, 10, {10, 0, 10}},  {23, 10, {245, 255, 255}},
        {24, 10, {0, 10, 10}},    {25, 10, {255, 255, 245}}, {26, 10, {10, 10, 0}},
        // Outside 0 to 26: palette 0.
        {27, 0, {255, 255, 255}}, {-1, 255, {0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Entry(c.palette, c.level), c.colour) << c.palette << ": " << c.level;
}

// Each segment's first entry is its control colour exactly: with 16 control colours ("Ramps")
// the segments end at 17, 34, ... 255.
TEST(DisplayPalettes, SixteenControlColoursEndSegmentsEverySeventeenEntries)
{
    const Rgb ramps[] = {{0, 255, 255}, {0, 0, 0},       {255, 255, 0}, {255, 0, 0},
                         {0, 0, 255},   {255, 0, 255},   {0, 255, 255}, {255, 255, 255},
                         {0, 255, 0},   {0, 0, 0},       {255, 0, 0},   {255, 0, 255},
                         {255, 255, 255}, {255, 255, 0}, {0, 255, 0}};
    // Stops at 17 * 14 = 238: the sixteenth control colour starts no segment, so entry 255 is left
    // out.
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(Entry(11, 17 * k), ramps[k]) << 17 * k;
}

TEST(DisplayPalettes, NamesAndChannels)
{
    EXPECT_EQ(std::string(GetPaletteName(9).GetText()), "Cyan Mangeta Yellow");
    EXPECT_EQ(std::string(GetPaletteName(26).GetText()), "Inverted Yellow");
    EXPECT_EQ(std::string(GetPaletteName(40).GetText()), "Gray");
    EXPECT_EQ(GetValidPaletteNumber(26), 26);
    EXPECT_EQ(GetValidPaletteNumber(27), 0);

    // Scheme: reference and other channel; each channel's palette.
    const int channels[6][2] = {{2, 5}, {5, 2}, {3, 4}, {4, 3}, {1, 6}, {6, 1}};
    // Row scheme - 1 holds the pair; schemes 1 and 2, 3 and 4, 5 and 6 are the same two channels
    // swapped.
    for (int scheme = 1; scheme <= 6; ++scheme)
    {
        EXPECT_EQ(GetDualColorChannel(scheme, true), channels[scheme - 1][0]);
        EXPECT_EQ(GetDualColorChannel(scheme, false), channels[scheme - 1][1]);
    }
    EXPECT_EQ(GetDualColorChannel(0, true), 0);
    EXPECT_EQ(GetDualColorChannel(7, false), 0);
    const int palettes[] = {17, 15, 19, 21, 23, 25};
    for (int channel = 1; channel <= 6; ++channel)
    {
        // The flag picks the neighbour one higher: channel 1 gives 17, falling from white, or 18,
        // rising from black.
        EXPECT_EQ(GetChannelPalette(channel, false), palettes[channel - 1]);
        EXPECT_EQ(GetChannelPalette(channel, true), palettes[channel - 1] + 1);
    }
    EXPECT_EQ(GetChannelPalette(3, true), 20);
    EXPECT_EQ(GetChannelPalette(0, false), 0);
    EXPECT_EQ(GetChannelPalette(7, true), 0);
}

TEST(DisplayPalettes, RoundToIntTakesHalvesAwayFromZero)
{
    // Halves tell the rule apart: rounding to even would give 2, and adding 0.5 and taking the
    // floor would turn -2.5 into -2.
    EXPECT_EQ(RoundToInt(2.5), 3);
    EXPECT_EQ(RoundToInt(-2.5), -3);
    EXPECT_EQ(RoundToInt(-0.4), 0);
    EXPECT_EQ(RoundToInt(2.49), 2);
    EXPECT_EQ(RoundToInt(0.0), 0);
}

TEST(DisplayPalettes, BuildPalettesFillsTheDisplayTables)
{
    BuildPalettes();
    ASSERT_EQ(DisplayColorTables::Get().GetCount(), kPaletteCount);
    // The same entry as in the worked values above, now read from the global table.
    const DisplayColorTables::Entry& e = (*DisplayColorTables::Get().GetTable(8))[85];
    EXPECT_EQ(Rgb(e.red, e.green, e.blue), (Rgb{87, 168, 0}));
    ReleasePalettesAndColours();
    EXPECT_EQ(DisplayColorTables::Get().GetCount(), 0);
}

/// A desktop whose button colours are set by the test.
class ButtonDesktop : public NDesktop
{
public:
    ButtonDesktop() : m_previous(Install(this)) {}
    ~ButtonDesktop() override { Install(m_previous); }

    void ShowCriticalAlert(const NBaseString&) override {}
    void Beep() override {}
    QRect GetWorkArea() override { return {0, 0, 99, 99}; }
    bool GetThemeColorName(NString&) override { return false; }
    void GetButtonColors(QColor& f, QColor& h, QColor& s) override
    {
        f = face;
        h = highlight;
        s = shadow;
    }

    QColor face{253, 100, 0};
    QColor highlight{1, 2, 3};
    QColor shadow{4, 5, 6};

private:
    // Declared after the colours, so they are already set when the initialiser installs this
    // object.
    NDesktop* m_previous;
};

TEST(ColourTable, FixedEntriesCopiesAndButtonColours)
{
    ButtonDesktop desktop;
    BuildColourTable();
    struct Case
    {
        int number;
        QColor colour;
    };
    // Entry 12 is the button face, 42 the highlight and 43 the shadow. Entry 13 works out as the
    // face plus 5 per channel, capped at 255: 253, 100, 0 becomes 255, 105, 5.
    const Case cases[] = {
        {0, {255, 255, 255}}, {3, {255, 230, 0}},   {12, {253, 100, 0}}, {13, {255, 105, 5}},
        {14, {130, 130, 135}}, {33, {160, 120, 0}}, {35, {0, 255, 0}},   {36, {0, 150, 0}},
        {37, {0, 0, 0}},      {38, {210, 210, 215}}, {39, {170, 170, 175}}, {42, {1, 2, 3}},
        {43, {4, 5, 6}},      {44, {0, 0, 0, 1}},   {45, {255, 255, 255}}, {49, {0, 255, 0}},
        {56, {130, 70, 255}}, {61, {0, 200, 0}},    {62, {170, 170, 175}}, {63, {255, 192, 255}},
        {64, {255, 255, 255}},
    };
    for (const Case& c : cases)
    {
        const QColor got = GlobalColorTable::Get(c.number);
        EXPECT_TRUE(got == c.colour) << c.number << ": " << int(got.red) << ", "
                                     << int(got.green) << ", " << int(got.blue) << ", "
                                     << int(got.flags);
    }
    ReleasePalettesAndColours();
}
} // namespace
