#include "view/RangeControl.h"

#include "native/XImageWriters.h"
#include "native/XOffscreenRender.h"
#include "native/XPixelBuffer.h"

#include "ShellRun.h"
#include "TestOutput.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

// Scroll bars drawn into the program's raster, written as PNG and read back by ImageMagick:
// each column's colour is the one a separate script derives from the drawing rules (the ends
// from the fractions, handles of 8 pixels, a bar under 16 pixels drawn 17 long about its
// centre).
namespace
{
/// A bar drawn as the root of its own tree.
class RootBar : public HorizontalRangeRectControl
{
public:
    explicit RootBar(const QPoint& size)
        : HorizontalRangeRectControl(nullptr, QPoint(0, 0), size, nullptr)
    {
        SetRootPane(nullptr, QRect(0, 0, size.x - 1, size.y - 1));
        ChangeState(kVisibleNotSelected);
        OnResized();
    }
    bool UpdateFromParent() override { return ComputeState(kVisible); }
};

/// The rules as the script states them: "track" or "bar" for each column.
constexpr const char* kScript = R"(import sys
w, s, e = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
start, end = s * (w - 1), e * (w - 1)
a, b = int(start), int(end)
if b < a or b - a + 1 < 16:
    c = (start + end) / 2
    a, b = int(c - 8), int(c + 8)
for x in range(w):
    print(x, 'bar' if a <= x <= b else 'track')
)";

/// Column to colour name of row y, from ImageMagick's text dump of the PNG.
std::map<int, std::string> ColumnsOf(const std::string& png, int y)
{
    std::string dump;
    EXPECT_EQ(RunShell("/usr/bin/convert '" + png + "' txt:-", dump), 0);
    std::map<int, std::string> columns;
    std::istringstream lines(dump);
    std::string line;
    while (std::getline(lines, line))
    {
        int x = 0;
        int row = 0;
        int r = 0;
        int g = 0;
        int b = 0;
        if (std::sscanf(line.c_str(), "%d,%d: (%d,%d,%d", &x, &row, &r, &g, &b) != 5 || row != y)
            continue;
        if (r == 235 && g == 255 && b == 235)
            columns[x] = "track";
        else if (r == 0 && g == 200 && b == 200)
            columns[x] = "bar";
        else
            columns[x] = "other";
    }
    return columns;
}
} // namespace

TEST(RangeControlRaster, BarColumnsAreThoseTheRulesGive)
{
    struct Case
    {
        const char* name;
        int width;
        double start;
        double end;
    };
    const Case cases[] = {
        {"scrollbar-200-quarter-to-half", 200, 0.25, 0.5},
        {"scrollbar-300-short-bar", 300, 0.5, 0.52},
    };
    const std::filesystem::path folder = OutputFolder();
    const std::string script = (folder / "range-control-columns.py").string();
    {
        std::ofstream out(script);
        out << kScript;
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RootBar bar(QPoint(c.width, 7));
        (void)bar.SetRange(c.start, c.end);
        XPixelBuffer buffer;
        RenderViewInto(buffer, bar, QRect(0, 0, c.width - 1, 6));
        const std::string png = (folder / (std::string(c.name) + ".png")).string();
        ASSERT_TRUE(WritePNG(ViewOf(buffer), png.c_str()));
        std::string expected;
        ASSERT_EQ(RunShell("/usr/bin/python3 '" + script + "' " + std::to_string(c.width) + " " +
                               std::to_string(c.start) + " " + std::to_string(c.end),
                           expected),
                  0);
        for (const int row : {0, 3, 6})
        {
            const std::map<int, std::string> columns = ColumnsOf(png, row);
            ASSERT_EQ(columns.size(), std::size_t(c.width)) << row;
            std::istringstream rules(expected);
            int x = 0;
            std::string kind;
            int bars = 0;
            while (rules >> x >> kind)
            {
                EXPECT_EQ(columns.at(x), kind) << "column " << x << " of row " << row;
                bars += kind == "bar" ? 1 : 0;
            }
            EXPECT_GE(bars, 17);
        }
    }
}
