/*
 * Draws the strip for one inverted mapping into a pixel buffer, saves it as a PNG and lets a
 * separate Python process judge the colours. The palette goes to the script as a text file, so the
 * script shares the colour entries with the drawing code but none of its column arithmetic. Image,
 * palette and script must all be on disk before the shell run, whose exit code is the verdict.
 */
#include "display/GrayMappingViews.h"

#include "native/XBufferDrawContext.h"
#include "native/XImageWriters.h"
#include "native/XPixelBuffer.h"
#include "numeric/DisplayColorTables.h"
#include "numeric/MappingImageToPixmap.h"
#include "view/DisplayPalettes.h"

#include "ShellRun.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

// The contrast window's colour strip, drawn into our raster and checked from outside: a python
// script computes, from the palette written here, the colour every column must have.
namespace
{
// Colour c fills the columns from the previous end up to nint((c + 1) * width / 256). With width
// 300 the first ends are 1, 2 and 4, so the third colour gets two columns; inverted, these show
// entries 255, 254 and 253. Column c is compared with pixel c + 1 of row 5.
constexpr const char* kCheck = R"PY(
import subprocess, sys
palette = [tuple(int(v) for v in line.split('\t')) for line in open(sys.argv[1])]
width, inverted, png = int(sys.argv[2]), sys.argv[3] == '1', sys.argv[4]
def nint(v):
    return int(v + 0.5)
expected, x = [], 0
for c in range(256):
    end = nint((c + 1) * width / 256)
    entry = 255 - c if inverted else c
    expected += [palette[entry]] * (end - x)
    x = max(x, end)
listing = subprocess.run(['/usr/bin/convert', png, '-depth', '8', 'txt:-'],
                         capture_output=True, text=True, check=True).stdout
row = {}
for line in listing.splitlines()[1:]:
    at, rest = line.split(':', 1)
    px, py = (int(v) for v in at.split(','))
    if py != 5:
        continue
    rgb = rest.split('(')[1].split(')')[0].split(',')[:3]
    row[px] = tuple(int(float(v)) for v in rgb)
bad = [c for c in range(width) if row.get(c + 1) != expected[c]]
print(len(expected), 'columns;', len(bad), 'differ', bad[:5])
sys.exit(0 if len(expected) == width and not bad else 1)
)PY";
} // namespace

TEST(ColorStrip, EveryColumnHasThePaletteEntryOfItsRuleInverted)
{
    BuildPalettes();
    MappingImageToPixmap mapping;
    mapping.SetMapping(ColorMapping(0, 4096, 1.0f, 4, true));
    const int width = 300;
    XPixelBuffer buffer(width + 2, 12, 0);
    XBufferDrawContext context(buffer, nullptr);
    ColorListView::DrawStrip(context, QRect(0, 0, width + 1, 11), mapping);

    const std::string png = (OutputFolder() / "color-strip-4-inverted.png").string();
    const std::string tsv = (OutputFolder() / "color-strip-palette-4.tsv").string();
    const std::string script = (OutputFolder() / "color-strip-check.py").string();
    ASSERT_TRUE(WritePNG(ViewOf(buffer), png.c_str()));
    {
        // The inner block closes this stream, which flushes the rows before Python opens the file.
        std::ofstream palette(tsv);
        const DisplayColorTables::Table* table = DisplayColorTables::Get().GetTable(4);
        ASSERT_NE(table, nullptr);
        for (const DisplayColorTables::Entry& e : *table)
            palette << int(e.red) << '\t' << int(e.green) << '\t' << int(e.blue) << '\n';
        std::ofstream(script) << kCheck;
    }
    std::string output;
    // The 1 is the script's inverted argument and has to agree with the true in the mapping above.
    EXPECT_EQ(RunShell("/usr/bin/python3 '" + script + "' '" + tsv + "' " + std::to_string(width) +
                           " 1 '" + png + "'",
                       output),
              0)
        << output;
}
