#pragma once

#include "numeric/ColorMapping.h"
#include "numeric/DisplayColorTables.h"

class NBaseString;

/// A display palette: entry j is the colour of display level j.
using Palette = DisplayColorTables::Table;

/// The number of display palettes; they are numbered 0 to kPaletteCount - 1.
constexpr int kPaletteCount = ColorMapping::kTableCount;
/// The number of entries of the colour table.
constexpr int kColourCount = 65;

/// number when it names a palette, else 0: every palette number from a file, a script or a
/// setting goes through it.
[[nodiscard]] int GetValidPaletteNumber(int number);
/// The palette of that number (palette 0 for a number outside 0 to 26).
void BuildPalette(int number, Palette& out);
/// The palette's name; palette 0's for a number outside 0 to 26.
[[nodiscard]] const NBaseString& GetPaletteName(int number);

/// Makes the 27 palettes the display's colour tables.
void BuildPalettes();
/// Fills the program's colour table, reading the button colours from the desktop.
void BuildColourTable();
/// Empties the display's colour tables and the colour table.
void ReleasePalettesAndColours();

/// The colour channel, 1 to 6, of a pane of the dual-colour display of that scheme; the
/// reference pane and the other get complementary channels. 0 for an unknown scheme.
[[nodiscard]] int GetDualColorChannel(int scheme, bool isReferencePane);
/// The palette of a colour channel (its inverted palette when inverted); 0 for an unknown
/// channel.
[[nodiscard]] int GetChannelPalette(int channel, bool inverted);

/// Rounds halves away from zero.
[[nodiscard]] int RoundToInt(double value);
