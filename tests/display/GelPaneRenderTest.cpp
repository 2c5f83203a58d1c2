#include "display/GelPane.h"

#include "msrun/Gel.h"

#include "GelPaneWorld.h"
#include "PaneRaster.h"
#include "PaneWorld.h"
#include "ShellRun.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

// A ramp run shown in an MS-Run pane at zoom 1.5 through the grey palette, drawn into our
// raster and exported as PNG: every pixel read back by ImageMagick is the colour that an
// independent script computes from the level table, the level search, the palette and the
// zoom mapping.
namespace
{
/// Prints "x,y,rrggbb" for every pixel of the pane: argv = width height zoom min max bending.
constexpr char kScript[] = R"(import math, sys
w, h = int(sys.argv[1]), int(sys.argv[2])
zoom, lo, hi, bending = float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), float(sys.argv[6])
def ramp(x, y):
    return (y * w + x) * 3 // 2
# Level thresholds: the min grey, the curve up to the max grey, then 65535.
span = hi - lo
table = [lo + math.floor(span * (i / 254) ** (1 / bending) + 0.5) for i in range(255)] + [65535]
def level(v):
    for i, t in enumerate(table):
        if t >= v:
            return i
    return 255
nint = lambda v: math.floor(v + 0.5)
for vy in range(nint(zoom * h)):
    for vx in range(nint(zoom * w)):
        # The view pixel shows the image pixel it unzooms to.
        grey = 255 - level(ramp(int(vx / zoom), int(vy / zoom)))
        print("%d,%d,%02x%02x%02x" % (vx, vy, grey, grey, grey))
)";
} // namespace

TEST(GelPaneRender, ARampAtOneAndAHalfShowsTheComputedGreyInEveryPixel)
{
    ProgramPalettes palettes;
    IdlePump pump;
    TempFolder folder;
    Ptr<Gel> gel = OpenRampRun(folder);
    ClipView clip(QPoint(96, 72));
    std::unique_ptr<GelPane> pane = ShowPane(*gel, clip, pump, ZoomScale{1.5f, 1.5f}, QPoint(0, 0));
    ASSERT_EQ(pane->GetSize(), QPoint(96, 72));
    const Pixels shown = DrawAndReadBack(*pane, folder / "ramp.png");

    const std::string script = folder / "expected.py";
    std::ofstream(script) << kScript;
    std::string listing;
    ASSERT_EQ(RunShell("/usr/bin/python3 '" + script + "' 64 48 1.5 0 4096 2", listing), 0)
        << listing;
    std::istringstream lines(listing);
    std::string line;
    int count = 0;
    int mismatches = 0;
    while (std::getline(lines, line))
    {
        int x = 0;
        int y = 0;
        unsigned colour = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d,%x", &x, &y, &colour), 3) << line;
        ++count;
        const auto at = shown.find({x, y});
        ASSERT_NE(at, shown.end()) << x << "," << y;
        if (at->second != colour && ++mismatches <= 10)
            ADD_FAILURE() << x << "," << y << ": " << std::hex << at->second << " shown, " << colour
                          << " computed";
    }
    EXPECT_EQ(count, 96 * 72);
    EXPECT_EQ(int(shown.size()), count);
    EXPECT_EQ(mismatches, 0);
}
