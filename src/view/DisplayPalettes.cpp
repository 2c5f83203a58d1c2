/*
 * Builds the 256-entry display palettes and the table of interface colours, and maps dual-colour
 * schemes to channels and channels to palettes. BuildPalettes runs BuildPalette for each number,
 * which picks a gray, gradient, flat or single-colour filling, and hands the set to
 * DisplayColorTables. BuildColourTable starts from fixed entries, adds the desktop's button
 * colours and then the copies, and only then writes to GlobalColorTable. ReleasePalettesAndColours
 * empties both.
 */
#include "view/DisplayPalettes.h"

#include "base/NStr.h"
#include "base/QColor.h"
#include "platform/NDesktop.h"
#include "view/GlobalColorTable.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace
{
struct Rgb
{
    int red;
    int green;
    int blue;
};

// Indexed by palette number, so the order must match the cases of BuildPalette. Numbers 1 and 13
// share a name although their end colours differ, so a name does not identify a palette.
constexpr std::array<const char*, kPaletteCount> kNames{
    "Gray",           "Gray+Saturation",     "Coomassie Blue",   "Silver Stain",
    "Hot Iron",       "Halvern Color",       "White-Green-Blue", "Yellow-Red-Blue",
    "Red Green Blue", "Cyan Mangeta Yellow", "Spectrum",         "Ramps",
    "White",          "Gray+Saturation",     "Scrollbar",        "Red",
    "Inverted Red",   "Blue",                "Inverted Blue",    "Green",
    "Inverted Green", "Magenta",             "Inverted Magenta", "Cyan",
    "Inverted Cyan",  "Yellow",              "Inverted Yellow",
};

// The control colours of the gradient palettes 2 to 11.
constexpr Rgb kCoomassie[] = {{236, 236, 255}, {118, 118, 191}, {0, 0, 128}};
constexpr Rgb kSilver[] = {{255, 255, 236}, {178, 153, 118}, {102, 51, 0}};
constexpr Rgb kHotIron[] = {{255, 255, 255}, {255, 255, 0}, {255, 0, 0}, {0, 0, 0}};
constexpr Rgb kHalvern[] = {
    {255, 255, 255}, {255, 128, 0}, {128, 0, 255}, {0, 128, 128}, {0, 0, 0}};
constexpr Rgb kWhiteGreenBlue[] = {{255, 255, 255}, {64, 255, 128}, {0, 0, 128}};
constexpr Rgb kYellowRedBlue[] = {{255, 255, 0}, {192, 64, 64}, {0, 0, 128}};
constexpr Rgb kRedGreenBlue[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
constexpr Rgb kCyanMagentaYellow[] = {{255, 0, 255}, {0, 255, 255}, {255, 255, 0}};
constexpr Rgb kSpectrum[] = {{255, 0, 0},   {255, 255, 0}, {0, 255, 0},
                             {0, 255, 255}, {0, 0, 255},   {255, 0, 255}};
constexpr Rgb kRamps[] = {{0, 255, 255}, {0, 0, 0},       {255, 255, 0}, {255, 0, 0},
                          {0, 0, 255},   {255, 0, 255},   {0, 255, 255}, {255, 255, 255},
                          {0, 255, 0},   {0, 0, 0},       {255, 0, 0},   {255, 0, 255},
                          {255, 255, 255}, {255, 255, 0}, {0, 255, 0},   {0, 255, 255}};

// Indexed by palette number minus 2: kCoomassie is palette 2 and kRamps is palette 11.
constexpr std::array<std::span<const Rgb>, 10> kGradients{
    kCoomassie,    kSilver,          kHotIron,           kHalvern,  kWhiteGreenBlue,
    kYellowRedBlue, kRedGreenBlue,   kCyanMagentaYellow, kSpectrum, kRamps,
};

// Channels must already lie within 0 to 255, since the casts keep only the low eight bits.
DisplayColorTables::Entry MakeEntry(int red, int green, int blue)
{
    return {std::uint8_t(red), std::uint8_t(green), std::uint8_t(blue), 0};
}

// Both ends are included, so first 254 and last 255 write two entries.
void Fill(Palette& out, int first, int last, Rgb colour)
{
    for (int j = first; j <= last; ++j)
        out[std::size_t(j)] = MakeEntry(colour.red, colour.green, colour.blue);
}

/// Segment k runs from entry e(k-1) to e(k); each segment steps by the colour difference over
/// its number of entries, so its last entry falls one step short of the next control colour,
/// which the next segment writes over.
void FillGradient(std::span<const Rgb> colours, Palette& out)
{
    const int n = int(colours.size());
    if (n < 2)
        return;
    // The n colours bound n - 1 segments over entries 0 to 255. For three colours the spacing is
    // 127.5, and the segments cover 0 to 128 and 128 to 255.
    const double spacing = 255.0 / (n - 1);
    int start = 0;
    for (int k = 1; k < n; ++k)
    {
        const int end = RoundToInt(k * spacing);
        // Both ends count: with four colours the first segment covers entries 0 to 85, which is 86
        // entries. In kHotIron blue falls there from 255 by about 2.97 an entry and reaches 3 at
        // entry 85, where the next segment then writes 0.
        const int count = end - start + 1;
        const Rgb& from = colours[std::size_t(k - 1)];
        const Rgb& to = colours[std::size_t(k)];
        const double stepRed = double(to.red - from.red) / count;
        const double stepGreen = double(to.green - from.green) / count;
        const double stepBlue = double(to.blue - from.blue) / count;
        // The last segment keeps its final entry: palette 2 ends at {1, 1, 128}, a step before the
        // control colour {0, 0, 128}.
        for (int w = 0; w < count; ++w)
            out[std::size_t(start + w)] = MakeEntry(from.red + RoundToInt(w * stepRed),
                                                    from.green + RoundToInt(w * stepGreen),
                                                    from.blue + RoundToInt(w * stepBlue));
        start = end;
    }
}

/// The one-colour palettes 15 to 26: each channel is 255, 0, j or 255 - j.
void FillSingleColour(int number, Palette& out)
{
    for (int j = 0; j < 256; ++j)
    {
        // Odd numbers run from white at entry 0 to the full colour at 255, even ones from black to
        // that same colour: entry 100 is {255, 155, 155} in palette 15 and {100, 0, 0} in palette
        // 16.
        const int down = 255 - j;
        Rgb colour{};
        switch (number)
        {
        case 15: colour = {255, down, down}; break;
        case 16: colour = {j, 0, 0}; break;
        case 17: colour = {down, down, 255}; break;
        case 18: colour = {0, 0, j}; break;
        case 19: colour = {down, 255, down}; break;
        case 20: colour = {0, j, 0}; break;
        case 21: colour = {255, down, 255}; break;
        case 22: colour = {j, 0, j}; break;
        case 23: colour = {down, 255, 255}; break;
        case 24: colour = {0, j, j}; break;
        case 25: colour = {255, 255, down}; break;
        default: colour = {j, j, 0}; break;
        }
        out[std::size_t(j)] = MakeEntry(colour.red, colour.green, colour.blue);
    }
}

void FillGrayWithSaturation(Palette& out, Rgb low, Rgb high)
{
    for (int j = 0; j < 256; ++j)
        out[std::size_t(j)] = MakeEntry(255 - j, 255 - j, 255 - j);
    // Written after the ramp because these replace its ends; gray remains from entry 2 (level 253)
    // to entry 253 (level 2).
    Fill(out, 0, 1, low);
    Fill(out, 254, 255, high);
}

QColor Lighter(const QColor& colour, int amount)
{
    // The sum is an int and is clamped before the cast: 253 + 5 gives 255, where the cast alone
    // would wrap to 2.
    const auto add = [amount](std::uint8_t channel)
    { return std::uint8_t(std::clamp(channel + amount, 0, 255)); };
    return QColor(add(colour.red), add(colour.green), add(colour.blue));
}

// The fixed entries of the colour table; the button colours (12, 13, 42, 43) and the copies
// are set when the table is built.
constexpr std::array<QColor, kColourCount> kFixedColours{{
    {255, 255, 255}, {0, 0, 0},       {255, 0, 0},     {255, 230, 0},   {0, 255, 0},
    {0, 0, 255},     {0, 0, 255},     {255, 0, 0},     {0, 255, 0},     {0, 0, 255},
    {0, 255, 255},   {255, 255, 0},   {},              {},              {130, 130, 135},
    {170, 170, 175}, {210, 210, 215}, {230, 230, 235}, {150, 0, 0},     {0, 150, 0},
    {0, 0, 150},     {160, 120, 0},   {185, 255, 255}, {255, 255, 185}, {220, 220, 255},
    {220, 255, 220}, {145, 145, 145}, {175, 175, 175}, {205, 205, 205}, {200, 0, 200},
    {255, 170, 0},   {200, 150, 0},   {150, 110, 0},   {160, 120, 0},   {75, 150, 75},
    {},              {},              {},              {},              {},
    {10, 255, 230},  {210, 255, 255}, {},              {},              {0, 0, 0, 1},
    {},              {245, 245, 245}, {242, 250, 255}, {232, 240, 245}, {},
    {175, 255, 175}, {255, 128, 0},   {255, 192, 0},   {255, 0, 255},   {255, 192, 255},
    {220, 192, 128}, {130, 70, 255},  {200, 185, 255}, {200, 160, 60},  {101, 181, 255},
    {220, 200, 18},  {0, 200, 0},     {},              {},              {},
}};

/// Entries that copy another entry, and the entry they copy.
struct Copy
{
    int entry;
    int source;
};
// The entries filled here are left {} in kFixedColours. A pair must stand after the one that fills
// its source: 35 takes {0, 255, 0} from 8, and 49 then takes it from 35.
constexpr Copy kCopies[] = {{35, 8},  {36, 19}, {37, 1},  {38, 16}, {39, 15}, {45, 0},
                            {49, 35}, {62, 15}, {63, 54}, {64, 0}};
} // namespace

int GetValidPaletteNumber(int number)
{
    return ColorMapping::ValidTable(number);
}

void BuildPalette(int number, Palette& out)
{
    out.fill({});
    switch (GetValidPaletteNumber(number))
    {
    case 0:
        for (int j = 0; j < 256; ++j)
            out[std::size_t(j)] = MakeEntry(255 - j, 255 - j, 255 - j);
        break;
    case 1:
        FillGrayWithSaturation(out, {100, 100, 200}, {200, 0, 0});
        break;
    case 12:
        Fill(out, 0, 255, {255, 255, 255});
        break;
    case 13:
        FillGrayWithSaturation(out, {100, 150, 240}, {240, 150, 0});
        break;
    case 14:
        Fill(out, 1, 254, {0, 200, 200});
        Fill(out, 0, 0, {235, 255, 235});
        Fill(out, 255, 255, {235, 255, 235});
        break;
    default:
        // The valid numbers that get here are 2 to 11 and 15 to 26, as the others have their own
        // cases; number - 2 therefore stays within the ten gradients.
        if (number <= 11)
            FillGradient(kGradients[std::size_t(number - 2)], out);
        else
            FillSingleColour(number, out);
        break;
    }
}

// The names are made once, on the first call, and do not depend on BuildPalettes. The reference
// stays valid after ReleasePalettesAndColours.
const NBaseString& GetPaletteName(int number)
{
    static const std::array<NStr, kPaletteCount> names = []
    {
        std::array<NStr, kPaletteCount> out{};
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = NStr(kNames[i]);
        return out;
    }();
    return names[std::size_t(GetValidPaletteNumber(number))];
}

void BuildPalettes()
{
    std::vector<Palette> palettes(kPaletteCount);
    // The index in the vector is the palette number, and the set is handed over only when it is
    // complete.
    for (int number = 0; number < kPaletteCount; ++number)
        BuildPalette(number, palettes[std::size_t(number)]);
    DisplayColorTables::Get().SetTables(std::move(palettes));
}

void BuildColourTable()
{
    std::array<QColor, kColourCount> colours = kFixedColours;
    // Must come before the next line, which derives entry 13 from entry 12: a button colour of
    // {240, 240, 240} gives {245, 245, 245}.
    NDesktop::Get().GetButtonColors(colours[12], colours[42], colours[43]);
    colours[13] = Lighter(colours[12], 5);
    // In order: entry 49 copies 35, itself a copy.
    for (const Copy& copy : kCopies)
        colours[std::size_t(copy.entry)] = colours[std::size_t(copy.source)];
    for (int i = 0; i < kColourCount; ++i)
        GlobalColorTable::Set(i, colours[std::size_t(i)]);
}

void ReleasePalettesAndColours()
{
    DisplayColorTables::Get().SetTables({});
    // Covers the same indices that BuildColourTable sets, so no entry keeps its earlier colour.
    for (int i = 0; i < kColourCount; ++i)
        GlobalColorTable::Set(i, QColor());
}

// Each even scheme swaps the panes of the scheme before it: scheme 3 gives channel 3 to the
// reference pane and 4 to the other, scheme 4 the reverse. A scheme outside 1 to 6 gives 0, which
// GetChannelPalette turns into palette 0.
int GetDualColorChannel(int scheme, bool isReferencePane)
{
    // Reference pane, other pane.
    constexpr int kChannels[6][2] = {{2, 5}, {5, 2}, {3, 4}, {4, 3}, {1, 6}, {6, 1}};
    if (scheme < 1 || scheme > 6)
        return 0;
    return kChannels[scheme - 1][isReferencePane ? 0 : 1];
}

// An inverted palette has the number after its plain one: channel 2 gives 15, or 16 when inverted.
// A channel outside 1 to 6 gives 0, the gray palette, whatever inverted says.
int GetChannelPalette(int channel, bool inverted)
{
    constexpr int kPalettes[6] = {17, 15, 19, 21, 23, 25};
    if (channel < 1 || channel > 6)
        return 0;
    return kPalettes[channel - 1] + (inverted ? 1 : 0);
}

// Rounds halves away from zero. The cast cuts toward zero, so a half is added or subtracted first:
// 127.5 gives 128 and -2.5 gives -3. The result must fit an int.
int RoundToInt(double value)
{
    return int(value >= 0 ? value + 0.5 : value - 0.5);
}
